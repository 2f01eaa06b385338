// Byte-array transfer of the plain message buffer.
#include "engine/support/bytes/message_buffer.h"

#include <cstring>

// The room left is computed as size - position rather than testing
// position + n <= size, which would wrap for a huge n and let the copy run
// off the block.
static bool Fits(const Buffer& b, uint32_t n) {
    return b.position <= b.size && n <= b.size - b.position;
}

void Buffer::WriteByteArray(uint32_t n, const void* source) {
    if (!Fits(*this, n)) return;
    if (n) std::memcpy(data + position, source, n);
    position += n;
}

void Buffer::ReadByteArray(uint32_t n, void* destination) {
    if (!Fits(*this, n)) return;
    if (n) std::memcpy(destination, data + position, n);
    position += n;
}
