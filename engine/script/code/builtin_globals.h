// The global built-in variables: the engine state scripts see as variables
// (script arguments, fixed values, the room with its backgrounds and views,
// score, lives and health, names and directories, input, time, the current
// event, the last error, a few settings). Each is a row of the built-in table
// with a getter and, when assignable, a setter.
//
// Conventions of the rows: numbers are written as reals, bools as 1.0 / 0.0.
// Setters read their value as a real (REAL_RValue_Ex for other kinds); rounded
// means to nearest with ties to even. Indexed background and view rows take
// element index N in 0..7; any other N (taken unsigned, so negatives and the
// no-index value too) selects entry 0. Rows of the room read -1 without a room
// (unless the row says otherwise) and their setters do nothing without one.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "engine/script/value/rvalue.h"
#include "engine/support/run_globals.h"

class CInstance;

// The running script's arguments: at least 16 addressable values (set by code
// execution, the interpreter and event dispatch), and how many were passed.
extern RValue* Argument;
extern int32_t g_ArgumentCount;
// g_pWorkingDirectory lives in the floor (run_globals.h), which the file
// layer reads.

// The accessors of the view rows (view_visible, the four ports,
// view_surface_id, view_camera) that the view builtins call too. Index and
// value as the rows take them; without a room the getters give -1 (the camera
// getter 0) and the setters store nothing; the port setters mark the room
// extents stale.
bool GV_ViewVisible(CInstance* inst, int index, RValue* r);
bool SV_ViewVisible(CInstance* inst, int index, RValue* v);
bool GV_ViewXport(CInstance* inst, int index, RValue* r);
bool SV_ViewXport(CInstance* inst, int index, RValue* v);
bool GV_ViewYport(CInstance* inst, int index, RValue* r);
bool SV_ViewYport(CInstance* inst, int index, RValue* v);
bool GV_ViewWport(CInstance* inst, int index, RValue* r);
bool SV_ViewWport(CInstance* inst, int index, RValue* v);
bool GV_ViewHport(CInstance* inst, int index, RValue* r);
bool SV_ViewHport(CInstance* inst, int index, RValue* v);
bool GV_ViewSurfaceID(CInstance* inst, int index, RValue* r);
bool SV_ViewSurfaceID(CInstance* inst, int index, RValue* v);
bool GV_ViewCamera(CInstance* inst, int index, RValue* r);
bool SV_ViewCamera(CInstance* inst, int index, RValue* v);

// Records g_nStartGlobalVariables, registers the global rows in their fixed
// order, then the platform's and the rollback session's read-only rows.
void InitGlobalVariables();
// Computes g_pWorkingDirectory from g_pGameFileName once (logs it).
void SetWorkingDirectory();
// result (released first) = a new string of path with '/' appended unless it
// ends in '/' or '\\' already; a null or empty path gives "/".
void CreateDirectoryWithTrailingSlash(RValue* result, const char* path);
