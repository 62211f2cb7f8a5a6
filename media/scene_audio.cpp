/*
 * Passes the caller's buffer straight to the music mixer, the one source.
 */
#include "media/scene_audio.h"

#include "engine/engine.h"

void mixSceneAudio(Engine& e, float* stereo, int frames) {
    e.music.mix(stereo, frames);
}
