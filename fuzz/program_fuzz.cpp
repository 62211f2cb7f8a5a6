// Fuzzes the CPU side of loading an ARB program file: finding "<name>.vp" or "<name>.fp" in the
// data folder, reading it whole and deciding the program kind from its text. Handing the text
// to GL needs a context, which the fuzzing process does not have, so the driver's compiler is
// out of reach here.
//
// Input: byte 0 picks the extension the text is written under (bit 0: "fp" instead of "vp");
// byte 1 gives the length (mod 16) of a name that is looked up as well; the name follows, and
// the rest is the file's text. Each result is checked against a direct definition.
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "effects/programs.h"

namespace {

// One folder under the temporary directory for the whole run, removed at exit.
std::string gFolder;

void removeFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(gFolder, ignored);
}

const std::string& dataFolder() {
    if (gFolder.empty()) {
        std::string pattern = (std::filesystem::temp_directory_path() / "program_fuzz.XXXXXX");
        if (!mkdtemp(&pattern[0])) std::abort();
        gFolder = pattern + "/";
        std::atexit(removeFolder);
    }
    return gFolder;
}

void writeFile(const std::string& path, const std::string& text) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) std::abort();
    if (!text.empty() && std::fwrite(text.data(), 1, text.size(), file) != text.size())
        std::abort();
    std::fclose(file);
}

// The kind by its definition: the markers searched in the text before its first NUL.
ProgramKind expectedKind(const std::string& text) {
    std::string searched = text.substr(0, text.find('\0'));
    if (searched.find("!!ARBvp") != std::string::npos) return ProgramKind::Vertex;
    if (searched.find("!!ARBfp") != std::string::npos) return ProgramKind::Fragment;
    return ProgramKind::None;
}

bool namesTheProgram(const std::string& name) {
    if (name.size() != 7) return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(name[i])) != "program"[i]) return false;
    }
    return true;
}

void check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const std::string& folder = dataFolder();
    bool fragmentFile = data[0] & 1;
    std::size_t nameLength = std::min<std::size_t>(data[1] % 16, size - 2);
    std::string name(reinterpret_cast<const char*>(data) + 2, nameLength);
    std::string text(reinterpret_cast<const char*>(data) + 2 + nameLength, size - 2 - nameLength);

    std::remove((folder + "program.vp").c_str());
    std::remove((folder + "program.fp").c_str());
    writeFile(folder + (fragmentFile ? "program.fp" : "program.vp"), text);

    std::string read;
    check(readProgramFile(folder, "program", read) == ProgramFileResult::Read);
    check(read == text);
    check(programKindOf(read) == expectedKind(text));

    // Any other name finds nothing, and never a file outside the folder.
    ProgramFileResult byName = readProgramFile(folder, name, read);
    check(byName == (namesTheProgram(name) ? ProgramFileResult::Read : ProgramFileResult::Missing));
    if (byName == ProgramFileResult::Read) check(read == text);
    return 0;
}
