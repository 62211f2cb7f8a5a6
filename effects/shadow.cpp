// Stencil shadow volumes, depth-pass counted.
//
// Neighbours: two faces of a material are neighbours across an edge when the edge joins the
// same two positions in either direction. Where several faces share an edge (non-manifold
// meshes, duplicate faces) a face keeps the highest index among the others, which is what
// matching every pair of faces in index order, later matches overwriting earlier ones, leaves.
// The search is linear: positions get ids first (equal floats, -0 equal to +0, share one; a
// NaN coordinate gets none), then every (face, edge) goes into a hash table keyed by its
// unordered pair of ids, which keeps the two highest face indices of each group.
//
// Volume: for each light, a face looks at it when its normal points to the light position
// taken as a direction from the object's origin; every edge of a lit face whose neighbour is
// missing or unlit is a silhouette edge and becomes a quad reaching `extrusion` times its
// distance further from the light. The volumes are finite and have no caps, so counting is
// depth-pass: wrong where the eye stands inside a volume, and a volume that ends before the
// receiver does not reach it.
//
// The volume is rebuilt when its caster or geometry is dirty (once per frame however many
// passes draw the scene), and when the shadow has just been switched on. A caster that is not
// active casts nothing; switching it on marks it dirty, so it casts from where it now is.
#include "effects/shadow.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "effects/view_quad.h"
#include "engine/engine.h"
#include "objects/light.h"
#include "objects/object_renderer.h"

