// The legacy background slots and the views of a room (eight of each), with
// the values CRoom::Clear gives them. Main thread only.
#pragma once

#include <cstdint>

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
};
