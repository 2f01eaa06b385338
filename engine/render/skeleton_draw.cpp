// Drawing skeleton sprites: posing a skeleton instance for the drawing
// instance, a chosen animation, a time or a copy of an instance, and emitting
// the posed slots into the vertex batcher as triangle lists.
#include <cmath>
#include <cstring>

#include "engine/graphics/gl/render_state_manager.h"
#include "engine/graphics/gl/shader_manager.h"
#include "engine/graphics/gl/vertex_batcher.h"
#include "engine/graphics/texture/texture_slots.h"
#include "engine/graphics/world_transform.h"
#include "engine/render/skeleton_instance.h"
#include "engine/render/skeleton_kit/skeleton_kit.h"
#include "engine/render/skeleton_sprite.h"
#include "engine/script/instance/instance.h"
#include "engine/support/containers/bit_utils.h"
#include "engine/support/memory/memory_manager.h"

bool g_SpinePerSlotBlendmodes = false;
Shader* g_SpineCurrUserShader = nullptr;
int g_SpineTintBlackUniform = -1;
float g_SpineTintBlackCol[4] = {0, 0, 0, 0};
float* g_spineTransVerts = nullptr;
int g_numSpineTransVerts = 0;

namespace {

// Render states of the blend factors.
constexpr eRenderState kSrcBlend = 6, kDestBlend = 7, kSrcBlendAlpha = 34, kDestBlendAlpha = 35;
constexpr eRenderState kBlendStates[4] = {kSrcBlend, kDestBlend, kSrcBlendAlpha, kDestBlendAlpha};

// Engine blend factors of a slot blend mode: {source, destination} for
// straight and for premultiplied alpha.
void ConvertSpineBlend(int mode, bool premultiplied, unsigned* src, unsigned* dest) {
    switch (mode) {
    case SP_BLEND_MODE_NORMAL:
        *src = premultiplied ? 2 : 5;
        *dest = 6;
        return;
    case SP_BLEND_MODE_ADDITIVE:
        *src = premultiplied ? 2 : 5;
        *dest = 2;
        return;
    case SP_BLEND_MODE_MULTIPLY:
        *src = 9;
        *dest = 6;
        return;
    case SP_BLEND_MODE_SCREEN:
        *src = 2;
        *dest = 4;
        return;
    default:
        *src = 5;
        *dest = 6;
        return;
    }
}

// The shared world-vertex buffer, grown to a power of two of at least n
// floats (each given 8 bytes, as regions write 8 floats for 4 vertices).
float* TransVerts(int n) {
    if (n > g_numSpineTransVerts) {
        const int capacity = (int)NextPowerOfTwo((uint32_t)n);
        if (g_spineTransVerts != nullptr) MemoryManager::Free(g_spineTransVerts);
        g_spineTransVerts = static_cast<float*>(
            MemoryManager::AllocAligned((size_t)capacity * 8, 128, __FILE__, __LINE__, false));
        g_numSpineTransVerts = g_spineTransVerts != nullptr ? capacity : 0;
    }
    return g_spineTransVerts;
}

// The batcher texture of the atlas page a region draws from; null for none.
void* RegionTexture(const spAtlasRegion* region) {
    if (region == nullptr || region->page == nullptr) return nullptr;
    const int id = (int)(intptr_t)region->page->rendererObject;
    if (id < 0) return nullptr;
    const RTexture* slot = GR_Texture_Get(id, false, false, false, true);
    return slot != nullptr ? slot->texture : nullptr;
}

uint32_t ColourByte(float value) {
    return (uint32_t)(int32_t)(value * 255.0f) & 0xFFu;
}

const unsigned short kQuadIndices[6] = {0, 1, 2, 2, 3, 0};

// Selects an animation and a skin on a skeleton instance by the drawing
// rules: no name means the first animation and the default skin.
void SelectBoth(CSkeletonInstance* skeleton, const char* animation, const char* skin) {
    skeleton->SelectAnimationExt(animation, 0, true, nullptr);
    skeleton->SelectSkin(skin);
}

bool SameName(const char* a, const char* b) {
    return strcmp(a != nullptr ? a : "", b != nullptr ? b : "") == 0;
}

} // namespace

