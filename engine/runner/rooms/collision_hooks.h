// The collision tree's entry points that instances call when their box,
// sprite, mask or activation changes, and the collision mode switches.
// Main thread only. Until the runner's collision tree is in place these only
// count their calls (g_CollisionHookStats), which tests read.
#pragma once

#include <cstdint>

class CInstance;
struct OvBBox;

// Whole-pixel boxes and the older edge rules.
extern bool g_Collision_Compatibility_Mode;
// Every instance stays in the collision tree, colliding object or not.
extern bool g_fast_collision_add_all_objects;

// Puts the instance on the tree's dirty list (re-inserted at the next update).
void CollisionMarkDirty(CInstance* instance);
// Moves the instance's tree entry from oldBox to its current i_bbox.
void CollisionUpdate(CInstance* instance, const OvBBox& oldBox);
// Takes the instance's box out of the tree and off the dirty and test lists.
void CollisionRemove(CInstance* instance);
// Deletes the whole tree (CleanCollisions), and rebuilds it from the running
// room's instances (RebuildTree(true)).
void CollisionTree_Delete();
void CollisionTree_Rebuild();

struct CollisionHookStats {
    int32_t markDirty;
    int32_t update;
    int32_t remove;
    CInstance* lastInstance;
    int32_t treeDelete;
    int32_t treeRebuild;
};
extern CollisionHookStats g_CollisionHookStats;
// Zeroes the counts.
void CollisionHooks_Reset();
