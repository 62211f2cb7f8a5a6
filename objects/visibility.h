// Per-frame visibility of scene objects: the six frustum planes taken from the current GL
// matrices, box and point tests against them, and the CPU culling that fills every
// material's `visibleFaces` (frustum and back faces) for the indexed draw.
//
// The planes are extracted with the object's placement already on the modelview stack, so
// they come out in object space and the vertices are tested as they are stored. Culling runs
// only for dirty objects, in whichever pass draws them first; a static scene reuses last
// frame's lists.
// Render thread.
#pragma once
#include "objects/scene_object.h"

struct Engine;

using FrustumPlanes = float[6][4];  // right, left, bottom, top, far, near: (a, b, c, d)

// Planes of clip = projection x modelview (column-major), each divided by |(a, b, c)|.
void frustumFromMatrices(const float projection[16], const float modelview[16],
                         FrustumPlanes& planes);
// Rebuilds the engine's planes from the current GL projection and modelview matrices.
void extractFrustum(Engine& engine);

// 1 unless all 8 corners lie behind one plane.
int boxInFrustum(const FrustumPlanes& planes, const Box& corners);
int boxInFrustum(const Engine& engine, const Box& corners);
// 1 only when the point lies strictly in front of all six planes.
int pointInFrustum(const FrustumPlanes& planes, const float point[3]);
int pointInFrustum(const Engine& engine, const float point[3]);

// The eye-space point (x, y, z, w; w 0 for a direction) in the frame the modelview maps from:
// the inverse of the modelview applied to it. False, `out` untouched, when the modelview is
// singular (a zero scale).
bool eyeToObjectSpace(const float modelview[16], const float eyePoint[4], float out[3]);
// The eye, the origin of eye space, in the frame of the modelview: right for every placement,
// draw scale and scene scale, since it takes the matrix the object is drawn with.
bool eyeInObjectSpace(const float modelview[16], float eye[3]);

// Rebuilds inView of the object and its groups and every material's visibleFaces; reads the
// planes and the eye from the current GL modelview (the caller has applied the object's
// placement and draw scale).
void updateVisibility(SceneObject& object);
// The same with planes already in object space and the eye given: the CPU part alone. A null
// eye (a singular modelview) keeps back faces.
void selectVisibleFaces(SceneObject& object, const FrustumPlanes& planes, const float eye[3]);
