// One frame of the current room: the draw-phase entry Draw_Room, the walk of
// the layers with their elements and draw events, and the legacy drawing of
// rooms without layers.
#include "engine/runner/drawing/room_draw.h"

#include <algorithm>
#include <cstring>

#include "engine/graphics/camera/camera.h"
#include "engine/graphics/camera/camera_manager.h"
#include "engine/graphics/display_state.h"
#include "engine/graphics/draw_primitives.h"
#include "engine/graphics/gl/device.h"
#include "engine/graphics/gl/matrices.h"
#include "engine/graphics/gl/vertex_batcher.h"
#include "engine/graphics/graphics_start.h"
#include "engine/graphics/sprite/sprite.h"
#include "engine/graphics/surfaces.h"
#include "engine/graphics/texture/texture_slots.h"
#include "engine/graphics/views.h"
#include "engine/graphics/window_glue.h"
#include "engine/graphics/world_transform.h"
#include "engine/render/background.h"
#include "engine/render/effects_manager.h"
#include "engine/render/skeleton.h"
#include "engine/runner/drawing/element_draw.h"
#include "engine/runner/drawing/gui_transform.h"
#include "engine/runner/drawing/views_update.h"
#include "engine/runner/frame/room_commands.h"
#include "engine/runner/frame/run_state.h"
#include "engine/runner/frame/runner_frame_services.h"
#include "engine/runner/layers/layer_manager.h"
#include "engine/runner/load/header_chunk.h"
#include "engine/runner/load/script_main.h"
#include "engine/runner/rooms/room.h"
#include "engine/script/code/function_table.h"
#include "engine/script/code/ov_error.h"
#include "engine/script/instance/events.h"
#include "engine/script/instance/instance.h"
#include "engine/script/instance/object_definition.h"
#include "engine/script/object/method_call.h"
#include "engine/script/script_services.h"
#include "engine/script/value/conversions.h"
#include "engine/script/value/ov_rvalue.h"
#include "engine/support/run_globals.h"
#include "engine/support/threads/timing.h"

int32_t g_OldApplicationWidth = 0, g_OldApplicationHeight = 0;
bool g_creatingApplicationSurface = false;
int64_t g_GLSleepTime = 0;

