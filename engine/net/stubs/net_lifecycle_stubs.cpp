// Stand-ins for the debugger link, the profiler and the networking shutdown
// (net_lifecycle.h) until they exist: each accepts its call and reports it
// (stub_log.h); the debugger holds no instance.
#include "engine/net/net_lifecycle.h"

#include "engine/support/stub_log.h"

OV_STUB_VOID(Debug_InitRemoteInterface)
OV_STUB_VOID(ProfileDump)
OV_STUB_VOID(Profiler_Clean)
OV_STUB_VOID(QuitNetworkingFunctions)

CInstance* Debug_DummyInstance() {
    return nullptr;
}
