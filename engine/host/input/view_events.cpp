// The view's keyboard and mouse handlers: SDL events into the host input arrays.
//
// Keys: SDL reports a key press and the text it types as two events (the
// SDL_TEXTINPUT comes right after its SDL_KEYDOWN). A press is therefore kept
// until the next event: its text, when that is the next event, gives the
// characters the key carries; otherwise the key carries one character that
// types nothing (Backspace carries 127, which deletes). Either way every
// press reaches keyDown with at least one character, as each key of the
// platform keyboard does. Text without a key press before it (an input
// method's composed text) types nothing.
#include <SDL.h>

#include <cstring>

#include "engine/graphics/display_state.h"
#include "engine/host/input/host_input.h"
#include "engine/host/input/key_table.h"
#include "engine/host/view/gl_view.h"
#include "engine/support/utf8.h"

namespace {

constexpr uint32_t kShiftFlag = 0x20000;
constexpr uint32_t kControlFlag = 0x40000;
constexpr uint32_t kOptionFlag = 0x80000;
constexpr uint32_t kCommandFlag = 0x100000;

constexpr int kTypedTextMax = 1023; // characters the typed text holds

// Shift, Control and Option: flag, generic code, left and right keys with their codes.
struct ModifierKeys {
    uint32_t flag;
    int generic;
    int leftKey, leftCode, rightKey, rightCode;
};
constexpr ModifierKeys kModifiers[] = {
    {kShiftFlag, 16, kPlatformKeyShift, 160, kPlatformKeyRightShift, 161},
    {kControlFlag, 17, kPlatformKeyControl, 162, kPlatformKeyRightControl, 163},
    {kOptionFlag, 18, kPlatformKeyOption, 164, kPlatformKeyRightOption, 165},
};

bool InKeyRange(int code) {
    return code >= 0 && code <= 255;
}

int EngineKey(int platformCode) {
    return IO_Keymap_Get(getVirtualKeyEquivalent(platformCode));
}

uint32_t ModifierFlags(uint16_t mod) {
    uint32_t flags = 0;
    if (mod & KMOD_SHIFT) flags |= kShiftFlag;
    if (mod & KMOD_CTRL) flags |= kControlFlag;
    if (mod & KMOD_ALT) flags |= kOptionFlag;
    if (mod & KMOD_GUI) flags |= kCommandFlag;
    return flags;
}

// The bit of a platform mouse button number (0 left, 1 right, 2 middle,
// 3 and 4 the side buttons); 0 for the others.
int ButtonBit(int number) {
    return number >= 0 && number <= 4 ? 1 << number : 0;
}

// SDL's button numbering (1 left, 2 middle, 3 right, 4, 5 ...) as the platform's.
int PlatformButton(int sdlButton) {
    switch (sdlButton) {
    case SDL_BUTTON_LEFT:
        return 0;
    case SDL_BUTTON_RIGHT:
        return 1;
    case SDL_BUTTON_MIDDLE:
        return 2;
    default:
        return sdlButton - 1;
    }
}

} // namespace

