// The script runtime's services table, its defaults, its installer and the
// layer's reset.
#include "engine/script/script_services.h"

#include <cstdlib>

#include "engine/script/code/code.h"
#include "engine/script/code/function_table.h"
#include "engine/script/code/globals.h"
#include "engine/script/code/language.h"
#include "engine/script/code/options.h"
#include "engine/script/code/ov_error.h"
#include "engine/script/code/variable_names.h"
#include "engine/script/gc/gc_collector.h"
#include "engine/script/instance/instance.h"
#include "engine/script/instance/object_definition.h"
#include "engine/script/instance/with_iteration.h"
#include "engine/script/object/error_objects.h"
#include "engine/script/object/method_call.h"
#include "engine/script/object/object_base.h"
#include "engine/support/console.h"
#include "engine/support/stub_log.h"
#include "engine/support/support_services.h"
#include "engine/script/value/value_compare.h"
#include "engine/script/value/script_array.h"
#include "engine/script/code/variable_access.h"
#include "engine/script/code/builtin_globals.h"
#include "engine/script/vm/vm_debug.h"
#include "engine/script/vm/vm_exec.h"

namespace {

bool DefaultCodeRecord(int, OvCodeRecord*) {
    StubDefault("Code_ReadRecord");
    return false;
}
const char* DefaultStringConstant(int) {
    StubDefault("String_Constant");
    return nullptr;
}
int DefaultStringCount() {
    StubDefault("String_Count");
    return 0;
}
OV_DEFAULT_VOID(DefaultProfilerPush, "Profiler::Push", int, int)
OV_DEFAULT_VOID(DefaultProfilerPop, "Profiler::Pop")
bool DefaultDebuggerIsConnected() {
    StubDefault("Debug_IsConnected");
    return false;
}
OV_DEFAULT_VOID(DefaultDebuggerStopOnError, "Debug_StopOnError", const char*)
void DefaultShowMessage(const char* text) {
    StubDefault("ShowMessage");
    rel_csol.Output("%s\n", text);
}
void DefaultProgramExit(int code) {
    exit(code);
}
OV_DEFAULT_VOID(DefaultIOClear, "IO_Clear")
json_object* DefaultEncodeValue(RValue*) {
    StubDefault("JSON_EncodeValue");
    return nullptr;
}
int DefaultResourceGetTypeIndex(const char*, int*) {
    StubDefault("ResourceGetTypeIndex");
    return -1;
}
bool DefaultFunctionMethodForName(const char*, RValue*) {
    StubDefault("Function_MethodForName");
    return false;
}
int DefaultExtensionFunctionGetArguments(int) {
    StubDefault("Extension_Function_GetArguments");
    return -100;
}
int DefaultExtensionFunctionGetId(const char*) {
    StubDefault("Extension_Function_GetId");
    return -1;
}
OV_DEFAULT_VOID(DefaultExtensionCall, "Extension_Call", CInstance*, CInstance*, int, int, RValue*, RValue*)
bool DefaultPhysicsVarGet(CInstance*, int, int, double*) {
    StubDefault("CPhysicsObject variables");
    return false;
}
OV_DEFAULT_VOID(DefaultPhysicsVarSet, "CPhysicsObject variable setters", CInstance*, int, double)
OV_DEFAULT_VOID(DefaultGCEngineRoots, "GC_EngineRoots", CGCGeneration*)

#define OV_SCRIPT_SERVICES(X)                                                                                \
    X(codeRecord, DefaultCodeRecord)                                                                         \
    X(stringConstant, DefaultStringConstant)                                                                 \
    X(stringCount, DefaultStringCount)                                                                       \
    X(profilerPush, DefaultProfilerPush)                                                                     \
    X(profilerPop, DefaultProfilerPop)                                                                       \
    X(debuggerIsConnected, DefaultDebuggerIsConnected)                                                       \
    X(debuggerStopOnError, DefaultDebuggerStopOnError)                                                       \
    X(showMessage, DefaultShowMessage)                                                                       \
    X(programExit, DefaultProgramExit)                                                                       \
    X(ioClear, DefaultIOClear)                                                                               \
    X(encodeValue, DefaultEncodeValue)                                                                       \
    X(resourceGetTypeIndex, DefaultResourceGetTypeIndex)                                                     \
    X(functionMethodForName, DefaultFunctionMethodForName)                                                   \
    X(extensionFunctionGetArguments, DefaultExtensionFunctionGetArguments)                                   \
    X(extensionFunctionGetId, DefaultExtensionFunctionGetId)                                                 \
    X(extensionCall, DefaultExtensionCall)                                                                   \
    X(physicsVarGet, DefaultPhysicsVarGet)                                                                   \
    X(physicsVarSet, DefaultPhysicsVarSet)                                                                   \
    X(gcEngineRoots, DefaultGCEngineRoots)

} // namespace

OV_DEFINE_SERVICES(Script, "script", OV_SCRIPT_SERVICES)

void Script_InstallServices() {
    ScriptServices_Restore();
    g_SupportServices.objectName = Object_NameOrNull;
}

void Script_Reset() {
    EndGCThread();
    // Instances and definitions first: the collection below must not reach
    // an instance whose object is gone.
    Instance_ResetClass();
    WithList_Clear();
    FINALIZE_Object_Lists();
    FINALIZE_Object_Main();
    Exception_Reset();
    VM_Reset();
    Code_FreeEntries();
    Code_ReleaseModule();
    Code_ResetStaticMap();
    Function_Table_ResetCaches();
    FINALIZE_Code_Function();
    FINALIZE_Variable_Main(); // the built-in variables and the declared globals
    GC_Reset();
    VM_ResetLineCache();
    Variable_Names_Reset();
    CLangMan::Reset();
    Option_Init();
    g_fOvC = true;
    g_FRLMathEpsilon = 0.00001;
    g_fIndexOutOfRange = false;
    g_fInstanceNotFound = false;
    Argument_Relative = false;
    g_bProfile = false;
    g_nLocalVariables = 0;
    g_fErrorsThrow = g_fSuppressErrors = false;
    g_fNoErrorWindow = false;
    option_displayerrors = true;
    aborterror = Code_Error_Occured = false;
    g_ReturnCode = 0;
    Current_Event_Type = Current_Event_Number = Current_Action_Index = 0;
    New_Room = -1;
    Current_Room = 0;
    Run_Running = false;
}
