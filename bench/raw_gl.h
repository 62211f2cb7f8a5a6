// The plain-GL yardstick of the off-screen and full-screen benchmarks (render_to_texture_bench,
// post_effects_bench): what a program written straight against OpenGL 1.x does for the same
// picture, calling nothing of the engine.
//
// RawScene copies, once, where the meshes of bench/bench_scene.h keep their arrays and where
// they stand; a view is then set with gluPerspective and glRotate/glTranslate, every mesh whose
// bounding sphere touches the frustum is drawn with client arrays and one glDrawElements over
// all its faces (GL clips and culls the rest), and the effects' images are made of textured
// quads in glBegin/glEnd and glCopyTexSubImage2D copies. The meshes are not rotated, so one
// translate places each. Needs a current GL context.
#pragma once
#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace rawgl {

struct Mesh {
    const float* vertices = nullptr;
    const float* texCoords = nullptr;
    const float* normals = nullptr;
    const uint16_t* indices = nullptr;
    int indexCount = 0;
    float position[3] = {0, 0, 0};
    float centre[3] = {0, 0, 0};  // of the bounding sphere, in the mesh's own frame
    float radius = 0;
    float colour[4] = {1, 1, 1, 1};
    GLuint texture = 0;   // on unit 0, 0 for none
    GLuint lightMap = 0;  // modulated on unit 1; the glow image shows it, or black without
    bool hidden = false;
};

inline void boundingSphere(Mesh& mesh, int vertexCount) {
    float low[3] = {INFINITY, INFINITY, INFINITY}, high[3] = {-INFINITY, -INFINITY, -INFINITY};
    for (int v = 0; v < vertexCount; ++v)
        for (int axis = 0; axis < 3; ++axis) {
            low[axis] = std::fmin(low[axis], mesh.vertices[3 * v + axis]);
            high[axis] = std::fmax(high[axis], mesh.vertices[3 * v + axis]);
        }
    float squared = 0;
    for (int axis = 0; axis < 3; ++axis) {
        mesh.centre[axis] = (low[axis] + high[axis]) / 2;
        squared += (high[axis] - low[axis]) * (high[axis] - low[axis]) / 4;
    }
    mesh.radius = std::sqrt(squared);
}

// The six planes of the current projection x modelview, normalised, inside where positive.
inline void frustumPlanes(float planes[6][4]) {
    float p[16], m[16], clip[16];
    glGetFloatv(GL_PROJECTION_MATRIX, p);
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row) {
            float sum = 0;
            for (int k = 0; k < 4; ++k) sum += p[4 * k + row] * m[4 * column + k];
            clip[4 * column + row] = sum;
        }
    for (int plane = 0; plane < 6; ++plane) {
        const int row = plane / 2;
        const float sign = plane % 2 ? -1.0f : 1.0f;
        float length = 0;
        for (int column = 0; column < 4; ++column) {
            planes[plane][column] = clip[4 * column + 3] + sign * clip[4 * column + row];
            if (column < 3) length += planes[plane][column] * planes[plane][column];
        }
        length = std::sqrt(length);
        for (float& value : planes[plane]) value /= length;
    }
}

inline bool sphereInFrustum(const float planes[6][4], const Mesh& mesh) {
    for (int plane = 0; plane < 6; ++plane) {
        float distance = planes[plane][3];
        for (int axis = 0; axis < 3; ++axis)
            distance += planes[plane][axis] * (mesh.position[axis] + mesh.centre[axis]);
        if (distance < -mesh.radius) return false;
    }
    return true;
}

struct View {
    int width = 0, height = 0;  // of the window
    float fieldOfView = 60, nearPlane = 1, farPlane = 8000;
};

// Viewport `width` x `height`, perspective of `fieldOfView` at `aspect`, identity modelview.
inline void setView(const View& view, int width, int height, float fieldOfView, double aspect) {
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(fieldOfView, aspect, view.nearPlane, view.farPlane);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

inline void setWindowView(const View& view) {
    setView(view, view.width, view.height, view.fieldOfView, double(view.width) / view.height);
}

// Clear, then the camera: rotations about x, y, z and the translation.
inline void beginCamera(const float rotation[3], const float position[3]) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glRotatef(rotation[0], 1, 0, 0);
    glRotatef(rotation[1], 0, 1, 0);
    glRotatef(rotation[2], 0, 0, 1);
    glTranslatef(position[0], position[1], position[2]);
}

enum class Pass { Colour, Glow };

// The lightmap on unit 1, modulating what unit 0 gives, with the mesh's texture coordinates.
inline void setLightMapUnit(const Mesh& mesh, GLuint lightMap) {
    glActiveTexture(GL_TEXTURE1);
    glClientActiveTexture(GL_TEXTURE1);
    if (lightMap) {
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(2, GL_FLOAT, 0, mesh.texCoords);
        glBindTexture(GL_TEXTURE_2D, lightMap);
        glEnable(GL_TEXTURE_2D);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    } else {
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        glDisable(GL_TEXTURE_2D);
    }
    glActiveTexture(GL_TEXTURE0);
    glClientActiveTexture(GL_TEXTURE0);
}

