// Skins of the skeletal-animation kit.
#include "engine/render/skeleton_kit/kit_skin.h"

#include <cstring>

#include "engine/render/skeleton_kit/kit_skeleton.h"

spSkin* spSkin_create(const char* name) {
    spSkin* skin = static_cast<spSkin*>(_spCalloc(1, sizeof(spSkin)));
    skin->name = _spStrdup(name ? name : "");
    return skin;
}

void spSkin_dispose(spSkin* self) {
    if (!self) return;
    for (spSkinEntry* e = self->entries; e;) {
        spSkinEntry* next = e->next;
        spAttachment_dispose(e->attachment);
        _spFree(const_cast<char*>(e->name));
        _spFree(e);
        e = next;
    }
    _spFree(const_cast<char*>(self->name));
    _spFree(self);
}

static spSkinEntry* FindEntry(const spSkin* self, int slotIndex, const char* name) {
    for (spSkinEntry* e = self->entries; e; e = e->next)
        if (e->slotIndex == slotIndex && std::strcmp(e->name, name) == 0) return e;
    return nullptr;
}

void spSkin_setAttachment(spSkin* self, int slotIndex, const char* name, spAttachment* attachment) {
    if (!name || !attachment) return;
    ++attachment->refCount;
    if (spSkinEntry* e = FindEntry(self, slotIndex, name)) {
        spAttachment_dispose(e->attachment);
        e->attachment = attachment;
        return;
    }
    spSkinEntry* e = static_cast<spSkinEntry*>(_spCalloc(1, sizeof(spSkinEntry)));
    e->slotIndex = slotIndex;
    e->name = _spStrdup(name);
    e->attachment = attachment;
    // Appended, so that entries keep the order they were added in.
    spSkinEntry** tail = &self->entries;
    while (*tail)
        tail = &(*tail)->next;
    *tail = e;
}

spAttachment* spSkin_getAttachment(const spSkin* self, int slotIndex, const char* name) {
    if (!self || !name) return nullptr;
    spSkinEntry* e = FindEntry(self, slotIndex, name);
    return e ? e->attachment : nullptr;
}

const char* spSkin_getAttachmentName(const spSkin* self, int slotIndex, int attachmentIndex) {
    int i = 0;
    for (spSkinEntry* e = self->entries; e; e = e->next)
        if (e->slotIndex == slotIndex && i++ == attachmentIndex) return e->name;
    return nullptr;
}

void spSkin_addSkin(spSkin* self, const spSkin* other) {
    if (!other || other == self) return;
    for (spSkinEntry* e = other->entries; e; e = e->next)
        spSkin_setAttachment(self, e->slotIndex, e->name, e->attachment);
}

void spSkin_copySkin(spSkin* self, const spSkin* other) {
    spSkin_addSkin(self, other);
}

void spSkin_attachAll(const spSkin* self, spSkeleton* skeleton, const spSkin* oldSkin) {
    if (!oldSkin) return;
    for (spSkinEntry* e = oldSkin->entries; e; e = e->next) {
        if (e->slotIndex < 0 || e->slotIndex >= skeleton->slotsCount) continue;
        spSlot* slot = skeleton->slots[e->slotIndex];
        if (slot->attachment != e->attachment) continue;
        if (spAttachment* a = spSkin_getAttachment(self, e->slotIndex, e->name))
            spSlot_setAttachment(slot, a);
    }
}
