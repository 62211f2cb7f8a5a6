// Fuzzes the script front end as --check runs it: scanner, parser with its error recovery and
// stack limit, symbol resolution, call checks and the compiler with its scratch-rule checks.
// The input is the script text. Nothing is run: the interpreter would wait on the engine and
// print through message boxes. Messages go to a sink that drops them, so a run is not slowed
// by writing every syntax error to stderr; the report path itself is still taken.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/report.h"
#include "script/script_program.h"

namespace {

void dropReport(const std::string&, const std::string&) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    platform::setInteractive(false);
    platform::setReportSinkForTesting(&dropReport);
    checkScriptText(std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
