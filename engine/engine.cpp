// The Engine's defaults and its own release: what a reset restores and what the destructor
// frees. Building the rest of the process around it is app/main_loop.cpp's work.
#include "engine/engine.h"

#include <FreeImage.h>

#include "platform/clock.h"
#include "platform/random.h"

Engine::Engine() {
    resetEngine(*this);
}

// Elements release what they hold in the texture table and GL, so they go while every other
// member is still alive.
Engine::~Engine() {
    collections.releaseAll();
    if (font && deleteFont) deleteFont(font);
    // Shut-down has finalised a baker; one left here belongs to an Engine that never started.
    if (radiosity && deleteRadiosity) deleteRadiosity(radiosity);
}

void resetEngine(Engine& e) {
    // The owned parts go first: their releases may still read the settings.
    e.collections.releaseAll();
    e.radiosity = nullptr;
    e.music.stop();
    e.sounds.releaseAll();
    static_cast<EngineSettings&>(e) = EngineSettings{};
    platform::seedRandom(platform::startingSeed());
    e.frameTime = platform::tickCount();
    FreeImage_Initialise(FALSE);
}
