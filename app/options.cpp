/*
 * Turns the program's argument list into one CommandLine record and supplies the usage text that
 * describes the same options. Parsing runs in two stages: a loop reads the options in any order
 * and checks each value by itself, then the checks after the loop judge combinations, because an
 * option may depend on one that comes later. The small read functions accept a value only when its
 * whole text fits, and the loop index is the state they share with the parser: whoever consumes a
 * value moves it on. The first problem found goes into the record's `error` and ends the parsing,
 * so a caller has to look at `error` before it uses any other field. Two predicates then answer
 * questions about a finished record: whether a virtual clock was asked for, and whether dialogs
 * may appear.
 */
#include "app/options.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "app/exit_keys.h"
#include "media/video_writer.h"
#include "platform/data_files.h"

// Adjacent literals join into one constant string with static storage, so the caller neither frees
// it nor copies it to keep it. The ranges and defaults in it are typed out by hand, while the
// parser builds its error messages from the constants; a changed bound therefore has to be changed
// here as well.
const char* usageText() {
    return "usage: velorin [--data DIR] [--batch] [--frames N [--screenshot]] [--samples N] "
           "[--fixed-step MS] [--fps N[/D]] [--duration S] [--from F] [--seed N] "
           "[--record DIR|FILE] [--float-sound] [--crf N] [--preset NAME] [--speed N] "
           "[--headless] [--watch] [--verbose] "
           "[--check [FILE]] [--model-info FILE] [--size WxH] [--fullscreen] [--title TEXT] "
           "[--kiosk] [--script NAME] [--exit-keys KEYS] [--help]\n"
           "       velorin --join OUT [--sound WAV] CHUNK... [--verbose]\n"
           "  --data DIR      play the scene in DIR (default: Data/ beside the program)\n"
           "  --batch         never show a dialog: messages go to stderr only\n"
           "  --frames N      end normally after N drawn frames\n"
           "  --screenshot    with --frames: save the last frame as the next screen<n>.png\n"
           "  --samples N     multisample samples per pixel, 0 for none (default: 2, none on\n"
           "                  a software rasteriser)\n"
           "  --fixed-step MS a virtual clock: time moves MS milliseconds per drawn frame and\n"
           "                  the script keeps step, so every run gives the same frames\n"
           "                  (the same as --fps 1000/MS)\n"
           "  --fps N[/D]     a virtual clock of exactly N/D frames a second, 1 to 240 (e.g. 24,\n"
           "                  30, 30000/1001): frame k is at round(k * 1000 * D / N) ms and\n"
           "                  carries its own share of the sound, so nothing drifts; a\n"
           "                  recording's rate is exactly N/D (not with --fixed-step)\n"
           "  --duration S    with --fps or --fixed-step: end after the frames S seconds cover,\n"
           "                  rounded up (S may have up to 3 decimals; not with --frames)\n"
           "  --from F        with --fps or --fixed-step: frame F (from 1) is the first drawn\n"
           "                  and recorded, exactly as a whole run draws it; the frames before\n"
           "                  it run without being drawn; --frames and --duration count from F;\n"
           "                  a window (without --batch) plays on from F at real speed\n"
           "  --seed N        seed the random numbers of the script and the engine (fixed\n"
           "                  under --fixed-step or --fps when not given)\n"
           "  --record DIR    write every drawn frame as DIR/frame000001.png, ... (an existing,\n"
           "                  writable folder) with the sound as DIR/soundtrack.wav; without\n"
           "                  --fixed-step or --fps the step follows the scene's frame rate:\n"
           "                  1000/wantfps ms truncated, 16 ms (62.5 frames a second) at most;\n"
           "                  stderr says the exact rate\n"
           "  --record FILE   write the run as one video file with its sound: .mp4, .mkv or\n"
           "                  .mov (H.264 and AAC) or .webm (VP9 and Opus); or the sound\n"
           "                  alone into a .wav (as a folder's soundtrack.wav), .flac, .ogg,\n"
           "                  .opus or .mp3 file, running the frames without drawing them\n"
           "  --float-sound   with --record DIR or a .wav: the WAV keeps the mix's 32-bit float\n"
           "                  samples (16-bit without it)\n"
           "  --crf N         with --record FILE: the video's constant quality, lower is better\n"
           "                  and larger: 0 to 51 for H.264 (default 23), 0 to 63 for VP9\n"
           "                  (default 31)\n"
           "  --preset NAME   with --record FILE.mp4, .mkv or .mov: x264's preset, ultrafast,\n"
           "                  superfast, veryfast, faster, fast, medium, slow, slower,\n"
           "                  veryslow or placebo (default: veryfast)\n"
           "  --speed N       with --record FILE.webm: VP9's speed, 0 (slowest, smallest) to 8\n"
           "                  (default 8)\n"
           "  --headless      render off-screen with no window (also when no display is set)\n"
           "  --watch         reload the scene in place when script.txt or a file it read\n"
           "                  changes (not with --fixed-step, --fps or --record)\n"
           "  --verbose       say which data files could not be used, and why\n"
           "  --check [FILE]  parse a script (default: the data folder's script.txt or\n"
           "                  script.lua) without opening a window; errors go to stderr;\n"
           "                  exit 0 when clean, 1 otherwise\n"
           "                  (also 1 for a command name that can never run); warns about\n"
           "                  loads of missing files and variables never assigned\n"
           "  --model-info FILE  print the groups, materials, box and totals of a model file\n"
           "                  (gfx, 3ds, obj, glb, gltf, fbx, dae, ply or stl) without opening\n"
           "                  a window; exit 1 when rejected\n"
           "  --size WxH      draw every frame (and so every screenshot and recorded frame)\n"
           "                  W x H pixels, each from 16 to 8192 (default: 1200x800)\n"
           "  --fullscreen    a borderless window over the whole screen, at the screen's size;\n"
           "                  with --size the scene is drawn at that size and shown scaled to\n"
           "                  the screen, undistorted, with black bars where the shapes differ\n"
           "  --title TEXT    the caption of the window and of every dialog (by default the\n"
           "                  window and syntax errors say Test, other dialogs the engine's name)\n"
           "  --kiosk         a locked-down window: Escape and G do nothing, dialogs never\n"
           "                  block (as --batch), and a close request is ignored: only the\n"
           "                  script's \"scene stop\", the exit keys or a signal ends the run;\n"
           "                  stderr says when the show ended and why\n"
           "  --script NAME   play NAME, a file of the data folder: a .lua file as Lua, any\n"
           "                  other as script.txt (needed when script.txt and script.lua are\n"
           "                  both there)\n"
           "  --exit-keys KEYS  end the show when these keys are held together for 2\n"
           "                  seconds, e.g. ctrl+alt+q (key names as in the script\n"
           "                  reference; at most 4); meant for --kiosk\n"
           "  --join OUT      join video chunks the engine recorded (frame ranges of one run,\n"
           "                  in order, each starting with a keyframe, all of one codec, size\n"
           "                  and rate) into the video OUT without re-encoding them, and exit;\n"
           "                  OUT's name says its kind as for --record FILE; exit 1 when a\n"
           "                  chunk or the sound cannot be used (OUT is then left as it was)\n"
           "  --sound WAV     with --join: the whole run's sound (a .wav recorded with\n"
           "                  --float-sound, or a 16-bit soundtrack.wav), encoded once as a\n"
           "                  recording does; it must last as long as the frames, to within a\n"
           "                  frame\n"
           "  --help          show this text\n";
}

