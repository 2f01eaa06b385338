// CSprite, the engine's animated image resource, and the global sprite table.
//
// Callers: the data-file loader fills the table from the "SPRT" chunk
// (sprite_load.h); scripts, instances, drawing and collisions reach a sprite
// by its number through Sprite_Data. Everything runs on the main thread; the
// collector's thread only frees detached Sprite_GCProxy objects (ThreadFree).
//
// Kinds (i_kind):
//   0 bitmap    draws its texture-page entries (i_ppTPE) or its own textures
//   1 vector    draws vector data; i_ppTPE holds the vector bitmaps' entries
//   2 skeleton  draws through i_pSkeleton; no entries, textures or masks;
//               i_numFrames is INT32_MAX
//
// Ownership:
//   game-data sprite  i_ppTPE points into the game data (i_localTPE false);
//                     frame bitmaps exist only while a computation needs them
//   run-time sprite   owns its frame bitmaps, one texture per frame and one
//                     local entry per frame (i_localTPE true)
//   i_pName           belongs to the sprite table, never freed by the sprite
//
// Collision masks: one bit per pixel, bpr = (i_width + 7) / 8 bytes a row,
// i_height rows top-down, pixel x is bit 7 - (x % 8) of byte x / 8, set =
// solid. Game-data masks lie back to back at i_pMaskData (i_numMasks of
// them; i_sepMasks when there is one per frame); run-time masks are in
// i_masks (i_ownsMasks).
#pragma once

#include <cstdint>

#include "engine/graphics/bitmap/bitmap32.h"
#include "engine/graphics/sprite/nine_slice.h"
#include "engine/script/object/object_base.h"

struct OvBBox;
struct OvTPageEntry;
struct GCContext;
class CInstance;
class CSequence;
class CSkeletonSprite;
class CSprite;
class IBitmap;
// Vector data (vector_sprite.h).
struct SWF_DictionaryItem;
struct SWF_Timeline;

// Sprite kinds (i_kind).
constexpr int SPRITE_KIND_BITMAP = 0;
constexpr int SPRITE_KIND_VECTOR = 1;
constexpr int SPRITE_KIND_SKELETON = 2;

// Bounding-box modes (i_bboxMode).
constexpr int SPRITE_BBOX_AUTOMATIC = 0;
constexpr int SPRITE_BBOX_FULL = 1;
constexpr int SPRITE_BBOX_MANUAL = 2;

// A length-and-array pair from the memory manager; grows by resetting its
// length (MemoryManager::SetLength).
template <typename T> struct OvLengthArray {
    int32_t length;
    T* arr;
};

// One run-time collision mask: length bytes of bits (layout above).
struct CMask {
    int32_t length;
    unsigned char* arr;
};

// Collected companion of a sprite (object kind 7) that keeps its nine-slice
// record reachable: a global root from construction until Detach.
class Sprite_GCProxy : public OvObjectBase {
public:
    // No variable slots, kind 7, a collector slot (and with collection on the
    // new-object generation and stamp), then a global root.
    explicit Sprite_GCProxy(CSprite* sprite);
    ~Sprite_GCProxy() override = default;

    // Forgets the sprite and leaves the global roots; the collector frees it.
    void Detach();

    // The base marking; when that marked the proxy now and the sprite still
    // has a nine-slice record, the record's marking.
    bool Mark4GC(uint32_t* bitmap, int bitCount) override;
    // FreeVars, then deletes the proxy (main thread).
    void Free(bool reuse) override;
    // FreeVars with the collector context, then deletes the proxy (collector thread).
    void ThreadFree(bool reuse, GCContext* ctx) override;

    CSprite* m_pSprite; // not owned; null once detached
};

class CSprite {
public:
    // All pointers null, counts 0, kind bitmap, separate masks, playback 30
    // frames per second, then Clear.
    CSprite();
    // Clear.
    virtual ~CSprite();
    CSprite(const CSprite&) = delete;
    CSprite& operator=(const CSprite&) = delete;

    // Deletes the sprite (nothing for null).
    void Free();
    // Releases everything the sprite owns and resets it (sprite.cpp). Keeps
    // the playback speed and type, i_sepMasks, i_rotatedRect, i_radius,
    // i_vectorFromData and the vector item count.
    void Clear();

