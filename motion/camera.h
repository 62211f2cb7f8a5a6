// The camera controller: every change of the camera goes through here, whether it comes from a
// scene command, a keyframe path, the orbit, the keyboard, the wheel or a mouse drag, so every
// change marks all objects dirty (culling depends on the eye).
//
// The camera is the engine's `cameraPosition` (the translation applied last, the negated eye)
// and `cameraRotation` (degrees about x, y, z). Scripts give the eye in their own axes: a
// position (x, y, z) is stored as (-x, -y, z) and a rotation (x, y, z) as (-x, y, z).
//
// Orbit mode keeps the eye on a sphere around the origin at its current distance, looking at
// the origin; `orbit` holds pitch, yaw and the radius recomputed at every orbit change.
//
// Walking by key or wheel moves the eye along the view direction (and, with `verticalMove`,
// along its pitch); turning keys change the yaw. Mouse drags orbit, turn the camera or turn
// the object named by `dragTarget`. Only walking collides (collision.h).
//
// Render thread only: the window procedure runs between frames.
#pragma once

struct Engine;

// What a mouse drag moves (`dragTarget`); 0 and above name an object entry.
constexpr int kDragOrbit = -2;
constexpr int kDragCamera = -1;

// "position": the eye at script (x, y, z).
void setCameraPosition(Engine& engine, float x, float y, float z);
// "rotation": script angles (x, y, z) in degrees.
void setCameraRotation(Engine& engine, float x, float y, float z);
// Both at once (keyframe paths).
void setCameraPose(Engine& engine, const float position[3], const float rotation[3]);
// The stored translation and rotation as they are, for moves computed in stored axes.
void storeCameraTranslation(Engine& engine, const float translation[3]);
void storeCameraRotation(Engine& engine, const float rotation[3]);

// "setspin": yaw and pitch in degrees (0, 0 puts the eye on the stored +z axis, looking at the
// origin), then the eye is placed on the orbit.
void setOrbit(Engine& engine, float yaw, float pitch);
// "spincam" and orbit drags: adds to the orbit angles, then places the eye.
void spinOrbit(Engine& engine, float yawStep, float pitchStep);
// Places the eye on the orbit at its current distance from the origin.
void updateOrbit(Engine& engine);

// A key press (also the wheel: `keyDown` for a step away, `keyUp` for a step towards the
// user): walks or turns while the engine runs and `mouseCamera` is set.
void moveCameraByKey(Engine& engine, int code);
// A mouse move while a button is held: orbit, turn the camera or turn the focus object by
// the movement since the last drag step.
void cameraDrag(Engine& engine);

// The camera on the modelview matrix (scene scale, rotations x, y, z, translation), read
// back into `cameraMatrix`.
void applyCameraTransform(Engine& engine);
