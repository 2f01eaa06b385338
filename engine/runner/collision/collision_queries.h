// Collision queries: which instances of a target hold a point, overlap a
// rectangle, an ellipse or a segment, which ones the calling instance would
// meet at another position, and whether such a position is empty or free of
// solid instances. The world builtins and the instance and motion commands
// call them; main thread only.
//
// Targets: -3 all instances of the current room (its active list, head to
// tail); 100000 and above an instance id; any other value an object index,
// covering the object and its descendants (its recursive instance list). An
// index that names no object finds nothing. Inactive instances (flags 0x1,
// 0x2, 0x100000) are never hits.
//
// Result modes: without a list a query returns its first hit (null when none);
// with a list every hit is appended as a pointer value (kind 3) holding the
// instance and the query returns null. One by one, hits come in the order of
// the walked list; through the collision tree in tree order, which need not
// be depth order (the set of hits is the same).
//
// Queries that move the caller to test a position put it back exactly where
// it was.
#pragma once

class CDS_List;
class CInstance;
class CObjectFr;
class OvObjectBase;

// Target for every instance of the current room.
constexpr int kCollisionTargetAll = -3;
// Targets at or above this are instance ids.
constexpr int kCollisionTargetFirstId = 100000;

// How a query over target runs: -1 nothing can be hit, 1 through the
// collision tree, 2 instance by instance. For an object index the object (or
// null) is stored in *object. Admits the object (or, for -3, every object) to
// the tree on first use.
int ShouldUseFastCollision(int target, CObjectFr** object);

// Instances of target holding the point (precise: the mask's pixels); always
// instance by instance. notMe skips self (an id target equal to self's finds
// nothing). Null without a current room.
CInstance* Command_CollisionPoint(OvObjectBase* self, float x, float y, int target, bool precise, bool notMe,
                                  CDS_List* list);
// Instances of target overlapping the rectangle (corners in any order);
// through the tree when ShouldUseFastCollision answers 1.
CInstance* Command_CollisionRectangle(OvObjectBase* self, float x1, float y1, float x2, float y2, int target,
                                      bool precise, bool notMe, CDS_List* list);
// Instances of target overlapping the ellipse inscribed in the rectangle;
// always instance by instance.
CInstance* Command_CollisionEllipse(OvObjectBase* self, float x1, float y1, float x2, float y2, int target,
                                    bool precise, bool notMe, CDS_List* list);
// Instances of target touching the segment (either direction); through the
// tree when ShouldUseFastCollision answers 1.
CInstance* Command_CollisionLine(OvObjectBase* self, float x1, float y1, float x2, float y2, int target,
                                 bool precise, bool notMe, CDS_List* list);
// Command_CollisionPoint with precise set and no not-me.
CInstance* Command_InstancePosition(float x, float y, int target, CDS_List* list);
// Instances of target that self would collide with standing at (x, y); never
// self. Self that is not an instance raises "current self is not an instance"
// and answers null.
CInstance* Command_InstancePlace(OvObjectBase* self, float x, float y, int target, CDS_List* list);
// Whether Command_InstancePlace finds an instance (false, after the error,
// when self is not an instance).
bool Command_IsMeeting(OvObjectBase* self, int target, float x, float y);
// True when self at (x, y) would collide with no instance of target (true
// without a room, and after the error when self is not an instance).
bool Command_IsEmpty(OvObjectBase* self, float x, float y, int target);
// True when self at (x, y) would collide with no solid instance.
bool Command_IsFree(OvObjectBase* self, float x, float y);

// The tree callbacks (context: the query's own record); true to go on.
bool command_collision_rectangle_callback(CInstance* found, void* context);
bool command_collision_line_callback(CInstance* found, void* context);
bool command_instance_place_callback(CInstance* found, void* context);
bool command_is_empty_callback(CInstance* found, void* context);
bool command_is_free_callback(CInstance* found, void* context);