void SkeletonSprite_Reset() {
    g_SpinePerSlotBlendmodes = false;
    g_SpineCurrUserShader = nullptr;
    g_SpineTintBlackUniform = -1;
    for (float& c : g_SpineTintBlackCol)
        c = 0;
    if (g_spineTransVerts != nullptr) MemoryManager::Free(g_spineTransVerts);
    g_spineTransVerts = nullptr;
    g_numSpineTransVerts = 0;
}

// ---------------------------------------------------------------------------
// Posing and drawing

void CSkeletonSprite::Draw(float frame, float x, float y, float xscale, float yscale, float angle,
                           unsigned int colour, float alpha) {
    CInstance* inst = ms_drawInstance;
    CSkeletonInstance* skeleton = inst != nullptr ? inst->SkeletonAnimation() : nullptr;
    if (skeleton == nullptr) {
        Draw(nullptr, nullptr, frame, x, y, xscale, yscale, angle, colour, alpha, nullptr);
        return;
    }
    spBone_setYDown(1);
    if (skeleton->m_skeleton == nullptr) return;
    skeleton->SetAnimationTransform(frame, x, y, xscale, yscale, angle, inst, nullptr);
    DrawSkeleton(skeleton->m_skeleton, colour, alpha);
    if (skeleton->m_drawCollision) DrawCollisionBounds(skeleton->m_bounds);
}

void CSkeletonSprite::Draw(const char* animation, const char* skin, float frame, float x, float y,
                           float xscale, float yscale, float angle, unsigned int colour, float alpha,
                           CInstance* instance) {
    spBone_setYDown(1);
    CSkeletonInstance* own = instance != nullptr ? instance->SkeletonAnimation() : nullptr;
    CSkeletonInstance* temporary = own == nullptr ? new CSkeletonInstance(this) : nullptr;
    CSkeletonInstance* skeleton = own != nullptr ? own : temporary;
    const spAnimation* before = skeleton->m_currAnimation;
    if (animation == nullptr || !SameName(animation, skeleton->GetAnimation(0)))
        skeleton->SelectAnimationExt(animation, 0, true, nullptr);
    if (skin == nullptr || !SameName(skin, skeleton->GetSkin())) skeleton->SelectSkin(skin);
    if (skeleton->m_currAnimation != before) skeleton->m_force = true;
    skeleton->SetAnimationTransform(frame, x, y, xscale, yscale, angle, nullptr, nullptr);
    if (skeleton->m_skeleton != nullptr) DrawSkeleton(skeleton->m_skeleton, colour, alpha);
    delete temporary;
}

void CSkeletonSprite::DrawTime(const char* animation, const char* skin, float time, float x, float y,
                               float xscale, float yscale, float angle, unsigned int colour, float alpha) {
    spBone_setYDown(1);
    CSkeletonInstance skeleton(this);
    SelectBoth(&skeleton, animation, skin);
    const float rate = SkeletonTimerRate();
    const spTrackEntry* entry = skeleton.m_state != nullptr && skeleton.m_state->tracksCount > 0
                                    ? skeleton.m_state->tracks[0]
                                    : nullptr;
    const float trackDuration =
        entry != nullptr && entry->animation != nullptr ? entry->animation->duration : 0;
    const float frames = rate * trackDuration;
    const float duration = skeleton.m_currAnimation != nullptr ? skeleton.m_currAnimation->duration : 0.0f;
    const float frame = duration > 0 ? std::floor(time / duration * frames + 0.5f) : 0.0f;
    skeleton.SetAnimationTransform(frame, x, y, xscale, yscale, angle, nullptr, nullptr);
    if (skeleton.m_skeleton != nullptr) DrawSkeleton(skeleton.m_skeleton, colour, alpha);
}

