// Vector sprite drawing and hit-testing: a frame's placed objects as
// triangles (and an anti-aliasing fringe) through the batcher, clip-depth
// masks in the stencil buffer, tiled frames, the point test against a shape's
// fill triangles, and immediate-mode shape drawing with its own mask stack.
//
// Stencil masks: a mask object is drawn with colour and depth writes off,
// incrementing the stencil; what it masks is drawn where the stencil equals
// the number of enclosing masks; the mask is retired by drawing it again
// decrementing, so a frame leaves the stencil as it found it (0).
//
// Vertices are transformed on the processor once per sub-shape into fixed
// scratch buffers that triangles and fringe edges index; the batcher is fed in
// runs of at most its dynamic vertex count. Main thread only; not re-entrant.
#include <climits>
#include <cmath>
#include <cstring>

#include "engine/graphics/gl/matrices.h"
#include "engine/graphics/gl/render_state_manager.h"
#include "engine/graphics/gl/shader_manager.h"
#include "engine/graphics/gl/textures.h"
#include "engine/graphics/gl/vertex_batcher.h"
#include "engine/graphics/graphics_lifecycle.h"
#include "engine/graphics/sprite/sprite.h"
#include "engine/graphics/sprite/vector_sprite.h"
#include "engine/graphics/texture/texture_slots.h"
#include "engine/graphics/world_transform.h"
#include "engine/support/console.h"
#include "engine/support/geometry.h"
#include "engine/support/memory/memory_manager.h"

bool g_SWF_AA = false;
float g_AA_extrascale = 1.0f;

SWF_Point g_SWFvertbuff[kSWFMaxVerts];
SWF_Point g_SWFaavertbuff[kSWFMaxVerts];
SWF_Point g_SWFlinevertbuff[kSWFMaxVerts];
SWF_Point g_SWFlineaavertbuff[kSWFMaxVerts];

SWF_ActiveMaskObject gp_ActiveMaskObjects[kSWFMaxActiveMasks];
int g_numActiveMaskObjects = 0;
unsigned g_oldStencilRef, g_oldStencilEnable, g_oldStencilFunc, g_oldStencilPass, g_oldColourWriteEnable,
    g_oldZWriteEnable;

void FINALIZE_Sprite_Class() {}

