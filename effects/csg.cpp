// CSG by stencil parity. To draw object S where it lies inside object T: lay S's depth, count
// into the stencil every face of T in front of it (front faces add one, back faces take one
// away), then draw S again where the count is odd. A closed T covers a pixel of S an odd number
// of times exactly when that point of S is inside T.
//
// Intersection: B's outer faces inside A, then A's outer faces inside B. Subtraction: B's
// inner faces (its back faces, drawn with the winding reversed) inside A, then A's outer faces
// outside B. Between the two clips A's depth is laid with the depth test passing always, so
// the second clip counts against A's surface and not what the first clip left.
//
// Known limits: the final draws of each clip run without the depth test, so a CSG result
// paints over opaque objects in front of it; concave operands give parity artefacts. The
// stencil is cleared before each Csg, so counts left by the shadows or an earlier Csg never
// leak into its parity.
#include "effects/csg.h"

#include <GL/gl.h>

#include "app/engine.h"
#include "objects/object_renderer.h"
#include "objects/scene_object.h"

namespace {

bool namedByActiveCsg(Engine& engine, int32_t object) {
    int count = csgCount(engine);
    for (int slot = 0; slot < count; ++slot) {
        const Csg* csg = csgAt(engine, slot);
        if (csg && csg->active && (csg->object1 == object || csg->object2 == object)) return true;
    }
    return false;
}

// An object is an operand exactly while some active Csg names it.
void refreshOperandFlag(Engine& engine, int32_t object) {
    if (SceneObject* operand = objectAt(engine, object))
        operand->csgOperand = namedByActiveCsg(engine, object) ? 1 : 0;
}

// A new operand of an active Csg: flagged, and its face lists rebuilt whole at the next draw
// (a clean object would keep the back-face-culled lists of its ordinary drawing).
void takeOperand(Csg& csg, int32_t object) {
    if (!csg.active) return;
    if (SceneObject* operand = objectAt(*csg.engine, object)) {
        operand->csgOperand = 1;
        operand->dirty = 1;
    }
}

void setOperand(Csg& csg, int32_t& field, int32_t object) {
    int32_t replaced = field;
    field = object;
    refreshOperandFlag(*csg.engine, replaced);
    takeOperand(csg, object);
}

void setColourWrites(bool on) {
    GLboolean value = on ? GL_TRUE : GL_FALSE;
    glColorMask(value, value, value, value);
}

// Draws S where it lies inside (test GL_NOTEQUAL) or outside (GL_EQUAL) object T.
void stencilClip(SceneObject& s, SceneObject& t, int32_t winding, GLenum test) {
    glDepthFunc(GL_LESS);
    glEnable(GL_DEPTH_TEST);
    setColourWrites(false);
    s.depthWrite = 1;
    s.frontFace = winding;
    drawObject(s, 0);

    glEnable(GL_STENCIL_TEST);
    glStencilFunc(GL_ALWAYS, 0, 0);
    glStencilOp(GL_KEEP, GL_KEEP, GL_INCR);
    t.frontFace = kFrontFaceCcw;
    t.depthWrite = 0;
    drawObject(t, 0);
    glStencilOp(GL_KEEP, GL_KEEP, GL_DECR);
    t.frontFace = kFrontFaceCw;
    drawObject(t, 0);

    setColourWrites(true);
    glStencilFunc(test, 0, 1);
    glDisable(GL_DEPTH_TEST);
    s.depthWrite = 1;
    t.depthWrite = 1;
    s.frontFace = winding;
    // The stencil operation is still the decrement: every pixel drawn here loses one, which
    // makes the odd counts even again so the next clip starts from even counts. That needs
    // the decrement to stop at 0; a wrapping one would leave 255 behind.
    drawObject(s, 0);
    glDisable(GL_STENCIL_TEST);
}

struct SavedOperand {
    int32_t frontFace;
    uint8_t viewTest;
    uint8_t depthWrite;
};

SavedOperand save(const SceneObject& object) {
    return {object.frontFace, object.viewTest, object.depthWrite};
}

void restore(SceneObject& object, const SavedOperand& saved) {
    object.frontFace = saved.frontFace;
    object.viewTest = saved.viewTest;
    object.depthWrite = saved.depthWrite;
}

}  // namespace

