// The view: viewport and projection, linear fog whose colour is always the background colour,
// and the clear colour, kept in step with the Engine's settings. Each change marks every
// object dirty, since what an object keeps per view (a shadow volume) no longer fits.
#include "motion/view.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>

#include "engine/engine.h"
#include "engine/extensions.h"
#include "objects/scene_object.h"
#include "platform/window.h"

// A field of view of 0 becomes 60 degrees and a near distance below 1 becomes 1; the far distance
// is stored as given. Without a GL context only the settings change. With one, the modelview
// matrix ends as the identity, so a camera transform loaded earlier has to be loaded again.
void setProjection(Engine& engine, float fov, float nearDistance, float farDistance) {
    engine.fieldOfView = fov == 0.0f ? 60.0f : fov;
    engine.nearPlane = nearDistance < 1.0f ? 1.0f : nearDistance;
    engine.farPlane = farDistance;
    if (engine.glContext) {
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        float aspect = static_cast<float>(engine.viewWidth) /
                       static_cast<float>(engine.viewHeight > 0 ? engine.viewHeight : 1);
        gluPerspective(engine.fieldOfView, aspect, engine.nearPlane, engine.farPlane);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
    }
    markObjectsDirty(engine);
}

// If either dimension is -1, both come from the client area; a fullscreen window keeps its stored
// size instead. The size has to be stored before applyView, which builds the projection from
// engine.viewWidth and viewHeight.
void resize(Engine& engine, float aspect, int32_t width, int32_t height) {
    if (engine.glContext) platform::makeCurrent(engine.window);
    if (width != -1 && height != -1) {
        engine.viewWidth = static_cast<int16_t>(width);
        engine.viewHeight = static_cast<int16_t>(height);
    } else if (!engine.fullscreenWindow && engine.window) {
        int w = 0, h = 0;
        platform::clientSize(engine.window, w, h);
        engine.viewWidth = static_cast<int16_t>(w);
        engine.viewHeight = static_cast<int16_t>(h);
    }
    if (engine.glContext) {
        applyView(engine, aspect, engine.viewWidth, engine.viewHeight);
        // Read back rather than copied, because GL silently clamps a viewport to its own maximum
        // size.
        glGetIntegerv(GL_VIEWPORT, engine.viewport);
    }
    markObjectsDirty(engine);
}

void applyView(const Engine& engine, float aspect, int32_t width, int32_t height) {
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    if (engine.orthographic) {
        // y grows downwards: the origin is the top-left corner of the view
        glOrtho(0, engine.viewWidth, engine.viewHeight, 0, engine.nearPlane, engine.farPlane);
    } else {
        // The automatic ratio ignores the width and height passed in: a 256 x 256 pass of an 800 x
        // 600 view still projects at 1.333.
        double ratio = aspect != 0.0f
                           ? aspect
                           : static_cast<double>(engine.viewWidth) /
                                 static_cast<double>(engine.viewHeight > 0 ? engine.viewHeight : 1);
        gluPerspective(engine.fieldOfView, ratio, engine.nearPlane, engine.farPlane);
    }
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void applyFog(Engine& engine) {
    setProjection(engine, engine.fieldOfView, engine.nearPlane, engine.farPlane);
    const float* c = engine.backgroundColor;
    // Equal distances mean no fog; the linear formula divides by end minus start, which would be 0
    // here.
    if (engine.fogStart == engine.fogEnd) {
        engine.fogOn = 0;
        if (engine.glContext) glDisable(GL_FOG);
    } else {
        engine.fogOn = 1;
        if (engine.glContext) {
            GLfloat fogColor[4] = {c[0], c[1], c[2], 0.0f};
            glFogi(GL_FOG_MODE, GL_LINEAR);
            glFogf(GL_FOG_DENSITY, 0.035f);
            glFogfv(GL_FOG_COLOR, fogColor);
            glHint(GL_FOG_HINT, GL_NICEST);
            const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
            engine.fogBySignedDepth =
                extensions && hasExtension(extensions, "GL_NV_fog_distance") ? 1 : 0;
            if (engine.fogBySignedDepth) glFogi(GL_FOG_DISTANCE_MODE_NV, GL_EYE_PLANE);
            // Has to come after fogBySignedDepth is set, since the sign of the range depends on
            // it.
            setFogRange(engine, false);
            glEnable(GL_FOG);
        }
    }
    if (engine.glContext) {
        glClearColor(c[0], c[1], c[2], 0.0f);
        glClearStencil(0);
    }
}

// With a range of 10 to 100, a point 55 in front of the eye has signed depth -55. The negated
// range gives (-100 + 55) / (-100 + 10) = 0.5, the same factor as (100 - 55) / (100 - 10) for a
// positive distance.
void setFogRange(const Engine& engine, bool programFogCoordinate) {
    float sign = engine.fogBySignedDepth && !programFogCoordinate ? -1.0f : 1.0f;
    glFogf(GL_FOG_START, sign * engine.fogStart);
    glFogf(GL_FOG_END, sign * engine.fogEnd);
}

void setBackgroundColor(Engine& engine, float r, float g, float b, float a) {
    engine.backgroundColor[0] = r;
    engine.backgroundColor[1] = g;
    engine.backgroundColor[2] = b;
    engine.backgroundColor[3] = a;
    if (engine.glContext) glClearColor(r, g, b, a);
    // applyFog reads the fog colour from engine.backgroundColor, so the new colour must already be
    // stored. This path also reloads the projection and marks the objects dirty; with fog off
    // neither happens.
    if (engine.fogOn) applyFog(engine);
}

void setFogColor(Engine& engine, float r, float g, float b) {
    setBackgroundColor(engine, r, g, b, 0.0f);
}

void takeWindowResize(Engine& engine) {
    if (!engine.glContext) return;
    glFlush();
    resize(engine, 0, -1, -1);
}