namespace {

// State values (render_state_manager.h).
constexpr unsigned kCmpEqual = 3, kCmpAlways = 8;
constexpr unsigned kStencilKeep = 1, kStencilIncr = 7, kStencilDecr = 8;

struct Vertex16 {
    float x, y, z;
    uint32_t colour;
};
static_assert(sizeof(Vertex16) == 16);

ovMatrix Identity() {
    ovMatrix m{};
    m.m[0] = m.m[5] = m.m[10] = m.m[15] = 1.0f;
    return m;
}
ovMatrix Scale(float sx, float sy) {
    ovMatrix m = Identity();
    m.m[0] = sx;
    m.m[5] = sy;
    return m;
}
ovMatrix Translate(float tx, float ty) {
    ovMatrix m = Identity();
    m.m[12] = tx;
    m.m[13] = ty;
    return m;
}
ovMatrix Mul(const ovMatrix& a, const ovMatrix& b) {
    ovMatrix out;
    ovMatrix::Multiply(out, a, b);
    return out;
}
// S(xscale x 0.05, yscale x 0.05) x Rz(angle) x T(x, y).
ovMatrix Placement(float x, float y, float xscale, float yscale, float angle) {
    ovMatrix rot;
    ovMatrix::SetZRotation(rot, angle);
    return Mul(Mul(Scale(xscale * g_SWF_twipscale, yscale * g_SWF_twipscale), rot), Translate(x, y));
}
// Maps the gradient square -16384..16384 to 0..1.
ovMatrix FillBase() {
    ovMatrix b = Scale(1.0f / 32768.0f, 1.0f / 32768.0f);
    b.m[12] = b.m[13] = 0.5f;
    return b;
}

SWF_Point Apply(const ovMatrix& m, float x, float y) {
    return {x * m.m[0] + y * m.m[4] + m.m[12], x * m.m[1] + y * m.m[5] + m.m[13]};
}

int Clamp255(int64_t v) {
    return v < 0 ? 0 : v > 255 ? 255 : int(v);
}
uint32_t Pack(const int* c) {
    return uint32_t(Clamp255(c[0])) | uint32_t(Clamp255(c[1])) << 8 | uint32_t(Clamp255(c[2])) << 16 |
           uint32_t(Clamp255(c[3])) << 24;
}
// (((fill x tint) >> 8) x multiply >> 8) + add per channel (solid fills, lines).
uint32_t SolidColour(uint32_t fill, const int* tint, const int* mul, const int* add) {
    int c[4];
    for (int i = 0; i < 4; ++i) {
        const int64_t f = (fill >> (8 * i)) & 0xFF;
        c[i] = Clamp255((((f * tint[i]) >> 8) * mul[i] >> 8) + add[i]);
    }
    return Pack(c);
}
// (tint x multiply >> 8) + add per channel (textured fills).
uint32_t TexturedColour(const int* tint, const int* mul, const int* add) {
    int c[4];
    for (int i = 0; i < 4; ++i)
        c[i] = Clamp255((int64_t(tint[i]) * mul[i] >> 8) + add[i]);
    return Pack(c);
}

// Tint (red, green, blue, A) and fringe tint (red, green, blue, 0) of an
// engine colour and alpha.
void Tints(unsigned colour, float alpha, int* tint, int* fringeTint) {
    float a = alpha * 255.0f;
    const int A = !(a > 0.0f) ? 0 : a >= 255.0f ? 255 : int(a);
    for (int i = 0; i < 3; ++i)
        tint[i] = fringeTint[i] = int((colour >> (8 * i)) & 0xFF);
    tint[3] = A;
    fringeTint[3] = 0;
}

// About one screen pixel in the shape's twips under M and the current
// matrices, times g_AA_extrascale.
float FringeScale(const ovMatrix& M) {
    ovMatrix world, view, proj;
    Graphics::GetMatrix(eMatrixWorld, world.m);
    Graphics::GetMatrix(eMatrixView, view.m);
    Graphics::GetMatrix(eMatrixProjection, proj.m);
    const ovMatrix F = Mul(Mul(Mul(M, world), view), proj);
    float sx[3], sy[3];
    const float pts[3][2] = {{0, 0}, {1, 0}, {0, 1}};
    for (int i = 0; i < 3; ++i) {
        const float x = pts[i][0], y = pts[i][1], z = GR_Depth;
        const float* m = F.m;
        const float cx = x * m[0] + y * m[4] + z * m[8] + m[12];
        const float cy = x * m[1] + y * m[5] + z * m[9] + m[13];
        const float cw = x * m[3] + y * m[7] + z * m[11] + m[15];
        sx[i] = cx / cw * float(old_view_port_w);
        sy[i] = cy / cw * float(old_view_port_h);
    }
    const float d1 = hypotf(sx[1] - sx[0], sy[1] - sy[0]), d2 = hypotf(sx[2] - sx[0], sy[2] - sy[0]);
    const float h = fmaxf(fmaxf(d1, d2), 0.0f) * 0.5f;
    return (h > 0.0f ? 1.0f / h : 1.0f) * g_AA_extrascale;
}

// The texture and coordinates sprites lend a user shader: the first entry's
// page.
struct BaseTexture {
    Texture* texture = nullptr;
    float u = 0, v = 0;
    bool userShader = false;
};
BaseTexture BaseTextureOf(const CSprite& sprite) {
    BaseTexture b;
    if (sprite.i_ppTPE == nullptr || sprite.i_numVectorEntries <= 0 || sprite.i_ppTPE[0] == nullptr) return b;
    const OvTPageEntry* e = sprite.i_ppTPE[0];
    RTexture* slot = GR_Texture_Get(e->tp, false, false, false, true);
    if (slot == nullptr || slot->texture == nullptr) return b;
    b.texture = slot->texture;
    b.u = float(e->x) * slot->texelW;
    b.v = float(e->y) * slot->texelH;
    b.userShader = g_ActiveUserShader != nullptr;
    return b;
}

const OvTPageEntry* EntryAt(const CSprite& sprite, int index) {
    if (sprite.i_ppTPE == nullptr || index < 0 || index >= sprite.i_numVectorEntries) return nullptr;
    return sprite.i_ppTPE[index];
}

Texture* SlotTexture(int id) {
    RTexture* slot = GR_Texture_Get_NoLoad(id);
    return slot != nullptr ? slot->texture : nullptr;
}

// How one fill or line is painted: vertex format and texture, colours, and
// texture coordinates (mapped through T from the shape position, or one
// constant pair).
struct Paint {
    int format = 16;
    Texture* texture = nullptr;
    bool mapUV = false;
    ovMatrix T;
    float u = 0, v = 0;
    uint32_t inner = 0, outer = 0;
};

// The geometry of one part (fill or lines) of a sub-shape.
struct Geometry {
    const SWF_Point* shape;   // untransformed, for texture coordinates
    const SWF_Point* offsets; // fringe offsets, for the outer coordinates
    const SWF_Point* inner;   // transformed
    const SWF_Point* outer;   // transformed outer fringe vertices
    float s;                  // fringe scale
};

void* WriteVertex(void* at, const Paint& p, const Geometry& g, int k, bool outer) {
    const SWF_Point pos = outer ? g.outer[k] : g.inner[k];
    const uint32_t colour = outer ? p.outer : p.inner;
    if (p.format == 16) {
        auto* v = static_cast<Vertex16*>(at);
        *v = {pos.x, pos.y, GR_Depth, colour};
        return v + 1;
    }
    auto* v = static_cast<SVertex_Float*>(at);
    float u = p.u, t = p.v;
    if (p.mapUV) {
        float x = g.shape[k].x, y = g.shape[k].y;
        if (outer) {
            x += g.offsets[k].x * g.s;
            y += g.offsets[k].y * g.s;
        }
        const SWF_Point uv = Apply(p.T, x, y);
        u = uv.x;
        t = uv.y;
    }
    *v = {pos.x, pos.y, GR_Depth, colour, u, t};
    return v + 1;
}

// Each edge (a, b): inner a, inner b, outer a, outer a, inner b, outer b.
void EmitFringe(const Paint& p, const Geometry& g, const uint16_t* edges, int count) {
    const int run = Graphics::GetMaxDynamicVertexCount() / 6;
    for (int first = 0; first < count; first += run) {
        const int n = count - first < run ? count - first : run;
        void* at = Graphics::AllocVerts(kPrimTriangleList, p.texture, p.format, n * 6);
        for (int e = first; e < first + n; ++e) {
            const int a = edges[e * 2], b = edges[e * 2 + 1];
            at = WriteVertex(at, p, g, a, false);
            at = WriteVertex(at, p, g, b, false);
            at = WriteVertex(at, p, g, a, true);
            at = WriteVertex(at, p, g, a, true);
            at = WriteVertex(at, p, g, b, false);
            at = WriteVertex(at, p, g, b, true);
        }
    }
}

void EmitTriangles(const Paint& p, const Geometry& g, const uint16_t* tris, int count) {
    const int run = Graphics::GetMaxDynamicVertexCount() / 3;
    for (int first = 0; first < count; first += run) {
        const int n = count - first < run ? count - first : run;
        void* at = Graphics::AllocVerts(kPrimTriangleList, p.texture, p.format, n * 3);
        if (p.format == 16) {
            // The common untextured fill: depth and colour are loop constants.
            auto* v = static_cast<Vertex16*>(at);
            const float z = GR_Depth;
            const uint32_t colour = p.inner;
            for (int i = first * 3; i < (first + n) * 3; ++i, ++v) {
                const SWF_Point q = g.inner[tris[i]];
                *v = {q.x, q.y, z, colour};
            }
            continue;
        }
        for (int i = first * 3; i < (first + n) * 3; ++i)
            at = WriteVertex(at, p, g, tris[i], false);
    }
}

void TransformPoints(const SWF_Point* in, int count, const ovMatrix& M, SWF_Point* out) {
    for (int i = 0; i < count; ++i)
        out[i] = Apply(M, in[i].x, in[i].y);
}

// Outer vertex k = inner k + offset k x s under M without its translation.
void OuterPoints(const SWF_Point* inner, const SWF_Point* offsets, int count, float s, const ovMatrix& M,
                 SWF_Point* out) {
    for (int k = 0; k < count; ++k) {
        const float ox = offsets[k].x * s, oy = offsets[k].y * s;
        out[k] = {inner[k].x + ox * M.m[0] + oy * M.m[4], inner[k].y + ox * M.m[1] + oy * M.m[5]};
    }
}

void SetAddressing(unsigned mode) {
    g_States.SetSamplerState(0, eSS_AddressU, mode);
    g_States.SetSamplerState(0, eSS_AddressV, mode);
}

// The colour sets of one draw.
struct Colours {
    const int *tint, *fringeTint, *mul, *add, *fringeAdd;
};

enum class FillResult { kDraw, kNoFill, kSkipGroup };

// Chooses texture, coordinates and colours of a fill style.
FillResult PrepareFill(const CSprite& sprite, const SWF_FillStyleData* style, const ovMatrix& B,
                       const Colours& c, const BaseTexture& base, Paint& p) {
    if (style == nullptr) return FillResult::kNoFill;
    if (style->type == SWF_FILL_SOLID) {
        const uint32_t fill = static_cast<const SWF_SolidFillStyleData*>(style)->colour;
        p.inner = SolidColour(fill, c.tint, c.mul, c.add);
        p.outer = SolidColour(fill, c.fringeTint, c.mul, c.fringeAdd);
        if (base.userShader) {
            p.format = 24;
            p.texture = base.texture;
            p.u = base.u;
            p.v = base.v;
        }
        return FillResult::kDraw;
    }
    if (style->type == SWF_FILL_GRADIENT) {
        const auto* g = static_cast<const SWF_GradientFillStyleData*>(style);
        if (g->pageEntry == -1) {
            p.texture = g->textureId >= 0 ? SlotTexture(g->textureId) : nullptr;
            p.T = Mul(g->matrix, B);
        } else {
            const OvTPageEntry* e = EntryAt(sprite, g->pageEntry);
            if (e == nullptr) return FillResult::kNoFill;
            RTexture* slot = GR_Texture_Get(e->tp, false, false, false, true);
            if (slot == nullptr || slot->texture == nullptr) return FillResult::kSkipGroup;
            p.texture = slot->texture;
            p.T = Mul(
                Mul(Mul(g->matrix, B), Scale(float(e->w - 1) * slot->texelW, float(e->h - 1) * slot->texelH)),
                Translate(float(e->x) * slot->texelW, float(e->y) * slot->texelH));
        }
        SetAddressing(1);
    } else if (style->type == SWF_FILL_BITMAP) {
        const auto* f = static_cast<const SWF_BitmapFillStyleData*>(style);
        if (f->dictIndex < 0 || f->dictIndex >= sprite.i_numSWFItems) return FillResult::kNoFill;
        const SWF_DictionaryItem* item = sprite.i_pSWFDictionary[f->dictIndex];
        if (item == nullptr || item->type != SWF_ITEM_BITMAP) return FillResult::kNoFill;
        const auto* bitmap = static_cast<const SWF_Bitmap*>(item);
        if (bitmap->pageEntry >= 0) {
            const OvTPageEntry* e = EntryAt(sprite, bitmap->pageEntry);
            if (e == nullptr || e->w <= 0 || e->h <= 0 || e->ow <= 0 || e->oh <= 0)
                return FillResult::kNoFill;
            RTexture* slot = GR_Texture_Get(e->tp, false, false, false, true);
            if (slot == nullptr || slot->texture == nullptr) return FillResult::kSkipGroup;
            p.texture = slot->texture;
            const float w = e->w, h = e->h, ow = e->ow, oh = e->oh;
            p.T = Mul(Mul(f->matrix, Translate(float(e->x) * ow / w, float(e->y) * oh / h)),
                      Scale(w / ow * slot->texelW, h / oh * slot->texelH));
        } else {
            p.texture = bitmap->textureId >= 0 ? SlotTexture(bitmap->textureId) : nullptr;
            if (p.texture == nullptr || p.texture->width <= 0 || p.texture->height <= 0)
                return FillResult::kNoFill;
            p.T = Mul(f->matrix, Scale(1.0f / float(p.texture->width), 1.0f / float(p.texture->height)));
        }
        SetAddressing((f->bitmapKind & ~2) != 0 ? 1 : 0);
    } else {
        return FillResult::kNoFill;
    }
    if (p.texture == nullptr) return FillResult::kNoFill;
    p.format = 24;
    p.mapUV = true;
    p.inner = TexturedColour(c.tint, c.mul, c.add);
    p.outer = TexturedColour(c.fringeTint, c.mul, c.fringeAdd);
    return FillResult::kDraw;
}

const SWF_DictionaryItem* ItemById(const CSprite& sprite, int id) {
    for (int i = 0; i < sprite.i_numSWFItems; ++i) {
        const SWF_DictionaryItem* item = sprite.i_pSWFDictionary[i];
        if (item != nullptr && item->id == id) return item;
    }
    return nullptr;
}

// The six states the masks change, requested as they are now.
struct StencilStates {
    unsigned ref, enable, func, pass, colourWrite, zWrite;
    static StencilStates Current() {
        return {g_States.GetRenderState(eRS_StencilRef),       g_States.GetRenderState(eRS_StencilEnable),
                g_States.GetRenderState(eRS_StencilFunc),      g_States.GetRenderState(eRS_StencilPass),
                g_States.GetRenderState(eRS_ColorWriteEnable), g_States.GetRenderState(eRS_ZWriteEnable)};
    }
    void Restore() const {
        g_States.SetRenderState(eRS_StencilRef, ref);
        g_States.SetRenderState(eRS_StencilEnable, enable);
        g_States.SetRenderState(eRS_StencilFunc, func);
        g_States.SetRenderState(eRS_StencilPass, pass);
        g_States.SetRenderState(eRS_ColorWriteEnable, colourWrite);
        g_States.SetRenderState(eRS_ZWriteEnable, zWrite);
    }
};

// Mask drawing: stencil always passes and counts (incr or decr), nothing
// else is written.
void BeginMaskDraw(unsigned op) {
    g_States.SetRenderState(eRS_StencilFunc, kCmpAlways);
    g_States.SetRenderState(eRS_StencilPass, op);
    g_States.SetRenderState(eRS_ColorWriteEnable, 0);
    g_States.SetRenderState(eRS_ZWriteEnable, 0);
}
// Content drawing: only where the stencil equals the count of masks.
void EndMaskDraw(int count, unsigned colourWrite, unsigned zWrite) {
    g_States.SetRenderState(eRS_StencilRef, unsigned(count));
    g_States.SetRenderState(eRS_StencilFunc, kCmpEqual);
    g_States.SetRenderState(eRS_StencilPass, kStencilKeep);
    g_States.SetRenderState(eRS_ColorWriteEnable, colourWrite);
    g_States.SetRenderState(eRS_ZWriteEnable, zWrite);
}

} // namespace

