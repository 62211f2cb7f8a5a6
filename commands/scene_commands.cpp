// Scene commands. Most of them store a setting that another unit interprets (projection and
// fog in the window context, filtering in the texture table, camera control in the camera);
// the few that do more say so below.
//
// "cleanup" runs from inside the script host's poll, and the engine's cleanup releases the
// script host with everything else. The host is therefore lifted out of its entry for the
// cleanup and put back afterwards: a script-issued cleanup empties the scene and the script
// simply goes on (with the same ring, so requests already queued behind it still run). This
// lets a script clear one scene and build the next.
#include "commands/scene_commands.h"

#include <cstdio>
#include <string>

#include "commands/command_arguments.h"
#include "commands/command_dispatch.h"
#include "effects/caption_style.h"
#include "effects/fade.h"
#include "effects/programs.h"
#include "effects/radiosity.h"
#include "effects/text.h"
#include "effects/veil.h"
#include "engine/engine.h"
#include "motion/camera.h"
#include "motion/view.h"
#include "objects/scene_object.h"
#include "platform/fixed_step.h"
#include "platform/report.h"
#include "platform/window.h"
#include "script/captions.h"
#include "script/script_host.h"
#include "textures/cube_map.h"
#include "textures/screenshot.h"
#include "textures/texture_table.h"

void releaseContents(Engine& e) {
    // The baker first: finalising it restores and saves the objects it baked.
    releaseRadiosity(e);
    // Every collection, the single entries (the script host among them) and the lights;
    // each element releases what it owns.
    e.collections.releaseAll();
    // The music stops with its scene; the sounds stay loaded, as textures do.
    e.music.stop();
    releaseFont(e);
    if (e.defaultCubeMap != 0) {
        freeTexture(e, e.defaultCubeMap);
        e.defaultCubeMap = 0;
    }
}

