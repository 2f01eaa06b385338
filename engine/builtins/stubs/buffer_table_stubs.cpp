// Stand-in for the buffer table (buffer.h) until the buffer builtins give it
// its full form: a plain list of slots that the engine's own users (the input
// sink) create, look up and free. Freeing is reported (stub_log.h).
#include "engine/builtins/buffer.h"

#include <string>
#include <vector>

#include "engine/support/stub_log.h"

namespace {
std::vector<IBuffer*>& Slots() {
    static std::vector<IBuffer*> slots;
    return slots;
}
} // namespace

int CreateBuffer(int size, eBuffer_Format kind, int alignment) {
    std::vector<IBuffer*>& slots = Slots();
    IBuffer* buffer = new Buffer_Standard(size, kind, alignment);
    for (size_t i = 0; i < slots.size(); ++i) {
        if (slots[i] == nullptr) {
            slots[i] = buffer;
            return (int)i;
        }
    }
    slots.push_back(buffer);
    return (int)slots.size() - 1;
}

IBuffer* GetIBuffer(int index) {
    const std::vector<IBuffer*>& slots = Slots();
    return index >= 0 && (size_t)index < slots.size() ? slots[index] : nullptr;
}

void FreeIBuffer(int index) {
    StubCall("FreeIBuffer", std::to_string(index).c_str());
    std::vector<IBuffer*>& slots = Slots();
    if (index < 0 || (size_t)index >= slots.size()) return;
    delete slots[index];
    slots[index] = nullptr;
}