// ---------------------------------------------------------------------------
// Shapes

void CSprite::DrawDictionaryItem(const SWF_DictionaryItem* item, const ovMatrix& M, float fringeScale,
                                 bool antialias, bool userShader, const ovMatrix& B, const int* tint,
                                 const int* fringeTint, const int* multiply, const int* add,
                                 const int* fringeAdd, Texture* baseTexture, float u, float v) {
    if (item == nullptr || item->type != SWF_ITEM_SHAPE) return;
    const auto* shape = static_cast<const SWF_Shape*>(item);
    const Colours colours{tint, fringeTint, multiply, add, fringeAdd};
    BaseTexture base;
    base.texture = baseTexture;
    base.u = u;
    base.v = v;
    base.userShader = userShader;
    for (int gi = 0; gi < shape->numGroups; ++gi) {
        const SWF_StyleGroup& group = shape->groups[gi];
        for (int si = 0; si < group.numSubShapes; ++si) {
            const SWF_SubShape& sub = group.subShapes[si];
            const int* n = sub.counts;
            if (sub.fillStyle >= 0 && n[SWF_FILL_TRIS] > 0) {
                if (n[SWF_FILL_VERTS] > kSWFMaxVerts) {
                    dbg_csol.Output("SWF subshape has too many verts!!\n");
                    continue;
                }
                TransformPoints(sub.fillVerts, n[SWF_FILL_VERTS], M, g_SWFvertbuff);
                const int offsets = n[SWF_FILL_AA_OFFSETS];
                if (antialias && offsets > 0) {
                    if (offsets > kSWFMaxVerts) {
                        dbg_csol.Output("SWF subshape has too many aa verts!!\n");
                        continue;
                    }
                    const int outer = offsets < n[SWF_FILL_VERTS] ? offsets : n[SWF_FILL_VERTS];
                    OuterPoints(g_SWFvertbuff, sub.fillAAOffsets, outer, fringeScale, M, g_SWFaavertbuff);
                }
                const SWF_FillStyleData* style =
                    sub.fillStyle < group.numFillStyles ? group.fillStyles[sub.fillStyle] : nullptr;
                Paint paint;
                const FillResult result = PrepareFill(*this, style, B, colours, base, paint);
                if (result == FillResult::kSkipGroup) break;
                if (result == FillResult::kDraw) {
                    const Geometry g{sub.fillVerts, sub.fillAAOffsets, g_SWFvertbuff, g_SWFaavertbuff,
                                     fringeScale};
                    if (antialias && offsets > 0 && n[SWF_FILL_AA_EDGES] > 0)
                        EmitFringe(paint, g, sub.fillAAEdges, n[SWF_FILL_AA_EDGES]);
                    EmitTriangles(paint, g, sub.fillTris, n[SWF_FILL_TRIS]);
                }
            }
            if (sub.lineStyle >= 0 && sub.lineStyle < group.numLineStyles && n[SWF_LINE_TRIS] > 0 &&
                n[SWF_LINE_VERTS] > 0) {
                // Indices are 16-bit, so the first 65536 vertices are all a
                // line can reach.
                const int verts = n[SWF_LINE_VERTS] < kSWFMaxVerts ? n[SWF_LINE_VERTS] : kSWFMaxVerts;
                TransformPoints(sub.lineVerts, verts, M, g_SWFlinevertbuff);
                int offsets = n[SWF_LINE_AA_OFFSETS] < verts ? n[SWF_LINE_AA_OFFSETS] : verts;
                if (antialias && offsets > 0)
                    OuterPoints(g_SWFlinevertbuff, sub.lineAAOffsets, offsets, fringeScale, M,
                                g_SWFlineaavertbuff);
                const uint32_t colour = group.lineColours[sub.lineStyle];
                Paint paint;
                paint.inner = SolidColour(colour, tint, multiply, add);
                paint.outer = SolidColour(colour, fringeTint, multiply, fringeAdd);
                if (userShader) {
                    paint.format = 24;
                    paint.texture = baseTexture;
                    paint.u = u;
                    paint.v = v;
                }
                const Geometry g{sub.lineVerts, sub.lineAAOffsets, g_SWFlinevertbuff, g_SWFlineaavertbuff,
                                 fringeScale};
                if (antialias && offsets > 0 && n[SWF_LINE_AA_EDGES] > 0)
                    EmitFringe(paint, g, sub.lineAAEdges, n[SWF_LINE_AA_EDGES]);
                EmitTriangles(paint, g, sub.lineTris, n[SWF_LINE_TRIS]);
            }
        }
    }
}