namespace {

constexpr float kNoParticles = -100000000.0f;
constexpr uint32_t kDrawnMask = 0x100013, kDrawnFlags = 0x10;
constexpr uint32_t kDeactivated = 0x2, kNotLive = 0x100001;

bool TakesPart(const CInstance* inst) {
    return (inst->m_Instflags & kDrawnMask) == kDrawnFlags;
}

bool HasEvent(CInstance* inst, int type, int number) {
    return inst->m_pObject != nullptr && inst->m_pObject->HasEventRecursive(type, number);
}

tagOvRECT ExtentsRect() {
    return {g_roomExtents.left, g_roomExtents.top, g_roomExtents.right, g_roomExtents.bottom};
}

void SetExtents(const tagOvRECT* rect) {
    g_roomExtents = {rect->left, rect->top, rect->right, rect->bottom};
    DirtyRoomExtents();
}

float LayerDepth(const CLayer* layer) {
    return CLayerManager::m_ForceDepth ? CLayerManager::m_ForcedDepth : (float)layer->m_depth;
}

// Runs a builtin by name with up to one number argument; nothing when the
// builtin is not registered.
void CallBuiltinByName(const char* name, int argc, int arg) {
    int id = -1;
    if (!Code_Function_Find(name, &id) || id < 0 || id >= FUNCTION_ID_SCRIPT_BASE) return;
    OvRValue value(arg), result;
    OvRValue* args[1] = {&value};
    OvFRL_CallLegacyFunction(nullptr, nullptr, result, argc, id, args);
}

// Runs a clean-up when the scope ends, by return or by exception.
template <typename F> class OnExit {
public:
    explicit OnExit(F f) : m_f(f) {}
    ~OnExit() { m_f(); }
    OnExit(const OnExit&) = delete;
    OnExit& operator=(const OnExit&) = delete;

private:
    F m_f;
};

// One layer of a walk: its effect's "layer_begin", shader, begin script, the
// body, its end script, shader reset and its effect's "layer_end".
template <typename Body> void WithLayer(CLayer* layer, int type, int number, Body&& body) {
    ExecuteEffectFunction(layer, "layer_begin", type, number);
    {
        const int shader = layer->m_shaderID;
        SetLayerShader(shader);
        OnExit reset([shader] { ResetLayerShader(shader); });
        ExecuteLayerScript(layer->m_id, &layer->m_beginScript, type, number);
        body();
        ExecuteLayerScript(layer->m_id, &layer->m_endScript, type, number);
    }
    ExecuteEffectFunction(layer, "layer_end", type, number);
}

// The profiler's node kind of the room drawing's sections.
constexpr int kProfilerEngine = 6;
constexpr int kProfileDrawRoom = 12, kProfileDrawTheRoom = 13;

// Pushes a room-drawing profiler section while profiling; the returned guard
// pops it on every exit.
auto ProfileSection(int id) {
    const bool profiling = g_bProfile;
    if (profiling) g_ScriptServices.profilerPush(kProfilerEngine, id);
    return OnExit([profiling] {
        if (profiling) g_ScriptServices.profilerPop();
    });
}

// The first own instance of an object, or null.
CInstance* FirstOwnInstance(CObjectFr* object) {
    if (object == nullptr || object->m_Instances.m_pFirst == nullptr) return nullptr;
    return object->m_Instances.m_pFirst->m_pObj;
}

// Makes the layer and event current for a layer's script or effect call; the
// returned guard puts the previous ones back.
auto AsCurrentEvent(int32_t layerID, int type, int number) {
    const int32_t object = Current_Object, eventType = Current_Event_Type, eventNumber = Current_Event_Number;
    Current_Object = layerID;
    Current_Event_Type = type;
    Current_Event_Number = number;
    return OnExit([=] {
        Current_Object = object;
        Current_Event_Type = eventType;
        Current_Event_Number = eventNumber;
    });
}

bool IsLive(const CInstance* inst) {
    return inst != nullptr && (inst->m_Instflags & kNotLive) == 0;
}

// The draw-event walk shared by the draw and pre-draw events. setDepth: the
// drawing depth follows the layer; clearFirst: the window is cleared right
// before the first event performed. Returns whether it cleared.
bool DrawEventWalk(tagOvRECT* rect, int type, int number, bool setDepth, bool clearFirst) {
    SetExtents(rect);
    CRoom* room = Run_Room;
    if (room == nullptr) return false;
    bool cleared = false;
    auto perform = [&](CInstance* inst) {
        if (clearFirst && !cleared) {
            GR_Draw_Clear(GR_Window_Get_Color());
            cleared = true;
        }
        Perform_Event(inst, inst, type, number);
    };
    if (room->m_layerList.Empty()) {
        // No object has the event (own or inherited): no instance can run it,
        // and a room without layers has no layer scripts to run either.
        if (obj_numb_event[type][number] < 1) return cleared;
        for (CInstance* inst = room->m_pLastActive; inst != nullptr;) {
            CInstance* prev = inst->m_pPrevInRoom;
            if (TakesPart(inst) && HasEvent(inst, type, number)) perform(inst);
            inst = prev;
        }
        return cleared;
    }
    if (CLayerManager::m_pScriptInstance == nullptr) {
        const int n = obj_numb_event[type][number];
        if (n < 1) return cleared;
        const int32_t* objects = obj_has_event[type][number].indexes;
        if (n > 1) {
            bool any = false;
            for (int k = 0; k < n && !any; ++k)
                any = IsLive(FirstOwnInstance(Object_Data(objects[k])));
            if (!any) return cleared;
        } else {
            CObjectFr* object = Object_Data(objects[0]);
            CInstance* inst = FirstOwnInstance(object);
            if (!IsLive(inst)) return cleared;
            SLinkedListNode* second = object->m_Instances.m_pFirst->m_pNext;
            if (second == nullptr || second->m_pObj == nullptr) {
                CLayer* layer = CLayerManager::GetLayerFromID(room, inst->m_nLayerID);
                if (layer == nullptr || !layer->m_visible) return cleared;
                WithLayer(layer, type, number, [&] {
                    if (!TakesPart(inst) || !HasEvent(inst, type, number)) return;
                    if (setDepth) GR_3D_Set_Depth(LayerDepth(layer));
                    perform(inst);
                });
                return cleared;
            }
        }
    }
    for (CLayer* layer = room->m_layerList.m_pLast; layer != nullptr; layer = layer->m_pPrev) {
        if (!layer->m_visible) continue;
        WithLayer(layer, type, number, [&] {
            if (setDepth) GR_3D_Set_Depth(LayerDepth(layer));
            for (CLayerElementBase* e = layer->m_elements.m_pFirst;
                 e != nullptr && e->m_type == eLayerElementType_Instance;) {
                CLayerElementBase* next = e->m_pNext;
                CInstance* inst = static_cast<CLayerInstanceElement*>(e)->m_pInstance;
                if (inst != nullptr) {
                    if ((inst->m_Instflags & kDeactivated) != 0) break;
                    if (TakesPart(inst) && HasEvent(inst, type, number)) perform(inst);
                }
                e = next;
            }
        });
    }
    return cleared;
}

// The instance drawn by its draw event when its object has one, else by its
// sprite.
void DrawInstance(CInstance* inst) {
    if (HasEvent(inst, 8, 0)) {
        CSkeletonSprite::ms_drawInstance = inst;
        OnExit clear([] { CSkeletonSprite::ms_drawInstance = nullptr; });
        Perform_Event(inst, inst, 8, 0);
        return;
    }
    if (!Sprite_Exists(inst->i_spriteindex)) return;
    CSprite* sprite = Sprite_Data(inst->i_spriteindex);
    if ((inst->m_Instflags & 0x4000) != 0)
        sprite->DrawSimple(inst);
    else
        sprite->Draw(inst);
}

// The next drawn instance from inst towards the head of m_active (inst
// included), or null.
CInstance* DrawnFrom(CInstance* inst) {
    while (inst != nullptr && !TakesPart(inst))
        inst = inst->m_pPrevInRoom;
    return inst;
}

// The next visible legacy tile from index i, or -1.
int VisibleTileFrom(const CRoom* room, int i) {
    while (i < room->m_numTiles && !room->m_tiles[i].visible)
        ++i;
    return i < room->m_numTiles ? i : -1;
}

void DrawTile(const RTile& tile, const tagOvRECT* rect) {
    CBackground* background = Background_Data(tile.index);
    if (background == nullptr) return;
    const float x2 = tile.x + (float)tile.width * tile.xscale, y2 = tile.y + (float)tile.height * tile.yscale;
    const float left = std::min(tile.x, x2), right = std::max(tile.x, x2);
    const float top = std::min(tile.y, y2), bottom = std::max(tile.y, y2);
    if (right < rect->left || left > rect->right || bottom < rect->top || top > rect->bottom) return;
    background->DrawPart((float)tile.left, (float)tile.top, (float)tile.width, (float)tile.height, tile.x,
                         tile.y, tile.xscale, tile.yscale, tile.blend, tile.alpha);
}

// The legacy merge of instances (deepest first), visible tiles (sorted
// deepest first) and particle depths (largest first): ties go to the
// instance against a tile or particles, and to particles against a tile.
void DrawLegacyItems(tagOvRECT* rect, bool tiles, bool particles, bool setDepth) {
    CRoom* room = Run_Room;
    CInstance* inst = DrawnFrom(room->m_pLastActive);
    int tile = tiles ? VisibleTileFrom(room, 0) : -1;
    float p = particles ? g_RunnerFrameServices.particleSystemLargestDepth() : kNoParticles;
    auto depthFor = [&](float depth) {
        if (setDepth) GR_3D_Set_Depth(std::min(depth, 11000.0f));
    };
    for (;;) {
        const bool hasP = p > kNoParticles, hasT = tile >= 0;
        if (inst == nullptr && !hasP && !hasT) break;
        const float tileDepth = hasT ? room->m_tiles[tile].depth : 0.0f;
        enum { kInstance, kTile, kParticles } pick;
        if (inst != nullptr && hasP && p > inst->i_depth)
            pick = !hasT || p >= tileDepth ? kParticles : (tileDepth > inst->i_depth ? kTile : kInstance);
        else if (inst != nullptr)
            pick = hasT && tileDepth > inst->i_depth ? kTile : kInstance;
        else
            pick = hasP && (!hasT || p >= tileDepth) ? kParticles : kTile;
        if (pick == kParticles) {
            depthFor(p);
            g_RunnerFrameServices.particleSystemDrawDepth(p);
            p = g_RunnerFrameServices.particleSystemNextDepth(p);
        } else if (pick == kTile) {
            depthFor(tileDepth);
            DrawTile(room->m_tiles[tile], rect);
            tile = VisibleTileFrom(room, tile + 1);
        } else {
            depthFor(inst->i_depth);
            CInstance* prev = inst->m_pPrevInRoom;
            DrawInstance(inst);
            inst = DrawnFrom(prev);
        }
    }
}

void DrawLegacyBackgrounds(const tagOvRECT* rect, bool foreground) {
    for (const CBackFr& b : Run_Room->m_Backgrounds) {
        if (!b.m_visible || b.m_foreground != foreground) continue;
        CBackground* background = Background_Data(b.m_index);
        if (background == nullptr) continue;
        background->DrawTiled(b.m_x, b.m_y, b.m_xscale, b.m_yscale, b.m_htiled, b.m_vtiled, rect->left,
                              rect->top, rect->right - rect->left, rect->bottom - rect->top, b.m_blend,
                              b.m_alpha);
    }
}

void TimedClear(unsigned colour, int flags) {
    const int64_t start = Timing_Time();
    Graphics::Clear(colour, 1.0f, 0, flags);
    g_GLSleepTime += Timing_Time() - start;
}

void TimedResetTarget() {
    const int64_t start = Timing_Time();
    OvFRL_surface_reset_target();
    g_GLSleepTime += Timing_Time() - start;
}

// Prepares the application surface for the frame (or gives it up when the
// script turned it off).
void PrepareApplicationSurface() {
    if (g_AppSurfaceEnabled) {
        if (!g_bUsingAppSurface && g_OldApplicationWidth > 0 && g_OldApplicationHeight > 0) {
            g_ApplicationWidth = g_OldApplicationWidth;
            g_ApplicationHeight = g_OldApplicationHeight;
        }
        if (g_ApplicationSurface < 0 || !GR_Surface_Exists(g_ApplicationSurface)) {
            // A size never set falls back to the window's region rather than
            // asking for a surface of no size every frame.
            if (g_ApplicationWidth < 1 || g_ApplicationHeight < 1) {
                g_ApplicationWidth = GR_Window_Get_Region_Width();
                g_ApplicationHeight = GR_Window_Get_Region_Height();
            }
            g_creatingApplicationSurface = true;
            const int id = GR_Surface_Create(g_ApplicationWidth, g_ApplicationHeight, -1);
            g_creatingApplicationSurface = false;
            g_ApplicationSurface = id >= 0 ? id : kNoApplicationSurface;
            if (id >= 0) GR_D3D_Set_Region(g_ApplicationWidth, g_ApplicationHeight);
        }
        if (g_NewApplicationSize) {
            g_NewApplicationSize = false;
            if (GR_Surface_Resize(g_ApplicationSurface, g_NewApplicationWidth, g_NewApplicationHeight)) {
                g_ApplicationWidth = g_NewApplicationWidth;
                g_ApplicationHeight = g_NewApplicationHeight;
            }
        }
    } else {
        g_ApplicationWidth = g_DeviceWidth;
        g_ApplicationHeight = g_DeviceHeight;
        if (g_ApplicationSurface != kNoApplicationSurface && GR_Surface_Exists(g_ApplicationSurface))
            GR_Surface_Free(g_ApplicationSurface, true);
        g_ApplicationSurface = kNoApplicationSurface;
    }
    // Without a surface (it could not be made) the frame draws to the window.
    g_bUsingAppSurface = g_AppSurfaceEnabled && g_ApplicationSurface != kNoApplicationSurface;
}

// Points the drawing at a world rectangle: the default camera in the newer
// mode, the view area in the older one.
void SetWorldArea(float x, float y, float w, float h) {
    if (g_isTarsel) {
        UpdateDefaultCamera(x, y, w, h, 0.0f);
    } else {
        GR_D3D_Set_View_Area(x, y, w, h, 0.0f);
    }
}

void DrawView(CRoom* room, int i) {
    CViewFr& view = room->m_Views[i];
    g_CurrViewSurfaceTexture = nullptr;
    const bool toSurface = view.m_surfaceID != -1 && GR_Surface_Exists(view.m_surfaceID);
    if (toSurface) {
        Graphics::Flush();
        if (g_isTarsel) g_CM.SetActiveCamera(view.m_cameraID);
        OvFRL_surface_set_target(view.m_surfaceID);
        g_CurrViewSurfaceTexture = GR_Texture_Get_NoLoad(GR_Surface_Get_Texture(view.m_surfaceID));
        GR_D3D_Set_View_Port(0, 0, GR_Surface_Get_Width(view.m_surfaceID),
                             GR_Surface_Get_Height(view.m_surfaceID));
    } else {
        GR_D3D_Set_View_Port(OvTruncToInt32((double)view.m_xport * g_DisplayScaleX),
                             OvTruncToInt32((double)view.m_yport * g_DisplayScaleY),
                             OvTruncToInt32((double)view.m_wport * g_DisplayScaleX),
                             OvTruncToInt32((double)view.m_hport * g_DisplayScaleY));
    }
    if (g_isTarsel) {
        if (CCamera* camera = g_CM.SetActiveCamera(view.m_cameraID)) {
            camera->Begin();
            // Its begin script may have destroyed it.
            if ((camera = g_CM.GetCamera(view.m_cameraID)) != nullptr) camera->ApplyMatrices();
        }
    } else {
        GR_D3D_Set_View_Area(view.m_xview, view.m_yview, view.m_wview, view.m_hview, view.m_angle);
    }
    tagOvRECT rect = ExtentsRect();
    DrawTheRoom(&rect);
    if (g_isTarsel) {
        if (CCamera* camera = g_CM.SetActiveCamera(view.m_cameraID)) camera->End();
        g_CM.SetActiveCamera(-1);
    }
    if (toSurface) {
        g_CurrViewSurfaceTexture = nullptr;
        OvFRL_surface_reset_target();
    }
}

// What Draw_Room changes and puts back on every exit: the surface stack
// depth, the current view, the GUI zone, the display scales, the world
// matrix and the sprite culling switch.
struct FrameState {
    int stackDepth = StackSP;
    float scaleX = g_DisplayScaleX, scaleY = g_DisplayScaleY;
    bool ignoreCull = CSprite::ms_ignoreCull;
    ovMatrix world = Graphics::m_CurrentMatrix[eMatrixWorld];
    bool inView = false; // a view's camera may be active

