// The camera builtins (camera_...) and the view builtins (view_...), and their
// registration, CCameraManager::SetupFRLFunctions.
//
// Camera builtins: the result is first the number -1 (camera_set_default
// leaves it alone); a camera is named by its int32 id and an unknown id makes
// the builtin do nothing more; a wrong argument count is a script error and
// nothing else happens. Setters of the rectangle and the angle mark the view
// dirty, so the matrices are rebuilt at the next apply, update or query.
//
// View builtins hand the int32 view index and the value (a number) to the
// accessors of the view rows (script/code/builtin_globals.h).
#include <cstdint>

#include "engine/graphics/camera/camera.h"
#include "engine/graphics/camera/camera_manager.h"
#include "engine/script/code/builtin_args.h"
#include "engine/script/code/builtin_globals.h"
#include "engine/script/code/function_table.h"
#include "engine/script/code/ov_error.h"
#include "engine/script/value/conversions.h"
#include "engine/script/value/script_array.h"

namespace {

// A wrong count: "<name>() - wrong number of arguments", false.
bool CountIs(int argc, int n, const char* name) {
    if (argc == n) return true;
    OvError("%s() - wrong number of arguments", name);
    return false;
}

// The result starts as -1; then the count check and the camera of argument 0
// (null when either fails).
CCamera* Start(RValue& result, int argc, RValue* args, int n, const char* name) {
    SetReal(result, -1.0);
    if (!CountIs(argc, n, name)) return nullptr;
    return g_CM.GetCamera(OvGetInt32(args, 0));
}

// result := a new array of the matrix's 16 numbers, row-major.
void SetMatrixResult(RValue& result, const ovMatrix& m) {
    RefDynamicArrayOfRValue* array = ARRAY_RefAlloc();
    Array_SetOwner(array);
    SetArray(result, array);
    if (!Array_SetLength(array, 16)) return;
    for (int i = 0; i < 16; ++i)
        InitReal(*Array_GetEntry(array, i), (double)m.m[i]);
}

// Argument 1 as a matrix of 16 numbers; false after the builtin's error.
bool MatrixArg(RValue* args, const char* name, ovMatrix* out) {
    RefDynamicArrayOfRValue* array = ArrayOf(args[1]);
    if (array == nullptr) {
        OvError("%s() - array invalid (has it been created properly?)", name);
        return false;
    }
    if (Array_GetLength(array) != 16) {
        OvError("%s() - must be 16 entries in array", name);
        return false;
    }
    for (int i = 0; i < 16; ++i)
        out->m[i] = (float)Array_GetEntry(array, i)->asReal();
    return true;
}

void SetMatrix(RValue& result, int argc, RValue* args, const char* name,
               void (CCamera::*set)(const ovMatrix&)) {
    CCamera* camera = Start(result, argc, args, 2, name);
    ovMatrix m;
    if (camera == nullptr || !MatrixArg(args, name, &m)) return;
    // Rebuild first, or the pending rebuild would overwrite the new matrix.
    if (camera->IsViewDirty()) camera->BuildView();
    (camera->*set)(m);
}

// camera, a, b: two float fields; dirty for the rectangle, not for speeds
// and borders.
void SetPair(RValue& result, int argc, RValue* args, const char* name, void (CCamera::*first)(float),
             void (CCamera::*second)(float), bool dirty) {
    CCamera* camera = Start(result, argc, args, 3, name);
    if (camera == nullptr) return;
    (camera->*first)(OvGetFloat(args, 1));
    (camera->*second)(OvGetFloat(args, 2));
    if (dirty) camera->SetViewDirty();
}

void SetScript(RValue& result, int argc, RValue* args, const char* name,
               void (CCamera::*set)(const RValue&)) {
    CCamera* camera = Start(result, argc, args, 2, name);
    if (camera != nullptr) (camera->*set)(args[1]);
}

void GetScript(RValue& result, int argc, RValue* args, const char* name,
               const RValue& (CCamera::*get)() const) {
    CCamera* camera = Start(result, argc, args, 1, name);
    if (camera == nullptr) return;
    FREE_RValue(&result);
    COPY_RValue(&result, &(camera->*get)());
}

void GetFloat(RValue& result, int argc, RValue* args, const char* name, float (CCamera::*get)() const) {
    CCamera* camera = Start(result, argc, args, 1, name);
    if (camera != nullptr) SetReal(result, (double)(camera->*get)());
}

// The view builtins: index (and value) to the row's accessor.
using ViewAccessor = bool (*)(CInstance*, int, RValue*);

void ViewGet(RValue& result, int argc, RValue* args, ViewAccessor get) {
    BuiltinArgs<1> a(argc, args, 1);
    get(nullptr, OvGetInt32(a.get(), 0), &result);
}

void ViewSet(int argc, RValue* args, ViewAccessor set) {
    BuiltinArgs<2> a(argc, args, 2);
    const int index = OvGetInt32(a.get(), 0);
    RValue value;
    InitReal(value, OvGetReal(a.get(), 1));
    set(nullptr, index, &value);
}

} // namespace

