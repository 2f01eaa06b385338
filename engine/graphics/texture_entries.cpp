// The registry of texture-page entries that script values may name.
#include "engine/graphics/texture_entries.h"

#include <algorithm>
#include <vector>

#include "engine/graphics/texture/texture_slots.h"
#include "engine/runner/load/game_data.h"

namespace {

// The game data's entries, sorted by address. The list is rebuilt from the
// "TPAG" chunk whenever the loaded image or its chunk changes, so it never
// outlives the data it points into.
struct GameDataEntries {
    const unsigned char* chunk = nullptr;
    uint32_t length = 0;
    const unsigned char* base = nullptr;
    const unsigned char* end = nullptr;
    std::vector<uintptr_t> sorted;
};
GameDataEntries s_game;
std::vector<uintptr_t> s_local;

void RefreshGameData() {
    if (s_game.chunk == g_pTexturePageChunk && s_game.length == g_TexturePageChunkLength &&
        s_game.base == g_pWADBaseAddress && s_game.end == g_pWADEndAddress)
        return;
    s_game.chunk = g_pTexturePageChunk;
    s_game.length = g_TexturePageChunkLength;
    s_game.base = g_pWADBaseAddress;
    s_game.end = g_pWADEndAddress;
    s_game.sorted.clear();
    if (s_game.chunk == nullptr || s_game.base == nullptr || s_game.end <= s_game.base || s_game.length < 4)
        return;
    const uint64_t imageSize = (uint64_t)(s_game.end - s_game.base);
    const uint64_t count = std::min<uint64_t>(Wad_ReadU32(s_game.chunk), (s_game.length - 4) / 4);
    for (uint64_t i = 0; i < count; ++i) {
        const uint64_t offset = Wad_ReadU32(s_game.chunk + 4 + 4 * i);
        if (offset + sizeof(OvTPageEntry) <= imageSize)
            s_game.sorted.push_back(reinterpret_cast<uintptr_t>(s_game.base + offset));
    }
    std::sort(s_game.sorted.begin(), s_game.sorted.end());
}

} // namespace

const OvTPageEntry* TextureEntry_FromScript(int64_t value) {
    const uintptr_t address = (uintptr_t)(uint64_t)value;
    if (address == 0) return nullptr;
    RefreshGameData();
    if (std::binary_search(s_game.sorted.begin(), s_game.sorted.end(), address) ||
        std::find(s_local.begin(), s_local.end(), address) != s_local.end())
        return reinterpret_cast<const OvTPageEntry*>(address);
    return nullptr;
}

void TextureEntry_AddLocal(const OvTPageEntry* entry) {
    const uintptr_t address = reinterpret_cast<uintptr_t>(entry);
    if (entry != nullptr && std::find(s_local.begin(), s_local.end(), address) == s_local.end())
        s_local.push_back(address);
}

void TextureEntry_RemoveLocal(const OvTPageEntry* entry) {
    const auto at = std::find(s_local.begin(), s_local.end(), reinterpret_cast<uintptr_t>(entry));
    if (at != s_local.end()) s_local.erase(at);
}

void TextureEntries_Reset() {
    s_game = GameDataEntries();
    s_local.clear();
    s_local.shrink_to_fit();
}
