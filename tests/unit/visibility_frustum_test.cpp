// Frustum planes, box and point tests, and the CPU culling that fills visibleFaces, on
// matrices and meshes built in the test (no window).
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "objects/scene_object.h"
#include "objects/visibility.h"

namespace {

const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// gluPerspective(fovy, aspect, near, far), column-major.
std::vector<float> perspective(float fovy, float aspect, float nearPlane, float farPlane) {
    float f = 1.0f / std::tan(fovy * 3.14159265f / 360.0f);
    std::vector<float> m(16, 0.0f);
    m[0] = f / aspect;
    m[5] = f;
    m[10] = (farPlane + nearPlane) / (nearPlane - farPlane);
    m[11] = -1;
    m[14] = 2 * farPlane * nearPlane / (nearPlane - farPlane);
    return m;
}

struct PointCase {
    float point[3];
    int inside;
};

TEST(Frustum, ClipCubePlanesAreStrictAndNormalised) {
    FrustumPlanes planes;
    frustumFromMatrices(kIdentity, kIdentity, planes);
    for (const float* plane : planes)
        EXPECT_NEAR(std::sqrt(plane[0] * plane[0] + plane[1] * plane[1] + plane[2] * plane[2]), 1,
                    1e-6);
    // Right, left, bottom, top, far, near, in that order.
    const float normals[6][3] = {{-1, 0, 0}, {1, 0, 0},  {0, 1, 0},
                                 {0, -1, 0}, {0, 0, -1}, {0, 0, 1}};
    for (int i = 0; i < 6; ++i)
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(planes[i][k], normals[i][k], 1e-6) << i;

    const PointCase cases[] = {
        {{0, 0, 0}, 1},     {{0.99f, 0, 0}, 1}, {{1, 0, 0}, 0},  // on the plane: not in front
        {{-1.5f, 0, 0}, 0}, {{0, 1.5f, 0}, 0},  {{0, -1.5f, 0}, 0},
        {{0, 0, 1.5f}, 0},  {{0, 0, -1.5f}, 0},
    };
    for (const PointCase& c : cases)
        EXPECT_EQ(pointInFrustum(planes, c.point), c.inside)
            << c.point[0] << ", " << c.point[1] << ", " << c.point[2];
}

TEST(Frustum, PerspectivePlanesFollowTheModelview) {
    std::vector<float> projection = perspective(40, 1.5f, 1, 8000);
    FrustumPlanes planes;
    frustumFromMatrices(projection.data(), kIdentity, planes);
    const PointCase cases[] = {
        {{0, 0, -10}, 1}, {{0, 0, -0.5f}, 0}, {{0, 0, -9000}, 0},  {{0, 0, 10}, 0},
        {{5, 0, -10}, 1}, {{6, 0, -10}, 0},   {{0, 3.5f, -10}, 1}, {{0, 3.8f, -10}, 0},
    };
    for (const PointCase& c : cases)
        EXPECT_EQ(pointInFrustum(planes, c.point), c.inside)
            << c.point[0] << ", " << c.point[1] << ", " << c.point[2];

    // The same planes with the object moved 100 along x: they come out in object space.
    float moved[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 100, 0, 0, 1};
    frustumFromMatrices(projection.data(), moved, planes);
    const float there[3] = {-100, 0, -10};
    const float here[3] = {0, 0, -10};
    EXPECT_EQ(pointInFrustum(planes, there), 1);
    EXPECT_EQ(pointInFrustum(planes, here), 0);
}

void setBox(Box& box, float x0, float x1, float y0, float y1, float z0, float z1) {
    const float corners[8][3] = {{x0, y1, z1}, {x1, y1, z1}, {x1, y0, z1}, {x0, y0, z1},
                                 {x0, y1, z0}, {x1, y1, z0}, {x1, y0, z0}, {x0, y0, z0}};
    for (int k = 0; k < 8; ++k)
        for (int i = 0; i < 3; ++i) box[k][i] = corners[k][i];
}

TEST(Frustum, BoxIsCulledOnlyWhenAllCornersLieBehindOnePlane) {
    FrustumPlanes planes;
    frustumFromMatrices(kIdentity, kIdentity, planes);
    struct BoxCase {
        float bounds[6];
        int inside;
    } cases[] = {
        {{-0.5f, 0.5f, -0.5f, 0.5f, -0.5f, 0.5f}, 1},  // inside
        {{0.5f, 3, -0.5f, 0.5f, -0.5f, 0.5f}, 1},      // straddles the right plane
        {{-9, 9, -9, 9, -9, 9}, 1},                    // encloses the frustum
        {{1, 3, -0.5f, 0.5f, -0.5f, 0.5f}, 0},         // right of it, touching
        {{-0.5f, 0.5f, -3, -2, -0.5f, 0.5f}, 0},       // below it
    };
    for (const BoxCase& c : cases) {
        Box box;
        setBox(box, c.bounds[0], c.bounds[1], c.bounds[2], c.bounds[3], c.bounds[4], c.bounds[5]);
        EXPECT_EQ(boxInFrustum(planes, box), c.inside) << c.bounds[0] << " " << c.bounds[2];
    }
}

// One group, one material: triangles given as vertex triples; normals and boxes computed.
SceneObject meshOf(const std::vector<std::vector<float>>& triangles, int32_t frontFace) {
    SceneObject object;
    object.frontFace = frontFace;
    MeshGroup group;
    MeshMaterial material;
    for (const auto& triangle : triangles) {
        for (int corner = 0; corner < 3; ++corner) {
            material.faces.push_back(uint16_t(group.vertices.size() / 3));
            group.vertices.insert(group.vertices.end(), triangle.begin() + 3 * corner,
                                  triangle.begin() + 3 * corner + 3);
            group.texCoords.insert(group.texCoords.end(), {0, 0});
        }
    }
    group.vertexCount = group.texCoordCount = int32_t(group.vertices.size() / 3);
    material.faceCount = int32_t(triangles.size());
    group.materials.push_back(material);
    group.materialCount = 1;
    object.groups.push_back(group);
    object.groupCount = 1;
    computeBounds(object);
    computeNormals(object);
    return object;
}

std::vector<uint16_t> visibleOf(const SceneObject& object) {
    const MeshMaterial& material = object.groups[0].materials[0];
    return {material.visibleFaces.begin(),
            material.visibleFaces.begin() + 3 * material.visibleCount};
}

// Triangles in a clip cube seen from an eye at +z: 0 faces the eye, 1 faces away, 2 lies left
// of the cube entirely, 3 straddles the left plane and faces the eye.
const std::vector<std::vector<float>> kTriangles = {
    {-0.5f, -0.5f, 0, 0.5f, -0.5f, 0, 0, 0.5f, 0},
    {-0.5f, -0.5f, 0, 0, 0.5f, 0, 0.5f, -0.5f, 0},
    {-4, -0.5f, 0, -2, -0.5f, 0, -3, 0.5f, 0},
    {-3, -0.5f, 0, 0, -0.5f, 0, -1, 0.5f, 0},
};

class VisibleFaces : public ::testing::TestWithParam<int32_t> {};

// The CPU test drops back faces whatever the object's cull mode says.
TEST_P(VisibleFaces, KeepsFrontFacingTrianglesInsideTheFrustumInFaceOrder) {
    SceneObject object = meshOf(kTriangles, GetParam());
    FrustumPlanes planes;
    frustumFromMatrices(kIdentity, kIdentity, planes);
    const float eye[3] = {0, 0, 5};
    selectVisibleFaces(object, planes, eye);
    EXPECT_EQ(object.inView, 1);
    EXPECT_EQ(object.groups[0].inView, 1);
    // With GL_CW the stored normals are flipped: the triangle wound the other way is the front.
    std::vector<uint16_t> expected = GetParam() == kFrontFaceCw
                                         ? std::vector<uint16_t>{3, 4, 5}
                                         : std::vector<uint16_t>{0, 1, 2, 9, 10, 11};
    EXPECT_EQ(visibleOf(object), expected);
}
INSTANTIATE_TEST_SUITE_P(CullModes, VisibleFaces,
                         ::testing::Values(kFrontFaceCcw, kFrontFaceCw, kFrontFaceNoCulling));

TEST(VisibleFacesWithoutTest, EveryTriangleIsKeptAndEveryGroupIsInView) {
    SceneObject object = meshOf(kTriangles, kFrontFaceCcw);
    object.viewTest = 0;
    FrustumPlanes planes;
    frustumFromMatrices(kIdentity, kIdentity, planes);
    const float eye[3] = {0, 0, 5};
    selectVisibleFaces(object, planes, eye);
    EXPECT_EQ(object.inView, 1);
    EXPECT_EQ(object.groups[0].inView, 1);
    EXPECT_EQ(visibleOf(object), object.groups[0].materials[0].faces);
}

TEST(VisibleFacesOutOfView, CulledObjectKeepsItsOldLists) {
    SceneObject object = meshOf(kTriangles, kFrontFaceCcw);
    FrustumPlanes planes;
    frustumFromMatrices(kIdentity, kIdentity, planes);
    const float eye[3] = {0, 0, 5};
    selectVisibleFaces(object, planes, eye);
    std::vector<uint16_t> before = visibleOf(object);
    // Moved far right of the frustum: the object box fails, nothing else is touched.
    float moved[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 50, 0, 0, 1};
    frustumFromMatrices(kIdentity, moved, planes);
    selectVisibleFaces(object, planes, eye);
    EXPECT_EQ(object.inView, 0);
    EXPECT_EQ(visibleOf(object), before);
}

// Column-major product a x b.
std::vector<float> multiply(const std::vector<float>& a, const std::vector<float>& b) {
    std::vector<float> m(16, 0.0f);
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row)
            for (int k = 0; k < 4; ++k) m[row + 4 * column] += a[row + 4 * k] * b[k + 4 * column];
    return m;
}

