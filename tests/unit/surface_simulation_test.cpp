// Water and fluid surfaces without a GL context: binding and the grid size, drops, the spring
// step and the wave step against direct implementations written from their definitions, the
// normals, sortFaces, the time gates, the numerical limits, bound objects replaced behind the
// surface's back, the kind-3 and kind-15 commands, new/delete/status and the update order.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "app/main_loop.h"
#include "commands/command_dispatch.h"
#include "effects/fluid.h"
#include "effects/grid_surface.h"
#include "effects/water.h"
#include "engine/engine.h"
#include "objects/scene_object.h"
#include "platform/random.h"
#include "support/command_requests.h"

using namespace commands;

namespace {

constexpr uint8_t kWaterKind = 3, kFluidKind = 15;

// h(x, y) of an n x n grid: the y coordinate of vertex x + y n.
float& heightOf(MeshGroup& group, int x, int y, int n) {
    return group.vertices[3 * static_cast<size_t>(x + y * n) + 1];
}

// The spring step as its definition reads, on a copy of the heights: forces from every interior
// vertex to its eight neighbours (rows outer, columns inner), then velocities and relaxation.
void referenceWaterStep(std::vector<float>& h, std::vector<float>& velocity, int n,
                        float stiffness) {
    std::vector<float> force(h.size(), 0.0f);
    const int dx[8] = {-1, 0, 1, 0, -1, 1, -1, 1}, dy[8] = {0, -1, 0, 1, -1, -1, 1, 1};
    for (int y = 1; y <= n - 2; ++y)
        for (int x = 1; x <= n - 2; ++x) {
            int b = x + y * n;
            for (int k = 0; k < 8; ++k) {
                int v = (x + dx[k]) + (y + dy[k]) * n;
                float d = (h[b] - h[v]) * (k < 4 ? 1.0f : 0.70710677f);
                force[b] -= d;
                force[v] += d;
            }
        }
    for (size_t i = 0; i < h.size(); ++i) {
        velocity[i] += force[i] * stiffness;
        h[i] = h[i] + velocity[i] - h[i] / float(n);
    }
}

std::vector<float> heightsOf(const MeshGroup& group) {
    std::vector<float> h;
    for (int i = 0; i < group.vertexCount; ++i) h.push_back(group.vertices[3 * i + 1]);
    return h;
}

class Surfaces : public CommandRequests {
  protected:
    void SetUp() override {
        CommandRequests::SetUp();
        platform::seedRandom(11);
    }

    void water(const char* name, float a1 = 0, float a2 = 0, float a3 = 0) {
        request(kWaterKind, name, 0, a1, a2, a3);
    }
    void fluide(const char* name, float a1 = 0, float a2 = 0, float a3 = 0, float a4 = 0) {
        request(kFluidKind, name, 0, a1, a2, a3, a4);
    }

    // An active object in `slot` whose group 0 holds `vertices` vertices, the first n x n on a
    // unit grid in the xz plane (rows towards -z, so the normals of a flat grid point up), all
    // at height 0, with `faces` triangles (0, 0, 0) in its first material.
    SceneObject& addGrid(int slot, int vertices, int faces = 0) {
        auto* object = new SceneObject;
        object->engine = engine.get();
        object->active = 1;
        MeshGroup group;
        int n = int(std::sqrt(double(vertices)));
        for (int i = 0; i < vertices; ++i) {
            int x = n ? i % n : 0, y = n ? i / n : 0;
            group.vertices.insert(group.vertices.end(), {float(x), 0, -float(y)});
            group.normals.insert(group.normals.end(), {0, 0, 0});
        }
        group.vertexCount = vertices;
        MeshMaterial material;
        material.faces.assign(3 * size_t(faces), 0);
        material.faceCount = faces;
        group.materials.push_back(material);
        group.materialCount = 1;
        object->groups.push_back(group);
        object->groupCount = 1;
        engine->collections.put(CollectionKind::SceneObject, slot, object, releaseObject);
        return *object;
    }
    MeshGroup& groupOf(int slot) { return objectAt(*engine, slot)->groups[0]; }