Csg* csgAt(Engine& engine, int slot) {
    return engine.collections.get<Csg>(CollectionKind::Csg, slot);
}

int csgCount(const Engine& engine) {
    return engine.collections.count(CollectionKind::Csg);
}

int createCsg(Engine& engine, int32_t object1, int32_t object2) {
    return engine.collections.create<Csg>(
        CollectionKind::Csg,
        [&](Csg& csg) {
            csg.engine = &engine;
            csg.object1 = object1;
            csg.object2 = object2;
        },
        releaseCsg);
}

void releaseCsg(Csg* csg) {
    if (!csg) return;
    csg->active = 0;
    // The table has emptied the entry already, so only the other Csgs are asked.
    if (csg->engine) {
        refreshOperandFlag(*csg->engine, csg->object1);
        refreshOperandFlag(*csg->engine, csg->object2);
    }
    delete csg;
}

void activateCsg(Csg& csg) {
    Engine& engine = *csg.engine;
    if (!objectAt(engine, csg.object1) || !objectAt(engine, csg.object2)) return;
    csg.active = 1;
    takeOperand(csg, csg.object1);
    takeOperand(csg, csg.object2);
}

void setCsgObject1(Csg& csg, int32_t object) {
    setOperand(csg, csg.object1, object);
}

void setCsgObject2(Csg& csg, int32_t object) {
    setOperand(csg, csg.object2, object);
}

void setCsgSettings(Csg& csg, int32_t object1, int32_t object2, bool intersection) {
    int32_t replaced1 = csg.object1, replaced2 = csg.object2;
    csg.object1 = object1;
    csg.object2 = object2;
    csg.opMode = intersection ? 1 : 0;
    csg.active = 0;
    refreshOperandFlag(*csg.engine, replaced1);
    refreshOperandFlag(*csg.engine, replaced2);
}

void drawCsg(Csg& csg) {
    if (!csg.active || !csg.engine) return;
    // The operands are checked every frame: either may have been deleted or renamed since
    // the Csg was switched on.
    SceneObject* a = objectAt(*csg.engine, csg.object1);
    SceneObject* b = objectAt(*csg.engine, csg.object2);
    if (!a || !b) return;
    // An object loaded into an entry the Csg names is one of its operands from now on.
    a->csgOperand = b->csgOperand = 1;
    if (!csg.engine->glContext) return;

    glClear(GL_STENCIL_BUFFER_BIT);
    glFrontFace(GL_CCW);
    glEnable(GL_CULL_FACE);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glCullFace(GL_BACK);

    const SavedOperand savedA = save(*a), savedB = save(*b);
    a->viewTest = 0;
    b->viewTest = 0;
    b->active = 1;

    bool intersection = csg.opMode != 0;
    stencilClip(*b, *a, intersection ? kFrontFaceCcw : kFrontFaceCw, GL_NOTEQUAL);
    // A's depth, whatever the first clip left in front of it.
    setColourWrites(false);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_ALWAYS);
    drawObject(*a, 0);
    glDepthFunc(GL_LESS);
    stencilClip(*a, *b, kFrontFaceCcw, intersection ? GL_NOTEQUAL : GL_EQUAL);

    restore(*a, savedA);
    restore(*b, savedB);
    b->active = 0;

    glDepthFunc(GL_LEQUAL);
    glEnable(GL_DEPTH_TEST);
    glFrontFace(GL_CW);
    glEnable(GL_CULL_FACE);
    glPolygonMode(GL_FRONT, GL_FILL);
    glCullFace(GL_BACK);
}

void drawCsgs(Engine& engine) {
    int count = csgCount(engine);
    for (int slot = 0; slot < count; ++slot) {
        if (Csg* csg = csgAt(engine, slot)) drawCsg(*csg);
    }
}
