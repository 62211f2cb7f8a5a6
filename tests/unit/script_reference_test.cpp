// The script reference (docs/script-reference.md) against the command vocabulary: every class
// has its section, in kind order, and every keyword of a class whose commands are built has an
// entry there. An entry is a `### ` heading or a table row whose first cell names the keyword
// in backticks; aliases may share one entry (`shader`, `vprog`, `fprog`).
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "commands/command_dispatch.h"
#include "commands/command_names.h"
#include "platform/key_names.h"

using namespace commands;

namespace {

// The kinds in the order of their sections: the classes, then the four expressions with
// `new` before `delete`.
constexpr uint8_t kSectionOrder[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9, 10,
                                     11, 12, 13, 14, 15, 16, 50, 52, 51, 53};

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
    int previous = -1;
    for (uint8_t kind : kSectionOrder) {
        const char* className = classKeywordOf(kind);
        ASSERT_NE(className, nullptr);
        int section = findSection(sections, className);
        EXPECT_GT(section, previous) << "section `" << className << "` missing or out of order";
        if (section >= 0) previous = section;
    }
    EXPECT_EQ(sizeof(kSectionOrder), static_cast<size_t>(allVocabularies().size))
        << "a kind without its place in the reference";
}

TEST(ScriptReference, EveryKeywordOfABuiltClassHasAnEntry) {
    std::vector<Section> sections = readSections(kReference);
    ASSERT_FALSE(sections.empty()) << "cannot read " << kReference;
    for (const KindVocabulary& vocabulary : allVocabularies()) {
        if (!vocabulary.handler) continue;  // not built yet: its section says so
        const char* className = classKeywordOf(vocabulary.kind);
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

// The reference's table of key names lists every name with other than one character (letters
// and digits are described by their ranges) with the code it sends, and nothing else.
TEST(ScriptReference, TheKeyTableListsEveryNamedKeyWithItsCode) {
    std::ifstream file(kReference);
    std::string line;
    std::vector<std::string> rows;
    bool inKeys = false;
    while (std::getline(file, line)) {
        if (line.rfind("### ", 0) == 0) inKeys = line == "### Keys by name";
        else if (inKeys && line.rfind("| `", 0) == 0) rows.push_back(line);
    }
    std::vector<std::string> expected;
    for (const platform::KeyName& key : platform::kKeyNames) {
        if (key.name[1] == '\0') continue;
        expected.push_back(std::string("| `") + key.name + "` | " + std::to_string(key.code) + " |");
    }
    ASSERT_EQ(rows.size(), expected.size());
    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows[i].rfind(expected[i], 0), 0u) << rows[i] << " (expected " << expected[i] << ")";
}
