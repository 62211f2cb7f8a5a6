// Command dispatch: executes one request of the script on the render thread.
//
// A request is a kind, a name and five numbers. The kind gives the target (the engine itself,
// an entry of a collection, a single instance) and the keyword list; the name selects the
// command by ordered substring matching (keyword_tables.h); the command's handler converts the
// numbers as it needs (command_arguments.h) and writes the integer result. A request for an
// empty entry or a missing instance is ignored before its name is looked at, so a misspelt
// command on an empty entry is never reported.
#pragma once
#include <cstdint>

#include "commands/keyword_tables.h"
#include "engine/collections.h"

struct Engine;

namespace commands {

// One resolved request as a handler sees it.
struct CommandCall {
    Engine& engine;
    int command;       // the matched keyword's command; -1 for a name passed on unmatched
    int index;         // target index of an indexed kind, else 0
    const char* name;  // the request's name
    const float* a;    // a[0..4] as sent (for indexed kinds a[0] is still the index)
    int32_t result;
    bool recognised;  // a handler clears it when the name turns out unknown (load: no file)
};
using CommandHandler = void (*)(CommandCall& call);

enum class TargetRule : uint8_t {
    None,       // the engine itself, or an expression kind (50..53)
    Indexed,    // entry int(a0) of the collection must be occupied
    Single,     // the single instance of the collection must exist
    Radiosity,  // the engine's radiosity baker must exist
};

enum class UnmatchedName : uint8_t {
    Unrecognised,  // reported as an unrecognised command
    Accepted,      // accepted, nothing done (texgfx)
    PassedOn,      // given to the handler with command -1 (skybox texture names, load)
};

struct KindVocabulary {
    uint8_t kind;
    KeywordList keywords;
    TargetRule target;
    CollectionKind collection;  // for Indexed and Single
    UnmatchedName unmatched;
    CommandHandler handler;  // null while the kind's targets are not built: recognised, no effect
};

// The vocabulary of a kind, null for kinds without one.
const KindVocabulary* vocabularyOf(uint8_t kind);

// Every vocabulary, in kind order (for tools and tests that walk the whole command set).
struct VocabularyList {
    const KindVocabulary* entries;
    int size;
    const KindVocabulary* begin() const { return entries; }
    const KindVocabulary* end() const { return entries + size; }
};
VocabularyList allVocabularies();

// The command the name selects in the kind's list: the first keyword contained in the name;
// -1 when none is, or when the kind has no vocabulary.
int matchKeyword(uint8_t kind, const char* name);

// Executes one request. Returns 0 when it was handled or ignored, 1 when its name is not
// recognised for its kind. Always writes `result` (0 unless the command yields a value).
int executeCommand(Engine& engine, uint8_t kind, const char* name, const float arguments[5],
                   int32_t& result);

}  // namespace commands
