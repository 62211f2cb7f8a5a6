#include "support/temp_folder.h"

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace {
std::atomic<int> counter{0};
}

TempFolder::TempFolder(const std::string& tag) {
    std::filesystem::path base =
        std::filesystem::temp_directory_path() /
        ("velorin_" + tag + "_" + std::to_string(getpid()) + "_" + std::to_string(counter++));
    // An earlier run with the same process id may have left a folder of this name behind.
    std::filesystem::remove_all(base);
    std::filesystem::create_directories(base);
    path_ = base.string() + "/";
}

TempFolder::~TempFolder() {
    // The error_code overload reports a failure without throwing, which a destructor must not do.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string fileContents(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream contents;
    contents << file.rdbuf();
    return contents.str();
}

void TempFolder::write(const std::string& name, const std::string& contents) const {
    FILE* file = std::fopen(this->file(name).c_str(), "wb");
    if (!file) return;
    std::fwrite(contents.data(), 1, contents.size(), file);
    std::fclose(file);
}

namespace {
// Every spawned run ends, whatever the command line forgot: a run that would play until its
// window closes is killed after a deadline far beyond any test's, so a fault shows as a
// failed test instead of a CI job that hangs.
constexpr int kCommandDeadlineSeconds = 180;

std::string quotedForShell(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}
}  // namespace

int runCommand(const std::string& command, std::string& output) {
    output.clear();
    std::string bounded = "timeout -k 10 " + std::to_string(kCommandDeadlineSeconds) + " sh -c " +
                          quotedForShell(command) + " 2>&1";
    FILE* pipe = popen(bounded.c_str(), "r");
    if (!pipe) return -1;
    char buffer[4096];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0) output.append(buffer, got);
    int status = pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int runUntilSaid(const std::string& command, const std::string& said, const std::string& signal,
                 std::string& output) {
    TempFolder folder("said");
    const std::string log = quotedForShell(folder.file("output"));
    // Looks at the output ten times a second, for two minutes at most; the signal goes out
    // once the text is there or the command has ended.
    const std::string script = command + " >" + log + " 2>&1 & pid=$!; n=0; while ! grep -qF -- " +
                               quotedForShell(said) + " " + log +
                               " && kill -0 $pid 2>/dev/null && [ $n -lt 1200 ]; do sleep 0.1; "
                               "n=$((n+1)); done; kill -" +
                               signal + " $pid 2>/dev/null; wait $pid; status=$?; cat " + log +
                               "; exit $status";
    return runCommand(script, output);
}
