/*
 * Turns the faces of baked objects into lightmap pixels by rendering the scene from points on
 * them. renderBakeSamples drives one Bake: begin saves the engine's view and switches to sampling
 * state, bakeObject runs for the slots in turn, and end puts the view back. Inside bakeObject,
 * sampleTriangle recurses over a face and takeSample stores one colour per visited corner in
 * samples_; paintLightmap then consumes those colours by position alone, through the same
 * recursion in paintTriangle. The two recursions must therefore visit corners in the same order. A
 * quit found by pumpEvents sets quit_, and the remaining recursion falls through without
 * rendering.
 */
#include "effects/radiosity_bake.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <unordered_map>
#include <vector>

#include "effects/radiosity.h"
#include "effects/radiosity_packing.h"
#include "effects/scene_passes.h"
#include "effects/view_quad.h"
#include "engine/engine.h"
#include "motion/camera.h"
#include "motion/view.h"
#include "objects/scene_object.h"
#include "platform/clock.h"
#include "platform/process.h"
#include "platform/window.h"
#include "textures/framebuffer.h"
#include "textures/texture_table.h"

namespace {

constexpr float kRadiansToDegrees = 57.29577951f;
// The target is placed from the object's origin, not from the eye. At this distance an eye 10
// units to the side of the origin looks only about 10 / 100000 radians, or 0.006 degrees, away
// from the true normal.
constexpr float kTargetDistance = 100000.0f;
constexpr uint32_t kProgressInterval = 1000;  // ms between progress lines
constexpr uint32_t kEventInterval = 50;       // ms between event pumps

struct Point {
    float x, y, z;
};

Point midpoint(const Point& a, const Point& b) {
    return {(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, (a.z + b.z) * 0.5f};
}

// The matrix is column-major, as OpenGL keeps it, with the translation in m[12] to m[14]. The
// bottom row is not read and nothing is divided by w, so only affine placements come out right.
Point transformPoint(const float m[16], float x, float y, float z) {
    return {m[0] * x + m[4] * y + m[8] * z + m[12], m[1] * x + m[5] * y + m[9] * z + m[13],
            m[2] * x + m[6] * y + m[10] * z + m[14]};
}

// A view is fixed by its eye, its target and its field of view; equal bits, equal pixels.
struct ViewKey {
    // Words 0 to 5 hold the raw float bits of eye and target, word 6 the field of view in degrees.
    // There is no padding, so memcmp sees values only.
    uint32_t bits[7];
    bool operator==(const ViewKey& other) const {
        return std::memcmp(bits, other.bits, sizeof bits) == 0;
    }
};
struct ViewKeyHash {
    size_t operator()(const ViewKey& key) const {
        // Multiplying after each word makes the hash depend on their order, so swapped coordinates
        // normally hash differently. A collision costs time but not correctness, since operator==
        // decides.
        uint64_t h = 1469598103934665603ull;
        for (uint32_t word : key.bits) h = (h ^ word) * 1099511628211ull;
        return static_cast<size_t>(h);
    }
};
struct Rgb8 {
    uint8_t c[3];
};

ViewKey keyOf(const Point& eye, const Point& target, int fieldOfView) {
    const float values[6] = {eye.x, eye.y, eye.z, target.x, target.y, target.z};
    ViewKey key;
    for (int i = 0; i < 6; ++i) {
        float v = values[i] == 0.0f ? 0.0f : values[i];  // -0 and +0 give one view
        std::memcpy(&key.bits[i], &v, 4);
    }
    key.bits[6] = static_cast<uint32_t>(fieldOfView);
    return key;
}

// The bake's running state, one per calc.
class Bake {
  public:
    explicit Bake(RadiosityBaker& baker) : baker_(baker), engine_(baker.engine) {}

    bool begin();
    void end();
    // Samples and paints the baked materials of one object; false when a quit stopped it.
    bool bakeObject(SceneObject& object, int slot);
    int64_t countSamples() const;

    int64_t total = 0;

  private:
    void setSampleState(int fieldOfView);
    void sampleTriangle(const Point& p0, const Point& p1, const Point& p2, const Point& target,
                        int depth);
    void takeSample(const Point& eye, const Point& target);
    void renderSampleView(const Point& eye, const Point& target);
    void paintLightmap(BakedMaterial& entry, const MeshMaterial& material, int depth);
    void paintTriangle(const int32_t* c0, const int32_t* c1, const int32_t* c2, int depth);
    void showProgress(bool last);
    void pumpEvents();
    void setTextureAnisotropy(bool plain);

    RadiosityBaker& baker_;
    Engine& engine_;
    Framebuffer sampleTarget_;
    Framebuffer paintTarget_;
    std::vector<uint8_t> readBuffer_;
    // Holds final colours, already weighted, averaged and scaled, so an entry is valid only while
    // the scene, the weighting texture, darkLevel and litPower stay as they are. It grows by one
    // entry per distinct view and dies with the Bake.
    std::unordered_map<ViewKey, Rgb8, ViewKeyHash> views_;
    std::vector<uint8_t> samples_;  // RGB per sample of the material being baked
    // This and paintedSample_ are byte offsets into samples_, so both move by 3 per sample.
    // bakeObject resets this one before sampling a material, paintLightmap the other before
    // painting it.
    size_t nextSample_ = 0;
    size_t paintedSample_ = 0;
    int fieldOfView_ = 120;
    // Counts rendered, cached and skipped samples alike, so that it can be compared with total;
    // rendered_ counts only the views actually drawn.
    int64_t done_ = 0;
    int64_t rendered_ = 0;
    uint32_t started_ = 0;
    uint32_t lastProgress_ = 0;
    uint32_t lastEvents_ = 0;
    bool quit_ = false;
    bool terminal_ = false;
    std::string title_;
    // This and the two camera arrays are the engine's values from before the bake. begin has to
    // copy them before it overwrites the scale and before the first sample moves the camera.
    float sceneScale_[3] = {1, 1, 1};
    float cameraPosition_[3] = {};
    float cameraRotation_[3] = {};
};

// A face normal after the scale `scale`: divided by it (the inverse transpose of a scale) and
// made unit length again. Scale factors of 0 or no number leave the normal as it is; a face
// without a normal looks along +z.
Point scaledNormal(const float* normal, const float scale[3]) {
    if (!normal) return {0, 0, 1};
    Point n{normal[0], normal[1], normal[2]};
    for (int axis = 0; axis < 3; ++axis)
        if (!std::isfinite(scale[axis]) || scale[axis] == 0) return n;
    // For example, the normal (0.6, 0.8, 0) under the scale (2, 1, 1) becomes (0.3, 0.8, 0), of
    // length 0.854, and so (0.351, 0.936, 0): stretching along x turns the face away from x.
    Point scaled{n.x / scale[0], n.y / scale[1], n.z / scale[2]};
    const float length =
        std::sqrt(scaled.x * scaled.x + scaled.y * scaled.y + scaled.z * scaled.z);
    if (!(length > 0) || !std::isfinite(length)) return n;
    return {scaled.x / length, scaled.y / length, scaled.z / length};
}

// Used for both the expected total and the sampling itself, so the two agree on the depth. A
// subdivision of 0 counts as 1, which is three samples a face.
int depthOf(const SceneObject& object) {
    return std::clamp(object.subdivision, 1, kMaxSubdivision);
}

// A field of view gluPerspective can use.
int fieldOfViewOf(const SceneObject& object) {
    return std::clamp(object.bakeAngle, 1, 179);
}

// An entry of 100 faces at depth 2 adds 100 x 15 = 1500. Entries whose object cannot be found add
// nothing.
int64_t Bake::countSamples() const {
    int64_t count = 0;
    for (const BakedMaterial& entry : baker_.record) {
        if (!entry.inThisCalc) continue;
        if (const SceneObject* object = bakedObjectOf(engine_, entry))
            count += static_cast<int64_t>(entry.faceCount) * samplesPerFace(depthOf(*object));
    }
    return count;
}

bool Bake::begin() {
    const int viewSize = baker_.sampleViewSize;
    int paintSize = 0;
    // One paint target serves all the lightmaps, so it takes the largest size. With lightmaps of
    // 128 and 512 pixels it is 512 square, and the smaller one is painted in its lower left
    // corner.
    for (const BakedMaterial& entry : baker_.record)
        if (entry.inThisCalc) paintSize = std::max(paintSize, entry.size);
    // Both targets are made before any engine setting is changed, so a failure can return without
    // end having to undo anything.
    if (!sampleTarget_.create(viewSize, viewSize) ||
        (paintSize > 0 && !paintTarget_.create(paintSize, paintSize))) {
        std::fprintf(stderr,
                     "radiosity: no off-screen framebuffer of %d pixels; nothing was baked\n",
                     std::max(viewSize, paintSize));
        return false;
    }
    readBuffer_.resize(static_cast<size_t>(viewSize) * static_cast<size_t>(viewSize) * 3);
    total = countSamples();
    started_ = lastProgress_ = lastEvents_ = platform::wallMilliseconds();
    terminal_ = isatty(STDERR_FILENO) != 0;
    title_ = platform::windowTitle(engine_.window);
    std::copy(engine_.sceneScale, engine_.sceneScale + 3, sceneScale_);
    std::copy(engine_.cameraPosition, engine_.cameraPosition + 3, cameraPosition_);
    std::copy(engine_.cameraRotation, engine_.cameraRotation + 3, cameraRotation_);
    // Sample views are in world units: the scene scale belongs to the screen's view.
    std::fill(engine_.sceneScale, engine_.sceneScale + 3, 1.0f);
    engine_.embossBump = engine_.normalMaps = engine_.lightmaps = engine_.environmentMaps = 0;
    engine_.fogOn = 0;
    engine_.multisample = 0;
    glDisable(GL_MULTISAMPLE);
    // The read buffers have no padding between rows. Under GL's default alignment of 4, a view 30
    // pixels wide would need 92 bytes a row instead of 90, and glReadPixels would write past the
    // end of the buffer.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    setTextureAnisotropy(true);
    return true;
}

// A sample view is averaged into one colour, so anisotropic filtering adds nothing to it; and
// it costs most exactly there, because the surfaces around a sample point lie edge-on to its
// eye (a software rasteriser spent up to a second on one such view). The textures keep their
// own setting everywhere else.
void Bake::setTextureAnisotropy(bool plain) {
    for (const TextureEntry& entry : engine_.textures) {
        if (!entry.inUse || entry.id == 0 || entry.anisotropy <= 1.0f) continue;
        glBindTexture(GL_TEXTURE_2D, entry.id);
        glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT,
                        plain ? 1.0f : entry.anisotropy);
    }
}

// Call it only after begin returned true, because it writes the saved copies back into the engine.
// It runs after a quit as well, so the totals then cover the part that was sampled.
void Bake::end() {
    setTextureAnisotropy(false);
    showProgress(true);
    baker_.lastSamples = done_;
    baker_.lastViews = rendered_;
    Framebuffer::bindWindow();
    // The paint pass cleared in black; the screen clears in the scene's colour.
    glClearColor(engine_.backgroundColor[0], engine_.backgroundColor[1], engine_.backgroundColor[2],
                 engine_.backgroundColor[3]);
    std::copy(sceneScale_, sceneScale_ + 3, engine_.sceneScale);
    // The screen goes on from the camera it had; the bake's views were its own.
    storeCameraTranslation(engine_, cameraPosition_);
    storeCameraRotation(engine_, cameraRotation_);
    glViewport(0, 0, engine_.viewWidth, engine_.viewHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The aspect is worked out with a height of at least 1, so a window of no height causes no
    // division by zero.
    gluPerspective(engine_.fieldOfView,
                   static_cast<double>(engine_.viewWidth) / std::max<int>(engine_.viewHeight, 1),
                   engine_.nearPlane, engine_.farPlane);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    if (engine_.window) platform::setWindowTitle(engine_.window, title_.c_str());
}

// The views are square, hence the aspect of 1. The angle is part of the cache key, so it is stored
// together with the projection; setting one without the other would file colours under the wrong
// view.
void Bake::setSampleState(int fieldOfView) {
    fieldOfView_ = fieldOfView;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(fieldOfView, 1.0, engine_.nearPlane, engine_.farPlane);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glViewport(0, 0, baker_.sampleViewSize, baker_.sampleViewSize);
}

// Vertices are brought to world space once, then each record entry with this serial and slot is
// sampled and painted by itself. An entry is marked complete only after painting, so a quit leaves
// the interrupted material unmarked while those finished earlier keep their lightmaps.
bool Bake::bakeObject(SceneObject& object, int slot) {
    const int depth = depthOf(object);
    if (depth != object.subdivision)
        std::fprintf(stderr, "radiosity: %s: subdivision %d taken as %d (1 to %d)\n",
                     object.name.c_str(), object.subdivision, depth, kMaxSubdivision);
    const int fieldOfView = fieldOfViewOf(object);
    // The surface as it is drawn: "matrix" scales the vertices before the placement.
    const float one[3] = {1, 1, 1};
    const float* scale = object.drawScaleEnabled ? object.drawScale : one;
    std::vector<std::vector<Point>> world(object.groups.size());
    for (size_t g = 0; g < object.groups.size(); ++g) {
        const MeshGroup& group = object.groups[g];
        // The new points start as zero. A group with fewer coordinates than its vertexCount leaves
        // the remaining points at the world origin, and the loop's second condition stops it from
        // reading past the array.
        world[g].resize(static_cast<size_t>(group.vertexCount));
        for (int v = 0;
             v < group.vertexCount && 3 * v + 2 < static_cast<int>(group.vertices.size()); ++v)
            world[g][v] = transformPoint(object.modelMatrix, group.vertices[3 * v] * scale[0],
                                         group.vertices[3 * v + 1] * scale[1],
                                         group.vertices[3 * v + 2] * scale[2]);
    }
    const int64_t perFace = samplesPerFace(depth);
    for (BakedMaterial& entry : baker_.record) {
        if (!entry.inThisCalc || entry.objectSerial != object.serial || entry.slot != slot)
            continue;
        MeshMaterial& material = object.groups[entry.group].materials[entry.material];
        try {
            // Three bytes a sample, zeroed so that a sample never taken is painted black. At depth
            // 3 a face has 63 samples, so 100 faces need 63 x 100 x 3 = 18900 bytes.
            samples_.assign(static_cast<size_t>(material.faceCount * perFace) * 3, 0);
        } catch (const std::bad_alloc&) {
            std::fprintf(stderr, "radiosity: %s: no memory for %lld samples; not baked\n",
                         entry.name.c_str(), static_cast<long long>(material.faceCount * perFace));
            // The samples count as done although none was taken; otherwise the progress could not
            // reach the total, which includes them.
            done_ += material.faceCount * perFace;
            continue;
        }
        nextSample_ = 0;
        setSampleState(fieldOfView);
        const std::vector<Point>& corners = world[entry.group];
        // If the array is too short for all the faces, the whole material uses the +z fallback of
        // scaledNormal.
        const bool normals =
            material.faceNormals.size() >= static_cast<size_t>(material.faceCount) * 3;
        for (int face = 0; face < material.faceCount && !quit_; ++face) {
            const uint16_t* index = &material.faces[3 * static_cast<size_t>(face)];
            if (!triangleInGroup(index, static_cast<int64_t>(corners.size()))) {
                // The places of the skipped face must be stepped over, and they stay black.
                // Without this step each later face of the material would be painted with colours
                // sampled for another one.
                nextSample_ += static_cast<size_t>(perFace) * 3;
                done_ += perFace;
                continue;
            }
            const Point n = scaledNormal(
                normals ? &material.faceNormals[3 * static_cast<size_t>(face)] : nullptr, scale);
            // The target depends on the normal and not on the corner, so all samples of a face
            // look at one point. Coplanar neighbours with an identical normal thus produce equal
            // keys at a shared corner and find each other's view in the cache.
            Point target = transformPoint(object.modelMatrix, n.x * kTargetDistance,
                                          n.y * kTargetDistance, n.z * kTargetDistance);
            sampleTriangle(corners[index[0]], corners[index[1]], corners[index[2]], target, depth);
        }
        if (quit_) return false;
        paintLightmap(entry, material, depth);
        entry.complete = true;
    }
    return true;
}

// A level takes 3 samples and splits into 4 triangles, so depth 1 gives 3 and depth 2 gives 3 + 4
// x 3 = 15, the 4^depth - 1 that samplesPerFace reserves. Edge midpoints recur: at depth 2, m01
// belongs to three of the four small triangles but is rendered once. Changing the order of corners
// or calls here means changing paintTriangle too.
void Bake::sampleTriangle(const Point& p0, const Point& p1, const Point& p2, const Point& target,
                          int depth) {
    takeSample(p0, target);
    takeSample(p1, target);
    takeSample(p2, target);
    if (--depth < 1) return;
    const Point m01 = midpoint(p0, p1), m02 = midpoint(p0, p2), m12 = midpoint(p1, p2);
    sampleTriangle(p0, m01, m02, target, depth);
    sampleTriangle(p1, m12, m01, target, depth);
    sampleTriangle(p2, m02, m12, target, depth);
    sampleTriangle(m01, m12, m02, target, depth);
}

void Bake::takeSample(const Point& eye, const Point& target) {
    uint8_t* out = &samples_[nextSample_];
    nextSample_ += 3;
    if (quit_) return;
    ++done_;
    const ViewKey key = keyOf(eye, target, fieldOfView_);
    auto found = views_.find(key);
    if (found != views_.end()) {
        std::memcpy(out, found->second.c, 3);
        return;
    }
    renderSampleView(eye, target);
    const size_t pixels = readBuffer_.size() / 3;
    uint64_t sums[3] = {0, 0, 0};
    for (size_t i = 0; i < pixels; ++i) {
        sums[0] += readBuffer_[3 * i];
        sums[1] += readBuffer_[3 * i + 1];
        sums[2] += readBuffer_[3 * i + 2];
    }
    averageSample(sums, pixels, baker_.darkLevel, baker_.litPower, out);
    Rgb8 colour;
    std::memcpy(colour.c, out, 3);
    views_.emplace(key, colour);
    ++rendered_;

    // Cache hits have returned by now, so events and progress get a turn only after a rendered
    // view. The unsigned differences below survive a wrap of the clock: from 4294967290 to 50 is
    // still 56 ms.
    const uint32_t now = platform::wallMilliseconds();
    if (now - lastEvents_ >= kEventInterval) {
        lastEvents_ = now;
        pumpEvents();
    }
    if (now - lastProgress_ >= kProgressInterval) {
        lastProgress_ = now;
        showProgress(false);
    }
}

void Bake::renderSampleView(const Point& eye, const Point& target) {
    // The camera as the camera commands keep it: the negated eye, then the pitch about x and
    // the yaw about y that turn the view onto the target. Angles need no up vector, so a
    // floor or a ceiling looking straight up or down is no special case.
    const float dx = target.x - eye.x, dy = target.y - eye.y, dz = target.z - eye.z;
    const float translation[3] = {-eye.x, -eye.y, -eye.z};
    // In degrees, a target along -z gives pitch 0 and yaw 0, one along +x gives yaw 90, and one
    // straight up gives pitch -90. Roll stays 0.
    const float rotation[3] = {std::atan2(-dy, std::sqrt(dx * dx + dz * dz)) * kRadiansToDegrees,
                               std::atan2(dx, -dz) * kRadiansToDegrees, 0.0f};
    std::copy(translation, translation + 3, engine_.cameraPosition);
    std::copy(rotation, rotation + 3, engine_.cameraRotation);

    sampleTarget_.bind();
    glViewport(0, 0, baker_.sampleViewSize, baker_.sampleViewSize);
    glClearColor(engine_.backgroundColor[0], engine_.backgroundColor[1], engine_.backgroundColor[2],
                 engine_.backgroundColor[3]);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    applyCameraTransform(engine_);
    engine_.offscreenPassFlag = 1;
    mainPass(engine_);
    additivePass(engine_);
    engine_.offscreenPassFlag = 0;

    if (baker_.lambertTexture > 0 && baker_.quadList) {
        // The weighting covers the whole view whatever lies in front.
        IdentityMatrices identity;
        glDisable(GL_DEPTH_TEST);
        glDepthMask(GL_FALSE);
        glDisable(GL_CULL_FACE);
        glDisable(GL_LIGHTING);
        glDisable(GL_FOG);
        glDisable(GL_ALPHA_TEST);
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, engine_.textures[baker_.lambertTexture].id);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        // White under GL_MODULATE passes the texture through unchanged. The blend then lays it
        // over the view by its alpha: 0 keeps the rendered pixel, 1 replaces it with the texture's
        // colour.
        glColor4f(1, 1, 1, 1);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glCallList(baker_.quadList);
    }
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    // glClear obeys the depth mask. If it stayed off after the weighting quad, the next view would
    // be tested against the depths of this one.
    glDepthMask(GL_TRUE);
    glReadPixels(0, 0, baker_.sampleViewSize, baker_.sampleViewSize, GL_RGB, GL_UNSIGNED_BYTE,
                 readBuffer_.data());
}

void Bake::paintLightmap(BakedMaterial& entry, const MeshMaterial& material, int depth) {
    const int size = entry.size;
    paintTarget_.bind();
    glViewport(0, 0, size, size);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // One unit is one pixel with the origin at the lower left, so the lightmap corners serve
    // directly as vertices.
    glOrtho(0, size, 0, size, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glDisable(GL_LIGHTING);
    glDisable(GL_FOG);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_CULL_FACE);
    // Smaller triangles are painted over larger ones in the same plane.
    glDisable(GL_DEPTH_TEST);
    glShadeModel(GL_SMOOTH);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    paintedSample_ = 0;
    glBegin(GL_TRIANGLES);
    // Twelve values a face, four for each corner, of which only the first two, x and y, are used
    // here. The array must hold 12 x faceCount values.
    const int32_t* corners = material.lightmapCoords.data();
    for (int face = 0; face < material.faceCount; ++face) {
        const int32_t* c = corners + 12 * static_cast<size_t>(face);
        paintTriangle(c, c + 4, c + 8, depth);
    }
    glEnd();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_TEXTURE_2D);
    entry.pixels.resize(static_cast<size_t>(size) * static_cast<size_t>(size) * 3);
    // GL reads from the bottom row upwards, so the pixels are stored bottom row first. Pixels that
    // no triangle covered keep the black of the clear.
    glReadPixels(0, 0, size, size, GL_RGB, GL_UNSIGNED_BYTE, entry.pixels.data());
    sampleTarget_.bind();
}

