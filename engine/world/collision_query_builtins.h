// Collision and placement query builtins: which instances a point, a shape or
// the calling instance moved elsewhere would touch, as a first instance, a
// count with a script list (optionally ordered by distance), or a yes/no
// answer. The searches are the runner's collision queries; this group turns
// their outcome into script values and runs the position_meeting search over
// the collision tree itself. Registered by RegisterCollisionQueryBuiltins;
// main thread only.
//
// Answers: a first-instance query gives an instance reference or -4 (a
// number); a list variant gives the count found and appends one reference per
// instance to the script list, after what it already holds.
#pragma once

#include "engine/script/value/rvalue.h"

class CDS_List;
class CInstance;

#define COLLISION_QUERY_BUILTIN(name)                                                                        \
    void name([[maybe_unused]] RValue& result, [[maybe_unused]] CInstance* self,                             \
              [[maybe_unused]] CInstance* other, [[maybe_unused]] int argc, [[maybe_unused]] RValue* args)

COLLISION_QUERY_BUILTIN(F_CollisionPoint);         // (x, y, obj, prec, notme)
COLLISION_QUERY_BUILTIN(F_CollisionRectangle);     // (x1, y1, x2, y2, obj, prec, notme)
COLLISION_QUERY_BUILTIN(F_CollisionCircle);        // (x, y, r, obj, prec, notme)
COLLISION_QUERY_BUILTIN(F_CollisionEllipse);       // (x1, y1, x2, y2, obj, prec, notme)
COLLISION_QUERY_BUILTIN(F_CollisionLine);          // (x1, y1, x2, y2, obj, prec, notme)
COLLISION_QUERY_BUILTIN(F_CollisionPointList);     // (x, y, obj, prec, notme, list, ordered)
COLLISION_QUERY_BUILTIN(F_CollisionRectangleList); // (x1, y1, x2, y2, obj, prec, notme, list, ordered)
COLLISION_QUERY_BUILTIN(F_CollisionCircleList);    // (x, y, r, obj, prec, notme, list, ordered)
COLLISION_QUERY_BUILTIN(F_CollisionEllipseList);   // (x1, y1, x2, y2, obj, prec, notme, list, ordered)
COLLISION_QUERY_BUILTIN(F_CollisionLineList);      // (x1, y1, x2, y2, obj, prec, notme, list, ordered)
COLLISION_QUERY_BUILTIN(F_InstancePosition);       // (x, y, obj)
COLLISION_QUERY_BUILTIN(F_InstancePositionList);   // (x, y, obj, list, ordered)
COLLISION_QUERY_BUILTIN(F_InstancePlace);          // (x, y, obj)
COLLISION_QUERY_BUILTIN(F_InstancePlaceList);      // (x, y, obj, list, ordered)
COLLISION_QUERY_BUILTIN(F_InstanceNearest);        // (x, y, obj)
COLLISION_QUERY_BUILTIN(F_InstanceFurthest);       // (x, y, obj)
COLLISION_QUERY_BUILTIN(F_PlaceFree);              // (x, y): 1 or 0
COLLISION_QUERY_BUILTIN(F_PlaceEmpty);             // (x, y [, obj]): 1 or 0
COLLISION_QUERY_BUILTIN(F_PlaceMeeting);           // (x, y, obj): 1 or 0
COLLISION_QUERY_BUILTIN(F_PositionEmpty);          // (x, y): 1 or 0
COLLISION_QUERY_BUILTIN(F_PositionMeeting);        // (x, y, obj): true or false (kind bool)

// Fast paths of compiled game code.
bool OvFRL_position_meeting(CInstance* self, CInstance* other, float x, float y, int obj);
bool OvFRL_place_free(CInstance* self, float x, float y);

// Appends the instances of found (pointer values, as the queries leave them)
// to list as instance references: in the order found, or ordered by the
// single-precision squared distance of each instance's position to (rx, ry),
// nearest first (equal distances in no fixed order).
void AppendCollisionResults(CDS_List* found, CDS_List* list, float rx, float ry, bool ordered);
// The comparison of the ordered lists: -1, 0 or 1 as a is nearer, as near as,
// or further than b.
int SortFunc(float a, float b);

// The record of one position_meeting search, its tree callback's context:
// the search keeps no state outside it, so a search may run while another
// is under way.
struct PositionMeetingSearch {
    float x, y; // the point the masks are tested at (untruncated)
    int target; // -3, an object index or an instance id
    bool found;
};
// The position_meeting search of one tree leaf (context: a
// PositionMeetingSearch). False (stop) on the first instance of the target
// whose precise mask holds the point, with found set.
bool collisionResultPM(CInstance* instance, void* context);
