// Texture groups ("TGIN") and embedded images ("EMBI"). A group lists its
// pages and the assets drawn from them and says whether its pages are
// embedded in the game data (load type 0, always loaded) or stored as
// separate files loaded and unloaded on demand (load type 1); its three
// status flags are what the load manager waits on and scripts query.
// Embedded images are named texture-page entries the engine itself needs
// (particle shapes, the fallback texture lent to absent textures).
//
// Callers: the data-file loader (the readers, in the order EMBI, TGIN after
// the sprites, then the texture chunk's remap and stamp, then
// SetupFallbackTexture), texture slots and the load manager (status), the
// performance overlay (the debug table). Main thread only.
//
// "TGIN" (little-endian; offsets are file offsets, 0 none):
//   0 u32 version (above 1: the chunk is ignored)   4 u32 group count n
//   8 n x u32 offsets of 36-byte group records:
//     0 name   4 directory (0: none)   8 extension   12 u32 load type
//     16 page list   20 sprite list   24 skeleton-sprite list
//     28 font list   32 tileset list
//   Each list: u32 count, then that many s32 entries (page numbers of the
//   texture chunk, or asset indices), 4-aligned.
// "EMBI": u32 version (must be 1), u32 count n, then n pairs of u32
//   offsets: the image's name and its 22-byte texture-page entry (0: none).
#pragma once

#include <cstdint>

struct OvTPageEntry;

struct TextureGroupInfo {
    const char* name;      // in the game data
    const char* directory; // in the game data, or null
    const char* extension; // in the game data, with its dot
    uint32_t loadType;     // 0 embedded, 1 separate files
    uint8_t loaded;        // every page in memory (set at load for type 0)
    uint8_t uploaded;      // every page on the GPU
    uint8_t failed;        // some page could not be loaded
    int32_t textureCount;
    int32_t spriteCount, skeletonCount, fontCount, tilesetCount;
    // Texture ids of the pages: the chunk's page list (remapped), then the
    // atlas pages of each listed skeleton sprite. Owned.
    int32_t* textures;
    // Asset indices as listed, in the game data.
    const int32_t* sprites;
    const int32_t* skeletons;
    const int32_t* fonts;
    const int32_t* tilesets;
    // How many of textures came from the chunk's page list.
    int32_t pageCount;
};

struct EmbeddedImage {
    const char* name;    // in the game data
    OvTPageEntry* entry; // in the game data, or null
};

extern TextureGroupInfo* g_TextureGroupInfo;
extern int g_NumTextureGroupInfo;
extern EmbeddedImage* g_EmbeddedImages;
extern int g_NumEmbeddedImages;
// The embedded image lent to absent textures, or null.
extern EmbeddedImage* g_pFallbackTexture;

// Reads "TGIN" (body of length bytes inside image [image, image + imageSize)).
// True when the version was accepted; false (the table left as it was) for a
// version above 1, and false (logged as corrupt data) for offsets, counts or
// strings outside the file.
bool TextureGroupInfo_Load(const unsigned char* body, uint32_t length, const unsigned char* image,
                           uint32_t imageSize);
// Turns the chunk's page numbers into texture ids (g_OvTextures).
void TextureGroupInfo_RemapIndices();
// Stamps each listed slot with its group and the "__Ov__" flag; a slot
// listed by several groups keeps the last.
void TextureGroupInfo_UpdateTextureGroupIDs();
// The record, or null outside 0 .. count - 1.
TextureGroupInfo* TextureGroupInfo_GetFromIndex(int index);
// The group named exactly name (its index stored when asked); null for a
// null name or no match.
TextureGroupInfo* TextureGroupInfo_Find(const char* name, int* index = nullptr);
// The first group listing the texture id, or null.
TextureGroupInfo* TextureGroupInfo_FindTex(int textureId);
// 0 unloaded, 1 loading, 2 loaded, 3 fetched (on the GPU), -1 unknown group
// (or no load manager).
int TextureGroupInfo_GetStatus(int index);
// "Unloaded", "Loading", "Loaded", "Fetched", else "Unknown".
const char* TextureGroupInfo_StatusName(int status);
// Recomputes the three flags of a group (nothing for an invalid index).
void TextureGroupInfo_RefreshTextureState(int index);
// Refreshes the group of an in-use slot; nothing for an invalid or free slot
// or a slot without a group.
void GR_Refresh_Texture_Status(int textureId);
// Draws the group table on the performance overlay when the load manager's
// debug display is on.
void TextureGroupInfo_DrawDebugDisplay();
// Frees the group table (load start, shutdown, tests).
void TextureGroupInfo_Free();

// Reads "EMBI"; true when the version was 1; false (logged as corrupt data)
// for offsets outside the file.
bool EmbeddedImages_Load(const unsigned char* body, uint32_t length, const unsigned char* image,
                         uint32_t imageSize);
// The first image whose name contains name (substring) or equals it; null
// for a null name or none.
EmbeddedImage* EmbeddedImage_Find(const char* name, bool substring);
// g_pFallbackTexture = the first image whose name contains "fallbacktexture".
void SetupFallbackTexture();
// Frees the embedded image table.
void EmbeddedImages_Free();
