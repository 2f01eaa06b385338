// The platform's builtins: keyboard stubs and injected keys, mouse tests per
// device, window handles and the clipboard.
#include "engine/host/os/platform_builtins.h"

#include <string>

#include "engine/graphics/display_state.h"
#include "engine/graphics/views.h"
#include "engine/host/os/clipboard.h"
#include "engine/host/app/app_delegate.h"
#include "engine/host/app/window.h"
#include "engine/host/view/gl_view.h"
#include "engine/script/code/builtin_args.h"
#include "engine/script/value/ref_string.h"
#include "engine/world/mouse_button_tests.h"

namespace {

using MouseTest = void (*)(RValue&, CInstance*, CInstance*, int, int);

// (button) of device 0.
void MouseTestDevice0(MouseTest test, RValue& result, CInstance* self, CInstance* other, int argc,
                      RValue* args) {
    BuiltinArgs<1> a(argc, args, 1);
    test(result, self, other, OvGetInt32(a.get(), 0), 0);
}

// (device, button).
void MouseTestOfDevice(MouseTest test, RValue& result, CInstance* self, CInstance* other, int argc,
                       RValue* args) {
    BuiltinArgs<2> a(argc, args, 2);
    int device = OvGetInt32(a.get(), 0);
    test(result, self, other, OvGetInt32(a.get(), 1), device);
}

void SetPointer(RValue& result, void* pointer) {
    SetUndefined(result);
    InitPtr(result, pointer);
}

} // namespace

void F_KeyboardGetNumlock(RValue&, CInstance*, CInstance*, int, RValue*) {}
void F_KeyboardSetNumlock(RValue&, CInstance*, CInstance*, int, RValue*) {}
void F_CheckKeyDirect(RValue&, CInstance*, CInstance*, int, RValue*) {}
void F_KeyboardVirtualShow(RValue&, CInstance*, CInstance*, int, RValue*) {}
void F_KeyboardVirtualHide(RValue&, CInstance*, CInstance*, int, RValue*) {}
void F_KeyboardVirtualGetStatus(RValue&, CInstance*, CInstance*, int, RValue*) {}
void F_KeyboardVirtualGetHeight(RValue&, CInstance*, CInstance*, int, RValue*) {}

void F_KeyboardKeyPress(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    BuiltinArgs<1> a(argc, args, 1);
    FakeKeyDown((unsigned)OvGetInt32(a.get(), 0));
}

void F_KeyboardKeyRelease(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    BuiltinArgs<1> a(argc, args, 1);
    FakeKeyUp((unsigned)OvGetInt32(a.get(), 0));
}

void F_CheckMouseButton(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    MouseTestDevice0(F_CheckMouseButton_Common, result, self, other, argc, args);
}
void F_CheckMouseButtonPressed(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    MouseTestDevice0(F_CheckMouseButtonPressed_Common, result, self, other, argc, args);
}
void F_CheckMouseButtonReleased(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    MouseTestDevice0(F_CheckMouseButtonReleased_Common, result, self, other, argc, args);
}
void F_Ovkin_MouseCheckButton(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    MouseTestOfDevice(F_CheckMouseButton_Common, result, self, other, argc, args);
}
void F_Ovkin_MouseCheckButtonPressed(RValue& result, CInstance* self, CInstance* other, int argc,
                                     RValue* args) {
    MouseTestOfDevice(F_CheckMouseButtonPressed_Common, result, self, other, argc, args);
}
void F_Ovkin_MouseCheckButtonReleased(RValue& result, CInstance* self, CInstance* other, int argc,
                                      RValue* args) {
    MouseTestOfDevice(F_CheckMouseButtonReleased_Common, result, self, other, argc, args);
}

void F_Ovkin_MouseX(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    BuiltinArgs<1> a(argc, args, 1);
    SetReal(result, GR_Window_Views_Mouse_Get_X(OvGetInt32(a.get(), 0)));
}

void F_Ovkin_MouseY(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    BuiltinArgs<1> a(argc, args, 1);
    SetReal(result, GR_Window_Views_Mouse_Get_Y(OvGetInt32(a.get(), 0)));
}

void F_WindowHandle(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetPointer(result, GetWindow());
}

void F_WindowD3DDevice(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetPointer(result, GetOglContext());
}

void F_ClipboardHasText(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetBool(result, Clipboard_HasText());
}

void F_ClipboardGetText(RValue& result, CInstance*, CInstance*, int, RValue*) {
    std::string text;
    if (Clipboard_GetText(&text)) OvCreateString(&result, text.c_str());
}

void F_ClipboardSetText(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc >= 1) Clipboard_SetText(OvGetString(args, 0));
    SetReal(result, 0);
}