void F_CameraCreate(RValue& result, CInstance*, CInstance*, int argc, RValue*) {
    SetReal(result, -1.0);
    if (argc != 0) {
        OvErrorC("camera_create() - doesn't take any arguments");
        return;
    }
    SetReal(result, g_CM.CreateCamera()->GetID());
}

void F_CameraCreateView(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, -1.0);
    if (argc < 4) {
        OvErrorC("camera_create_view() - must have at least 4 arguments");
        return;
    }
    CCamera* camera = g_CM.CreateCamera();
    SetReal(result, camera->GetID());
    camera->SetViewX(OvGetFloat(args, 0));
    camera->SetViewY(OvGetFloat(args, 1));
    camera->SetViewWidth(OvGetFloat(args, 2));
    camera->SetViewHeight(OvGetFloat(args, 3));
    camera->SetViewAngle(argc > 4 ? OvGetFloat(args, 4) : 0.0f);
    camera->SetTargetInstance(Int32ArgOr(argc, args, 5, -1));
    camera->SetViewSpeedX(argc > 6 ? OvGetFloat(args, 6) : -1.0f);
    camera->SetViewSpeedY(argc > 7 ? OvGetFloat(args, 7) : -1.0f);
    camera->SetViewBorderX(argc > 8 ? OvGetFloat(args, 8) : 0.0f);
    camera->SetViewBorderY(argc > 9 ? OvGetFloat(args, 9) : 0.0f);
    camera->BuildView();
}

void F_CameraDestroy(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    CCamera* camera = Start(result, argc, args, 1, "camera_destroy");
    if (camera == nullptr) return;
    if (g_CM.GetActiveCamera() == camera) g_CM.SetActiveCamera(-1);
    g_CM.DestroyCamera(camera->GetID());
}

void F_CameraApply(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (CCamera* camera = Start(result, argc, args, 1, "camera_apply")) camera->ApplyMatrices();
}

void F_CameraGetActive(RValue& result, CInstance*, CInstance*, int, RValue*) {
    CCamera* camera = g_CM.GetActiveCamera();
    SetReal(result, camera != nullptr ? camera->GetID() : -1);
}

void F_CameraGetDefault(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetReal(result, g_CM.GetCamera(g_DefaultCameraID) != nullptr ? g_DefaultCameraID : -1);
}

void F_CameraSetDefault(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    BuiltinArgs<1> a(argc, args, 1);
    if (CCamera* camera = g_CM.GetCamera(OvGetInt32(a.get(), 0))) g_DefaultCameraID = camera->GetID();
}

void F_CameraSetViewMat(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetMatrix(result, argc, args, "camera_set_view_mat", &CCamera::SetViewMat);
}

void F_CameraSetProjMat(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetMatrix(result, argc, args, "camera_set_proj_mat", &CCamera::SetProjMat);
}

void F_CameraSetUpdateScript(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetScript(result, argc, args, "camera_set_update_script", &CCamera::SetUpdateScript);
}

void F_CameraSetBeginScript(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetScript(result, argc, args, "camera_set_begin_script", &CCamera::SetBeginScript);
}

