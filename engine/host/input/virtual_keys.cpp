// The virtual-key table: slots, the per-poll hit test, drawing and the saved
// game state's section.
#include "engine/host/input/virtual_keys.h"

#include <initializer_list>

#include "engine/builtins/buffer.h"
#include "engine/graphics/display_state.h"
#include "engine/graphics/gl/device.h"
#include "engine/graphics/gl/vertex_batcher.h"
#include "engine/graphics/graphics_perf.h"
#include "engine/graphics/views.h"
#include "engine/host/input/host_input.h"
#include "engine/host/input/io_state.h"
#include "engine/runner/drawing/gui_transform.h"
#include "engine/support/console.h"
#include "engine/support/memory/memory_manager.h"

SVirtualKeyDef* g_pVirtualKeys = nullptr;
int32_t g_NumSoftwareKeys = 0;
int32_t g_LastVirtualKeys = 0;

namespace {

constexpr int32_t kSectionMarker = 852;
// Slots the table was made with: a loaded table may not hold more.
int s_capacity = 0;

// Only slots 0..31 have a bit in the touched set.
constexpr int kActingSlots = 32;

bool Inside(const SVirtualKeyDef& k, int x, int y) {
    return k.left <= x && x < k.right && k.top <= y && y < k.bottom;
}

// Folds one key's state into the engine flags: pressed in the step its touch
// begins, held while it stays, released in the step it ends.
void Apply(uint8_t* pressed, uint8_t* down, uint8_t* released, int entry, bool now, bool changed) {
    pressed[entry] |= now && changed;
    down[entry] |= now && !changed;
    released[entry] |= changed && !now;
}

void ApplyKey(const SVirtualKeyDef& k, bool now, bool changed) {
    if (k.key != 0) {
        // Codes outside the engine's 256 entries press nothing.
        if (k.key < 1 || k.key > 255) return;
        Apply(_IO_KeyPressed, _IO_KeyDown, _IO_KeyReleased, k.key, now, changed);
    } else {
        if (k.button < 1 || k.button > 5) return;
        Apply(_IO_ButtonPressed, _IO_ButtonDown, _IO_ButtonReleased, k.button - 1, now, changed);
    }
}

// Typed s16 / s32 writes and reads of the saved section.
void Put(IBuffer* buffer, eBuffer_Type type, int32_t value) {
    RValue v;
    InitInt32(v, value);
    buffer->Write(type, &v);
}
bool Get(IBuffer* buffer, eBuffer_Type type, RValue& v, int32_t& value) {
    if (buffer->Read(type, &v) != 0 || v.kind != VALUE_INT32) return false;
    value = v.v32;
    return true;
}

// The slot's fields in section order.
template <class Fn> void ForEachField(SVirtualKeyDef& k, Fn fn) {
    int32_t flags = k.flags, index = k.index;
    fn(eBuffer_S16, flags);
    fn(eBuffer_S16, index);
    k.flags = (int16_t)flags;
    k.index = (int16_t)index;
    for (int32_t* field : {&k.left, &k.top, &k.right, &k.bottom, &k.width, &k.height, &k.reserved[0],
                           &k.reserved[1], &k.key, &k.button})
        fn(eBuffer_S32, *field);
}

} // namespace

void VirtualKeys_Create(int count) {
    VirtualKeys_Free();
    if (count <= 0) return;
    g_pVirtualKeys = static_cast<SVirtualKeyDef*>(
        MemoryManager::Alloc(count * sizeof(SVirtualKeyDef), __FILE__, __LINE__, true));
    g_NumSoftwareKeys = s_capacity = count;
    for (int i = 0; i < count; ++i)
        g_pVirtualKeys[i].index = (int16_t)i;
}

void VirtualKeys_Free() {
    MemoryManager::Free(g_pVirtualKeys);
    g_pVirtualKeys = nullptr;
    g_NumSoftwareKeys = s_capacity = 0;
    g_LastVirtualKeys = 0;
}

SVirtualKeyDef* AllocateVirtualKey() {
    if (g_pVirtualKeys == nullptr) return nullptr;
    for (int i = 0; i < g_NumSoftwareKeys; ++i)
        if (g_pVirtualKeys[i].flags == 0) return &g_pVirtualKeys[i];
    return nullptr;
}

void FreeVirtualKey(SVirtualKeyDef* slot) {
    if (slot != nullptr) slot->flags = 0;
}

void FreeVirtualKey(int index) {
    if (g_pVirtualKeys != nullptr && index >= 0 && index < g_NumSoftwareKeys) g_pVirtualKeys[index].flags = 0;
}

void DeleteAllVirtualKeys() {
    if (g_pVirtualKeys == nullptr) return;
    for (int i = 0; i < g_NumSoftwareKeys; ++i)
        g_pVirtualKeys[i].flags = 0;
}

