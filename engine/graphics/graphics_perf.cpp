// The graphics profiler and debug overlay: timing blocks, input, bars, the
// version panel and the bitmap-font printer.
#include "engine/graphics/graphics_perf.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "engine/graphics/bitmap/builtin_images.h"
#include "engine/graphics/bitmap/rom_disk.h"
#include "engine/graphics/display_state.h"
#include "engine/graphics/gl/matrices.h"
#include "engine/graphics/gl/render_state_manager.h"
#include "engine/graphics/gl/textures.h"
#include "engine/graphics/gl/vertex_batcher.h"
#include "engine/graphics/graphics_services.h"
#include "engine/graphics/texture/texture_groups.h"
#include "engine/graphics/window_glue.h"
#include "engine/runner/load/command_line.h"
#include "engine/runner/load/game_data.h"
#include "engine/runner/load/header_chunk.h"
#include "engine/runner/rooms/room.h"
#include "engine/script/code/options.h"
#include "engine/support/memory/memory_manager.h"
#include "engine/support/threads/timing.h"

namespace {

constexpr float kResolution = 66666.664f; // four frames of 1/60 s
constexpr int64_t kMemoryStart = 25165824;
constexpr uint32_t kWhite = 0xFFFFFFFFu, kBlack = 0xFF000000u;
constexpr uint32_t kTotalColour = 0xFF000080u;
constexpr int kVertex24 = 24;

// Open blocks by index into ms_Blocks.
int s_Stack[kPerfStackDepth];
// Pushes ignored (block array full or stack too deep) whose Pops are still
// to come: each such Pop is ignored too, so that it does not close an outer
// block early.
int s_IgnoredPushes = 0;
int64_t s_MemoryMax = kMemoryStart;
float s_MemoryEdge = 0.0f;

// What BeginDebugDraw changes and EndDebugDraw puts back.
struct SavedDraw {
    unsigned depthTest, cullMode, lighting, fog;
    ovMatrix world, view, projection;
    int projIsOrtho;
    float projNear, projFar;
};
SavedDraw s_Saved;

const FontGlyph& Glyph(unsigned char c) {
    return GeneralFontTable[c - kFontFirstCode];
}

// The pen after one character at the given x scale, and the glyph to draw
// there (null for tabs, spaces, control characters and codes past the table).
float Advance(float pen, unsigned char c, float xscale, const FontGlyph** glyph) {
    *glyph = nullptr;
    if (c == '\t') return std::floor((pen + 63.0f) / 64.0f) * 64.0f;
    if (c < kFontFirstCode) return pen;
    if (c > kFontLastCode) return pen + (float)Glyph(' ').width * xscale;
    const FontGlyph& g = Glyph(c);
    if (c != ' ') *glyph = &g;
    return pen + (float)g.width * xscale;
}

// Two triangles (x1,y1)-(x2,y1)-(x2,y2) and (x2,y2)-(x1,y2)-(x1,y1).
SVertex_Float* WriteQuad(SVertex_Float* v, float x1, float y1, float x2, float y2, float z, uint32_t colour,
                         float u1 = 0, float v1 = 0, float u2 = 0, float v2 = 0) {
    v[0] = {x1, y1, z, colour, u1, v1};
    v[1] = {x2, y1, z, colour, u2, v1};
    v[2] = {x2, y2, z, colour, u2, v2};
    v[3] = v[2];
    v[4] = {x1, y2, z, colour, u1, v2};
    v[5] = v[0];
    return v + 6;
}

SVertex_Float* Reserve(int prim, void* texture, int count) {
    return static_cast<SVertex_Float*>(Graphics::AllocVerts(prim, texture, kVertex24, count));
}

// vsnprintf into a text buffer; a format error leaves it empty.
void Format(char (&out)[kPerfTextBuffer], const char* format, va_list args) {
    if (vsnprintf(out, sizeof out, format, args) < 0) out[0] = '\0';
}
// Declares the buffer text holding the variadic arguments after format,
// formatted with it (cut to 2047 bytes).
#define PERF_FORMAT(text, format)                                                                            \
    char text[kPerfTextBuffer];                                                                              \
    va_list text##Args;                                                                                      \
    va_start(text##Args, format);                                                                            \
    Format(text, format, text##Args);                                                                        \
    va_end(text##Args)

int OutlinedPrint(float x, float y, uint32_t outline, uint32_t colour, const char* text) {
    GraphicsPerf::Print(x - 1, y - 1, 1, 1, outline, text, kPerfTextBuffer);
    GraphicsPerf::Print(x + 1, y - 1, 1, 1, outline, text, kPerfTextBuffer);
    GraphicsPerf::Print(x - 1, y + 1, 1, 1, outline, text, kPerfTextBuffer);
    GraphicsPerf::Print(x + 1, y + 1, 1, 1, outline, text, kPerfTextBuffer);
    return GraphicsPerf::Print(x, y, 1, 1, colour, text, kPerfTextBuffer) + 2;
}

// The lines of oprintf_wrap; counts them in *lines and answers the last
// line's width.
int WrapLines(int x, int y, uint32_t outline, uint32_t colour, const char* text, int* lines) {
    if (g_DeviceWidth < 4) return 0;
    const float wrap = (float)(g_DeviceWidth - 4);
    const int step = Glyph('@').height + 2;
    int last = 0;
    const char* p = text;
    for (;;) {
        while (*p == ' ' || *p == '\n')
            ++p;
        if (*p == '\0') break;
        const char* end = p;
        const char* lastSpace = nullptr;
        float pen = 0.0f;
        while (*end != '\0' && *end != '\n') {
            const FontGlyph* glyph;
            const float next = Advance(pen, (unsigned char)*end, 1.0f, &glyph);
            // A line keeps at least one character, so a glyph wider than the
            // wrap width cannot stall the loop.
            if (next > wrap && end > p) {
                if (lastSpace != nullptr) end = lastSpace;
                break;
            }
            if (*end == ' ') lastSpace = end;
            pen = next;
            ++end;
        }
        const int count = (int)(end - p);
        const int width = GraphicsPerf::strwidth(p, count);
        const float lx = (float)(x == kPerfCentreX ? ((int)wrap - width) / 2 : x), ly = (float)y;
        if (outline != 0) {
            GraphicsPerf::Print(lx - 1, ly, 1, 1, outline, p, count);
            GraphicsPerf::Print(lx + 1, ly, 1, 1, outline, p, count);
            GraphicsPerf::Print(lx, ly - 1, 1, 1, outline, p, count);
            GraphicsPerf::Print(lx, ly + 2, 1, 1, outline, p, count);
        }
        GraphicsPerf::Print(lx, ly, 1, 1, colour, p, count);
        last = width;
        y += step;
        ++*lines;
        p = end;
    }
    return last;
}

// The header's game name (its string at header offset 4), "" when there is
// none or the header is not inside the loaded image.
const char* HeaderGameName() {
    const unsigned char* base = g_pWADBaseAddress;
    const unsigned char* end = g_pWADEndAddress;
    if (g_pOvHeader == nullptr || base == nullptr || g_pOvHeader < base || end - g_pOvHeader < 8) return "";
    const char* name = Wad_String(base, (uint32_t)(end - base), Wad_ReadU32(g_pOvHeader + 4));
    return name != nullptr ? name : "";
}

} // namespace

uint32_t& GraphicsPerf::ms_DisplayFlags = g_PerfDisplayFlags;
float GraphicsPerf::ms_Resolution = kResolution;
int64_t GraphicsPerf::ms_Time = 0;
int32_t GraphicsPerf::ms_frameCount = 0;
float GraphicsPerf::ms_heightFont = 14.0f;
bool GraphicsPerf::ms_FrameStarted = false;
int32_t GraphicsPerf::ms_BlockCount = 0;
int32_t GraphicsPerf::ms_StackPointer = 0;
PerfBlock GraphicsPerf::ms_Blocks[kPerfMaxBlocks];

float g_curRoomFPS = 0.0f;
int32_t g_PerfPosX = 0, g_PerfPosY = 0;
int32_t g_PerfDebugCount = 0;
int32_t g_Called = 0;
Texture* g_pDebugFont = nullptr;

const PerfTapStep g_PerfSequence1[7] = {{3, 7, 1}, {6, 2, 2}, {1, 4, 1}, {8, 6, 1},
                                        {2, 2, 2}, {7, 8, 1}, {4, 3, 1}};
const PerfTapStep g_PerfSequence2[8] = {{6, 1, 1}, {2, 7, 1}, {8, 3, 2}, {3, 5, 1},
                                        {7, 6, 1}, {1, 8, 2}, {5, 2, 1}, {4, 4, 1}};

// --- life cycle and timing -------------------------------------------------------------------------------

void GraphicsPerf::Init() {
    ms_Resolution = kResolution;
    ms_StackPointer = 0;
    ms_FrameStarted = false;
    if (g_pDebugFont == nullptr) g_pDebugFont = RomDisk::LoadTexture(kRomDiskDebugFont);
    ms_heightFont = (float)(Glyph('@').height + 2);
}

void GraphicsPerf::Quit() {}

void GraphicsPerf::BeginFrame() {
    ms_StackPointer = 0;
    s_IgnoredPushes = 0;
    ms_FrameStarted = true;
    ms_Time = Timing_Time();
    ms_BlockCount = 0;
    g_numTextureSwaps = 0;
    g_numVertexBatches = 0;
    g_MaxVertCount = 0;
    g_TrianglesDrawn = 0;
    Push(kTotalColour, "Total");
}

void GraphicsPerf::Push(uint32_t colour, const char* name) {
    if (!ms_FrameStarted) BeginFrame();
    if (ms_BlockCount >= kPerfMaxBlocks || ms_StackPointer >= kPerfStackDepth) {
        ++s_IgnoredPushes;
        return;
    }
    const int64_t now = Timing_Time();
    ms_Blocks[ms_BlockCount] = {now, now, colour, name};
    s_Stack[ms_StackPointer++] = ms_BlockCount++;
}

void GraphicsPerf::Pop() {
    if (s_IgnoredPushes > 0) {
        --s_IgnoredPushes;
        return;
    }
    if (ms_StackPointer <= 0) return;
    ms_Blocks[s_Stack[--ms_StackPointer]].end = Timing_Time();
}

void GraphicsPerf::EndFrame() {
    if (!ms_FrameStarted) BeginFrame();
    // "Total" and any block its stage left open end with the frame.
    const int64_t now = Timing_Time();
    while (ms_StackPointer > 0)
        ms_Blocks[s_Stack[--ms_StackPointer]].end = now;
    s_IgnoredPushes = 0;
    ++ms_frameCount;

    HandleInput();
    BeginDebugDraw();
    const float previous = g_curRoomFPS;
    // A frame measured at 0 microseconds counts as 1, not as infinity.
    const int64_t total = ms_Blocks[0].end - ms_Blocks[0].start;
    g_curRoomFPS = 1000000.0f / (float)(total > 0 ? total : 1);
    if (ms_DisplayFlags & 0x02) DisplayFPS(previous);
    if (ms_DisplayFlags & 0x01) DisplayVersionInfo();
    if (ms_DisplayFlags & 0x10) DisplayAudio();
    if (ms_DisplayFlags & 0x20) DisplayAudioSync();
    if (ms_DisplayFlags & 0x80) DisplayTexGroup();
    EndDebugDraw();
    ms_FrameStarted = false;
}

// --- debug drawing ---------------------------------------------------------------------------------------

void GraphicsPerf::BeginDebugDraw() {
    g_States.SaveStates();
    s_Saved.depthTest = g_States.GetRenderState(eRS_ZTestEnable);
    s_Saved.cullMode = g_States.GetRenderState(eRS_CullMode);
    s_Saved.lighting = g_States.GetRenderState(eRS_Lighting);
    s_Saved.fog = g_States.GetRenderState(eRS_FogEnable);
    s_Saved.world = Graphics::m_CurrentMatrix[eMatrixWorld];
    s_Saved.view = Graphics::m_CurrentMatrix[eMatrixView];
    s_Saved.projection = Graphics::m_CurrentMatrix[eMatrixProjection];
    s_Saved.projIsOrtho = g_ProjIsOrtho;
    s_Saved.projNear = g_ProjNear;
    s_Saved.projFar = g_ProjFar;

    // One unit per device pixel, origin top-left, y down.
    const int w = g_DeviceWidth, h = g_DeviceHeight;
    ovMatrix world{}, view{}, projection;
    world.m[0] = world.m[5] = world.m[10] = world.m[15] = 1.0f;
    view = world;
    view.m[12] = -(float)(w / 2) - (w > 0 ? 1.0f / (float)w : 0.0f);
    view.m[13] = -(float)(h / 2) + (h > 0 ? 1.0f / (float)h : 0.0f);
    view.m[14] = 16000.0f;
    ovMatrix::OrthoLH(projection, (float)w, -(float)h, 1.0f, 32000.0f);
    Graphics::SetMatrices(world.m, view.m, projection.m);
    g_ProjIsOrtho = 1;
    g_ProjNear = 1.0f;
    g_ProjFar = 32000.0f;

    g_States.SetRenderState(eRS_CullMode, 0);
    g_States.SetRenderState(eRS_ZTestEnable, 0);
    g_States.SetRenderState(eRS_Lighting, 0);
    g_States.SetRenderState(eRS_FogEnable, 0);
    g_States.SetRenderState(eRS_BlendEnable, 1);
    SetDebugFont();
}

void GraphicsPerf::EndDebugDraw() {
    // The overlay's batch draws under the overlay's states and matrices.
    Graphics::Flush();
    Graphics::SetTexture(0, nullptr);
    g_States.SetRenderState(eRS_CullMode, s_Saved.cullMode);
    g_States.SetRenderState(eRS_ZTestEnable, s_Saved.depthTest);
    g_States.SetRenderState(eRS_Lighting, s_Saved.lighting);
    g_States.SetRenderState(eRS_FogEnable, s_Saved.fog);
    g_States.SetRenderState(eRS_BlendEnable, 1);
    Graphics::SetMatrices(s_Saved.world.m, s_Saved.view.m, s_Saved.projection.m);
    g_ProjIsOrtho = s_Saved.projIsOrtho;
    g_ProjNear = s_Saved.projNear;
    g_ProjFar = s_Saved.projFar;
    g_States.RestoreStates();
}

void GraphicsPerf::SetDebugFont() {
    Graphics::SetTexture(0, g_pDebugFont);
}

// --- input -----------------------------------------------------------------------------------------------

bool CheckInRect(int x, int y, int width, int height) {
    return g_PerfPosX > x && g_PerfPosX < x + width && g_PerfPosY > y && g_PerfPosY < y + height;
}

bool CheckSequence(int32_t& counter, const PerfTapStep* steps, int count) {
    const int w = GR_Window_Get_Region_Width(), h = GR_Window_Get_Region_Height();
    if (w <= 0 || h <= 0 || count <= 0) return false;
    const float cx = (float)g_PerfPosX / (float)w * 10.0f;
    const float cy = (float)g_PerfPosY / (float)h * 10.0f;
    // Outside the drawing region: neither a step nor a miss.
    if (!(cx >= 0.0f && cx < 10.0f && cy >= 0.0f && cy < 10.0f)) return false;
    if (counter < 0 || counter >= count) counter = 0;
    const PerfTapStep& step = steps[counter];
    if (std::abs((int)cx - step.column) > step.tolerance || std::abs((int)cy - step.row) > step.tolerance) {
        counter = 0;
        return false;
    }
    if (++counter < count) return false;
    counter = 0;
    return true;
}

void GraphicsPerf::HandleInput() {
    int sw = g_DeviceWidth, sh = g_DeviceHeight;
    if (const CRoom* room = Run_Room) {
        const CViewFr& view = room->m_Views[0];
        sw = room->m_enableViews && view.m_visible ? view.m_wport : room->m_width;
        sh = room->m_enableViews && view.m_visible ? view.m_hport : room->m_height;
    }
    // A device of no size has no pointer to scale.
    g_PerfPosX = g_DeviceWidth > 0 ? (int32_t)((int64_t)sw * g_MousePosX[0] / g_DeviceWidth) : 0;
    g_PerfPosY = g_DeviceHeight > 0 ? (int32_t)((int64_t)sh * g_MousePosY[0] / g_DeviceHeight) : 0;
    if (!g_GraphicsServices.mouseButtonReleased(1, 0)) return;

    const bool panelShown = (ms_DisplayFlags & 0x01) != 0;
    if (panelShown && CheckInRect(GR_Window_Get_Region_Width() - 80, 80, 64, 16)) ms_DisplayFlags &= ~0x09u;
    if (ms_DisplayFlags & 0x08) {
        if (CheckInRect(10, 10, 64, 16)) ms_DisplayFlags ^= 0x02u;
        if (CheckInRect(10, 30, 64, 16)) ms_DisplayFlags ^= 0x10u;
        return;
    }
    if (!panelShown) {
        if (CheckSequence(g_PerfDebugCount, g_PerfSequence1, 7)) ms_DisplayFlags |= 0x01u;
    } else if (CheckSequence(g_PerfDebugCount, g_PerfSequence2, 8)) {
        ms_DisplayFlags |= 0x08u;
    }
}

// --- displays --------------------------------------------------------------------------------------------

SVertex_Float* AddPerfBar(SVertex_Float* vertices, uint32_t colour, float x0, float x1) {
    return WriteQuad(vertices, x0, 10.0f, x1, 20.0f, 0.5f, colour);
}

SVertex_Float* GraphicsPerf::AddMemoryBar(int64_t size, uint32_t colour, SVertex_Float* vertices) {
    const float x0 = s_MemoryEdge;
    s_MemoryEdge = x0 + (float)size / (float)s_MemoryMax * (float)GR_Window_Get_Region_Width();
    return WriteQuad(vertices, x0, 30.0f, s_MemoryEdge, 40.0f, 0.5f, colour);
}

void GraphicsPerf::GenerateMemoryPerf() {
    while (s_MemoryMax < MemoryManager::m_Total && s_MemoryMax <= std::numeric_limits<int64_t>::max() / 3)
        s_MemoryMax *= 3;
    s_MemoryEdge = 0.0f;
    const int64_t file = g_GameFileLength;
    const int64_t standard = MemoryManager::m_StandardSize, inUse = MemoryManager::m_InUse;
    SVertex_Float* v = Reserve(kPrimTriangleList, nullptr, 24);
    v = AddMemoryBar(file, 0xFFFF0000u, v);
    v = AddMemoryBar(standard - file, 0xFF00FF00u, v);
    v = AddMemoryBar(inUse - standard, 0xFFFFFF00u, v);
    AddMemoryBar(MemoryManager::m_Total - inUse, 0xFF808080u, v);
}

void GraphicsPerf::BuildPerfDisplay() {
    if (g_GraphicsServices.runPaused()) return;
    const int w = GR_Window_Get_Region_Width();
    const float scale = (float)w / ms_Resolution;
    if (ms_BlockCount > 0) {
        SVertex_Float* v = Reserve(kPrimTriangleList, nullptr, ms_BlockCount * 6);
        for (int i = 0; i < ms_BlockCount; ++i) {
            const PerfBlock& b = ms_Blocks[i];
            v = AddPerfBar(v, b.colour, (float)(b.start - ms_Time) * scale, (float)(b.end - ms_Time) * scale);
        }
    }
    // One tick per 1/60 s frame.
    SVertex_Float* t = Reserve(kPrimLineList, nullptr, 10);
    const int q = w / 4;
    for (int k = 0; k < 5; ++k) {
        t[2 * k] = {(float)(k * q), 8.0f, 0.4f, kWhite, 0.0f, 0.0f};
        t[2 * k + 1] = {(float)(k * q), 20.0f, 0.4f, kWhite, 0.0f, 0.0f};
    }
}

void GraphicsPerf::DisplayFPS(float fps) {
    BuildPerfDisplay();
    oprintf(0, 0, kBlack, kWhite, "%dfps\t\t(%d)(%d)", (int)fps, g_numTextureSwaps, g_numVertexBatches);
}

void GraphicsPerf::DisplayVersionInfo() {
    const int w = GR_Window_Get_Region_Width();
    RenderRectangle(0, 0, (float)w, 100, 0xC0000000u);
    cprintf(40, w, kWhite, "Ovkin Runner v%d.%d(%d)[%s]", 1, 0, 0, "r32908");
    if (g_pOvHeader != nullptr)
        cprintf(54, w, kWhite, "Game : %s v%d.%d", HeaderGameName(), g_GameVersionMajor, g_GameVersionMinor);
    printf((float)(w - 80), 80, kWhite, "CLOSE");
    if (ms_DisplayFlags & 0x08) {
        printf(10, 10, kWhite, "FPS : %s", (ms_DisplayFlags & 0x02) ? "ON" : "OFF");
        printf(10, 30, kWhite, "AUDIO : %s", (ms_DisplayFlags & 0x10) ? "ON" : "OFF");
    }
}

void GraphicsPerf::DisplayAudio() {
    g_GraphicsServices.audioDrawDebug();
}
void GraphicsPerf::DisplayAudioSync() {
    g_GraphicsServices.audioSyncDrawDebug();
}
void GraphicsPerf::DisplayTexGroup() {
    TextureGroupInfo_DrawDebugDisplay();
}
void GraphicsPerf::DisplayConsole() {}
void GraphicsPerf::DisplayXBGameChat() {}

void GraphicsPerf::RenderRectangle(float x, float y, float width, float height, uint32_t colour) {
    SVertex_Float* v = Reserve(kPrimTriangleStrip, nullptr, 4);
    v[0] = {x, y + height, 0.0f, colour, 0.0f, 0.0f};
    v[1] = {x, y, 0.0f, colour, 0.0f, 0.0f};
    v[2] = {x + width, y + height, 0.0f, colour, 0.0f, 0.0f};
    v[3] = {x + width, y, 0.0f, colour, 0.0f, 0.0f};
}

// --- text ------------------------------------------------------------------------------------------------

int GraphicsPerf::Print(float x, float y, float xscale, float yscale, uint32_t colour, const char* text,
                        int maxChars) {
    if (text == nullptr || maxChars <= 0) return 0;
    const int n = (int)strnlen(text, (size_t)maxChars);
    if (n == 0) return 0;
    SVertex_Float* v = Reserve(kPrimTriangleList, g_pDebugFont, n * 6);
    const float top = std::trunc(y);
    float pen = std::trunc(x);
    int drawn = 0;
    for (int i = 0; i < n; ++i) {
        const FontGlyph* g;
        const float next = Advance(pen, (unsigned char)text[i], xscale, &g);
        if (g != nullptr) {
            const float u1 = (float)g->x / kDebugFontWidth, v1 = (float)g->y / kDebugFontHeight;
            const float u2 = (float)(g->x + g->width) / kDebugFontWidth;
            const float v2 = (float)(g->y + g->height) / kDebugFontHeight;
            v = WriteQuad(v, pen, top, next, top + (float)g->height * yscale, 0.7f, colour, u1, v1, u2, v2);
            ++drawn;
        }
        pen = next;
    }
    if (drawn < n) Graphics::FreeVerts((n - drawn) * 6);
    return (int)(pen - x);
}

int GraphicsPerf::printf(float x, float y, uint32_t colour, const char* format, ...) {
    if (format == nullptr) return 0;
    PERF_FORMAT(text, format);
    return Print(x, y, 1, 1, colour, text, kPerfTextBuffer);
}

int GraphicsPerf::cprintf(float y, int width, uint32_t colour, const char* format, ...) {
    if (format == nullptr) return 0;
    PERF_FORMAT(text, format);
    const int x = (width + 1 - strwidth(text, kPerfTextBuffer)) / 2;
    return Print((float)x, y, 1, 1, colour, text, kPerfTextBuffer);
}

int GraphicsPerf::oprintf(float x, float y, uint32_t outline, uint32_t colour, const char* format, ...) {
    if (format == nullptr) return 0;
    PERF_FORMAT(text, format);
    return OutlinedPrint(x, y, outline, colour, text);
}

int GraphicsPerf::coprintf(float y, uint32_t outline, uint32_t colour, const char* text) {
    if (text == nullptr) return 0;
    const int x = (g_DeviceWidth + 1 - strwidth(text, kPerfTextBuffer)) / 2;
    return OutlinedPrint((float)x, y, outline, colour, text);
}

int GraphicsPerf::oprintf_wrap(int x, int y, uint32_t outline, uint32_t colour, const char* format, ...) {
    if (format == nullptr) return 0;
    PERF_FORMAT(text, format);
    int lines = 0;
    return WrapLines(x, y, outline, colour, text, &lines);
}

int GraphicsPerf::oprintf_wrap_decode(int x, int y, uint32_t outline, uint32_t colour, const char* scrambled,
                                      ...) {
    if (scrambled == nullptr) return 0;
    char format[kPerfTextBuffer];
    size_t i = 0;
    for (; i + 1 < sizeof format && scrambled[i] != '\0'; ++i)
        format[i] = (char)((unsigned char)scrambled[i] ^ kPerfScrambleMask);
    format[i] = '\0';
    va_list args;
    va_start(args, scrambled);
    char text[kPerfTextBuffer];
    Format(text, format, args);
    va_end(args);
    int lines = 0;
    const int width = WrapLines(x, y, outline, colour, text, &lines);
    g_Called += lines;
    return width;
}

int GraphicsPerf::strwidth(const char* text, int n) {
    if (text == nullptr) return 0;
    float pen = 0.0f;
    for (int i = 0; i < n && text[i] != '\0'; ++i) {
        const FontGlyph* g;
        pen = Advance(pen, (unsigned char)text[i], 1.0f, &g);
    }
    return (int)pen;
}

// --- tests -----------------------------------------------------------------------------------------------

void GraphicsPerf_Reset() {
    g_pDebugFont = nullptr;
    GraphicsPerf::ms_Resolution = kResolution;
    GraphicsPerf::ms_Time = 0;
    GraphicsPerf::ms_frameCount = 0;
    GraphicsPerf::ms_heightFont = 14.0f;
    GraphicsPerf::ms_FrameStarted = false;
    GraphicsPerf::ms_BlockCount = GraphicsPerf::ms_StackPointer = 0;
    s_IgnoredPushes = 0;
    s_MemoryMax = kMemoryStart;
    s_MemoryEdge = 0.0f;
    g_curRoomFPS = 0.0f;
    g_PerfPosX = g_PerfPosY = 0;
    g_PerfDebugCount = g_Called = 0;
}
