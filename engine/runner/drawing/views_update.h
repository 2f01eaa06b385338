// Views and cameras of the room drawing: the once-per-frame view update (in
// the older runner mode views follow their instance by borders and speeds,
// in the newer one each view's camera updates itself), the default camera
// and a small cache of 2-D cameras so that the matrices of a rectangle drawn
// in a recent frame are not built again. Main thread only.
#pragma once

#include <cstdint>

class CCamera;

// Slots of the camera cache.
constexpr int kCachedCameraCount = 16;

// Points a camera at a world rectangle and angle and applies it; nothing
// for null. A 2-D camera takes a cached camera whose rectangle and angle
// are within g_FRLMathEpsilon (its rectangle exactly), else builds its view
// and is cached; any other camera gets a perspective view that shows exactly
// the rectangle on the plane z = 0 and sets the view area.
void UpdateCamera(float x, float y, float w, float h, float angle, CCamera* camera);
// UpdateCamera on the default camera (nothing when none), which then
// becomes the active camera.
void UpdateDefaultCamera(float x, float y, float w, float h, float angle);
// The cache slot's camera matching the rectangle and angle (its stamp
// becomes the current frame), or null.
CCamera* FindCachedCamera(float x, float y, float w, float h, float angle);
// Stores a copy of the camera in the first empty slot, else in the slot
// used longest ago (lowest index among equal stamps).
void CacheCamera(CCamera* camera);
// The cache slot's camera (tests); null out of range.
CCamera* CachedCamera(int slot);

// The view update of the current room (Run_Room): views follow (older mode)
// or cameras update (newer mode), the window views are defined anew and the
// display scales become application size / extent of the visible ports
// (1 when no port is visible or the ports have no extent).
void UpdateViews();

// Back to the start values (tests): every cache slot empty.
void ViewsUpdate_Reset();
