// Sprite drawing: frame choice, view culling and the hand-off of a frame to
// its drawer (texture-page routines, nine-slice record, vector data or
// skeleton).
#include <algorithm>
#include <cmath>

#include "engine/graphics/gl/matrices.h"
#include "engine/graphics/graphics_services.h"
#include "engine/graphics/sprite/sprite.h"
#include "engine/graphics/texture_draw.h"
#include "engine/script/code/ov_error.h"
#include "engine/script/instance/instance.h"
#include "engine/script/object/method_call.h"
#include "engine/script/script_services.h"
#include "engine/support/console.h"
#include "engine/support/threads/timing.h"

namespace {

// Profiler nodes of the sprite draws (kind 6): the full draws and the simple ones.
constexpr int kProfilerGraphics = 6;
constexpr int kProfileDraw = 15;
constexpr int kProfileDrawSimple = 16;
// Degrees to radians for the texture routines, in single precision.
constexpr float kPi = 3.1415927f;
constexpr unsigned int kWhite = 0xFFFFFFFFu;

// Opens a profiler node for the scope while profiling is on.
class ProfileNode {
public:
    explicit ProfileNode(int id) : on_(g_bProfile) {
        if (on_) g_ScriptServices.profilerPush(kProfilerGraphics, id);
    }
    ~ProfileNode() {
        if (on_) g_ScriptServices.profilerPop();
    }
    ProfileNode(const ProfileNode&) = delete;
    ProfileNode& operator=(const ProfileNode&) = delete;

private:
    bool on_;
};

float Radians(float degrees) {
    return degrees * kPi / 180.0f;
}

int WrapFrame(int frame, int n) {
    const int r = frame % n;
    return r < 0 ? r + n : r;
}

// A whole frame number (already floored or truncated) wrapped over n; false
// for a number that is not finite, which names no frame. Done in double so
// that numbers beyond the int range wrap instead of overflowing.
bool WrapFrame(double whole, int n, int* frame) {
    if (whole >= 0 && whole < n) { // the usual case: already in range
        *frame = (int)whole;
        return true;
    }
    if (!std::isfinite(whole)) return false;
    double r = std::fmod(whole, (double)n);
    if (r < 0) r += n;
    *frame = (int)r;
    return true;
}

// A skeleton's frame wrapped into [0, c), keeping its fraction.
float WrapSkeletonFrame(float frame, float c) {
    return std::fmod(std::fmod(frame, c) + c, c);
}

// The larger of two lengths; a NaN gives way to the other.
float Larger(float a, float b) {
    if (std::isnan(a)) return b;
    if (std::isnan(b)) return a;
    return a > b ? a : b;
}

// Whether a sphere of radius r (in room units) about (cx, cy) reaches into
// the view frustum once carried through the world matrix, whose largest
// axis scale scales the radius.
bool InView(float cx, float cy, float r) {
    const float* m = Graphics::m_CurrentMatrix[eMatrixWorld].m;
    const ovVector3 centre = {m[0] * cx + m[4] * cy + m[12], m[1] * cx + m[5] * cy + m[13],
                              m[2] * cx + m[6] * cy + m[14]};
    const float sx = std::sqrt(m[0] * m[0] + m[4] * m[4] + m[8] * m[8]);
    const float sy = std::sqrt(m[1] * m[1] + m[5] * m[5] + m[9] * m[9]);
    const float sz = std::sqrt(m[2] * m[2] + m[6] * m[6] + m[10] * m[10]);
    const float s = Larger(Larger(sx, sy), sz);
    return Graphics::GetViewFrustum().IntersectsSphere(centre, s * r);
}

// The radius of the full draws: the sprite's radius under the larger scale.
float ScaledRadius(const CSprite* sprite, float xscale, float yscale) {
    const float r = (float)sprite->i_radius;
    return std::max(std::fabs(xscale * r), std::fabs(yscale * r));
}

CNineSliceData* EnabledNineSlice(const CSprite* sprite) {
    CNineSliceData* data = sprite->i_pNineSlice;
    return data != nullptr && data->enabled ? data : nullptr;
}

void RefuseNineSlice() {
    OvErrorC("This function can't be used to draw sprites that have nine-slice drawing enabled");
}

// How a bitmap frame went: drawn, refused by the routine by entry or by
// texture id, or not tried (no entries and no own texture for the frame).
enum class Bitmap { kDrawn, kEntryFailed, kTextureFailed, kNone };

// Hands frame to draw with the frame's entry, or, without entries, its own
// texture id.
template <typename Draw> Bitmap DrawBitmap(const CSprite* sprite, int frame, Draw&& draw) {
    if (sprite->i_ppTPE != nullptr)
        return draw(sprite->i_ppTPE[frame]) ? Bitmap::kDrawn : Bitmap::kEntryFailed;
    if (sprite->i_textures.arr == nullptr || frame >= sprite->i_textures.length) return Bitmap::kNone;
    return draw((int)sprite->i_textures.arr[frame]) ? Bitmap::kDrawn : Bitmap::kTextureFailed;
}

// Logs a failed frame: "(n) " names the form and the way (0: no number).
void Report(const CSprite* sprite, Bitmap result, int entryCode, int textureCode) {
    if (result != Bitmap::kEntryFailed && result != Bitmap::kTextureFailed) return;
    const char* name = sprite->i_pName != nullptr ? sprite->i_pName : "<undefined>";
    const int code = result == Bitmap::kEntryFailed ? entryCode : textureCode;
    if (code == 0)
        dbg_csol.Output("Error attempting to draw sprite %s\n", name);
    else
        dbg_csol.Output("Error attempting to draw sprite (%d) %s\n", code, name);
}

// The cull test and dispatch of the full draws, once the frame is chosen.
void DrawFullFrame(CSprite* sprite, int frame, float x, float y, float xscale, float yscale, float angle,
                   unsigned int colour, float alpha, int entryCode, int textureCode) {
    if (!CSprite::ms_ignoreCull && !InView(x, y, ScaledRadius(sprite, xscale, yscale))) return;
    const float xo = (float)sprite->i_xOrigin, yo = (float)sprite->i_yOrigin;
    if (sprite->i_kind == SPRITE_KIND_VECTOR) {
        sprite->DrawSWF(frame, xo, yo, x, y, xscale, yscale, angle, colour, alpha);
    } else if (CNineSliceData* nine = EnabledNineSlice(sprite)) {
        nine->Draw(x, y, (float)sprite->i_width * xscale, (float)sprite->i_height * yscale, angle, colour,
                   alpha, frame, sprite, false);
    } else {
        const float a = Radians(angle);
        Report(sprite,
               DrawBitmap(sprite, frame,
                          [&](auto f) {
                              return GR_Texture_Draw(f, xo, yo, x, y, xscale, yscale, a, colour, alpha);
                          }),
               entryCode, textureCode);
    }
}

// The dispatch of the simple draws, once the frame is chosen and in view.
void DrawSimpleFrame(CSprite* sprite, int frame, float x, float y, int entryCode, int textureCode) {
    if (sprite->i_kind == SPRITE_KIND_VECTOR) {
        sprite->DrawSWF(frame, (float)sprite->i_xOrigin, (float)sprite->i_yOrigin, x, y, 1, 1, 0, kWhite, 1);
    } else if (CNineSliceData* nine = EnabledNineSlice(sprite)) {
        nine->Draw(x, y, (float)sprite->i_width, (float)sprite->i_height, 0, kWhite, 1, frame, sprite, false);
    } else {
        const float left = x - (float)sprite->i_xOrigin, top = y - (float)sprite->i_yOrigin;
        Report(sprite,
               DrawBitmap(sprite, frame, [&](auto f) { return GR_Texture_Draw_Simple(f, left, top); }),
               entryCode, textureCode);
    }
}

// The frame of the forms by integer frame: false (nothing drawn) without
// frames or for a negative frame of a sequence sprite.
bool ChooseFrame(const CSprite* sprite, int subimg, int* frame) {
    if (sprite->i_numFrames < 1 || (sprite->i_pSequence != nullptr && subimg < 0)) return false;
    *frame = WrapFrame(subimg, sprite->i_numFrames);
    return true;
}

// The skeleton draw of an instance form: the image index wrapped by the
// frame count of the instance's animation, with the instance as the draw
// instance for the call.
void DrawInstanceSkeleton(CSprite* sprite, CInstance* inst, bool simple) {
    CSkeletonInstance* animation = inst->SkeletonAnimation();
    float index = inst->GetImageIndex();
    const float c = animation != nullptr ? g_GraphicsServices.skeletonFrameCount(animation, sprite, 0) : 0.0f;
    if (c > 0) index = WrapSkeletonFrame(index, c);
    CInstance** drawInstance = g_GraphicsServices.skeletonDrawInstance();
    *drawInstance = inst;
    if (simple)
        g_GraphicsServices.skeletonDraw(sprite->i_pSkeleton, index, inst->i_x, inst->i_y, 1, 1, 0, kWhite, 1);
    else
        g_GraphicsServices.skeletonDraw(sprite->i_pSkeleton, index, inst->i_x, inst->i_y, inst->i_imagescalex,
                                        inst->i_imagescaley, inst->i_imageangle, inst->i_imageblend,
                                        inst->i_imagealpha);
    *drawInstance = nullptr;
}

} // namespace

