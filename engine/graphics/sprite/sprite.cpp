// The sprite table and the sprite geometry the instance layer reads.
#include "engine/graphics/sprite/sprite.h"

#include "engine/support/memory/memory_manager.h"

namespace {
CSprite** g_pSprites = nullptr;
int g_numSprites = 0;
} // namespace

bool CSprite::ms_ignoreCull = false;

CSprite::~CSprite() {
    MemoryManager::Free(m_pName);
}

void CSprite::GetScaledBoundingBox(float xscale, float yscale, float& left, float& top, float& right,
                                   float& bottom) const {
    left = (m_bboxLeft - (float)m_xOrigin) * xscale;
    top = (m_bboxTop - (float)m_yOrigin) * yscale;
    right = (m_bboxRight + 1.0f - (float)m_xOrigin) * xscale;
    bottom = (m_bboxBottom + 1.0f - (float)m_yOrigin) * yscale;
}

int Sprite_Add(CSprite* sprite) {
    g_pSprites = static_cast<CSprite**>(MemoryManager::ReAlloc(
        g_pSprites, sizeof(CSprite*) * (size_t)(g_numSprites + 1), __FILE__, __LINE__, false));
    g_pSprites[g_numSprites] = sprite;
    return g_numSprites++;
}

CSprite* Sprite_Data(int index) {
    if (index < 0 || index >= g_numSprites) return nullptr;
    return g_pSprites[index];
}

bool Sprite_Exists(int index) {
    return Sprite_Data(index) != nullptr;
}

const char* Sprite_Name(int index) {
    CSprite* sprite = Sprite_Data(index);
    return sprite && sprite->m_pName ? sprite->m_pName : "<undefined>";
}

void FINALIZE_Sprite_Main() {
    Sprite_FreeAll();
}

void Sprite_FreeAll() {
    for (int i = 0; i < g_numSprites; ++i)
        delete g_pSprites[i];
    MemoryManager::Free(g_pSprites);
    g_pSprites = nullptr;
    g_numSprites = 0;
}
