// The instance built-in variables: the fields of an instance that scripts
// read and assign as variables (position, motion, identity, alarms, flags,
// depth, bounding box, sprite and image, mask, path and timeline, physics
// body, layer, sequence links). They are the first rows of the built-in
// table, below g_nStartGlobalVariables, and are reached only for instances.
// Setters go through the instance's own setters where one exists so derived
// state (box, collision tree, depth order, default-draw flag) stays right.
//
// Setters read their value as a real; rounded means to nearest, ties to even;
// alarm indices outside 0..11 (taken unsigned) address alarm 0.
//
// Main thread only.
#pragma once

#include "engine/script/value/rvalue.h"

class CInstance;
struct tagIConsole;

// Registers the 91 instance rows in their fixed order (rows 0..90).
void InitLocalVariables();
// The phy_ rows in their order; the physics world's variable services
// (script_services.h) take these numbers.
enum PhysicsVar {
    PHY_VAR_ROTATION,
    PHY_VAR_POSITION_X,
    PHY_VAR_POSITION_Y,
    PHY_VAR_ANGULAR_VELOCITY,
    PHY_VAR_LINEAR_VELOCITY_X,
    PHY_VAR_LINEAR_VELOCITY_Y,
    PHY_VAR_SPEED_X,
    PHY_VAR_SPEED_Y,
    PHY_VAR_ANGULAR_DAMPING,
    PHY_VAR_LINEAR_DAMPING,
    PHY_VAR_BULLET,
    PHY_VAR_FIXED_ROTATION,
    PHY_VAR_ACTIVE,
    PHY_VAR_MASS,
    PHY_VAR_INERTIA,
    PHY_VAR_COM_X,
    PHY_VAR_COM_Y,
    PHY_VAR_SPEED,
    PHY_VAR_DYNAMIC,
    PHY_VAR_KINEMATIC,
    PHY_VAR_SLEEPING,
    PHY_VAR_POSITION_XPREVIOUS,
    PHY_VAR_POSITION_YPREVIOUS,
    PHY_VAR_COLLISION_POINTS,
    PHY_VAR_COLLISION_X,
    PHY_VAR_COLLISION_Y,
    PHY_VAR_COL_NORMAL_X,
    PHY_VAR_COL_NORMAL_Y,
    PHY_VAR_COUNT
};

// The physics precondition: needsWorld and no physics world in the current
// room (a room is required) reports "Can not set any physics properties as
// physics has not been in this room."; needsBody and no physics object on
// the instance reports the object text. False after a report.
bool CheckPhysicsError(CInstance* inst, bool needsBody, bool needsWorld);
// Writes a value's text to a console (the instance dump, the trace).
void OutputValue(tagIConsole* console, const RValue* value);