    // A water bound to group 0 of object `object`, active, stepping every 10 ms, no random
    // drops unless asked (drop mode 3 writes nothing).
    Water& newWater(int object) {
        int slot = request(kNewKind, "cWater", float(object), -1);
        EXPECT_GE(slot, 0);
        Water& w = *waterAt(*engine, slot);
        w.active = 1;
        w.dropMode = 3;
        return w;
    }
    // Moves the clock past the next step and runs the frame's update.
    void nextFrame(int milliseconds = 10) {
        engine->frameTime += uint32_t(milliseconds);
        updateScene(*engine);
    }
};

TEST_F(Surfaces, BindingTakesTheGridSizeFromTheVertexCount) {
    addGrid(0, 289);
    addGrid(1, 300);
    addGrid(2, 3);
    for (auto [object, n] : {std::pair{0, 17}, {1, 17}, {2, 1}}) {
        Water& w = newWater(object);
        EXPECT_EQ(w.bound, 1);
        EXPECT_EQ(w.gridSize, n) << object;
        EXPECT_EQ(w.velocities.size(), size_t(w.vertexCount));
        Fluid& f = *fluidAt(*engine, request(kNewKind, "cFluide", float(object), -1));
        EXPECT_EQ(f.gridSize, n);
        EXPECT_EQ(f.cells.size(), size_t(f.vertexCount));
        EXPECT_EQ(groupOf(object).normals[1], 1.0f) << "a fluid's group starts flat-lit";
    }
    // Nothing to bind: no object, a missing group, no argument (-1), NaN.
    for (float object : {5.0f, -1.0f, NAN}) {
        int slot = request(kNewKind, "cWater", object, -1);
        EXPECT_EQ(waterAt(*engine, slot)->bound, 0) << object;
    }
    Water& w = *waterAt(*engine, 0);
    w.velocities[4] = 2;
    water("setobject", 0, 0);
    EXPECT_EQ(w.velocities[4], 2) << "the bound group again: the state stays";
    water("setobject", 0, 1);
    EXPECT_EQ(w.bound, 0) << "no group 1";
    water("setobject", 1, 0);
    EXPECT_EQ(w.bound, 1);
    EXPECT_EQ(w.vertexCount, 300);
    EXPECT_EQ(w.velocities[4], 0) << "a new binding starts at rest";
}

TEST_F(Surfaces, WithoutStiffnessEachDroppedVertexDecaysByOneNthPerStep) {
    addGrid(0, 64);
    Water& w = newWater(0);
    water("wave", 0, 8, 0);  // four vertices, height 8, stiffness 0
    water("coord", 3, 4);
    water("speed", 10, 10);
    nextFrame(11);  // the drop lands (frame time past the drop time), then the step
    MeshGroup& g = groupOf(0);
    float expected = 8.0f - 8.0f / 8.0f;
    for (auto [x, y] : {std::pair{3, 4}, {4, 4}, {3, 5}, {4, 5}}) EXPECT_EQ(heightOf(g, x, y, 8), expected);
    water("wave", 3, 8, 0);  // no more drops
    for (int step = 0; step < 5; ++step) {
        nextFrame();
        expected = expected - expected / 8.0f;
        EXPECT_EQ(heightOf(g, 3, 4, 8), expected);
        EXPECT_EQ(heightOf(g, 2, 4, 8), 0.0f) << "nothing spreads";
    }
    (void)w;
}

TEST_F(Surfaces, WaterStepMatchesItsDefinitionAndSpreadsADropWithTheSpringWeights) {
    addGrid(0, 7 * 7 + 3);  // three vertices past the grid
    Water& w = newWater(0);
    water("wave", 2, 5, 0.05f);
    water("coord", 3, 3);
    nextFrame(11);
    MeshGroup& g = groupOf(0);
    // One step from a single drop: orthogonal neighbours get twice the force (each pair is
    // counted from both sides), diagonals 1/sqrt(2) of it.
    const float k = 0.05f, n = 7;
    EXPECT_FLOAT_EQ(heightOf(g, 2, 3, 7), 2 * 5 * k);
    EXPECT_FLOAT_EQ(heightOf(g, 3, 2, 7), 2 * 5 * k);
    EXPECT_FLOAT_EQ(heightOf(g, 2, 2, 7), 2 * 5 * 0.70710677f * k);
    EXPECT_FLOAT_EQ(heightOf(g, 3, 3, 7), 5 - 2 * 5 * (4 + 4 * 0.70710677f) * k - 5 / n);
    EXPECT_EQ(heightOf(g, 1, 3, 7), 0.0f);

    // Random heights, every vertex past the grid too: the step and the normals agree with the
    // direct implementation exactly, over several steps.
    std::mt19937 random(5);
    std::uniform_real_distribution<float> uniform(-3, 3);
    for (int i = 0; i < g.vertexCount; ++i) g.vertices[3 * i + 1] = uniform(random);
    std::vector<float> h = heightsOf(g), velocity = w.velocities;
    water("wave", 3, 5, 0.05f);
    for (int step = 0; step < 4; ++step) {
        nextFrame();
        referenceWaterStep(h, velocity, 7, 0.05f);
        EXPECT_EQ(heightsOf(g), h) << step;
    }
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 7; ++x) {
            auto at = [&](int cx, int cy) { return &g.vertices[3 * size_t(cx + cy * 7)]; };
            const float *l = at(x > 0 ? x - 1 : x, y), *r = at(x < 6 ? x + 1 : x, y);
            const float *p = at(x, y > 0 ? y - 1 : y), *q = at(x, y < 6 ? y + 1 : y);
            float a[3] = {r[0] - l[0], r[1] - l[1], r[2] - l[2]};
            float b[3] = {q[0] - p[0], q[1] - p[1], q[2] - p[2]};
            float c[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2],
                          a[0] * b[1] - a[1] * b[0]};
            float length = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
            for (int i = 0; i < 3; ++i)
                EXPECT_FLOAT_EQ(g.normals[3 * size_t(x + y * 7) + i], c[i] / length) << x << y;
        }
}

