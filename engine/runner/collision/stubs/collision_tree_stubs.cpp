// Stand-ins for the collision tree and its admission entry points until the
// tree is built: there is no tree (g_tree stays null), so every query walks
// the instance lists.
#include <algorithm>

#include "engine/runner/collision/collision_bookkeeping.h"
#include "engine/script/instance/instance.h"
#include "engine/support/stub_log.h"

CollisionTree* g_tree = nullptr;

template <>
bool CollisionTree::Search(const Rect&, int&, Callback, void*) const {
    StubCall("RTree::Search");
    return true;
}

template <>
bool CollisionTree::SearchLine(const Line&, int&, Callback, void*) const {
    StubCall("RTree::SearchLine");
    return true;
}

OV_STUB_VOID(UpdateTree)

void CollisionAdmitObject(CObjectFr*) {
    StubCall("CollisionAdmitObject");
}

void CollisionAdmitAllObjects() {
    StubCall("CollisionAdmitAllObjects");
}

RTreeRect<float> CollisionBoxOf(const CInstance* instance) {
    const OvBBox& b = instance->i_bbox;
    return {std::min(b.left, b.right), std::min(b.top, b.bottom), std::max(b.left, b.right),
            std::max(b.top, b.bottom)};
}

bool CollisionIsRemoved(CInstance*) {
    return false;
}
