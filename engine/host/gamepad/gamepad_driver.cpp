// The gamepad driver over SDL's game-controller API, and the translation of
// the script's gamepad constants.
#include "engine/host/gamepad/gamepad_driver.h"

#include <SDL.h>

#include "engine/host/gamepad/gamepad.h"
#include "engine/support/console.h"
#include "engine/support/memory/memory_manager.h"

int32_t g_PadType[kGamepadSlots];
float g_ButtonStates[kGamepadButtons];
float g_AxisStates[kGamepadAxes];

namespace {

// The SDL device a slot reads: its instance id (-1 none) and, for a device
// with a controller mapping, the open controller.
struct SlotDevice {
    SDL_JoystickID id = -1;
    SDL_GameController* controller = nullptr;
};

bool s_started = false;  // GamepadInitM ran (and no quit since)
bool s_sdlReady = false; // SDL's game-controller support is running
SlotDevice s_devices[kGamepadSlots];

void CloseDevice(SlotDevice& device) {
    if (device.controller != nullptr) SDL_GameControllerClose(device.controller);
    device = SlotDevice{};
}

// Opens what device index i holds when it is not what the slot reads.
SlotDevice& DeviceAt(int slot, int index) {
    SlotDevice& device = s_devices[slot];
    const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(index);
    if (id == device.id) return device;
    CloseDevice(device);
    device.id = id;
    if (SDL_IsGameController(index)) device.controller = SDL_GameControllerOpen(index);
    return device;
}

float Pressed(SDL_GameController* c, SDL_GameControllerButton b) {
    return SDL_GameControllerGetButton(c, b) != 0 ? 1.0f : 0.0f;
}

// -32768..32767 to -1..1, both ends reached.
float Stick(SDL_GameController* c, SDL_GameControllerAxis a) {
    const int v = SDL_GameControllerGetAxis(c, a);
    return v < 0 ? (float)v / 32768.0f : (float)v / 32767.0f;
}

float Trigger(SDL_GameController* c, SDL_GameControllerAxis a) {
    const int v = SDL_GameControllerGetAxis(c, a);
    return v > 0 ? (float)v / 32767.0f : 0.0f;
}

// SDL reports buttons as pressed or not, so each analogue value entry holds
// the same 0 or 1 as its pressed entry.
void ReadController(SDL_GameController* c) {
    float* b = g_ButtonStates;
    static constexpr SDL_GameControllerButton kDoubled[] = {SDL_CONTROLLER_BUTTON_A,
                                                            SDL_CONTROLLER_BUTTON_B,
                                                            SDL_CONTROLLER_BUTTON_X,
                                                            SDL_CONTROLLER_BUTTON_Y,
                                                            SDL_CONTROLLER_BUTTON_LEFTSHOULDER,
                                                            SDL_CONTROLLER_BUTTON_RIGHTSHOULDER,
                                                            SDL_CONTROLLER_BUTTON_DPAD_UP,
                                                            SDL_CONTROLLER_BUTTON_DPAD_DOWN,
                                                            SDL_CONTROLLER_BUTTON_DPAD_LEFT,
                                                            SDL_CONTROLLER_BUTTON_DPAD_RIGHT};
    // Values 0..5 and 7..10, pressed 11..20 in the same order.
    for (int i = 0; i < 10; ++i) {
        const float v = Pressed(c, kDoubled[i]);
        b[i < 6 ? i : i + 1] = v;
        b[11 + i] = v;
    }
    b[6] = Pressed(c, SDL_CONTROLLER_BUTTON_START);
    b[21] = Trigger(c, SDL_CONTROLLER_AXIS_TRIGGERLEFT);
    b[22] = Trigger(c, SDL_CONTROLLER_AXIS_TRIGGERRIGHT);
    b[23] = Pressed(c, SDL_CONTROLLER_BUTTON_RIGHTSTICK);
    b[24] = Pressed(c, SDL_CONTROLLER_BUTTON_LEFTSTICK);
    b[25] = Pressed(c, SDL_CONTROLLER_BUTTON_BACK);
    // SDL's y axes already point down: up is negative, as the pads want.
    g_AxisStates[0] = Stick(c, SDL_CONTROLLER_AXIS_LEFTX);
    g_AxisStates[1] = Stick(c, SDL_CONTROLLER_AXIS_LEFTY);
    g_AxisStates[2] = Stick(c, SDL_CONTROLLER_AXIS_RIGHTX);
    g_AxisStates[3] = Stick(c, SDL_CONTROLLER_AXIS_RIGHTY);
}

void Connect(FrGamePad* pad, const char* description) {
    if (pad->IsConnected()) return;
    pad->SetDeviceId(description);
    pad->SetConnected(true);
}

// Device i feeds slot i.
void FeedSlot(int slot, FrGamePad* pad) {
    SlotDevice& device = DeviceAt(slot, slot);
    SDL_GameController* c = device.controller;
    pad->UpdateCounts(kGamepadButtons, kGamepadAxes);
    if (c == nullptr) {
        g_PadType[slot] = 0;
        Connect(pad, "Unrecognised Controller");
        // A device that cannot be read reads as all zeros, so that a
        // controller it took the slot over from (the devices shifted) is
        // let go instead of reading as held for good.
        static const float kZeros[kGamepadButtons] = {};
        pad->Update(kZeros, kZeros);
        return;
    }
    g_PadType[slot] = 2;
    const char* name = SDL_GameControllerName(c);
    Connect(pad, name != nullptr && name[0] != '\0' ? name : "iOS Extended Controller");
    ReadController(c);
    pad->Update(g_ButtonStates, g_AxisStates);
}

void EmptySlot(int slot, FrGamePad* pad) {
    CloseDevice(s_devices[slot]);
    g_PadType[slot] = 0;
    if (!pad->IsConnected()) return;
    pad->SetDeviceId("");
    pad->SetConnected(false);
}

// Stops SDL's side and forgets the devices; the pads are left as they are.
void StopSdl() {
    for (SlotDevice& device : s_devices)
        CloseDevice(device);
    if (s_sdlReady) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    s_sdlReady = false;
    for (int32_t& type : g_PadType)
        type = 0;
}

void DestroyPads() {
    for (int i = 0; i < FrGamePad::msGamePadCount; ++i) {
        delete FrGamePad::ms_ppGamePads[i];
        FrGamePad::ms_ppGamePads[i] = nullptr;
    }
}

} // namespace

