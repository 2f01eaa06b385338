// The stand-in call log.
#include "engine/support/stub_log.h"

StubCallListener g_pStubCallListener = nullptr;

void StubCall(const char* function, const char* detail) {
    if (g_pStubCallListener != nullptr) g_pStubCallListener(function, detail);
}