void CSprite::DrawSWFObject(const SWF_TimelineObject* object, const ovMatrix& W, const ovMatrix& B, void*,
                            const int* tint, void*, const int* fringeTint, bool antialias) {
    if (object == nullptr) return;
    const ovMatrix M = Mul(object->matrix, W);
    const float s = antialias ? FringeScale(M) : 1.0f;
    const BaseTexture base = BaseTextureOf(*this);
    if (object->charId == 0 || object->dictIndex < 0 || object->dictIndex >= i_numSWFItems) return;
    DrawDictionaryItem(i_pSWFDictionary[object->dictIndex], M, s, antialias, base.userShader, B, tint,
                       fringeTint, object->colourMul, object->colourAdd, object->fringeAdd, base.texture,
                       base.u, base.v);
}

// ---------------------------------------------------------------------------
// Frames

void CSprite::DrawSWF(int frame, float xOrigin, float yOrigin, float x, float y, float xscale, float yscale,
                      float angle, unsigned int colour, float alpha) {
    if (i_pSWFDictionary == nullptr || i_pSWFTimeline == nullptr || i_pSWFTimeline->numFrames <= 0) return;
    const unsigned addressU = g_States.GetSamplerState(0, eSS_AddressU);
    const unsigned addressV = g_States.GetSamplerState(0, eSS_AddressV);
    const StencilStates saved = StencilStates::Current();

    const int count = i_pSWFTimeline->numFrames;
    int f = frame % count;
    if (f < 0) f += count;
    const SWF_Frame* fr = i_pSWFTimeline->frames[f];

    const ovMatrix W = Mul(Translate(-xOrigin * g_inv_SWF_twipscale, -yOrigin * g_inv_SWF_twipscale),
                           Placement(x, y, xscale, yscale, angle));
    const ovMatrix B = FillBase();
    int tint[4], fringeTint[4];
    Tints(colour, alpha, tint, fringeTint);

    // Active masks in list order; a frame holds at most its objects.
    const SWF_TimelineObject* stackBuf[64];
    const SWF_TimelineObject** masks = stackBuf;
    if (fr != nullptr && fr->numObjects > 64)
        masks = static_cast<const SWF_TimelineObject**>(
            MemoryManager::Alloc(sizeof(*masks) * size_t(fr->numObjects), __FILE__, __LINE__, false));
    int active = 0;
    bool fringe = true;
    for (int o = 0; fr != nullptr && o < fr->numObjects; ++o) {
        const SWF_TimelineObject* obj = &fr->objects[o];
        for (int m = 0; m < active;) {
            if (masks[m]->clipDepth >= obj->depth) {
                ++m;
                continue;
            }
            BeginMaskDraw(kStencilDecr);
            DrawSWFObject(masks[m], W, B, nullptr, tint, nullptr, fringeTint, false);
            memmove(&masks[m], &masks[m + 1], sizeof(*masks) * size_t(active - m - 1));
            --active;
            EndMaskDraw(active, saved.colourWrite, saved.zWrite);
            fringe = true;
        }
        const bool isMask = obj->clipDepth > 0;
        if (isMask) {
            masks[active++] = obj;
            g_States.SetRenderState(eRS_StencilEnable, 1);
            BeginMaskDraw(kStencilIncr);
            fringe = false;
        }
        if (active == 0) {
            g_States.SetRenderState(eRS_StencilEnable, 0);
            fringe = true;
        }
        DrawSWFObject(obj, W, B, nullptr, tint, nullptr, fringeTint, g_SWF_AA && fringe);
        if (isMask) {
            EndMaskDraw(active, saved.colourWrite, saved.zWrite);
            fringe = true;
        }
    }
    if (active > 0) {
        BeginMaskDraw(kStencilDecr);
        for (int m = 0; m < active; ++m)
            DrawSWFObject(masks[m], W, B, nullptr, tint, nullptr, fringeTint, false);
    }
    if (masks != stackBuf) MemoryManager::Free(masks);

    g_States.SetSamplerState(0, eSS_AddressU, addressU);
    g_States.SetSamplerState(0, eSS_AddressV, addressV);
    saved.Restore();
}