void F_CameraSetEndScript(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetScript(result, argc, args, "camera_set_end_script", &CCamera::SetEndScript);
}

void F_CameraSetViewPos(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetPair(result, argc, args, "camera_set_view_pos", &CCamera::SetViewX, &CCamera::SetViewY, true);
}

void F_CameraSetViewSize(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetPair(result, argc, args, "camera_set_view_size", &CCamera::SetViewWidth, &CCamera::SetViewHeight,
            true);
}

void F_CameraSetViewSpeed(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetPair(result, argc, args, "camera_set_view_speed", &CCamera::SetViewSpeedX, &CCamera::SetViewSpeedY,
            false);
}

void F_CameraSetViewBorder(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetPair(result, argc, args, "camera_set_view_border", &CCamera::SetViewBorderX, &CCamera::SetViewBorderY,
            false);
}

void F_CameraSetViewAngle(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    CCamera* camera = Start(result, argc, args, 2, "camera_set_view_angle");
    if (camera == nullptr) return;
    camera->SetViewAngle(OvGetFloat(args, 1));
    camera->SetViewDirty();
}

void F_CameraSetViewTarget(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (CCamera* camera = Start(result, argc, args, 2, "camera_set_view_target"))
        camera->SetTargetInstance(OvGetInt32(args, 1));
}

void F_CameraGetViewMat(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    CCamera* camera = Start(result, argc, args, 1, "camera_get_view_mat");
    if (camera == nullptr) return;
    if (camera->IsViewDirty()) camera->BuildView();
    SetMatrixResult(result, camera->GetViewMat());
}

void F_CameraGetProjMat(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    CCamera* camera = Start(result, argc, args, 1, "camera_get_proj_mat");
    if (camera == nullptr) return;
    if (camera->IsViewDirty()) camera->BuildView();
    SetMatrixResult(result, camera->GetTargetProjMat());
}

void F_CameraGetUpdateScript(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    GetScript(result, argc, args, "camera_get_update_script", &CCamera::GetUpdateScript);
}

void F_CameraGetBeginScript(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    GetScript(result, argc, args, "camera_get_begin_script", &CCamera::GetBeginScript);
}

void F_CameraGetEndScript(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    GetScript(result, argc, args, "camera_get_end_script", &CCamera::GetEndScript);
}

// The float getters: builtin, name, CCamera getter.
#define CAMERA_FLOAT_GETTERS(X)                                                                              \
    X(F_CameraGetViewX, "camera_get_view_x", GetViewX)                                                       \
    X(F_CameraGetViewY, "camera_get_view_y", GetViewY)                                                       \
    X(F_CameraGetViewWidth, "camera_get_view_width", GetViewWidth)                                           \
    X(F_CameraGetViewHeight, "camera_get_view_height", GetViewHeight)                                        \
    X(F_CameraGetViewSpeedX, "camera_get_view_speed_x", GetViewSpeedX)                                       \
    X(F_CameraGetViewSpeedY, "camera_get_view_speed_y", GetViewSpeedY)                                       \
    X(F_CameraGetViewBorderX, "camera_get_view_border_x", GetViewBorderX)                                    \
    X(F_CameraGetViewBorderY, "camera_get_view_border_y", GetViewBorderY)                                    \
    X(F_CameraGetViewAngle, "camera_get_view_angle", GetViewAngle)

