// Messages to the user: the one path for every message box of the engine, and the
// optional tagged diagnostics of --verbose.
//
// report() always writes "caption: text" to stderr; it shows a dialog (and so blocks the
// calling thread until dismissed) only when the run is interactive. Automated runs
// (--batch, no display) never reach a dialog. A dialog that cannot be shown (no desktop to
// show it on) is said once on stderr, and the run is no longer interactive.
#pragma once
#include <string>

namespace platform {

void report(const std::string& caption, const std::string& text);
// report() for a failure of the scene as written (a script error, an unrecognised command, a
// script that cannot be loaded): also remembered, so that a batch run can end with status 1.
void reportError(const std::string& caption, const std::string& text);
// True once reportError or reportFileFailure ran in this process.
bool errorReported();

// A file the scene asked for that cannot be used (a sound that is not one): "velorin: [tag]
// text" on stderr whatever --verbose says, no dialog (the scene goes on with the documented
// result), and remembered as reportError is, so that a batch run ends with status 1.
void reportFileFailure(const char* tag, const std::string& text);
// A problem the scene goes on with, worth knowing without --verbose (a sound cut short that
// still plays its start): the same line on stderr, not remembered.
void warn(const char* tag, const std::string& text);

// --title: every report takes this caption instead of its own; empty restores their own.
void setCaption(const std::string& caption);

void setInteractive(bool interactive);
bool isInteractive();
// True when a display server is reachable (DISPLAY or WAYLAND_DISPLAY is set).
bool displayPresent();

// Test seam: when set, reports go to the sink only (no stderr, no dialog).
using ReportSink = void (*)(const std::string& caption, const std::string& text);
void setReportSinkForTesting(ReportSink sink);

// --verbose: one tagged line on stderr, e.g. "[texture] rock.png: not a readable image".
void setVerbose(bool verbose);
bool isVerbose();
void verboseLog(const char* tag, const std::string& text);

}  // namespace platform
