// The scene the drawing benchmarks share, on the engine of bench/shared_engine.h: grids of
// quads facing the eye, a camera that can move every frame, and the minimal raw-GL loop that
// draws the same arrays (the limit the engine's passes are measured against). Needs a display.
#pragma once
#include <GL/gl.h>

#include <cmath>

#include "bench/shared_engine.h"
#include "engine/engine.h"
#include "objects/scene_object.h"

namespace bench {

// A square grid of `cells` x `cells` quads, 3 units wide, facing +z.
inline SceneObject* buildGrid(Engine& engine, int cells) {
    auto* object = new SceneObject;
    object->engine = &engine;
    object->active = 1;
    MeshGroup group;
    for (int y = 0; y <= cells; ++y)
        for (int x = 0; x <= cells; ++x) {
            group.vertices.insert(group.vertices.end(),
                                  {3.0f * x / cells - 1.5f, 3.0f * y / cells - 1.5f, 0});
            group.texCoords.insert(group.texCoords.end(), {float(x) / cells, float(y) / cells});
        }
    group.vertexCount = group.texCoordCount = (cells + 1) * (cells + 1);
    MeshMaterial material;
    for (int y = 0; y < cells; ++y)
        for (int x = 0; x < cells; ++x) {
            uint16_t a = uint16_t(y * (cells + 1) + x), b = uint16_t(a + 1);
            uint16_t c = uint16_t(a + cells + 1), d = uint16_t(c + 1);
            material.faces.insert(material.faces.end(), {a, b, d, a, d, c});
        }
    material.faceCount = 2 * cells * cells;
    const float colour[4] = {0.8f, 0.5f, 0.2f, 1};
    for (int i = 0; i < 4; ++i) material.diffuse[i] = colour[i];
    group.materials.push_back(material);
    group.materialCount = 1;
    object->groups.push_back(group);
    object->groupCount = 1;
    computeBounds(*object);
    computeNormals(*object);
    return object;
}

// N objects in a 10-column grid across the view, 60 units ahead.
inline void buildScene(Engine& engine, int objects, int cells) {
    engine.collections.releaseKind(CollectionKind::SceneObject);
    for (int i = 0; i < objects; ++i) {
        SceneObject* object = buildGrid(engine, cells);
        object->position[0] = -27.0f + 6.0f * (i % 10);
        object->position[1] = -18.0f + 4.0f * ((i / 10) % 10);
        object->position[2] = -60.0f - 2.0f * (i / 100);
        updateTransform(*object);
        engine.collections.put(CollectionKind::SceneObject, i, object, releaseObject);
    }
}

inline void beginFrame(Engine& e, long frame, bool moving) {
    if (moving) {
        e.cameraRotation[1] = std::sin(frame * 0.1f);
        for (int slot = 0; slot < objectCount(e); ++slot)
            if (SceneObject* object = objectAt(e, slot)) object->dirty = 1;
    }
    e.trianglesDrawn = 0;
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glRotatef(e.cameraRotation[0], 1, 0, 0);
    glRotatef(e.cameraRotation[1], 0, 1, 0);
    glRotatef(e.cameraRotation[2], 0, 0, 1);
    glTranslatef(e.cameraPosition[0], e.cameraPosition[1], e.cameraPosition[2]);
}

// The limit: the same arrays, one translate and one indexed draw per object.
inline void drawRaw(Engine& e) {
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glDisable(GL_TEXTURE_2D);
    // The state mainPass leaves for these meshes: counter-clockwise fronts, smooth shading.
    glFrontFace(GL_CCW);
    glShadeModel(GL_SMOOTH);
    for (int slot = 0; slot < objectCount(e); ++slot) {
        SceneObject* object = objectAt(e, slot);
        if (!object) continue;
        glPushMatrix();
        glTranslatef(object->position[0], object->position[1], object->position[2]);
        const MeshGroup& group = object->groups[0];
        const MeshMaterial& material = group.materials[0];
        glVertexPointer(3, GL_FLOAT, 0, group.vertices.data());
        glTexCoordPointer(2, GL_FLOAT, 0, group.texCoords.data());
        glNormalPointer(GL_FLOAT, 0, group.normals.data());
        glColor4fv(material.diffuse);
        glDrawElements(GL_TRIANGLES, material.faceCount * 3, GL_UNSIGNED_SHORT, material.faces.data());
        e.trianglesDrawn += material.faceCount;
        glPopMatrix();
    }
}

}  // namespace bench