bool OvGLView::handleEvent(const SDL_Event& event) {
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEMOTION:
    case SDL_MOUSEWHEEL:
        // Another input event: a press still waiting for text typed none.
        flushPendingKey();
        break;
    case SDL_TEXTINPUT:
        break;
    default:
        return false;
    }
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        int code = SDLScancodeToPlatformKey(event.key.keysym.scancode);
        if (code < 0) return true;
        if (IsModifierPlatformKey(code)) {
            flagsChanged(ModifierFlags(event.key.keysym.mod), code);
        } else if (event.type == SDL_KEYDOWN) {
            m_pendingKey = code;
        } else {
            const uint32_t character = 0;
            keyUp(code, &character, 1);
        }
        return true;
    }
    case SDL_TEXTINPUT: {
        if (m_pendingKey < 0) return true;
        uint32_t characters[SDL_TEXTINPUTEVENT_TEXT_SIZE];
        int count = 0;
        const char* cursor = event.text.text;
        while (*cursor != 0 && count < SDL_TEXTINPUTEVENT_TEXT_SIZE)
            characters[count++] = utf8_extract_char(&cursor);
        if (count == 0) {
            flushPendingKey();
            return true;
        }
        int code = m_pendingKey;
        m_pendingKey = -1;
        keyDown(code, characters, count);
        return true;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        mouseButton(event.button.button, event.type == SDL_MOUSEBUTTONDOWN, event.button.x, event.button.y);
        return true;
    case SDL_MOUSEMOTION: {
        setMousePos(event.motion.x, event.motion.y);
        // A drag keeps the held buttons' bits set; the left button keeps the
        // bit it went down with.
        uint32_t held = event.motion.state;
        if (held & SDL_BUTTON_LMASK) g_DoMouseButton |= m_leftIsRight ? 0x2 : 0x1;
        if (held & SDL_BUTTON_RMASK) g_DoMouseButton |= 0x2;
        if (held & SDL_BUTTON_MMASK) g_DoMouseButton |= 0x4;
        if (held & SDL_BUTTON_X1MASK) g_DoMouseButton |= 0x8;
        if (held & SDL_BUTTON_X2MASK) g_DoMouseButton |= 0x10;
        return true;
    }
    case SDL_MOUSEWHEEL: {
        float delta = event.wheel.preciseY != 0.0f ? event.wheel.preciseY : (float)event.wheel.y;
        if (delta > 0) g_MouseWheelUp = true;
        if (delta < 0) g_MouseWheelDown = true;
        return true;
    }
    default:
        return false;
    }
}

void OvGLView::flushPendingKey() {
    if (m_pendingKey < 0) return;
    int code = m_pendingKey;
    m_pendingKey = -1;
    const uint32_t character = code == kPlatformKeyDelete ? 127 : 0;
    keyDown(code, &character, 1);
}

void OvGLView::keyDown(int keyCode, const uint32_t* characters, int count) {
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    for (int i = 0; i < count; ++i) {
        int k = EngineKey(keyCode);
        if (!InKeyRange(k)) continue;
        g_mac_lastkey = g_mac_curkey = k;
        if (!g_mac_keysDown[k]) {
            appendToIOString(characters[i] > 0x7FFFFFFFu ? -1 : (int)characters[i]);
            g_mac_keysDownEdge[k] = 1;
        }
        g_mac_keysDown[k] = 1;
    }
}

void OvGLView::keyUp(int keyCode, const uint32_t*, int count) {
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    for (int i = 0; i < count; ++i) {
        int k = EngineKey(keyCode);
        if (!InKeyRange(k)) continue;
        g_mac_keysUpEdge[k] = 1;
        g_mac_keysDown[k] = 0;
        if (g_mac_curkey == k) g_mac_curkey = 0;
    }
}

void OvGLView::pressKey(int k) {
    if (!InKeyRange(k)) return;
    g_mac_lastkey = g_mac_curkey = k;
    if (!g_mac_keysDown[k]) g_mac_keysDownEdge[k] = 1;
    g_mac_keysDown[k] = 1;
}

void clearkey(int k) {
    if (!InKeyRange(k)) return;
    if (g_mac_keysDown[k]) g_mac_keysUpEdge[k] = 1;
    g_mac_keysDown[k] = 0;
    if (g_mac_curkey == k) g_mac_curkey = 0;
}

void OvGLView::flagsChanged(uint32_t flags, int keyCode) {
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    for (const ModifierKeys& m : kModifiers) {
        bool set = (flags & m.flag) != 0;
        int side = keyCode == m.leftKey ? m.leftCode : keyCode == m.rightKey ? m.rightCode : -1;
        if (set) {
            pressKey(m.generic);
            if (side >= 0) pressKey(side);
        } else {
            clearkey(m.generic);
            if (side >= 0) clearkey(side);
        }
    }
    int command = keyCode == kPlatformKeyCommand ? 92 : keyCode == kPlatformKeyRightCommand ? 91 : -1;
    if (command < 0) return;
    if (flags & kCommandFlag)
        pressKey(command);
    else
        clearkey(command);
}

