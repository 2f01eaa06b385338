// The collision bookkeeping: which instances of the current room live in the
// collision tree, the dirty list (boxes to refresh) and the test list
// (instances that look for collisions in the next collision phase), lazy
// admission of objects to the tree when a query first names them, and the
// collision phase of the step. Instances call the entry points whenever their
// position, box, sprite, mask, object, solidity or activation changes.
// Main thread only.
#pragma once

#include <cstdint>

#include "engine/runner/collision/rtree.h"

class CInstance;
class CObjectFr;
struct OvBBox;

// Whole-pixel boxes and the older edge rules.
extern bool g_Collision_Compatibility_Mode;
// Every instance of every object (with object flag 0x10) stays in the tree,
// colliding object or not. Turned on by the first query over all instances;
// turned off when a room is cleared.
extern bool g_fast_collision_add_all_objects;

// The collision tree of the current room (null before the first use).
using CollisionTree = RTree<CInstance*, float, float, 6, 2>;
extern CollisionTree* g_tree;
// Instance flags that keep an instance out of (re)insertion: marked (0x1),
// deactivated (0x2), in tree (0x8000) and pending destruction (0x100000),
// plus managed (0x200000) while a rollback multiplayer game runs.
constexpr uint32_t kCollisionTestFlagsDefault = 0x1 | 0x2 | 0x8000 | 0x100000;
extern uint32_t g_CollisionTestFlags;
// The collision pass number, incremented once per collision phase.
extern int32_t g_CollisionPass;

// Puts the instance on the dirty list (and on the test list when its object
// is a collision participant).
void CollisionMarkDirty(CInstance* instance);
// Puts the instance on the test list when its object is a participant.
void CollisionMarkTest(CInstance* instance);
// An instance entering a room: creates the tree when needed, recomputes the
// box with a tree update, then CollisionMarkTest.
void CollisionInsert(CInstance* instance);
// Moves the instance's tree entry from oldBox to its current i_bbox.
void CollisionUpdate(CInstance* instance, const OvBBox& oldBox);
// Takes the instance's box out of the tree and off the dirty and test lists.
void CollisionRemove(CInstance* instance);
// Always false; the query callbacks ask it.
bool CollisionIsRemoved(CInstance* instance);
// Drops the tree for an empty one and empties both lists (room end, game end).
void CleanCollisions();
// Builds a new tree for the current room; clearQueried resets every object's
// queried flag first.
void RebuildTree(bool clearQueried);
// Refreshes every instance on the dirty list.
void UpdateTree();
// The collision phase of the step: refreshes the dirty boxes, lets every
// active instance of the test list search the tree (collecting pairs with a
// collision event between their objects, each pair once), then handles the
// pairs in collection order, then the managed-object pairs. Installed as the
// step's handleCollision.
void HandleCollision();
// The search callback of the collision phase: collects {tested, found}
// unless found is tested, found already searched in this phase, or neither
// object has a collision event with the other.
void collisionResult(CInstance* found, CInstance* tested);
// Handles one collected pair when the two still collide and neither is
// deactivated: a participant found instance searches again next phase; the
// solid pushback and both collision events run.
void processCollision(CInstance* tested, CInstance* found);

// Lazy admission (the queries call these): admits one object and its
// descendants, or every object (turning the add-all switch on).
void CollisionAdmitObject(CObjectFr* object);
void CollisionAdmitAllObjects();
// The normalised box stored for an instance: min/max of its i_bbox edges.
RTreeRect<float> CollisionBoxOf(const CInstance* instance);

// Rollback multiplayer start and end: managed instances leave or rejoin the
// tree.
void Runner_StartRollbackMultiplayerGame();
void Runner_EndRollbackMultiplayerGame();

// Whether the instance is on the dirty or the test list.
bool CollisionOnLists(CInstance* instance);
// Drops the tree (none afterwards), empties both lists and puts every switch,
// the pass number and the counts back to their start values.
void Collision_Reset();

// Call counts of the entry points, read by tests of their callers.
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
