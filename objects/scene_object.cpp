// Scene objects: creation in the object entries, the load sequence, release, and the geometry
// operations (transform, boxes, normals, tangents, scaling).
//
// Vertex normals are the plain average of the face normals of every triangle of the group
// that uses the vertex. They are accumulated in one pass over the triangles, in material and
// triangle order, which adds the same face normals in the same order as scanning all
// triangles for each vertex, so the sums (and the results) are bit for bit those of the
// direct definition, in linear time.
#include "objects/scene_object.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "effects/radiosity.h"
#include "engine/engine.h"
#include "objects/model_files.h"
#include "objects/object_resources.h"
#include "platform/data_files.h"
#include "platform/report.h"

// Creates, loads and releases the objects in the engine's collection table and derives their
// boxes, matrices, normals and tangents. Creation stores the object in its slot first and then
// fills it from the first model file a reader accepts. Derived data builds up in a fixed order:
// local boxes from the vertices, then the matrix and world boxes from those, then face normals,
// vertex normals and tangents, each step reading the one before. The dirty flag tells the rest of
// the program that an object changed; loading and scaling set it, and one call clears it across
// the table.
SceneObject* objectAt(Engine& engine, int slot) {
    return engine.collections.get<SceneObject>(CollectionKind::SceneObject, slot);
}

// Slots below this count can be empty once an object is destroyed, so loops over it test objectAt
// for null.
int objectCount(const Engine& engine) {
    return engine.collections.count(CollectionKind::SceneObject);
}

void releaseObject(SceneObject* object) {
    if (!object) return;
    // Without a context its GL names went with it.
    if (object->engine && object->engine->glContext)
        releaseObjectResources(*object->engine, *object);
    delete object;
}

// The increment comes first, so the first serial is 1 and 0 is not handed out. The counter has no
// lock, which is why construction must stay on one thread.
uint64_t nextObjectSerial() {
    // Objects are made on the render thread, and in tools and tests on one thread too.
    static uint64_t last = 0;
    return ++last;
}

int createObject(Engine& engine, const std::string& name) {
    int slot = engine.collections.lowestEmpty(CollectionKind::SceneObject);
    // Tested before the allocation, so a full table leaves nothing to free.
    if (slot < 0) return -1;
    auto* object = new SceneObject;
    object->engine = &engine;
    // The engine defaults go in before the load, so they cannot overwrite what a reader stores in
    // the same fields.
    object->drawMode = engine.sceneDrawMode;
    applyBakeDefaults(engine, *object);
    // From here the table owns the object and releases it through releaseObject. The result of
    // loadModel below is not looked at: a failed load still returns the slot, with an object that
    // has its name but no geometry.
    engine.collections.put(CollectionKind::SceneObject, slot, object, releaseObject);
    loadModel(*object, name);
    return slot;
}

void destroyObject(Engine& engine, int slot) {
    // Must come before the remove, which releases the object and leaves the pointer dangling.
    if (SceneObject* object = objectAt(engine, slot)) object->active = 0;
    engine.collections.remove(CollectionKind::SceneObject, slot);
}

namespace {
// Tries one model file; true when the reader accepted it.
bool tryModelFile(SceneObject& object, const std::string& name, ModelFileKind kind,
                  const TextureSource& textures) {
    std::string fileName = name + "." + modelExtension(kind);
    std::string dataFolder = object.engine ? object.engine->dataFolder : std::string();
    std::string path = platform::findDataFile(dataFolder, fileName);
    // An absent file is passed over silently, since most names exist in one format only; a file
    // that is there but refused is logged with the reader's reason. Both return false, so
    // loadModel goes on to the next kind.
    if (path.empty()) return false;
    ModelReadOptions options;
    options.textures = textures;
    options.upgradeVersion1 = true;
    if (readModelFile(object, path, kind, options)) return true;
    platform::verboseLog("model", fileName + ": " + options.failure);
    return false;
}
}  // namespace