namespace {
// The whole next argument as a decimal number within [low, high]; on success `i` moves past it.
template <typename Number>
bool readNumber(const std::vector<std::string>& arguments, std::size_t& i, long long low,
                long long high, Number& value) {
    // An empty value has to be refused up front: strtoll would read it as 0 and stop at the
    // terminating zero, which looks like a complete number to the test below. Each failing path
    // leaves `i` and `value` as they were.
    if (i + 1 >= arguments.size() || arguments[i + 1].empty()) return false;
    const std::string& text = arguments[i + 1];
    // strtoll sets errno on overflow but does not clear it on success, so a leftover ERANGE from
    // an earlier call would otherwise reject a good number.
    errno = 0;
    char* end = nullptr;
    long long number = std::strtoll(text.c_str(), &end, 10);
    // A non-zero character at `end` means trailing text or no number at all: "12abc" stops at 'a',
    // "abc" stops at its first letter, and both fail. Leading spaces and a plus sign pass, because
    // strtoll skips them.
    if (*end != '\0' || errno == ERANGE || number < low || number > high) return false;
    // The cast loses nothing as long as the caller's `low` and `high` fit into `Number`; that is
    // the caller's duty.
    value = static_cast<Number>(number);
    // Leaves `i` on the value itself; the increment of the caller's loop then steps to the next
    // option.
    ++i;
    return true;
}

// "WxH" (an 'x' or 'X' between two decimal numbers, nothing else) with both edges within the
// frame bounds.
bool readSize(const std::string& text, int& width, int& height) {
    // "1200x800" splits at index 4 into "1200" and "800". A second 'x', as in "12x34x56", ends up
    // in the second part and fails its digit test.
    std::size_t cross = text.find_first_of("xX");
    if (cross == std::string::npos) return false;
    long edges[2] = {0, 0};
    const std::string parts[2] = {text.substr(0, cross), text.substr(cross + 1)};
    for (int i = 0; i < 2; ++i) {
        const std::string& part = parts[i];
        // Five characters at most, leading zeros included, so strtol cannot overflow; testing for
        // digits first also shuts out the signs and spaces strtol would accept.
        if (part.empty() || part.size() > 5 ||
            part.find_first_not_of("0123456789") != std::string::npos)
            return false;
        edges[i] = std::strtol(part.c_str(), nullptr, 10);
        if (edges[i] < kMinFrameEdge || edges[i] > kMaxFrameEdge) return false;
    }
    // The results are written after both edges have passed, so a refused text leaves the caller's
    // width and height unchanged.
    width = static_cast<int>(edges[0]);
    height = static_cast<int>(edges[1]);
    return true;
}
// A whole decimal number of at most `digits` digits, nothing else.
bool readDigits(const std::string& text, std::size_t digits, long long& value) {
    // Stricter than readNumber: no sign and no spaces. The length limit stands in for an overflow
    // test, which holds while `digits` stays at 18 or below; the callers here pass 7 and 3.
    if (text.empty() || text.size() > digits ||
        text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    value = std::strtoll(text.c_str(), nullptr, 10);
    return true;
}

// "N" or "N/D", each a whole number from 1 to kMaxFpsTerm, N/D from kMinFps to kMaxFps; the
// fraction is kept reduced.
bool readFps(const std::string& text, long& numerator, long& denominator, std::string& error) {
    // Without a slash `find` gives npos, `substr(0, npos)` is the whole text, and the denominator
    // keeps its 1. With a slash the second part must hold digits, so "30/" is refused.
    std::size_t slash = text.find('/');
    long long n = 0, d = 1;
    if (!readDigits(text.substr(0, slash), 7, n) ||
        (slash != std::string::npos && !readDigits(text.substr(slash + 1), 7, d))) {
        error = "--fps needs frames a second as N or N/D, e.g. 30 or 30000/1001";
        return false;
    }
    // Has to come before the range test and the reduction: "0/0" would pass both comparisons of
    // the range test, and the greatest common divisor would then be 0, making the final divisions
    // divide by zero.
    if (d == 0) {
        error = "--fps " + text + ": the denominator cannot be 0";
        return false;
    }
    if (n > kMaxFpsTerm || d > kMaxFpsTerm) {
        error = "--fps " + text + ": N and D must each be at most " + std::to_string(kMaxFpsTerm);
        return false;
    }
    // Compares by multiplying the bounds with `d` instead of dividing, so no rounding can let a
    // rate just outside the range through. A rate exactly on a bound is accepted.
    if (n < kMinFps * d || n > kMaxFps * d) {
        error = "--fps " + text + ": the rate must be from " + std::to_string(kMinFps) + " to " +
                std::to_string(kMaxFps) + " frames a second";
        return false;
    }
    // Euclid's algorithm: when the loop ends, `a` is the greatest common divisor. For "60/2" the
    // first remainder is 0, `a` becomes 2, and the rate is stored as 30/1. `n` and `d` must stay
    // untouched here, since they are divided by `a` afterwards.
    long long a = n, b = d;
    while (b != 0) {
        long long rest = a % b;
        a = b;
        b = rest;
    }
    numerator = static_cast<long>(n / a);
    denominator = static_cast<long>(d / a);
    return true;
}

// Seconds with up to 3 decimals ("90", "2.5", "0.04"), more than 0, as whole milliseconds.
bool readSeconds(const std::string& text, long long& milliseconds) {
    // Works on the digits as whole numbers, with no floating point, so a value such as "0.04"
    // becomes exactly 40 ms.
    std::size_t point = text.find('.');
    long long whole = 0, fraction = 0;
    std::string wholeText = text.substr(0, point);
    std::string fractionText = point == std::string::npos ? "" : text.substr(point + 1);
    // Refuses an empty text and a lone ".". One side may be missing only on the left: ".5" is 500
    // ms, but "5." fails below because a point must be followed by digits.
    if (wholeText.empty() && fractionText.empty()) return false;
    if (!wholeText.empty() && !readDigits(wholeText, 7, whole)) return false;
    if (point != std::string::npos && !readDigits(fractionText, 3, fraction)) return false;
    // Scales the fraction to thousandths by the number of digits written, which keeps leading
    // zeros meaningful: "5" is multiplied twice and gives 500, while "04" is read as 4, multiplied
    // once and gives 40. Without a point, the fraction stays 0.
    for (std::size_t i = fractionText.size(); i < 3; ++i) fraction *= 10;
    milliseconds = whole * 1000 + fraction;
    // Zero is well formed but refused, so "0" and "0.000" return false even though `milliseconds`
    // has been written.
    return milliseconds > 0;
}
}  // namespace

namespace {
// The encoder's options belong to a video target, each to its codec: a CRF within its range,
// a preset for H.264, a speed for VP9. False with the first that does not fit in `error`.
bool checkEncoderChoice(CommandLine& line) {
    // Pairs an option's name and its value as text, both for the message, with a quality in which
    // that option alone is set.
    struct Given {
        const char* option;
        std::string value;
        VideoQuality quality;
    };
    // One row for each option, with the other two fields left at their unset values (-1 or an
    // empty string), so a refusal can be blamed on one option. The rows are tried in this order,
    // whatever the order on the command line.
    const Given given[] = {
        {"--crf", std::to_string(line.crf), VideoQuality{line.crf, "", -1}},
        {"--preset", line.preset, VideoQuality{-1, line.preset, -1}},
        {"--speed", std::to_string(line.speed), VideoQuality{-1, "", line.speed}},
    };
    const bool isVideo = VideoWriter::isVideoFile(line.recordFolder);
    for (const Given& g : given) {
        const VideoQuality& q = g.quality;
        // Skips an option that was not given. Unset has to be negative for the numbers, because 0
        // is a valid CRF and a valid speed.
        if (q.crf < 0 && q.preset.empty() && q.speed < 0) continue;
        std::string problem;
        if (!isVideo) {
            line.error = std::string(g.option) + " needs --record with a video file (" +
                         VideoWriter::videoExtensions() + ")";
            return false;
        }
        // The codec follows from the name of the target file, which is why this waits until
        // parsing is over: while --crf is being read, --record may still be to come.
        if (!VideoWriter::checkQuality(line.recordFolder, q, problem)) {
            line.error = std::string(g.option) + " " + g.value + ": " + problem;
            return false;
        }
    }
    return true;
}
}  // namespace

// Relies on 0 or less meaning "not given": --fixed-step accepts nothing below 1, and --fps stores
// its numerator after the range test.
bool fixedClockGiven(const CommandLine& line) {
    return line.fixedStep > 0 || line.fpsNumerator > 0;
}

// Expects the arguments without the program's own name, since a bare word at the front would be
// collected as a chunk to join. On an error the record comes back partly filled. When an option is
// repeated the later value replaces the earlier one, except for --join, where a second one is an
// error.
CommandLine parseCommandLine(const std::vector<std::string>& arguments) {
    CommandLine line;
    std::string otherOption;  // the first option that does not go with --join
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // Taken before any branch moves `i`, so it says whether a word follows the option itself.
        // The branches that index `i + 1` directly depend on it to stay inside the vector.
        bool hasValue = i + 1 < arguments.size();
        // Looks at words in option position only: a value has been skipped by the branch that
        // consumed it, so a value starting with '-' is not mistaken for an option. The first match
        // is kept, and it matters only if --join turns up anywhere on the line.
        if (otherOption.empty() && argument.rfind("-", 0) == 0 && argument != "--join" &&
            argument != "--sound" && argument != "--verbose" && argument != "--help" &&
            argument != "-h")
            otherOption = argument;
        if (argument == "--join") {
            // A non-empty `joinOutput` doubles as the mark that --join was seen, which is why an
            // empty name is refused: the checks after the loop would take it for no --join at all.
            if (!hasValue || arguments[i + 1].empty() || !line.joinOutput.empty()) {
                line.error = "--join needs one output video file";
                return line;
            }
            line.joinOutput = arguments[++i];
            if (!VideoWriter::isVideoFile(line.joinOutput)) {
                line.error = "--join " + line.joinOutput + ": the output's name must end in " +
                             VideoWriter::videoExtensions();
                return line;
            }
        } else if (argument == "--sound") {
            if (!hasValue || arguments[i + 1].empty()) {
                line.error = "--sound needs a WAV file";
                return line;
            }
            line.joinSound = arguments[++i];
        } else if (argument == "--data") {
            if (!hasValue) {
                line.error = "--data needs a folder";
                return line;
            }
            line.dataFolder = arguments[++i];
        } else if (argument == "--batch") {
            line.batch = true;
        } else if (argument == "--frames") {
            if (!readNumber(arguments, i, 1, LONG_MAX, line.frames)) {
                line.error = "--frames needs a positive number";
                return line;
            }
        } else if (argument == "--samples") {
            long samples = 0;
            // 0 is a real choice, no multisampling, so it has to stay distinct from "not given".
            if (!readNumber(arguments, i, 0, kMaxSamples, samples)) {
                line.error = "--samples needs a number from 0 to " + std::to_string(kMaxSamples);
                return line;
            }
            line.samples = static_cast<int>(samples);
        } else if (argument == "--fixed-step") {
            if (!readNumber(arguments, i, 1, kMaxFixedStep, line.fixedStep)) {
                line.error =
                    "--fixed-step needs milliseconds from 1 to " + std::to_string(kMaxFixedStep);
                return line;
            }
        } else if (argument == "--fps") {
            if (!hasValue) {
                line.error = "--fps needs frames a second as N or N/D, e.g. 30 or 30000/1001";
                return line;
            }
            // readFps writes its own message into `line.error`, so this branch just returns.
            if (!readFps(arguments[++i], line.fpsNumerator, line.fpsDenominator, line.error))
                return line;
        } else if (argument == "--duration") {
            // The milliseconds are thrown away here; this pass only checks the text. The frame
            // count needs the frame rate, and --fps may come after --duration, so the text is
            // stored and read again after the loop.
            long long milliseconds = 0;
            if (!hasValue || !readSeconds(arguments[i + 1], milliseconds)) {
                line.error = "--duration needs seconds more than 0, e.g. 90 or 2.5";
                return line;
            }
            line.duration = arguments[++i];
        } else if (argument == "--from") {
            if (!readNumber(arguments, i, 1, kMaxFromFrame, line.fromFrame)) {
                line.error = "--from needs a frame number from 1 to " +
                             std::to_string(kMaxFromFrame) + " (frames count from 1)";
                return line;
            }
        } else if (argument == "--seed") {
            // Read as a long long so that the upper bound, the largest 32-bit unsigned value, fits
            // where long has 32 bits. The cast is then lossless, as unsigned long has at least 32
            // bits.
            long long seed = 0;
            if (!readNumber(arguments, i, 0, 4294967295LL, seed)) {
                line.error = "--seed needs a number from 0 to 4294967295";
                return line;
            }
            line.seed = static_cast<unsigned long>(seed);
            // A separate flag is needed because 0 is a valid seed and cannot stand for "none
            // given".
            line.seedGiven = true;
        } else if (argument == "--record") {
            if (!hasValue || arguments[i + 1].empty()) {
                line.error = "--record needs a folder";
                return line;
            }
            line.recordFolder = arguments[++i];
        } else if (argument == "--float-sound") {
            line.floatSound = true;
        } else if (argument == "--crf") {
            // Uses the VP9 limit because the codec is not known yet; checkEncoderChoice later
            // holds the value against the codec of the actual target.
            if (!readNumber(arguments, i, 0, kVp9Encoder.mostCrf, line.crf)) {
                line.error = "--crf needs a number from 0 to " +
                             std::to_string(kVp9Encoder.mostCrf) + " (H.264: 0 to " +
                             std::to_string(kH264Encoder.mostCrf) + ")";
                return line;
            }
        } else if (argument == "--preset") {
            if (!hasValue || !VideoWriter::isX264Preset(arguments[i + 1])) {
                line.error = std::string("--preset needs one of x264's presets: ") +
                             VideoWriter::x264Presets();
                return line;
            }
            line.preset = arguments[++i];
        } else if (argument == "--speed") {
            if (!readNumber(arguments, i, 0, kVp9Encoder.mostSpeed, line.speed)) {
                line.error =
                    "--speed needs a number from 0 to " + std::to_string(kVp9Encoder.mostSpeed);
                return line;
            }
        } else if (argument == "--headless") {
            line.headless = true;
        } else if (argument == "--watch") {
            line.watch = true;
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
        } else if (argument == "--size") {
            if (!hasValue || !readSize(arguments[++i], line.width, line.height)) {
                line.error = "--size needs WIDTHxHEIGHT, each from " +
                             std::to_string(kMinFrameEdge) + " to " + std::to_string(kMaxFrameEdge);
                return line;
            }
        } else if (argument == "--fullscreen") {
            line.fullscreen = true;
        } else if (argument == "--title") {
            if (!hasValue) {
                line.error = "--title needs a text";
                return line;
            }
            line.title = arguments[++i];
        } else if (argument == "--kiosk") {
            line.kiosk = true;
        } else if (argument == "--script") {
            // A file of the data folder, as every name a scene gives.
            if (!hasValue || !platform::isSafeDataName(arguments[i + 1])) {
                line.error = "--script needs the name of a file in the data folder";
                return line;
            }
            line.scriptName = arguments[++i];
        } else if (argument == "--exit-keys") {
            // The key codes are decoded just to test the text and are dropped afterwards; what the
            // record carries on is the text itself.
            int codes[kMaxExitKeys];
            int count = 0;
            std::string problem;
            if (!hasValue) {
                line.error = "--exit-keys needs keys, e.g. ctrl+alt+q";
                return line;
            }
            line.exitKeys = arguments[++i];
            if (!readExitKeys(line.exitKeys, codes, count, problem)) {
                line.error = "--exit-keys " + line.exitKeys + ": " + problem;
                return line;
            }
        } else if (argument == "--check") {
            line.check = true;
            // The file is optional, so the next word is taken as its name unless it begins with
            // two dashes: in "--check --verbose" the second word stays an option, and `checkFile`
            // remains empty.
            if (hasValue && arguments[i + 1].rfind("--", 0) != 0) line.checkFile = arguments[++i];
        } else if (!argument.empty() && argument[0] != '-') {
            // Bare words are gathered even when no --join has been seen, since it may still
            // follow. Their order is kept, and the chunks are meant to be given in the order of
            // the run.
            line.joinChunks.push_back(argument);
        } else {
            // An empty argument also ends up here, because the branch above tests for emptiness
            // before it looks at the first character.
            line.error = "unknown option " + argument;
            return line;
        }
    }
    // Without --join, the words and the sound file gathered in the loop have no use and become
    // errors. The first bare word is reported as an unknown option, so a stray word gets the same
    // message as a misspelt option.
    if (line.joinOutput.empty()) {
        if (!line.joinChunks.empty()) {
            line.error = "unknown option " + line.joinChunks.front();
            return line;
        }
        if (!line.joinSound.empty()) {
            line.error = "--sound goes with --join";
            return line;
        }
    } else {
        // Comes before the test for chunks, so a line that mixes in a foreign option is told about
        // that option even if the chunks are missing too.
        if (!otherOption.empty()) {
            line.error = "--join takes only --sound and --verbose, not " + otherOption;
            return line;
        }
        if (line.joinChunks.empty()) {
            line.error = "--join needs the chunks to join after its output file";
            return line;
        }
    }
    // Needed before the duration is worked out, which picks one of the two clocks and would
    // silently ignore the other.
    if (line.fixedStep > 0 && line.fpsNumerator > 0) {
        line.error =
            "--fps and --fixed-step cannot both be given (--fixed-step MS is --fps 1000/MS)";
        return line;
    }
    if (!line.duration.empty()) {
        if (!fixedClockGiven(line)) {
            line.error = "--duration needs --fps or --fixed-step";
            return line;
        }
        if (line.frames > 0) {
            line.error = "--duration and --frames cannot both be given";
            return line;
        }
        // The frames whose start lies within the span: ceil(seconds * N / D).
        long long milliseconds = 0;
        // The result can be ignored: the loop stored the text only after this same function had
        // accepted it.
        readSeconds(line.duration, milliseconds);
        // A fixed step of MS milliseconds is treated as the rate 1000/MS, so a single formula
        // serves both options.
        long long numerator = line.fixedStep > 0 ? 1000 : line.fpsNumerator;
        long long denominator = line.fixedStep > 0 ? line.fixedStep : line.fpsDenominator;
        // Cannot overflow: seven digits of seconds and three decimals stay below 10^10 ms, and the
        // numerator has at most seven digits, so the product stays below 10^17.
        long long scaled = milliseconds * numerator;
        long long per = 1000 * denominator;
        // Adding `per - 1` makes the integer division round up. For 2.5 s at 30000/1001, `scaled`
        // is 75000000 and `per` is 1001000, a quotient of about 74.9, hence 75 frames. One second
        // at a step of 16 ms is 62.5, hence 63. As the duration is above 0, the result is at least
        // 1.
        line.frames = static_cast<long>((scaled + per - 1) / per);
    }
    // Frames before F are run, not drawn, and are the same only on the virtual clock.
    if (line.fromFrame > 0 && !fixedClockGiven(line)) {
        line.error = "--from needs --fps or --fixed-step: only the virtual clock gives the "
                     "frames before it exactly";
        return line;
    }
    // The error has already been set by the call; the record is returned as it is.
    if (!checkEncoderChoice(line)) return line;
    // A reload restarts the script while the frames go on; a run that must give the same
    // frames every time cannot have that.
    if (line.watch && (fixedClockGiven(line) || !line.recordFolder.empty())) {
        // No return is needed, as this is the last check and the record goes back either way. Any
        // --record target counts, a folder as well as a file.
        line.error = "--watch cannot be combined with --fixed-step, --fps or --record";
    }
    return line;
}

// `headless` is a parameter of its own, and `line.headless` is not consulted: a run can also be
// headless because no display is set, which the command line alone does not show. The caller
// therefore has to pass the mode actually in use. Any one of the four conditions is enough to rule
// dialogs out.
bool dialogsAllowed(const CommandLine& line, bool headless) {
    return !line.batch && !line.kiosk && !line.check && !headless;
}
