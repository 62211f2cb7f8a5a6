// Object commands (kind 1, `object`): visibility, material colours and texture layers,
// drawing switches, transform, vertices and programs of one loaded scene object. Every object
// command returns 0; arguments they cannot use leave the object unchanged.
#pragma once

namespace commands {

struct CommandCall;

void executeObjectCommand(CommandCall& call);

}  // namespace commands