void OvGLView::appendToIOString(int c) {
    if (c < 32 || c > 255) {
        g_mac_lastchar = 0;
        return;
    }
    g_mac_lastchar = c;
    int position = g_IO_String_Curr;
    if (position < 0 || position > kTypedTextMax + 1) return; // not a position of the text
    if (c == 127) {
        // Backspace deletes the last character; on empty text it does nothing.
        if (position == 0) return;
        --position;
    } else {
        // A full text takes no more characters.
        if (position >= kTypedTextMax) return;
        g_mac_IO_String[position++] = c;
    }
    g_mac_IO_String[position] = 0;
    g_IO_String_Curr = position;
}

void OvGLView::fakeKeyDown(int code) {
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    pressKey(IO_Keymap_Get(code));
}

void OvGLView::fakeKeyUp(int code) {
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    int k = IO_Keymap_Get(code);
    if (!InKeyRange(k)) return;
    g_mac_keysUpEdge[k] = 1;
    g_mac_keysDown[k] = 0;
}

void OvGLView::clearKeys() {
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    flushPendingKey();
    memset(g_mac_keysDown, 0, sizeof g_mac_keysDown);
    memset(g_mac_keysDownEdge, 0, sizeof g_mac_keysDownEdge);
    memset(g_mac_keysUpEdge, 0, sizeof g_mac_keysUpEdge);
}

void OvGLView::updateKeyEvents() {}

void OvGLView::updateMouseEvents() {
    OvInputEvent& mouse = g_InputEvents[0];
    if (g_DoMouseButton == 0)
        mouse.state = 0;
    else
        mouse.state = (int32_t)(bNewMouseDown ? 0x80000003u : 0x80000002u);
    mouse.x = g_MouseX;
    mouse.y = g_MouseY;
    bNewMouseDown = false;
}

void OvGLView::updateEvents() {
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    flushPendingKey();
    updateMouseEvents();
    updateKeyEvents();
}

void OvGLView::mouseButton(int sdlButton, bool down, int x, int y) {
    setMousePos(x, y);
    int number = PlatformButton(sdlButton);
    if (number == 0) {
        // A Control-click is the right button, from its press to its release
        // (and in the drag between), whatever Control does meanwhile.
        if (down) m_leftIsRight = (SDL_GetModState() & KMOD_CTRL) != 0;
        int bit = m_leftIsRight ? 0x2 : 0x1;
        if (down) {
            g_DoMouseButton |= bit;
        } else {
            g_DoMouseButton &= ~bit;
            m_leftIsRight = false;
        }
    } else {
        int bit = ButtonBit(number);
        if (down)
            g_DoMouseButton |= bit;
        else
            g_DoMouseButton &= ~bit;
    }
    bNewMouseDown = down;
}

void OvGLView::setMousePos(double x, double y) {
    updateMousePos(x, bounds().height - y);
}

void OvGLView::updateMousePos(double x, double y) {
    OvRect view = bounds();
    if (!(view.width > 0) || !(view.height > 0)) return;
    g_MouseX = Truncate(x * g_DeviceWidth / view.width);
    float above = (float)view.height - (float)y;
    float scaled = (float)g_DeviceHeight * above;
    g_MouseY = Truncate(scaled / view.height);
    g_WindowClientX = 0;
    g_WindowClientY = 0;
}

void FakeKeyDown(unsigned code) {
    if (g_pMainGLView != nullptr) g_pMainGLView->fakeKeyDown(code > INT32_MAX ? -1 : (int)code);
}

void FakeKeyUp(unsigned code) {
    if (g_pMainGLView != nullptr) g_pMainGLView->fakeKeyUp(code > INT32_MAX ? -1 : (int)code);
}
