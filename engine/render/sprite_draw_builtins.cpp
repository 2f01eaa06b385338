// Sprite drawing builtins and their direct entries: they read and check the
// arguments, choose the frame and hand the draw to the sprite's drawing
// operations (sprite.h), which wrap the frame, cull, and refuse nine-slice
// sprites where they cannot draw them. Also the corner-id switch.
#include "engine/render/sprite_draw_builtins.h"

#include <cmath>

#include "engine/graphics/draw_primitives.h"
#include "engine/graphics/gl/matrices.h"
#include "engine/graphics/gl/vertex_batcher.h"
#include "engine/graphics/sprite/sprite.h"
#include "engine/render/graphic_builtins.h"
#include "engine/render/skeleton.h"
#include "engine/runner/rooms/room.h"
#include "engine/script/code/builtin_args.h"
#include "engine/script/code/function_table.h"
#include "engine/script/code/ov_error.h"
#include "engine/script/instance/instance.h"

namespace {

constexpr unsigned kWhite = 0xFFFFFF;

using Args = BuiltinArgs<16>;

float F(const Args& a, int n) {
    return OvGetFloat(a.get(), n);
}
int I(const Args& a, int n) {
    return OvGetInt32(a.get(), n);
}

// The frame that stands for a negative subimg: self's image_index.
float SelfImageIndex(CInstance* self) {
    return self != nullptr ? self->GetImageIndex() : 0.0f;
}
// N numbers read in order from argument first.
template <int N> struct Numbers {
    float v[N];
    float operator[](int i) const { return v[i]; }
};
template <int N> Numbers<N> ReadNumbers(const Args& a, int first) {
    Numbers<N> out;
    for (int i = 0; i < N; ++i)
        out.v[i] = F(a, first + i);
    return out;
}

// What a builtin refuses beside a missing sprite.
enum Refuse { kNone = 0, kSkeleton = 1, kVectorAndSkeleton = 2 };

// The sprite of argument 0 after the table builtins' checks (existence, a
// record, the kinds that `name` refuses); null after the error.
CSprite* CheckedSprite(const Args& a, Refuse refuse, const char* name) {
    const int index = I(a, 0);
    if (!Sprite_Exists(index)) {
        OvErrorC("Trying to draw non-existing sprite.");
        return nullptr;
    }
    CSprite* sprite = Sprite_Data(index);
    if (sprite == nullptr) {
        OvError("Unable to render sprite %d\n", index);
        return nullptr;
    }
    if (refuse == kVectorAndSkeleton && sprite->i_kind == SPRITE_KIND_VECTOR) {
        OvError("%s: not supported for vector sprites", name);
        return nullptr;
    }
    if (refuse != kNone && sprite->i_kind == SPRITE_KIND_SKELETON) {
        OvError("%s: not supported for skeleton based sprites", name);
        return nullptr;
    }
    return sprite;
}

// The integer forms: the subimg (a negative one replaced by the floor of
// self's image_index), then the sprite after the checks.
CSprite* FrameSprite(CInstance* self, const Args& a, Refuse refuse, const char* name, int* subimg) {
    *subimg = I(a, 1);
    if (*subimg < 0) *subimg = (int)std::floor(SelfImageIndex(self));
    return CheckedSprite(a, refuse, name);
}

// The sprite of a direct entry: no existence test, only the record.
CSprite* RecordedSprite(int index) {
    CSprite* sprite = Sprite_Data(index);
    if (sprite == nullptr) OvError("Unable to render sprite %d\n", index);
    return sprite;
}

// Sets the drawing instance for one draw and puts the previous one back.
class DrawingInstance {
public:
    explicit DrawingInstance(CInstance* self) : m_previous(CSkeletonSprite::ms_drawInstance) {
        CSkeletonSprite::ms_drawInstance = self;
    }
    ~DrawingInstance() { CSkeletonSprite::ms_drawInstance = m_previous; }
    DrawingInstance(const DrawingInstance&) = delete;
    DrawingInstance& operator=(const DrawingInstance&) = delete;

private:
    CInstance* m_previous;
};

// draw_self's draw: self's own sprite and drawing state; the drawing
// instance is self for the call and none afterwards.
void DrawSelf(CInstance* self) {
    CSprite* sprite = self != nullptr ? Sprite_Data(self->i_spriteindex) : nullptr;
    if (sprite == nullptr) {
        OvErrorC("Trying to draw non-existing sprite.");
        return;
    }
    CSkeletonSprite::ms_drawInstance = self;
    sprite->Draw(self);
    CSkeletonSprite::ms_drawInstance = nullptr;
}

void F_DrawSelf(RValue&, CInstance* self, CInstance*, int, RValue*) {
    DrawSelf(self);
}

void F_DrawSprite(RValue&, CInstance* self, CInstance*, int argc, RValue* args) {
    Args a(argc, args, 4);
    float subimg = F(a, 1);
    if (subimg < 0.0f) subimg = SelfImageIndex(self);
    CSprite* sprite = CheckedSprite(a, kNone, "draw_sprite");
    if (sprite == nullptr) return;
    const float x = F(a, 2), y = F(a, 3);
    sprite->DrawSimple(subimg, x, y);
}

void F_DrawSpriteExt(RValue&, CInstance* self, CInstance*, int argc, RValue* args) {
    Args a(argc, args, 9);
    float subimg = F(a, 1);
    if (subimg < 0.0f) subimg = SelfImageIndex(self);
    CSprite* sprite = CheckedSprite(a, kNone, "draw_sprite_ext");
    if (sprite == nullptr) return;
    const float x = F(a, 2), y = F(a, 3), xscale = F(a, 4), yscale = F(a, 5), angle = F(a, 6);
    const unsigned colour = (unsigned)I(a, 7);
    const float alpha = F(a, 8);
    DrawingInstance drawing(self);
    sprite->Draw(subimg, x, y, xscale, yscale, angle, colour, alpha);
}

// A negative subimg stays: the drawing wraps it from the end.
void F_DrawSpritePos(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    Args a(argc, args, 11);
    const int subimg = I(a, 1);
    const int index = I(a, 0);
    CSprite* sprite = Sprite_Data(index);
    if (sprite == nullptr) {
        OvErrorC("Trying to draw non-existing sprite.");
        return;
    }
    if (sprite->i_kind == SPRITE_KIND_VECTOR) {
        OvErrorC("draw_sprite_pos: not supported for vector sprites");
        return;
    }
    if (sprite->i_kind == SPRITE_KIND_SKELETON) {
        OvErrorC("draw_sprite_pos: not supported for skeleton based sprites");
        return;
    }
    const Numbers<9> p = ReadNumbers<9>(a, 2);
    sprite->DrawPos(subimg, p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], kWhite, p[8]);
}

