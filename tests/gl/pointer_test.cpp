// The mouse pointer: hidden from the start on a screen of its own (--kiosk, --fullscreen),
// shown in a window, and switched by "scene pointer" either way.
#include <SDL.h>
#include <gtest/gtest.h>

#include "app/main_loop.h"
#include "commands/command_dispatch.h"
#include "engine/engine.h"
#include "support/temp_folder.h"

namespace {

TEST(Pointer, HiddenUnderKioskAndFullscreenAndSwitchedByTheScene) {
    struct Case {
        bool kiosk, fullscreen, shownAtStart;
    };
    const Case cases[] = {{false, false, true}, {true, false, false}, {false, true, false}};
    for (const Case& c : cases) {
        TempFolder data("pointer");
        StartOptions options;
        options.dataFolder = data.path();
        options.hidden = true;
        options.kiosk = c.kiosk;
        options.fullscreen = c.fullscreen;
        ASSERT_TRUE(startUp(options)) << SDL_GetError();
        Engine& engine = *theEngine();
        EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), c.shownAtStart ? SDL_ENABLE : SDL_DISABLE)
            << "kiosk " << c.kiosk << " fullscreen " << c.fullscreen;
        for (float shown : {1.0f, 0.0f, 0.7f, 2.0f}) {
            const float a[5] = {shown, 0, 0, 0, 0};
            int32_t result = -1;
            EXPECT_EQ(commands::executeCommand(engine, 0, "pointer", a, result), 0);
            EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), int(shown) != 0 ? SDL_ENABLE : SDL_DISABLE)
                << "pointer (" << shown << ")";
        }
        shutDown();
    }
}

}  // namespace