    // --- bounding box ---------------------------------------------------------
    // Copies r into i_bbox in manual mode only.
    void SetBoundingBox(tagOvRECT* r);
    // Stores a mode 0..2 that differs from the current one and recomputes.
    void SetBoundingBoxMode(int mode);
    // Bounding radius, then the box as the mode says.
    void ComputeBoundingBox();
    // A new rectangle (memory manager, the caller frees it) bounding one
    // frame's pixels; zeros for a frame out of range.
    tagOvRECT* GetBoundingBoxImg(int frame);

    // --- frame bitmaps and textures ---------------------------------------------
    // Frame bitmaps read back from the texture pages; false when a page or its
    // pixels could not be had (the bitmaps made so far stay) and for kinds
    // other than bitmap.
    bool GenerateBitmapData();
    // Deletes every frame bitmap and the array.
    void FreeBitmapData();
    // A new platform bitmap of a frame (the caller deletes it); null when the
    // frame is out of range or the sprite has no frame bitmaps.
    IBitmap* GetBitmap32(int frame);
    // Own textures from the frame bitmaps (none for game-data entries).
    void InitTexture();
    // One local texture-page entry per frame bitmap (none for game-data entries).
    void InitLocalTPE();
    // Frees every own texture and marks it -1.
    void FreeTexture();
    // The frame's OvTPageEntry* (or its texture id when the sprite has no
    // entries) as a pointer-sized value; the frame wraps, counting negative
    // frames from the end. -1 for vector sprites and sprites without frames.
    intptr_t GetTexture(int frame);
    // Attaches a nine-slice record (null detaches); with the collector on the
    // record is kept alive through the sprite's proxy.
    void Set_NineSliceData(CNineSliceData* data);

    // --- drawing ----------------------------------------------------------------
    // Sprites are drawn without culling against the view frustum (set by the
    // orthographic projections, kept by the surface stack). [false]
    static bool ms_ignoreCull;

    // The box of a nine-slice sprite drawn at (xscale, yscale), relative to
    // the origin. The borders of the slices stretch with the sprite here; the
    // slice layout itself belongs to the drawing code.
    void GetScaledBoundingBox(float xscale, float yscale, float& left, float& top, float& right,
                              float& bottom) const;

    // The drawing operations (sprite_draw.cpp). Main thread, inside a draw
    // phase or a script's draw call. Colours are 0x00BBGGRR, alpha 0..1,
    // angles degrees (counter-clockwise on screen). Frames wrap over
    // i_numFrames (negative ones count from the end); nothing is drawn for a
    // sprite without frames, nor, by the forms that take a frame number, for
    // a negative frame of a sequence sprite. Bitmap frames go to the
    // texture-page routines (texture_draw.h), enabled nine-slice records to
    // CNineSliceData::Draw, vector sprites to DrawSWF(Tiled) and skeleton
    // sprites to the skeleton's draw (g_GraphicsServices.skeletonDraw).
    //
    // Culled forms (Draw, DrawSimple, DrawGeneral) skip, silently, a sprite
    // whose bounding sphere (i_radius scaled, through the world matrix) lies
    // outside the view frustum, unless ms_ignoreCull; skeletons are not culled.
    // A texture routine that fails (page not available) leaves the frame
    // undrawn and logs "Error attempting to draw sprite (n) <name>" on
    // dbg_csol. DrawPart, DrawGeneral, DrawTiled and DrawPos refuse enabled
    // nine-slice sprites with a script error (OvError).

