// Skeleton sprites: the skeleton data, atlas and page textures of a sprite of
// kind 2, read from a sprite record or from a ".json" file and its ".atlas"
// file, and the drawing of posed skeletons into the vertex batcher. Called
// by the sprite loader, sprite drawing, the skeleton builtins and the
// instance collision routines. Main thread only.
//
// Skeleton block of a sprite record (little-endian 32-bit words):
//   0 version (0-3; above 3 refused)  4 unread  8 JSON length  12 atlas length
//   versions 0-1: 16 texture bytes, 20 width, 24 height, then the JSON text,
//                 the atlas text and the texture image
//   versions 2-3: 16 texture count N, then the JSON text, the atlas text and
//                 N records {s32 width, s32 height, u32 size, size bytes}
// Both texts are stored scrambled with g_SkeletonTextKey (skeleton_text_key.h);
// the images are compressed image files stored plain.
#pragma once

#include <cstdint>

#include "engine/render/skeleton_text_key.h"

struct spAtlas;
struct spSkeleton;
struct spSkeletonBounds;
struct spSkeletonClipping;
struct spSkeletonData;
struct spSkeletonJson;
struct spSlot;
struct Shader;
class CDS_List;
class CInstance;
class CSprite;
class CSkeletonInstance;

// The last skeleton loading error, as text (written by the sprite loader).
extern char g_pLastSpineError[1024];
// The key the reader descrambles stored skeleton texts with; the writer of
// the data file must use the same one (default kSkeletonTextKey).
extern SkeletonTextKey g_SkeletonTextKey;
// Set only while a skeleton sprite disposes of its atlas: page textures are
// freed then and never when the small atlases of created attachments go.
extern bool g_bFreeingSpineSprite;

// Drawing state shared by every skeleton sprite for the whole run.
extern bool g_SpinePerSlotBlendmodes; // slot blend modes applied (off at start)
extern Shader* g_SpineCurrUserShader; // the user shader last seen by skeleton drawing
extern int g_SpineTintBlackUniform;   // its "fr_SpineTintBlackColour" handle, or -1
extern float g_SpineTintBlackCol[4];  // the value last sent to that uniform
extern float* g_spineTransVerts;      // shared world-vertex buffer (128-byte aligned)
extern int g_numSpineTransVerts;      // its capacity in floats, a power of two

class CSkeletonSprite {
public:
    // An empty skeleton sprite without data.
    CSkeletonSprite() = default;
    // From a sprite record's skeleton block of version 0 or 1: data points at
    // the JSON text, followed by the atlas text and one texture image of
    // textureBytes bytes (width x height). The caller has checked that the
    // block lies inside the game data; the texts are descrambled in a copy,
    // never in the game data itself.
    CSkeletonSprite(const unsigned char* data, int jsonLength, int atlasLength, int textureBytes, int width,
                    int height);
    // The same for versions 2 and 3: textureCount texture records follow the
    // atlas text; atlas pages past the last record reuse the last one.
    CSkeletonSprite(const unsigned char* data, int jsonLength, int atlasLength, int textureCount);
    // From "<folder>/<base>.json" (or the path without extension) and
    // "<folder>/<base>.atlas", read from the save area or the bundle; the
    // pages' images are read beside them. A path without a folder separator
    // is refused with a log line (no data).
    explicit CSkeletonSprite(const char* path);
    ~CSkeletonSprite();
    CSkeletonSprite(const CSkeletonSprite&) = delete;
    CSkeletonSprite& operator=(const CSkeletonSprite&) = delete;

    // Reads "<folder><base>.atlas" and "<folder><base>.json"; true when
    // skeleton data was read.
    bool LoadFromFile(const char* base, const char* folder);
    // Descrambles one stored text in place with g_SkeletonTextKey.
    static void SimpleDecode(unsigned char* text, int length);
    // True when the JSON reader, the skeleton data and the atlas exist.
    bool HasData() const;