    void SaveScales() {
        scaleX = g_DisplayScaleX;
        scaleY = g_DisplayScaleY;
    }
    void RestoreScales() const {
        g_DisplayScaleX = scaleX;
        g_DisplayScaleY = scaleY;
    }
    // After a script error: everything back as the frame found it.
    void Unwind() const {
        while (StackSP > stackDepth && OvFRL_surface_reset_target()) {
        }
        if (g_isTarsel && inView) g_CM.SetActiveCamera(-1);
        RestoreScales();
        Current_View = 0;
        g_CurrViewSurfaceTexture = nullptr;
        g_InGUI_Zone = false;
        CSprite::ms_ignoreCull = ignoreCull;
        CSkeletonSprite::ms_drawInstance = nullptr;
        if (std::memcmp(&world, &Graphics::m_CurrentMatrix[eMatrixWorld], sizeof world) != 0)
            Graphics::SetMatrix(eMatrixWorld, world.m);
    }
};

void DrawCursor() {
    if (!Sprite_Exists(Cursor_Sprite)) return;
    ovMatrix view = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
    view.m[12] = (float)-g_DeviceWidth / 2.0f;
    view.m[13] = (float)-g_DeviceHeight / 2.0f;
    view.m[14] = 16000.0f;
    Graphics::SetMatrix(eMatrixView, view.m);
    const bool ignoreCull = CSprite::ms_ignoreCull;
    CSprite::ms_ignoreCull = true;
    Sprite_Data(Cursor_Sprite)
        ->Draw((float)Cursor_Subimage, (float)g_MousePosX[0], (float)g_MousePosY[0], 1.0f, 1.0f, 0.0f,
               0xFFFFFF, 1.0f);
    CSprite::ms_ignoreCull = ignoreCull;
}

void DrawRoomFrame(CRoom* room, FrameState& state) {
    PrepareApplicationSurface();
    GR_D3D_Set_View_Port(0, 0, g_DeviceWidth, g_DeviceHeight);
    SetWorldArea(0.0f, 0.0f, (float)g_DeviceWidth, (float)g_DeviceHeight);
    g_DisplayScaleX = g_DisplayScaleY = 1.0f;

    tagOvRECT rect = {0.0f, 0.0f, (float)g_DeviceWidth, (float)g_DeviceHeight};
    const bool cleared = ExecutePreDrawEvent(&rect, 8, 76, room->m_clearDisplayBuffer);
    bool deferredClear = false;
    if (room->m_clearDisplayBuffer && !cleared) {
        if (g_bUsingAppSurface)
            deferredClear = true;
        else
            GR_Draw_Clear(GR_Window_Get_Color());
    }
    if (g_bUsingAppSurface) OvFRL_surface_set_target_ext(0, g_ApplicationSurface);

    UpdateViews();
    if (room->m_layerList.Empty()) room->SortTiles();
    g_CurrViewSurfaceTexture = nullptr;

    if (room->m_enableViews) {
        if (room->m_clearViewBackground) GR_Draw_Clear(GR_Window_Get_Color());
        for (int i = 0; i < ROOM_NUM_VIEWS; ++i) {
            Current_View = i;
            if (!room->m_Views[i].m_visible) continue;
            state.SaveScales();
            state.inView = true;
            DrawView(room, i);
            state.inView = false;
            state.RestoreScales();
        }
        Graphics::Flush();
    } else {
        Current_View = 0;
        Graphics::Flush();
        GR_D3D_Set_View_Port(0, 0, g_ApplicationWidth, g_ApplicationHeight);
        SetWorldArea(0.0f, 0.0f, (float)room->m_width, (float)room->m_height);
        tagOvRECT roomRect = ExtentsRect();
        DrawTheRoom(&roomRect);
    }
    Current_View = 0;
    if (g_bUsingAppSurface) TimedResetTarget();

    rect = {0.0f, 0.0f, (float)g_DeviceWidth, (float)g_DeviceHeight};
    GR_D3D_Set_View_Port(0, 0, g_DeviceWidth, g_DeviceHeight);
    GR_D3D_Set_View_Area(0.0f, 0.0f, (float)g_DeviceWidth, (float)g_DeviceHeight, 0.0f);
    state.SaveScales();
    g_DisplayScaleX = g_DisplayScaleY = 1.0f;
    if (deferredClear) GR_Draw_Clear(GR_Window_Get_Color());
    ExecuteDrawEvent(&rect, 8, 77);
    if (StackSP > state.stackDepth) {
        OvErrorC("Unbalanced surface stack. You MUST use surface_reset_target() for each set.");
        state.Unwind();
        return;
    }
    state.RestoreScales();
    if (g_isTarsel) GR_3D_Set_Depth(0.0f);
    if (g_Application_Surface_Autodraw && g_bUsingAppSurface)
        RenderSurface_AspectAdjusted(g_ApplicationSurface, 0, 0, g_DeviceWidth, g_DeviceHeight,
                                     g_KeepAspectRatio, true);

    g_InGUI_Zone = true;
    SetGuiView();
    tagOvRECT gui = ExtentsRect();
    ExecuteDrawEvent(&gui, 8, 74);
    ExecuteDrawEvent(&gui, 8, 64);
    ExecuteDrawEvent(&gui, 8, 75);
    g_InGUI_Zone = false;
    DrawCursor();
    Current_View = 0;
}

} // namespace

