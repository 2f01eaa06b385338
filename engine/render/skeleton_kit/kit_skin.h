// Skins of the skeletal-animation kit: named sets of attachments keyed by
// (slot index, attachment name). A skin holds one reference on each of its
// attachments. Main thread only.
#pragma once

#include "engine/render/skeleton_kit/kit_attachment.h"

struct spSkeleton;

// One entry of a skin; entries form a list in insertion order.
struct spSkinEntry {
    int slotIndex;
    const char* name; // owned
    spAttachment* attachment;
    spSkinEntry* next;
};

struct spSkin {
    const char* name; // owned
    spSkinEntry* entries;
};

spSkin* spSkin_create(const char* name);
// Drops the skin's references on its attachments and frees it.
void spSkin_dispose(spSkin* self);
// Puts an attachment under (slot, name), replacing what was there; takes a
// reference on it.
void spSkin_setAttachment(spSkin* self, int slotIndex, const char* name, spAttachment* attachment);
// The attachment under (slot, name), or null.
spAttachment* spSkin_getAttachment(const spSkin* self, int slotIndex, const char* name);
// The name of the attachmentIndex-th entry of that slot, or null.
const char* spSkin_getAttachmentName(const spSkin* self, int slotIndex, int attachmentIndex);
// Adds every entry of other to self (replacing entries of the same key).
void spSkin_addSkin(spSkin* self, const spSkin* other);
// As spSkin_addSkin: self receives other's content (attachments shared).
void spSkin_copySkin(spSkin* self, const spSkin* other);
// For each slot of the skeleton showing an attachment of oldSkin, shows
// this skin's attachment of the same name when there is one.
void spSkin_attachAll(const spSkin* self, spSkeleton* skeleton, const spSkin* oldSkin);