TEST_F(Surfaces, DropsStayInsideTheGroupWhateverTheCoordinates) {
    addGrid(0, 6 * 6 + 2);
    Water& w = newWater(0);
    MeshGroup& g = groupOf(0);
    struct Case {
        int mode, x, y;
        std::vector<int> written;  // vertex numbers set to the drop height
    } const cases[] = {
        {0, 4, 2, {16, 17, 22, 23}},   // dropX = n - 2 touches the last column
        {0, 5, 5, {35, 36}},           // 36 lies past the grid but inside the group; 41 and
                                       // 42 lie outside the group
        {1, 1, 3, {19, 20, 21, 22}},   // a line from x to n - 2
        {2, 0, 0, {0}},
        {0, 30000, 30000, {}},         // far outside: nothing
        {7, 1, 1, {}},                 // no such mode
    };
    for (const Case& c : cases) {
        for (int i = 0; i < g.vertexCount; ++i) g.vertices[3 * i + 1] = 0;
        w.dropMode = int16_t(c.mode);
        w.dropX = int16_t(c.x);
        w.dropY = int16_t(c.y);
        w.dropHeight = 9;
        dropRain(w, g);
        std::vector<int> written;
        for (int i = 0; i < g.vertexCount; ++i)
            if (g.vertices[3 * i + 1] != 0) written.push_back(i);
        EXPECT_EQ(written, c.written) << c.mode << " " << c.x << " " << c.y;
    }
    // Random drops pick columns and rows 0..n-2, the column first.
    std::set<int> columns, rows;
    w.dropMode = 2;
    w.dropX = w.dropY = -1;
    for (int i = 0; i < 300; ++i) {
        platform::seedRandom(uint32_t(i));
        int x = platform::nextRandom() % 5, y = platform::nextRandom() % 5;
        platform::seedRandom(uint32_t(i));
        for (int v = 0; v < g.vertexCount; ++v) g.vertices[3 * v + 1] = 0;
        dropRain(w, g);
        EXPECT_EQ(heightOf(g, x, y, 6), 9.0f);
        columns.insert(x);
        rows.insert(y);
    }
    EXPECT_EQ(columns, (std::set<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(rows, columns);
}

TEST_F(Surfaces, TinyGridsGetNoRandomDropsAndNoStep) {
    for (int vertices : {0, 1, 3}) {
        engine->collections.releaseAll();
        addGrid(0, vertices);
        Water& w = newWater(0);
        w.dropMode = 0;
        nextFrame(11);
        nextFrame();
        for (int i = 0; i < vertices; ++i) EXPECT_EQ(groupOf(0).vertices[3 * i + 1], 0) << vertices;
        EXPECT_EQ(w.gridSize, vertices ? 1 : 0);
    }
}

TEST_F(Surfaces, UnstableSettingsNeverPutInfOrNanIntoTheVertices) {
    addGrid(0, 16 * 16);
    addGrid(1, 16 * 16);
    Water& w = newWater(0);
    Fluid& f = *fluidAt(*engine, request(kNewKind, "cFluide", 1, -1));
    f.active = 1;
    fluide("addimpulse", 8, 8, 3, 40);
    struct Case {
        float stiffness, timeStep, waveWeight;
    } const cases[] = {
        {0.25f, 0.04f, 0.0002f},  // timeStep^2 / waveWeight = 8
        {1.0f, 0.004f, 0.0f},
        {-0.5f, 0.004f, -0.0002f},
        {NAN, NAN, 0.0002f},
        {0.2f, 0.004f, 0.00003f},  // 0.53
    };
    for (const Case& c : cases) {
        water("wave", 2, 30, c.stiffness);
        fluide("wavetime", c.timeStep);
        fluide("waveweight", c.waveWeight);
        for (int step = 0; step < 400; ++step) nextFrame();
        for (int slot : {0, 1})
            for (float v : groupOf(slot).vertices) ASSERT_TRUE(std::isfinite(v)) << c.stiffness;
        for (float v : groupOf(0).normals) ASSERT_TRUE(std::isfinite(v));
        EXPECT_TRUE(std::isnan(c.stiffness) || w.stiffness == c.stiffness) << "stored as given";
    }
    // Below the limit the wave term runs again: the source's neighbour moves.
    fluide("wavetime", 0.01f);
    fluide("waveweight", 0.00025f);  // 0.4
    fluide("duration", 1000);
    nextFrame();
    float before = groupOf(1).vertices[3 * (8 + 7 * 16) + 1];
    nextFrame();
    EXPECT_NE(groupOf(1).vertices[3 * (8 + 7 * 16) + 1], before);
}

TEST_F(Surfaces, HeightsThatAreNoNumberAreRefusedAndHugeOnesStayFinite) {
    const float inf = INFINITY;
    struct Case {
        const char* what;
        uint8_t kind;
        const char* command;
        float a1, a2, a3, a4;
    } const cases[] = {
        {"drop NaN", kWaterKind, "wave", 0, NAN, 0.05f, 0},
        {"drop inf", kWaterKind, "wave", 0, -inf, 0.05f, 0},
        {"drop 1e35", kWaterKind, "wave", 0, 1e35f, 0.05f, 0},
        {"amplitude NaN", kFluidKind, "addimpulse", 2, 2, NAN, 40},
        {"frequency NaN", kFluidKind, "addimpulse", 2, 2, 3, NAN},
        {"frequency inf", kFluidKind, "addimpulse", 2, 2, 3, inf},
        {"amplitude 1e35", kFluidKind, "addimpulse", 2, 2, 1e35f, 40},
        {"perturbation NaN", kFluidKind, "addperturb", 2, 2, NAN, 0},
        {"perturbation inf", kFluidKind, "addperturb", 2, 2, inf, 0},
    };
    for (const Case& c : cases) {
        engine = std::make_unique<Engine>();
        engine->frameTime = 1000;
        addGrid(0, c.kind == kWaterKind ? 3 * 3 : 5 * 5);
        if (c.kind == kWaterKind) {
            newWater(0);
        } else {
            request(kNewKind, "cFluide", 0, -1);
            fluide("active", 1);
        }
        request(c.kind, c.command, 0, c.a1, c.a2, c.a3, c.a4);
        for (int step = 0; step < 200; ++step) nextFrame();
        auto finite = [&]() {
            for (const std::vector<float>* values : {&groupOf(0).vertices, &groupOf(0).normals})
                for (float v : *values)
                    if (!std::isfinite(v) || std::fabs(v) > 100 * kSurfaceHeightLimit) return false;
            return true;
        };
        EXPECT_TRUE(finite()) << c.what;
        // A finite height afterwards moves the surface as on a fresh one.
        if (c.kind == kWaterKind) {
            water("coord", 1, 1);
            water("wave", 2, 5, 0.05f);
        } else {
            fluide("addimpulse", 2, 2, 3, 40);
        }
        nextFrame();
        nextFrame();
        EXPECT_TRUE(finite()) << c.what;
        EXPECT_NE(groupOf(0).vertices[3 * (c.kind == kWaterKind ? 4 : 12) + 1], 0.0f) << c.what;
    }
}

TEST_F(Surfaces, ReplacedObjectsAreLeftAloneAndTimeGatesSurviveTheTickWrap) {
    addGrid(0, 25);
    Water& w = newWater(0);
    water("wave", 2, 5, 0.02f);
    water("coord", 2, 2);
    Fluid& f = *fluidAt(*engine, request(kNewKind, "cFluide", 0, -1));
    fluide("active", 0.5f);
    EXPECT_EQ(f.active, 1) << "bool(float)";
    water("active", 0.5f);
    EXPECT_EQ(w.active, 0) << "bool(int)";
    water("active", 1);

    // Deleted, then the entry refilled by a model of another size: nothing steps, no command
    // reaches it, and nothing is written.
    engine->collections.remove(CollectionKind::SceneObject, 0);
    nextFrame(11);
    addGrid(0, 16);
    for (int frame = 0; frame < 5; ++frame) nextFrame();
    fluide("addperturb", 1, 1, 7);
    fluide("sortfaces");
    water("sortfaces");
    fluide("update");
    for (int i = 0; i < 16; ++i) EXPECT_EQ(groupOf(0).vertices[3 * i + 1], 0);
    EXPECT_EQ(w.vertexCount, 25);
    // Binding the same indices again takes the new model; an inactive object stops the step.
    water("setobject", 0, 0);
    EXPECT_EQ(w.vertexCount, 16);
    objectAt(*engine, 0)->active = 0;
    nextFrame(11);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(groupOf(0).vertices[3 * i + 1], 0);

    // The step gate across both wraps of the tick: no step before the interval has passed.
    objectAt(*engine, 0)->active = 1;
    f.active = 0;
    water("wave", 3, 5, 0);
    for (uint32_t start : {0x7FFFFFF0u, 0xFFFFFFF0u}) {
        engine->frameTime = start;
        water("speed", 10, 10);
        heightOf(groupOf(0), 1, 1, 4) = 4;
        for (int t = 1; t < 10; ++t) nextFrame(1);
        EXPECT_EQ(heightOf(groupOf(0), 1, 1, 4), 4) << start;
        nextFrame(1);
        EXPECT_EQ(heightOf(groupOf(0), 1, 1, 4), 3) << "one step, 1/4 relaxed: " << start;
    }
}

TEST_F(Surfaces, SortFacesWritesOnlyFacesInsideTheCountAndTheGroup) {
    SceneObject& object = addGrid(0, 9, 11);  // 3 x 3, an odd face count of 11
    MeshMaterial& material = object.groups[0].materials[0];
    material.faces.resize(33);
    for (size_t i = 0; i < 33; ++i) material.faces[i] = 1;
    newWater(0);
    water("sortfaces");
    const std::vector<uint16_t> expected = {
        0, 1, 4, 0, 4, 3,  1, 2, 5, 1, 5, 4,  2, 3, 6, 2, 6, 5,  3, 4, 7, 3, 7, 6,
        4, 5, 8, 4, 8, 7,  1, 1, 1,  // k = 5 would name vertex 9: the old face stays
    };
    EXPECT_EQ(material.faces, expected);
    EXPECT_EQ(object.dirty, 1);
    // The new triangles are lit from above: rows run towards -z.
    EXPECT_FLOAT_EQ(material.faceNormals[1], 1.0f);
}

TEST_F(Surfaces, FluidPerturbationSpreadsByTheWaveEquation) {
    addGrid(0, 16 * 16);
    int slot = request(kNewKind, "cFluide", 0, -1);
    Fluid& f = *fluidAt(*engine, slot);
    fluide("active", 1);
    fluide("addperturb", 2, 3, 1.5f);
    MeshGroup& g = groupOf(0);
    EXPECT_EQ(g.vertices[3 * 35 + 1], 1.5f) << "row 2, column 3 on a 16 x 16 grid";
    for (auto [row, column] : {std::pair{-1, 3}, {2, -1}, {16, 0}, {1000000000, 0}}) {
        fluide("addperturb", float(row), float(column), 9);
        fluide("addimpulse", float(row), float(column), 9, 9);
    }
    for (int i = 0; i < 256; ++i) EXPECT_EQ(g.vertices[3 * i + 1], i == 35 ? 1.5f : 0) << i;

    fluide("update");  // the first update sets the gates: no step yet
    EXPECT_EQ(f.waveClock, 0.004f);
    EXPECT_EQ(g.vertices[3 * 35 + 1], 1.5f);
    nextFrame();
    const float coefficient = 0.004f / 0.0002f;
    for (int neighbour : {34, 36, 19, 51})
        EXPECT_FLOAT_EQ(g.vertices[3 * neighbour + 1], 1.5f * 0.004f * coefficient) << neighbour;
    EXPECT_FLOAT_EQ(g.vertices[3 * 35 + 1], -4 * 1.5f * 0.004f * coefficient)
        << "the cell's own height replaces the perturbation";
    EXPECT_EQ(g.vertices[3 * 33 + 1], 0.0f);
    EXPECT_NEAR(g.normals[3 * 35 + 1], 1.0f, 0.2f);
}

TEST_F(Surfaces, FluidSourcesRunForTheirDurationThenTheSurfaceSwingsFreely) {
    addGrid(0, 8 * 8);
    Fluid& f = *fluidAt(*engine, request(kNewKind, "cFluide", 0, -1));
    fluide("active", 1);
    fluide("speed", 10);
    fluide("addimpulse", 0, 2, 2, 50);  // a border cell: no wave term of its own
    fluide("duration", 0);
    nextFrame();  // the waves end now, and still drive this step
    MeshGroup& g = groupOf(0);
    EXPECT_FLOAT_EQ(g.vertices[3 * 2 + 1], std::sin(50 * f.waveClock) * 2);
    EXPECT_EQ(f.wavesOn, 1);
    float held = g.vertices[3 * 2 + 1];
    nextFrame();
    EXPECT_EQ(f.wavesOn, 0);
    EXPECT_EQ(g.vertices[3 * 2 + 1], held) << "a border cell keeps its last height";
    // "duration" restarts the sources.
    fluide("duration", 1000);
    nextFrame();
    EXPECT_FLOAT_EQ(g.vertices[3 * 2 + 1], std::sin(50 * f.waveClock) * 2);
}

TEST_F(Surfaces, NewDeleteStatusAndTheUpdateOrder) {
    addGrid(0, 36);
    for (auto [kind, name] : {std::pair{kWaterKind, "cWater"}, {kFluidKind, "cFluide"}}) {
        EXPECT_EQ(request(kNewKind, name, 0, -1), 0);
        EXPECT_EQ(request(kNewKind, name, 0, -1), 1);
        EXPECT_EQ(request(kStatusKind, name, 1), 0);
        request(kind, "active", 1, 1);
        EXPECT_EQ(request(kStatusKind, name, 1), 1);
        EXPECT_EQ(request(kDeleteKind, name, 0), 1);
        EXPECT_EQ(request(kStatusKind, name, 0), 0);
        EXPECT_EQ(request(kNewKind, name, 0, -1), 0) << "the lowest empty entry";
        for (int i = 2; i < 199; ++i) request(kNewKind, name, 0, -1);
        EXPECT_EQ(request(kNewKind, name, 0, -1), -1);
        EXPECT_EQ(request(kStatusKind, name, 1e9f), 0);
    }
    EXPECT_EQ(waterCount(*engine), 199);
    engine->collections.releaseKind(CollectionKind::Water);
    engine->collections.releaseKind(CollectionKind::Fluid);

    // Water then fluid on one group: the fluid, without its wave term, copies its flat cells
    // over the water's drops.
    Water& w = newWater(0);
    w.dropMode = 2;
    w.dropHeight = 5;
    int fluid = request(kNewKind, "cFluide", 0, -1);
    fluidAt(*engine, fluid)->active = 1;
    fluidAt(*engine, fluid)->waveWeight = 0;
    nextFrame(11);
    nextFrame(11);
    nextFrame(11);
    for (int i = 0; i < 36; ++i) EXPECT_EQ(groupOf(0).vertices[3 * i + 1], 0) << i;
    // Deleting leaves the surface as it is.
    request(kDeleteKind, "cFluide", float(fluid));
    nextFrame(11);
    bool moved = false;
    for (int i = 0; i < 36; ++i) moved |= groupOf(0).vertices[3 * i + 1] != 0;
    EXPECT_TRUE(moved);
    request(kDeleteKind, "cWater", 0);
    std::vector<float> kept = heightsOf(groupOf(0));
    nextFrame(11);
    EXPECT_EQ(heightsOf(groupOf(0)), kept);
}

}  // namespace
