// A 16 x 16 sprite of four frames laid side by side on a 64 x 16 white page
// (frame f covers u = f / 4 .. (f + 1) / 4, so a quad's first vertex tells
// which frame drew), origin at the centre, radius 12, added to the sprite
// table. Needs a current GL context.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/graphics/sprite/sprite.h"
#include "engine/graphics/texture/texture_slots.h"
#include "engine/support/memory/memory_manager.h"

namespace spritepage {

struct SpritePage {
    int page = -1;
    OvTPageEntry frames[4]{};
    OvTPageEntry* entries[4]{};
    CSprite* sprite = nullptr; // owned by the sprite table

    // Fills the page and makes the sprite; false when the page could not be made.
    bool Make() {
        const std::vector<uint32_t> pixels(64 * 16, 0xFFFFFFFFu);
        page = GR_Texture_Create_And_Fill(64, 16, reinterpret_cast<const unsigned char*>(pixels.data()),
                                          64 * 16 * 4);
        if (page < 0) return false;
        for (int f = 0; f < 4; ++f) {
            frames[f] = {(int16_t)(16 * f), 0, 16, 16, 0, 0, 16, 16, 16, 16, (int16_t)page};
            entries[f] = &frames[f];
        }
        sprite = new CSprite();
        sprite->i_numFrames = 4;
        sprite->i_width = sprite->i_height = 16;
        sprite->i_xOrigin = sprite->i_yOrigin = 8;
        sprite->i_radius = 12;
        // The entry array is the sprite's (it frees it); the entries are not.
        sprite->i_ppTPE =
            static_cast<OvTPageEntry**>(MemoryManager::Alloc(sizeof entries, __FILE__, __LINE__, true));
        std::memcpy(sprite->i_ppTPE, entries, sizeof entries);
        Sprite_Add(sprite);
        return true;
    }
};

} // namespace spritepage
