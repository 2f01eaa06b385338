// Gamepad builtins: connection, buttons, axes, hats, thresholds, dead zones,
// vibration, light colour, options, description, GUID and mappings. They read
// the host's pad slots (FrGamePad); a bad device number never raises an
// error, only the threshold and dead-zone setters do, for values outside 0..1.
#include "engine/world/gamepad_builtins.h"

#include <cstdlib>
#include <string>

#include "engine/host/gamepad/gamepad.h"
#include "engine/host/gamepad/gamepad_driver.h"
#include "engine/script/code/builtin_args.h"
#include "engine/script/code/function_table.h"
#include "engine/script/code/ov_error.h"
#include "engine/script/value/ref_string.h"
#include "engine/support/console.h"
#include "engine/support/memory/memory_manager.h"
#include "engine/world/gamepad_mapping.h"
#include "engine/world/world_builtins.h"

namespace {

// The slot of a device number, or null for a bad one.
FrGamePad* Pad(int device) {
    if (device < 0 || device >= FrGamePad::msGamePadCount || FrGamePad::ms_ppGamePads == nullptr)
        return nullptr;
    return FrGamePad::ms_ppGamePads[device];
}

// The device argument's slot; the result is preset to the real 0.
FrGamePad* PadArg(RValue& result, RValue* args, int* device = nullptr) {
    SetReal(result, 0.0);
    const int d = OvGetInt32(args, 0);
    if (device != nullptr) *device = d;
    return Pad(d);
}

void CheckSupported() {
    if (!GamepadSupportedM()) GamepadReportFailureM();
}

// The name argument as text, or null when it is not a string.
const char* OptionName(const RValue& value) {
    return KindOf(value) == VALUE_STRING ? OvGetString(&value, 0) : nullptr;
}

// Takes text from the memory manager into result as a string.
void SetOwnedText(RValue& result, char* text) {
    FREE_RValue(&result);
    OvCreateString(&result, text != nullptr ? text : "");
    MemoryManager::Free(text);
}

void SetText(RValue& result, const char* text) {
    FREE_RValue(&result);
    OvCreateString(&result, text);
}

void F_GamepadIsSupported(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetReal(result, GamepadSupportedM() ? 1.0 : 0.0);
}

void F_GamepadGetDeviceCount(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetReal(result, FrGamePad::msGamePadCount);
}

void F_GamepadIsConnected(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    BuiltinArgs<1> a(argc, args, 1);
    FrGamePad* pad = PadArg(result, a.get());
    if (pad != nullptr) SetReal(result, pad->IsConnected() ? 1.0 : 0.0);
}

void F_GamepadGetDescription(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    BuiltinArgs<1> a(argc, args, 1);
    FrGamePad* pad = PadArg(result, a.get());
    SetText(result, pad != nullptr ? pad->Description() : "");
}

// The threshold and the dead zone: one float of the slot each.
using PadFloat = float FrGamePad::*;

void GetPadFloat(PadFloat field, RValue& result, int argc, RValue* args) {
    BuiltinArgs<1> a(argc, args, 1);
    FrGamePad* pad = PadArg(result, a.get());
    if (pad != nullptr) SetReal(result, pad->*field);
}

void SetPadFloat(PadFloat field, const char* rangeError, RValue& result, int argc, RValue* args) {
    BuiltinArgs<2> a(argc, args, 2);
    FrGamePad* pad = PadArg(result, a.get());
    if (pad == nullptr) return;
    const float value = OvGetFloat(a.get(), 1);
    if (!(value >= 0.0f && value <= 1.0f)) {
        OvError("%s", rangeError);
        return;
    }
    pad->*field = value;
}

void F_GamepadGetButtonThreshold(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    GetPadFloat(&FrGamePad::m_buttonThreshold, result, argc, args);
}
void F_GamepadSetButtonThreshold(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetPadFloat(&FrGamePad::m_buttonThreshold, "Button threshold is outside the accepted range", result, argc,
                args);
}
void F_GamepadGetAxisDeadzone(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    GetPadFloat(&FrGamePad::m_axisDeadZone, result, argc, args);
}
void F_GamepadSetAxisDeadzone(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetPadFloat(&FrGamePad::m_axisDeadZone, "Axis dead zone is outside the accepted range", result, argc,
                args);
}

using PadCount = int (FrGamePad::*)() const;

void PadCountBuiltin(PadCount count, RValue& result, int argc, RValue* args) {
    BuiltinArgs<1> a(argc, args, 1);
    FrGamePad* pad = PadArg(result, a.get());
    if (pad != nullptr) SetReal(result, (pad->*count)());
}

void F_GamepadButtonCount(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    PadCountBuiltin(&FrGamePad::ButtonCount, result, argc, args);
}
void F_GamepadAxisCount(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    PadCountBuiltin(&FrGamePad::AxisCount, result, argc, args);
}
void F_GamepadHatCount(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    PadCountBuiltin(&FrGamePad::HatCount, result, argc, args);
}

// (device, code constant): the query of the code the constant translates to
// (a button test, a button value or an axis value), as a real.
template <typename R>
void CodeBuiltin(R (FrGamePad::*query)(int code) const, int (*translate)(int, int), RValue& result, int argc,
                 RValue* args) {
    BuiltinArgs<2> a(argc, args, 2);
    int device = 0;
    FrGamePad* pad = PadArg(result, a.get(), &device);
    if (pad == nullptr) return;
    CheckSupported();
    SetReal(result, (double)(pad->*query)(translate(device, OvGetInt32(a.get(), 1))));
}

void F_GamepadButtonCheck(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    CodeBuiltin(&FrGamePad::ButtonDown, TranslateGamepadButtonM, result, argc, args);
}
void F_GamepadButtonCheckPressed(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    CodeBuiltin(&FrGamePad::ButtonPressed, TranslateGamepadButtonM, result, argc, args);
}
void F_GamepadButtonCheckReleased(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    CodeBuiltin(&FrGamePad::ButtonReleased, TranslateGamepadButtonM, result, argc, args);
}
void F_GamepadButtonValue(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    CodeBuiltin(&FrGamePad::ButtonValue, TranslateGamepadButtonM, result, argc, args);
}
void F_GamepadAxisValue(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    CodeBuiltin(&FrGamePad::AxisValue, TranslateGamepadAxisM, result, argc, args);
}

void F_GamepadHatValue(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    BuiltinArgs<2> a(argc, args, 2);
    FrGamePad* pad = PadArg(result, a.get());
    if (pad == nullptr) return;
    CheckSupported();
    SetReal(result, pad->HatValue(OvGetInt32(a.get(), 1)));
}

void F_GamepadSetVibration(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    BuiltinArgs<3> a(argc, args, 3);
    FrGamePad* pad = PadArg(result, a.get());
    if (pad == nullptr) return;
    CheckSupported();
    pad->SetMotorSpeeds(OvGetFloat(a.get(), 1), OvGetFloat(a.get(), 2));
}

void F_GamepadSetColour(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    BuiltinArgs<2> a(argc, args, 2);
    int device = 0;
    FrGamePad* pad = PadArg(result, a.get(), &device);
    if (pad == nullptr) return;
    CheckSupported();
    pad->SetColour(device, (OvGetInt32(a.get(), 1) & 0xFFFFFF) | 0x1000000);
}

void F_GamepadSetOption(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    BuiltinArgs<3> a(argc, args, 3);
    int device = 0;
    FrGamePad* pad = PadArg(result, a.get(), &device);
    SetUndefined(result);
    InitBool(result, false);
    if (pad == nullptr) return;
    CheckSupported();
    const char* name = OptionName(a[1]);
    const bool set = name != nullptr && pad->SetOption(name, &a[2]);
    if (!set)
        rel_csol.Output("Failed to set option '%s' for gamepad %d.\n", name != nullptr ? name : "", device);
    InitBool(result, set);
}

void F_GamepadGetOption(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    BuiltinArgs<2> a(argc, args, 2);
    int device = 0;
    FrGamePad* pad = PadArg(result, a.get(), &device);
    SetUndefined(result);
    if (pad == nullptr) return;
    CheckSupported();
    const char* name = OptionName(a[1]);
    FrGamePadOption* option = name != nullptr ? pad->GetOption(name) : nullptr;
    if (option == nullptr) {
        rel_csol.Output("Could not get option '%s' for gamepad %d.\n", name != nullptr ? name : "", device);
        return;
    }
    COPY_RValue(&result, &option->value);
}

void F_GamepadTestMapping(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    BuiltinArgs<2> a(argc, args, 2);
    FrGamePad* pad = PadArg(result, a.get());
    SetUndefined(result);
    if (pad != nullptr) pad->AddMapping(OvGetString(a.get(), 1));
}

void F_GamepadRemoveMapping(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    BuiltinArgs<1> a(argc, args, 1);
    FrGamePad* pad = PadArg(result, a.get());
    SetUndefined(result);
    if (pad != nullptr) pad->RemoveMapping();
}

void F_GamepadGetMapping(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    BuiltinArgs<1> a(argc, args, 1);
    FrGamePad* pad = PadArg(result, a.get());
    if (pad == nullptr) return SetText(result, "device index out of range");
    char* text = pad->GetMappingString();
    if (text == nullptr) return SetText(result, "no mapping");
    SetOwnedText(result, text);
}

void F_GamepadGetGuid(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    BuiltinArgs<1> a(argc, args, 1);
    FrGamePad* pad = PadArg(result, a.get());
    if (pad == nullptr) return SetText(result, "device index out of range");
    SetText(result, pad->GetGuid() != nullptr ? pad->GetGuid() : "none");
}

void F_GamepadAddHardwareMappingFromString(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    BuiltinArgs<1> a(argc, args, 1);
    SGamepadMapping::AddToDatabase(OvGetString(a.get(), 0));
    SetUndefined(result);
}

void F_GamepadAddHardwareMappingFromFile(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    BuiltinArgs<1> a(argc, args, 1);
    SetReal(result, SGamepadMapping::CreateFromFile(OvGetString(a.get(), 0)));
}

void F_GamepadGetHardwareMappings(RValue& result, CInstance*, CInstance*, int, RValue*) {
    std::string text;
    for (const SGamepadMapping* m = SGamepadMapping::DatabaseHead(); m != nullptr; m = m->m_pNext) {
        char* line = m->ToString();
        text += line;
        text += '\n';
        MemoryManager::Free(line);
    }
    SetText(result, text.c_str());
}

} // namespace