void CSprite::DrawSWFTiled(int frame, float x, float y, float xscale, float yscale, bool tileX, bool tileY,
                           float left, float top, float width, float height, unsigned int colour,
                           float alpha) {
    if (xscale == 0.0f || yscale == 0.0f) return;
    if (!tileX) left = 0;
    if (!tileY) top = 0;
    const float tw = fabsf(xscale) * float(i_width), th = fabsf(yscale) * float(i_height);
    float ox = float(i_xOrigin) * xscale, oy = float(i_yOrigin) * yscale;
    if (ox < 0) ox += tw;
    if (oy < 0) oy += th;
    float dx = x - left - ox, dy = y - top - oy;
    if (tw > 0) dx = fmodf(fmodf(dx, tw) + tw, tw);
    if (th > 0) dy = fmodf(fmodf(dy, th) + th, th);
    // A tile size of 0 draws nothing rather than dividing by it.
    const float cols = tileX ? (tw > 0 ? ceilf(width / tw) + 1 : 0) : 1;
    const float rows = tileY ? (th > 0 ? ceilf(height / th) + 1 : 0) : 1;
    if (!(cols > 0) || !(rows > 0)) return;
    const float x0 = left + ox + (dx > 0 ? dx - tw : dx), y0 = top + oy + (dy > 0 ? dy - th : dy);
    // Counts that do not fit an int (a vanishing scale) draw nothing.
    if (cols * rows > float(INT_MAX)) return;
    for (int i = 0; i < int(rows); ++i)
        for (int j = 0; j < int(cols); ++j)
            DrawSWF(frame, float(i_xOrigin), float(i_yOrigin), x0 + float(j) * tw, y0 + float(i) * th, xscale,
                    yscale, 0, colour, alpha);
}