int loadModel(SceneObject& object, const std::string& name, const TextureSource& textures) {
    // Only the stored name is cut. The file search below uses the full name, while the cube map is
    // looked up by the cut one.
    object.name = name.substr(0, kObjectNameLength);
    bool loaded = false;
    // The order of the ModelFileKind values is the order of preference when a name exists in
    // several formats; the loop ends at the first one accepted.
    for (int kind = 0; !loaded && kind < static_cast<int>(ModelFileKind::Count); ++kind)
        loaded = tryModelFile(object, name, static_cast<ModelFileKind>(kind), textures);
    if (!loaded) {
        platform::verboseLog("model", name +
                                          ": no usable gfx, 3ds, obj, glb, gltf, fbx, dae, ply "
                                          "or stl file");
        return 0;
    }
    // Copied before anything else can alter the arrays, normals included, which stay as the reader
    // left them because this sequence does not recompute them.
    keepLoadedGeometry(object);
    if (object.engine) object.cubeMap = loadObjectCubeMap(*object.engine, object.name);
    computeBounds(object);
    // With position and rotation at zero the matrix is the identity, so the world boxes start
    // equal to the local ones. This has to precede updateTransform, which reads both.
    for (int axis = 0; axis < 3; ++axis) object.position[axis] = object.rotation[axis] = 0;
    updateTransform(object);
    object.dirty = 1;
    return 1;
}

void keepLoadedGeometry(SceneObject& object) {
    for (MeshGroup& group : object.groups) {
        group.loadedVertices = group.vertices;
        group.loadedNormals = group.normals;
        for (MeshMaterial& material : group.materials) {
            material.loadedFaces = material.faces;
            material.loadedFaceNormals = material.faceNormals;
        }
    }
}

namespace {
// column-major 4x4 product: out = a * b
void multiply(const double* a, const double* b, double* out) {
    // The element at row r and column c sits at c * 4 + r, so row 1 of column 2 is index 9. The
    // result is written while the inputs are still being read, so out must not be the same array
    // as a or b.
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row) {
            double sum = 0;
            for (int k = 0; k < 4; ++k) sum += a[k * 4 + row] * b[column * 4 + k];
            out[column * 4 + row] = sum;
        }
}

// The matrix of the fixed-function rotate about one axis, column-major.
void rotationAbout(int axis, double degrees, double* out) {
    double radians = degrees * 3.14159265358979323846 / 180.0;
    double c = std::cos(radians), s = std::sin(radians);
    for (int i = 0; i < 16; ++i) out[i] = (i % 5 == 0) ? 1.0 : 0.0;
    // For axis 1 (y) this gives a = 2 and b = 0: the cosine goes to elements 10 and 0, -s to
    // element 2 and s to element 8. Taking the axes cyclically keeps the sign of the sine right
    // for all three.
    int a = (axis + 1) % 3, b = (axis + 2) % 3;  // the plane the rotation turns
    out[a * 4 + a] = c;
    out[b * 4 + a] = -s;
    out[a * 4 + b] = s;
    out[b * 4 + b] = c;
}

void transformBox(const float* m, const Box& local, Box& world, WorldBounds& bounds) {
    for (int k = 0; k < 8; ++k) {
        const float* p = local[k];
        for (int row = 0; row < 3; ++row)
            world[k][row] = m[row] * p[0] + m[4 + row] * p[1] + m[8 + row] * p[2] + m[12 + row];
    }
    for (int axis = 0; axis < 3; ++axis) {
        bounds.min[axis] = bounds.max[axis] = world[0][axis];
        for (int k = 1; k < 8; ++k) {
            if (world[k][axis] < bounds.min[axis]) bounds.min[axis] = world[k][axis];
            if (world[k][axis] > bounds.max[axis]) bounds.max[axis] = world[k][axis];
        }
    }
}

void writeBox(const float* lo, const float* hi, Box& box) {
    // ORDER box corners: x and y walk the square, z is max for 0..3 and min for 4..7
    static constexpr bool kMaxX[4] = {false, true, true, false};
    static constexpr bool kMaxY[4] = {true, true, false, false};
    // Corner 6, for example, has k % 4 = 2, so it takes max x and min y, and min z because it is
    // past 3.
    for (int k = 0; k < 8; ++k) {
        box[k][0] = kMaxX[k % 4] ? hi[0] : lo[0];
        box[k][1] = kMaxY[k % 4] ? hi[1] : lo[1];
        box[k][2] = k < 4 ? hi[2] : lo[2];
    }
}
}  // namespace

