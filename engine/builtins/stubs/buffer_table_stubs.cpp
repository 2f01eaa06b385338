// Stand-in for the buffer table (buffer.h) until buffers have slots: freeing a
// slot accepts its call and reports it (stub_log.h).
#include "engine/builtins/buffer.h"

#include <string>

#include "engine/support/stub_log.h"

void FreeIBuffer(int index) {
    StubCall("FreeIBuffer", std::to_string(index).c_str());
}
