// The stand-in call log.
#include "engine/support/stub_log.h"

#include <atomic>

#include "engine/support/console.h"

StubCallListener g_pStubCallListener = nullptr;

namespace {

// Names of the defaults reported so far; compared by address (each default
// passes its own literal). Far more slots than there are defaults.
constexpr int kReportedSlots = 256;
std::atomic<const char*> s_reported[kReportedSlots];

} // namespace

void StubCall(const char* function, const char* detail) {
    if (g_pStubCallListener != nullptr) g_pStubCallListener(function, detail);
}

void StubDefault(const char* name) {
    for (std::atomic<const char*>& slot : s_reported) {
        const char* seen = slot.load(std::memory_order_acquire);
        if (seen == nullptr && slot.compare_exchange_strong(seen, name, std::memory_order_acq_rel)) {
            dbg_csol.Output("Not built yet, default used: %s\n", name);
            StubCall(name, "default");
            return;
        }
        if (seen == name) return;
    }
    StubCall(name, "default"); // every slot taken: report each call rather than none
}

void StubLog_Reset() {
    for (std::atomic<const char*>& slot : s_reported)
        slot.store(nullptr, std::memory_order_release);
}
