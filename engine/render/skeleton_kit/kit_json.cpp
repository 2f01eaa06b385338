// Skeleton JSON reader of the skeletal-animation kit.
#include "engine/render/skeleton_kit/kit_json.h"

spSkeletonJson* spSkeletonJson_create(spAtlas* atlas) {
    spSkeletonJson* self = spSkeletonJson_createWithLoader(spAtlasAttachmentLoader_create(atlas));
    self->ownsLoader = 1;
    return self;
}
spSkeletonJson* spSkeletonJson_createWithLoader(spAttachmentLoader* loader) {
    spSkeletonJson* self = static_cast<spSkeletonJson*>(_spCalloc(1, sizeof(spSkeletonJson)));
    self->scale = 1;
    self->attachmentLoader = loader;
    return self;
}
void spSkeletonJson_dispose(spSkeletonJson* self) {
    if (!self) return;
    if (self->ownsLoader) spAttachmentLoader_dispose(self->attachmentLoader);
    _spFree(const_cast<char*>(self->error));
    _spFree(self);
}
spSkeletonData* spSkeletonJson_readSkeletonData(spSkeletonJson*, const char*) {
    return nullptr;
}
spSkeletonData* spSkeletonJson_readSkeletonDataLength(spSkeletonJson*, const char*, int) {
    return nullptr;
}
spSkeletonData* spSkeletonJson_readSkeletonDataFile(spSkeletonJson*, const char*) {
    return nullptr;
}
