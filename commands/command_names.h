// Command names judged from the vocabulary alone, without an engine: what the script writes
// for each kind, and whether a name runs the command it spells (--check --verbose).
#pragma once
#include <cstdint>
#include <string>

namespace commands {

// The script keyword of a kind ("scene", "light", "fluide", "load", ...); null for a kind
// without a vocabulary.
const char* classKeywordOf(uint8_t kind);

// Empty when the name runs the command it spells. Otherwise one line saying why not: it
// matches no keyword of its kind (and what happens then), or an earlier keyword of the list
// catches it before a later one it also contains that selects another command. `stopsScript`
// is set when the command can never run: the request is rejected and the script ends there.
std::string commandNameWarning(uint8_t kind, const char* name, bool& stopsScript);

}  // namespace commands
