// Fuzzes the script front end as --check runs it: scanner, parser with its error recovery and
// stack limit, symbol resolution, call checks and the compiler with its scratch-rule checks.
// The input is the script text. Nothing is run: the interpreter would wait on the engine and
// print through message boxes. Messages and the check's findings go to sinks that drop them,
// so a run is not slowed by writing every syntax error to stderr; the report path itself is
// still taken.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/report.h"
#include "script/script_program.h"

namespace {

void dropReport(const std::string&, const std::string&) {}
void dropFinding(const std::string&) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    platform::setInteractive(false);
    platform::setReportSinkForTesting(&dropReport);
    ScriptCheck check;
    check.writeFinding = &dropFinding;  // the findings are made all the same
    checkScriptText(std::string(reinterpret_cast<const char*>(data), size), check);
    return 0;
}