void F_DrawSpriteStretched(RValue&, CInstance* self, CInstance*, int argc, RValue* args) {
    Args a(argc, args, 6);
    int subimg = 0;
    CSprite* sprite = FrameSprite(self, a, kSkeleton, "draw_sprite_stretched", &subimg);
    if (sprite == nullptr) return;
    const Numbers<4> p = ReadNumbers<4>(a, 2);
    sprite->DrawStretched(subimg, p[0], p[1], p[2], p[3], kWhite, GR_Draw_Get_Alpha());
}

void F_DrawSpriteStretchedExt(RValue&, CInstance* self, CInstance*, int argc, RValue* args) {
    Args a(argc, args, 8);
    int subimg = 0;
    CSprite* sprite = FrameSprite(self, a, kSkeleton, "draw_sprite_stretched_ext", &subimg);
    if (sprite == nullptr) return;
    const Numbers<4> p = ReadNumbers<4>(a, 2);
    const unsigned colour = (unsigned)I(a, 6);
    sprite->DrawStretched(subimg, p[0], p[1], p[2], p[3], colour, F(a, 7));
}

void F_DrawSpritePart(RValue&, CInstance* self, CInstance*, int argc, RValue* args) {
    Args a(argc, args, 8);
    int subimg = 0;
    CSprite* sprite = FrameSprite(self, a, kVectorAndSkeleton, "draw_sprite_part", &subimg);
    if (sprite == nullptr) return;
    const Numbers<6> p = ReadNumbers<6>(a, 2);
    sprite->DrawPart(subimg, p[0], p[1], p[2], p[3], p[4], p[5], 1.0f, 1.0f, kWhite, GR_Draw_Get_Alpha());
}

void F_DrawSpritePartExt(RValue&, CInstance* self, CInstance*, int argc, RValue* args) {
    Args a(argc, args, 12);
    int subimg = 0;
    CSprite* sprite = FrameSprite(self, a, kVectorAndSkeleton, "draw_sprite_part_ext", &subimg);
    if (sprite == nullptr) return;
    const Numbers<8> p = ReadNumbers<8>(a, 2);
    const unsigned colour = (unsigned)I(a, 10);
    sprite->DrawPart(subimg, p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], colour, F(a, 11));
}