// An affine modelview as the engine builds them: translation, rotations and a scale each.
std::vector<float> randomModelview(std::mt19937& random) {
    std::uniform_real_distribution<float> offset(-50, 50), angle(-3.1f, 3.1f), scale(0.2f, 5);
    auto rotation = [&](int axis) {
        float c = std::cos(angle(random)), s = std::sin(angle(random));
        std::vector<float> m(kIdentity, kIdentity + 16);
        int i = (axis + 1) % 3, j = (axis + 2) % 3;
        m[i + 4 * i] = c;
        m[j + 4 * j] = c;
        m[j + 4 * i] = s;
        m[i + 4 * j] = -s;
        return m;
    };
    std::vector<float> translate(kIdentity, kIdentity + 16), scaled(kIdentity, kIdentity + 16);
    for (int i = 0; i < 3; ++i) translate[12 + i] = offset(random);
    for (int i = 0; i < 3; ++i) scaled[5 * i] = scale(random) * (random() % 5 == 0 ? -1 : 1);
    return multiply(multiply(multiply(translate, rotation(0)), multiply(rotation(1), rotation(2))),
                    scaled);
}

// The reference: whatever the matrix, it must map the object-space eye back onto the origin of
// eye space, and an object-space light back onto the light.
TEST(EyeInObjectSpace, InvertsTheModelviewOfEveryPlacementAndScale) {
    std::mt19937 random(7);
    for (int trial = 0; trial < 200; ++trial) {
        std::vector<float> m = randomModelview(random);
        const float light[4] = {3, -4, 12, trial % 2 == 0 ? 1.0f : 0.0f};
        float eye[3], inObject[3];
        ASSERT_TRUE(eyeInObjectSpace(m.data(), eye));
        ASSERT_TRUE(eyeToObjectSpace(m.data(), light, inObject));
        for (int row = 0; row < 3; ++row) {
            float origin = m[12 + row], back = light[3] * m[12 + row];
            for (int k = 0; k < 3; ++k) {
                origin += m[row + 4 * k] * eye[k];
                back += m[row + 4 * k] * inObject[k];
            }
            EXPECT_NEAR(origin, 0, 1e-3) << "trial " << trial;
            EXPECT_NEAR(back, light[row], 1e-3) << "trial " << trial;
        }
    }
}