namespace {

constexpr GLbitfield kStencilAttributes = GL_TEXTURE_BIT | GL_COLOR_BUFFER_BIT | GL_ENABLE_BIT |
                                         GL_STENCIL_BUFFER_BIT | GL_DEPTH_BUFFER_BIT |
                                         GL_POLYGON_BIT;
constexpr int32_t kFacingFlag = 0xFF;

bool hasGl(const Shadow& shadow) {
    return shadow.engine && shadow.engine->glContext;
}

int usableFaceCount(const MeshMaterial& material) {
    int stored = static_cast<int>(material.faces.size() / 3);
    int count = material.faceCount < stored ? material.faceCount : stored;
    return count > 0 ? count : 0;
}

int usableVertexCount(const MeshGroup& group) {
    int stored = static_cast<int>(group.vertices.size() / 3);
    int count = group.vertexCount < stored ? group.vertexCount : stored;
    return count > 0 ? count : 0;
}

// The bits of a float with -0 folded into +0, so equal coordinates hash alike.
uint32_t canonicalBits(float value) {
    float folded = value + 0.0f;
    uint32_t bits;
    std::memcpy(&bits, &folded, sizeof bits);
    return bits;
}

// An open-addressing table of a power of two slots, at least twice `entries` for short probes;
// a key's first slot is the top bits of its product with a large odd constant.
struct HashShape {
    size_t mask = 15;
    int shift = 60;
    explicit HashShape(size_t entries) {
        while (mask + 1 < 2 * entries) {
            mask = 2 * mask + 1;
            --shift;
        }
    }
    size_t firstSlot(uint64_t key) const {
        return static_cast<size_t>((key * 0x9e3779b97f4a7c15ULL) >> shift);
    }
};

// The faces of one edge group: the highest face index and the highest one below it.
struct EdgeGroup {
    uint64_t key;
    int32_t highest;  // -1: unused slot
    int32_t second;
};

// Working arrays of the neighbour build and the silhouette, kept from call to call so that a
// mesh rebuilt every frame allocates nothing once they have grown to its size.
struct Scratch {
    std::vector<int32_t> ids;        // position id per vertex
    std::vector<int32_t> firsts;     // hash table: first vertex of each position
    std::vector<EdgeGroup> groups;   // hash table: faces per unordered position pair
    std::vector<int32_t> groupOf;    // slot in `groups` per (face, edge), -1 for none
    std::vector<uint8_t> facing;     // faces-the-light per face of one material
};
thread_local Scratch scratch;

// Per vertex of the group the index of the first vertex at the same position; -1 when a
// coordinate is NaN (such a position equals nothing, not even itself).
void assignPositionIds(const MeshGroup& group, std::vector<int32_t>& ids) {
    int count = usableVertexCount(group);
    ids.resize(static_cast<size_t>(count));
    const HashShape shape(static_cast<size_t>(count));
    const size_t mask = shape.mask;
    std::vector<int32_t>& firsts = scratch.firsts;
    firsts.assign(mask + 1, -1);
    const float* vertices = group.vertices.data();
    for (int v = 0; v < count; ++v) {
        const float* p = vertices + 3 * v;
        if (std::isnan(p[0]) || std::isnan(p[1]) || std::isnan(p[2])) {
            ids[v] = -1;
            continue;
        }
        uint64_t xy = (uint64_t{canonicalBits(p[0])} << 32) | canonicalBits(p[1]);
        size_t slot = shape.firstSlot(xy ^ (uint64_t{canonicalBits(p[2])} * 0xc2b2ae3d27d4eb4fULL));
        for (;; slot = (slot + 1) & mask) {
            int32_t first = firsts[slot];
            if (first < 0) {
                firsts[slot] = ids[v] = v;
                break;
            }
            const float* q = vertices + 3 * first;
            if (q[0] == p[0] && q[1] == p[1] && q[2] == p[2]) {
                ids[v] = first;
                break;
            }
        }
    }
}

void matchEdges(const std::vector<int32_t>& ids, MeshMaterial& material) {
    int faceCount = usableFaceCount(material);
    std::vector<int32_t>& table = material.neighbourTable;
    // Every entry is written below, so entries of an earlier geometry never survive a rebuild.
    table.resize(static_cast<size_t>(faceCount) * 4);
    if (faceCount < 2) {
        std::fill(table.begin(), table.end(), -1);
        return;
    }

    size_t edges = static_cast<size_t>(faceCount) * 3;
    const HashShape shape(edges);
    const size_t mask = shape.mask;
    std::vector<EdgeGroup>& groups = scratch.groups;
    groups.assign(mask + 1, EdgeGroup{0, -1, -1});
    std::vector<int32_t>& groupOf = scratch.groupOf;
    groupOf.resize(edges);
    const uint16_t* faces = material.faces.data();
    const size_t idCount = ids.size();
    const int32_t* id = ids.data();
    // The group slot of the edge between positions a and b of face f, or -1 without one.
    auto group = [&](int32_t a, int32_t b, int32_t f) -> int32_t {
        if (a < 0 || b < 0) return -1;
        if (a > b) std::swap(a, b);
        uint64_t key = (uint64_t(uint32_t(a)) << 32) | uint32_t(b);
        for (size_t slot = shape.firstSlot(key);; slot = (slot + 1) & mask) {
            EdgeGroup& entry = groups[slot];
            if (entry.highest < 0) {
                entry = EdgeGroup{key, f, -1};
                return static_cast<int32_t>(slot);
            }
            if (entry.key == key) {
                // Faces arrive in increasing order; a face naming the edge twice counts once.
                if (entry.highest != f) {
                    entry.second = entry.highest;
                    entry.highest = f;
                }
                return static_cast<int32_t>(slot);
            }
        }
    };
    for (int f = 0; f < faceCount; ++f) {
        const uint16_t* corners = faces + 3 * f;
        // A corner past the vertices has no position, like one with a NaN coordinate.
        int32_t p[3];
        for (int k = 0; k < 3; ++k) p[k] = corners[k] < idCount ? id[corners[k]] : -1;
        int32_t* slots = &groupOf[3 * static_cast<size_t>(f)];
        slots[0] = group(p[0], p[1], f);
        slots[1] = group(p[1], p[2], f);
        slots[2] = group(p[2], p[0], f);
    }
    for (int f = 0; f < faceCount; ++f) {
        int32_t* entry = &table[4 * static_cast<size_t>(f)];
        for (int e = 0; e < 3; ++e) {
            int32_t slot = groupOf[3 * static_cast<size_t>(f) + e];
            if (slot < 0) {
                entry[e] = -1;
                continue;
            }
            const EdgeGroup& edge = groups[static_cast<size_t>(slot)];
            entry[e] = edge.highest != f ? edge.highest : edge.second;
        }
        entry[3] = -1;  // the faces-the-light flag, set
    }
}

// True when the shadow's caster and geometry both exist; fills them in.
bool resolveObjects(Shadow& shadow, SceneObject*& caster, SceneObject*& geometry) {
    if (!shadow.engine) return false;
    caster = objectAt(*shadow.engine, shadow.casterObject);
    geometry = objectAt(*shadow.engine, shadow.geometryObject);
    return caster && geometry;
}

bool volumeWanted(const Shadow& shadow, const SceneObject& caster, const SceneObject& geometry) {
    if (shadow.volumeStale) return true;
    if (!caster.dirty && !geometry.dirty) return false;
    return !(shadow.built && shadow.builtGeneration == shadow.engine->dirtyGeneration);
}

void compileVolume(Shadow& shadow) {
    if (shadow.volumeList == 0) shadow.volumeList = glGenLists(1);
    glNewList(shadow.volumeList, GL_COMPILE);
    glBegin(GL_QUADS);
    const float* corner = shadow.quads.data();
    for (size_t i = 0; i < shadow.quads.size(); i += 3) glVertex3fv(corner + i);
    glEnd();
    glEndList();
}

}  // namespace

