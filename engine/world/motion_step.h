// Linear and potential-field motion: one step of an instance towards a goal
// that avoids instances, and the paths such steps would take. Main thread.
#pragma once

class CInstance;

// Potential-field settings (never below 1 for the numbers).
namespace Motion_Potential {
extern float Pot_Maxrot;
extern float Pot_Step;
extern float Pot_Ahead;
extern bool Pot_OnSpot;
} // namespace Motion_Potential

// Directions count counter-clockwise with y down: from (x1, y1) to (x2, y2).
float ComputeDir(float x1, float y1, float x2, float y2);

// obj -3 avoids every instance (checkall) or the solid ones; any other obj its instances.
bool Motion_Linear_Step(CInstance* inst, float xgoal, float ygoal, float stepsize, int obj, bool checkall);
bool Motion_Linear_Path(CInstance* inst, int path, float xgoal, float ygoal, float stepsize, int obj,
                        bool checkall);
void Motion_Potential_Settings(float maxrot, float rotstep, float ahead, bool onspot);
bool Motion_Potential_Step(CInstance* inst, float xgoal, float ygoal, float stepsize, int obj, bool checkall);
bool Motion_Potential_Path(CInstance* inst, int path, float xgoal, float ygoal, float stepsize, float factor,
                           int obj, bool checkall);
// Moves the instance speed pixels along direction when that turns it at most
// Pot_Maxrot and the way ahead is free.
bool TryDir(float direction, CInstance* inst, float speed, int obj, bool checkall);
