// Layer builtins: look-up by name, id and depth, creation and destruction,
// position, speed, visibility, scripts and shader, the target room, the
// layer list, depth changes and the forced drawing depth.
#include <cstdio>
#include <vector>

#include "engine/runner/layer_builtins/layer_builtin_common.h"
#include "engine/runner/layer_builtins/layer_builtins.h"
#include "engine/runner/rooms/instance_change_lists.h"
#include "engine/runner/rooms/room.h"
#include "engine/script/code/ov_error.h"
#include "engine/script/instance/instance.h"
#include "engine/script/value/conversions.h"
#include "engine/script/value/ref_string.h"
#include "engine/script/value/rvalue.h"
#include "engine/script/value/script_array.h"
#include "engine/support/console.h"

namespace {

// How a builtin that takes a layer as its first argument starts and fails.
struct LayerCall {
    const char* name;
    int count;                          // arguments it needs exactly
    double fallback = -1.0;             // default result
    const char* missing = nullptr;      // console line for an unknown layer; null: silent
    bool missingWithoutRoom = false;    // that line is also written when there is no room
    const char* countMessage = nullptr; // null: "<name>() - wrong number of arguments"
};

// Sets the default result, checks the count, takes the target room and finds
// the layer of argument 0. Null when the builtin ends there.
CLayer* LayerOfCall(const LayerCall& call, RValue& result, int argc, RValue* args,
                    CRoom** outRoom = nullptr) {
    SetReal(result, call.fallback);
    if (!LayerArgsExactly(argc, call.count, call.name, call.countMessage)) return nullptr;
    CRoom* room = LayerTargetRoom();
    if (outRoom != nullptr) *outRoom = room;
    CLayer* layer = room != nullptr ? LayerFromArg(room, args[0]) : nullptr;
    if (layer == nullptr && call.missing != nullptr && (room != nullptr || call.missingWithoutRoom))
        dbg_csol.Output("%s", call.missing);
    return layer;
}

// The result becomes a new array of the ids.
void SetIdArray(RValue& result, const std::vector<int>& ids) {
    RefDynamicArrayOfRValue* array = ARRAY_RefAlloc();
    Array_SetOwner(array);
    SetArray(result, array);
    if (ids.empty() || !Array_SetLength(array, static_cast<int>(ids.size()))) return;
    for (size_t i = 0; i < ids.size(); ++i)
        InitReal(*Array_GetEntry(array, static_cast<int>(i)), ids[i]);
}

// Stores the script; a method or a script index needs the instance layer
// scripts run as.
void SetLayerScriptFromArg(CLayer* layer, const RValue& script, bool begin) {
    if (begin)
        layer->SetBeginScript(script);
    else
        layer->SetEndScript(script);
    if (LayerScriptIsSet(begin ? layer->m_beginScript : layer->m_endScript))
        CLayerManager::EnsureScriptInstance();
}

void CopyScriptTo(RValue& result, const RValue& script) {
    FREE_RValue(&result);
    COPY_RValue(&result, &script);
}

} // namespace

void F_LayerGetId(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, -1.0);
    if (!LayerArgsExactly(argc, 1, "layer_get_id")) return;
    CRoom* room = LayerTargetRoom();
    if (room == nullptr) return;
    // Always a name, even when the argument is a number.
    if (CLayer* layer = CLayerManager::GetLayerFromName(room, OvGetString(args, 0)))
        SetReal(result, layer->m_id);
}

void F_LayerGetIdAtDepth(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetIdArray(result, {-1});
    CRoom* room = LayerTargetRoom();
    if (room == nullptr) return;
    if (!LayerArgsExactly(argc, 1, "layer_get_id_at_depth",
                          "layer_get_id_at_depth() - takes a single argument"))
        return;
    const int depth = OvGetInt32(args, 0);
    std::vector<int> ids;
    for (CLayer* layer = room->m_layerList.m_pFirst; layer != nullptr; layer = layer->m_pNext)
        if (layer->m_depth == depth && !layer->m_dynamic) ids.push_back(layer->m_id);
    if (!ids.empty()) SetIdArray(result, ids);
}