Shadow* shadowAt(Engine& engine, int slot) {
    return engine.collections.get<Shadow>(CollectionKind::Shadow, slot);
}

int shadowCount(const Engine& engine) {
    return engine.collections.count(CollectionKind::Shadow);
}

int createShadow(Engine& engine, int32_t caster, int32_t geometry) {
    return engine.collections.create<Shadow>(
        CollectionKind::Shadow,
        [&](Shadow& shadow) {
            shadow.engine = &engine;
            shadow.casterObject = caster;
            shadow.geometryObject = geometry < 0 ? caster : geometry;
            if (SceneObject* object = objectAt(engine, shadow.geometryObject))
                buildNeighbours(*object);
            buildVolume(shadow);
        },
        releaseShadow);
}

void releaseShadow(Shadow* shadow) {
    if (!shadow) return;
    shadow->active = 0;
    if (shadow->volumeList != 0 && hasGl(*shadow)) glDeleteLists(shadow->volumeList, 1);
    delete shadow;
}

void activateShadow(Shadow& shadow) {
    Engine& engine = *shadow.engine;
    if (!objectAt(engine, shadow.geometryObject) || lightCount(engine) == 0) return;
    shadow.active = 1;
    shadow.volumeStale = 1;
}

void buildNeighbours(SceneObject& geometry) {
    for (MeshGroup& group : geometry.groups) {
        assignPositionIds(group, scratch.ids);
        for (MeshMaterial& material : group.materials) matchEdges(scratch.ids, material);
    }
}

void buildNeighbourTable(const MeshGroup& group, MeshMaterial& material) {
    assignPositionIds(group, scratch.ids);
    matchEdges(scratch.ids, material);
}

void lightInModelSpace(const float m[16], const float light[3], float out[3]) {
    float d[3] = {light[0] - m[12], light[1] - m[13], light[2] - m[14]};
    out[0] = m[0] * d[0] + m[1] * d[1] + m[2] * d[2];
    out[1] = m[4] * d[0] + m[5] * d[1] + m[6] * d[2];
    out[2] = m[8] * d[0] + m[9] * d[1] + m[10] * d[2];
}

int appendSilhouetteQuads(SceneObject& geometry, const float light[3], float extrusion,
                          std::vector<float>& quads) {
    const size_t start = quads.size();
    size_t used = start;
    std::vector<uint8_t>& facing = scratch.facing;
    for (MeshGroup& group : geometry.groups) {
        const int vertexCount = usableVertexCount(group);
        const float* vertices = group.vertices.data();
        for (MeshMaterial& material : group.materials) {
            const int faceCount = usableFaceCount(material);
            std::vector<int32_t>& table = material.neighbourTable;
            // A geometry reloaded or changed since its tables were built: no neighbours.
            if (table.size() != static_cast<size_t>(faceCount) * 4)
                table.assign(static_cast<size_t>(faceCount) * 4, -1);
            int32_t* entry = table.data();
            const uint16_t* faces = material.faces.data();
            const bool normals = material.faceNormals.size() >= static_cast<size_t>(faceCount) * 3;
            const float* normal = material.faceNormals.data();
            // The silhouette reads the flags from a byte per face (the neighbours' flags are then
            // a few cache lines, not the whole table); the table gets them in the same sweep.
            facing.resize(static_cast<size_t>(faceCount));
            uint8_t* lit = facing.data();
            const float lx = light[0], ly = light[1], lz = light[2];
            for (int f = 0; f < faceCount; ++f) {
                const float* n = normal + 3 * f;
                lit[f] = normals && triangleInGroup(faces + 3 * f, vertexCount) &&
                         n[0] * lx + n[1] * ly + n[2] * lz > 0;
            }
            for (int f = 0; f < faceCount; ++f) {
                int32_t& flag = entry[4 * f + 3];
                flag = static_cast<int32_t>((static_cast<uint32_t>(flag) & ~0xFFu) |
                                            (lit[f] ? kFacingFlag : 0));
                if (!lit[f]) continue;
                const uint16_t* corners = faces + 3 * f;
                for (int e = 0; e < 3; ++e) {
                    int32_t across = entry[4 * f + e];
                    if (across >= 0 && across < faceCount && lit[across]) continue;
                    if (quads.size() < used + 12) quads.resize(std::max(used + 12, 2 * used));
                    const float* p = vertices + 3 * corners[e];
                    const float* q = vertices + 3 * corners[(e + 1) % 3];
                    float* out = quads.data() + used;
                    for (int axis = 0; axis < 3; ++axis) {
                        out[axis] = p[axis];
                        out[3 + axis] = p[axis] + extrusion * (p[axis] - light[axis]);
                        out[6 + axis] = q[axis] + extrusion * (q[axis] - light[axis]);
                        out[9 + axis] = q[axis];
                    }
                    used += 12;
                }
            }
        }
    }
    quads.resize(used);
    return static_cast<int>((used - start) / 12);
}

