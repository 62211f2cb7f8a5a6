/*
 * Culls a scene object in three narrowing steps: its box, then each group's box, then single
 * triangles, whose surviving indices are packed into the lists to draw. updateVisibility reads the
 * current GL matrices, stores the planes in the engine shared by its objects, and hands planes and
 * eye to selectVisibleFaces, which makes no GL calls. The object's placement must already be on
 * the modelview stack, since planes, eye, boxes and vertices are compared in one space without
 * further transforms.
 */
#include "objects/visibility.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "engine/engine.h"

namespace {

// Signed distance, positive on the inner side. It is a true length only because
// frustumFromMatrices normalises the planes; the tests here use just its sign.
float distanceTo(const float plane[4], const float* p) {
    return plane[0] * p[0] + plane[1] * p[1] + plane[2] * p[2] + plane[3];
}

// ORDER FrustumPlanes: the clip row combined with row 3, and its sign.
struct PlaneRecipe {
    int row;
    float sign;
};
// A point is inside when -w <= x <= w in clip space, and likewise for y and z, so each plane is
// row 3 plus or minus one row. With identity matrices the first recipe gives (-1, 0, 0, 1): x = 2
// has distance -1 and is outside.
constexpr PlaneRecipe kPlaneRecipes[6] = {{0, -1}, {0, 1}, {1, 1}, {1, -1}, {2, -1}, {2, 1}};

}  // namespace

void frustumFromMatrices(const float projection[16], const float modelview[16],
                         FrustumPlanes& planes) {
    float clip[16];
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row) {
            float sum = 0;
            for (int k = 0; k < 4; ++k) sum += projection[row + 4 * k] * modelview[k + 4 * column];
            clip[row + 4 * column] = sum;
        }
    for (int i = 0; i < 6; ++i) {
        const PlaneRecipe& recipe = kPlaneRecipes[i];
        for (int column = 0; column < 4; ++column)
            planes[i][column] = clip[3 + 4 * column] + recipe.sign * clip[recipe.row + 4 * column];
        float length = std::sqrt(planes[i][0] * planes[i][0] + planes[i][1] * planes[i][1] +
                                 planes[i][2] * planes[i][2]);
        // A plane without a direction stays undivided, which avoids dividing by zero.
        if (length != 0.0f)
            for (float& value : planes[i]) value /= length;
    }
}

void extractFrustum(Engine& engine) {
    float projection[16], modelview[16];
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
    frustumFromMatrices(projection, modelview, engine.frustumPlanes);
}

int boxInFrustum(const FrustumPlanes& planes, const Box& corners) {
    // The corners must all be behind the same plane to reject the box. One that is outside but
    // straddles several planes is kept, so the test errs towards drawing. A corner exactly on a
    // plane counts as behind.
    for (const float* plane : planes) {
        bool allBehind = true;
        for (const float* corner : corners)
            if (distanceTo(plane, corner) > 0) {
                allBehind = false;
                break;
            }
        if (allBehind) return 0;
    }
    return 1;
}

int boxInFrustum(const Engine& engine, const Box& corners) {
    return boxInFrustum(engine.frustumPlanes, corners);
}

int pointInFrustum(const FrustumPlanes& planes, const float point[3]) {
    for (const float* plane : planes)
        if (distanceTo(plane, point) <= 0) return 0;
    return 1;
}

int pointInFrustum(const Engine& engine, const float point[3]) {
    return pointInFrustum(engine.frustumPlanes, point);
}

bool eyeToObjectSpace(const float modelview[16], const float eyePoint[4], float out[3]) {
    // modelview = [A t; 0 1] (column-major): the object point is A^-1 (v - w t), with the
    // inverse of A by its adjugate, so scales and mirrors come out right, not only rotations.
    auto a = [modelview](int row, int column) { return modelview[4 * column + row]; };
    float cofactor[3][3];
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column) {
            // Taking the next two indices cyclically builds the cofactor's sign in, so no separate
            // (-1)^(row + column) factor is needed.
            int r0 = (row + 1) % 3, r1 = (row + 2) % 3;
            int c0 = (column + 1) % 3, c1 = (column + 2) % 3;
            cofactor[row][column] = a(r0, c0) * a(r1, c1) - a(r0, c1) * a(r1, c0);
        }
    float determinant =
        a(0, 0) * cofactor[0][0] + a(0, 1) * cofactor[0][1] + a(0, 2) * cofactor[0][2];
    // Leaves before `out` is written, so callers must check the result before using the point.
    if (determinant == 0.0f || !std::isfinite(determinant)) return false;
    float v[3];
    // The translation is removed before the inverse is applied, scaled by w so that a direction
    // ignores it. For a scale of 2 and a translation of (0, 0, -10), the eye gives v = (0, 0, 10)
    // and ends at (0, 0, 5).
    for (int i = 0; i < 3; ++i) v[i] = eyePoint[i] - eyePoint[3] * modelview[12 + i];
    // A^-1 = transpose(cofactor) / det: row i of the inverse is column i of the cofactors.
    for (int i = 0; i < 3; ++i)
        out[i] =
            (cofactor[0][i] * v[0] + cofactor[1][i] * v[1] + cofactor[2][i] * v[2]) / determinant;
    return true;
}

