// The graphics profiler and debug overlay: frame timing blocks that any stage
// of a frame may open and close, and the overlay drawn at the frame's end (a
// frame-rate line with timing bars, a version panel, a toggle menu and the
// audio and texture-group debug displays), plus the small bitmap-font printer
// those displays and the virtual keys use.
//
// Callers: the device's frame bracket (Graphics::SceneBegin calls BeginFrame,
// Graphics::SceneEnd calls EndFrame before its last flush), the step's marks
// through g_RunnerFrameServices.perfPush / perfPop, the debug displays of
// other subsystems. Main thread only.
//
// Display flags (ms_DisplayFlags):
//   0x01 version panel          0x02 frame-rate line and timing bars
//   0x08 toggle menu            0x10 audio debug display
//   0x20 audio sync groups      0x80 texture groups
// Set by "-debug" / "-audiodebug" and the options file's "Debug" key (the
// loader's g_PerfDisplayFlags, which ms_DisplayFlags names), and at run time
// by two tap sequences on a 10 x 10 grid over the drawing region (the first
// shows the version panel, the second, with the panel shown, the menu), the
// menu's entries and the panel's "CLOSE".
//
// Overlay units: one unit is one device pixel, origin top-left, y down (set
// by BeginDebugDraw). Colours are vertex colours 0xAABBGGRR.
#pragma once

#include <cstdint>

struct Texture;
struct SVertex_Float;

// One timing block: a Push and its Pop in the current frame. The name is not
// copied. A block still open at the frame's end ends there.
struct PerfBlock {
    int64_t start; // Timing_Time microseconds
    int64_t end;
    uint32_t colour;
    const char* name;
};

// One step of a tap sequence: a tap in grid cell (column, row) matches when
// both lie within tolerance of the step's.
struct PerfTapStep {
    int column, row, tolerance;
};

constexpr int kPerfMaxBlocks = 1024;           // per frame; further pushes are ignored
constexpr int kPerfStackDepth = 20;            // open blocks; deeper pushes are ignored
constexpr int kPerfTextBuffer = 2048;          // formatted text is cut to 2047 bytes
constexpr int kPerfCentreX = (int)0x81234567u; // oprintf_wrap: centre each line

class GraphicsPerf {
public:
    // Resolution, stack and frame flag to their start values; loads the
    // debug font texture (built-in image 15) once; sets ms_heightFont.
    static void Init();
    static void Quit();

    // --- timing --------------------------------------------------------------------------------------
    // Restarts the frame: no blocks, ms_Time now, batcher counters 0, then
    // opens "Total".
    static void BeginFrame();
    // Opens a block (starting the frame first when none is). Ignored, with
    // its matching Pop, past 1024 blocks in a frame or 20 open blocks.
    static void Push(uint32_t colour, const char* name);
    // Closes the last open block; nothing when none is open.
    static void Pop();
    // Closes the frame: ends the open blocks, counts the frame, reads taps,
    // measures g_curRoomFPS from "Total" and draws the overlay parts the
    // display flags select.
    static void EndFrame();

    // --- drawing --------------------------------------------------------------------------------------
    // Saves render states and the view and projection, then sets the
    // overlay's pixel projection with depth test, culling, lighting and fog
    // off and blending on, and binds the debug font. EndDebugDraw draws what
    // is pending and puts everything back.
    static void BeginDebugDraw();
    static void EndDebugDraw();
    static void SetDebugFont();
    // Reads this frame's pointer position and mouse-button-1 release: the
    // panel's "CLOSE", the menu's entries and the tap sequences.
    static void HandleInput();
    // The timing bars of this frame's blocks and the frame ticks (not while
    // the game is paused).
    static void BuildPerfDisplay();
    static void DisplayFPS(float fps);
    static void DisplayVersionInfo();
    static void DisplayAudio();
    static void DisplayAudioSync();
    static void DisplayTexGroup();
    static void DisplayConsole();
    static void DisplayXBGameChat();

