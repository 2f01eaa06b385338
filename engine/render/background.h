// Background assets: the images that rooms draw as legacy backgrounds and
// that tiles and tile maps use as tile sets (tile size, borders, columns,
// animated tile frames). Data-file backgrounds draw through their page entry
// in the data file; run-time backgrounds (files, downloads, copies) own a
// bitmap, a texture made from it and an entry covering that texture.
// Main thread only; a download completes in the asynchronous phase of a
// later frame, which raises event 60 with the load's map.
#pragma once

#include <cstdint>

class CBitmap32;
class IBitmap;
struct HTTP_REQ_CONTEXT;
struct OvTPageEntry;

class CBackground {
public:
    CBackground() = default;
    ~CBackground();
    CBackground(const CBackground&) = delete;
    CBackground& operator=(const CBackground&) = delete;

    // Releases what it owns, then reads the BGND record at offset of the
    // data file (the record is known to lie in the file; the tile-set part
    // and the tile ids are checked here). The entry is the data file's.
    // False, with the chunk reported corrupt, when a part lies outside.
    bool LoadFromChunk(uint32_t offset, const unsigned char* image, uint32_t imageSize);
    // The texture-page entry of the image (the data file's or its own); null
    // when it has none.
    OvTPageEntry* GetTexture() const { return m_pTexture; }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    bool GetTransparent() const { return m_transparent; }
    bool Smooth() const { return m_smooth; }
    bool GetPreload() const { return m_preload; }

    // Frees its own texture and makes one from its bitmap when it has one
    // (preloaded when flagged).
    void InitTexture();
    // Keeps a data-file entry; otherwise replaces an owned entry by a new one
    // covering the whole bitmap on its own texture. Without bitmap or entry
    // nothing is made.
    void InitLocalTPE();
    void FreeTexture();
    // Releases the bitmap, an owned entry and its own texture.
    void Free();

    // Loads an image file of the save area or the bundle; false, the
    // background's image left as it was, when the file is unreadable or no
    // image.
    bool LoadFromFile(const char* file, bool removeBack, bool smooth, bool preload, bool keepAlpha);
    // Decodes PNG, GIF or JPEG bytes (told by their first bytes) into the
    // background; false, logged under name, when nothing decodes.
    bool LoadFromFileData(const char* name, const unsigned char* data, uint32_t length, bool removeBack,
                          bool smooth, bool preload, bool keepAlpha);
    // Takes the image: an image past the maximum texture size is logged and
    // replaced by opaque red of the clamped size.
    void CreateFromBitmap(IBitmap* bitmap, bool removeBack, bool smooth, bool preload, bool keepAlpha);
    // Becomes a copy of source (its data-file entry shared, its bitmap copied).
    void Assign(const CBackground* source);
    // Reads a data-file background's image back from its page into a bitmap
    // of its own (with its own texture and entry). Raises a script error when
    // the page is missing or not loaded; nothing when it has a bitmap.
    void GenerateBitmapData();

    // The image tiled (each direction that tiles) over the room extents from
    // (x, y) at the scales, blended with the colour (low 24 bits) and alpha.
    void DrawTiled(float x, float y, float xscale, float yscale, bool htiled, bool vtiled, float left,
                   float top, float width, float height, uint32_t colour, float alpha) const;
    // The part (left, top, width, height) of the image with its top-left at
    // (x, y), scaled and blended. Nothing without an image.
    void DrawPart(float left, float top, float width, float height, float x, float y, float xscale,
                  float yscale, uint32_t colour, float alpha) const;
    // A part turned by angle degrees with four corner colours.
    void DrawGeneral(float left, float top, float width, float height, float x, float y, float xscale,
                     float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                     float alpha) const;
    void DrawSimple(float x, float y) const;
    void Draw(float x, float y, float xscale, float yscale, float angle, uint32_t colour, float alpha) const;
    // Nothing when width or height is not above 0 or the image is empty.
    void DrawStretched(float x, float y, float width, float height, uint32_t colour, float alpha) const;

    int32_t m_width = 0;
    int32_t m_height = 0;
    bool m_transparent = false;
    bool m_smooth = false;
    bool m_preload = false;
    int32_t m_textureId = -1;       // its own texture, -1 when none
    CBitmap32* m_pBitmap = nullptr; // owned; none for data-file backgrounds
    OvTPageEntry* m_pTexture = nullptr;
    bool m_entryOwned = false; // m_pTexture was allocated here
    // Tile-set fields; all 0 (and no tile ids) for a background that is no
    // tile set. Tile ids: m_tileCount x m_framesPerTile image cells, entry
    // (frame + m_framesPerTile x tile), read in place in the data file.
    int32_t m_tileWidth = 0;
    int32_t m_tileHeight = 0;
    int32_t m_tileBorderX = 0;
    int32_t m_tileBorderY = 0;
    uint32_t m_tileColumns = 0;
    int32_t m_framesPerTile = 0;
    int32_t m_tileCount = 0;
    int64_t m_frameLength = 0; // microseconds per animation frame
    const uint32_t* m_pTileIds = nullptr;

private:
    void ReleaseOwned();
};

// The event a finished background download raises (image loaded).
constexpr int kBackgroundLoadedEvent = 60;

// Adds a background asset (not owned) and returns its index.
int Background_Add(CBackground* background);
// Whether index holds a background (false for negative or too large indices).
bool Background_Exists(int index);
// The background of an index, or null.
CBackground* Background_Data(int index);
// The asset name of an index, "<undefined>" for a bad index or empty slot.
const char* Background_Name(int index);
// The lowest index holding a background of exactly that name, -1 when none.
int Background_Find(const char* name);
// The slot count.
int Background_Number();

// Run-time operations. Files are looked up in the save area, then the
// bundle. Each append adds a slot named "__newbackground<n>".
// A file or an "http://" / "https://" address (downloaded; event 60 when it
// arrives): the new index; -1 for no name or a file that is missing or no
// image (the slot is then given back).
int Background_Add(const char* name, bool removeBack, bool smooth, bool preload);
// Loads slot n again: whether the file loaded; an address answers false at
// once.
bool Background_Replace(int n, const char* name, bool removeBack, bool smooth, bool preload);
int Background_Add_Alpha(const char* file, bool preload);
bool Background_Replace_Alpha(int n, const char* file, bool preload);
// Destroys the background and its name; the slot stays empty.
bool Background_Delete(int n);
int Background_Duplicate(int n);
bool Background_Assign(int destination, int source);
int Background_AddEmpty();
// Frees every background's own texture.
void Background_FreeTextures();
// Destroys every background and empties the table (tests, shutdown).
void Background_FreeAll();
// Shutdown: frees the own textures, then Background_FreeAll.
void FINALIZE_Background();

// The callbacks of a download: the event map {"filename", "id",
// "http_status", "status"} and, for a 200 answer with bytes into a slot that
// holds a background, the decode. Cleanup frees the request.
int ASYNCFunc_BackgroundAdd(HTTP_REQ_CONTEXT* ctx, void* request, int* mapOut);
void ASYNCFunc_BackgroundCleanup(HTTP_REQ_CONTEXT* ctx);

// Texture page size used for font glyphs.
extern int32_t g_nFontTextureSize;