void updateTransform(SceneObject& object) {
    double m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    m[12] = object.position[0];
    m[13] = object.position[1];
    m[14] = object.position[2];
    // Each rotation is multiplied on the right, so a point is turned about z first, then y, then
    // x, and moved last. The work is done in double and rounded to float once at the end.
    for (int axis = 0; axis < 3; ++axis) {
        double rotation[16], product[16];
        rotationAbout(axis, object.rotation[axis], rotation);
        multiply(m, rotation, product);
        for (int i = 0; i < 16; ++i) m[i] = product[i];
    }
    for (int i = 0; i < 16; ++i) object.modelMatrix[i] = static_cast<float>(m[i]);
    transformBox(object.modelMatrix, object.localBox, object.worldBox, object.worldBounds);
    // Starts inverted, so the first group with vertices replaces both ends and an object without
    // any keeps min above max, an empty extent.
    WorldBounds& all = object.groupsBounds;
    for (int axis = 0; axis < 3; ++axis) {
        all.min[axis] = std::numeric_limits<float>::infinity();
        all.max[axis] = -std::numeric_limits<float>::infinity();
    }
    for (MeshGroup& group : object.groups) {
        transformBox(object.modelMatrix, group.localBox, group.worldBox, group.worldBounds);
        Box extent, solid;
        writeBox(group.vertexExtent.min, group.vertexExtent.max, extent);
        transformBox(object.modelMatrix, extent, solid, group.solidBounds);
        // A group without vertices has a zero extent, which lands on the object's position;
        // counting it would stretch the object's bounds to that point.
        if (group.vertexCount <= 0) continue;
        for (int axis = 0; axis < 3; ++axis) {
            all.min[axis] = std::min(all.min[axis], group.solidBounds.min[axis]);
            all.max[axis] = std::max(all.max[axis], group.solidBounds.max[axis]);
        }
    }
}

void computeBounds(SceneObject& object) {
    // Both ranges start inverted. A group without vertices keeps its lo at 65535 and hi at -65535,
    // which changes nothing when merged into the object's range below.
    float objectLo[3] = {65535, 65535, 65535}, objectHi[3] = {-65535, -65535, -65535};
    for (MeshGroup& group : object.groups) {
        float lo[3] = {65535, 65535, 65535}, hi[3] = {-65535, -65535, -65535};
        WorldBounds exact;
        const float* v = group.vertices.data();
        for (int i = 0; i < group.vertexCount; ++i, v += 3)
            for (int axis = 0; axis < 3; ++axis) {
                // Vertices from -1.7 to 2.9 give a local box from -1 to 2, so the box can be
                // smaller than the mesh; exact keeps -1.7 to 2.9.
                float whole = std::trunc(v[axis]);
                if (whole < lo[axis]) lo[axis] = whole;
                if (whole > hi[axis]) hi[axis] = whole;
                if (i == 0 || v[axis] < exact.min[axis]) exact.min[axis] = v[axis];
                if (i == 0 || v[axis] > exact.max[axis]) exact.max[axis] = v[axis];
            }
        writeBox(lo, hi, group.localBox);
        group.vertexExtent = exact;
        for (int axis = 0; axis < 3; ++axis) {
            if (lo[axis] < objectLo[axis]) objectLo[axis] = lo[axis];
            if (hi[axis] > objectHi[axis]) objectHi[axis] = hi[axis];
        }
    }
    writeBox(objectLo, objectHi, object.localBox);
}

