// Stand-in for reading a sequence record (LoadSequence, sequence_load.h)
// until sequences are loaded: only the origin is read (record words 5 and 6,
// int32 converted to float), and the call is reported (stub_log.h).
#include <cstdint>

#include "engine/sequence/sequence.h"
#include "engine/sequence/sequence_load.h"
#include "engine/support/stub_log.h"

namespace {
int32_t ReadS32(const unsigned char* p) {
    return (int32_t)((uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24);
}
} // namespace

void LoadSequence(CSequence* sequence, const unsigned char* record, size_t size, const unsigned char* base) {
    StubCall("LoadSequence");
    if (sequence == nullptr || record == nullptr || base == nullptr || size < 28) return;
    sequence->m_xorigin = (float)ReadS32(record + 20);
    sequence->m_yorigin = (float)ReadS32(record + 24);
}
