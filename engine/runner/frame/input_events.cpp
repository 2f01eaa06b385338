// Keyboard and mouse phases of the update.
#include "engine/runner/frame/input_events.h"

#include "engine/graphics/display_state.h"
#include "engine/graphics/views.h"
#include "engine/host/app/host.h"
#include "engine/host/input/io_state.h"
#include "engine/runner/frame/event_phases.h"
#include "engine/script/instance/events.h"
#include "engine/script/instance/instance.h"
#include "engine/script/instance/object_definition.h"
#include "engine/script/code/options.h"
#include "engine/runner/frame/runner_frame_services.h"

namespace {

constexpr int kEventGesture = 13;
constexpr int kMouseEnter = 10;
constexpr int kMouseLeave = 11;

// The mouse position of the running mouse phase, in whole room units.
int g_mouseX = 0;
int g_mouseY = 0;

bool AnyGestureEvent() {
    for (int n = 0; n < 256; ++n)
        if (obj_numb_event[kEventGesture][n] > 0) return true;
    return false;
}

struct ButtonContext {
    int number;
};

void PerformIfUnderMouse(CInstance* instance, void* context) {
    if (!instance->Collision_Point((float)g_mouseX, (float)g_mouseY, true)) return;
    Perform_Event(instance, instance, EVENT_MOUSE, static_cast<ButtonContext*>(context)->number);
}

// The mouse-over word: bits 0-1 where the mouse is now (1 over, 2 not over),
// bits 2-3 how that changed since the last update.
void UpdateMouseOver(CInstance* instance, void* context) {
    instance->m_CreateCounter = *static_cast<int64_t*>(context);
    int now = instance->Collision_Point((float)g_mouseX, (float)g_mouseY, true) ? 1 : 2;
    int old = instance->m_nMouseOver & 3;
    instance->m_nMouseOver = (int16_t)(now + 4 * (old ^ now));
}

struct EnterLeaveContext {
    int number;
    int mask;
};

void PerformIfStateMatches(CInstance* instance, void* context) {
    auto* c = static_cast<EnterLeaveContext*>(context);
    if ((instance->m_nMouseOver & c->mask) == c->mask)
        Perform_Event(instance, instance, EVENT_MOUSE, c->number);
}

void HeldBlock() {
    bool anyHeld = false;
    for (int b = 0; b < 3; ++b) {
        if (!IO_Button_Down(b + 1, 0) && !IO_Button_Pressed(b + 1, 0)) continue;
        anyHeld = true;
        HandleButton(b);
        HandleMouseGlobal(50 + b);
    }
    if (!anyHeld) HandleButton(3);
}

void PressedBlock() {
    for (int b = 0; b < 3; ++b) {
        if (!IO_Button_Pressed(b + 1, 0)) continue;
        HandleButton(4 + b);
        HandleMouseGlobal(12);
        HandleMouseGlobal(53 + b);
    }
}

void ReleasedBlock() {
    for (int b = 0; b < 3; ++b) {
        if (!IO_Button_Released(b + 1, 0)) continue;
        HandleButton(7 + b);
        HandleMouseGlobal(13);
        HandleMouseGlobal(56 + b);
    }
}

} // namespace

void HandleKey(int key) {
    DispatchEventPass(EVENT_KEYBOARD, key);
}

void HandleKeyPress(int key) {
    DispatchEventPass(EVENT_KEYPRESS, key);
}

void HandleKeyRelease(int key) {
    DispatchEventPass(EVENT_KEYRELEASE, key);
}

void HandleKeyboard() {
    bool anyDown = _IO_AnySpecialKeysDown || _IO_AnySpecialKeysPressed;
    bool anyPressed = _IO_AnySpecialKeysPressed;
    bool anyReleased = _IO_AnySpecialKeysReleased;
    for (int key = 8; key < 256; ++key) {
        if (_IO_KeyDown[key] || _IO_KeyPressed[key]) {
            HandleKey(key);
            anyDown = true;
        }
        if (_IO_KeyPressed[key]) {
            HandleKeyPress(key);
            anyPressed = true;
        }
        if (_IO_KeyReleased[key]) {
            HandleKeyRelease(key);
            anyReleased = true;
        }
    }
    HandleKey(anyDown ? 1 : 0);
    HandleKeyPress(anyPressed ? 1 : 0);
    HandleKeyRelease(anyReleased ? 1 : 0);
}

void HandleButton(int number) {
    ButtonContext context{number};
    ForEachEventInstance(EVENT_MOUSE, number, NextEventPassCounter(), PerformIfUnderMouse, &context);
}

void HandleMouseGlobal(int number) {
    DispatchEventPass(EVENT_MOUSE, number);
}

void HandleJoy(int number) {
    HandleMouseGlobal(number);
}

void HandleEnter() {
    // Instances listed under both events are updated once: the update stamps
    // them with c, and the pass only takes stamps below c.
    int64_t c = NextEventPassCounter();
    ForEachEventInstance(EVENT_MOUSE, kMouseEnter, c - 1, UpdateMouseOver, &c);
    ForEachEventInstance(EVENT_MOUSE, kMouseLeave, c - 1, UpdateMouseOver, &c);
    EnterLeaveContext enter{kMouseEnter, 0x5};
    ForEachEventInstance(EVENT_MOUSE, kMouseEnter, NextEventPassCounter(), PerformIfStateMatches, &enter);
    EnterLeaveContext leave{kMouseLeave, 0xA};
    ForEachEventInstance(EVENT_MOUSE, kMouseLeave, NextEventPassCounter(), PerformIfStateMatches, &leave);
}

void HandleMouse() {
    if (g_pMainWindow == nullptr || !g_pMainWindow->visible) return;
    if (g_isTarsel && AnyGestureEvent()) g_RunnerFrameServices.handleGestures();
    g_mouseX = (int)GR_Window_Views_Mouse_Get_X(0);
    g_mouseY = (int)GR_Window_Views_Mouse_Get_Y(0);
    if (g_isTarsel) {
        PressedBlock();
        HeldBlock();
    } else {
        HeldBlock();
        PressedBlock();
    }
    ReleasedBlock();
    HandleEnter();
    if (IO_Wheel_Up(0)) HandleMouseGlobal(60);
    if (IO_Wheel_Down(0)) HandleMouseGlobal(61);
}