// GL blends the three corner colours across the triangle, and the four smaller ones then refine
// it. The recursion goes on even where a small triangle has shrunk to no pixels, because its
// samples must still be consumed for the following ones to line up.
void Bake::paintTriangle(const int32_t* c0, const int32_t* c1, const int32_t* c2, int depth) {
    const int32_t* corners[3] = {c0, c1, c2};
    for (const int32_t* corner : corners) {
        const uint8_t* colour = &samples_[paintedSample_];
        paintedSample_ += 3;
        glColor3ub(colour[0], colour[1], colour[2]);
        glVertex2i(corner[0], corner[1]);
    }
    if (--depth < 1) return;
    auto middle = [](const int32_t* a, const int32_t* b) {
        // Halves are cut off, so 3 and 4 give 3. The sum is the same in either order, so triangles
        // that share an edge get the same midpoint and leave no gap between them.
        return std::array<int32_t, 2>{(a[0] + b[0]) / 2, (a[1] + b[1]) / 2};
    };
    const auto m01 = middle(c0, c1), m02 = middle(c0, c2), m12 = middle(c1, c2);
    paintTriangle(c0, m01.data(), m02.data(), depth);
    paintTriangle(c1, m12.data(), m01.data(), depth);
    paintTriangle(c2, m02.data(), m12.data(), depth);
    paintTriangle(m01.data(), m12.data(), m02.data(), depth);
}

