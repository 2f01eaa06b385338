// What a skeleton instance shows: its skin (a skin of the data, or a
// script-made skin object), the attachment in each slot (including
// attachments made at run time from a texture region or a sprite frame), and
// each slot's colour and alpha.
#include <cstring>

#include "engine/graphics/sprite/sprite.h"
#include "engine/graphics/texture/texture_slots.h"
#include "engine/render/skeleton_instance.h"
#include "engine/render/skeleton_skin.h"
#include "engine/script/code/ov_error.h"
#include "engine/support/console.h"
#include "engine/support/ds/ds_handles.h"
#include "engine/support/ds/ds_list.h"
#include "engine/support/ov_assert.h"

#include <cstdint>

namespace {

const char* OrEmpty(const char* text) {
    return text != nullptr ? text : "";
}

float Channel(unsigned int colour, int shift) {
    return (float)((colour >> shift) & 0xFFu) / 255.0f;
}

} // namespace

// ---------------------------------------------------------------------------
// Skins

void CSkeletonInstance::ReleaseCustomSkin() {
    if (m_pCustomSkin == nullptr) return;
    m_pCustomSkin->RemoveGlobalRef();
    m_pCustomSkin = nullptr;
}

void CSkeletonInstance::SelectSkin(const char* name) {
    if (m_skeleton == nullptr) return;
    if (m_pCustomSkin != nullptr) {
        spSkeleton_setSkin(m_skeleton, nullptr);
        ReleaseCustomSkin();
    }
    if (name == nullptr) {
        if (m_skeletonData->defaultSkin == nullptr) return;
        name = m_skeletonData->defaultSkin->name;
    }
    if (m_skeleton->skin != nullptr && std::strcmp(m_skeleton->skin->name, name) == 0) return;
    spSkeleton_setSkinByName(m_skeleton, name);
    spSkeleton_setSlotsToSetupPose(m_skeleton);
}

void CSkeletonInstance::SelectSkin(CSkeletonSkin* skin) {
    if (m_skeleton == nullptr || skin == nullptr || m_skeleton->skin == skin->m_pSkin) return;
    if (m_pCustomSkin != nullptr) {
        spSkeleton_setSkin(m_skeleton, nullptr);
        ReleaseCustomSkin();
    }
    m_pCustomSkin = skin;
    skin->AddGlobalRef();
    spSkeleton_setSkin(m_skeleton, skin->m_pSkin);
    spSkeleton_setSlotsToSetupPose(m_skeleton);
}

const char* CSkeletonInstance::GetSkin() const {
    return m_skeleton != nullptr && m_skeleton->skin != nullptr ? m_skeleton->skin->name : "";
}

CSkeletonSkin* CSkeletonInstance::CreateSkinFromSkins(const char* name, const char** names, int count) {
    if (m_skeletonData == nullptr) return nullptr;
    spSkin* skin = spSkin_create(OrEmpty(name));
    for (int i = 0; i < count; ++i) {
        spSkin* source = spSkeletonData_findSkin(m_skeletonData, names[i]);
        if (source == nullptr)
            rel_csol.Output("Skin %s not found in skeleton\n", OrEmpty(names[i]));
        else
            spSkin_copySkin(skin, source);
    }
    return new CSkeletonSkin(skin, true);
}

// ---------------------------------------------------------------------------
// Attachments shown in slots

