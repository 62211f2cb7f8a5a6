/*
 * Finds the object under the middle of the view by turning one depth-buffer sample back into a
 * scene point. keepPickingView stores the matrices and viewport in engine.pickingView while a
 * frame is drawn. pickCentre later has pointUnderCentre read them and compares the result with the
 * objects' world boxes, so an answer fits only the frame whose state was kept last.
 */
#include "motion/picking.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>

#include "engine/engine.h"
#include "objects/scene_object.h"
#include "platform/window.h"

void keepPickingView(Engine& engine) {
    PickingView& view = engine.pickingView;
    glGetFloatv(GL_MODELVIEW_MATRIX, view.modelview);
    glGetFloatv(GL_PROJECTION_MATRIX, view.projection);
    glGetIntegerv(GL_VIEWPORT, view.viewport);
}

namespace {

// Written as a negated inside test so that a NaN coordinate counts as outside. A box from 2 to 5
// on an axis accepts 1 to 6.
bool withinWidened(const WorldBounds& bounds, const double point[3]) {
    for (int axis = 0; axis < 3; ++axis)
        if (!(point[axis] >= bounds.min[axis] - 1.0 && point[axis] <= bounds.max[axis] + 1.0))
            return false;
    return true;
}

// The scene point under the centre of the kept viewport; false when there is none.
bool pointUnderCentre(Engine& engine, double point[3]) {
    const PickingView& view = engine.pickingView;
    const int32_t* viewport = view.viewport;
    if (viewport[2] <= 0 || viewport[3] <= 0) return false;
    if (!platform::makeCurrent(engine.window)) return false;
    GLfloat depth = 1.0f;
    glReadPixels(viewport[0] + viewport[2] / 2, viewport[1] + viewport[3] / 2, 1, 1,
                 GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    GLdouble modelview[16], projection[16];
    for (int i = 0; i < 16; ++i) {
        modelview[i] = view.modelview[i];
        projection[i] = view.projection[i];
    }
    // A width of 801 from x 0 samples pixel 400 and unprojects 400.5, that pixel's middle.
    const GLint glViewport[4] = {viewport[0], viewport[1], viewport[2], viewport[3]};
    if (gluUnProject(viewport[0] + viewport[2] * 0.5, viewport[1] + viewport[3] * 0.5, depth,
                     modelview, projection, glViewport, &point[0], &point[1],
                     &point[2]) != GL_TRUE)
        return false;
    return std::isfinite(point[0]) && std::isfinite(point[1]) && std::isfinite(point[2]);
}

}  // namespace

int pickCentre(Engine& engine) {
    if (!engine.glContext) return -1;
    double point[3];
    if (!pointUnderCentre(engine, point)) return -1;
    int count = objectCount(engine);
    for (int slot = 0; slot < count; ++slot) {
        const SceneObject* object = objectAt(engine, slot);
        if (object && object->active && object->inView && withinWidened(object->worldBounds, point))
            return slot;
    }
    return -1;
}