// Returns at the first quit, leaving later messages in the queue. Without a window nothing is
// read, so no quit can arrive this way.
void Bake::pumpEvents() {
    if (!engine_.window) return;
    platform::WindowMessage message;
    while (platform::peekMessage(message)) {
        using platform::MessageType;
        bool quitKey = message.type == MessageType::KeyDown &&
                       static_cast<int32_t>(message.wParam) == engine_.quitKey;
        if (message.type == MessageType::Quit || message.type == MessageType::Close || quitKey) {
            // The main loop ends after the bake; it reads `running`.
            engine_.running = 0;
            platform::postQuit();
            quit_ = true;
            return;
        }
        // Input waits: the bake owns the camera. A resize is taken at once.
        if (message.type == MessageType::Size) takeWindowResize(engine_);
    }
}

void Bake::showProgress(bool last) {
    const uint32_t elapsed = platform::wallMilliseconds() - started_;
    std::string line;
    if (last) {
        const double seconds = elapsed / 1000.0;
        char text[160];
        std::snprintf(text, sizeof text,
                      "radiosity: %lld samples (%lld views rendered) in %.1f s, %.0f samples/s%s",
                      static_cast<long long>(done_), static_cast<long long>(rendered_), seconds,
                      seconds > 0 ? done_ / seconds : 0.0, quit_ ? ", stopped by a quit" : "");
        line = text;
    } else {
        line = progressLine(done_, total, elapsed);
    }
    // On a terminal the carriage return goes back to the line's start and the escape sequence
    // erases what a longer earlier text left behind. Redirected output gets a separate line for
    // each report.
    if (terminal_)
        std::fprintf(stderr, "\r%s\033[K%s", line.c_str(), last ? "\n" : "");
    else
        std::fprintf(stderr, "%s\n", line.c_str());
    if (engine_.window && !last) {
        std::string title = title_ + " - " + line;
        platform::setWindowTitle(engine_.window, title.c_str());
    }
}

}  // namespace