// Every mesh in view, unlit, back faces culled (counter-clockwise fronts). The glow pass draws
// each mesh in its lightmap, or black, flat shaded. Returns the triangles sent.
inline long drawScene(const std::vector<Mesh>& meshes, Pass pass = Pass::Colour) {
    float planes[6][4];
    frustumPlanes(planes);
    glDisable(GL_LIGHTING);
    glDisable(GL_FOG);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CCW);
    glShadeModel(pass == Pass::Glow ? GL_FLAT : GL_SMOOTH);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    long triangles = 0;
    GLuint unitOne = 0;
    for (const Mesh& mesh : meshes) {
        if (mesh.hidden || !sphereInFrustum(planes, mesh)) continue;
        const GLuint texture = pass == Pass::Glow ? mesh.lightMap : mesh.texture;
        if (texture) {
            glEnable(GL_TEXTURE_2D);
            glBindTexture(GL_TEXTURE_2D, texture);
        } else {
            glDisable(GL_TEXTURE_2D);
        }
        const GLuint lightMap = pass == Pass::Colour ? mesh.lightMap : 0;
        if (lightMap || unitOne) setLightMapUnit(mesh, lightMap);
        unitOne = lightMap;
        if (pass == Pass::Glow && !texture)
            glColor4f(0, 0, 0, mesh.colour[3]);
        else
            glColor4fv(mesh.colour);
        glPushMatrix();
        glTranslatef(mesh.position[0], mesh.position[1], mesh.position[2]);
        glVertexPointer(3, GL_FLOAT, 0, mesh.vertices);
        glTexCoordPointer(2, GL_FLOAT, 0, mesh.texCoords);
        glNormalPointer(GL_FLOAT, 0, mesh.normals);
        glDrawElements(GL_TRIANGLES, mesh.indexCount, GL_UNSIGNED_SHORT, mesh.indices);
        glPopMatrix();
        triangles += mesh.indexCount / 3;
    }
    if (unitOne) setLightMapUnit(meshes.front(), 0);
    glEnable(GL_TEXTURE_2D);
    return triangles;
}

// A blank RGB texture, linear, clamped to its edge, for copies of the frame.
inline GLuint makeTexture(int width, int height) {
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    std::vector<uint8_t> zero(size_t(width) * size_t(height) * 3);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, width, height, 0, GL_RGB, GL_UNSIGNED_BYTE, zero.data());
    return id;
}

// The lower-left `width` x `height` of the back buffer into level 0 of `image`.
inline void copyInto(GLenum bindTarget, GLenum image, GLuint texture, int width, int height) {
    glBindTexture(bindTarget, texture);
    glCopyTexSubImage2D(image, 0, 0, 0, 0, 0, width, height);
}

inline void copyInto(GLuint texture, int width, int height) {
    copyInto(GL_TEXTURE_2D, GL_TEXTURE_2D, texture, width, height);
}

// One corner of a textured quad: texture coordinates 0..u, 0..v over x0..x1, y0..y1.
inline void emitQuad(float u, float v, float x0, float y0, float x1, float y1) {
    glTexCoord2f(0, v);
    glVertex2f(x0, y1);
    glTexCoord2f(u, v);
    glVertex2f(x1, y1);
    glTexCoord2f(u, 0);
    glVertex2f(x1, y0);
    glTexCoord2f(0, 0);
    glVertex2f(x0, y0);
}

inline void drawQuad(GLuint texture, float u = 1, float v = 1, float halfWidth = 1,
                     float halfHeight = 1) {
    glBindTexture(GL_TEXTURE_2D, texture);
    glBegin(GL_QUADS);
    emitQuad(u, v, -halfWidth, -halfHeight, halfWidth, halfHeight);
    glEnd();
}

// Identity matrices and the state of a 2D pass over the viewport; end2D undoes it.
inline void begin2D() {
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_LIGHTING);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
}

inline void end2D() {
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
}

// `texture` (`edge` square, filling the viewport) added over itself `taps` times along x,
// copied back, then the same along y: steps of `offset` / `edge` device units.
inline void shiftedBlur(GLuint texture, int edge, int taps, int offset, float alpha) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glColor4f(1, 1, 1, alpha);
    glClearColor(0, 0, 0, 0);
    const float step = float(offset) / float(edge);
    for (int axis = 0; axis < 2; ++axis) {
        glClear(GL_COLOR_BUFFER_BIT);
        glBindTexture(GL_TEXTURE_2D, texture);
        glBegin(GL_QUADS);
        for (int tap = 0; tap < taps; ++tap) {
            const float shift = float(tap - (taps - 1) / 2) * step;
            const float dx = axis == 0 ? shift : 0, dy = axis == 1 ? shift : 0;
            emitQuad(1, 1, -1 + dx, -1 + dy, 1 + dx, 1 + dy);
        }
        glEnd();
        copyInto(texture, edge, edge);
    }
}

// `source` with `threshold` taken away and the rest doubled, through the combiner.
inline void drawThresholded(GLuint source, const float threshold[4], float u, float v) {
    glDisable(GL_BLEND);
    glColor4f(1, 1, 1, 1);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_SUBTRACT);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB, GL_TEXTURE);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB, GL_SRC_COLOR);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB, GL_CONSTANT);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_RGB, GL_SRC_COLOR);
    glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, threshold);
    glTexEnvf(GL_TEXTURE_ENV, GL_RGB_SCALE, 2.0f);
    drawQuad(source, u, v);
    glTexEnvf(GL_TEXTURE_ENV, GL_RGB_SCALE, 1.0f);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
}

// `texture` added over the whole viewport.
inline void addOver(GLuint texture) {
    begin2D();
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glColor4f(1, 1, 1, 1);
    drawQuad(texture);
    end2D();
}

}  // namespace rawgl
