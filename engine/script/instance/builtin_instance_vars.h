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
// The physics precondition: needsWorld and no physics world in the current
// room (a room is required) reports "Can not set any physics properties as
// physics has not been in this room."; needsBody and no physics object on
// the instance reports the object text. False after a report.
bool CheckPhysicsError(CInstance* inst, bool needsBody, bool needsWorld);
// Writes a value's text to a console (the instance dump, the trace).
void OutputValue(tagIConsole* console, const RValue* value);