namespace {
void computeFaceNormals(MeshMaterial& material, const float* vertices, int vertexCount,
                        bool clockwise) {
    // Zeroed first, so a triangle skipped for a bad index keeps a zero normal and the entries stay
    // aligned with the faces.
    material.faceNormals.assign(static_cast<size_t>(material.faceCount) * 3, 0.0f);
    const uint16_t* face = material.faces.data();
    float* normal = material.faceNormals.data();
    for (int t = 0; t < material.faceCount; ++t, face += 3, normal += 3) {
        if (!triangleInGroup(face, vertexCount)) continue;
        const float* p0 = vertices + face[0] * 3;
        const float* p1 = vertices + face[1] * 3;
        const float* p2 = vertices + face[2] * 3;
        float e1[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
        float e2[3] = {p2[0] - p0[0], p2[1] - p0[1], p2[2] - p0[2]};
        // The cross product of the two edges: corners (0,0,0), (1,0,0), (0,1,0) give (0,0,1),
        // facing the side from which they run counterclockwise. Clockwise objects have their front
        // on the other side, hence the sign change further down.
        float n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                      e1[0] * e2[1] - e1[1] * e2[0]};
        float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        // A triangle without area has length 0; dividing would fill the normal with NaN, so it
        // stays zero.
        if (length != 0.0f)
            for (float& c : n) c /= length;
        if (clockwise)
            for (float& c : n) c = -c;
        normal[0] = n[0];
        normal[1] = n[1];
        normal[2] = n[2];
    }
}
}  // namespace

void computeNormals(SceneObject& object) {
    // Any other value, kFrontFaceNoCulling included, is treated as counterclockwise.
    bool clockwise = object.frontFace == kFrontFaceCw;
    // Kept between calls: animators rebuild normals at every step, without allocating.
    thread_local std::vector<int32_t> uses;
    for (MeshGroup& group : object.groups) {
        int vertexCount = group.vertexCount;
        group.normals.assign(static_cast<size_t>(vertexCount) * 3, 0.0f);
        uses.assign(static_cast<size_t>(vertexCount), 0);
        float* sums = group.normals.data();
        for (MeshMaterial& material : group.materials) {
            // Refreshes this material's face normals before the loop below adds them up.
            computeFaceNormals(material, group.vertices.data(), vertexCount, clockwise);
            const uint16_t* face = material.faces.data();
            const float* normal = material.faceNormals.data();
            for (int t = 0; t < material.faceCount; ++t, face += 3, normal += 3) {
                uint16_t a = face[0], b = face[1], c = face[2];
                if (!triangleInGroup(face, vertexCount)) continue;
                // a triangle that names a vertex twice still uses it once
                uint16_t corners[3] = {a, 0, 0};
                int distinct = 1;
                // Corners (5,5,9) become the list 5, 9, so vertex 5 gets this normal once and its
                // use count rises by one.
                if (b != a) corners[distinct++] = b;
                if (c != a && c != b) corners[distinct++] = c;
                for (int k = 0; k < distinct; ++k) {
                    float* sum = sums + corners[k] * 3;
                    sum[0] += normal[0];
                    sum[1] += normal[1];
                    sum[2] += normal[2];
                    ++uses[corners[k]];
                }
            }
        }
        for (int v = 0; v < vertexCount; ++v) {
            // An unused vertex keeps its zero normal; dividing by its count would be 0 / 0.
            if (uses[v] == 0) continue;
            float count = static_cast<float>(uses[v]);
            // The average is not brought back to unit length: faces (1,0,0) and (0,1,0) give
            // (0.5,0.5,0), about 0.71 long.
            for (int axis = 0; axis < 3; ++axis) sums[v * 3 + axis] /= count;
        }
    }
    computeTangents(object);
}

