// The captions of the message boxes the script side shows: script errors, wrong argument
// counts, unrecognised commands and the script's own print use the engine's name; syntax
// errors use the name of the engine's window class, as scenes have always shown them.
#pragma once

constexpr const char* kEngineCaption = "Velorin Engine 2.02";
constexpr const char* kSyntaxErrorCaption = "Test";
