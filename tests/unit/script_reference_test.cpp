// The script reference (docs/script-reference.md) against the command vocabulary: every class
// has its section, in kind order, and every keyword of a class whose commands are built has an
// entry there. An entry is a `### ` heading or a table row whose first cell names the keyword
// in backticks; aliases may share one entry (`shader`, `vprog`, `fprog`).
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "commands/command_dispatch.h"

using namespace commands;

namespace {

// The script keyword of each kind, as a class section's heading starts with it, in the order
// of the sections.
struct ClassName {
    uint8_t kind;
    const char* keyword;
};
constexpr ClassName kClassNames[] = {
    {0, "scene"}, {1, "object"},  {2, "texgfx"},  {3, "water"},   {4, "particle"}, {5, "flare"},
    {6, "light"}, {7, "skybox"},  {8, "framer"},  {9, "deform"},  {10, "radio"},   {11, "bloom"},
    {12, "blur"}, {13, "shadow"}, {14, "csg"},    {15, "fluide"}, {16, "glow"},    {50, "load"},
    {52, "new"},  {51, "delete"}, {53, "status"},
};

struct Section {
    std::string heading;
    std::vector<std::string> entryNames;  // backticked words of the entries' first cells
};

void addBacktickedWords(const std::string& text, std::vector<std::string>& words) {
    size_t open = text.find('`');
    while (open != std::string::npos) {
        size_t close = text.find('`', open + 1);
        if (close == std::string::npos) return;
        words.push_back(text.substr(open + 1, close - open - 1));
        open = text.find('`', close + 1);
    }
}

std::vector<Section> readSections(const std::string& path) {
    std::ifstream file(path);
    std::vector<Section> sections;
    std::string line;
    while (std::getline(file, line)) {
        if (line.rfind("## ", 0) == 0) {
            sections.push_back({line.substr(3), {}});
        } else if (sections.empty()) {
            continue;
        } else if (line.rfind("### ", 0) == 0) {
            addBacktickedWords(line.substr(4), sections.back().entryNames);
        } else if (line.rfind("| ", 0) == 0) {
            addBacktickedWords(line.substr(2, line.find('|', 2) - 2), sections.back().entryNames);
        }
    }
    return sections;
}

const char* classNameOf(uint8_t kind) {
    for (const ClassName& name : kClassNames) {
        if (name.kind == kind) return name.keyword;
    }
    return nullptr;
}

// The index of the section whose heading starts with the class keyword in backticks, -1 if none.
int findSection(const std::vector<Section>& sections, const char* className) {
    const std::string start = std::string("`") + className + "`";
    for (size_t i = 0; i < sections.size(); ++i) {
        if (sections[i].heading.rfind(start, 0) == 0) return static_cast<int>(i);
    }
    return -1;
}

const std::string kReference = VELORIN_SOURCE_DIR "/docs/script-reference.md";

TEST(ScriptReference, EveryClassHasItsSectionInKindOrder) {
    std::vector<Section> sections = readSections(kReference);
    ASSERT_FALSE(sections.empty()) << "cannot read " << kReference;
    for (const KindVocabulary& vocabulary : allVocabularies()) {
        EXPECT_NE(classNameOf(vocabulary.kind), nullptr)
            << "kind " << int(vocabulary.kind) << " has no class name in this test";
    }
    int previous = -1;
    for (const ClassName& name : kClassNames) {
        int section = findSection(sections, name.keyword);
        EXPECT_GT(section, previous) << "section `" << name.keyword << "` missing or out of order";
        if (section >= 0) previous = section;
    }
}

TEST(ScriptReference, EveryKeywordOfABuiltClassHasAnEntry) {
    std::vector<Section> sections = readSections(kReference);
    ASSERT_FALSE(sections.empty()) << "cannot read " << kReference;
    for (const KindVocabulary& vocabulary : allVocabularies()) {
        if (!vocabulary.handler) continue;  // not built yet: its section says so
        const char* className = classNameOf(vocabulary.kind);
        if (!className) continue;  // reported by the test above
        int section = findSection(sections, className);
        if (section < 0) continue;  // reported by the test above
        const std::vector<std::string>& names = sections[section].entryNames;
        std::string missing;
        for (int i = 0; i < vocabulary.keywords.size; ++i) {
            const std::string keyword = vocabulary.keywords.entries[i].text;
            bool found = false;
            for (const std::string& name : names) found = found || name == keyword;
            if (!found) missing += " " + keyword;
        }
        EXPECT_TRUE(missing.empty())
            << "docs/script-reference.md, section `" << className << "`: no entry for" << missing;
    }
}

}  // namespace
