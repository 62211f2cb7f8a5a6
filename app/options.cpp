#include "app/options.h"

#include <cstdlib>

const char* usageText() {
    return "usage: velorin [--data DIR] [--batch] [--frames N [--screenshot]] [--samples N] "
           "[--verbose] [--check [FILE]] [--model-info FILE] [--help]\n"
           "  --data DIR      play the scene in DIR (default: Data/ beside the program)\n"
           "  --batch         never show a dialog: messages go to stderr only\n"
           "  --frames N      end normally after N drawn frames\n"
           "  --screenshot    with --frames: save the last frame as the next screen<n>.png\n"
           "  --samples N     multisample samples per pixel, 0 for none (default: 2, none on\n"
           "                  a software rasteriser)\n"
           "  --verbose       say which data files could not be used, and why\n"
           "  --check [FILE]  parse a script (default: script.txt of the data folder) without\n"
           "                  opening a window; errors go to stderr; exit 0 when clean, 1 "
           "otherwise\n"
           "  --model-info FILE  print the groups, materials, box and totals of a model file\n"
           "                  (gfx, 3ds or obj) without opening a window; exit 1 when rejected\n"
           "  --help          show this text\n";
}

CommandLine parseCommandLine(const std::vector<std::string>& arguments) {
    CommandLine line;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        bool hasValue = i + 1 < arguments.size();
        if (argument == "--data") {
            if (!hasValue) {
                line.error = "--data needs a folder";
                return line;
            }
            line.dataFolder = arguments[++i];
        } else if (argument == "--batch") {
            line.batch = true;
        } else if (argument == "--frames") {
            char* end = nullptr;
            long frames = hasValue ? std::strtol(arguments[i + 1].c_str(), &end, 10) : 0;
            if (!hasValue || arguments[i + 1].empty() || *end != '\0' || frames <= 0) {
                line.error = "--frames needs a positive number";
                return line;
            }
            line.frames = frames;
            ++i;
        } else if (argument == "--samples") {
            char* end = nullptr;
            long samples = hasValue ? std::strtol(arguments[i + 1].c_str(), &end, 10) : -1;
            if (!hasValue || arguments[i + 1].empty() || *end != '\0' || samples < 0 ||
                samples > kMaxSamples) {
                line.error = "--samples needs a number from 0 to " + std::to_string(kMaxSamples);
                return line;
            }
            line.samples = static_cast<int>(samples);
            ++i;
        } else if (argument == "--screenshot") {
            line.screenshot = true;
        } else if (argument == "--verbose") {
            line.verbose = true;
        } else if (argument == "--help" || argument == "-h") {
            line.help = true;
        } else if (argument == "--model-info") {
            if (!hasValue) {
                line.error = "--model-info needs a model file";
                return line;
            }
            line.modelInfoFile = arguments[++i];
        } else if (argument == "--check") {
            line.check = true;
            if (hasValue && arguments[i + 1].rfind("--", 0) != 0) line.checkFile = arguments[++i];
        } else {
            line.error = "unknown option " + argument;
            return line;
        }
    }
    return line;
}
