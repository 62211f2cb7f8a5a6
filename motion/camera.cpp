/*
 * Turns script commands, orbit angles, keys and mouse drags into the stored camera translation and
 * rotation, and loads these into OpenGL. Changes of the camera end in the two store functions,
 * which also mark the objects dirty. The orbit takes its radius from the stored translation, so an
 * earlier move or position command sets its distance. The matrix follows only when
 * applyCameraTransform runs.
 */
#include "motion/camera.h"

#include <GL/gl.h>

#include <cmath>

#include "engine/engine.h"
#include "motion/collision.h"
#include "objects/scene_object.h"

namespace {
constexpr float kRadiansPerDegree = 3.14159265359f / 180.0f;
}  // namespace

void storeCameraTranslation(Engine& engine, const float translation[3]) {
    for (int axis = 0; axis < 3; ++axis) engine.cameraPosition[axis] = translation[axis];
    markObjectsDirty(engine);
}

void storeCameraRotation(Engine& engine, const float rotation[3]) {
    for (int axis = 0; axis < 3; ++axis) engine.cameraRotation[axis] = rotation[axis];
    markObjectsDirty(engine);
}

// Script eye (1, 2, 3) is stored as (-1, -2, 3). The stored value is the negated eye, so the eye
// stands at (1, 2, -3) in OpenGL axes: only z differs between the two.
void setCameraPosition(Engine& engine, float x, float y, float z) {
    const float stored[3] = {-x, -y, z};
    storeCameraTranslation(engine, stored);
}

void setCameraRotation(Engine& engine, float x, float y, float z) {
    const float stored[3] = {-x, y, z};
    storeCameraRotation(engine, stored);
}

void setCameraPose(Engine& engine, const float position[3], const float rotation[3]) {
    setCameraPosition(engine, position[0], position[1], position[2]);
    setCameraRotation(engine, rotation[0], rotation[1], rotation[2]);
}

// The 90 makes yaw 0 face along z: the stored yaw of 90 gives translation (0, 0, -radius) and a
// camera yaw of 90 - 90 = 0.
void setOrbit(Engine& engine, float yaw, float pitch) {
    engine.orbit[1] = yaw + 90.0f;
    engine.orbit[0] = pitch;
    updateOrbit(engine);
}

// The stored yaw already carries the 90 degrees from setOrbit, so steps are added as they are.
void spinOrbit(Engine& engine, float yawStep, float pitchStep) {
    engine.orbit[1] += yawStep;
    engine.orbit[0] += pitchStep;
    updateOrbit(engine);
}

void updateOrbit(Engine& engine) {
    const float* t = engine.cameraPosition;
    // Read before the store below overwrites the translation that t points to. An eye at the
    // origin has radius 0 and stays there.
    float radius = std::sqrt(t[0] * t[0] + t[1] * t[1] + t[2] * t[2]);
    engine.orbit[2] = radius;
    float pitch = engine.orbit[0] * kRadiansPerDegree;
    float yaw = engine.orbit[1] * kRadiansPerDegree;
    const float translation[3] = {std::cos(yaw) * std::cos(pitch) * radius,
                                  std::sin(pitch) * radius,
                                  -(std::sin(yaw) * std::cos(pitch) * radius)};
    // Opposite angles bring the origin back to the view axis. With radius 10, pitch 30 and stored
    // yaw 90, the translation is (0, 5, -8.66), and turning it by -30 about x gives (0, 0, -10).
    // Roll is reset.
    const float rotation[3] = {-engine.orbit[0], 90.0f - engine.orbit[1], 0.0f};
    storeCameraTranslation(engine, translation);
    storeCameraRotation(engine, rotation);
}

namespace {
// One walking step along the view direction; `direction` +1 forward, -1 backward.
void walk(Engine& engine, float direction) {
    float pitch = engine.cameraRotation[0] * kRadiansPerDegree;
    float yaw = engine.cameraRotation[1] * kRadiansPerDegree;
    float step = engine.keyStep * direction;
    const float* old = engine.cameraPosition;
    // At zero angles a forward step of 2 takes the stored z from -10 to -8, so the eye goes from
    // 10 to 8. The cosine applies even without verticalMove: at pitch 60 the walk covers half a
    // step.
    float moved[3] = {old[0] - std::sin(yaw) * step * std::cos(pitch), old[1],
                      old[2] + std::cos(yaw) * step * std::cos(pitch)};
    if (engine.verticalMove) moved[1] += step * std::sin(pitch);
    // Corrects `moved` in place. `old` points at the live camera translation, so the store has to
    // come last.
    if (engine.collisions) collideCamera(engine, moved, old);
    storeCameraTranslation(engine, moved);
}

void turn(Engine& engine, float degrees) {
    float rotation[3] = {engine.cameraRotation[0], engine.cameraRotation[1] + degrees,
                         engine.cameraRotation[2]};
    storeCameraRotation(engine, rotation);
}
}  // namespace

void moveCameraByKey(Engine& engine, int code) {
    if (!engine.running || !engine.mouseCamera) return;
    // The code in keyDown walks forward and the one in keyUp backward. If two settings share a
    // code, the first match wins.
    if (code == engine.keyDown)
        walk(engine, 1.0f);
    else if (code == engine.keyUp)
        walk(engine, -1.0f);
    else if (code == engine.keyRight)
        turn(engine, engine.mouseStep);
    else if (code == engine.keyLeft)
        turn(engine, -engine.mouseStep);
}

void cameraDrag(Engine& engine) {
    int x = engine.mouseX, y = engine.mouseY;
    int previousX = engine.mousePrevX, previousY = engine.mousePrevY;
    if (x == previousX && y == previousY) return;
    float step = engine.mouseStep;
    float dx = static_cast<float>(x - previousX), dy = static_cast<float>(y - previousY);
    if (engine.dragTarget == kDragOrbit) {
        // The minus signs match the camera drag below, because updateOrbit negates both angles: a
        // dx of 10 at step 0.5 lowers the orbit yaw by 5 and raises the camera yaw by 5.
        if (x != previousX) spinOrbit(engine, -dx * step, 0.0f);
        if (y != previousY) spinOrbit(engine, 0.0f, -dy * step);
    } else if (engine.dragTarget == kDragCamera) {
        float rotation[3] = {engine.cameraRotation[0] + dy * step,
                             engine.cameraRotation[1] + dx * step, engine.cameraRotation[2]};
        storeCameraRotation(engine, rotation);
    } else if (SceneObject* object = objectAt(engine, engine.dragTarget)) {
        // Any other target names an object entry; one outside the entries names none.
        object->rotation[0] += dy * step;
        object->rotation[1] += dx * step;
        // Has to follow the new angles, since the world boxes that walking collides with are kept
        // up to date here.
        updateTransform(*object);
        object->dirty = 1;
    }
    // Advanced even when the target names no object, so that movement is not applied later in one
    // jump.
    engine.mousePrevX = engine.mouseX;
    engine.mousePrevY = engine.mouseY;
}

void applyCameraTransform(Engine& e) {
    // Each call multiplies on the right, so a vertex meets them in reverse: translation, rotation
    // about z, y and x, then scale.
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glScalef(e.sceneScale[0], e.sceneScale[1], e.sceneScale[2]);
    glRotatef(e.cameraRotation[0], 1, 0, 0);
    glRotatef(e.cameraRotation[1], 0, 1, 0);
    glRotatef(e.cameraRotation[2], 0, 0, 1);
    glTranslatef(e.cameraPosition[0], e.cameraPosition[1], e.cameraPosition[2]);
    glGetFloatv(GL_MODELVIEW_MATRIX, e.cameraMatrix);
}
