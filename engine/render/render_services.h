// The services table of the rendering builtins: what the display, window and
// surface builtins need of the runner's frame loop, the remote debugger and
// the host, which lie above them. Render_InstallServices puts the defaults
// back; the runner's and the host's installers fill their entries. Main
// thread only.
#pragma once

#include "engine/support/services.h"

class CSequence;

// One keyframe of a sprite's frame track: its position and length in
// sequence frames and the frame it shows.
struct SpriteFrameKey {
    float frame;
    float duration;
    int imageIndex;
};

struct RenderServices {
    // Draw_Automatic: whether the frame's draw phase draws the room. Default:
    // nothing.
    void (*setDrawAutomatic)(bool on);
    // g_UseSleepTiming: pace frames by sleeping only. Defaults: nothing; off.
    void (*setSleepTiming)(bool on);
    bool (*sleepTiming)();
    // g_DisplayRefresh: the measured refresh rate in Hz. Default: 60.
    float (*displayRefresh)();
    // A new application-surface size, applied by the room drawing before it
    // next draws (g_NewApplicationSize with the width and height). Default:
    // nothing.
    void (*requestApplicationSize)(int width, int height);
    // Current_View: the view being drawn. Default: 0.
    int (*currentView)();
    // Debug_AddTag(kind, text) to the remote debugger. Default: nothing.
    void (*debugAddTag)(int kind, const char* text);
    // The host's pointer on the display: DisplayGetMouseX / Y as last recorded
    // by the view and DisplaySetMouse. Defaults: 0; nothing.
    int (*displayMouseX)();
    int (*displayMouseY)();
    void (*displaySetMouse)(int x, int y);
    // A sprite's frame sequence as sprite_get_info describes it: its playback
    // speed and speed type, and the keys of its sprite-frames track (up to
    // max of them written to keys); the key count, -1 when it has no such
    // track. Default: speed -1, type -1, -1.
    int (*spriteSequenceFrames)(const CSequence* sequence, float* speed, int* speedType, SpriteFrameKey* keys,
                                int max);
    // The map index that event_data reads while an event runs (the runner's
    // g_EventDataMap): read and set. Defaults: -1; nothing.
    int (*eventData)();
    void (*setEventData)(int index);
};
extern RenderServices g_RenderServices;

// Every entry back to its default (the render installer).
void RenderServices_Reset();
// Adds the table's entries to list (start-up checks).
void RenderServices_List(ServiceEntryList& list);