bool eyeInObjectSpace(const float modelview[16], float eye[3]) {
    const float origin[4] = {0, 0, 0, 1};
    return eyeToObjectSpace(modelview, origin, eye);
}

void updateVisibility(SceneObject& object) {
    if (!object.engine) return;
    Engine& engine = *object.engine;
    // The eye comes from the matrix the object is drawn with, not from the camera position:
    // only that is right for eye-relative placements, draw scales and the scene scale.
    float modelview[16], eye[3];
    glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
    bool haveEye = eyeInObjectSpace(modelview, eye);
    // Without the view test the engine's planes may be left from another object; that is harmless
    // because selectVisibleFaces then doesn't read them.
    if (object.viewTest) extractFrustum(engine);
    selectVisibleFaces(object, engine.frustumPlanes, haveEye ? eye : nullptr);
}

void selectVisibleFaces(SceneObject& object, const FrustumPlanes& planes, const float eye[3]) {
    if (object.viewTest) {
        object.inView = static_cast<int16_t>(boxInFrustum(planes, object.localBox));
        // A culled object keeps its old lists: nothing of it is drawn this frame.
        if (!object.inView) return;
    } else {
        object.inView = 1;
    }
    for (MeshGroup& group : object.groups) {
        // With the view test off the full list is taken, back faces included.
        if (!object.viewTest) {
            group.inView = 1;
            for (MeshMaterial& material : group.materials) {
                material.visibleFaces = material.faces;  // same size after the first frame
                material.visibleCount = static_cast<int32_t>(material.faces.size() / 3);
            }
            continue;
        }
        group.inView = static_cast<int16_t>(boxInFrustum(planes, group.localBox));
        // A culled group keeps its old lists and counts, so its inView has to be checked before
        // they are used.
        if (!group.inView) continue;
        const float* vertices = group.vertices.data();
        for (MeshMaterial& material : group.materials) {
            // The smaller of the stated count and what the index list can hold: 10 indices give at
            // most 3 faces, which keeps the loop inside the list.
            int faceCount =
                std::min<int>(material.faceCount, static_cast<int>(material.faces.size() / 3));
            // Sized once; later frames reuse the storage.
            if (material.visibleFaces.size() < material.faces.size())
                material.visibleFaces.resize(material.faces.size());
            // One normal of three floats per face. If there are too few for all faces, the
            // back-face test is dropped for the whole material instead of running past the array.
            bool haveNormals = material.faceNormals.size() >= static_cast<size_t>(faceCount) * 3;
            const uint16_t* face = material.faces.data();
            const float* normal = material.faceNormals.data();
            uint16_t* out = material.visibleFaces.data();
            int kept = 0;
            for (int t = 0; t < faceCount; ++t, face += 3, normal += 3) {
                const float* p0 = vertices + 3 * face[0];
                // Back faces first: one dot product drops about half of a closed mesh.
                if (haveNormals && eye &&
                    normal[0] * (eye[0] - p0[0]) + normal[1] * (eye[1] - p0[1]) +
                            normal[2] * (eye[2] - p0[2]) <=
                        0)
                    continue;
                const float* p1 = vertices + 3 * face[1];
                const float* p2 = vertices + 3 * face[2];
                bool outside = false;
                // Same rule as for boxes: a triangle goes only when one plane has all three
                // vertices behind it, so one that crosses the view with every vertex outside
                // survives.
                for (const float* plane : planes)
                    if (distanceTo(plane, p0) <= 0 && distanceTo(plane, p1) <= 0 &&
                        distanceTo(plane, p2) <= 0) {
                        outside = true;
                        break;
                    }
                if (outside) continue;
                // Survivors are packed to the front in their original order. If faces 0 and 2 of
                // three pass, they fill indices 0 to 5 and the count is 2; entries beyond that are
                // stale, so the count, not the vector's size, bounds the list.
                out[3 * kept] = face[0];
                out[3 * kept + 1] = face[1];
                out[3 * kept + 2] = face[2];
                ++kept;
            }
            material.visibleCount = kept;
        }
    }
}
