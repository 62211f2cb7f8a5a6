// The command line: velorin [--data DIR] [--batch] [--frames N] [--samples N] [--fixed-step MS]
// [--fps N[/D]] [--duration S] [--from F] [--crf N] [--preset NAME] [--speed N]
// [--seed N] [--record DIR|FILE] [--headless] [--watch] [--verbose] [--check [FILE]] [--model-info
// FILE]
// [--size WxH] [--fullscreen] [--title TEXT] [--kiosk] [--script NAME] [--exit-keys KEYS] [--help]
// or: velorin --join OUT [--sound WAV] CHUNK... [--verbose]
#pragma once
#include <string>
#include <vector>

// Above what any GL implementation offers; a larger --samples is surely a typing error.
constexpr int kMaxSamples = 32;
// A minute per frame is already far beyond any presentation.
constexpr long kMaxFixedStep = 60000;
// --fps bounds: from one frame a second to what the fastest screens show; numerator and
// denominator each at most a million (30000/1001 and its like are far within).
constexpr long kMinFps = 1;
constexpr long kMaxFps = 240;
constexpr long kMaxFpsTerm = 1000000;
// --from: frames are counted in 32 bits, as the script's frame count is.
constexpr long kMaxFromFrame = 2147483647;
// --size bounds: below 16 pixels nothing is recognisable; 8192 is the largest surface common
// GL implementations (llvmpipe among them) can render.
constexpr int kMinFrameEdge = 16;
constexpr int kMaxFrameEdge = 8192;
// The window's size without --size (startUp's default).
constexpr int kDefaultFrameWidth = 1200;
constexpr int kDefaultFrameHeight = 800;

struct CommandLine {
    std::string dataFolder;  // empty: the program folder's "Data/"
    bool batch = false;      // no dialog ever blocks
    long frames = 0;         // end after this many drawn frames; 0 = run until closed
    bool verbose = false;
    bool screenshot = false;  // with --frames: save the last frame as a screenshot
    int samples = -1;         // --samples N: multisample samples, 0 = off; -1 = not given
    long fixedStep = 0;       // --fixed-step MS: virtual clock step; 0 = real time
    long fpsNumerator = 0;    // --fps N/D: virtual clock of N/D frames a second; 0 = not given
    long fpsDenominator = 1;
    std::string duration;    // --duration S as given; turned into `frames` once parsed
    long fromFrame = 0;      // --from F: the first frame drawn (from 1); 0 = not given
    bool floatSound = false;  // --float-sound: a recorded WAV keeps 32-bit float samples
    bool seedGiven = false;  // --seed N: seed of both threads' random numbers
    unsigned long seed = 0;
    std::string recordFolder;  // --record DIR|FILE: frames as DIR/frame<n>.png, or one video
    int crf = -1;              // --crf N: a video's constant quality; -1 = the default
    std::string preset;        // --preset NAME: x264's preset (H.264); empty = the default
    int speed = -1;            // --speed N: VP9's speed; -1 = the default
    bool watch = false;        // reload the scene when its files change
    bool headless = false;     // render off-screen, with no window
    bool help = false;
    bool check = false;         // parse the script only
    std::string checkFile;      // --check FILE; empty: the data folder's scene script
    std::string scriptName;     // --script NAME: the data folder's file to play
    std::string modelInfoFile;  // --model-info FILE: report the model and exit
    int width = 0, height = 0;  // --size WxH: the frame size; 0 = the default window
    bool fullscreen = false;    // a borderless window over the whole screen
    std::string title;          // --title TEXT: window and dialog caption; empty = default
    bool kiosk = false;         // no quit or screenshot key, no blocking dialog, no close
    std::string exitKeys;       // --exit-keys KEYS: held together 2 s, they end the show
    std::string joinOutput;     // --join OUT: join the chunks into OUT and exit
    std::string joinSound;      // --sound WAV: the joined video's soundtrack
    std::vector<std::string> joinChunks;  // the words after the options: the chunks, in order
    std::string error;                    // set when the line cannot be used
};

CommandLine parseCommandLine(const std::vector<std::string>& arguments);
// Whether the run is on the virtual clock by its own choice (--fixed-step or --fps).
bool fixedClockGiven(const CommandLine& line);
// Whether messages may show a dialog, which blocks until dismissed: not in batch or kiosk
// runs, not for --check, and not when nobody can see one (headless).
bool dialogsAllowed(const CommandLine& line, bool headless);
const char* usageText();
