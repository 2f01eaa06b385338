// Drawing one frame of the current room: the application surface, the
// pre-draw event, the room once per visible view (or once) with its
// draw-begin event, layers or legacy content and draw-end event, the
// post-draw event, the application surface onto the window, the three GUI
// events and the cursor sprite. The layer walk hands each element to its
// drawer (element_draw.h). Draw_Room and DrawTheRoom are profiler sections
// (engine kind 6, ids 12 and 13) while profiling. Main thread, inside the
// frame's draw phase.
//
// Every change the drawing makes to shared state (the surface stack, the
// current view, the display scales, the world matrix, the view cameras, the
// GUI zone, the layer script instance's flags, the instance drawn by its
// draw event) is undone on every exit, including a script error escaping a
// draw event, so that the next frame starts from the same state.
#pragma once

#include <cstdint>

#include "engine/graphics/bitmap/bitmap32.h"

class CLayer;
struct RValue;

// The application size to go back to when the application surface is used
// again, and whether the surface is being made (Draw_Room writes it). [0, 0,
// false]
extern int32_t g_OldApplicationWidth, g_OldApplicationHeight;
extern bool g_creatingApplicationSurface;
// Microseconds spent in buffer clears and render-target resets. [0]
extern int64_t g_GLSleepTime;

// Draws one frame of Run_Room (nothing without a room).
void Draw_Room();
// The room for the current view: clear, draw begin, layers or legacy
// content, draw end.
void DrawTheRoom(tagOvRECT* rect);
// Every visible layer, deepest first, with its elements.
void DrawRoomLayers(tagOvRECT* rect);
// One draw event for the drawn instances, layer by layer (legacy rooms:
// deepest instance first).
void ExecuteDrawEvent(tagOvRECT* rect, int type, int number);
// The same walk without setting the drawing depth; with clearFirst the
// window is cleared just before the first event performed. True when it
// cleared.
bool ExecutePreDrawEvent(tagOvRECT* rect, int type, int number, bool clearFirst);
// Runs a layer's begin or end script (a method, or a script id; -1 none)
// with the layer as the current object and the event as the current event.
void ExecuteLayerScript(int layerID, RValue* script, int type, int number);
// Calls the layer's effect function name ("layer_begin", "layer_end") with
// the layer id when its effect is enabled and its effect value holds an
// effect, with the layer as the current object and the event as the current
// event.
void ExecuteEffectFunction(CLayer* layer, const char* name, int type, int number);
// Legacy rooms: instances, tiles and particles merged by depth; instances
// and particles; instances alone.
void DoSlowDrawRoom(tagOvRECT* rect);
void DrawInstancesParticlesOnly(tagOvRECT* rect);
void DrawInstancesOnly(tagOvRECT* rect);
// Sets / resets a layer's shader through "shader_set" / "shader_reset";
// nothing for -1 or when those builtins are not registered.
void SetLayerShader(int shader);
void ResetLayerShader(int shader);

// Back to the start values (tests).
void RoomDraw_Reset();
