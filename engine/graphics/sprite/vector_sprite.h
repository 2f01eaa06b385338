// The vector data a vector sprite (kind 1) owns: the dictionary of shapes and
// bitmaps and the timeline of frames with their bounds in pixels. Built from
// a vector record by CSprite::BuildSWFData, released by CSprite::ClearSWFData.
// Main thread.
#pragma once

#include <cstdint>

// Common head of every dictionary item. type: 0 empty, 1 shape, 2 bitmap.
struct SWF_DictionaryItem {
    int32_t type;
    int32_t id;
};

struct SWF_TimelineObject;

// One frame: its placed objects and bounds (x min, x max, y min, y max).
struct SWF_Frame {
    SWF_TimelineObject* objects;
    float bounds[4];
    int32_t numObjects;
};

// The timeline: frames and overall bounds (x min, x max, y min, y max).
struct SWF_Timeline {
    SWF_Frame** frames;
    int32_t reserved;
    float bounds[4];
    int32_t numFrames;
};