void CSkeletonInstance::SetAttachment(const char* slotName, const char* name, bool createdOnly) {
    if (m_skeleton == nullptr) {
        rel_csol.Output("Skeleton instance invalid - attempting to set attachment \"%s\" on slot \"%s\"\n",
                        OrEmpty(name), OrEmpty(slotName));
        return;
    }
    if (m_skeleton->skin == nullptr) {
        rel_csol.Output("Skeleton instance has no skin set so cannot set attachment \"%s\" on slot \"%s\"\n",
                        OrEmpty(name), OrEmpty(slotName));
        return;
    }
    spSlot* slot = spSkeleton_findSlot(m_skeleton, slotName);
    if (slot == nullptr) return;
    if (name == nullptr) {
        spSlot_setAttachment(slot, nullptr);
        return;
    }
    if (!createdOnly) {
        const int index = slot->data->index;
        spAttachment* found = spSkin_getAttachment(m_skeleton->skin, index, name);
        for (int i = 0; found == nullptr && i < m_skeletonData->skinsCount; ++i)
            if (m_skeletonData->skins[i] != m_skeleton->skin)
                found = spSkin_getAttachment(m_skeletonData->skins[i], index, name);
        if (found != nullptr) {
            spSlot_setAttachment(slot, found);
            return;
        }
    }
    for (int i = 0; i < m_numAttachments; ++i)
        if (std::strcmp(m_ppAttachments[i]->name, name) == 0) {
            spSlot_setAttachment(slot, m_ppAttachments[i]);
            return;
        }
}

const char* CSkeletonInstance::GetAttachment(const char* slotName) const {
    spSlot* slot = m_skeleton != nullptr ? spSkeleton_findSlot(m_skeleton, slotName) : nullptr;
    return slot != nullptr && slot->attachment != nullptr ? slot->attachment->name : "";
}

const char* CSkeletonInstance::FindAttachment(const char* slotName, const char* name, bool createdOnly) {
    if (name == nullptr) return nullptr;
    if (!createdOnly) {
        OV_ASSERT_NAMED(slotName != nullptr, "_slotName != NULL", __FILE__, __LINE__);
        if (m_skeleton != nullptr && slotName != nullptr) {
            const int index = spSkeleton_findSlotIndex(m_skeleton, slotName);
            for (int i = 0; i < m_skeletonData->skinsCount; ++i)
                if (spAttachment* a = spSkin_getAttachment(m_skeletonData->skins[i], index, name))
                    return a->name;
        }
    }
    for (int i = 0; i < m_numAttachments; ++i)
        if (std::strcmp(m_ppAttachments[i]->name, name) == 0) return m_ppAttachments[i]->name;
    return nullptr;
}

// ---------------------------------------------------------------------------
// Created attachments

void CSkeletonInstance::CreateAttachment(const char* name, const char* pageName, short texture, int width,
                                         int height, float left, float top, float right, float bottom,
                                         float x, float y, float xscale, float yscale, float rotation,
                                         spColor colour, bool replace) {
    if (name == nullptr) return;
    RTexture* record = GR_Texture_Get(texture, true, true, false, false);
    int replaced = -1;
    for (int i = 0; i < m_numAttachments; ++i)
        if (std::strcmp(m_ppAttachments[i]->name, name) == 0) {
            if (replace)
                replaced = i;
            else
                OvError("Custom attachment with name '%s' already exists", name);
            break;
        }

    // A one-page, one-region atlas over the borrowed texture.
    auto* atlas = static_cast<spAtlas*>(_spCalloc(1, sizeof(spAtlas)));
    spAtlasPage* page = spAtlasPage_create(atlas, OrEmpty(pageName));
    page->rendererObject = reinterpret_cast<void*>(static_cast<intptr_t>(texture));
    page->width = record != nullptr ? record->width : 0;
    page->height = record != nullptr ? record->height : 0;
    page->next = nullptr;
    spAtlasRegion* region = spAtlasRegion_create();
    region->name = _spStrdup(name);
    region->x = region->y = 0;
    region->width = region->originalWidth = width;
    region->height = region->originalHeight = height;
    region->u = left;
    region->v = top;
    region->u2 = right;
    region->v2 = bottom;
    region->offsetX = region->offsetY = 0;
    region->index = 0;
    region->rotate = region->degrees = 0;
    region->page = page;
    region->next = nullptr;
    atlas->pages = page;
    atlas->regions = region;

    spAtlasAttachmentLoader* loader = spAtlasAttachmentLoader_create(atlas);
    spSkin* firstSkin =
        m_skeletonData != nullptr && m_skeletonData->skinsCount > 0 ? m_skeletonData->skins[0] : nullptr;
    spAttachment* made =
        spAttachmentLoader_createAttachment(loader, firstSkin, SP_ATTACHMENT_REGION, name, name);
    spAttachmentLoader_dispose(loader);
    if (made == nullptr) {
        spAtlas_dispose(atlas);
        return;
    }
    auto* attachment = static_cast<spRegionAttachment*>(made);
    attachment->width = (float)width;
    attachment->height = (float)height;
    attachment->x = x;
    attachment->y = y;
    attachment->scaleX = xscale;
    attachment->scaleY = yscale;
    attachment->rotation = rotation;
    attachment->color = colour;
    spRegionAttachment_updateOffset(attachment);

    if (replaced >= 0) {
        spAttachment* old = m_ppAttachments[replaced];
        ReplaceSlotAttachments(old, made);
        spAtlas_dispose(m_ppAtlases[replaced]);
        spAttachment_dispose(old);
        m_ppAttachments[replaced] = made;
        m_ppAtlases[replaced] = atlas;
    } else {
        StoreAttachment(made, atlas);
    }
}

