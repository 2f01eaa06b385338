// Run-time collision masks for test sprites: one mask per frame with only
// the listed pixels set, owned (and freed) by the sprite.
#pragma once

#include <initializer_list>
#include <utility>

#include "engine/graphics/sprite/sprite.h"
#include "engine/support/memory/memory_manager.h"

namespace maskfixture {

inline void SetMaskPixels(CSprite* sprite, std::initializer_list<std::pair<int, int>> pixels) {
    sprite->FreeMask();
    const int bpr = (sprite->i_width + 7) / 8, length = bpr * sprite->i_height;
    const int frames = sprite->i_numFrames;
    sprite->i_masks.arr =
        static_cast<CMask*>(MemoryManager::Alloc(sizeof(CMask) * frames, __FILE__, __LINE__, true));
    sprite->i_masks.length = frames;
    for (int f = 0; f < frames; ++f) {
        CMask& mask = sprite->i_masks.arr[f];
        mask.arr = static_cast<unsigned char*>(MemoryManager::Alloc(length, __FILE__, __LINE__, true));
        mask.length = length;
        for (const auto& p : pixels)
            CSprite::SetColMaskBit(p.first, p.second, bpr, mask.arr, length);
    }
    sprite->i_ownsMasks = true;
}

} // namespace maskfixture
