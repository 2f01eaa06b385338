// The sprite table: slots of CSprite*, their names and the name map.
#include <climits>
#include <cstdio>

#include "engine/graphics/sprite/sprite.h"
#include "engine/graphics/sprite/sprite_table.h"
#include "engine/graphics/graphics_services.h"
#include "engine/support/memory/memory_manager.h"
#include "engine/script/value/ref_string.h"

OvLengthArray<CSprite*> g_SpriteItems = {0, nullptr};
char** g_SpriteNames = nullptr;
int g_NumberOfSprites = 0;
CHashMap<const char*, int, 7>* g_spriteLookup = nullptr;

namespace {

// Entries of g_SpriteNames. Sprite_Free keeps the names while the sprite
// count drops to 0, so the name array keeps its own length.
int s_numNames = 0;

CHashMap<const char*, int, 7>& Lookup() {
    if (g_spriteLookup == nullptr) g_spriteLookup = new CHashMap<const char*, int, 7>();
    return *g_spriteLookup;
}

void DeleteSprites() {
    for (int i = 0; i < g_SpriteItems.length; ++i) {
        delete g_SpriteItems.arr[i];
        g_SpriteItems.arr[i] = nullptr;
    }
}

void FreeSpriteArray() {
    MemoryManager::Free(g_SpriteItems.arr);
    g_SpriteItems = {0, nullptr};
    g_NumberOfSprites = 0;
}

void FreeNames() {
    for (int i = 0; i < s_numNames; ++i)
        MemoryManager::Free(g_SpriteNames[i]);
    MemoryManager::Free(g_SpriteNames);
    g_SpriteNames = nullptr;
    s_numNames = 0;
    if (g_spriteLookup != nullptr) g_spriteLookup->Clear();
}

} // namespace

bool Sprite_ResizeTable(int count) {
    if (count < 0) return false;
    for (int i = count; i < g_NumberOfSprites; ++i) {
        delete g_SpriteItems.arr[i];
        g_SpriteItems.arr[i] = nullptr;
    }
    for (int i = count; i < s_numNames; ++i) {
        if (g_spriteLookup != nullptr && g_SpriteNames[i] != nullptr)
            g_spriteLookup->Delete(g_SpriteNames[i]);
        MemoryManager::Free(g_SpriteNames[i]);
        g_SpriteNames[i] = nullptr;
    }
    const size_t n = (size_t)count;
    MemoryManager::SetLength(reinterpret_cast<void**>(&g_SpriteItems.arr), n * sizeof(CSprite*), __FILE__,
                             __LINE__);
    MemoryManager::SetLength(reinterpret_cast<void**>(&g_SpriteNames), n * sizeof(char*), __FILE__, __LINE__);
    g_SpriteItems.length = count;
    g_NumberOfSprites = count;
    s_numNames = count;
    return true;
}

void Sprite_SetSlot(int index, CSprite* sprite, char* name) {
    if (g_SpriteNames[index] != nullptr && g_spriteLookup != nullptr) {
        // The map holds the old text: drop its entry unless it now names another slot.
        const int* at = g_spriteLookup->Find(g_SpriteNames[index]);
        if (at != nullptr && *at == index) g_spriteLookup->Delete(g_SpriteNames[index]);
    }
    MemoryManager::Free(g_SpriteNames[index]);
    g_SpriteNames[index] = name;
    g_SpriteItems.arr[index] = sprite;
    if (sprite != nullptr) {
        sprite->i_index = index;
        sprite->i_pName = name;
    }
    if (name != nullptr) Lookup().Insert(name, index);
}

void Sprite_Init() {
    DeleteSprites();
    FreeNames();
    FreeSpriteArray();
    g_GraphicsServices.skeletonSetAllocators(Spine_Malloc, Spine_Free, Spine_Realloc);
}

void Sprite_InitTextures() {
    for (int i = 0; i < g_NumberOfSprites; ++i) {
        CSprite* sprite = g_SpriteItems.arr[i];
        if (sprite == nullptr) continue;
        sprite->InitTexture();
        sprite->InitLocalTPE();
    }
}

void Sprite_FreeTextures() {
    for (int i = 0; i < g_NumberOfSprites; ++i)
        if (g_SpriteItems.arr[i] != nullptr) g_SpriteItems.arr[i]->FreeTexture();
}

void Sprite_Free() {
    DeleteSprites();
    FreeSpriteArray();
}

void FINALIZE_Sprite_Main() {
    FreeNames();
    Sprite_FreeTextures();
    DeleteSprites();
    FreeSpriteArray();
}

void Sprite_FreeAll() {
    DeleteSprites();
    FreeNames();
    FreeSpriteArray();
    delete g_spriteLookup;
    g_spriteLookup = nullptr;
}

int CountSprites() {
    int n = 0;
    for (int i = 0; i < g_NumberOfSprites; ++i)
        if (g_SpriteItems.arr[i] != nullptr) ++n;
    return n;
}

int Sprite_Number() {
    return g_NumberOfSprites;
}

CSprite* Sprite_Data(int index) {
    if (index < 0 || index >= g_NumberOfSprites) return nullptr;
    return g_SpriteItems.arr[index];
}

bool Sprite_Exists(int index) {
    return Sprite_Data(index) != nullptr;
}

const char* Sprite_Name(int index) {
    if (!Sprite_Exists(index) || g_SpriteNames[index] == nullptr) return "<undefined>";
    return g_SpriteNames[index];
}

int Sprite_Find(const char* name) {
    // The map compares the texts, not only their hashes: two names with the
    // same hash must not find each other's sprite.
    if (name == nullptr || g_spriteLookup == nullptr) return -1;
    const int* found = g_spriteLookup->Find(name);
    return found != nullptr ? *found : -1;
}

int Sprite_Add(CSprite* sprite) {
    const int index = g_NumberOfSprites;
    if (index == INT_MAX || !Sprite_ResizeTable(index + 1)) return -1;
    char text[256];
    snprintf(text, sizeof text, "__newsprite%d", index);
    Sprite_SetSlot(index, sprite, OvStrDup(text));
    return index;
}

void* Spine_Malloc(size_t size, const char* file, int line) {
    return MemoryManager::Alloc(size, file, line, false);
}

void Spine_Free(void* block) {
    MemoryManager::Free(block);
}

void* Spine_Realloc(void* block, size_t size) {
    return MemoryManager::ReAlloc(block, size, __FILE__, __LINE__, false);
}
