// Picking: which object is under the centre of the window (status query "selection").
//
// The depth under the centre is read from the depth buffer the last frame left (buffer swaps
// exchange only colour), and unprojected with the modelview, projection and viewport that the
// frame was drawn with; keepPickingView takes them right after the camera transform, so later
// changes of the GL matrices (overlays, off-screen passes) do not disturb the answer. The
// scene point found is tested against every active, in-view object's world box, widened by 1
// on every side, in entry order; the first box that holds it names the object.
//
// The viewport is in drawable pixels, as the depth buffer is. Render thread, with the GL
// context current.
#pragma once

struct Engine;

// The matrices and viewport of the frame being drawn; called after the camera transform.
void keepPickingView(Engine& engine);
// The entry of the first active, in-view object whose widened box holds the scene point under
// the window centre; -1 when there is none, without a GL context, for an empty viewport, or
// when the point cannot be unprojected.
int pickCentre(Engine& engine);
