// The floors of the source tree, read from the includes: media/ (sound and video files, the
// sound table and player) stands on platform/ alone; engine/ (the Engine context every
// subsystem stands on) includes no subsystem and nothing of app/; and app/ (what drives the
// frame) is included by nothing but main.cpp and the tests, benchmarks and tools.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Include {
    std::string file;  // relative to the source folder
    int line;
    std::string header;
};

// Folders that stand above the source tree or beside it: they may include anything.
const std::set<std::string> kOutsideFolders = {"tests", "bench", "tools", "fuzz", "docs", "demo"};

// The folders engine/ must not reach, and those media/ must not reach (media/ lies below the
// engine, which holds its sound table and player by value).
const std::vector<std::string> kAboveEngine = {"app/",     "commands/", "effects/",
                                               "objects/", "motion/",   "textures/"};
const std::vector<std::string> kAboveMedia = {"engine/",  "app/",    "commands/", "effects/",
                                              "objects/", "motion/", "textures/", "script/"};

bool isSource(const fs::path& path) {
    const std::string ext = path.extension().string();
    return ext == ".cpp" || ext == ".h" || ext == ".y" || ext == ".l";
}

// Every quoted include of the product's sources; build folders (they hold a CMakeCache.txt)
// and hidden folders are skipped.
std::vector<Include> productIncludes(const fs::path& root) {
    std::vector<Include> found;
    const std::regex include(R"(^\s*#\s*include\s*"([^"]+)\")");
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
         ++it) {
        const fs::path& path = it->path();
        const std::string relative = fs::relative(path, root).generic_string();
        if (it->is_directory()) {
            const std::string name = path.filename().string();
            if (name[0] == '.' || fs::exists(path / "CMakeCache.txt") ||
                (it.depth() == 0 && kOutsideFolders.count(name))) {
                it.disable_recursion_pending();
            }
            continue;
        }
        if (!isSource(path)) continue;
        std::ifstream in(path);
        std::string text;
        for (int line = 1; std::getline(in, text); ++line) {
            std::smatch match;
            if (std::regex_search(text, match, include)) found.push_back({relative, line, match[1]});
        }
    }
    return found;
}

bool startsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

std::string where(const Include& include) {
    return include.file + ":" + std::to_string(include.line) + " includes " + include.header + "\n";
}

}  // namespace

TEST(SourceLayers, EngineStandsBelowEverySubsystemAndAppOnTopOfThem) {
    const std::vector<Include> includes = productIncludes(VELORIN_SOURCE_DIR);
    // A walk that found nothing would pass vacuously: the floors' own files must be seen.
    bool sawEngine = false, sawMain = false;
    std::string engineReachesUp, mediaReachesUp, appIncludedBelow;
    for (const Include& include : includes) {
        if (include.file == "engine/engine.h") sawEngine = true;
        if (include.file == "main.cpp" && startsWith(include.header, "app/")) sawMain = true;
        if (startsWith(include.file, "engine/")) {
            for (const std::string& folder : kAboveEngine)
                if (startsWith(include.header, folder)) engineReachesUp += where(include);
        }
        if (startsWith(include.file, "media/")) {
            for (const std::string& folder : kAboveMedia)
                if (startsWith(include.header, folder)) mediaReachesUp += where(include);
        }
        if (startsWith(include.header, "app/") && !startsWith(include.file, "app/") &&
            include.file != "main.cpp") {
            appIncludedBelow += where(include);
        }
    }
    EXPECT_TRUE(sawEngine && sawMain) << "the walk missed engine/engine.h or main.cpp";
    EXPECT_EQ(engineReachesUp, "") << "engine/ must not include app/ or a subsystem";
    EXPECT_EQ(mediaReachesUp, "") << "media/ stands on platform/ alone";
    EXPECT_EQ(appIncludedBelow, "") << "only main.cpp and the tests may include app/";
}
