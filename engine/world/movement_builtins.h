// Movement builtins: set and change the calling instance's motion, move it at
// random, onto a grid, to contact, out of overlaps and around the room, measure
// distances from its bounding box, and start or end its path. Registered by
// RegisterMovementBuiltins; main thread.
//
// Every builtin acts on self; a self that is not an instance is left alone
// (the runner's motion commands report "current self is not an instance").
#pragma once

#include "engine/script/value/rvalue.h"

class CInstance;

#define MOVEMENT_BUILTIN(name)                                                                               \
    void name([[maybe_unused]] RValue& result, CInstance* self, [[maybe_unused]] CInstance* other,           \
              [[maybe_unused]] int argc, [[maybe_unused]] RValue* args)

MOVEMENT_BUILTIN(F_MotionSet);        // motion_set(direction, speed)
MOVEMENT_BUILTIN(F_MotionAdd);        // motion_add(direction, speed)
MOVEMENT_BUILTIN(F_MoveRandom);       // move_random(hsnap, vsnap)
MOVEMENT_BUILTIN(F_PlaceSnapped);     // place_snapped(hsnap, vsnap): 1 on the grid, else 0
MOVEMENT_BUILTIN(F_MoveSnap);         // move_snap(hsnap, vsnap)
MOVEMENT_BUILTIN(F_MoveTowardsPoint); // move_towards_point(x, y, speed)
MOVEMENT_BUILTIN(F_MoveBounceSolid);  // move_bounce_solid(advanced)
MOVEMENT_BUILTIN(F_MoveBounceAll);    // move_bounce_all(advanced)
MOVEMENT_BUILTIN(F_MoveContactSolid); // move_contact_solid(direction, maxdist)
MOVEMENT_BUILTIN(F_MoveContactAll);   // move_contact_all(direction, maxdist)
MOVEMENT_BUILTIN(F_MoveOutsideSolid); // move_outside_solid(direction, maxdist)
MOVEMENT_BUILTIN(F_MoveOutsideAll);   // move_outside_all(direction, maxdist)
MOVEMENT_BUILTIN(F_MoveWrap);         // move_wrap(hor, vert, margin)
MOVEMENT_BUILTIN(F_DistanceToPoint);  // distance_to_point(x, y)
MOVEMENT_BUILTIN(F_DistanceToObject); // distance_to_object(obj): 1000000 when none
MOVEMENT_BUILTIN(F_PathStart);        // path_start(path, speed, endaction, absolute)
MOVEMENT_BUILTIN(F_PathEnd);          // path_end()

// Fast paths of compiled game code.
void OvFRL_motion_set(CInstance* self, float direction, float speed);
void OvFRL_move_snap(CInstance* self, float hsnap, float vsnap);

// move_random's placement: up to 100 random positions inside the room (kept
// whole by the box), snapped down to the grid when a cell is 1 or more, the
// first free of solid instances taken. A range of width 0 takes its one value.
void Movement_MoveRandom(CInstance* self, float hsnap, float vsnap);
// Whether (x, y) lies within 0.001 of a grid point on each axis with a cell
// above 0 (double precision on the single-precision position).
bool Movement_PlaceSnapped(float x, float y, double hsnap, double vsnap);
