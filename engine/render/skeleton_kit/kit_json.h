// Skeleton JSON reader of the skeletal-animation kit: reads bones, slots,
// skins, events and animations (see README.md for the format) into a
// spSkeletonData, taking region and mesh textures from an atlas through an
// attachment loader. Callers: skeleton sprites. Main thread only.
#pragma once

#include "engine/render/skeleton_kit/kit_animation.h"

struct spSkeletonJson {
    float scale; // applied to lengths and positions (1 by default)
    spAttachmentLoader* attachmentLoader;
    const char* error; // why the last read failed, or null; owned
    int ownsLoader;
};
// A reader with an atlas attachment loader on atlas.
spSkeletonJson* spSkeletonJson_create(spAtlas* atlas);
spSkeletonJson* spSkeletonJson_createWithLoader(spAttachmentLoader* loader);
void spSkeletonJson_dispose(spSkeletonJson* self);
// Reads the first JSON value of a NUL-terminated text. Null with error set
// when the text is not valid skeleton JSON.
spSkeletonData* spSkeletonJson_readSkeletonData(spSkeletonJson* self, const char* json);
// As spSkeletonJson_readSkeletonData on the first length bytes only (the
// text need not end in NUL and nothing past length is read).
spSkeletonData* spSkeletonJson_readSkeletonDataLength(spSkeletonJson* self, const char* json, int length);
spSkeletonData* spSkeletonJson_readSkeletonDataFile(spSkeletonJson* self, const char* path);