// ---------------------------------------------------------------------------
// Hit test

bool CSprite::Collision(int id, float x, float y, float angle, float xscale, float yscale, float px,
                        float py) {
    const ovMatrix M = Placement(x, y, xscale, yscale, angle);
    const SWF_DictionaryItem* item = ItemById(*this, id);
    if (item == nullptr || item->type != SWF_ITEM_SHAPE) return false;
    const auto* shape = static_cast<const SWF_Shape*>(item);
    for (int gi = 0; gi < shape->numGroups; ++gi) {
        const SWF_StyleGroup& group = shape->groups[gi];
        for (int si = 0; si < group.numSubShapes; ++si) {
            const SWF_SubShape& sub = group.subShapes[si];
            if (sub.fillStyle < 0 || sub.counts[SWF_FILL_TRIS] <= 0) continue;
            const int verts =
                sub.counts[SWF_FILL_VERTS] < kSWFMaxVerts ? sub.counts[SWF_FILL_VERTS] : kSWFMaxVerts;
            TransformPoints(sub.fillVerts, verts, M, g_SWFvertbuff);
            for (int t = 0; t < sub.counts[SWF_FILL_TRIS]; ++t) {
                const SWF_Point &a = g_SWFvertbuff[sub.fillTris[t * 3]],
                                &b = g_SWFvertbuff[sub.fillTris[t * 3 + 1]],
                                &c = g_SWFvertbuff[sub.fillTris[t * 3 + 2]];
                if (Point_In_Triangle(px, py, a.x, a.y, b.x, b.y, c.x, c.y)) return true;
            }
        }
    }
    return false;
}