void CSkeletonInstance::CreateAttachment(const char* name, const char* pageName, short texture, int width,
                                         int height, float left, float top, float right, float bottom,
                                         float x, float y, float xscale, float yscale, float rotation,
                                         unsigned int colour, float alpha, bool replace) {
    spColor c;
    spColor_setFromFloats(&c, Channel(colour, 0), Channel(colour, 8), Channel(colour, 16), alpha);
    CreateAttachment(name, pageName, texture, width, height, left, top, right, bottom, x, y, xscale, yscale,
                     rotation, c, replace);
}

void CSkeletonInstance::CreateAttachment(const char* name, CSprite* sprite, int frame, float xorigin,
                                         float yorigin, float xscale, float yscale, float rotation,
                                         unsigned int colour, float alpha, bool replace) {
    if (sprite == nullptr) return;
    if (sprite->i_ppTPE == nullptr || sprite->i_numFrames < 1) {
        rel_csol.Output("ERROR: Sprite '%s' is not valid for use as an attachment\n",
                        OrEmpty(sprite->i_pName));
        return;
    }
    const int count = sprite->i_numFrames;
    const OvTPageEntry* entry = sprite->i_ppTPE[((frame % count) + count) % count];
    if (entry == nullptr) return;
    RTexture* record = GR_Texture_Get(entry->tp, true, true, false, false);
    const float invWidth = record != nullptr ? record->texelW : 0.0f;
    const float invHeight = record != nullptr ? record->texelH : 0.0f;
    const float left = (float)entry->x * invWidth;
    const float right = (float)(entry->x + entry->w) * invWidth;
    const float top = (float)entry->y * invHeight;
    const float bottom = (float)(entry->y + entry->h) * invHeight;
    if (entry->w != entry->ow || entry->h != entry->oh)
        rel_csol.Output("WARNING: Sprite '%s' is cropped, sprites used by Spine must be uncropped\n",
                        OrEmpty(sprite->i_pName));
    CreateAttachment(name, sprite->i_pName, entry->tp, entry->w, entry->h, left, top, right, bottom,
                     xorigin - (float)entry->xoff, yorigin - (float)entry->yoff, xscale, yscale, rotation,
                     colour, alpha, replace);
}

void CSkeletonInstance::ReplaceSlotAttachments(spAttachment* before, spAttachment* after) {
    if (m_skeleton == nullptr) return;
    for (int i = 0; i < m_skeleton->slotsCount; ++i)
        if (m_skeleton->slots[i]->attachment == before) spSlot_setAttachment(m_skeleton->slots[i], after);
}

