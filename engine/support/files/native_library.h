// Native libraries: loading a library by name with the engine's fallbacks,
// binding its functions by name into numbered records that describe their
// signature, and calling them with script values converted to C doubles and
// texts. The extension layer and the external-function builtins rest on it;
// start-up uses it to call a library's initialisation function.
//
// Record DLL_RFunction (one bound function; its id is its index in
// function_loaded, never reused):
//   path        copy of the path the library was loaded from
//   handle      dlopen handle, null once the library is freed
//   name        copy of the function name
//   entry       the function's address
//   kind        0 plain C call, 1 the alternative convention (the same on this
//               platform), 2 builtin signature
//   argc        0..16; types[16] 0 a double, else a text; result 0 a double, else a text
//
// Calls by signature: 0 to 4 arguments, each a double or a text (31 mixes per
// result type), or 5 to 16 arguments that are all doubles.
//
// Builtin signature: void name(RValue&, CInstance*, CInstance*, int, RValue*),
// found under the linker name "_Z<len><name>R6RValueP9CInstanceS2_iPS_".
//
// Library files on this platform: the name as given; for "x.ext" also "x.so"
// and "libx.so". A name is looked for in the save area, then the bundle, then
// beside the executable.
//
// Main thread only (start-up, extension preparation, script builtins).
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/script/value/rvalue.h"
#include "engine/support/containers/engine_arrays.h"

class CInstance;

constexpr int DLL_MAX_ARGUMENTS = 16;
// The builtin id of extension function 0.
constexpr int DLL_EXTENSION_ID_BASE = 500000;

struct DLL_RFunction {
    char* path;
    void* handle;
    char* name;
    void* entry;
    int32_t kind;
    int32_t argc;
    int32_t types[DLL_MAX_ARGUMENTS];
    int32_t result;

    DLL_RFunction();
    ~DLL_RFunction();
    DLL_RFunction(const DLL_RFunction&) = delete;
    DLL_RFunction& operator=(const DLL_RFunction&) = delete;
};

// The records (owning; grows by 5 slots when full) and how many are in use.
extern cOwningArrayDelete<DLL_RFunction*> function_loaded;
extern int function_number;
// Set by the command line ("-ext"): calls by signature then do nothing.
extern bool ExtDisabled;

// Maps name to a library path (pathSize bytes, at most 1024 used) and opens
// it: the save-area file when it exists there, else the bundle file, else the
// name beside the executable. When a record already holds a handle for that
// path, that handle is returned. Null on failure, logged on rel_csol as
// "error trying to load <path> - <loader error>". Nothing is loaded for a
// downloaded game (g_fDownloadedGame, run_globals.h).
void* TryLoadModule(const char* name, char* path, size_t pathSize);

// Binds function `name` of `library`. Returns its id, or -1 when argc is not
// 0..16, more than 4 arguments include a text, no library file loads, or the
// library has neither the name nor its builtin-signature name. Binding the same
// path and name again updates that record's argument count and types and
// returns its id. A name containing "RegisterCallbacks" is called at once with
// four entry points, in this order: CreateAsynEventWithDSMap (queues an
// asynchronous event carrying a map), CreateDsMap, and F_DsMapAdd_Internal for
// a number and for a text.
int DLL_Define(const char* library, const char* name, int kind, int argc, const int* types, int result);
// The record of id, or null.
DLL_RFunction* DLL_GetFunc(int id);
// Closes the library loaded from path (once); its records stay, and calls
// through them answer 0 from then on.
void DLL_Free(const char* path);
// DLL_Free for every record whose library is open.
void DLL_Free_All();
void FINALIZATION_Support_DLL();
// Frees every library and deletes every record (tests and restart).
void DLL_Reset();

// Calls function id with script values. *result always ends set: the number 0
// for an unknown id, a freed library, a wrong argument count or an unknown
// kind, and while ExtDisabled for calls by signature. Builtin-signature
// functions receive the arguments unconverted.
void DLL_Call(CInstance* self, CInstance* other, int id, int argc, RValue* args, RValue* result);
// The calls by signature behind DLL_Call (reals and texts hold 17 entries).
void Call_Real(int id, const double* reals, RValue* result);
void Call_Real_std(int id, const double* reals, RValue* result);
void Call_Normal(int id, const double* reals, char* const* texts, RValue* result);
void Call_Normal_std(int id, const double* reals, char* const* texts, RValue* result);

// Calls `function` of `file` (with the loading fallbacks) with the text
// argument. A builtin-signature function gets the text as its one string
// argument. -1 when the library or the function cannot be found, else 0.
int DLL_CallInitFunction(const char* file, const char* function, const char* argument);
// Tries the '|'-separated names of files in order; the first that exists in
// the save area or the bundle is passed to DLL_CallInitFunction. When none
// exists: "Failed to initialized extension, tried files: <files>." on dbg_csol.
void DLL_CallInitFunctionMulti(const char* files, const char* function, const char* argument);

// Calls extension function id - 500000 through the extension layer
// (g_SupportServices.extensionCallDLLFunction).
void Ext_Call(CInstance* self, CInstance* other, int id, int argc, RValue* args, RValue* result);
