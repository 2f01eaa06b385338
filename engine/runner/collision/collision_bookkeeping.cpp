// Collision-tree entry points: call counts only, until the tree exists.
#include "engine/runner/collision/collision_bookkeeping.h"

bool g_Collision_Compatibility_Mode = false;
bool g_fast_collision_add_all_objects = false;
CollisionHookStats g_CollisionHookStats = {};

void CollisionMarkDirty(CInstance* instance) {
    ++g_CollisionHookStats.markDirty;
    g_CollisionHookStats.lastInstance = instance;
}

void CollisionUpdate(CInstance* instance, const OvBBox&) {
    ++g_CollisionHookStats.update;
    g_CollisionHookStats.lastInstance = instance;
}

void CollisionRemove(CInstance* instance) {
    ++g_CollisionHookStats.remove;
    g_CollisionHookStats.lastInstance = instance;
}

void CleanCollisions() {
    ++g_CollisionHookStats.treeDelete;
}

void RebuildTree(bool) {
    ++g_CollisionHookStats.treeRebuild;
}

void CollisionHooks_Reset() {
    g_CollisionHookStats = {};
}