// ---------------------------------------------------------------------------
// The full draws

void CSprite::Draw(float subimg, float x, float y, float xscale, float yscale, float angle,
                   unsigned int colour, float alpha) {
    ProfileNode node(kProfileDraw);
    if (i_numFrames < 1 || (i_pSequence != nullptr && subimg < 0)) return;
    if (i_kind == SPRITE_KIND_SKELETON) {
        // The skeleton takes a float frame: wrapped by the draw instance's
        // animation, else by the first animation's length in frames and
        // then turned into the clock's frames.
        CInstance* drawInstance = *g_GraphicsServices.skeletonDrawInstance();
        CSkeletonInstance* animation = drawInstance != nullptr ? drawInstance->SkeletonAnimation() : nullptr;
        if (animation != nullptr) {
            const float c = g_GraphicsServices.skeletonFrameCount(animation, this, 0);
            if (c > 0) subimg = WrapSkeletonFrame(subimg, c);
        } else {
            const float fps = (float)g_GameTimer.GetFPS();
            const float rate = i_playbackSpeedType == 1 ? fps : i_playbackSpeed;
            const float c = rate * g_GraphicsServices.skeletonFirstAnimationDuration(i_pSkeleton);
            if (c > 0) subimg = WrapSkeletonFrame(subimg, c);
            subimg *= fps;
        }
        g_GraphicsServices.skeletonDraw(i_pSkeleton, subimg, x, y, xscale, yscale, angle, colour, alpha);
        return;
    }
    int frame;
    if (!WrapFrame(std::floor((double)subimg), i_numFrames, &frame)) return;
    DrawFullFrame(this, frame, x, y, xscale, yscale, angle, colour, alpha, 0, 0);
}