// ---------------------------------------------------------------------------
// Immediate-mode shapes

void CSprite::DrawShape(int id, int depth, int clipDepth, float x, float y, float xscale, float yscale,
                        float angle, unsigned int colour, unsigned int addColour, float alpha) {
    if (i_pSWFDictionary == nullptr || i_pSWFTimeline == nullptr) return;
    if (id == -1) {
        const StencilStates s = StencilStates::Current();
        g_oldStencilRef = s.ref;
        g_oldStencilEnable = s.enable;
        g_oldStencilFunc = s.func;
        g_oldStencilPass = s.pass;
        g_oldColourWriteEnable = s.colourWrite;
        g_oldZWriteEnable = s.zWrite;
        return;
    }
    auto drawMask = [&](const SWF_ActiveMaskObject& m) {
        DrawDictionaryItem(ItemById(*this, m.id), m.matrix, 1.0f, false, m.userShader, m.fillBase, m.tint,
                           m.fringeTint, m.multiply, m.add, m.add, m.baseTexture, m.u, m.v);
    };
    if (id == -2) {
        if (g_numActiveMaskObjects > 0) {
            BeginMaskDraw(kStencilDecr);
            for (int m = 0; m < g_numActiveMaskObjects; ++m)
                drawMask(gp_ActiveMaskObjects[m]);
        }
        g_numActiveMaskObjects = 0;
        StencilStates{g_oldStencilRef,  g_oldStencilEnable,     g_oldStencilFunc,
                      g_oldStencilPass, g_oldColourWriteEnable, g_oldZWriteEnable}
            .Restore();
        return;
    }

    const unsigned addressU = g_States.GetSamplerState(0, eSS_AddressU);
    const unsigned addressV = g_States.GetSamplerState(0, eSS_AddressV);
    int tint[4], fringeTint[4];
    Tints(colour, alpha, tint, fringeTint);
    const int multiply[4] = {255, 255, 255, 255};
    const int add[4] = {int(addColour & 0xFF), int(addColour >> 8 & 0xFF), int(addColour >> 16 & 0xFF),
                        tint[3]};
    const int fringeAdd[4] = {add[0], add[1], add[2], 0};
    const ovMatrix M = Placement(x, y, xscale, yscale, angle);
    const ovMatrix B = FillBase();
    const BaseTexture base = BaseTextureOf(*this);

    for (int m = 0; m < g_numActiveMaskObjects;) {
        if (gp_ActiveMaskObjects[m].clipDepth >= depth) {
            ++m;
            continue;
        }
        BeginMaskDraw(kStencilDecr);
        drawMask(gp_ActiveMaskObjects[m]);
        EndMaskDraw(g_numActiveMaskObjects - 1, g_oldColourWriteEnable, g_oldZWriteEnable);
        memmove(&gp_ActiveMaskObjects[m], &gp_ActiveMaskObjects[m + 1],
                sizeof(SWF_ActiveMaskObject) * size_t(g_numActiveMaskObjects - m - 1));
        --g_numActiveMaskObjects;
    }

    const SWF_DictionaryItem* item = ItemById(*this, id);
    bool isMask = clipDepth > 0;
    if (isMask && g_numActiveMaskObjects >= kSWFMaxActiveMasks) {
        // The stack is full: the shape is neither drawn nor counted, so the
        // stencil stays balanced for the masks already active.
        dbg_csol.Output("DrawShape: more than %d active masks, mask %d ignored\n", kSWFMaxActiveMasks, id);
        g_States.SetSamplerState(0, eSS_AddressU, addressU);
        g_States.SetSamplerState(0, eSS_AddressV, addressV);
        return;
    }
    if (isMask) {
        SWF_ActiveMaskObject& e = gp_ActiveMaskObjects[g_numActiveMaskObjects++];
        e.id = id;
        e.depth = depth;
        e.clipDepth = clipDepth;
        e.matrix = M;
        e.fillBase = B;
        e.colour = (colour & 0xFFFFFF) | uint32_t(tint[3]) << 24;
        e.colourNoAlpha = colour & 0xFFFFFF;
        memcpy(e.tint, tint, sizeof tint);
        memcpy(e.fringeTint, fringeTint, sizeof fringeTint);
        memcpy(e.multiply, multiply, sizeof multiply);
        memcpy(e.add, add, sizeof add);
        e.userShader = base.userShader;
        e.baseTexture = base.texture;
        e.u = base.u;
        e.v = base.v;
        g_States.SetRenderState(eRS_StencilEnable, 1);
        BeginMaskDraw(kStencilIncr);
    }
    if (g_numActiveMaskObjects == 0) g_States.SetRenderState(eRS_StencilEnable, 0);
    const bool fringe = g_SWF_AA && clipDepth <= 0;
    DrawDictionaryItem(item, M, fringe ? FringeScale(M) : 1.0f, fringe, base.userShader, B, tint, fringeTint,
                       multiply, add, fringeAdd, base.texture, base.u, base.v);
    if (isMask) EndMaskDraw(g_numActiveMaskObjects, g_oldColourWriteEnable, g_oldZWriteEnable);
    g_States.SetSamplerState(0, eSS_AddressU, addressU);
    g_States.SetSamplerState(0, eSS_AddressV, addressV);
}

void CSprite::DrawShapeString(int, const char*, float, float, float, float, float, unsigned int, unsigned int,
                              float) {}