void buildVolume(Shadow& shadow) {
    if (!shadow.active) return;
    SceneObject *caster = nullptr, *geometry = nullptr;
    if (!resolveObjects(shadow, caster, geometry)) return;
    Engine& engine = *shadow.engine;
    shadow.quads.clear();
    int quads = 0;
    int lights = lightCount(engine);
    for (int slot = 0; slot < lights; ++slot) {
        const Light* light = lightAt(engine, slot);
        if (!light || !(light->enabled || shadow.includeInactiveLights)) continue;
        float local[3];
        lightInModelSpace(caster->modelMatrix, light->position, local);
        quads += appendSilhouetteQuads(*geometry, local, static_cast<float>(shadow.extrusion),
                                       shadow.quads);
    }
    engine.trianglesDrawn += 2 * quads;
    shadow.volumeStale = 0;
    shadow.built = true;
    shadow.builtGeneration = engine.dirtyGeneration;
    if (hasGl(shadow)) compileVolume(shadow);
}

void stencilPass(Shadow& shadow) {
    if (!shadow.active) return;
    SceneObject *caster = nullptr, *geometry = nullptr;
    if (!resolveObjects(shadow, caster, geometry)) return;
    // A hidden caster casts nothing. Its geometry may be hidden: a proxy mesh often is.
    if (!caster->active) return;
    if (volumeWanted(shadow, *caster, *geometry)) buildVolume(shadow);
    // The volume is built as in any frame; a frame drawn only for what later frames read back
    // needs no stencil, which is cleared with every frame.
    if (shadow.volumeList == 0 || !hasGl(shadow) || shadow.engine->undrawnFrame) return;

    glPushAttrib(kStencilAttributes);
    applyPlacement(*caster);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glDepthFunc(GL_LESS);
    glFrontFace(GL_CCW);
    glDisable(GL_BLEND);
    glEnable(GL_STENCIL_TEST);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glStencilFunc(GL_ALWAYS, 1, ~0u);
    // Two passes with saturating operations: one pass over both faces would interleave the
    // increments and decrements and change what a saturated count ends at.
    glStencilOp(GL_KEEP, GL_KEEP, GL_INCR);
    glCallList(shadow.volumeList);
    if (!shadow.showVolume) {
        glFrontFace(GL_CW);
        glStencilOp(GL_KEEP, GL_KEEP, GL_DECR);
        glCallList(shadow.volumeList);
    }
    glDisable(GL_BLEND);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_STENCIL_TEST);
    glPopMatrix();
    glPopAttrib();
}

void darkenShadowed(const float color[4]) {
    glPushAttrib(kStencilAttributes);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glDepthFunc(GL_LEQUAL);
    glPolygonMode(GL_FRONT, GL_FILL);
    glEnable(GL_STENCIL_TEST);
    glStencilFunc(GL_NOTEQUAL, 0, ~0u);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glColor4fv(color);
    glFrontFace(GL_CW);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // The depth test stays on: the quad lies at depth 0 in device coordinates and darkens only
    // what lies at least that far.
    {
        IdentityMatrices identity;
        drawViewQuad();
    }
    glDisable(GL_BLEND);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_STENCIL_TEST);
    glPopAttrib();
}

void drawShadows(Engine& engine) {
    int count = shadowCount(engine);
    if (count == 0) return;
    glDepthMask(GL_FALSE);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glShadeModel(GL_FLAT);
    const Shadow* highest = nullptr;
    for (int slot = 0; slot < count; ++slot) {
        if (Shadow* shadow = shadowAt(engine, slot)) {
            stencilPass(*shadow);
            highest = shadow;
        }
    }
    // Inactive shadows add nothing to the stencil but still choose the colour.
    if (highest && !engine.undrawnFrame) darkenShadowed(highest->shadowColor);
    glShadeModel(GL_SMOOTH);
    glDepthMask(GL_TRUE);
    glEnable(GL_TEXTURE_2D);
}