void RegisterGamepadBuiltins() {
    Function_Add("gamepad_is_supported", F_GamepadIsSupported, 0, true);
    Function_Add("gamepad_get_device_count", F_GamepadGetDeviceCount, 0, true);
    Function_Add("gamepad_is_connected", F_GamepadIsConnected, 1, true);
    Function_Add("gamepad_get_description", F_GamepadGetDescription, 1, true);
    Function_Add("gamepad_get_button_threshold", F_GamepadGetButtonThreshold, 1, true);
    Function_Add("gamepad_set_button_threshold", F_GamepadSetButtonThreshold, 2, true);
    Function_Add("gamepad_get_axis_deadzone", F_GamepadGetAxisDeadzone, 1, true);
    Function_Add("gamepad_set_axis_deadzone", F_GamepadSetAxisDeadzone, 2, true);
    Function_Add("gamepad_button_count", F_GamepadButtonCount, 1, true);
    Function_Add("gamepad_axis_count", F_GamepadAxisCount, 1, true);
    Function_Add("gamepad_hat_count", F_GamepadHatCount, 1, true);
    Function_Add("gamepad_button_check", F_GamepadButtonCheck, 2, true);
    Function_Add("gamepad_button_check_pressed", F_GamepadButtonCheckPressed, 2, true);
    Function_Add("gamepad_button_check_released", F_GamepadButtonCheckReleased, 2, true);
    Function_Add("gamepad_button_value", F_GamepadButtonValue, 2, true);
    Function_Add("gamepad_axis_value", F_GamepadAxisValue, 2, true);
    Function_Add("gamepad_hat_value", F_GamepadHatValue, 2, true);
    Function_Add("gamepad_set_vibration", F_GamepadSetVibration, 3, true);
    Function_AddColour("gamepad_set_colour", F_GamepadSetColour, 2, true);
    Function_Add("gamepad_set_option", F_GamepadSetOption, 3, true);
    Function_Add("gamepad_get_option", F_GamepadGetOption, 2, true);
    Function_Add("gamepad_test_mapping", F_GamepadTestMapping, 2, true);
    Function_Add("gamepad_remove_mapping", F_GamepadRemoveMapping, 1, true);
    Function_Add("gamepad_get_mapping", F_GamepadGetMapping, 1, true);
    Function_Add("gamepad_get_guid", F_GamepadGetGuid, 1, true);
    Function_Add("gamepad_add_hardware_mapping_from_string", F_GamepadAddHardwareMappingFromString, 1, true);
    Function_Add("gamepad_add_hardware_mapping_from_file", F_GamepadAddHardwareMappingFromFile, 1, true);
    Function_Add("gamepad_get_hardware_mappings", F_GamepadGetHardwareMappings, 0, true);
}

void LoadGamepadMappings() {
    const std::string builtIn = GamepadBuiltinMappingText();
    SGamepadMapping::CreateFromFileAsString(builtIn.c_str(), (int)builtIn.size());
    SGamepadMapping::CreateFromFile("gamecontrollerdb.txt");
    if (const char* config = getenv("SDL_GAMECONTROLLERCONFIG")) SGamepadMapping::AddToDatabase(config);
    GamepadInitM();
}