void CSprite::Draw(CInstance* inst) {
    ProfileNode node(kProfileDraw);
    if (i_numFrames < 1) return;
    if (i_kind == SPRITE_KIND_SKELETON) {
        DrawInstanceSkeleton(this, inst, false);
        return;
    }
    int frame;
    if (!WrapFrame(std::trunc((double)inst->GetImageIndex()), i_numFrames, &frame)) return;
    DrawFullFrame(this, frame, inst->i_x, inst->i_y, inst->i_imagescalex, inst->i_imagescaley,
                  inst->i_imageangle, inst->i_imageblend, inst->i_imagealpha, 3, 4);
}

// ---------------------------------------------------------------------------
// The simple draws

void CSprite::DrawSimple(float subimg, float x, float y) {
    ProfileNode node(kProfileDrawSimple);
    if (i_numFrames < 1 || (i_pSequence != nullptr && subimg < 0)) return;
    if (i_kind == SPRITE_KIND_SKELETON) {
        g_GraphicsServices.skeletonDraw(i_pSkeleton, subimg, x, y, 1, 1, 0, kWhite, 1);
        return;
    }
    int frame;
    if (!WrapFrame(std::trunc((double)subimg), i_numFrames, &frame)) return;
    if (!ms_ignoreCull && !InView(x, y, (float)i_radius)) return;
    DrawSimpleFrame(this, frame, x, y, 7, 6);
}

void CSprite::DrawSimple(CInstance* inst) {
    ProfileNode node(kProfileDrawSimple);
    if (i_kind != SPRITE_KIND_SKELETON && !ms_ignoreCull && !InView(inst->i_x, inst->i_y, (float)i_radius))
        return;
    if (i_numFrames < 1) return;
    if (i_kind == SPRITE_KIND_SKELETON) {
        DrawInstanceSkeleton(this, inst, true);
        return;
    }
    int frame;
    if (!WrapFrame(std::trunc((double)inst->GetImageIndex()), i_numFrames, &frame)) return;
    DrawSimpleFrame(this, frame, inst->i_x, inst->i_y, 9, 8);
}

// ---------------------------------------------------------------------------
// The forms by integer frame