void computeTangents(SceneObject& object) {
    // When one of these conditions fails, tangents and binormals already in the materials are left
    // untouched.
    if (!object.engine || !object.engine->normalMaps || !object.hasNormalMap) return;
    bool clockwise = object.frontFace == kFrontFaceCw;
    auto normalise = [](float* v) {
        float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        if (length != 0.0f)
            for (int i = 0; i < 3; ++i) v[i] /= length;
    };
    for (MeshGroup& group : object.groups) {
        for (MeshMaterial& material : group.materials) {
            // Nine floats per triangle, three for each corner: corner 1 of triangle 2 starts at 2
            // * 9 + 3 = 21.
            size_t entries = static_cast<size_t>(material.faceCount) * 9;
            material.tangents.assign(entries, 0.0f);
            material.binormals.assign(entries, 0.0f);
            for (int t = 0; t < material.faceCount; ++t) {
                const uint16_t* face = &material.faces[t * 3];
                if (!triangleInGroup(face, group.vertexCount)) continue;
                for (int corner = 0; corner < 3; ++corner) {
                    // q is the corner being worked on, p the one before it and r the one after it,
                    // wrapping round the triangle.
                    int q = face[corner], p = face[(corner + 2) % 3], r = face[(corner + 1) % 3];
                    const float* pq = &group.vertices[q * 3];
                    const float* pp = &group.vertices[p * 3];
                    const float* pr = &group.vertices[r * 3];
                    float uq = group.texCoords[q * 2], vq = group.texCoords[q * 2 + 1];
                    float up = group.texCoords[p * 2], vp = group.texCoords[p * 2 + 1];
                    float ur = group.texCoords[r * 2], vr = group.texCoords[r * 2 + 1];
                    float tangent[3], binormal[3];
                    for (int axis = 0; axis < 3; ++axis) {
                        float toP = pp[axis] - pq[axis], toR = pr[axis] - pq[axis];
                        // The weights cancel the change in v, so the tangent runs along u; the
                        // binormal likewise cancels u. With q at the origin, r at (1,0,0) with
                        // texture coordinates (1,0) and p at (0,1,0) with (0,1), this gives
                        // (-1,0,0) and (0,1,0). The negation below then turns the tangent towards
                        // growing u.
                        tangent[axis] = toP * (vr - vq) - toR * (vp - vq);
                        binormal[axis] = toP * (ur - uq) - toR * (up - uq);
                    }
                    normalise(tangent);
                    normalise(binormal);
                    for (float& c : tangent) c = -c;
                    if (clockwise)
                        for (int axis = 0; axis < 3; ++axis) {
                            tangent[axis] = -tangent[axis];
                            binormal[axis] = -binormal[axis];
                        }
                    const float* n = &group.normals[q * 3];
                    float cross[3] = {tangent[1] * binormal[2] - tangent[2] * binormal[1],
                                      tangent[2] * binormal[0] - tangent[0] * binormal[2],
                                      tangent[0] * binormal[1] - tangent[1] * binormal[0]};
                    // Mirrored texture coordinates leave both vectors pointing backwards, which
                    // shows as a cross product against the vertex normal. Negating both makes them
                    // follow growing u and v again, but leaves the cross product as it was, so a
                    // mirrored corner keeps its opposite handedness. The normals must therefore be
                    // current before this runs.
                    if (n[0] * cross[0] + n[1] * cross[1] + n[2] * cross[2] < 0)
                        for (int axis = 0; axis < 3; ++axis) {
                            tangent[axis] = -tangent[axis];
                            binormal[axis] = -binormal[axis];
                        }
                    for (int axis = 0; axis < 3; ++axis) {
                        material.tangents[t * 9 + corner * 3 + axis] = tangent[axis];
                        material.binormals[t * 9 + corner * 3 + axis] = binormal[axis];
                    }
                }
            }
        }
    }
}

// The factors go into the vertices themselves, so calls add up: scaling by 2 twice gives 4. The
// loaded copies are not touched.
void scaleGeometry(SceneObject& object, float sx, float sy, float sz) {
    for (MeshGroup& group : object.groups) {
        float* v = group.vertices.data();
        for (int i = 0; i < group.vertexCount; ++i, v += 3) {
            v[0] *= sx;
            v[1] *= sy;
            v[2] *= sz;
        }
    }
    // The order matters: updateTransform carries the boxes and extents made here into the world.
    // Normals are rebuilt from the scaled triangles, which stays right when the three factors
    // differ.
    computeBounds(object);
    updateTransform(object);
    computeNormals(object);
    object.dirty = 1;
}

void clearDirtyFlags(Engine& engine) {
    // Moves on once per call, even when no object was dirty.
    ++engine.dirtyGeneration;
    int count = objectCount(engine);
    for (int slot = 0; slot < count; ++slot)
        if (SceneObject* object = objectAt(engine, slot)) object->dirty = 0;
}

// Leaves dirtyGeneration as it is; only clearDirtyFlags advances it here.
void markObjectsDirty(Engine& engine) {
    int count = objectCount(engine);
    for (int slot = 0; slot < count; ++slot)
        if (SceneObject* object = objectAt(engine, slot)) object->dirty = 1;
}