void F_LayerGetDepth(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    static const LayerCall kCall{"layer_get_depth", 1, -1.0,
                                 "layer_get_depth() - layer not found in current room\n", true};
    if (CLayer* layer = LayerOfCall(kCall, result, argc, args)) SetReal(result, layer->m_depth);
}

void F_LayerCreate(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, -1.0);
    if (argc < 1) {
        OvError("layer_create() - must have at least 1 argument");
        return;
    }
    const int depth = OvGetInt32(args, 0);
    const char* name = argc >= 2 ? OvGetString(args, 1) : nullptr;
    // Before the first room there is nowhere to put a layer: that is a failed
    // creation, not a layer nobody holds.
    CRoom* room = LayerTargetRoom();
    CLayer* layer = room != nullptr ? CLayerManager::AddLayer(room, depth, name) : nullptr;
    if (layer == nullptr) {
        OvError("layer_create() - can't create layer");
        return;
    }
    if (name == nullptr) {
        char generated[16];
        snprintf(generated, sizeof generated, "%s_%x", "_layer", static_cast<unsigned>(layer->m_id));
        CLayerManager::RenameLayer(layer, generated);
    }
    SetReal(result, layer->m_id);
}

void F_LayerDestroy(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    static const LayerCall kCall{"layer_destroy", 1, -1.0,
                                 "layer_destroy() - layer not found in current room\n", true};
    CRoom* room = nullptr;
    if (CLayer* layer = LayerOfCall(kCall, result, argc, args, &room))
        CLayerManager::RemoveLayer(room, layer->m_id, false);
}

void F_LayerSetVisible(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    static const LayerCall kCall{"layer_set_visible", 2, -1.0,
                                 "layer_set_visible() - could not find specified layer in current room\n",
                                 true};
    if (CLayer* layer = LayerOfCall(kCall, result, argc, args)) layer->m_visible = OvGetBool(args, 1);
}

void F_LayerGetVisible(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    static const LayerCall kCall{"layer_get_visible", 1, 0.0,
                                 "layer_get_visible() - could not find specified layer in current room\n",
                                 true};
    if (CLayer* layer = LayerOfCall(kCall, result, argc, args)) SetReal(result, layer->m_visible ? 1.0 : 0.0);
}

void F_LayerExists(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    static const LayerCall kCall{"layer_exists", 1, 0.0};
    if (LayerOfCall(kCall, result, argc, args) != nullptr) SetReal(result, 1.0);
}

// The float fields: setter (-1, silent) and getter (default 0, silent).
#define LAYER_FLOAT_FIELDS(X)                                                                                \
    X(F_LayerX, "layer_x", F_LayerGetX, "layer_get_x", m_xoffset)                                            \
    X(F_LayerY, "layer_y", F_LayerGetY, "layer_get_y", m_yoffset)                                            \
    X(F_LayerHspeed, "layer_hspeed", F_LayerGetHspeed, "layer_get_hspeed", m_hspeed)                         \
    X(F_LayerVspeed, "layer_vspeed", F_LayerGetVspeed, "layer_get_vspeed", m_vspeed)