#define DEFINE_FLOAT_GETTER(fn, name, getter)                                                                \
    void fn(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {                                \
        GetFloat(result, argc, args, name, &CCamera::getter);                                                \
    }
CAMERA_FLOAT_GETTERS(DEFINE_FLOAT_GETTER)
#undef DEFINE_FLOAT_GETTER

void F_CameraGetViewTarget(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    CCamera* camera = Start(result, argc, args, 1, "camera_get_view_target");
    if (camera == nullptr) return;
    const int32_t target = camera->GetTargetInstance();
    if (target < 0) {
        SetReal(result, target);
        return;
    }
    // An object index or an instance id: an instance reference.
    FREE_RValue(&result);
    InitInstanceRef(result, target);
}

// The view builtins: getter name, setter name, accessor suffix.
#define VIEW_BUILTINS(X)                                                                                     \
    X(F_ViewGetCamera, "view_get_camera", F_ViewSetCamera, "view_set_camera", Camera)                        \
    X(F_ViewGetVisible, "view_get_visible", F_ViewSetVisible, "view_set_visible", Visible)                   \
    X(F_ViewGetXport, "view_get_xport", F_ViewSetXport, "view_set_xport", Xport)                             \
    X(F_ViewGetYport, "view_get_yport", F_ViewSetYport, "view_set_yport", Yport)                             \
    X(F_ViewGetWport, "view_get_wport", F_ViewSetWport, "view_set_wport", Wport)                             \
    X(F_ViewGetHport, "view_get_hport", F_ViewSetHport, "view_set_hport", Hport)                             \
    X(F_ViewGetSurfaceID, "view_get_surface_id", F_ViewSetSurfaceID, "view_set_surface_id", SurfaceID)

#define DEFINE_VIEW_BUILTINS(getFn, getName, setFn, setName, field)                                          \
    void getFn(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {                             \
        ViewGet(result, argc, args, GV_View##field);                                                         \
    }                                                                                                        \
    void setFn(RValue&, CInstance*, CInstance*, int argc, RValue* args) {                                    \
        ViewSet(argc, args, SV_View##field);                                                                 \
    }
VIEW_BUILTINS(DEFINE_VIEW_BUILTINS)
#undef DEFINE_VIEW_BUILTINS

void CCameraManager::SetupFRLFunctions() {
    Function_Add("camera_create", F_CameraCreate, 0, false);
    Function_Add("camera_create_view", F_CameraCreateView, 4, false);
    Function_Add("camera_destroy", F_CameraDestroy, 1, false);
    Function_Add("camera_apply", F_CameraApply, 1, false);
    Function_Add("camera_get_active", F_CameraGetActive, 0, false);
    Function_Add("camera_get_default", F_CameraGetDefault, 0, false);
    Function_Add("camera_set_default", F_CameraSetDefault, 1, false);
    Function_Add("camera_set_view_mat", F_CameraSetViewMat, 2, false);
    Function_Add("camera_set_proj_mat", F_CameraSetProjMat, 2, false);
    Function_Add("camera_set_update_script", F_CameraSetUpdateScript, 2, false);
    Function_Add("camera_set_begin_script", F_CameraSetBeginScript, 2, false);
    Function_Add("camera_set_end_script", F_CameraSetEndScript, 2, false);
    Function_Add("camera_set_view_pos", F_CameraSetViewPos, 3, false);
    Function_Add("camera_set_view_size", F_CameraSetViewSize, 3, false);
    Function_Add("camera_set_view_speed", F_CameraSetViewSpeed, 3, false);
    Function_Add("camera_set_view_border", F_CameraSetViewBorder, 3, false);
    Function_Add("camera_set_view_angle", F_CameraSetViewAngle, 2, false);
    Function_Add("camera_set_view_target", F_CameraSetViewTarget, 2, false);
    Function_Add("camera_get_view_mat", F_CameraGetViewMat, 1, false);
    Function_Add("camera_get_proj_mat", F_CameraGetProjMat, 1, false);
    Function_Add("camera_get_update_script", F_CameraGetUpdateScript, 1, false);
    Function_Add("camera_get_begin_script", F_CameraGetBeginScript, 1, false);
    Function_Add("camera_get_end_script", F_CameraGetEndScript, 1, false);
#define ADD_FLOAT_GETTER(fn, name, getter) Function_Add(name, fn, 1, false);
    CAMERA_FLOAT_GETTERS(ADD_FLOAT_GETTER)
#undef ADD_FLOAT_GETTER
    Function_Add("camera_get_view_target", F_CameraGetViewTarget, 1, false);
#define ADD_VIEW_BUILTINS(getFn, getName, setFn, setName, field)                                             \
    Function_Add(getName, getFn, 1, false);                                                                  \
    Function_Add(setName, setFn, 2, false);
    VIEW_BUILTINS(ADD_VIEW_BUILTINS)
#undef ADD_VIEW_BUILTINS
}
