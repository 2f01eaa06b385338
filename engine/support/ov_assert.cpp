// The assert hook and its default report.
#include "engine/support/ov_assert.h"

#include "engine/support/console.h"

static void DefaultAssertHook(const char* condition, const char* file, int line) {
    dbg_csol.Output("Assertion failed: %s, file %s, line %d\n", condition, file, line);
}

OvAssertHook g_pAssertHook = nullptr;

void OvAssertFailed(const char* condition, const char* file, int line) {
    OvAssertHook hook = g_pAssertHook ? g_pAssertHook : DefaultAssertHook;
    hook(condition, file, line);
}
