// Triangle clipping of the skeletal-animation kit.
#include "engine/render/skeleton_kit/kit_clipping.h"

spSkeletonClipping* spSkeletonClipping_create() {
    return static_cast<spSkeletonClipping*>(_spCalloc(1, sizeof(spSkeletonClipping)));
}
void spSkeletonClipping_dispose(spSkeletonClipping* self) {
    _spFree(self);
}
int spSkeletonClipping_clipStart(spSkeletonClipping*, spSlot*, spClippingAttachment*) {
    return 0;
}
void spSkeletonClipping_clipEnd(spSkeletonClipping*, spSlot*) {}
void spSkeletonClipping_clipEnd2(spSkeletonClipping*) {}
int spSkeletonClipping_isClipping(spSkeletonClipping*) {
    return 0;
}
void spSkeletonClipping_clipTriangles(spSkeletonClipping*, float*, int, unsigned short*, int, float*, int) {}
