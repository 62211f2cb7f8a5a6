// The scene's sound as one stream: what a recording takes beside each frame.
#pragma once

struct Engine;

// Under a fixed step, the recorder's once-per-drawn-frame call: the next `frames` stereo
// frames of the music (silence when none plays), one step's worth (step ms * 48 frames).
void mixSceneAudio(Engine& engine, float* stereo, int frames);