namespace commands {
namespace {
// "size": a picture larger than the window would draw, and be read back by screenshots and
// recordings, beyond the pixels the window owns, which GL leaves undefined (black on most
// drivers). Each side is therefore capped to the window's drawable area; -1 still means the
// window's own size.
void resizeWithinWindow(Engine& engine, int32_t width, int32_t height) {
    if (engine.window && width != -1 && height != -1) {
        int windowWidth = 0, windowHeight = 0;
        platform::clientSize(engine.window, windowWidth, windowHeight);
        if (windowWidth > 0 && width > windowWidth) width = windowWidth;
        if (windowHeight > 0 && height > windowHeight) height = windowHeight;
    }
    resize(engine, 0.0f, width, height);
}

constexpr int32_t kGlLines = 0x0001;
constexpr int32_t kGlTriangles = 0x0004;

struct FilterSetting {
    int32_t textureFilter;
    bool anisotropic;
    bool forceTrilinear;
};

// "tfilter" modes 0..6; every other value behaves as mode 2.
constexpr FilterSetting kFilterSettings[] = {
    {0, false, false},  // nearest
    {1, false, false},  // linear
    {2, false, false},  // mipmapped, nearest mipmap level
    {3, true, false},   // linear, anisotropic
    {4, true, false},   // mipmapped, anisotropic
    {5, false, true},   // trilinear
    {6, true, true},    // trilinear, anisotropic
};
constexpr int kFilterModeCount = sizeof(kFilterSettings) / sizeof(kFilterSettings[0]);
static_assert(kFilterModeCount == 7, "texture filter modes 0..6");

void setTextureFilter(Engine& engine, int32_t mode) {
    const FilterSetting& setting = kFilterSettings[mode >= 0 && mode < kFilterModeCount ? mode : 2];
    engine.textureFilter = setting.textureFilter;
    engine.anisotropic = setting.anisotropic;
    engine.forceTrilinear = setting.forceTrilinear;
}

// "music": sound `index` from its start, replacing what plays; an index that names no sound
// (0 among them) stops the music. At real time the audio device is opened by the first music
// that plays; under a fixed step none is ever opened: the recorder takes the music by frames.
void playMusic(Engine& engine, int index) {
    std::shared_ptr<const Sound> sound = engine.sounds.at(index);
    if (sound && !platform::fixedStepActive()) engine.music.startLiveOutput();
    engine.music.play(std::move(sound));
}

}  // namespace

void cleanupScene(Engine& engine) {
    auto* host = static_cast<ScriptHost*>(engine.collections.take(CollectionKind::ScriptHost, 0));
    releaseContents(engine);
    if (host) engine.collections.put(CollectionKind::ScriptHost, 0, host, &releaseScriptHost);
}

namespace {

// A caption setting the scene cannot take keeps its value, and the author is told why.
void keepCaptionSetting(bool taken, const char* name, const std::string& problem) {
    if (!taken)
        std::fprintf(stderr, "velorin: scene %s: %s; the setting stays\n", name, problem.c_str());
}

void setCaptionCommand(Engine& engine, SceneCommand command, const char* name, const float* a) {
    CaptionStyle& style = engine.captionStyle;
    std::string problem;
    bool taken = true;
    switch (command) {
        case SceneCommand::CaptionPx:
            taken = setCaptionSize(style, a[0], problem);
            break;
        case SceneCommand::CaptionWrap:
            taken = setCaptionWidth(style, a[0], problem);
            break;
        case SceneCommand::CaptionAlign:
            taken = setCaptionAlign(style, a[0], problem);
            break;
        case SceneCommand::CaptionLeading:
            taken = setCaptionSpacing(style, a[0], problem);
            break;
        case SceneCommand::CaptionInk:
            taken = setCaptionColor(style.color, a, problem);
            break;
        case SceneCommand::CaptionOutline: {
            CaptionStyle trial = style;
            taken = setCaptionOutline(trial, a[0], problem) &&
                    setCaptionColor(trial.outlineColor, a + 1, problem);
            if (taken) style = trial;
            break;
        }
        case SceneCommand::CaptionShadow:
            taken = setCaptionShadow(style, a[0], a[1], a[2], problem);
            break;
        case SceneCommand::CaptionShade:
            taken = setCaptionColor(style.shadowColor, a, problem);
            break;
        default:
            style = CaptionStyle();
            break;
    }
    keepCaptionSetting(taken, name, problem);
}

}  // namespace

void executeSceneCommand(CommandCall& call) {
    Engine& engine = call.engine;
    const float* a = call.a;
    switch (static_cast<SceneCommand>(call.command)) {
        case SceneCommand::Start:
            engine.running = 1;
            break;
        case SceneCommand::Stop:
            noteShowEnd(engine, "the script said scene stop");
            engine.running = 0;
            break;
        case SceneCommand::Draw: {
            engine.sceneDrawMode = toBoolInt(a[0]) ? kGlTriangles : kGlLines;
            for (int slot = 0; slot < kObjectSlots; ++slot) {
                if (SceneObject* object = objectAt(engine, slot))
                    object->drawMode = engine.sceneDrawMode;
            }
            break;
        }
        case SceneCommand::FogRange:
            engine.fogStart = a[0];
            engine.fogEnd = a[1];
            applyFog(engine);
            break;
        case SceneCommand::FogColor:
            setFogColor(engine, a[0], a[1], a[2]);
            break;
        case SceneCommand::Fov:
            setProjection(engine, a[0], engine.nearPlane, engine.farPlane);
            break;
        case SceneCommand::Clip:
            setProjection(engine, engine.fieldOfView, a[0], a[1]);
            break;
        case SceneCommand::Camera:
            setProjection(engine, a[2], a[0], a[1]);
            break;
        case SceneCommand::Color:
            setBackgroundColor(engine, a[0], a[1], a[2], 0.0f);
            break;
        case SceneCommand::Size:
            if (engine.glContext) resizeWithinWindow(engine, toInt(a[0]), toInt(a[1]));
            break;
        case SceneCommand::Save:
            saveScreenshot(engine);
            break;
        case SceneCommand::Cleanup:
            cleanupScene(engine);
            break;
        case SceneCommand::SwapTex:
            swapTextureNames(engine, toIndex(a[0]), toIndex(a[1]));
            break;
        case SceneCommand::WantFps:
            engine.wantedFps = toInt(a[0]);
            engine.frameDelay = 0;
            engine.fps = 0;
            engine.fpsFrames = 0;
            break;
        case SceneCommand::Position:
            setCameraPosition(engine, a[0], a[1], a[2]);
            break;
        case SceneCommand::Rotation:
            setCameraRotation(engine, a[0], a[1], a[2]);
            break;
        case SceneCommand::SetSpin:
            setOrbit(engine, a[0], a[1]);
            break;
        case SceneCommand::SpinCam:
            spinOrbit(engine, a[0], a[1]);
            break;
        case SceneCommand::TFilter:
            setTextureFilter(engine, toInt(a[0]));
            break;
        case SceneCommand::Transp:
            engine.alphaTestRef = a[0];
            break;
        case SceneCommand::Keybd:
            engine.mouseCamera = toBoolInt(a[0]);
            break;
        case SceneCommand::Speed:
            engine.keyStep = a[0];
            engine.mouseStep = a[1];
            break;
        case SceneCommand::Focus:
            engine.dragTarget = toIndex(a[0]);
            break;
        case SceneCommand::Collide:
            engine.collisions = toBoolInt(a[0]) ? 1 : 0;
            break;
        case SceneCommand::Vertical:
            engine.verticalMove = toBoolInt(a[0]);
            break;
        case SceneCommand::KeyRight:
            engine.keyRight = toInt(a[0]);
            break;
        case SceneCommand::KeyLeft:
            engine.keyLeft = toInt(a[0]);
            break;
        case SceneCommand::KeyUp:
            engine.keyUp = toInt(a[0]);
            break;
        case SceneCommand::KeyDown:
            engine.keyDown = toInt(a[0]);
            break;
        case SceneCommand::CubeMap:
            loadCubeMap(engine, "CUBEMAP", true);
            break;
        case SceneCommand::LoadFont:
            loadFont(engine);
            break;
        case SceneCommand::Geometry:
            engine.debugOverlay = toInt(a[0]);
            break;
        case SceneCommand::Shader:
            bindProgramCommand(engine, call.name, a);
            break;
        case SceneCommand::ShaderParam:
            setProgramParameterCommand(engine, call.name, a);
            break;
        case SceneCommand::Fade:
            startFade(engine, a[0], a[1], a[2], a[3], a[4]);
            break;
        case SceneCommand::MusicLoop:
            engine.music.setLooping(toBoolInt(a[0]));
            break;
        case SceneCommand::Music:
            playMusic(engine, toIndex(a[0]));
            break;
        case SceneCommand::Volume:
            engine.music.setVolume(a[0]);
            break;
        case SceneCommand::CaptionPx:
        case SceneCommand::CaptionWrap:
        case SceneCommand::CaptionAlign:
        case SceneCommand::CaptionLeading:
        case SceneCommand::CaptionInk:
        case SceneCommand::CaptionOutline:
        case SceneCommand::CaptionShadow:
        case SceneCommand::CaptionShade:
        case SceneCommand::CaptionReset:
            setCaptionCommand(engine, static_cast<SceneCommand>(call.command), call.name, a);
            break;
        case SceneCommand::Veil: {
            std::string problem = veilValueProblem(a[0], a[1], a[2], a[3], a[4]);
            if (problem.empty()) {
                startVeil(engine, a[0], a[1], a[2], a[3], a[4]);
            } else {
                platform::reportError(kEngineCaption,
                                      "scene veil: " + problem + "; the veil stays as it was");
            }
            break;
        }
        case SceneCommand::Pointer:
            engine.pointerShown = toBoolInt(a[0]);
            platform::showPointer(engine.pointerShown);
            break;
        case SceneCommand::Count:
            break;
    }
}

}  // namespace commands
