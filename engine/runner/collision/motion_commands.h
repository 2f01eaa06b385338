// Motion commands: grid snapping, heading towards a point, moving until
// contact or out of a collision, bouncing, and wrapping around the room. The
// motion builtins call them; main thread only.
//
// Angles are degrees, counter-clockwise, with y growing downwards: a step of
// length s in direction d moves by (cos(d) * s, -sin(d) * s), in single
// precision. Positions change through CInstance::SetPosition and motion
// through the speed setters, which keep hspeed, vspeed, speed and direction
// consistent.
//
// A position is free against all instances when Command_IsEmpty(self, x, y,
// -3) holds, and against solid instances when Command_IsFree(self, x, y)
// holds. Every command but Command_MoveTowards raises "current self is not an
// instance" for a self that is not an instance and does nothing.
#pragma once

class CInstance;
class OvObjectBase;

// The placement test of the motion commands (the same test for both names).
bool Contact_TestFree(CInstance* self, float x, float y, bool all);
bool Bounce_Test(CInstance* self, float x, float y, bool all);

// Snaps x (y) to the nearest multiple of hsnap (vsnap), halves to the even
// multiple; a cell of 0 or less leaves that axis alone.
void Command_Snap(OvObjectBase* self, float hsnap, float vsnap);
// Heads towards (x, y) at speed.
void Command_MoveTowards(CInstance* self, float x, float y, float speed);
// Steps one unit at a time in direction until the next step would collide,
// at most the step count: maxDistance rounded (halves to even) when above 0,
// else 1000 (NaN too), and never above kMotionMaxSteps. A start position that
// collides moves nothing.
void Command_MoveContact(OvObjectBase* self, float direction, float maxDistance, bool all);
// Steps one unit at a time in direction while the position collides, at most
// the step count.
void Command_MoveOutside(OvObjectBase* self, float direction, float maxDistance, bool all);
// Bounces off solid (all false) or all instances: simply (reversing speeds by
// which neighbour positions are free) or advanced (searching free directions
// in 10-degree steps on both sides).
void Command_Bounce(OvObjectBase* self, bool advanced, bool all);
// Wraps around the room with the sprite's scaled size as margin.
void Command_Wrap(OvObjectBase* self, bool horizontal, bool vertical);

// The step count's ceiling: a float position stops taking exact unit steps
// beyond 2^24, and a larger count would only spin.
constexpr int kMotionMaxSteps = 1 << 24;
