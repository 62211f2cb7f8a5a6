// The sky box is drawn under a modelview of its own: the identity, the camera rotation about
// x, y and z, then the box's rotation. Neither the camera position nor the scene scale is
// applied, so the box stays centred on the eye and any size fits inside the far plane as long
// as its corners (halfSize x sqrt(3) away) do. Faces are wound clockwise as seen from inside
// and drawn with clockwise front faces and back-face culling.
#include "effects/skybox.h"

#include <GL/gl.h>

#include <string>

#include "engine/engine.h"
#include "textures/cube_map.h"
#include "textures/texture_table.h"

namespace {

struct SkyFaceCorners {
    float corners[4][3];  // in units of halfSize, in drawing order
};
// ORDER SkyFace. Texture coordinates (0,1), (1,1), (1,0), (0,0) go with the corners in order.
constexpr SkyFaceCorners kSkyFaces[kSkyFaceCount] = {
    {{{-1, 1, 1}, {1, 1, 1}, {1, 1, -1}, {-1, 1, -1}}},      // top, y = +a
    {{{-1, -1, -1}, {1, -1, -1}, {1, -1, 1}, {-1, -1, 1}}},  // bottom, y = -a
    {{{-1, 1, 1}, {-1, 1, -1}, {-1, -1, -1}, {-1, -1, 1}}},  // left, x = -a
    {{{1, 1, -1}, {1, 1, 1}, {1, -1, 1}, {1, -1, -1}}},      // right, x = +a
    {{{1, 1, 1}, {-1, 1, 1}, {-1, -1, 1}, {1, -1, 1}}},      // back, z = +a
    {{{-1, 1, -1}, {1, 1, -1}, {1, -1, -1}, {-1, -1, -1}}},  // front, z = -a
};
constexpr float kFaceTexCoords[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};

}  // namespace

Skybox* skyboxOf(Engine& engine) {
    return engine.collections.get<Skybox>(CollectionKind::Skybox, 0);
}

int createSkybox(Engine& engine) {
    if (skyboxOf(engine)) return 0;
    auto* skybox = new Skybox;
    skybox->engine = &engine;
    skybox->halfSize = static_cast<int32_t>(engine.farPlane) / 2;
    engine.collections.put(CollectionKind::Skybox, 0, skybox, releaseSkybox);
    return 1;
}

void releaseSkybox(Skybox* skybox) {
    delete skybox;
}

bool setSkyTextures(Skybox& skybox, const char* name) {
    int faces[kSkyFaceCount] = {};
    if (loadSkyFaces(*skybox.engine, name, faces) == 0) return false;
    for (int i = 0; i < kSkyFaceCount; ++i) skybox.faces[i] = static_cast<int16_t>(faces[i]);
    skybox.texture = skybox.faces[0];
    return true;
}

void drawSkybox(Skybox& skybox) {
    if (!skybox.active) return;
    const Engine& engine = *skybox.engine;
    glFrontFace(GL_CW);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glEnable(GL_TEXTURE_2D);
    glDisable(GL_FOG);
    glColor4fv(skybox.colour);

    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glRotatef(engine.cameraRotation[0], 1, 0, 0);
    glRotatef(engine.cameraRotation[1], 0, 1, 0);
    glRotatef(engine.cameraRotation[2], 0, 0, 1);
    glRotatef(skybox.rotation[0], 1, 0, 0);
    glRotatef(skybox.rotation[1], 0, 1, 0);
    glRotatef(skybox.rotation[2], 0, 0, 1);
    const float a = static_cast<float>(skybox.halfSize);
    for (int face = 0; face < kSkyFaceCount; ++face) {
        glBindTexture(GL_TEXTURE_2D, textureName(engine, skybox.faces[face]));
        glBegin(GL_QUADS);
        for (int k = 0; k < 4; ++k) {
            const float* corner = kSkyFaces[face].corners[k];
            glTexCoord2fv(kFaceTexCoords[k]);
            glVertex3f(corner[0] * a, corner[1] * a, corner[2] * a);
        }
        glEnd();
    }
    glPopMatrix();
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glFrontFace(GL_CCW);
}