void SetLayerShader(int shader) {
    if (shader != -1) CallBuiltinByName("shader_set", 1, shader);
}

void ResetLayerShader(int shader) {
    if (shader != -1) CallBuiltinByName("shader_reset", 0, 0);
}

void ExecuteEffectFunction(CLayer* layer, const char* name, int type, int number) {
    if (!layer->m_effectEnabled) return;
    OvObjectBase* effect = g_EffectsManager.GetEffectFromRValue(&layer->m_effect);
    if (effect == nullptr) return;
    auto restore = AsCurrentEvent(layer->m_id, type, number);
    RValue id;
    InitInt32(id, layer->m_id);
    CallObjectFunc(effect, name, 1, &id);
}

void ExecuteLayerScript(int layerID, RValue* script, int type, int number) {
    if (script == nullptr) return;
    const uint32_t kind = KindOf(*script);
    if (kind == VALUE_UNDEFINED || kind == VALUE_UNSET) return;
    auto restore = AsCurrentEvent(layerID, type, number);
    if (kind == VALUE_OBJECT) {
        RValue result, callee = *script;
        InitUndefined(result);
        Call_RValue(g_CM.GetScriptInstance(), &result, &callee, 0, nullptr);
        FREE_RValue(&result);
        return;
    }
    const int id = INT32_RValue(script);
    if (id == -1) return;
    CInstance*& self = CLayerManager::m_pScriptInstance;
    if (self == nullptr) self = new CInstance(0.0f, 0.0f, 0, g_DummyObjectIndex, false);
    // The instance is "on" the layer for the call only.
    CInstance* inst = self;
    inst->m_Instflags |= 0x400u;
    inst->m_nLayerID = layerID;
    RValue result;
    InitUndefined(result);
    OnExit release([inst, &result] {
        inst->m_Instflags &= ~0x400u;
        inst->m_nLayerID = -1;
        FREE_RValue(&result);
    });
    Script_Perform(id, self, self, 0, &result, nullptr);
}

