// Irrlicht 1.8's particle system (Debian's libirrlicht-dev, a measuring tool only, not a
// dependency of the engine) stepping and drawing the same load as particle_bench's
// EngineStepAndDraw: N live particles, untextured additive squares of the same size, 40 units
// in front of the eye, a field of view of 40 degrees, a 1200 x 800 OpenGL window, one 10 ms
// step per frame, glFinish at the end of each frame. Irrlicht's emitter keeps N alive by
// emitting N per second with lives of exactly one second, so its figure also holds births and
// deaths. Needs a display; built only where Irrlicht is installed.
#include <GL/gl.h>
#include <benchmark/benchmark.h>
#include <irrlicht.h>

using namespace irr;

namespace {

IrrlichtDevice* sharedDevice() {
    static IrrlichtDevice* device = [] {
        SIrrlichtCreationParameters parameters;
        parameters.DriverType = video::EDT_OPENGL;
        parameters.WindowSize = core::dimension2d<u32>(1200, 800);
        parameters.Bits = 24;
        parameters.Vsync = false;
        parameters.LoggingLevel = ELL_NONE;
        return createDeviceEx(parameters);
    }();
    return device;
}

void IrrlichtStepAndDraw(benchmark::State& state) {
    IrrlichtDevice* device = sharedDevice();
    if (!device) {
        state.SkipWithError("no OpenGL device: run under xvfb-run -a");
        return;
    }
    const u32 count = u32(state.range(0));
    const f32 edge = 2 * f32(state.range(1)) / 100.0f;  // the engine's size is half the edge
    scene::ISceneManager* scene = device->getSceneManager();
    video::IVideoDriver* driver = device->getVideoDriver();
    scene->clear();
    scene::ICameraSceneNode* camera =
        scene->addCameraSceneNode(nullptr, core::vector3df(0, 0, 0), core::vector3df(0, 0, 1));
    camera->setFOV(40 * core::DEGTORAD);  // the engine's field of view
    camera->setAspectRatio(1200.0f / 800.0f);
    scene::IParticleSystemSceneNode* system = scene->addParticleSystemSceneNode(false);
    system->setPosition(core::vector3df(0, 0, 40));
    scene::IParticleEmitter* emitter = system->createBoxEmitter(
        core::aabbox3df(-10, -10, -10, 10, 10, 10), core::vector3df(0, 0.0001f, 0), count, count,
        video::SColor(255, 255, 255, 255), video::SColor(255, 255, 255, 255), 1000, 1000, 0,
        core::dimension2df(edge, edge), core::dimension2df(edge, edge));
    system->setEmitter(emitter);
    emitter->drop();
    system->setMaterialFlag(video::EMF_LIGHTING, false);
    system->setMaterialFlag(video::EMF_ZWRITE_ENABLE, false);
    system->setMaterialType(video::EMT_TRANSPARENT_ADD_COLOR);

    ITimer* timer = device->getTimer();
    timer->stop();
    u32 now = 0;
    auto frame = [&] {
        now += 10;
        timer->setTime(now);
        device->run();
        driver->beginScene(true, true, video::SColor(255, 0, 0, 0));
        scene->drawAll();
        glFinish();  // and no swap, as in the engine's benchmark
    };
    for (int warm = 0; warm < 150; ++warm) frame();  // a second and a half: the pool is full
    for (auto _ : state) frame();
    state.counters["particles"] = count;
    state.SetItemsProcessed(state.iterations() * count);
}

// {particles, size in hundredths}, as particle_bench's DRAW_SIZES.
BENCHMARK(IrrlichtStepAndDraw)
    ->Args({2000, 5})->Args({2000, 50})->Args({20000, 5})
    ->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