void GamepadInitM() {
    if (s_started) return;
    s_started = true;
    FrGamePad::SetGamePadCount(kGamepadSlots);
    rel_csol.Output("GamepadInitM\n");
    for (int i = 0; i < kGamepadSlots; ++i) {
        delete FrGamePad::ms_ppGamePads[i];
        FrGamePad::ms_ppGamePads[i] = new FrGamePad(kGamepadButtons, kGamepadAxes);
    }
    // Joystick support needs no display; without it the pads stay
    // disconnected.
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        rel_csol.Output("Gamepads unavailable: %s\n", SDL_GetError());
        return;
    }
    s_sdlReady = true;
    // The driver reads the devices itself once per poll; queued joystick
    // events would only pile up where no one drains them (headless).
    SDL_JoystickEventState(SDL_IGNORE);
    SDL_GameControllerEventState(SDL_IGNORE);
}

void GamepadQuitM() {
    StopSdl();
    DestroyPads();
    FrGamePad::SetGamePadCount(0);
    s_started = false;
    rel_csol.Output("GamepadQuitM\n");
}

void GamepadUpdateM() {
    if (!s_started) GamepadInitM();
    UpdateIOSControllers();
}

void UpdateIOSControllers() {
    if (!s_sdlReady) return;
    SDL_GameControllerUpdate();
    int devices = SDL_NumJoysticks();
    for (int slot = 0; slot < kGamepadSlots && slot < FrGamePad::msGamePadCount; ++slot) {
        FrGamePad* pad = FrGamePad::ms_ppGamePads[slot];
        if (pad == nullptr) continue;
        if (slot < devices) {
            FeedSlot(slot, pad);
        } else {
            EmptySlot(slot, pad);
        }
    }
}

std::string GamepadBuiltinMappingText() {
    std::string text;
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) return text;
    const int count = SDL_GameControllerNumMappings();
    for (int i = 0; i < count; ++i) {
        char* mapping = SDL_GameControllerMappingForIndex(i);
        if (mapping == nullptr) continue;
        text += mapping;
        text += '\n';
        SDL_free(mapping);
    }
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    return text;
}

bool GamepadSupportedM() {
    return true;
}

void GamepadReportFailureM() {}

int TranslateGamepadButtonM(int pad, int constant) {
    return constant > 0x7FFF ? TranslateIOSGamepadButton(pad, constant) : constant;
}

int TranslateGamepadAxisM(int pad, int constant) {
    return constant > 0x7FFF ? TranslateIOSGamepadAxis(pad, constant) : constant;
}

int TranslateIOSGamepadButton(int pad, int constant) {
    if (constant < 0x8000) return constant;
    if (pad < 0 || pad >= kGamepadSlots || g_PadType[pad] == 0) return -1;
    const bool extended = g_PadType[pad] == 2;
    switch (constant) {
    case 32769:
        return 11; // face button 1
    case 32770:
        return 12;
    case 32771:
        return 13;
    case 32772:
        return 14;
    case 32773:
        return 15; // left shoulder
    case 32774:
        return 16;
    case 32775:
        return extended ? 21 : -1; // left trigger
    case 32776:
        return extended ? 22 : -1;
    case 32777:
        return 25; // select
    case 32778:
        return 6; // start
    case 32779:
        return 24; // left stick press
    case 32780:
        return 23;
    case 32781:
        return 17; // d-pad up
    case 32782:
        return 18;
    case 32783:
        return 19;
    case 32784:
        return 20;
    default:
        return -1;
    }
}

int TranslateIOSGamepadAxis(int pad, int constant) {
    if (constant < 0x8000) return constant;
    if (pad < 0 || pad >= kGamepadSlots || g_PadType[pad] != 2) return -1;
    return constant >= 32785 && constant <= 32788 ? constant - 32785 : -1;
}

void Gamepad_Reset() {
    StopSdl();
    DestroyPads();
    MemoryManager::Free(FrGamePad::ms_ppGamePads);
    FrGamePad::ms_ppGamePads = nullptr;
    FrGamePad::msGamePadCount = 0;
    s_started = false;
}