#define LAYER_FLOAT_FIELD_BUILTINS(setter, setName, getter, getName, field)                                  \
    void setter(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {                            \
        if (CLayer* layer = LayerOfCall({setName, 2}, result, argc, args))                                   \
            layer->field = OvGetFloat(args, 1);                                                              \
    }                                                                                                        \
    void getter(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {                            \
        if (CLayer* layer = LayerOfCall({getName, 1, 0.0}, result, argc, args))                              \
            SetReal(result, layer->field);                                                                   \
    }
LAYER_FLOAT_FIELDS(LAYER_FLOAT_FIELD_BUILTINS)
#undef LAYER_FLOAT_FIELD_BUILTINS
#undef LAYER_FLOAT_FIELDS

void F_LayerScriptBegin(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    static const LayerCall kCall{"layer_script_begin", 2};
    if (CLayer* layer = LayerOfCall(kCall, result, argc, args)) SetLayerScriptFromArg(layer, args[1], true);
}

void F_LayerScriptEnd(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    static const LayerCall kCall{"layer_script_end", 2};
    if (CLayer* layer = LayerOfCall(kCall, result, argc, args)) SetLayerScriptFromArg(layer, args[1], false);
}

void F_LayerShader(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    static const LayerCall kCall{"layer_shader", 2};
    if (CLayer* layer = LayerOfCall(kCall, result, argc, args)) layer->m_shaderID = OvGetInt32(args, 1);
}

void F_LayerGetScriptBegin(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    static const LayerCall kCall{"layer_get_script_begin", 1};
    if (CLayer* layer = LayerOfCall(kCall, result, argc, args)) CopyScriptTo(result, layer->m_beginScript);
}

void F_LayerGetScriptEnd(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    static const LayerCall kCall{"layer_get_script_end", 1};
    if (CLayer* layer = LayerOfCall(kCall, result, argc, args)) CopyScriptTo(result, layer->m_endScript);
}

void F_LayerGetShader(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    static const LayerCall kCall{"layer_get_shader", 1};
    if (CLayer* layer = LayerOfCall(kCall, result, argc, args)) SetReal(result, layer->m_shaderID);
}

void F_LayerSetTargetRoom(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    // Extra arguments are ignored; a missing one is an error rather than a
    // read past the arguments.
    if (argc < 1) {
        OvError("layer_set_target_room() - wrong number of arguments");
        return;
    }
    CLayerManager::m_nTargetRoom = OvGetInt32(args, 0);
}

void F_LayerGetTargetRoom(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetReal(result, CLayerManager::m_nTargetRoom);
}

void F_LayerResetTargetRoom(RValue&, CInstance*, CInstance*, int, RValue*) {
    CLayerManager::m_nTargetRoom = -1;
}

void F_LayerGetAll(RValue& result, CInstance*, CInstance*, int argc, RValue*) {
    SetReal(result, -1.0);
    if (argc != 0) {
        OvError("layer_get_all() - doesn't take any arguments");
        return;
    }
    CRoom* room = LayerTargetRoom();
    if (room == nullptr) return;
    std::vector<int> ids;
    for (CLayer* layer = room->m_layerList.m_pFirst; layer != nullptr; layer = layer->m_pNext)
        if (!layer->m_dynamic) ids.push_back(layer->m_id);
    SetIdArray(result, ids);
}

void F_LayerGetName(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    static const LayerCall kCall{"layer_get_name", 1,     -1.0,
                                 nullptr,          false, "layer_get_name() - takes a layer name or ID"};
    if (CLayer* layer = LayerOfCall(kCall, result, argc, args))
        OvSetString(&result, layer->m_pName != nullptr ? layer->m_pName : "");
}

void F_LayerDepth(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    static const LayerCall kCall{"layer_depth", 2,
                                 -1.0,          "layer_depth() - can't find specified layer\n",
                                 false,         "layer_depth() - wrong number of parameters"};
    CRoom* room = nullptr;
    CLayer* layer = LayerOfCall(kCall, result, argc, args, &room);
    if (layer == nullptr) return;
    const int depth = OvGetInt32(args, 1);
    if (depth == layer->m_depth) return;
    CLayerManager::ChangeLayerDepth(room, layer, depth, false);
    // The instances on the layer follow it; the step's depth pass re-sorts them.
    for (CLayerElementBase* e = layer->m_elements.m_pFirst; e != nullptr; e = e->m_pNext) {
        if (e->m_type != eLayerElementType_Instance) continue;
        CInstance* inst = static_cast<CLayerInstanceElement*>(e)->m_pInstance;
        if (inst == nullptr) continue;
        inst->i_depth = static_cast<float>(depth);
        g_InstanceChangeDepth.AddUnique(inst);
    }
}

void F_LayerForceDrawDepth(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    if (!LayerArgsExactly(argc, 2, "layer_force_draw_depth",
                          "layer_force_draw_depth() - takes two parameters"))
        return;
    CLayerManager::m_ForceDepth = OvGetBool(args, 0);
    CLayerManager::SetForcedDepth(static_cast<float>(OvGetInt32(args, 1)));
}

void F_LayerIsDrawDepthForced(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetReal(result, CLayerManager::m_ForceDepth ? 1.0 : 0.0);
}

void F_LayerGetForcedDepth(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetReal(result, CLayerManager::m_ForcedDepth);
}