    // Draws for CSkeletonSprite::ms_drawInstance's skeleton animation when it
    // has one, else the first animation in the default skin. Angle in
    // degrees; colour 0xBBGGRR; alpha 0 to 1.
    void Draw(float frame, float x, float y, float xscale, float yscale, float angle, unsigned int colour,
              float alpha);
    // Draws a chosen animation and skin (null: first animation, default
    // skin), on the instance's own skeleton animation when it has one (which
    // is then changed), else on a temporary one.
    void Draw(const char* animation, const char* skin, float frame, float x, float y, float xscale,
              float yscale, float angle, unsigned int colour, float alpha, CInstance* instance);
    // Draws an animation at a time in seconds on a temporary pose.
    void DrawTime(const char* animation, const char* skin, float time, float x, float y, float xscale,
                  float yscale, float angle, unsigned int colour, float alpha);
    // Draws a copy of an instance's skeleton animation with its attachments.
    void DrawFrame(CSkeletonInstance* source, const char* animation, const char* skin, float frame, float x,
                   float y, float xscale, float yscale, float angle, unsigned int colour, float alpha);
    // Emits a posed skeleton's slots as textured triangle lists.
    void DrawSkeleton(spSkeleton* skeleton, unsigned int colour, float alpha);

    // Append names in the skeleton data's order (nothing without a list or data).
    void GetAnimationList(CDS_List* list) const;
    void GetSkinList(CDS_List* list) const;
    void GetBoneList(CDS_List* list) const;
    void GetSlotList(CDS_List* list) const;
    // Appends one new map per slot: "name", "bone", "attachment" (setup pose
    // attachment or "(none)").
    void GetSlotData(CDS_List* list) const;

    // Number of atlas pages (0 without an atlas).
    int GetNumAtlasTextures() const;
    // A page's texture id: the first page's for an index out of range; -1
    // without an atlas or pages, and for a page whose image did not load.
    int GetAtlasTextureID(int page) const;
    void SetPremultiplied(bool premultiplied) { m_premultiplied = premultiplied; }
    bool GetPremultiplied() const { return m_premultiplied; }
    // Duration in seconds of the skeleton data's first animation (0 without).
    float FirstAnimationDuration() const;

    // Fills list (cleared first) with the names of the slots whose region,
    // mesh or bounding box contains (px, py), topmost first.
    void GetSlotsAtWorldPos(CInstance* instance, const char* animation, const char* skin, float frame,
                            float x, float y, float xscale, float yscale, float angle, float px, float py,
                            CDS_List* list);
    // Point tests of a slot's attachment in world coordinates; a point on an
    // edge is outside.
    static bool PointInRegion(spSlot* slot, float px, float py);
    static bool PointInMesh(spSlot* slot, float px, float py);
    static bool PointInBoundingBox(spSlot* slot, float px, float py);
    // Draws the bounding boxes of an animation's pose in the drawing colour.
    void DrawCollision(const char* animation, float frame, float x, float y, float xscale, float yscale,
                       float angle, unsigned int colour, CSprite* sprite);
    // Four lines of the extent, then each polygon closed.
    static void DrawCollisionBounds(spSkeletonBounds* bounds);
    static void DrawCollisionLine(float x1, float y1, float x2, float y2);

    spSkeletonJson* m_pJson = nullptr;
    spSkeletonData* m_pSkeletonData = nullptr; // shared by every skeleton instance of the sprite
    spAtlas* m_pAtlas = nullptr;               // page renderer objects hold texture ids
    spSkeletonClipping* m_pClipper = nullptr;  // made at the first clipping attachment drawn
    bool m_premultiplied = false;              // selects the blend table's column

    // The instance a skeleton sprite is drawn or collision-tested for; null
    // for none. Set by the drawing paths and the collision routines.
    static CInstance* ms_drawInstance;

private:
    // Reads the stored atlas and JSON texts that start at data; the page
    // textures come from the pending queue the constructor filled.
    void Build(const unsigned char* data, int jsonLength, int atlasLength);
};

// The render subsystem's skeleton entries of g_GraphicsServices.
void SkeletonSprite_InstallServices();
// Back to the start-up drawing state: blend modes off, no shader or tint
// remembered, the world-vertex buffer freed (Render_Reset).
void SkeletonSprite_Reset();