    // Frame floor(subimg) with its origin at (x, y), scaled and turned.
    void Draw(float subimg, float x, float y, float xscale, float yscale, float angle, unsigned int colour,
              float alpha);
    // Draw with the instance's position, scales, angle, blend, alpha and image
    // index (truncated); no sequence test.
    void Draw(CInstance* inst);
    // Frame trunc(subimg) at (x, y): unscaled, unturned, untinted, at the
    // current draw alpha.
    void DrawSimple(float subimg, float x, float y);
    // DrawSimple at the instance's position and image index.
    void DrawSimple(CInstance* inst);
    // The frame stretched to w x h with its top-left corner at (x, y), the
    // origin ignored; nothing for w or h of 0 or less or a sprite below 1 x 1.
    void DrawStretched(int subimg, float x, float y, float w, float h, unsigned int colour, float alpha);
    // The rectangle (left, top, width, height) of the untrimmed frame with
    // its top-left corner at (x, y), scaled; bitmap sprites only.
    void DrawPart(int subimg, float left, float top, float width, float height, float x, float y,
                  float xscale, float yscale, unsigned int colour, float alpha);
    // DrawPart turned by angle about (x, y) with corner colours c1..c4 (TL,
    // TR, BR, BL); bitmap sprites only, culled.
    void DrawGeneral(int subimg, float left, float top, float width, float height, float x, float y,
                     float xscale, float yscale, float angle, unsigned int c1, unsigned int c2,
                     unsigned int c3, unsigned int c4, float alpha);
    // The frame repeated over an area along the tiled directions (see
    // GR_Texture_Draw_Tiled for the grid).
    void DrawTiled(int subimg, float x, float y, float xscale, float yscale, bool htiled, bool vtiled,
                   float areaLeft, float areaTop, float areaWidth, float areaHeight, unsigned int colour,
                   float alpha);
    // The frame's page rectangle mapped onto the corners TL, TR, BR, BL;
    // only sprites with texture-page entries draw (vector sprites do not:
    // their entries are not frames).
    void DrawPos(int subimg, float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                 unsigned int colour, float alpha);

    // --- loading (sprite_load.cpp) --------------------------------------------
    // Fills the sprite from its "SPRT" record at base + the record's offset;
    // false (with a message) when the record does not fit in the image.
    bool LoadFromChunk(const unsigned char* record, const unsigned char* base, uint32_t imageSize);

    // --- vector data (vector_sprite*.cpp) --------------------------------------
    // Builds the dictionary, timeline and masks from a vector record of size
    // bytes and sets the frame count; false when the record is null or broken.
    bool BuildSWFData(const unsigned char* record, uint32_t size, int originX, int originY);
    // Releases the vector data.
    void ClearSWFData();
    // One frame with its origin (xOrigin, yOrigin) at (x, y), scaled and
    // turned by angle degrees; nothing without a dictionary and a timeline.
    void DrawSWF(int frame, float xOrigin, float yOrigin, float x, float y, float xscale, float yscale,
                 float angle, unsigned int colour, float alpha);
    // The frame repeated over an area.
    void DrawSWFTiled(int frame, float x, float y, float xscale, float yscale, bool tileX, bool tileY,
                      float areaLeft, float areaTop, float areaWidth, float areaHeight, unsigned int colour,
                      float alpha);

    // --- collision masks (sprite_collision.cpp) ------------------------------
    // Whether mask pixel (px, py) of a frame is set; outside the frame false;
    // no mask: every pixel is set. The frame wraps over the frame count.
    bool MaskPixel(int frame, int px, int py) const;
    // Whether the frame drawn at (x, y) with scales and angle covers room point (px, py).
    bool SolidAt(int frame, int x, int y, float xscale, float yscale, float angle, float px, float py) const;
    // True when a set mask pixel of the frame, drawn at (x, y) with the scales
    // and angle inside box, lies on the point, rectangle, ellipse or line.
    bool PreciseCollisionPoint(int frame, const OvBBox& box, int x, int y, float xscale, float yscale,
                               float angle, int px, int py) const;
    bool PreciseCollisionRectangle(int frame, const OvBBox& box, int x, int y, float xscale, float yscale,
                                   float angle, const OvBBox& rect) const;
    bool PreciseCollisionEllipse(int frame, const OvBBox& box, int x, int y, float xscale, float yscale,
                                 float angle, const OvBBox& rect) const;
    bool PreciseCollisionLine(int frame, const OvBBox& box, int x, int y, float xscale, float yscale,
                              float angle, int x1, int y1, int x2, int y2) const;
    // True when the two sprites' masks share a set pixel; Orig is the
    // compatibility-mode form.
    bool PreciseCollision(int frame, const OvBBox& box, int x, int y, float xscale, float yscale, float angle,
                          const CSprite* other, int otherFrame, const OvBBox& otherBox, int ox, int oy,
                          float oxscale, float oyscale, float oangle) const;
    bool OrigPreciseCollision(int frame, const OvBBox& box, int x, int y, float xscale, float yscale,
                              float angle, const CSprite* other, int otherFrame, const OvBBox& otherBox,
                              int ox, int oy, float oxscale, float oyscale, float oangle) const;

