// The script host: owns the script thread and polls the command ring on the render thread.
#pragma once

struct Engine;

// Replaces the host of the engine's script-host entry by a new one: reads and parses
// script.txt from the data folder and starts the script thread when the parse is clean.
void startScript(Engine& engine);

// Frame step 2: runs the pending commands when the host exists and its running flag is set
// (at most once per poll period).
void pollScriptHost(Engine& engine);
