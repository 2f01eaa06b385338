// The support floor's services table: what the memory manager, the tag store,
// the native-library calls and the file layer need of later subsystems, with its installer
// and the floor's reset. Main thread (the entries may be called from any
// thread that allocates or calls extensions).
#pragma once

#include <cstdint>

#include "engine/support/services.h"

class CInstance;
struct RValue;

struct SupportServices {
    // Name of object definition `index`, or null when there is none (the
    // object table; the memory manager stamps it into tracked blocks).
    // Default: null.
    const char* (*objectName)(int32_t index);
    // Name of an asset by index and asset type, or null when it has none (the
    // asset tables; the tag store's FindAssetNames). Default: null.
    const char* (*tagAssetName)(int index, int type);
    // The extension layer's call of extension function number `index`
    // (Ext_Call). Default: no call, false.
    bool (*extensionCallDLLFunction)(CInstance* self, CInstance* other, int index, int argc, RValue* args,
                                     RValue* result);
    // The runner's zip expansion (Command_Unzip) for the file layer's
    // LoadSave::_ExpandCompressedFile: the entry count, 0 when the archive
    // cannot be opened. Default: nothing expanded, 0.
    int (*expandCompressedFile)(const char* zipPath, const char* destDir, int maxNames, int stride,
                                char* names);
    // The remote debugger's copy of a console line (Debug_BufferOutput),
    // called while g_bSendDebuggerOutput is set. Any thread. Default: dropped.
    void (*debugBufferOutput)(const char* text);
    // The host's device identifier (OvUDID) for the secure map files: *out
    // becomes a new text from the memory manager (the caller frees it).
    // Default: "NOT YET SUPPORTED", the host's answer when it has no id.
    void (*deviceId)(char** out);
};
extern SupportServices g_SupportServices;

// Puts the floor's table back to its defaults and the assert hook to its
// default report. The first installer the program calls.
void Support_InstallServices();
// Adds the table's entries to list (start-up checks).
void SupportServices_List(ServiceEntryList& list);
// Back to the start values (tests): the stub log, no console or stand-in
// listener, the console on standard output only, native libraries, the asset
// tags, the file layer's whitelists and the runner state the floor keeps (frame
// counter, running object, debug switches, working directory, sandbox switch).
void Support_Reset();
