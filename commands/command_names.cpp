/*
 * Turns a command name into the one-line warning a check can print, using the keyword tables
 * alone. The kind picks a vocabulary, the name is searched for its first keyword in list order,
 * and the rest of the list is then searched for other commands the name also contains. An empty
 * string means nothing to report, and the state kept here is constant.
 */
#include "commands/command_names.h"

#include <cstring>

#include "commands/command_dispatch.h"

namespace commands {
namespace {

struct ClassKeyword {
    uint8_t kind;
    const char* keyword;
};

// A kind with keywords needs a row here too: the warning builds a std::string from the looked-up
// text, which must not be null.
constexpr ClassKeyword kClassKeywords[] = {
    {0, "scene"},   {1, "object"},  {2, "texgfx"},  {3, "water"},   {4, "particle"}, {5, "flare"},
    {6, "light"},   {7, "skybox"},  {8, "framer"},  {9, "deform"},  {10, "radio"},   {11, "bloom"},
    {12, "blur"},   {13, "shadow"}, {14, "csg"},    {15, "fluide"}, {16, "glow"},    {50, "load"},
    {51, "delete"}, {52, "new"},    {53, "status"},
};

}  // namespace

const char* classKeywordOf(uint8_t kind) {
    for (const ClassKeyword& entry : kClassKeywords) {
        if (entry.kind == kind) return entry.keyword;
    }
    return nullptr;
}

std::string commandNameWarning(uint8_t kind, const char* name, bool& stopsScript) {
    // Cleared first, so the early returns leave it false whatever the caller passed in.
    stopsScript = false;
    const KindVocabulary* vocabulary = vocabularyOf(kind);
    if (!vocabulary || vocabulary->keywords.size == 0) return "";  // load: a file name
    const KeywordList& keywords = vocabulary->keywords;
    const std::string quoted = std::string(classKeywordOf(kind)) + " '" + name + "'";

    int first = 0;
    while (first < keywords.size && !std::strstr(name, keywords.entries[first].text)) ++first;
    if (first == keywords.size) {
        switch (vocabulary->unmatched) {
            case UnmatchedName::PassedOn:
                return "";  // a texture base name
            case UnmatchedName::Accepted:
                return quoted + " matches no keyword: it is accepted and does nothing";
            case UnmatchedName::Unrecognised:
                break;
        }
        stopsScript = true;
        return quoted +
               " matches no keyword: the script stops there with \"unrecognized "
               "command\"";
    }
    // For flare, "texturesize" contains both "size" and "texture"; "size" is listed first, so it
    // runs and 'texture' is reported as shadowed.
    const Keyword& runs = keywords.entries[first];
    std::string shadowed;
    for (int later = first + 1; later < keywords.size; ++later) {
        const Keyword& keyword = keywords.entries[later];
        // A later keyword inside the winner's own text ("color" in "fogcolor") is part of the
        // command the name spells, not another one it meant.
        if (keyword.command != runs.command && std::strstr(name, keyword.text) &&
            !std::strstr(runs.text, keyword.text)) {
            shadowed += std::string(shadowed.empty() ? "" : ", ") + "'" + keyword.text + "'";
        }
    }
    if (shadowed.empty()) return "";
    return quoted + " runs '" + runs.text + "', which comes first in the keyword order, not " +
           shadowed;
}

}  // namespace commands
