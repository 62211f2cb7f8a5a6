// The demo scene's generated models as committed in demo/Data: no degenerate triangle, and
// curved surfaces carry their own unit normals, so the two copies of a seam vertex agree and
// neither a seam nor specks at the poles show under smooth lighting.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "objects/model_files.h"

namespace {

float length(const float* v) {
    return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

TEST(DemoModels, HaveNoDegenerateTrianglesAndSmoothSeams) {
    struct Case {
        const char* name;
        bool curved;  // every vertex normal is the surface's: copies at one point agree
        bool sphere;  // the normal is the direction from the centre
    };
    const Case cases[] = {
        {"floor", false, false}, {"crate", false, false}, {"orb", true, true},
        {"ring", true, false},   {"lamp", true, true},   {"pond", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SceneObject object;
        ModelReadOptions options;
        std::string path = std::string(VELORIN_SOURCE_DIR) + "/demo/Data/" + c.name + ".gfx";
        ASSERT_EQ(readModelCache(object, path, options), 1) << options.failure;
        for (const MeshGroup& group : object.groups) {
            const float* vertices = group.vertices.data();
            const float* normals = group.normals.data();
            int degenerate = 0;
            for (const MeshMaterial& material : group.materials) {
                for (int t = 0; t < material.faceCount; ++t) {
                    const float* p[3];
                    for (int k = 0; k < 3; ++k) p[k] = vertices + material.faces[t * 3 + k] * 3;
                    float e1[3], e2[3];
                    for (int a = 0; a < 3; ++a)
                        e1[a] = p[1][a] - p[0][a], e2[a] = p[2][a] - p[0][a];
                    float cross[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                                      e1[0] * e2[1] - e1[1] * e2[0]};
                    if (length(cross) < 1e-5f) ++degenerate;
                }
            }
            EXPECT_EQ(degenerate, 0) << "zero-area triangles";
            if (!c.curved) continue;
            int notUnit = 0, offCentre = 0, seamBreaks = 0;
            for (int v = 0; v < group.vertexCount; ++v) {
                const float* n = normals + v * 3;
                if (std::fabs(length(n) - 1) > 1e-4f) ++notUnit;
                if (c.sphere) {
                    const float* p = vertices + v * 3;
                    float r = length(p);
                    for (int a = 0; a < 3; ++a)
                        if (std::fabs(p[a] / r - n[a]) > 1e-4f) ++offCentre;
                }
                for (int w = v + 1; w < group.vertexCount; ++w) {
                    const float* p = vertices + v * 3;
                    const float* q = vertices + w * 3;
                    float gap[3] = {p[0] - q[0], p[1] - q[1], p[2] - q[2]};
                    const float* m = normals + w * 3;
                    float turn[3] = {n[0] - m[0], n[1] - m[1], n[2] - m[2]};
                    if (length(gap) < 1e-4f && length(turn) > 1e-4f) ++seamBreaks;
                }
            }
            EXPECT_EQ(notUnit, 0) << "normals that are not unit length";
            EXPECT_EQ(offCentre, 0) << "sphere normals off the radius";
            EXPECT_EQ(seamBreaks, 0) << "copies of one point with different normals";
        }
    }
}

}  // namespace