void F_DrawSpriteGeneral(RValue&, CInstance* self, CInstance*, int argc, RValue* args) {
    Args a(argc, args, 16);
    int subimg = 0;
    CSprite* sprite = FrameSprite(self, a, kVectorAndSkeleton, "draw_sprite_general", &subimg);
    if (sprite == nullptr) return;
    const Numbers<9> p = ReadNumbers<9>(a, 2);
    unsigned c[4];
    for (int i = 0; i < 4; ++i)
        c[i] = (unsigned)I(a, 11 + i);
    sprite->DrawGeneral(subimg, p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8], c[0], c[1], c[2], c[3],
                        F(a, 15));
}

// The frame repeated over the visible area of the current view (the room
// extents carried through the world matrix); nothing without a room.
void DrawTiled(CSprite* sprite, int subimg, float x, float y, float xscale, float yscale, unsigned colour,
               float alpha) {
    if (Run_Room == nullptr) return;
    UpdateTransRoomExtents();
    const OvRoomExtents& area = g_transRoomExtents;
    sprite->DrawTiled(subimg, x, y, xscale, yscale, true, true, area.left, area.top, area.right - area.left,
                      area.bottom - area.top, colour, alpha);
}

void F_DrawSpriteTiled(RValue&, CInstance* self, CInstance*, int argc, RValue* args) {
    Args a(argc, args, 4);
    int subimg = 0;
    CSprite* sprite = FrameSprite(self, a, kSkeleton, "draw_sprite_tiled", &subimg);
    if (sprite == nullptr) return;
    const Numbers<2> p = ReadNumbers<2>(a, 2);
    DrawTiled(sprite, subimg, p[0], p[1], 1.0f, 1.0f, kWhite, GR_Draw_Get_Alpha());
}

void F_DrawSpriteTiledExt(RValue&, CInstance* self, CInstance*, int argc, RValue* args) {
    Args a(argc, args, 8);
    int subimg = 0;
    CSprite* sprite = FrameSprite(self, a, kSkeleton, "draw_sprite_tiled_ext", &subimg);
    if (sprite == nullptr) return;
    const Numbers<4> p = ReadNumbers<4>(a, 2);
    const unsigned colour = (unsigned)I(a, 6);
    DrawTiled(sprite, subimg, p[0], p[1], p[2], p[3], colour, F(a, 7));
}

void F_DrawEnableCornerID(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    Args a(argc, args, 1);
    g_MarkVerts = OvGetBool(a.get(), 0);
}

} // namespace

void OvFRL_draw_self(CInstance* self) {
    DrawSelf(self);
}

void OvFRL_draw_sprite(CInstance* self, int sprite, float subimg, float x, float y) {
    if (subimg < 0.0f) subimg = std::trunc(SelfImageIndex(self));
    if (CSprite* s = RecordedSprite(sprite)) s->DrawSimple(subimg, x, y);
}

void OvFRL_draw_sprite_ext(CInstance* self, int sprite, float subimg, float x, float y, float xscale,
                           float yscale, float angle, int colour, float alpha) {
    if (subimg < 0.0f) subimg = std::trunc(SelfImageIndex(self));
    CSprite* s = RecordedSprite(sprite);
    if (s == nullptr) return;
    DrawingInstance drawing(self);
    s->Draw(subimg, x, y, xscale, yscale, angle, (unsigned)colour & 0xFFFFFFu, alpha);
}

void OvFRL_draw_sprite_part(CInstance* self, int sprite, int subimg, float left, float top, float width,
                            float height, float x, float y) {
    if (subimg < 0) subimg = (int)SelfImageIndex(self);
    if (CSprite* s = RecordedSprite(sprite))
        s->DrawPart(subimg, left, top, width, height, x, y, 1.0f, 1.0f, kWhite, GR_Draw_Get_Alpha());
}

void RegisterSpriteDrawBuiltins() {
    Function_Add("draw_self", F_DrawSelf, 0, true);
    Function_Add("draw_sprite", F_DrawSprite, 4, true);
    Function_Add("draw_sprite_ext", F_DrawSpriteExt, 9, true);
    Function_Add("draw_sprite_pos", F_DrawSpritePos, 11, true);
    Function_Add("draw_sprite_stretched", F_DrawSpriteStretched, 6, true);
    Function_Add("draw_sprite_stretched_ext", F_DrawSpriteStretchedExt, 8, true);
    Function_Add("draw_sprite_part", F_DrawSpritePart, 8, true);
    Function_Add("draw_sprite_part_ext", F_DrawSpritePartExt, 12, true);
    Function_Add("draw_sprite_general", F_DrawSpriteGeneral, 16, true);
    Function_Add("draw_sprite_tiled", F_DrawSpriteTiled, 4, true);
    Function_Add("draw_sprite_tiled_ext", F_DrawSpriteTiledExt, 8, true);
    Function_Add("shader_enable_corner_id", F_DrawEnableCornerID, 1, true);
}