void ExecuteDrawEvent(tagOvRECT* rect, int type, int number) {
    DrawEventWalk(rect, type, number, true, false);
}

bool ExecutePreDrawEvent(tagOvRECT* rect, int type, int number, bool clearFirst) {
    return DrawEventWalk(rect, type, number, false, clearFirst);
}

void DrawRoomLayers(tagOvRECT* rect) {
    CRoom* room = Run_Room;
    for (CLayer* layer = room->m_layerList.m_pLast; layer != nullptr; layer = layer->m_pPrev) {
        if (!layer->m_visible) continue;
        GR_3D_Set_Depth(LayerDepth(layer));
        WithLayer(layer, 8, 0, [&] {
            for (CLayerElementBase* e = layer->m_elements.m_pFirst; e != nullptr;) {
                CLayerElementBase* next = e->m_pNext;
                switch (e->m_type) {
                case eLayerElementType_Background:
                    DrawLayerBackgroundElement(rect, layer, static_cast<CLayerBackgroundElement*>(e));
                    break;
                case eLayerElementType_Instance: {
                    auto* element = static_cast<CLayerInstanceElement*>(e);
                    // Deactivated instances are kept at the end of the list.
                    if (element->m_pInstance != nullptr &&
                        (element->m_pInstance->m_Instflags & kDeactivated) != 0)
                        return;
                    if (DrawLayerInstanceElement(rect, layer, element)) return;
                    break;
                }
                case eLayerElementType_OldTilemap:
                    DrawLayerOldTilemapElement(rect, layer, static_cast<CLayerOldTilemapElement*>(e));
                    break;
                case eLayerElementType_Sprite:
                    DrawLayerSpriteElement(rect, layer, static_cast<CLayerSpriteElement*>(e));
                    break;
                case eLayerElementType_Tilemap:
                    DrawLayerTilemapElement(rect, layer, static_cast<CLayerTilemapElement*>(e), 0.0f, 0.0f,
                                            GR_Depth);
                    break;
                case eLayerElementType_ParticleSystem:
                    DrawLayerParticleElement(rect, layer, static_cast<CLayerParticleElement*>(e));
                    break;
                case eLayerElementType_Tile:
                    DrawLayerTileElement(rect, layer, static_cast<CLayerTileElement*>(e));
                    break;
                case eLayerElementType_Sequence:
                    DrawLayerSequenceElement(rect, layer, static_cast<CLayerSequenceElement*>(e));
                    break;
                default:
                    break;
                }
                e = next;
            }
        });
    }
    Graphics::Flush();
}

