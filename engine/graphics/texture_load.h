// Texture slots and texture groups as the texture-page reader uses them.
// Main thread; filled during the full load.
#pragma once

#include <cstdint>

// One texture slot.
struct RTexture {
    int32_t m_pageNumber;   // page of the "TXTR" chunk this slot holds
    int32_t m_indexInGroup; // index of the page within its texture group
    int32_t m_mipLevels;    // mip-level count of the page record
    bool m_hasTexture;      // image data was given (a texture exists)
    bool m_generateMips;    // mip maps wanted when the page is uploaded
    int32_t m_width, m_height;
    float m_invWidth, m_invHeight; // 1 / width, 1 / height (single precision)
    const unsigned char* m_pData;  // the image data inside the data file, or null
    uint32_t m_dataLength;
    int32_t m_flags; // the page flags' bit 0 handed to creation
};

// A texture-page entry: one image placed on a page, 22 bytes of
// little-endian s16 used in place in the game data ("TPAG").
//   0 x, 2 y, 4 w, 6 h       the rectangle on the page
//   8 xoff, 10 yoff          the trimmed image inside the untrimmed frame
//   12 cropw, 14 croph       the size the trimmed image is drawn at
//   16 ow, 18 oh             the whole frame before trimming
//   20 tp                    the page's texture id (the loader rewrites the
//                            page number into it)
struct OvTPageEntry {
    int16_t x, y, w, h;
    int16_t xoff, yoff;
    int16_t cropw, croph;
    int16_t ow, oh;
    int16_t tp;
};
static_assert(sizeof(OvTPageEntry) == 22);

// The texture stage (0..7) that slot binds and the vertex batcher bind to: 0
// at start and after the graphics settings are reset; the shader front end
// sets it to the active user shader's base-texture stage.
extern int g_DefaultTextureStage;

// A new texture slot from the image data (null: an empty slot loaded later).
// Returns the slot id, or -1 when no slot can be made.
int GR_Texture_Create(const unsigned char* data, uint32_t length, bool flag, int flag2);
// The slot, or null for an id that holds none.
RTexture* GR_Texture_Get(int id);
// Whether the slot's texture is present (a slot made with image data), or-ed
// with acceptInUse; false for an id that holds none. Nothing is loaded yet.
bool GR_Texture_Exists(int id, bool acceptInUse, bool forceLoad, bool synchronous, bool wholeGroup);
// Starts the texture slots (graphics start).
void GR_Texture_Init();
// A new slot holding a w x h texture: size = w x h x 4 means 32-bit RGBA
// pixels, any other size an image file. Returns the slot id or -1.
int GR_Texture_Create_And_Fill(int w, int h, const unsigned char* data, int size);
// Frees one slot; nothing for an id that holds none.
void GR_Texture_Free(int id);
// Frees every slot (load start and tests).
void GR_Texture_FreeAll();
// Shutdown: frees every slot.
void FINALIZE_Graphics_Texture();

// Reads the "TGIN" chunk.
bool TextureGroupInfo_Load(const unsigned char* body, uint32_t length, const unsigned char* image,
                           uint32_t imageSize);
// Remaps the texture groups' page lists to slot ids.
void TextureGroupInfo_RemapIndices();
// Stamps every slot with its group index and the engine-group flag.
void TextureGroupInfo_UpdateTextureGroupIDs();
