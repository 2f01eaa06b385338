// The assert hook and its default report.
#include "engine/support/ov_assert.h"

#include "engine/support/console.h"

void OvAssertDefault(const char* condition, const char* file, int line) {
    dbg_csol.Output("Assertion failed: %s, file %s, line %d\n", condition, file, line);
}

OvAssertHook g_pAssertHook = OvAssertDefault;

void OvAssertFailed(const char* condition, const char* file, int line) {
    g_pAssertHook(condition, file, line);
}
