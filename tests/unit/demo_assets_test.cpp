// The demo scene's generated assets as committed in demo/Data: no degenerate triangle, and
// curved surfaces carry their own unit normals, so the two copies of a seam vertex agree and
// neither a seam nor specks at the poles show under smooth lighting. The caption's sign fits
// the title the engine lays out with the demo's own font.
#include <FreeImage.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "effects/caption.h"
#include "effects/caption_style.h"
#include "effects/pango/caption_layout.h"
#include "effects/text.h"
#include "objects/model_files.h"

namespace {

// Reads the committed demo files through the engine's own readers and checks them by measurement.
// The model test walks every group of every listed model and counts faults, so one expectation
// sums up a whole group. The caption test parses the font descriptor, loads the font image through
// readAlpha, composes the title into a coverage image and checks that result before comparing it
// with the committed texture and the proportions of the sign model. Files are found through
// VELORIN_SOURCE_DIR, so the source tree must be present at run time, whatever the working
// directory.
float length(const float* v) {
    return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

TEST(DemoModels, HaveNoDegenerateTrianglesAndSmoothSeams) {
    // The sphere flag counts only together with curved, because flat models leave the group loop
    // before any normal is checked. The ring is curved without being a sphere: its normals do not
    // point away from the model's centre.
    struct Case {
        const char* name;
        bool curved;  // every vertex normal is the surface's: copies at one point agree
        bool sphere;  // the normal is the direction from the centre
    };
    const Case cases[] = {
        {"floor", false, false}, {"crate", false, false}, {"orb", true, true},
        {"ring", true, false},   {"lamp", true, true},   {"pond", false, false},
        {"caption", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SceneObject object;
        ModelReadOptions options;
        std::string path = std::string(VELORIN_SOURCE_DIR) + "/demo/Data/" + c.name + ".gfx";
        // The assertion ends the whole test at the first model that cannot be read, so the models
        // after it in the table go unchecked in that run.
        ASSERT_EQ(readModelCache(object, path, options), 1) << options.failure;
        for (const MeshGroup& group : object.groups) {
            const float* vertices = group.vertices.data();
            const float* normals = group.normals.data();
            int degenerate = 0;
            for (const MeshMaterial& material : group.materials) {
                for (int t = 0; t < material.faceCount; ++t) {
                    const float* p[3];
                    // Faces hold three vertex indices per triangle and vertices three floats per
                    // point. Corner 1 of triangle 2 is faces[7]; if that holds 10, p[1] points at
                    // float 30.
                    for (int k = 0; k < 3; ++k) p[k] = vertices + material.faces[t * 3 + k] * 3;
                    float e1[3], e2[3];
                    for (int a = 0; a < 3; ++a)
                        e1[a] = p[1][a] - p[0][a], e2[a] = p[2][a] - p[0][a];
                    float cross[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                                      e1[0] * e2[1] - e1[1] * e2[0]};
                    // The cross product of two edges is twice the triangle's area, so the limit
                    // means an area of 5e-6. It catches repeated corners as well as three distinct
                    // points on one line.
                    if (length(cross) < 1e-5f) ++degenerate;
                }
            }
            EXPECT_EQ(degenerate, 0) << "zero-area triangles";
            // Flat models stop here: at a hard edge, copies of one point may rightly carry the
            // different normals of their faces.
            if (!c.curved) continue;
            int notUnit = 0, offCentre = 0, seamBreaks = 0;
            for (int v = 0; v < group.vertexCount; ++v) {
                const float* n = normals + v * 3;
                if (std::fabs(length(n) - 1) > 1e-4f) ++notUnit;
                if (c.sphere) {
                    const float* p = vertices + v * 3;
                    // The sphere's centre is the model's origin, so a position divided by its own
                    // length is the expected normal: (0, 2, 0) gives (0, 1, 0). Components are
                    // counted, so one bad vertex can add up to three.
                    float r = length(p);
                    for (int a = 0; a < 3; ++a)
                        if (std::fabs(p[a] / r - n[a]) > 1e-4f) ++offCentre;
                }
                // Starting at v + 1 takes each pair once and never compares a vertex with itself.
                // The cost grows with the square of the vertex count.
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

const std::string kDemo = std::string(VELORIN_SOURCE_DIR) + "/demo/Data/";

TEST(DemoCaption, TheTitleLaidOutInItsStyleFitsItsSign) {
    std::ifstream titleFile(kDemo + "title.txt", std::ios::binary);
    std::string title((std::istreambuf_iterator<char>(titleFile)),
                      std::istreambuf_iterator<char>());
    EXPECT_EQ(title, "Velorin Engine 2.02\n");
    std::ifstream styleFile(kDemo + "title.style", std::ios::binary);
    std::string styleText((std::istreambuf_iterator<char>(styleFile)),
                          std::istreambuf_iterator<char>());
    CaptionStyle style;
    std::vector<std::string> problems;
    readCaptionStyle(styleText, "title.style", style, problems);
    EXPECT_TRUE(problems.empty()) << problems[0];
    CaptionRaster caption;
    std::string error;
    ASSERT_TRUE(layoutCaptionBytes(title, CaptionSource::Text, style, kDemo, kCaptionEdgeLimit,
                                   caption, error))
        << error;
    EXPECT_TRUE(caption.notes.empty());

    // Ink in every eighth of the image's width (no glyph lost, none piled on another).
    int inkByEighth[8] = {};
    for (int y = 0; y < caption.height; ++y) {
        for (int x = 0; x < caption.width; ++x) {
            if (caption.rgba[(y * caption.width + x) * 4 + 3] > 0) ++inkByEighth[x * 8 / caption.width];
        }
    }
    for (int eighth = 0; eighth < 8; ++eighth) EXPECT_GT(inkByEighth[eighth], 20) << eighth;

    // The sign has the caption's proportions, so the letters keep theirs, and its material
    // names the caption, which the script loads before it.
    SceneObject sign;
    ModelReadOptions options;
    ASSERT_EQ(readModelCache(sign, kDemo + "caption.gfx", options), 1) << options.failure;
    const std::vector<float>& v = sign.groups[0].vertices;
    float minX = v[0], maxX = v[0], minY = v[1], maxY = v[1];
    for (std::size_t i = 0; i < v.size(); i += 3) {
        minX = std::min(minX, v[i]), maxX = std::max(maxX, v[i]);
        minY = std::min(minY, v[i + 1]), maxY = std::max(maxY, v[i + 1]);
    }
    EXPECT_NEAR((maxX - minX) / (maxY - minY), float(caption.width) / caption.height, 1e-3f);
    EXPECT_EQ(sign.groups[0].materials[0].textureName, "title");
    std::ifstream scriptFile(kDemo + "script.txt", std::ios::binary);
    std::string script((std::istreambuf_iterator<char>(scriptFile)),
                       std::istreambuf_iterator<char>());
    std::size_t captionAt = script.find("load (\"caption\")");
    std::size_t titleAt = script.find("load (\"title\")");
    ASSERT_NE(captionAt, std::string::npos);
    EXPECT_LT(titleAt, captionAt);
}

}  // namespace
