// CSG at draw time (script kind cCSG, statements `csg`): the intersection or the difference of
// two closed scene objects, drawn through the stencil buffer without touching their meshes.
//
// Object 1 is the base, object 2 the tool. Intersection (opMode 1) shows the parts of both
// surfaces inside the other object; subtraction (opMode 0) shows object 1's outside faces
// outside object 2 and object 2's inside faces inside object 1, the walls of the cut.
//
// While a Csg is active its operands carry `csgOperand`, so the opaque pass leaves them to the
// Csg. An object keeps the flag exactly as long as some active Csg names it together with an
// existing partner: when one operand is deleted, or an operand is set to an empty entry, the
// other is drawn as a plain object. Render thread.
#pragma once
#include <cstdint>

struct Engine;

constexpr int kCsgSlots = 199;

struct Csg {
    int32_t object1 = -1;  // base
    int32_t object2 = -1;  // tool
    uint8_t opMode = 1;    // 1 intersection, 0 subtraction
    uint8_t active = 0;
    Engine* engine = nullptr;
};

// The Csg of entry `slot`, null when the entry is empty or outside the range.
Csg* csgAt(Engine& engine, int slot);
// One past the highest occupied Csg entry, 0 when none.
int csgCount(const Engine& engine);

// `new cCSG (a, b)`: an inactive intersection of objects a and b in the lowest empty entry;
// the entry index, or -1 when all entries are taken.
int createCsg(Engine& engine, int32_t object1, int32_t object2);
// The release function kept in the collection table: the operands lose their flag unless
// another active Csg still names them.
void releaseCsg(Csg* csg);

// "active": when both operands are existing objects, flags them, marks them dirty (so their
// face lists are rebuilt whole, inner walls included) and switches the Csg on.
void activateCsg(Csg& csg);
// "object1", "object2": a new operand; the replaced object keeps its flag only while another
// active Csg names it, the new one is flagged while this Csg is active.
void setCsgObject1(Csg& csg, int32_t object);
void setCsgObject2(Csg& csg, int32_t object);
// "settings": both operands and the mode; switches the Csg off.
void setCsgSettings(Csg& csg, int32_t object1, int32_t object2, bool intersection);

// Draws one active Csg whose operands both exist; the operands' own culling, view test and
// depth-write fields are as before afterwards, and the tool object is left inactive.
void drawCsg(Csg& csg);
// Before the opaque objects: sets every object's operand flag by the rule above, so objects
// deleted or loaded since the last frame leave or join their Csgs.
void updateCsgOperands(Engine& engine);
// Step 7 of the main pass: drawCsg for every Csg entry in use, in entry order.
void drawCsgs(Engine& engine);
