// Writes the demo scene's models and textures into a data folder (default demo/Data).
//
// Models are built in code and written with the engine's own model-cache writer, so the demo
// loads them exactly as it loads baked scenes: each material names its base texture, and the
// material layer loader finds the lightmap ("<name>_LITE") and the sphere environment map
// ("<name>_ENV") beside it by their suffixes. Textures are drawn procedurally and saved as PNG.
// The output is deterministic; the generated files are committed, and rerunning the tool
// rewrites them identically.
//
//   floor  a tiled court (tiles + tiles_LITE: soft light in the middle, contact shadows)
//   crate  a wooden crate (crate + crate_LITE: darkened edges)
//   orb    a polished sphere (chrome + chrome_ENV: sky, horizon and ground reflected)
//   lamp   the small bulb that marks the blue lamp (untextured, drawn unlit)
//   ring   a copper torus that the script spins (copper, lit only)
//   pond   a square grid of 48 x 48 vertices that a water surface ripples (pond + pond_ENV:
//          deep blue, the sky reflected dimly)
//   spark  a soft round blob for particles, white in the middle, black at the edge
//   caption  a thin upright sign for the title, which the engine lays out from title.txt
//          at run time in title.style; the sign has the caption's proportions
//   lambert  the radiosity baker's weighting: black, transparent in the middle (see below)
//   plinth a low stone slab (stone); tools/bake-demo-lightmap.sh then bakes its lightmap with
//          the engine itself and rewrites plinth.gfx with the lightmap corners
//   theme  the music: eight seconds of soft chords that loop seamlessly (Ogg Vorbis)
#include <FreeImage.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "effects/caption.h"
#include "effects/caption_style.h"
#include "effects/pango/caption_layout.h"
#include "effects/text.h"
#include "media/sound.h"
#include "media/sound_file_writer.h"
#include "objects/model_files.h"
#include "objects/scene_object.h"