void CSkeletonSprite::DrawFrame(CSkeletonInstance* source, const char* animation, const char* skin,
                                float frame, float x, float y, float xscale, float yscale, float angle,
                                unsigned int colour, float alpha) {
    if (source == nullptr) return;
    spBone_setYDown(1);
    CSkeletonInstance copy(source);
    SelectBoth(&copy, animation, skin);
    copy.SetAnimationTransform(frame, x, y, xscale, yscale, angle, nullptr, nullptr);
    if (source->m_skeleton != nullptr) {
        for (int i = 0; i < source->m_skeleton->slotsCount; ++i) {
            const spSlot* slot = source->m_skeleton->slots[i];
            const char* shown = slot->attachment != nullptr ? slot->attachment->name : nullptr;
            copy.SetAttachment(slot->data->name, shown, true);
        }
    }
    if (copy.m_skeleton != nullptr) DrawSkeleton(copy.m_skeleton, colour, alpha);
}

void CSkeletonSprite::DrawSkeleton(spSkeleton* skeleton, unsigned int colour, float alpha) {
    if (skeleton == nullptr) return;
    unsigned saved[4] = {};
    if (g_SpinePerSlotBlendmodes)
        for (int i = 0; i < 4; ++i)
            saved[i] = g_States.GetRenderState(kBlendStates[i]);
    const float r = (float)(colour & 0xFF) / 255.0f;
    const float g = (float)((colour >> 8) & 0xFF) / 255.0f;
    const float b = (float)((colour >> 16) & 0xFF) / 255.0f;

    bool resend = false;
    if (g_ActiveUserShader != g_SpineCurrUserShader) {
        g_SpineCurrUserShader = g_ActiveUserShader;
        resend = true;
        if (g_SpineCurrUserShader != nullptr)
            g_SpineTintBlackUniform =
                Shader_Get_Uniform_Handle(g_SpineCurrUserShader, "fr_SpineTintBlackColour");
    }

    for (int i = 0; i < skeleton->slotsCount; ++i) {
        spSlot* slot = skeleton->drawOrder[i];
        spAttachment* attachment = slot->attachment;
        if (attachment == nullptr) continue;

        if (g_SpinePerSlotBlendmodes) {
            unsigned src = 5, dest = 6;
            ConvertSpineBlend(slot->data->blendMode, m_premultiplied, &src, &dest);
            g_States.SetRenderState(kSrcBlend, src);
            g_States.SetRenderState(kSrcBlendAlpha, src);
            g_States.SetRenderState(kDestBlend, dest);
            g_States.SetRenderState(kDestBlendAlpha, dest);
        }

        spColor attachmentColour{1, 1, 1, 1};
        if (attachment->type == SP_ATTACHMENT_REGION)
            attachmentColour = static_cast<spRegionAttachment*>(attachment)->color;
        else if (attachment->type == SP_ATTACHMENT_MESH)
            attachmentColour = static_cast<spMeshAttachment*>(attachment)->color;
        const spColor light{skeleton->color.r * slot->color.r, skeleton->color.g * slot->color.g,
                            skeleton->color.b * slot->color.b, skeleton->color.a * slot->color.a};

        if (g_SpineCurrUserShader != nullptr && g_SpineTintBlackUniform != -1) {
            float tint[4] = {0, 0, 0, alpha};
            if (slot->darkColor != nullptr) {
                tint[0] = slot->darkColor->r * r;
                tint[1] = slot->darkColor->g * g;
                tint[2] = slot->darkColor->b * b;
            }
            if (resend || memcmp(tint, g_SpineTintBlackCol, sizeof tint) != 0) {
                Graphics::Flush();
                memcpy(g_SpineTintBlackCol, tint, sizeof tint);
                Shader_Set_Uniform_FA(g_SpineTintBlackUniform, 4, g_SpineTintBlackCol);
                resend = false;
            }
        }

        const float* vertices = nullptr;
        const float* uvs = nullptr;
        const unsigned short* indices = nullptr;
        int indexCount = 0, vertexCount = 0;
        void* texture = nullptr;
        if (attachment->type == SP_ATTACHMENT_CLIPPING) {
            if (m_pClipper == nullptr) m_pClipper = spSkeletonClipping_create();
            spSkeletonClipping_clipStart(m_pClipper, slot, static_cast<spClippingAttachment*>(attachment));
            continue;
        }
        if (attachment->type == SP_ATTACHMENT_MESH) {
            spMeshAttachment* mesh = static_cast<spMeshAttachment*>(attachment);
            const int length = mesh->worldVerticesLength;
            float* buffer = TransVerts(length);
            if (buffer != nullptr) {
                spVertexAttachment_computeWorldVertices(mesh, slot, 0, length, buffer, 0, 2);
                vertices = buffer;
                uvs = mesh->uvs;
                indices = mesh->triangles;
                indexCount = mesh->trianglesCount;
                vertexCount = length / 2;
            }
            texture = RegionTexture(mesh->region);
        } else if (attachment->type == SP_ATTACHMENT_REGION) {
            spRegionAttachment* region = static_cast<spRegionAttachment*>(attachment);
            float* buffer = TransVerts(4);
            if (buffer != nullptr) {
                spRegionAttachment_computeWorldVertices(region, slot->bone, buffer, 0, 2);
                vertices = buffer;
                uvs = region->uvs;
                indices = kQuadIndices;
                indexCount = 6;
                vertexCount = 4;
            }
            texture = RegionTexture(region->region);
        }

        if (m_pClipper != nullptr && spSkeletonClipping_isClipping(m_pClipper) && vertexCount > 0) {
            spSkeletonClipping_clipTriangles(m_pClipper, const_cast<float*>(vertices), 2 * vertexCount,
                                             const_cast<unsigned short*>(indices), indexCount,
                                             const_cast<float*>(uvs), 2);
            vertices = m_pClipper->clippedVertices->items;
            uvs = m_pClipper->clippedUVs->items;
            indices = m_pClipper->clippedTriangles->items;
            vertexCount = m_pClipper->clippedVertices->size / 2;
            indexCount = m_pClipper->clippedTriangles->size;
        }

        // An index past the vertices (broken mesh data) drops the slot.
        for (int k = 0; k < indexCount && vertexCount > 0; ++k)
            if (indices[k] >= vertexCount) vertexCount = 0;
        if (vertexCount > 0 && texture != nullptr && indexCount > 0) {
            const uint32_t red = ColourByte(attachmentColour.r * light.r * r);
            const uint32_t green = ColourByte(attachmentColour.g * light.g * g);
            const uint32_t blue = ColourByte(attachmentColour.b * light.b * b);
            const uint32_t alphaByte = ColourByte(attachmentColour.a * light.a * alpha);
            const uint32_t word = alphaByte << 24 | blue << 16 | green << 8 | red;
            SVertex_Float* out =
                static_cast<SVertex_Float*>(Graphics::AllocVerts(kPrimTriangleList, texture, 24, indexCount));
            for (int k = 0; k < indexCount; ++k) {
                const int v = indices[k];
                out[k] = {vertices[2 * v], vertices[2 * v + 1], GR_Depth, word, uvs[2 * v], uvs[2 * v + 1]};
            }
        }
        if (m_pClipper != nullptr) spSkeletonClipping_clipEnd(m_pClipper, slot);
    }
    if (m_pClipper != nullptr) spSkeletonClipping_clipEnd2(m_pClipper);
    if (g_SpinePerSlotBlendmodes)
        for (int i = 0; i < 4; ++i)
            g_States.SetRenderState(kBlendStates[i], saved[i]);
}
