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

class CDS_List;
class CInstance;
struct OvTPageEntry;
struct GCContext;
class CInstance;
class CSequence;
class CSkeletonSprite;
class CSprite;
class IBitmap;
class IBitmapLoader;
// Vector data (vector_sprite.h).
struct SWF_DictionaryItem;
struct SWF_Timeline;
struct SWF_TimelineObject;
struct SWF_GradientFillStyleData;
struct SWF_Bitmap;
struct Texture;
struct ovMatrix;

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

// Bytes of one mask row of a frame width wide: (width + 7) / 8, 0 for no
// width. Taken in 64 bits so a width near INT_MAX cannot overflow.
inline int MaskBytesPerRow(int width) {
    return width > 0 ? (int)(((int64_t)width + 7) / 8) : 0;
}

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

    // --- run-time frames (sprite_runtime.cpp) ------------------------------------
    // Loaders and editors of sprites made while the game runs. Each one that
    // changes the frames ends with InitTexture and InitLocalTPE, and all but
    // SetAlphaFromSprite with ComputeBoundingBox and CreateMask.
    //   precise     collisions test the masks (i_precise)
    //   removeBack  the bottom-left pixel's colour becomes transparent (i_transparent)
    //   smooth      edges next to removed pixels are softened (with removeBack only)
    //   keepAlpha   the image's alpha is kept; otherwise it is made opaque first
    // flag arguments named "unused" are not read.

    // A ".json" path is first tried as a skeleton; otherwise the file from the
    // save area (else the bundle) decoded as PNG, GIF or JPEG by its first
    // bytes and cut into frames as a strip. False, the sprite unchanged, for
    // a missing file or one that does not decode (logged).
    bool LoadFromFile(const char* path, int frames, bool precise, bool removeBack, bool smooth, bool unused,
                      int xOrigin, int yOrigin, bool keepAlpha);
    // Image bytes decoded without a signature check; true when they decoded.
    bool LoadFromJPEGData(const void* data, int length, int frames, bool precise, bool removeBack,
                          bool smooth, int xOrigin, int yOrigin, bool keepAlpha);
    bool LoadFromGIFData(const void* data, int length, int frames, bool precise, bool removeBack, bool smooth,
                         int xOrigin, int yOrigin, bool keepAlpha);
    bool LoadFromPNGData(const void* data, int length, int frames, bool precise, bool removeBack, bool smooth,
                         int xOrigin, int yOrigin, bool keepAlpha);
    // width x height 32-bit pixels (copied) as a strip of frames.
    bool LoadFromData(const void* pixels, int width, int height, int frames, bool precise, bool removeBack,
                      bool smooth, int xOrigin, int yOrigin, bool keepAlpha);
    // frames (at least 1, at most the image's width) frames of width (image
    // width / frames) cut from the loader's first image, left to right;
    // columns past the last whole frame are dropped. Without an image the sprite is left without frames
    // (logged).
    void LoadStrip(IBitmapLoader* loader, bool removeBack, bool smooth, int frames, bool keepAlpha);
    // One frame per frame of the loader (opaque conversion).
    void LoadFromAnimation(IBitmapLoader* loader, bool removeBack, bool smooth);
    // One frame from a platform bitmap; name and number are kept.
    void CreateFromBitmap(IBitmap* bitmap, bool precise, bool removeBack, bool smooth, bool preload,
                          int xOrigin, int yOrigin, bool keepAlpha);
    // Appends a frame, stretched to the sprite's size (a sprite without frames
    // takes the bitmap's size).
    void AddFromBitmap(IBitmap* bitmap, bool removeBack, bool smooth, bool keepAlpha);
    // Appends copies of the source's frame bitmaps, stretched to this size.
    // Script error when either sprite has no frame bitmaps of its own.
    void AddFromSprite(CSprite* source);
    // Each frame's alpha becomes at most the grey level of the source's frame
    // (frame i uses source frame i modulo its count). Script error when either
    // sprite draws from game-data entries.
    void SetAlphaFromSprite(CSprite* source);
    // Becomes a copy of a bitmap sprite (nothing for other kinds or itself);
    // name and number are left cleared for the table to stamp. A copy of a
    // game-data sprite draws the same page entries through its own pointer
    // array.
    void Assign(CSprite* source);

    // --- vector data (vector_sprite.cpp; layouts in vector_sprite.h) -------------
    // Builds the dictionary, timeline and masks from a vector record of size
    // bytes and sets the frame count, size, bounding box, origin and radius.
    // False for a null record and for a broken one (a line on dbg_csol naming
    // the offset): the sprite then keeps what it had.
    bool BuildSWFData(const unsigned char* record, uint32_t size, int originX, int originY);
    // A whole ".ovs" file from the save area, else the bundle, built as
    // above; on success the sprite becomes a vector sprite. False for a
    // missing or broken file (the sprite unchanged).
    bool LoadFromOvSFile(const char* path, int originX, int originY);
    // The gradient's texture: 64 x 64 radial or 256 x 1 linear.
    void SetupGradientTexture(SWF_GradientFillStyleData* style);
    // The gradient's colour at ratio (clamped to 0..255); 0 without records.
    uint32_t SampleGradient(const SWF_GradientFillStyleData* style, int ratio);
    // An embedded bitmap of kind 0..9 to a texture (none when it does not
    // decode); size3 is the palette's length for kinds 5 and 8.
    void SetupBitmapTexture(SWF_Bitmap* bitmap, int kind, int width, int height, int size1, int size2,
                            int size3, const unsigned char* data1, const unsigned char* data2,
                            const unsigned char* data3, const unsigned char* tables, unsigned tablesLength);
    // Decodes count run-length masks of i_width x i_height into i_masks.
    void SetupSWFCollisionMasks(unsigned char** masks, int* sizes, int count);
    // Releases the vector data (dictionary, textures, timeline).
    void ClearSWFData();

    // --- vector drawing (vector_sprite_draw.cpp) ------------------------------
    // Sprite drawing's entry: one frame (wrapped over the frame count) placed
    // at (x, y) with scales, angle in degrees, colour and alpha; origin in
    // pixels. Leaves every render and sampler state as it found it and the
    // stencil buffer as it found it (0 where the frame is drawn).
    void DrawSWF(int frame, float xOrigin, float yOrigin, float x, float y, float xscale, float yscale,
                 float angle, unsigned int colour, float alpha);
    // The frame repeated over an area (tiled draws).
    void DrawSWFTiled(int frame, float x, float y, float xscale, float yscale, bool tileX, bool tileY,
                      float areaLeft, float areaTop, float areaWidth, float areaHeight, unsigned int colour,
                      float alpha);
    // One placed object under the world matrix W and fill base matrix B.
    void DrawSWFObject(const SWF_TimelineObject* object, const ovMatrix& W, const ovMatrix& B, void*,
                       const int* tint, void*, const int* fringeTint, bool antialias);
    // One shape item; colour sets are four integers (red, green, blue, alpha).
    void DrawDictionaryItem(const SWF_DictionaryItem* item, const ovMatrix& M, float fringeScale,
                            bool antialias, bool userShader, const ovMatrix& B, const int* tint,
                            const int* fringeTint, const int* multiply, const int* add, const int* fringeAdd,
                            Texture* baseTexture, float u, float v);
    // Whether (px, py) lies in a filled triangle of the shape with that id
    // placed at (x, y); lines and fringes are not tested.
    bool Collision(int id, float x, float y, float angle, float xscale, float yscale, float px, float py);
    // Immediate-mode shape drawing with masks: id -1 begins (saves the stencil
    // states), -2 ends (clears the masks, restores them). At most 256 masks
    // are active; one more is refused with a line on dbg_csol.
    void DrawShape(int id, int depth, int clipDepth, float x, float y, float xscale, float yscale,
                   float angle, unsigned int colour, unsigned int addColour, float alpha);
    // Does nothing.
    void DrawShapeString(int, const char*, float x, float y, float xscale, float yscale, float angle,
                         unsigned int, unsigned int, float);

    // --- collision masks (sprite_collision.cpp) ------------------------------
    // Boxes are in room coordinates (left, top, right, bottom). A frame
    // without a mask is solid wherever a test asks.

    // The frame's mask bits, or null: run-time masks (i_masks) first, else
    // the game-data masks; with i_sepMasks the frame wraps over the masks'
    // count (negative frames from the end), otherwise mask 0.
    const uint8_t* GetMaskData(int frame) const;
    // Whether pixel (x, y) of a mask is set; true for a null mask.
    bool ColMaskSet(int x, int y, const uint8_t* bits) const;
    // Sets pixel (x, y) of a mask of bpr bytes a row when its byte lies in
    // [0, length).
    static void SetColMaskBit(int x, int y, int bpr, uint8_t* bits, int length);
    // Rebuilds the run-time precise masks from the frame bitmaps of a
    // precise, transparent bitmap sprite without game-data entries.
    void CreateMask();
    // Frees the run-time masks when the sprite owns them.
    void FreeMask();
    // Fills one mask of bpr x height bytes: kind 0 from the bitmap's alpha,
    // 2 an ellipse and 3 a diamond fitted to i_bbox, any other kind cleared;
    // then or'ed with previous when given. The plain ints are not used.
    void TMaskCreate(CMask* previous, CMask* mask, CBitmap32* bitmap, int, int kind, int);
    // The script's rebuild of the box (bboxMode: 2 manual box clamped to the
    // frame, 1 full frame, 0 the pixels whose alpha << 24 exceeds tolerance,
    // compared unsigned) and the masks of kind (1: none); nothing for vector
    // and skeleton sprites, only the freeing for game-data sprites.
    void ComputeMask(bool separateMasks, int bboxMode, const tagOvRECT& box, int kind, int tolerance);

    // Whether a solid pixel of frame1 of this sprite meets one of frame2 of
    // sprite2, each drawn at its position, scales and angle (degrees) and
    // sampled over the overlap of the two boxes: the current rule at pixel
    // centres within each sprite's box, and the whole-pixel compatibility rule.
    bool PreciseCollision(int frame1, const tagOvRECT& box1, float x1, float y1, float xscale1, float yscale1,
                          float angle1, CSprite* sprite2, int frame2, const tagOvRECT& box2, float x2,
                          float y2, float xscale2, float yscale2, float angle2);
    bool OrigPreciseCollision(int frame1, const tagOvRECT& box1, float x1, float y1, float xscale1,
                              float yscale1, float angle1, CSprite* sprite2, int frame2,
                              const tagOvRECT& box2, float x2, float y2, float xscale2, float yscale2,
                              float angle2);
    // Whether the frame drawn at (x, y) with the scales and angle inside box
    // has a solid pixel on the point, the rectangle, the ellipse inscribed in
    // the rectangle, or the segment (clipped to box, x1 <= x2).
    bool PreciseCollisionPoint(int frame, const tagOvRECT& box, int x, int y, float xscale, float yscale,
                               float angle, int px, int py);
    bool PreciseCollisionRectangle(int frame, const tagOvRECT& box, int x, int y, float xscale, float yscale,
                                   float angle, const tagOvRECT& rect);
    bool PreciseCollisionEllipse(int frame, const tagOvRECT& box, int x, int y, float xscale, float yscale,
                                 float angle, const tagOvRECT& ellipse);
    bool PreciseCollisionLine(int frame, const tagOvRECT& box, int x, int y, float xscale, float yscale,
                              float angle, int x1, int y1, int x2, int y2);
    // The box relative to the instance position at these scales, before
    // rotation; a nine-slice sprite's box goes through the stretched slices.
    // In compatibility mode right and bottom are inclusive (one less).
    tagOvRECT GetScaledBoundingBox(float xscale, float yscale) const;
    // Fills list with the skeleton slots at room point (x, y) of the
    // instance's pose; false unless a skeleton sprite with an instance and a list.
    bool GetSkeletonSlotsAtPoint(CInstance* inst, float x, float y, CDS_List* list);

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
    // Entries in i_ppTPE of a vector sprite (its bitmaps' entries), set by the
    // loader with i_ppTPE; page-entry indices of the vector data are checked
    // against it.
    int32_t i_numVectorEntries = 0;
    int32_t i_bboxMode;  // SPRITE_BBOX_*
    tagOvRECT i_bbox;    // inclusive frame pixels
    int32_t i_numFrames; // INT32_MAX for skeletons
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

// The untrimmed image of a page entry read back from its page (at the page's
// resolution: sizes divided by cropw / w), or null when the page or its
// pixels could not be had. Used by sprites and backgrounds made from game
// data.
CBitmap32* FrameFromPage(const OvTPageEntry& e);