// An object fixed to the eye 12 units ahead (placement 1 with the camera moved 40 to the side
// cancels to a plain translation): the eye lies straight in front of it, not off to the side
// where the camera position would put it.
TEST(EyeInObjectSpace, EyeRelativeObjectSeesTheEyeAhead) {
    const float fixedAhead[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -12, 1};
    float eye[3];
    ASSERT_TRUE(eyeInObjectSpace(fixedAhead, eye));
    EXPECT_NEAR(eye[0], 0, 1e-5);
    EXPECT_NEAR(eye[1], 0, 1e-5);
    EXPECT_NEAR(eye[2], 12, 1e-5);
    const float flattened[16] = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, -12, 1};
    EXPECT_FALSE(eyeInObjectSpace(flattened, eye)) << "a zero scale has no inverse";
}

// A singular modelview gives no eye: back faces are then kept rather than guessed.
TEST(VisibleFacesWithoutEye, KeepsBackFaces) {
    SceneObject object = meshOf(kTriangles, kFrontFaceCcw);
    FrustumPlanes planes;
    frustumFromMatrices(kIdentity, kIdentity, planes);
    selectVisibleFaces(object, planes, nullptr);
    EXPECT_EQ(visibleOf(object), (std::vector<uint16_t>{0, 1, 2, 3, 4, 5, 9, 10, 11}));
}

}  // namespace
