// Instance serialisation and dump: the buffer record that saved games hold
// for every instance, and the one-member-per-line diagnostic dump. The
// operations are CInstance members (Serialise, DeSerialise, Dump), defined in
// instance_serialise.cpp. Main thread only: the room's save and load, the
// debugger and diagnostics call them.
//
// Instance record (little-endian, typed buffer writes; s32/u32/f32 are 4 bytes):
//   s32 i_id | u32 m_Instflags | s32 i_objectindex | s32 i_spriteindex
//   f32 x6 i_imageindex i_imagespeed i_imagescalex i_imagescaley i_imageangle i_imagealpha
//   u32 i_imageblend | s32 i_maskindex | f32 i_depth
//   f32 x6 i_x i_y i_xstart i_ystart i_xprevious i_yprevious
//   f32 x7 i_direction i_speed i_friction i_gravitydir i_gravity i_hspeed i_vspeed
//   f32 x4 bounding box left, right, top, bottom
//   s32 persistent (flag 0x40) | s32 x12 alarms
//   s32 has path-and-timeline record; when 1:
//     s32 i_pathindex, f32 i_pathposition, f32 i_pathpositionprevious,
//     f32 i_pathspeed, f32 i_pathscale, f32 i_pathorientation, s32 i_pathend,
//     f32 i_pathxstart, f32 i_pathystart, s32 i_timelineindex,
//     f32 i_timelineprevposition, f32 i_timelineposition, f32 i_timelinespeed
//   s32 layer id
//   s32 n variables, then n x (s32 slot, value in RValue::Serialise form)
//   (slots in the order of the variable map; values from the slot array when
//   the slot lies inside it, else from the map)
#pragma once

#include "engine/script/instance/instance.h"

// The message DeSerialise raises for a record it cannot read whole.
extern const char kInstanceRecordDamaged[];
