// CSprite: a sprite asset as the instance layer reads it (bounding box,
// origin, frame count, collision kind, nine-slice, sequence and skeleton
// links), and the sprite table. The graphics core owns the full sprite
// (frames, textures, masks). Main thread only.
#pragma once

#include <cstdint>

struct OvBBox;
struct OvTPageEntry;
class CSequence;
class CSkeletonSprite;

// Nine-slice settings of a sprite; only the enabled switch is read here.
struct CNineSliceData {
    bool enabled = false;
};

// Sprite kinds.
constexpr int SPRITE_KIND_BITMAP = 0;
constexpr int SPRITE_KIND_SKELETON = 2;

class CSprite {
public:
    CSprite() = default;
    ~CSprite();
    CSprite(const CSprite&) = delete;
    CSprite& operator=(const CSprite&) = delete;

    // Sprites are drawn without culling against the view frustum (set by the
    // orthographic projections, kept by the surface stack). [false]
    static bool ms_ignoreCull;

    // The box of a nine-slice sprite drawn at (xscale, yscale), relative to
    // the origin. The borders of the slices stretch with the sprite here; the
    // slice layout itself belongs to the drawing code.
    void GetScaledBoundingBox(float xscale, float yscale, float& left, float& top, float& right,
                              float& bottom) const;

    // Draws frame subimg (wrapped over the frame count) stretched to w x h with
    // its top-left corner at (x, y), tinted with an engine colour and alpha;
    // nothing for w or h of 0 or less.
    void DrawStretched(int subimg, float x, float y, float w, float h, unsigned int colour, float alpha);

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

    char* m_pName = nullptr; // owned
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_xOrigin = 0;
    int32_t m_yOrigin = 0;
    // Bounding box: inclusive pixel edges.
    float m_bboxLeft = 0.0f;
    float m_bboxTop = 0.0f;
    float m_bboxRight = 0.0f;
    float m_bboxBottom = 0.0f;
    int32_t m_numb = 0; // frame count
    int32_t m_kind = SPRITE_KIND_BITMAP;
    bool m_precise = false;                     // collision kind 1
    bool m_rotatedRect = false;                 // collision kind 2
    CNineSliceData* m_pNineSlice = nullptr;     // not owned
    CSequence* m_pSequence = nullptr;           // frames from a sequence, not owned
    CSkeletonSprite* m_pSkeletonData = nullptr; // skeleton sprites, not owned
    // Collision masks: m_numb frames of m_height rows of m_width bytes, non-zero
    // where set; null when every pixel is set. Not owned.
    const uint8_t* m_pMasks = nullptr;
    // The texture-page entry of each frame (in the game data); null for
    // sprites without entries. Not owned here.
    OvTPageEntry** m_ppTPE = nullptr;
    // A run-time sprite's own frame textures: a length-and-array pair of
    // texture ids (-1 none). Not owned here.
    struct {
        int32_t length = 0;
        int32_t* arr = nullptr;
    } m_textures;
};

// Adds a sprite (the table takes ownership) and returns its index.
int Sprite_Add(CSprite* sprite);
// The sprite of an index, null when out of range or empty.
CSprite* Sprite_Data(int index);
bool Sprite_Exists(int index);
// The sprite's name, or "<undefined>".
const char* Sprite_Name(int index);
// Deletes every sprite and empties the table.
void Sprite_FreeAll();
// Shutdown: Sprite_FreeAll.
void FINALIZE_Sprite_Main();
