// Stand-in bodies until the batcher exists: reservations go to a scratch
// store and nothing is drawn.
#include "engine/graphics/gl/vertex_batcher.h"

#include <cstddef>
#include <vector>

namespace Graphics {
void* AllocVerts(ePrimType, void*, int, int count) {
    static std::vector<unsigned char> scratch;
    if (count < 0) count = 0;
    scratch.resize(std::size_t(count) * 36 + 36);
    return scratch.data();
}
void Flush() {}
void ResetVBuffers() {}
} // namespace Graphics