    // Byte masks read by sprite_collision.cpp until the bit masks of i_masks
    // and i_pMaskData replace them: i_numFrames frames of i_height rows of
    // i_width bytes, non-zero where set; null when every pixel is set. Not owned.
    const uint8_t* m_pMasks = nullptr;

    // --- the record -------------------------------------------------------------
    OvLengthArray<CMask> i_masks;          // run-time masks (i_ownsMasks)
    OvLengthArray<CBitmap32*> i_bitmaps;   // frame bitmaps
    OvLengthArray<int32_t> i_textures;     // own texture ids, -1 none
    OvTPageEntry** i_ppTPE;                // one entry per frame, or null
    CSkeletonSprite* i_pSkeleton;          // skeleton sprites
    const uint8_t* i_pMaskData;            // first game-data mask, or null
    char* i_pName;                         // the table's text
    SWF_DictionaryItem** i_pSWFDictionary; // vector data
    SWF_Timeline* i_pSWFTimeline;          // vector timeline
    CSequence* i_pSequence;                // sequence-based sprites
    CNineSliceData* i_pNineSlice;          // nine-slice record
    Sprite_GCProxy* i_pProxy;              // collector proxy of the record
    int32_t i_numSWFItems;                 // vector dictionary entries
    int32_t i_bboxMode;                    // SPRITE_BBOX_*
    tagOvRECT i_bbox;                      // inclusive frame pixels
    int32_t i_numFrames;                   // INT32_MAX for skeletons
    int32_t i_width;
    int32_t i_height;
    int32_t i_xOrigin;
    int32_t i_yOrigin;
    int32_t i_radius;      // origin to the farthest frame corner, rounded up
    int32_t i_numLocalTPE; // local entries allocated by the sprite
    int32_t i_index;       // number in the sprite table
    int32_t i_numMasks;    // game-data masks
    float i_playbackSpeed;
    int32_t i_playbackSpeedType; // 0 frames per second, 1 frames per game frame
    int32_t i_kind;              // SPRITE_KIND_*
    bool i_vectorFromData;       // vector sprite loaded from the game data
    bool i_precise;              // collisions test the masks
    bool i_rotatedRect;          // collision kind rotated rectangle
    bool i_ownsMasks;            // i_masks holds run-time masks
    bool i_transparent;          // background removed
    bool i_smooth;               // edges smoothed
    bool i_preload;              // own textures preloaded when created
    bool i_sepMasks;             // one mask per frame
    bool i_localTPE;             // i_ppTPE and its entries are the sprite's
};

// --- the sprite table ---------------------------------------------------------
// Slot numbers never change; a deleted sprite leaves an empty slot and new
// sprites are appended. Names are owned by the table (g_SpriteNames), and the
// name map stores the table's name pointers.

// Deletes every sprite and name, empties the name map, installs the skeletal
// kit's allocation functions.
void Sprite_Init();
// InitTexture then InitLocalTPE of every sprite (after the textures exist).
void Sprite_InitTextures();
// FreeTexture of every sprite.
void Sprite_FreeTextures();
// Deletes every sprite and the sprite array; the names stay.
void Sprite_Free();
// Shutdown: names, textures, sprites.
void FINALIZE_Sprite_Main();
// Number of non-null slots.
int CountSprites();
// Number of slots, empty ones included.
int Sprite_Number();
bool Sprite_Exists(int index);
// The sprite's name, or "<undefined>".
const char* Sprite_Name(int index);
// The number of the sprite with this name, -1 when none.
int Sprite_Find(const char* name);
// The sprite of a slot, null when out of range or empty.
CSprite* Sprite_Data(int index);
// Appends a slot holding sprite (the table takes ownership), named
// "__newsprite<n>", stamps the sprite's index and name and enters the name
// in the name map; answers the slot number.
int Sprite_Add(CSprite* sprite);
// Deletes every sprite and name and empties the table (tests, graphics reset).
void Sprite_FreeAll();

// The skeletal kit's allocation functions (memory manager).
void* Spine_Malloc(size_t size, const char* file, int line);
void Spine_Free(void* block);
void* Spine_Realloc(void* block, size_t size);
