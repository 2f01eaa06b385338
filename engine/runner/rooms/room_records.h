// The legacy background slots and the views of a room (eight of each), with
// the values CRoom::Clear gives them. Main thread only.
#pragma once

#include <cstdint>

class IBuffer;

constexpr int ROOM_NUM_BACKGROUNDS = 8;
constexpr int ROOM_NUM_VIEWS = 8;

struct CBackFr {
    bool m_visible = false;
    bool m_foreground = false;
    int32_t m_index = -1;
    float m_x = 0.0f;
    float m_y = 0.0f;
    bool m_htiled = true;
    bool m_vtiled = true;
    float m_hspeed = 0.0f;
    float m_vspeed = 0.0f;
    float m_xscale = 1.0f;
    float m_yscale = 1.0f;
    uint32_t m_blend = 0xFFFFFF;
    float m_alpha = 1.0f;

    // Snapshot record (room_serialise.cpp): visible, foreground (bool), index
    // (s32), x, y (f32), tiled h, v (bool), speeds h, v, scales x, y (f32),
    // blend (s32), alpha (f32). DeSerialise: false when the buffer ends early.
    void Serialise(IBuffer* buffer) const;
    bool DeSerialise(IBuffer* buffer);
};

struct CViewFr {
    bool m_visible = false;
    float m_xview = 0.0f;
    float m_yview = 0.0f;
    float m_wview = 640.0f;
    float m_hview = 480.0f;
    int32_t m_xport = 0;
    int32_t m_yport = 0;
    int32_t m_wport = 640;
    int32_t m_hport = 480;
    float m_angle = 0.0f;
    int32_t m_hborder = 32;
    int32_t m_vborder = 32;
    int32_t m_followHSpeed = -1;
    int32_t m_followVSpeed = -1;
    int32_t m_followObject = -1;
    int32_t m_surfaceID = -1;
    int32_t m_cameraID = -1;

    // Snapshot record (room_serialise.cpp): visible (bool); the view
    // rectangle as s32, truncated toward zero; the port (s32); angle (f32);
    // borders, follow speeds, follow object, surface, camera (s32).
    void Serialise(IBuffer* buffer) const;
    bool DeSerialise(IBuffer* buffer);
};

// The records of the ROOM chunk, read in place from the loaded file (all
// words little-endian, every record 4-aligned; offsets are file offsets).
struct OvRoomBackground {
    int32_t visible, foreground, index, x, y, htiled, vtiled, hspeed, vspeed, stretch;
};
static_assert(sizeof(OvRoomBackground) == 40, "background record is 40 bytes");

struct OvRoomView {
    int32_t visible, xview, yview, wview, hview, xport, yport, wport, hport, hborder, vborder, hspeed, vspeed,
        object;
};
static_assert(sizeof(OvRoomView) == 56, "view record is 56 bytes");

// Tile record (48 bytes); also the legacy tile of an asset layer.
struct OvRoomTile {
    int32_t x, y, index, left, top, width, height, depth, id;
    float xscale, yscale;
    uint32_t colour; // low 24 bits blend, high 8 bits alpha * 255
};
static_assert(sizeof(OvRoomTile) == 48, "tile record is 48 bytes");

// Room record. Flags bit 0 views enabled, bit 1 clear the view background,
// bit 2 keep the display buffer; as a signed word, >= 0x20000 means the layer
// list offset is present, >= 0x30000 also the sequence list offset.
struct OvRoom {
    uint32_t name;
    uint32_t caption; // 0: none
    int32_t width, height, speed;
    uint32_t persistent, colour, showColour;
    int32_t creationCode; // -1: none
    uint32_t flags;
    uint32_t backgrounds, views, instances, tiles; // lists: u32 count + offsets
    uint32_t physics;
    uint32_t unused[4];
    float gravityX, gravityY, pixToMeters;
    uint32_t layers;    // flags >= 0x20000
    uint32_t sequences; // flags >= 0x30000
};
static_assert(sizeof(OvRoom) == 0x60, "room record is 0x60 bytes with every list");
constexpr uint32_t OvRoom_SizeForFlags(uint32_t flags) {
    return (int32_t)flags >= 0x30000 ? 0x60u : (int32_t)flags >= 0x20000 ? 0x5Cu : 0x58u;
}

// A list inside the file: a count followed by that many record offsets.
struct OvList {
    uint32_t count;
    uint32_t offsets[1];
};

// A record list in memory: a signed 64-bit count followed by one pointer per
// record (records in the file, or in a block the room owns).
struct OvTileRecordList {
    int64_t count;
    OvRoomTile* records[1];
};
