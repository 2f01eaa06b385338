// PageMap: finds, without a lock, the registered raw page that holds an address.
//
// The memory manager enters every raw page of its registered size classes
// here, so that Free, ReAlloc and IsAllocated tell a size-class block from any
// other pointer on every thread at the same time. Pages are only added, never
// removed or moved, which is what lets readers go without a lock.
//
// Layout: the user address space (47 bits) in chunks of 128 KiB; a root of
// 2^15 leaves, each leaf 2^15 chunks (4 GiB of addresses) of two slots:
//   slot  +0 u64  first byte of the page (0: slot empty)
//         +8 u64  last byte of the page (bits 0..46) | tag << 48
// A page covers the bytes (first, last]: the first byte is not part of it
// (the manager's raw page is itself a tracked block whose user address is
// that byte). It is entered in every chunk those bytes touch; pages are longer
// than a chunk, so no chunk meets more than two of them.
//
// Threads: Insert is serialised by the caller (the manager's lock); Find may
// run on any thread at any time. Insert writes a slot's last byte and tag,
// then publishes its first byte with release; Find reads the first byte with
// acquire. Leaves are published the same way. Leaves come from the system
// allocator (the map describes the manager's own pages) and live until
// ReleaseLeaves, which only a map that goes away calls.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

class PageMap {
public:
    static constexpr int kAddressBits = 47;
    static constexpr int kChunkBits = 17;
    static constexpr size_t kChunkSize = size_t{1} << kChunkBits;
    static constexpr unsigned kMaxTag = 0xFFFF;

    // A page found by Find; first == 0: none.
    struct Page {
        uintptr_t first = 0;
        uintptr_t last = 0;
        unsigned tag = 0;
    };

    // Enters the page of size bytes at first with the given tag (at most
    // kMaxTag). False, with nothing entered, when the page is not longer than
    // a chunk, lies outside the 47-bit address space, overlaps pages already
    // entered, or a leaf cannot be allocated.
    bool Insert(uintptr_t first, size_t size, unsigned tag);

    // The page with first < p <= last, or an empty Page.
    Page Find(const void* p) const {
        auto a = reinterpret_cast<uintptr_t>(p);
        if ((a >> kAddressBits) != 0) return {};
        uintptr_t chunk = a >> kChunkBits;
        const Leaf* leaf = m_root[chunk >> kLeafBits].load(std::memory_order_acquire);
        if (leaf == nullptr) return {};
        const Slot* slots = leaf->chunks[chunk & (kLeafChunks - 1)];
        for (int i = 0; i < 2; ++i) {
            uintptr_t first = slots[i].first.load(std::memory_order_acquire);
            if (first == 0) break;
            uintptr_t lastAndTag = slots[i].lastAndTag.load(std::memory_order_relaxed);
            uintptr_t last = lastAndTag & kLastMask;
            if (a > first && a <= last) return {first, last, static_cast<unsigned>(lastAndTag >> kTagShift)};
        }
        return {};
    }

    // Frees every leaf and empties the map. Not thread-safe; for maps that go
    // away (the manager's own map lives until the process ends).
    void ReleaseLeaves();

private:
    static constexpr int kLeafBits = 15;
    static constexpr int kRootBits = kAddressBits - kChunkBits - kLeafBits;
    static constexpr size_t kLeafChunks = size_t{1} << kLeafBits;
    static constexpr int kTagShift = 48;
    static constexpr uintptr_t kLastMask = (uintptr_t{1} << kAddressBits) - 1;

    struct Slot {
        std::atomic<uintptr_t> first;
        std::atomic<uintptr_t> lastAndTag;
    };
    struct Leaf {
        Slot chunks[kLeafChunks][2];
    };
    Leaf* LeafFor(uintptr_t chunk);

    std::atomic<Leaf*> m_root[size_t{1} << kRootBits] = {};
};