namespace {

constexpr float kPi = 3.14159265f;
constexpr int kTextureSize = 256;

struct Colour {
    float r, g, b;
};

Colour mix(Colour a, Colour b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

float clamp01(float v) {
    return std::min(1.0f, std::max(0.0f, v));
}

// Cheap deterministic value noise in 0..1.
float hash(int x, int y) {
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return static_cast<float>((h ^ (h >> 16)) & 0xffff) / 65535.0f;
}

float smoothNoise(float x, float y) {
    int ix = static_cast<int>(std::floor(x)), iy = static_cast<int>(std::floor(y));
    float fx = x - ix, fy = y - iy;
    fx = fx * fx * (3 - 2 * fx);
    fy = fy * fy * (3 - 2 * fy);
    float top = hash(ix, iy) + (hash(ix + 1, iy) - hash(ix, iy)) * fx;
    float bottom = hash(ix, iy + 1) + (hash(ix + 1, iy + 1) - hash(ix, iy + 1)) * fx;
    return top + (bottom - top) * fy;
}

// u and v in 0..1 over the image, v growing upwards (texture coordinate order).
using Shader = std::function<Colour(float u, float v)>;

bool writePng(const std::string& path, const Shader& shade) {
    FIBITMAP* image = FreeImage_Allocate(kTextureSize, kTextureSize, 24);
    if (!image) return false;
    for (int y = 0; y < kTextureSize; ++y) {
        BYTE* row = FreeImage_GetScanLine(image, y);  // rows are stored bottom-up
        for (int x = 0; x < kTextureSize; ++x) {
            Colour c = shade((x + 0.5f) / kTextureSize, (y + 0.5f) / kTextureSize);
            row[x * 3 + FI_RGBA_RED] = static_cast<BYTE>(clamp01(c.r) * 255.0f + 0.5f);
            row[x * 3 + FI_RGBA_GREEN] = static_cast<BYTE>(clamp01(c.g) * 255.0f + 0.5f);
            row[x * 3 + FI_RGBA_BLUE] = static_cast<BYTE>(clamp01(c.b) * 255.0f + 0.5f);
        }
    }
    bool saved = FreeImage_Save(FIF_PNG, image, path.c_str(), 0);
    FreeImage_Unload(image);
    if (!saved) std::fprintf(stderr, "make-demo-assets: cannot write %s\n", path.c_str());
    return saved;
}

// The radiosity baker's weighting image, drawn over every sample view before it is averaged.
//
// A sample view looks along a face's normal through a square field of view of 120 degrees (the
// baker's default angle), so the pixel at (x, y) in -1..1 sees the direction d = (x t, y t, -1)
// with t = tan 60 degrees. That pixel covers a solid angle proportional to 1 / |d|^3, and light
// from it reaches the face with the cosine 1 / |d|, so its share of the face's irradiance is
// proportional to 1 / |d|^4 = 1 / (1 + t^2 (x^2 + y^2))^2: 1 at the centre, 1/49 in the
// corners. Blending black with alpha a over a pixel leaves (1 - a) of it, so a = 1 - that
// weight turns the plain average of the view into the cosine-weighted gather. The weights
// average about 0.21 over the view, which the baker's default light power of 4 gives back.
bool writeLambert(const std::string& path) {
    constexpr int kSize = 256;
    const float t2 = 3.0f;  // tan^2 60 degrees
    FIBITMAP* image = FreeImage_Allocate(kSize, kSize, 32);
    if (!image) return false;
    for (int y = 0; y < kSize; ++y) {
        BYTE* row = FreeImage_GetScanLine(image, y);
        for (int x = 0; x < kSize; ++x) {
            float px = (x + 0.5f) / kSize * 2 - 1, py = (y + 0.5f) / kSize * 2 - 1;
            float spread = 1 + t2 * (px * px + py * py);
            float weight = 1 / (spread * spread);
            BYTE* pixel = row + x * 4;
            pixel[FI_RGBA_RED] = pixel[FI_RGBA_GREEN] = pixel[FI_RGBA_BLUE] = 0;
            pixel[FI_RGBA_ALPHA] = static_cast<BYTE>(clamp01(1 - weight) * 255.0f + 0.5f);
        }
    }
    bool saved = FreeImage_Save(FIF_PNG, image, path.c_str(), 0);
    FreeImage_Unload(image);
    if (!saved) std::fprintf(stderr, "make-demo-assets: cannot write %s\n", path.c_str());
    return saved;
}

// --- meshes -------------------------------------------------------------------------------

struct MeshBuilder {
    MeshGroup group;
    std::vector<uint16_t> faces;
    // The surface's own normals, one per vertex, for curved meshes: averaging face normals
    // per vertex index would differ between the two copies of a seam vertex and show the seam.
    std::vector<float> normals;

    int addVertex(float x, float y, float z, float u, float v) {
        group.vertices.insert(group.vertices.end(), {x, y, z});
        group.texCoords.insert(group.texCoords.end(), {u, v});
        return group.vertexCount++;
    }
    int addVertex(float x, float y, float z, float u, float v, const float (&normal)[3]) {
        normals.insert(normals.end(), {normal[0], normal[1], normal[2]});
        return addVertex(x, y, z, u, v);
    }
    // Counter-clockwise seen from the side the face looks at.
    void addTriangle(int a, int b, int c) {
        faces.insert(faces.end(), {static_cast<uint16_t>(a), static_cast<uint16_t>(b),
                                   static_cast<uint16_t>(c)});
    }
    void addQuad(int a, int b, int c, int d) {
        addTriangle(a, b, c);
        addTriangle(a, c, d);
    }

    SceneObject finish(const std::string& name, const std::string& texture, Colour diffuse,
                       float shininess) {
        MeshMaterial material;
        material.faces = faces;
        material.faceCount = static_cast<int32_t>(faces.size() / 3);
        material.visibleFaces = faces;
        material.visibleCount = material.faceCount;
        const float ambient[4] = {diffuse.r * 0.6f, diffuse.g * 0.6f, diffuse.b * 0.6f, 1};
        const float colour[4] = {diffuse.r, diffuse.g, diffuse.b, 1};
        const float specular[4] = {shininess, shininess, shininess, 1};
        for (int i = 0; i < 4; ++i) {
            material.ambient[i] = ambient[i];
            material.diffuse[i] = colour[i];
            material.specular[i] = specular[i];
        }
        material.textureName = texture;
        group.texCoordCount = group.vertexCount;
        group.materials = {material};
        group.materialCount = 1;
        group.name = name.substr(0, 8);

        SceneObject object;
        object.name = name;
        object.groups = {group};
        object.groupCount = 1;
        computeBounds(object);
        computeNormals(object);  // the face normals, which the engine culls with
        if (!normals.empty()) object.groups[0].normals = normals;
        updateTransform(object);
        return object;
    }
};

// A square of edge `size` in the y = 0 plane, facing up, cut into cells: vertex x + y (cells
// + 1) is column x of row y, rows running towards -z, two triangles per cell in the order a
// water surface's sortfaces writes them.
SceneObject makeGrid(const std::string& name, const std::string& texture, float size, int cells,
                     Colour diffuse, float shininess) {
    MeshBuilder mesh;
    for (int j = 0; j <= cells; ++j) {
        for (int i = 0; i <= cells; ++i) {
            float u = static_cast<float>(i) / cells, v = static_cast<float>(j) / cells;
            mesh.addVertex((u - 0.5f) * size, 0, (0.5f - v) * size, u, v);
        }
    }
    for (int j = 0; j < cells; ++j) {
        for (int i = 0; i < cells; ++i) {
            int a = j * (cells + 1) + i;
            mesh.addQuad(a, a + 1, a + cells + 2, a + cells + 1);
        }
    }
    return mesh.finish(name, texture, diffuse, shininess);
}

// The floor is cut into cells so that vertex lighting has points to work with: the lamp's
// spot needs cells well below its pool's size.
SceneObject makeFloor(float size, int cells) {
    return makeGrid("floor", "tiles", size, cells, {1, 1, 1}, 0.1f);
}

// A cube of edge 2 * half around the origin; every face carries the whole texture.
// A box of half-extents `half`, each side mapped once with its own four vertices.
SceneObject makeBox(const std::string& name, const std::string& texture, const float (&half)[3],
                    float shininess) {
    MeshBuilder mesh;
    // Per face: the outward axis and two in-plane axes (u to the right, v up seen from outside).
    const float faces[6][3][3] = {
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}},
        {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}, {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
    };
    for (const auto& face : faces) {
        int first = mesh.group.vertexCount;
        const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (const auto& corner : corners) {
            float s = corner[0] * 2 - 1, t = corner[1] * 2 - 1;
            float p[3];
            for (int axis = 0; axis < 3; ++axis) {
                p[axis] = half[axis] * (face[0][axis] + s * face[1][axis] + t * face[2][axis]);
            }
            mesh.addVertex(p[0], p[1], p[2], corner[0], corner[1]);
        }
        mesh.addQuad(first, first + 1, first + 2, first + 3);
    }
    return mesh.finish(name, texture, {1, 1, 1}, shininess);
}

SceneObject makeCrate(float half) {
    return makeBox("crate", "crate", {half, half, half}, 0.15f);
}

// A latitude-longitude sphere. Each pole is a fan of triangles around one pole vertex per
// slice (carrying the middle of its slice in u), not a row of quads squeezed to a point: those
// would be zero-area triangles with meaningless normals, seen as specks.
SceneObject makeSphere(const std::string& name, const std::string& texture, Colour diffuse,
                       float shininess, float radius, int slices, int stacks) {
    MeshBuilder mesh;
    auto addPoint = [&](int j, float u) {
        float v = static_cast<float>(j) / stacks;
        float phi = (v - 0.5f) * kPi, theta = u * 2 * kPi;
        // exactly 0 at the poles, where cos of a float half pi is not
        float across = j == 0 || j == stacks ? 0.0f : std::cos(phi);
        float normal[3] = {across * std::sin(theta), std::sin(phi), across * std::cos(theta)};
        mesh.addVertex(radius * normal[0], radius * normal[1], radius * normal[2], u, v, normal);
    };
    int southPole = mesh.group.vertexCount;
    for (int i = 0; i < slices; ++i) addPoint(0, (i + 0.5f) / slices);
    // ring(j) is the first vertex of latitude row j, 0 < j < stacks
    auto ring = [&](int j) { return slices + (j - 1) * (slices + 1); };
    for (int j = 1; j < stacks; ++j) {
        for (int i = 0; i <= slices; ++i) addPoint(j, static_cast<float>(i) / slices);
    }
    int northPole = mesh.group.vertexCount;
    for (int i = 0; i < slices; ++i) addPoint(stacks, (i + 0.5f) / slices);

    for (int i = 0; i < slices; ++i) {
        int a = ring(1) + i;
        mesh.addTriangle(southPole + i, a + 1, a);
    }
    for (int j = 1; j < stacks - 1; ++j) {
        for (int i = 0; i < slices; ++i) {
            int a = ring(j) + i, b = ring(j + 1) + i;
            mesh.addQuad(a, a + 1, b + 1, b);
        }
    }
    for (int i = 0; i < slices; ++i) {
        int a = ring(stacks - 1) + i;
        mesh.addTriangle(a, a + 1, northPole + i);
    }
    return mesh.finish(name, texture, diffuse, shininess);
}

// A torus around the y axis.
SceneObject makeRing(float major, float minor, int segments, int sides) {
    MeshBuilder mesh;
    for (int j = 0; j <= segments; ++j) {
        float u = static_cast<float>(j) / segments;
        float theta = u * 2 * kPi;
        for (int i = 0; i <= sides; ++i) {
            float v = static_cast<float>(i) / sides;
            float phi = v * 2 * kPi;
            float r = major + minor * std::cos(phi);
            float normal[3] = {std::cos(phi) * std::sin(theta), std::sin(phi),
                               std::cos(phi) * std::cos(theta)};
            mesh.addVertex(r * std::sin(theta), minor * std::sin(phi), r * std::cos(theta), u, v,
                           normal);
        }
    }
    for (int j = 0; j < segments; ++j) {
        for (int i = 0; i < sides; ++i) {
            int a = j * (sides + 1) + i;
            mesh.addQuad(a, a + sides + 1, a + sides + 2, a + 1);
        }
    }
    return mesh.finish("ring", "copper", {1, 1, 1}, 0.8f);
}

// --- textures -----------------------------------------------------------------------------

constexpr float kFloorSize = 36;
// Contact shadows in the floor's lightmap, in script x and z (z is reversed inside the
// engine): below the crate, the orb and the ring where the script places them, pushed away
// from the sun, which stands to the front left.
struct Blob {
    float x, z, radius;
};
constexpr Blob kShadows[] = {{-5.8f, 1.2f, 5.5f}, {8.2f, 3.0f, 4.0f}, {1.5f, -1.6f, 3.4f}};

Colour tiles(float u, float v) {
    const int tileCount = 8;
    float x = u * tileCount, y = v * tileCount;
    float fx = x - std::floor(x), fy = y - std::floor(y);
    int tx = static_cast<int>(x), ty = static_cast<int>(y);
    bool grout = fx < 0.04f || fx > 0.96f || fy < 0.04f || fy > 0.96f;
    if (grout) return {0.28f, 0.26f, 0.24f};
    Colour light = {0.78f, 0.72f, 0.62f}, dark = {0.55f, 0.47f, 0.40f};
    Colour base = (tx + ty) % 2 ? light : dark;
    float grain = 0.85f + 0.15f * smoothNoise(u * 64, v * 64) + 0.05f * (hash(tx, ty) - 0.5f);
    return {base.r * grain, base.g * grain, base.b * grain};
}

Colour tilesLightmap(float u, float v) {
    float dx = u - 0.5f, dy = v - 0.5f;
    float light = 1.0f - 0.55f * std::sqrt(dx * dx + dy * dy) * 1.6f;
    for (const Blob& blob : kShadows) {
        // floor vertex (x, z_internal) has u = x / size + 0.5 and v = 0.5 - z_internal / size;
        // the script's z is the negated internal z.
        float bu = blob.x / kFloorSize + 0.5f, bv = 0.5f + blob.z / kFloorSize;
        float d = std::sqrt((u - bu) * (u - bu) + (v - bv) * (v - bv)) * kFloorSize;
        float shade = clamp01((d - blob.radius * 0.45f) / (blob.radius * 0.75f));
        light *= 0.45f + 0.55f * shade;
    }
    return {light, light * 0.98f, light * 0.93f};
}

Colour crate(float u, float v) {
    Colour wood = {0.62f, 0.42f, 0.22f}, darkWood = {0.42f, 0.26f, 0.12f};
    bool frame = u < 0.12f || u > 0.88f || v < 0.12f || v > 0.88f;
    float diagonal = std::fabs(u - v);
    bool brace = diagonal < 0.07f;
    float plank = std::floor(v * 5);
    float grain = 0.8f + 0.2f * smoothNoise(u * 6 + plank * 13, v * 40);
    Colour c = frame || brace ? darkWood : wood;
    if (!frame && !brace && std::fabs(v * 5 - plank) < 0.05f) c = mix(c, darkWood, 0.7f);
    return {c.r * grain, c.g * grain, c.b * grain};
}

Colour crateLightmap(float u, float v) {
    float edge = std::min(std::min(u, 1 - u), std::min(v, 1 - v));
    float light = 0.55f + 0.45f * clamp01(edge * 6);
    return {light, light, light};
}

Colour stone(float u, float v) {
    float grain = 0.75f + 0.15f * smoothNoise(u * 30, v * 30) + 0.1f * smoothNoise(u * 7, v * 7);
    return {0.78f * grain, 0.74f * grain, 0.68f * grain};
}

Colour chrome(float u, float v) {
    (void)u;
    float band = 0.32f + 0.04f * std::sin(v * 40);
    return {band, band * 1.02f, band * 1.08f};
}

// A sphere map: the whole image is the reflection seen in a mirror ball.
Colour chromeEnvironment(float u, float v) {
    float x = u * 2 - 1, y = v * 2 - 1;
    float r2 = x * x + y * y;
    if (r2 > 1) return {0, 0, 0};
    float ny = y;  // the reflected direction's height, roughly
    Colour sky = {0.35f, 0.55f, 0.95f}, horizon = {0.95f, 0.85f, 0.75f},
           ground = {0.30f, 0.22f, 0.16f};
    Colour c =
        ny > 0 ? mix(horizon, sky, std::pow(ny, 0.6f)) : mix(horizon, ground, std::pow(-ny, 0.5f));
    float sx = x + 0.35f, sy = y - 0.45f;
    float sun = std::exp(-(sx * sx + sy * sy) * 60.0f);
    return {c.r * 0.6f + sun, c.g * 0.6f + sun, c.b * 0.6f + sun};
}

Colour pond(float u, float v) {
    float ripple = 0.9f + 0.1f * smoothNoise(u * 24, v * 24);
    return {0.12f * ripple, 0.32f * ripple, 0.5f * ripple};
}

// Light caught by ripples, scrolled across the pond by a texture effect: periodic in u and v,
// so the texture repeats without a seam however far it has moved.
Colour ripples(float u, float v) {
    const float turn = 6.2831853f;
    float a = std::sin(turn * (2 * u + 0.35f * std::sin(turn * (u + v))));
    float b = std::sin(turn * (3 * v + 0.3f * std::sin(turn * 2 * u)));
    float caustic = std::pow(clamp01(0.5f + 0.25f * (a + b)), 3.0f);
    return {0.12f + 0.3f * caustic, 0.32f + 0.35f * caustic, 0.5f + 0.3f * caustic};
}

// The pond's reflection: the mirror ball's sky, dimmed, so that the moving normals show as
// drifting light rather than a white sheet.
Colour pondEnvironment(float u, float v) {
    Colour c = chromeEnvironment(u, v);
    return {c.r * 0.45f, c.g * 0.45f, c.b * 0.45f};
}

Colour spark(float u, float v) {
    float x = u * 2 - 1, y = v * 2 - 1;
    float glow = std::exp(-(x * x + y * y) * 5.0f) * clamp01((1 - std::sqrt(x * x + y * y)) * 4);
    return {glow, glow, glow};
}

Colour copper(float u, float v) {
    float streak = 0.85f + 0.15f * smoothNoise(u * 80, v * 4);
    return {0.85f * streak, 0.48f * streak, 0.28f * streak};
}

// The sky seen in direction (x, y, z): a pale horizon under a deeper zenith, clouds on a
// layer above, a hazy ground below. Near white, so that the scene's sky colour tints it.
Colour skyToward(float x, float y, float z) {
    float length = std::sqrt(x * x + y * y + z * z);
    x /= length, y /= length, z /= length;
    if (y < 0) {
        float haze = 0.8f + 0.2f * clamp01(1 + y * 3);
        return {0.62f * haze, 0.62f * haze, 0.66f * haze};
    }
    Colour horizon = {1, 1, 1}, zenith = {0.62f, 0.74f, 1};
    Colour c = mix(horizon, zenith, std::pow(y, 0.6f));
    float layer = 1 / std::max(y, 0.08f);  // the cloud plane seen at this elevation
    float cloud = smoothNoise(x * layer * 1.5f + 40, z * layer * 1.5f + 40) * 0.65f +
                  smoothNoise(x * layer * 5 + 7, z * layer * 5 + 3) * 0.35f;
    cloud = clamp01((cloud - 0.48f) * 3) * clamp01(y * 6);
    return mix(c, {1, 1, 1}, cloud * 0.85f);
}

// One face of the sky box: its corners as the engine draws them, texture (0,1), (1,1),
// (1,0), (0,0) on corners 0..3, so a texel (u, v) looks along c3 + u (c2 - c3) + v (c0 - c3).
struct SkyFaceSide {
    const char* suffix;
    float corners[4][3];
};
constexpr SkyFaceSide kSkySides[] = {
    {"_top", {{-1, 1, 1}, {1, 1, 1}, {1, 1, -1}, {-1, 1, -1}}},
    {"_bottom", {{-1, -1, -1}, {1, -1, -1}, {1, -1, 1}, {-1, -1, 1}}},
    {"_left", {{-1, 1, 1}, {-1, 1, -1}, {-1, -1, -1}, {-1, -1, 1}}},
    {"_right", {{1, 1, -1}, {1, 1, 1}, {1, -1, 1}, {1, -1, -1}}},
    {"_back", {{1, 1, 1}, {-1, 1, 1}, {-1, -1, 1}, {1, -1, 1}}},
    {"_front", {{-1, 1, -1}, {1, 1, -1}, {1, -1, -1}, {-1, -1, -1}}},
};

// The six faces of the sky, named prefix + suffix: the sky box, and the orb's cube map, which
// a texture effect then redraws live from the scene.
bool writeSky(const std::string& folder, const std::string& prefix) {
    for (const SkyFaceSide& side : kSkySides) {
        const auto& c = side.corners;
        Shader shade = [&c](float u, float v) {
            float p[3];
            for (int a = 0; a < 3; ++a)
                p[a] = c[3][a] + u * (c[2][a] - c[3][a]) + v * (c[0][a] - c[3][a]);
            return skyToward(p[0], p[1], p[2]);
        };
        if (!writePng(folder + prefix + side.suffix + ".png", shade)) return false;
    }
    return true;
}

// A light's halo for the flares: white, falling off smoothly to black at the edge.
Colour halo(float u, float v) {
    float x = u * 2 - 1, y = v * 2 - 1;
    float r2 = x * x + y * y;
    float light = clamp01(std::exp(-r2 * 6) - 0.0025f) + 0.4f * clamp01(1 - std::sqrt(r2) * 5);
    return {light, light, light};
}

bool writeModel(const std::string& folder, const SceneObject& object) {
    std::string path = folder + object.name + ".gfx";
    if (writeModelCache(object, path)) return true;
    std::fprintf(stderr, "make-demo-assets: cannot write %s\n", path.c_str());
    return false;
}

// --- the caption --------------------------------------------------------------------------

constexpr float kSignWidth = 9;

// An upright rectangle standing on y = 0, centred on x, facing +z (towards the demo's
// camera), carrying the whole texture the right way up.
SceneObject makeSign(const std::string& name, const std::string& texture, float width,
                     float height) {
    MeshBuilder mesh;
    float half = width / 2;
    mesh.addVertex(-half, 0, 0, 0, 0);
    mesh.addVertex(half, 0, 0, 1, 0);
    mesh.addVertex(half, height, 0, 1, 1);
    mesh.addVertex(-half, height, 0, 0, 1);
    mesh.addQuad(0, 1, 2, 3);
    return mesh.finish(name, texture, {1, 1, 1}, 0);
}

// The sign for the caption the engine lays out from title.txt at run time: its material
// names the caption's texture, and its proportions are the caption's (laid out as the engine
// will, in title.style), so the letters keep theirs.
bool writeSign(const std::string& folder) {
    std::ifstream in(folder + "title.txt", std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::ifstream styleIn(folder + "title.style", std::ios::binary);
    std::string styleText((std::istreambuf_iterator<char>(styleIn)),
                          std::istreambuf_iterator<char>());
    CaptionStyle style;
    std::vector<std::string> problems;
    readCaptionStyle(styleText, "title.style", style, problems);
    CaptionRaster caption;
    std::string error;
    if (text.empty() || !problems.empty() ||
        !layoutCaptionBytes(text, CaptionSource::Text, style, folder, kCaptionEdgeLimit, caption,
                            error)) {
        std::fprintf(stderr, "make-demo-assets: %stitle.txt or title.style cannot be laid out%s%s\n",
                     folder.c_str(), error.empty() ? "" : ": ", error.c_str());
        return false;
    }
    float signHeight = kSignWidth * static_cast<float>(caption.height) / caption.width;
    return writeModel(folder, makeSign("caption", "title", kSignWidth, signHeight));
}

}  // namespace

// The demo's music: four chords of two seconds (Cmaj7, Am9, Fmaj7, G6sus), each a slow pad of
// detuned partials with a bass note and a falling arpeggio of plucked notes. Every chord
// fades in and out over half a second into its neighbours; the last one's tail is folded
// back onto the start, so the eight seconds loop without a seam.
bool writeTheme(const std::string& path) {
    constexpr float kPi = 3.14159265f;
    constexpr int kChordFrames = 2 * kSoundRate;
    constexpr int kFade = kSoundRate / 2;
    constexpr int kChordCount = 4;
    constexpr int kTotal = kChordFrames * kChordCount;
    // MIDI notes: a bass note, then four pad notes.
    const int chords[kChordCount][5] = {
        {36, 60, 64, 67, 71}, {33, 60, 64, 67, 71}, {29, 57, 60, 64, 69}, {31, 59, 62, 64, 67}};
    auto frequency = [](int note) { return 440.0f * std::pow(2.0f, (note - 69) / 12.0f); };
    std::vector<float> mix(static_cast<size_t>(kTotal + kFade) * 2, 0.0f);
    for (int c = 0; c < kChordCount; ++c) {
        const int start = c * kChordFrames;
        for (int n = -kFade; n < kChordFrames + kFade; ++n) {
            // Raised-cosine edges: the sum of two overlapping chords keeps its level.
            float envelope = 1.0f;
            if (n < kFade) envelope = 0.5f - 0.5f * std::cos(kPi * (n + kFade) / (2.0f * kFade));
            if (n > kChordFrames - kFade)
                envelope = 0.5f + 0.5f * std::cos(kPi * (n - kChordFrames + kFade) / (2.0f * kFade));
            const float t = static_cast<float>(n) / kSoundRate;
            float left = 0, right = 0;
            for (int v = 1; v < 5; ++v) {
                const float f = frequency(chords[c][v]);
                // Slightly detuned copies on either side give the pad its width.
                left += std::sin(2 * kPi * f * 0.998f * t) + 0.25f * std::sin(4 * kPi * f * t);
                right += std::sin(2 * kPi * f * 1.002f * t) + 0.25f * std::sin(4 * kPi * f * t);
            }
            const float bass = std::sin(2 * kPi * frequency(chords[c][0]) * t);
            left = 0.05f * left + 0.12f * bass;
            right = 0.05f * right + 0.12f * bass;
            // Eighth-note arpeggio (quarter-second steps) down the pad, each note decaying.
            if (n >= 0 && n < kChordFrames) {
                const int step = n / (kSoundRate / 4);
                const float since = static_cast<float>(n % (kSoundRate / 4)) / kSoundRate;
                const float f = 2 * frequency(chords[c][4 - step % 4]);
                const float pluck = 0.1f * std::exp(-since * 9.0f) * std::sin(2 * kPi * f * since);
                const float pan = (step % 2) ? 0.7f : 0.3f;
                left += pluck * (1 - pan);
                right += pluck * pan;
            }
            const int at = start + n < 0 ? start + n + kTotal : start + n;
            mix[static_cast<size_t>(at) * 2] += envelope * left;
            mix[static_cast<size_t>(at) * 2 + 1] += envelope * right;
        }
    }
    for (int n = 0; n < kFade; ++n) {
        mix[n * 2] += mix[(kTotal + n) * 2];
        mix[n * 2 + 1] += mix[(kTotal + n) * 2 + 1];
    }
    std::string error;
    if (!writeSoundFile(path, mix.data(), kTotal, error)) {
        std::fprintf(stderr, "make-demo-assets: %s\n", error.c_str());
        return false;
    }
    return true;
}

int main(int argc, char** argv) {
    std::string folder = argc > 1 ? argv[1] : "demo/Data";
    if (folder.empty() || folder.back() != '/') folder += '/';
    FreeImage_Initialise(FALSE);
    bool ok = writeModel(folder, makeFloor(kFloorSize, 36)) && writeModel(folder, makeCrate(2)) &&
              writeModel(folder, makeSphere("orb", "chrome", {1, 1, 1}, 0.9f, 2.2f, 32, 20)) &&
              writeModel(folder, makeSphere("lamp", "", {0.55f, 0.75f, 1}, 0, 0.35f, 12, 8)) &&
              writeModel(folder, makeRing(2.4f, 0.6f, 40, 16)) &&
              writeModel(folder, makeBox("plinth", "stone", {3.0f, 0.6f, 1.5f}, 0.05f)) &&
              writeModel(folder, makeGrid("pond", "pond", 12, 47, {0.8f, 0.9f, 1.0f}, 0.6f)) &&
              writePng(folder + "tiles.png", tiles) &&
              writePng(folder + "tiles_LITE.png", tilesLightmap) &&
              writePng(folder + "crate.png", crate) &&
              writePng(folder + "crate_LITE.png", crateLightmap) &&
              writePng(folder + "chrome.png", chrome) &&
              writePng(folder + "chrome_ENV.png", chromeEnvironment) &&
              writePng(folder + "copper.png", copper) && writePng(folder + "stone.png", stone) &&
              writePng(folder + "pond.png", pond) &&
              writePng(folder + "pond_ENV.png", pondEnvironment) &&
              writePng(folder + "spark.png", spark) && writePng(folder + "halo.png", halo) &&
              writePng(folder + "ripples.png", ripples) && writeSky(folder, "sky") &&
              writeSky(folder, "orb_CUBEMAP") && writeSign(folder) &&
              writeLambert(folder + "lambert.png") && writeTheme(folder + "theme.ogg");
    FreeImage_DeInitialise();
    return ok ? 0 : 1;
}