void ProcessVirtualKeys() {
    if (g_pVirtualKeys == nullptr) return;
    uint32_t touched = 0;
    const int acting = g_NumSoftwareKeys < kActingSlots ? g_NumSoftwareKeys : kActingSlots;
    const float* m = g_ScreenToGUITransform.m;
    for (OvInputEvent& contact : g_InputEvents) {
        if (contact.state >= 0) continue;
        if (g_NumSoftwareKeys > 0) {
            const float x = (float)contact.x, y = (float)contact.y;
            const int gx = (int)(x * m[0] + y * m[4] + m[12]);
            const int gy = (int)(x * m[1] + y * m[5] + m[13]);
            for (int j = 0; j < acting; ++j) {
                const SVirtualKeyDef& k = g_pVirtualKeys[j];
                if ((k.flags & kVirtualKeyActive) && Inside(k, gx, gy)) touched |= 1u << j;
            }
        }
        // The contact is consumed for this poll.
        contact.state = 0;
    }
    const uint32_t changedSet = touched ^ (uint32_t)g_LastVirtualKeys;
    for (int j = 0; j < acting; ++j) {
        const SVirtualKeyDef& k = g_pVirtualKeys[j];
        if (!(k.flags & kVirtualKeyActive)) continue;
        const uint32_t bit = 1u << j;
        ApplyKey(k, (touched & bit) != 0, (changedSet & bit) != 0);
    }
    g_LastVirtualKeys = (int32_t)touched;
}

void VirtualKeys_Render() {
    if (g_pVirtualKeys == nullptr) return;
    int shown = 0;
    for (int i = 0; i < g_NumSoftwareKeys; ++i)
        if (g_pVirtualKeys[i].flags & kVirtualKeyShown) ++shown;
    if (shown == 0) return;

    // Key edges are GUI coordinates; they map onto the application surface's
    // place in the window (letterbox offsets on both sides).
    const float guiW = (float)(g_GUI_Width == -1 ? g_DeviceWidth : g_GUI_Width);
    const float guiH = (float)(g_GUI_Height == -1 ? g_DeviceHeight : g_GUI_Height);
    GraphicsPerf::BeginDebugDraw();
    auto* v = static_cast<SVertex_Float*>(Graphics::AllocVerts(kPrimTriangleList, g_SolidWhiteTexturePtr,
                                                               (int)sizeof(SVertex_Float), shown * 6));
    int ox = 0, oy = 0, right = 0, bottom = 0;
    Get_FullScreenOffset(ox, oy, right, bottom);
    const float spanX = (float)(g_DeviceWidth - 2 * ox), spanY = (float)(g_DeviceHeight - 2 * oy);
    auto X = [&](int edge) { return guiW != 0.0f ? (float)edge / guiW * spanX + (float)ox : (float)ox; };
    auto Y = [&](int edge) { return guiH != 0.0f ? (float)edge / guiH * spanY + (float)oy : (float)oy; };
    for (int i = 0; i < g_NumSoftwareKeys && v != nullptr; ++i) {
        const SVirtualKeyDef& k = g_pVirtualKeys[i];
        if (!(k.flags & kVirtualKeyShown)) continue;
        const float l = X(k.left), t = Y(k.top), r = X(k.right), b = Y(k.bottom);
        const float corners[6][2] = {{l, t}, {r, t}, {r, b}, {r, b}, {l, b}, {l, t}};
        for (const auto& c : corners)
            *v++ = {c[0], c[1], 0.5f, 0xFFFFFFFFu, 0.0f, 0.0f};
    }
    GraphicsPerf::EndDebugDraw();
}

void VirtualKeys_Serialise(IBuffer* buffer) {
    Put(buffer, eBuffer_S32, kSectionMarker);
    Put(buffer, eBuffer_S32, g_NumSoftwareKeys);
    for (int i = 0; i < g_NumSoftwareKeys; ++i)
        ForEachField(g_pVirtualKeys[i], [buffer](eBuffer_Type type, int32_t& v) { Put(buffer, type, v); });
}

bool VirtualKeys_DeSerialise(IBuffer* buffer) {
    RValue v;
    InitUndefined(v);
    int32_t marker = 0, count = 0;
    bool ok = Get(buffer, eBuffer_S32, v, marker) && marker == kSectionMarker;
    if (ok) ok = Get(buffer, eBuffer_S32, v, count);
    if (ok && (count < 0 || count > s_capacity)) {
        dbg_csol.Output("Virtual keys: a saved table of %d slots does not fit the %d slots here\n", count,
                        s_capacity);
        ok = false;
    }
    // Read into a copy first, so that a cut-off section leaves the table as it was.
    SVirtualKeyDef* loaded = nullptr;
    if (ok && count > 0) {
        loaded = static_cast<SVirtualKeyDef*>(
            MemoryManager::Alloc(count * sizeof(SVirtualKeyDef), __FILE__, __LINE__, true));
        for (int i = 0; ok && i < count; ++i)
            ForEachField(loaded[i],
                         [&](eBuffer_Type type, int32_t& field) { ok = ok && Get(buffer, type, v, field); });
        if (!ok) dbg_csol.Output("Virtual keys: the saved table ends before its last slot\n");
    }
    if (ok) {
        for (int i = 0; i < count; ++i)
            g_pVirtualKeys[i] = loaded[i];
        g_NumSoftwareKeys = count;
    }
    MemoryManager::Free(loaded);
    FREE_RValue(&v);
    return ok;
}
