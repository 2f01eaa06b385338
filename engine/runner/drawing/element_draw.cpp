// Drawing of the background, instance, legacy tile-set, sprite, particle and
// tile elements of a layer.
#include "engine/runner/drawing/element_draw.h"

#include <algorithm>

#include "engine/graphics/gl/device.h"
#include "engine/graphics/gl/shader_manager.h"
#include "engine/graphics/gl/vertex_batcher.h"
#include "engine/graphics/sprite/sprite.h"
#include "engine/render/skeleton.h"
#include "engine/runner/drawing/element_draw_local.h"
#include "engine/runner/layers/layer_elements.h"
#include "engine/runner/layers/layer_manager.h"
#include "engine/runner/rooms/room.h"
#include "engine/script/code/ov_error.h"
#include "engine/script/instance/events.h"
#include "engine/script/instance/instance.h"
#include "engine/script/instance/object_definition.h"
#include "engine/world/particle_draw.h"

void Matrix_Identity(ovMatrix& out) {
    for (int i = 0; i < 16; ++i)
        out.m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
}

void Matrix_Translation(ovMatrix& out, float x, float y) {
    Matrix_Identity(out);
    out.m[12] = x;
    out.m[13] = y;
}

namespace {

constexpr int kEventDraw = 8;

// Sets the skeleton draw instance for the life of the guard, then clears it.
class SkeletonDrawInstance {
public:
    explicit SkeletonDrawInstance(CInstance* instance) { CSkeletonSprite::ms_drawInstance = instance; }
    ~SkeletonDrawInstance() { CSkeletonSprite::ms_drawInstance = nullptr; }
    SkeletonDrawInstance(const SkeletonDrawInstance&) = delete;
    SkeletonDrawInstance& operator=(const SkeletonDrawInstance&) = delete;
};

// Puts the sprite's origin to (0, 0) for the life of the guard.
class ZeroOrigin {
public:
    explicit ZeroOrigin(CSprite* sprite) : m_sprite(sprite), m_x(sprite->i_xOrigin), m_y(sprite->i_yOrigin) {
        sprite->i_xOrigin = sprite->i_yOrigin = 0;
    }
    ~ZeroOrigin() {
        m_sprite->i_xOrigin = m_x;
        m_sprite->i_yOrigin = m_y;
    }
    ZeroOrigin(const ZeroOrigin&) = delete;
    ZeroOrigin& operator=(const ZeroOrigin&) = delete;

private:
    CSprite* m_sprite;
    int32_t m_x, m_y;
};

// The three matrices set to identity for the life of the guard.
class IdentityMatrices {
public:
    IdentityMatrices() {
        Graphics::GetMatrix(eMatrixWorld, m_world.m);
        Graphics::GetMatrix(eMatrixView, m_view.m);
        Graphics::GetMatrix(eMatrixProjection, m_projection.m);
        ovMatrix identity;
        Matrix_Identity(identity);
        Graphics::SetMatrices(identity.m, identity.m, identity.m);
        DirtyRoomExtents();
    }
    ~IdentityMatrices() {
        Graphics::SetMatrices(m_world.m, m_view.m, m_projection.m);
        DirtyRoomExtents();
    }
    IdentityMatrices(const IdentityMatrices&) = delete;
    IdentityMatrices& operator=(const IdentityMatrices&) = delete;

private:
    ovMatrix m_world, m_view, m_projection;
};

// The whole render target in one colour (AABBGGRR), through clip space.
void FillRenderTarget(uint32_t colour) {
    IdentityMatrices matrices;
    RenderStatesGuard states;
    GR_D3D_Set_Culling(false);
    GR_D3D_Set_Fog(false, 0, 0, 0);
    static const float kCorners[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
    if (g_ActiveUserShader != nullptr && g_SolidWhiteTexturePtr != nullptr) {
        // A user shader may sample its texture; give it the white one.
        auto* v = static_cast<SVertex_Float*>(
            Graphics::AllocVerts(kPrimTriangleStrip, g_SolidWhiteTexturePtr, 24, 4));
        for (int i = 0; i < 4; ++i)
            v[i] = {kCorners[i][0], kCorners[i][1],           1.0f,
                    colour,         (kCorners[i][0] + 1) / 2, (kCorners[i][1] + 1) / 2};
    } else {
        struct V16 {
            float x, y, z;
            uint32_t colour;
        };
        auto* v = static_cast<V16*>(Graphics::AllocVerts(kPrimTriangleStrip, nullptr, 16, 4));
        for (int i = 0; i < 4; ++i)
            v[i] = {kCorners[i][0], kCorners[i][1], 1.0f, colour};
    }
    Graphics::Flush();
}

// The legacy tile test: its own box (without the layer offset) against the
// view rectangle.
bool TileMeetsView(const tagOvRECT* rect, float x, float y, float w, float h) {
    const float x2 = x + w, y2 = y + h;
    return rect->right >= std::min(x, x2) && rect->bottom >= std::min(y, y2) &&
           std::max(x, x2) >= rect->left && std::max(y, y2) >= rect->top;
}

void DrawTileRegion(const tagOvRECT* rect, const CLayer* layer, bool visible, int spriteIndex, float x,
                    float y, int left, int top, int width, int height, float xscale, float yscale,
                    uint32_t blend, float alpha) {
    if (!visible) return;
    CSprite* sprite = Sprite_Data(spriteIndex);
    if (sprite == nullptr) return;
    if (rect != nullptr && !TileMeetsView(rect, x, y, (float)width * xscale, (float)height * yscale)) return;
    const float ox = layer != nullptr ? layer->m_xoffset : 0.0f;
    const float oy = layer != nullptr ? layer->m_yoffset : 0.0f;
    sprite->DrawPart(0, (float)left, (float)top, (float)width, (float)height, x + ox, y + oy, xscale, yscale,
                     blend, alpha);
}

} // namespace

void DrawInstanceNow(CInstance* instance) {
    CObjectFr* object = instance->m_pObject;
    if (object != nullptr && object->HasEventRecursive(kEventDraw, 0)) {
        SkeletonDrawInstance guard(instance);
        Perform_Event(instance, instance, kEventDraw, 0);
        return;
    }
    CSprite* sprite = Sprite_Data(instance->i_spriteindex);
    if (sprite == nullptr) return;
    if ((instance->m_Instflags & INSTFLAG_UNTRANSFORMED) != 0)
        sprite->DrawSimple(instance);
    else
        sprite->Draw(instance);
}

void DrawLayerBackgroundElement(tagOvRECT* rect, CLayer* layer, CLayerBackgroundElement* element) {
    if (element == nullptr || element->m_pBackground == nullptr) return;
    const CBackFr2& back = *element->m_pBackground;
    if (!back.m_visible) return;
    CSprite* sprite = Sprite_Data(back.m_index);
    if (sprite == nullptr) {
        const float a = back.m_alpha * 255.0f;
        const uint32_t alpha = a < 0.0f ? 0u : a >= 256.0f ? 255u : (uint32_t)(int)a;
        FillRenderTarget(((uint32_t)back.m_blend & 0xFFFFFF) | alpha << 24);
        return;
    }
    float xscale = back.m_xscale, yscale = back.m_yscale;
    if (back.m_stretch && Run_Room != nullptr) {
        xscale = (float)Run_Room->m_width / (float)sprite->i_width;
        yscale = (float)Run_Room->m_height / (float)sprite->i_height;
    }
    if (sprite->i_pNineSlice != nullptr && sprite->i_pNineSlice->enabled) {
        OvError("Background can't draw sprites that have nine-slice drawing enabled\n");
        return;
    }
    if (rect == nullptr) return;
    ZeroOrigin origin(sprite);
    sprite->DrawTiled((int)back.m_imageIndex, layer != nullptr ? layer->m_xoffset : 0.0f,
                      layer != nullptr ? layer->m_yoffset : 0.0f, xscale, yscale, back.m_htiled,
                      back.m_vtiled, rect->left, rect->top, rect->right - rect->left,
                      rect->bottom - rect->top, (uint32_t)back.m_blend, back.m_alpha);
}

bool DrawLayerInstanceElement(tagOvRECT*, CLayer*, CLayerInstanceElement* element) {
    if (element == nullptr || element->m_pInstance == nullptr) return false;
    CInstance* instance = element->m_pInstance;
    const uint32_t flags = instance->m_Instflags;
    const bool bySequence =
        (flags & INSTFLAG_SEQUENCE_CREATED) != 0 && (flags & INSTFLAG_SEQUENCE_DRAWN) != 0;
    const bool drawn =
        (flags & INSTFLAG_VISIBLE) != 0 &&
        (flags & (INSTFLAG_DESTROYED | INSTFLAG_DEACTIVATED | INSTFLAG_PROVISIONALLY_DEAD)) == 0 &&
        !bySequence;
    if (!drawn) return (flags & INSTFLAG_DEACTIVATED) != 0;
    DrawInstanceNow(instance);
    return false;
}

void DrawLayerOldTilemapElement(tagOvRECT* rect, CLayer* layer, CLayerOldTilemapElement* element) {
    if (element == nullptr) return;
    for (CTileSlab* slab = element->m_slabs.m_pFirst; slab != nullptr; slab = slab->m_pNext) {
        const int count = std::clamp(slab->m_count, 0, TILE_SLAB_SIZE);
        for (int i = 0; i < count; ++i) {
            const RTile& t = slab->m_tiles[i];
            DrawTileRegion(rect, layer, t.visible, t.index, t.x, t.y, t.left, t.top, t.width, t.height,
                           t.xscale, t.yscale, t.blend, t.alpha);
        }
    }
}

void DrawLayerSpriteElement(tagOvRECT*, CLayer* layer, CLayerSpriteElement* element) {
    if (element == nullptr) return;
    CSprite* sprite = Sprite_Data(element->m_spriteIndex);
    if (sprite == nullptr) return;
    sprite->Draw(element->m_imageIndex, element->m_x + (layer != nullptr ? layer->m_xoffset : 0.0f),
                 element->m_y + (layer != nullptr ? layer->m_yoffset : 0.0f), element->m_xscale,
                 element->m_yscale, element->m_angle, element->m_blend, element->m_alpha);
}

void DrawLayerParticleElement(tagOvRECT*, CLayer*, CLayerParticleElement* element) {
    if (element == nullptr) return;
    ParticleSystem_AutoDraw(element->m_systemID);
}

void DrawLayerTileElement(tagOvRECT* rect, CLayer* layer, CLayerTileElement* element) {
    if (element == nullptr) return;
    const CLayerTileElement& e = *element;
    DrawTileRegion(rect, layer, e.m_visible, e.m_spriteIndex, e.m_x, e.m_y, e.m_left, e.m_top, e.m_width,
                   e.m_height, e.m_xscale, e.m_yscale, e.m_blend, e.m_alpha);
}
