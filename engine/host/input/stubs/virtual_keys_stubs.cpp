// Stand-ins for the virtual keys until they are built: the table the input
// layer makes, and a poll that presses nothing (reported, stub_log.h).
#include "engine/host/input/virtual_keys.h"

#include "engine/support/stub_log.h"

SVirtualKeyDef* g_pVirtualKeys = nullptr;
int32_t g_NumSoftwareKeys = 0;

OV_STUB_VOID(ProcessVirtualKeys)
