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

#include "engine/engine.h"
#include "objects/object_renderer.h"
#include "objects/scene_object.h"

namespace {

// An active Csg draws its operands only while both exist; an object that is deleted or was
// never loaded leaves the operation skipped and its partner a plain object.
bool operandsExist(Engine& engine, const Csg& csg) {
    return objectAt(engine, csg.object1) && objectAt(engine, csg.object2);
}

// An object is an operand exactly while some active Csg with both operands names it. One
// that stops being one is culled again: the Csg drew it from whole face lists.
void refreshOperandFlags(Engine& engine) {
    bool operand[kObjectSlots] = {};
    int csgs = csgCount(engine);
    for (int slot = 0; slot < csgs; ++slot) {
        const Csg* csg = csgAt(engine, slot);
        if (!csg || !csg->active || !operandsExist(engine, *csg)) continue;
        operand[csg->object1] = operand[csg->object2] = true;
    }
    int objects = objectCount(engine);
    for (int slot = 0; slot < objects; ++slot) {
        SceneObject* object = objectAt(engine, slot);
        if (!object || object->csgOperand == operand[slot]) continue;
        if (!operand[slot]) object->dirty = 1;
        object->csgOperand = operand[slot];
    }
}

// A new operand of an active Csg: flagged, and its face lists rebuilt whole at the next draw
// (a clean object would keep the back-face-culled lists of its ordinary drawing).
void takeOperand(Csg& csg, int32_t object) {
    if (!csg.active || !operandsExist(*csg.engine, csg)) return;
    if (SceneObject* operand = objectAt(*csg.engine, object)) {
        operand->csgOperand = 1;
        operand->dirty = 1;
    }
}

void setOperand(Csg& csg, int32_t& field, int32_t object) {
    field = object;
    refreshOperandFlags(*csg.engine);
    takeOperand(csg, csg.object1);
    takeOperand(csg, csg.object2);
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
    if (csg->engine) refreshOperandFlags(*csg->engine);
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
    csg.object1 = object1;
    csg.object2 = object2;
    csg.opMode = intersection ? 1 : 0;
    csg.active = 0;
    refreshOperandFlags(*csg.engine);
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

void updateCsgOperands(Engine& engine) {
    // Without Csgs no object carries the flag: the last one's release cleared them.
    if (csgCount(engine) != 0) refreshOperandFlags(engine);
}

void drawCsgs(Engine& engine) {
    int count = csgCount(engine);
    for (int slot = 0; slot < count; ++slot) {
        if (Csg* csg = csgAt(engine, slot)) drawCsg(*csg);
    }
}
