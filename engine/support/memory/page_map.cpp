// PageMap: entering pages and releasing leaves.
#include "engine/support/memory/page_map.h"

#include <cstdlib>

// The leaf of chunk, made (zero-filled, so every slot starts empty) when
// missing; null when it cannot be allocated. Runs under the caller's lock.
PageMap::Leaf* PageMap::LeafFor(uintptr_t chunk) {
    std::atomic<Leaf*>& root = m_root[chunk >> kLeafBits];
    Leaf* leaf = root.load(std::memory_order_relaxed);
    if (leaf != nullptr) return leaf;
    leaf = static_cast<Leaf*>(calloc(1, sizeof(Leaf)));
    if (leaf != nullptr) root.store(leaf, std::memory_order_release);
    return leaf;
}

bool PageMap::Insert(uintptr_t first, size_t size, unsigned tag) {
    // (first, last] spans size - 1 bytes; at least a chunk's worth keeps any
    // chunk from meeting more than two pages.
    if (first == 0 || size <= kChunkSize || tag > kMaxTag) return false;
    uintptr_t last = first + (size - 1);
    if (last < first || (last >> kAddressBits) != 0) return false;
    const uintptr_t from = (first + 1) >> kChunkBits, to = last >> kChunkBits;

    // Check every chunk before writing any, so a refused page leaves no trace.
    for (uintptr_t chunk = from; chunk <= to; ++chunk) {
        Leaf* leaf = LeafFor(chunk);
        if (leaf == nullptr) return false;
        const Slot* slots = leaf->chunks[chunk & (kLeafChunks - 1)];
        for (int i = 0; i < 2; ++i) {
            uintptr_t other = slots[i].first.load(std::memory_order_relaxed);
            if (other == 0) break;
            uintptr_t otherLast = slots[i].lastAndTag.load(std::memory_order_relaxed) & kLastMask;
            if (first < otherLast && other < last) return false;
            if (i == 1) return false;
        }
    }
    for (uintptr_t chunk = from; chunk <= to; ++chunk) {
        Slot* slots =
            m_root[chunk >> kLeafBits].load(std::memory_order_relaxed)->chunks[chunk & (kLeafChunks - 1)];
        Slot& slot = slots[0].first.load(std::memory_order_relaxed) == 0 ? slots[0] : slots[1];
        slot.lastAndTag.store(last | (uintptr_t{tag} << kTagShift), std::memory_order_relaxed);
        slot.first.store(first, std::memory_order_release);
    }
    return true;
}

void PageMap::ReleaseLeaves() {
    for (std::atomic<Leaf*>& root : m_root) {
        free(root.load(std::memory_order_relaxed));
        root.store(nullptr, std::memory_order_relaxed);
    }
}
