// The font table.
#include "engine/render/font_table.h"

#include <cstring>

#include "engine/graphics/font.h"
#include "engine/graphics/graphics_services.h"
#include "engine/render/asset_load.h"
#include "engine/render/font_load.h"
#include "engine/render/glyph_cache.h"
#include "engine/render/sprite_font.h"
#include "engine/graphics/sprite/sprite.h"
#include "engine/render/render_lifecycle.h"
#include "engine/runner/load/game_data.h"
#include "engine/runner/load/header_chunk.h"

std::vector<CFontFr*> Font_Main::items;
std::vector<std::string> Font_Main::names;
int Font_Main::number = 0;

namespace {

bool Good(int index) {
    return index >= 0 && index < Font_Main::number;
}

void Clean() {
    for (CFontFr* font : Font_Main::items)
        delete font;
    Font_Main::items.clear();
    Font_Main::items.shrink_to_fit();
    Font_Main::names.clear();
    Font_Main::names.shrink_to_fit();
    Font_Main::number = 0;
}

// Appends a slot, growing both arrays by five when full.
int Append(CFontFr* font) {
    if (Font_Main::number >= (int)Font_Main::items.size()) {
        Font_Main::items.resize((size_t)Font_Main::number + 5, nullptr);
        Font_Main::names.resize((size_t)Font_Main::number + 5);
    }
    const int index = Font_Main::number++;
    Font_Main::items[(size_t)index] = font;
    return index;
}

} // namespace

void Font_Init() {
    FreeType_Library();
    Clean();
}

bool Font_Load(const unsigned char* body, uint32_t length, const unsigned char* image, uint32_t imageSize) {
    const uint32_t at = (uint32_t)(body - image);
    if (length < 4) {
        Wad_ReportCorrupt("FONT", at, "font count outside the chunk");
        return false;
    }
    Clean();
    const uint32_t n = Wad_ReadU32(body);
    if (4ull * n > length - 4) {
        Wad_ReportCorrupt("FONT", at, "font offsets outside the chunk");
        return false;
    }
    Font_Main::items.assign(n, nullptr);
    Font_Main::names.assign(n, std::string());
    Font_Main::number = (int)n;
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t record = Wad_ReadU32(body + 4 + 4ull * i);
        if (record == 0) continue;
        auto* font = new CFontFr();
        if (!Font_LoadRecord(*font, Font_Main::names[i], image, imageSize, record, g_wadVersion)) {
            delete font;
            return false;
        }
        Font_Main::items[i] = font;
    }
    return true;
}

int Font_Number() {
    return Font_Main::number;
}

bool Font_Exists(int index) {
    return Good(index) && Font_Main::items[(size_t)index] != nullptr;
}

const char* Font_Name(int index) {
    if (!Font_Exists(index)) return "<undefined>";
    return Font_Main::names[(size_t)index].c_str();
}

int Font_Find(const char* name) {
    if (name == nullptr) return -1;
    for (int i = 0; i < Font_Main::number; ++i)
        if (Font_Main::items[(size_t)i] != nullptr && Font_Main::names[(size_t)i] == name) return i;
    return -1;
}

CFontFr* Font_Data(int index) {
    return Good(index) ? Font_Main::items[(size_t)index] : nullptr;
}

int CountFonts() {
    int n = 0;
    for (int i = 0; i < Font_Main::number; ++i)
        n += Font_Main::items[(size_t)i] != nullptr ? 1 : 0;
    return n;
}

namespace {

// Appends a valid font named "__newfont<index>"; destroys an invalid one (-1).
int AppendNamed(CFontFr* font) {
    if (!font->m_valid) {
        delete font;
        return -1;
    }
    const int index = Append(font);
    Font_Main::names[(size_t)index] = "__newfont" + std::to_string(index);
    return index;
}

bool Replace(int index, CFontFr* font) {
    if (!font->m_valid) {
        delete font;
        return false;
    }
    delete Font_Main::items[(size_t)index];
    Font_Main::items[(size_t)index] = font;
    return true;
}

} // namespace

int Font_Add(const char* fileName, float size, bool bold, bool italic, int first, int last) {
    return AppendNamed(Font_CreateOutline(fileName, size, bold, italic, first, last));
}

int Font_AddSprite(int sprite, int first, bool proportional, int separation) {
    return AppendNamed(Font_CreateSpriteRange(sprite, first, proportional, separation));
}

int Font_AddSpriteExt(int sprite, const char* map, bool proportional, int separation) {
    return AppendNamed(Font_CreateSprite(sprite, map, proportional, separation));
}

bool Font_ReplaceSprite(int index, int sprite, int first, bool proportional, int separation) {
    if (!Good(index) || !Sprite_Exists(sprite)) return false;
    return Replace(index, Font_CreateSpriteRange(sprite, first, proportional, separation));
}

bool Font_ReplaceSpriteExt(int index, int sprite, const char* map, bool proportional, int separation) {
    if (!Good(index) || !Sprite_Exists(sprite)) return false;
    return Replace(index, Font_CreateSprite(sprite, map, proportional, separation));
}

bool Font_Delete(int index) {
    if (!Font_Exists(index)) return false;
    delete Font_Main::items[(size_t)index];
    Font_Main::items[(size_t)index] = nullptr;
    Font_Main::names[(size_t)index].clear();
    return true;
}

void Font_FreeTextures() {
    for (int i = 0; i < Font_Main::number; ++i)
        if (Font_Main::items[(size_t)i] != nullptr) Font_Main::items[(size_t)i]->FreeTexture();
}

void FINALIZE_Font_Main() {
    Font_FreeTextures();
    Clean();
    // Every face is closed now; the library goes last.
    FreeType_Done();
}

void FontTable_InstallServices() {
    g_GraphicsServices.fontExists = Font_Exists;
    g_GraphicsServices.fontData = Font_Data;
}