    // --- text ----------------------------------------------------------------------------------------
    // Prints at most maxChars characters of text in the overlay font, glyph
    // tops at y; a tab moves the pen to the next multiple of 64, control
    // characters draw nothing and do not advance, codes above 136 advance
    // like a space. Returns the drawn width. Null text prints nothing.
    static int Print(float x, float y, float xscale, float yscale, uint32_t colour, const char* text,
                     int maxChars);
    // Formatted (cut to 2047 bytes) at scale 1; returns the width.
    static int printf(float x, float y, uint32_t colour, const char* format, ...)
        __attribute__((format(printf, 4, 5)));
    // Formatted and centred in [0, width].
    static int cprintf(float y, int width, uint32_t colour, const char* format, ...)
        __attribute__((format(printf, 4, 5)));
    // Outlined text: the outline colour at the four diagonal neighbours, then
    // the text colour at (x, y). Returns the width + 2; 0 for a null format.
    static int oprintf(float x, float y, uint32_t outline, uint32_t colour, const char* format, ...)
        __attribute__((format(printf, 5, 6)));
    // Outlined text (not a format) centred on the device width.
    static int coprintf(float y, uint32_t outline, uint32_t colour, const char* text);
    // Outlined text wrapped at the device width - 4, one line per newline or
    // overflow (at the last space, else where it overflows); x ==
    // kPerfCentreX centres each line; an outline colour of 0 draws none.
    // Returns the last line's width; nothing below a device width of 4.
    static int oprintf_wrap(int x, int y, uint32_t outline, uint32_t colour, const char* format, ...)
        __attribute__((format(printf, 5, 6)));
    // The same with a format scrambled byte by byte with kPerfScrambleMask
    // (XOR; cut to 2047 bytes); counts the lines it prints in g_Called.
    static int oprintf_wrap_decode(int x, int y, uint32_t outline, uint32_t colour, const char* scrambled,
                                   ...);
    // Width of the first n characters (at most up to the end), as Print
    // would draw them from a pen at 0. Null text: 0.
    static int strwidth(const char* text, int n);
    // An untextured 4-vertex strip at depth 0.
    static void RenderRectangle(float x, float y, float width, float height, uint32_t colour);

    // --- bars -----------------------------------------------------------------------------------------
    // Four memory bars (game file, standard, in use, free) between y 30 and
    // 40, scaled to a maximum that grows by factors of 3 from 24 MiB.
    static void GenerateMemoryPerf();
    // Writes a quad (6 vertices) from the last bar edge on by size / maximum
    // of the region width and moves the edge; returns the next vertex.
    static SVertex_Float* AddMemoryBar(int64_t size, uint32_t colour, SVertex_Float* vertices);

    // --- state -----------------------------------------------------------------------------------------
    static uint32_t& ms_DisplayFlags;
    static float ms_Resolution;   // microseconds across the region width [66666.664 after Init]
    static int64_t ms_Time;       // BeginFrame's time
    static int32_t ms_frameCount; // frames ended so far
    static float ms_heightFont;   // overlay line height [14, 15 after Init]
    static bool ms_FrameStarted;
    static int32_t ms_BlockCount;
    static int32_t ms_StackPointer;
    static PerfBlock ms_Blocks[kPerfMaxBlocks];
};

// Writes a quad (6 vertices, a triangle list) from x0 to x1 between y 10 and
// 20 at depth 0.5; returns the next vertex.
SVertex_Float* AddPerfBar(SVertex_Float* vertices, uint32_t colour, float x0, float x1);
// Matches the pointer's grid cell against steps[counter]: a match advances
// the counter and answers true when it completes the sequence (the counter
// back to 0), a miss resets it; a tap outside the grid changes nothing.
bool CheckSequence(int32_t& counter, const PerfTapStep* steps, int count);
// The pointer strictly inside the rectangle.
bool CheckInRect(int x, int y, int width, int height);
// The one-byte XOR mask oprintf_wrap_decode takes off its format.
constexpr unsigned char kPerfScrambleMask = 0x5A;

extern float g_curRoomFPS;             // 1e6 / the last frame's "Total" microseconds
extern int32_t g_PerfPosX, g_PerfPosY; // pointer in room units, read by HandleInput
extern int32_t g_PerfDebugCount;       // tap-sequence step
extern int32_t g_Called;               // lines printed by oprintf_wrap_decode
extern Texture* g_pDebugFont;          // built-in image 15, 256 x 128

// The tap sequences: the first shows the version panel, the second the menu.
extern const PerfTapStep g_PerfSequence1[7];
extern const PerfTapStep g_PerfSequence2[8];

// Back to the start values (tests, Graphics_Reset): no font texture (its
// record goes with the textures), no frame, counters 0.
void GraphicsPerf_Reset();