void DoSlowDrawRoom(tagOvRECT* rect) {
    DrawLegacyItems(rect, true, true, true);
    Graphics::Flush();
}

void DrawInstancesParticlesOnly(tagOvRECT* rect) {
    DrawLegacyItems(rect, false, true, false);
}

void DrawInstancesOnly(tagOvRECT* rect) {
    DrawLegacyItems(rect, false, false, false);
}

void DrawTheRoom(tagOvRECT* rect) {
    auto section = ProfileSection(kProfileDrawTheRoom);
    CRoom* room = Run_Room;
    SetExtents(rect);
    if (room->m_showColour)
        TimedClear(room->m_colour | 0xFF000000u, 7);
    else if (room->m_clearDisplayBuffer)
        TimedClear(0, 6);
    ExecuteDrawEvent(rect, 8, 72);
    if (!room->m_layerList.Empty()) {
        DrawRoomLayers(rect);
    } else {
        GR_3D_Set_Depth(12000.0f);
        DrawLegacyBackgrounds(rect, false);
        if (room->m_numTiles != 0)
            DoSlowDrawRoom(rect);
        else if (room->m_pFirstActive != nullptr &&
                 g_RunnerFrameServices.particleSystemLargestDepth() > -1000000000.0f)
            DrawInstancesParticlesOnly(rect);
        else if (room->m_pFirstActive != nullptr)
            DrawInstancesOnly(rect);
        else
            DoSlowDrawRoom(rect);
        GR_3D_Set_Depth(-12000.0f);
        DrawLegacyBackgrounds(rect, true);
        GR_3D_Set_Depth(-13000.0f);
    }
    ExecuteDrawEvent(rect, 8, 73);
}

void Draw_Room() {
    CRoom* room = Run_Room;
    if (room == nullptr) return;
    auto section = ProfileSection(kProfileDrawRoom);
    FrameState state;
    try {
        DrawRoomFrame(room, state);
    } catch (...) {
        state.Unwind();
        throw;
    }
}

void RoomDraw_Reset() {
    g_OldApplicationWidth = g_OldApplicationHeight = 0;
    g_creatingApplicationSurface = false;
    g_GLSleepTime = 0;
}