void CSkeletonInstance::StoreAttachment(spAttachment* attachment, spAtlas* atlas) {
    const size_t n = (size_t)m_numAttachments + 1;
    m_ppAttachments = static_cast<spAttachment**>(_spRealloc(m_ppAttachments, n * sizeof(spAttachment*)));
    m_ppAtlases = static_cast<spAtlas**>(_spRealloc(m_ppAtlases, n * sizeof(spAtlas*)));
    m_ppAttachments[m_numAttachments] = attachment;
    m_ppAtlases[m_numAttachments] = atlas;
    ++m_numAttachments;
}

void CSkeletonInstance::CloneAttachment(spAttachment* attachment, spAtlas* atlas) {
    if (attachment == nullptr || attachment->type != SP_ATTACHMENT_REGION || atlas == nullptr ||
        atlas->regions == nullptr)
        return;
    const auto* source = static_cast<const spRegionAttachment*>(attachment);
    const spAtlasRegion* region = atlas->regions;
    const spAtlasPage* page = region->page;
    const short texture =
        page != nullptr ? (short)reinterpret_cast<intptr_t>(page->rendererObject) : (short)-1;
    CreateAttachment(attachment->name, page != nullptr ? page->name : "", texture, region->width,
                     region->height, region->u, region->v, region->u2, region->v2, source->x, source->y,
                     source->scaleX, source->scaleY, source->rotation, source->color, false);
}

bool CSkeletonInstance::DestroyAttachment(const char* name) {
    if (name == nullptr) return false;
    for (int i = 0; i < m_numAttachments; ++i) {
        if (std::strcmp(m_ppAttachments[i]->name, name) != 0) continue;
        ReplaceSlotAttachments(m_ppAttachments[i], nullptr);
        spAtlas_dispose(m_ppAtlases[i]);
        spAttachment_dispose(m_ppAttachments[i]);
        for (int j = i + 1; j < m_numAttachments; ++j) {
            m_ppAttachments[j - 1] = m_ppAttachments[j];
            m_ppAtlases[j - 1] = m_ppAtlases[j];
        }
        --m_numAttachments;
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------
// Slot colours and slot data

void CSkeletonInstance::SetSlotColour(const char* slotName, unsigned int colour) {
    spSlot* slot = m_skeleton != nullptr ? spSkeleton_findSlot(m_skeleton, slotName) : nullptr;
    if (slot == nullptr) return;
    slot->color.r = Channel(colour, 0);
    slot->color.g = Channel(colour, 8);
    slot->color.b = Channel(colour, 16);
}

void CSkeletonInstance::SetSlotAlpha(const char* slotName, float alpha) {
    spSlot* slot = m_skeleton != nullptr ? spSkeleton_findSlot(m_skeleton, slotName) : nullptr;
    if (slot != nullptr) slot->color.a = alpha;
}

unsigned int CSkeletonInstance::GetSlotColour(const char* slotName) const {
    spSlot* slot = m_skeleton != nullptr ? spSkeleton_findSlot(m_skeleton, slotName) : nullptr;
    if (slot == nullptr) return 0xFFFFFFFFu;
    spColor c = slot->color;
    spColor_clamp(&c);
    const auto byte = [](float v) { return (unsigned int)(v * 255.0f) & 0xFFu; };
    return 0xFF000000u | byte(c.b) << 16 | byte(c.g) << 8 | byte(c.r);
}

float CSkeletonInstance::GetSlotAlpha(const char* slotName) const {
    spSlot* slot = m_skeleton != nullptr ? spSkeleton_findSlot(m_skeleton, slotName) : nullptr;
    return slot != nullptr ? slot->color.a : 1.0f;
}

void CSkeletonInstance::GetSlotData(CDS_List* list) {
    if (list == nullptr || m_skeleton == nullptr) return;
    for (int i = 0; i < m_skeleton->slotsCount; ++i) {
        const spSlot* slot = m_skeleton->slots[i];
        const int map =
            CreateDsMap(3, "name", 0.0, slot->data->name, "bone", 0.0, slot->bone->data->name, "attachment",
                        0.0, slot->attachment != nullptr ? slot->attachment->name : "(none)");
        RValue index;
        InitReal(index, (double)map);
        list->Add(&index);
    }
}
