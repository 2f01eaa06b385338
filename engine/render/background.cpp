// Background asset table.
#include "engine/render/background.h"

#include <cstddef>
#include <vector>

#include "engine/graphics/texture_draw.h"

int32_t g_nFontTextureSize = 1024;

namespace {
std::vector<CBackground*>& Table() {
    static std::vector<CBackground*> table;
    return table;
}
} // namespace

void CBackground::DrawTiled(float x, float y, float xscale, float yscale, bool htiled, bool vtiled,
                            float left, float top, float width, float height, uint32_t colour,
                            float alpha) const {
    if (m_pTexture == nullptr) return;
    GR_Texture_Draw_Tiled(m_pTexture, 0.0f, 0.0f, x, y, xscale, yscale, htiled, vtiled, left, top, width,
                          height, colour, alpha);
}

void CBackground::DrawPart(float left, float top, float width, float height, float x, float y, float xscale,
                           float yscale, uint32_t colour, float alpha) const {
    if (m_pTexture == nullptr) return;
    GR_Texture_Draw_Part(m_pTexture, left, top, width, height, x, y, xscale, yscale, 0.0f, colour, alpha);
}

int Background_Add(CBackground* background) {
    Table().push_back(background);
    return (int)Table().size() - 1;
}

bool Background_Exists(int index) {
    return Background_Data(index) != nullptr;
}

CBackground* Background_Data(int index) {
    if (index < 0 || index >= (int)Table().size()) return nullptr;
    return Table()[(size_t)index];
}

void FINALIZE_Background() {
    Background_FreeAll();
}

void Background_FreeAll() {
    Table().clear();
}