void CSprite::DrawStretched(int subimg, float x, float y, float w, float h, unsigned int colour,
                            float alpha) {
    int frame;
    if (!ChooseFrame(this, subimg, &frame) || w <= 0 || h <= 0 || i_width < 1 || i_height < 1) return;
    const float xscale = w / (float)i_width, yscale = h / (float)i_height;
    if (i_kind == SPRITE_KIND_VECTOR) {
        DrawSWF(frame, 0, 0, x, y, xscale, yscale, 0, colour, alpha);
    } else if (i_kind == SPRITE_KIND_SKELETON) {
        return;
    } else if (CNineSliceData* nine = EnabledNineSlice(this)) {
        nine->Draw(x, y, w, h, 0, colour, alpha, frame, this, true);
    } else {
        Report(this,
               DrawBitmap(
                   this, frame,
                   [&](auto f) { return GR_Texture_Draw(f, 0, 0, x, y, xscale, yscale, 0, colour, alpha); }),
               10, 11);
    }
}

void CSprite::DrawPart(int subimg, float left, float top, float width, float height, float x, float y,
                       float xscale, float yscale, unsigned int colour, float alpha) {
    int frame;
    if (!ChooseFrame(this, subimg, &frame) || i_kind != SPRITE_KIND_BITMAP) return;
    if (EnabledNineSlice(this) != nullptr) {
        RefuseNineSlice();
        return;
    }
    Report(this,
           DrawBitmap(this, frame,
                      [&](auto f) {
                          return GR_Texture_Draw_Part(f, left, top, width, height, x, y, xscale, yscale, 0,
                                                      colour, alpha);
                      }),
           12, 13);
}

void CSprite::DrawGeneral(int subimg, float left, float top, float width, float height, float x, float y,
                          float xscale, float yscale, float angle, unsigned int c1, unsigned int c2,
                          unsigned int c3, unsigned int c4, float alpha) {
    int frame;
    if (!ChooseFrame(this, subimg, &frame) || i_kind != SPRITE_KIND_BITMAP) return;
    if (!ms_ignoreCull) {
        // The sphere about the turned part's centre that holds its diagonal.
        const double a = (double)angle * M_PI / 180.0;
        const float sn = (float)std::sin(a), cs = (float)std::cos(a);
        const float k = std::max(xscale, yscale);
        const float cx = x + k * (cs * width / 2 + sn * height / 2);
        const float cy = y - k * (sn * width / 2 - cs * height / 2);
        const float r = std::fabs(std::sqrt(width * width + height * height) * k * 0.5f);
        if (!InView(cx, cy, r)) return;
    }
    if (EnabledNineSlice(this) != nullptr) {
        RefuseNineSlice();
        return;
    }
    const float a = Radians(angle);
    Report(this,
           DrawBitmap(this, frame,
                      [&](auto f) {
                          return GR_Texture_Draw_Part_Color(f, left, top, width, height, x, y, xscale, yscale,
                                                            a, c1, c2, c3, c4, alpha);
                      }),
           14, 15);
}

void CSprite::DrawTiled(int subimg, float x, float y, float xscale, float yscale, bool htiled, bool vtiled,
                        float areaLeft, float areaTop, float areaWidth, float areaHeight, unsigned int colour,
                        float alpha) {
    int frame;
    if (!ChooseFrame(this, subimg, &frame)) return;
    if (i_kind == SPRITE_KIND_VECTOR) {
        DrawSWFTiled(frame, x, y, xscale, yscale, htiled, vtiled, areaLeft, areaTop, areaWidth, areaHeight,
                     colour, alpha);
        return;
    }
    if (i_kind == SPRITE_KIND_SKELETON) return;
    if (EnabledNineSlice(this) != nullptr) {
        RefuseNineSlice();
        return;
    }
    const float xo = (float)i_xOrigin, yo = (float)i_yOrigin;
    Report(this,
           DrawBitmap(this, frame,
                      [&](auto f) {
                          return GR_Texture_Draw_Tiled(f, xo, yo, x, y, xscale, yscale, htiled, vtiled,
                                                       areaLeft, areaTop, areaWidth, areaHeight, colour,
                                                       alpha);
                      }),
           16, 17);
}

void CSprite::DrawPos(int subimg, float x1, float y1, float x2, float y2, float x3, float y3, float x4,
                      float y4, unsigned int colour, float alpha) {
    int frame;
    if (!ChooseFrame(this, subimg, &frame)) return;
    if (EnabledNineSlice(this) != nullptr) {
        RefuseNineSlice();
        return;
    }
    // A vector sprite's entries are its vector bitmaps, not frames.
    if (i_kind != SPRITE_KIND_BITMAP || i_ppTPE == nullptr) return;
    if (!GR_Texture_Draw_Pos(i_ppTPE[frame], x1, y1, x2, y2, x3, y3, x4, y4, colour, alpha))
        Report(this, Bitmap::kEntryFailed, 5, 5);
}
