// Room layers from data: the layer records of the ROOM chunk, the checks that
// keep their reader inside the loaded file, and the effect-parameter type map.
// The operations themselves are CLayerManager members (layer_manager.h),
// defined in room_layers_data.cpp: BuildRoomLayers (room loading),
// DuplicateRoomLayers and CleanRoomLayers (CRoom::Assign / Clear),
// BuildRoomLayerRuntimeData and CleanRoomLayerRuntimeData (room start / end),
// BuildElementRuntimeData and CleanElementRuntimeData. Main thread only.
//
// Layer list (OvRoomLayers): u32 count, count u32 file offsets of layer records.
// Layer record (u32/s32/f32 little-endian, offsets from the file start, 0 none):
//   0x00 name offset          0x04 id              0x08 type (1 background,
//   2 instances, 3 assets, 4 tile map, 6 effect; others: no elements)
//   0x0C depth                0x10 f32 x offset    0x14 f32 y offset
//   0x18 f32 hspeed           0x1C f32 vspeed      0x20 visible
//   0x24 effect enabled       0x28 effect type name offset (0: no effect)
//   0x2C N                    0x30 N x 12-byte parameter records
//                                  {s32 file type, name offset, value text offset}
//   0x30 + 12 N  type data (present whether or not the layer has an effect):
//   type 1: 40 bytes {visible, foreground, sprite, htiled, vtiled, stretch,
//           u32 colour (alpha << 24 | BGR), f32 image index, f32 image speed,
//           speed type}
//   type 2: u32 count, count s32 instance ids
//   type 3: three list offsets {legacy tiles, sprites, sequences} (0: none);
//           tile records 48 bytes (as the room's tile records), sprite and
//           sequence records 44 bytes {name, index, x, y, f32 xscale,
//           f32 yscale, u32 colour, f32 speed, speed type, f32 frame, f32 angle}
//   type 4: s32 tile set (negative: no element), s32 width, s32 height,
//           width x height u32 cell words (pointed at, never copied)
//
// Effect parameter file types map to stored types (ConvertFileEffectParamType):
//   file 0 number  -> 1 float,   1 value per record, 4 bytes per value
//   file 1 colour  -> 1 float,   4 values per record ("#AABBGGRR" text)
//   file 2 sampler -> 4 sampler, 1 value per record, a text pointer
//   other          -> 0, no values (a parameter of that name with no values)
// Consecutive used records (value present, text without ".png" / ".jpg") with
// the same name offset make one parameter whose values are theirs in order.
#pragma once

#include <cstdint>

class CRoom;

// The room record's layer list; read in place from the loaded file.
struct OvRoomLayers {
    uint32_t count;
    uint32_t offsets[1]; // count entries
};

// Stored type of a file parameter type; when both out-arguments are given
// they receive the bytes per value and the values per record (0 and 0 for an
// unknown file type).
int ConvertFileEffectParamType(int fileType, int* bytesPerValue, int* valuesPerRecord);

// Checks the layer list at file offset listOffset of an image of imageSize
// bytes: the list, every layer record with its parameter records and the
// texts they name, and its type data (instance ids, asset lists and their
// records, tile-map cells, with no count overflowing) lie inside the image.
// True when all do; otherwise false with `what` naming the fault and `where`
// its file offset. Room_CheckRecord calls it before a room is loaded.
bool RoomLayers_Check(const unsigned char* image, uint32_t imageSize, uint32_t listOffset, const char** what,
                      uint32_t* where);

// Sequence elements get their sequence instances from the sequence player
// (g_RunnerDataServices.createSequenceInstance / freeSequenceInstance).