void averageSample(const uint64_t sums[3], uint64_t pixels, int darkLevel, float litPower,
                   uint8_t out[3]) {
    float average[3];
    for (int i = 0; i < 3; ++i)
        average[i] = pixels ? static_cast<float>(static_cast<double>(sums[i]) / pixels) : 0.0f;
    // One channel above the level scales all three, which keeps their proportions. With a level of
    // 30 and a power of 2, (10, 40, 20) becomes (20, 80, 40), while (10, 30, 20) stays as it is
    // because 30 is not above 30.
    if (average[0] > darkLevel || average[1] > darkLevel || average[2] > darkLevel)
        for (float& value : average) value *= litPower;
    for (int i = 0; i < 3; ++i) {
        // NaN is caught first, since clamp would let it through and converting it to an integer is
        // undefined. It can arise from a zero average times an infinite power.
        float value = std::isnan(average[i]) ? 0.0f : std::clamp(average[i], 0.0f, 255.0f);
        out[i] = static_cast<uint8_t>(value);
    }
}

std::string progressLine(int64_t done, int64_t total, uint32_t elapsedMilliseconds) {
    char text[128];
    // An estimate needs at least one finished sample to divide by and at least one left to do.
    // With 100 of 300 done in 5000 ms, a sample takes 50 ms and the other 200 take 10 s.
    if (done > 0 && total > done) {
        const double left = static_cast<double>(elapsedMilliseconds) / done * (total - done);
        std::snprintf(text, sizeof text, "radiosity: %lld/%lld samples, %lld s left",
                      static_cast<long long>(done), static_cast<long long>(total),
                      static_cast<long long>(left / 1000.0 + 0.5));
    } else {
        std::snprintf(text, sizeof text, "radiosity: %lld/%lld samples",
                      static_cast<long long>(done), static_cast<long long>(total));
    }
    return text;
}

// The corners lie at -1 and 1, so the quad fills the view only under identity matrices. When GL
// has no list to give the result is 0, a value for which renderSampleView leaves the weighting
// out.
uint32_t compileWeightingQuad() {
    uint32_t list = glGenLists(1);
    if (!list) return 0;
    glNewList(list, GL_COMPILE);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex2f(-1, -1);
    glTexCoord2f(1, 0);
    glVertex2f(1, -1);
    glTexCoord2f(1, 1);
    glVertex2f(1, 1);
    glTexCoord2f(0, 1);
    glVertex2f(-1, 1);
    glEnd();
    glEndList();
    return list;
}

void renderBakeSamples(RadiosityBaker& baker) {
    Engine& engine = baker.engine;
    makeContextCurrent(engine);
    Bake bake(baker);
    if (!bake.begin()) {
        Framebuffer::bindWindow();
        return;
    }
    const int count = objectCount(engine);
    for (int slot = 0; slot < count; ++slot) {
        SceneObject* object = objectAt(engine, slot);
        if (!object) continue;
        // A quit only leaves the loop, so end still restores the window's view and reports what
        // was done.
        if (!bake.bakeObject(*object, slot)) break;
    }
    bake.end();
}
