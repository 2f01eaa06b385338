// The script runtime's services table: what values, objects, code objects,
// errors and the collector need of parts that are not built into this layer
// (the data file's code records and strings, the profiler and the remote debugger, the JSON,
// resource and extension builtins, the host's message window and input
// state, the runner's collector roots), with its installer and the layer's
// reset.
//
// Callers: the main thread, except gcEngineRoots, which runs where the
// collection's mark step runs (the main thread).
#pragma once

#include <cstdint>

#include "engine/support/services.h"

class CCode;
class CGCGeneration;
class CInstance;
class OvObjectBase;
struct RValue;
struct json_object;

// One code record of the data file, as the code object of that entry takes it.
struct OvCodeRecord {
    const char* name;           // the code's name, or null
    unsigned char* code;        // the instructions (of the whole block sub-functions share)
    uint32_t length;            // their byte count
    uint16_t locals;            // locals count (format 15+; else 0)
    uint16_t args;              // argument count (low 13 bits) and flags (top 3; format 15+; else 0)
    uint32_t start;             // this entry's start offset in the block (format 15+; else 0)
    bool subFunctions;          // the record carries locals, arguments and start
    const char* debugText;      // the debug file's source text of the entry, or null
    const unsigned char* debug; // the debug-line record (u32 count, then count words), or null
};

struct ScriptServices {
    // --- the data file (installed by the loader) --------------------------------
    // The code record of code entry index, checked against the data file:
    // false when there is none or it lies outside the file. Default: none.
    bool (*codeRecord)(int index, OvCodeRecord* out);
    // The data file's string table: the text of entry index (null outside
    // it) and the entry count. Defaults: none.
    const char* (*stringConstant)(int index);
    int (*stringCount)();

    // --- the profiler and the remote debugger ----------------------------------
    // A profiler node (kind, id) opened and closed around a bytecode call
    // while g_bProfile is set. Default: nothing is reported.
    void (*profilerPush)(int kind, int id);
    void (*profilerPop)();
    // Whether the remote debugger is connected (default false), and its stop
    // on an error showing the text until it resumes.
    bool (*debuggerIsConnected)();
    void (*debuggerStopOnError)(const char* text);

    // --- the host --------------------------------------------------------------
    // The modal message window. Default: the text and a line end on rel_csol.
    void (*showMessage)(const char* text);
    // Ends the program with an exit code. Default: exit.
    void (*programExit)(int code);
    // Clears every key, button and wheel state (before the error window).
    // Default: nothing.
    void (*ioClear)();

    // --- the builtins ----------------------------------------------------------
    // The JSON writer's conversion of one value, owned by the caller. Default:
    // null (members encode as JSON null).
    json_object* (*encodeValue)(RValue* value);
    // Asset index of a name and its asset kind (Code_Constant_Find); -1 when
    // no asset has the name (the default).
    int (*resourceGetTypeIndex)(const char* name, int* kind);
    // Makes *result (unset on entry) a method value for the function named
    // name; false when no function has that name (the default).
    bool (*functionMethodForName)(const char* name, RValue* result);
    // Extension functions: argument count of number n (-100 when none), the
    // number of a name (-1 when none), and the call (nothing by default).
    int (*extensionFunctionGetArguments)(int n);
    int (*extensionFunctionGetId)(const char* name);
    void (*extensionCall)(CInstance* self, CInstance* other, int n, int argc, RValue* args, RValue* result);

    // --- the physics world (engine/world) ---------------------------------------
    // The phy_ built-in variables (PhysicsVar, builtin_instance_vars.h) of an
    // instance whose preconditions the caller has checked. The getter writes
    // the value and answers true, or answers false when there is none (the
    // variable then reads undefined, or stays unset for a contact point);
    // index is the array index of the contact rows. The setter takes the value
    // as a real. Defaults: no value; nothing is set.
    bool (*physicsVarGet)(CInstance* inst, int var, int index, double* out);
    void (*physicsVarSet)(CInstance* inst, int var, double value);

    // --- the runner ------------------------------------------------------------
    // Adds the engine's dynamic roots of a collection step to gen (the runner
    // adds them while a room runs). Default: none.
    void (*gcEngineRoots)(CGCGeneration* gen);
};
extern ScriptServices g_ScriptServices;

// Puts the table back to its defaults and fills the support floor's entries
// the script runtime provides (the object names).
void Script_InstallServices();
// Adds the table's entries to list (start-up checks).
void ScriptServices_List(ServiceEntryList& list);
// Back to the start values (tests): instances, object definitions, code
// entries, the builtin table, variable names and built-in variables, the
// exception state, every script object (GC_Reset), languages, options, and
// the error and run switches the script runtime keeps.
void Script_Reset();
