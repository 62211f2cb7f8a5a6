// Scene commands (kind 0, `scene`): engine-wide settings, the running flag, projection, fog and
// background colour, the view size, the camera and its key and mouse control, texture
// filtering, screenshots, the cleanup of the whole scene and the music. Every scene command
// returns 0.
#pragma once

struct Engine;

// Empties every collection and the single entries, the baker, the font and the default cube
// map (shut-down, live reload, and the "cleanup" command through cleanupScene).
void releaseContents(Engine& engine);

namespace commands {

struct CommandCall;

void executeSceneCommand(CommandCall& call);

// The scene "cleanup" and `delete all`: releases all scene content. The script host that is
// executing the request is kept (see scene_commands.cpp), so the script goes on.
void cleanupScene(Engine& engine);

}  // namespace commands
