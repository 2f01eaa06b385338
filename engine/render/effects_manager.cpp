// The layer-effects manager: definitions, instances, room set-up, stepping
// and the temporary-surface pool.
#include "engine/render/effects_manager.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/graphics/surfaces.h"
#include "engine/render/asset_load.h"
#include "engine/render/effect_instance.h"
#include "engine/render/shader_table.h"
#include "engine/runner/layers/layer_manager.h"
#include "engine/runner/load/game_data.h"
#include "engine/runner/load/script_main.h"
#include "engine/runner/rooms/room.h"
#include "engine/runner/rooms/room_table.h"
#include "engine/script/code/globals.h"
#include "engine/script/instance/instance.h"
#include "engine/script/instance/object_definition.h"
#include "engine/script/object/global_roots.h"
#include "engine/script/object/method_call.h"
#include "engine/script/object/object_builtins.h"
#include "engine/script/object/object_model.h"
#include "engine/script/value/conversions.h"
#include "engine/support/console.h"

EffectsManager g_EffectsManager;

namespace {

int32_t s_effectID = 0;

void EffectsInfoDeleter(char** key, EffectInfo** info) {
    free(*key);
    delete *info;
}

bool StartsWith(const char* text, const char* prefix) {
    return strncmp(text, prefix, strlen(prefix)) == 0;
}

bool IsEffectInstanceValue(const RValue* value) {
    return value != nullptr && KindOf(*value) == VALUE_OBJECT && value->pObj != nullptr &&
           value->pObj->m_kind == EFFECTINSTANCE_OBJECT_KIND;
}

EffectInstance* InstanceOf(const RValue& value) {
    return IsEffectInstanceValue(&value) ? static_cast<EffectInstance*>(value.pObj) : nullptr;
}

void SetFrAffectsSingleLayerOnly(EffectInstance* fx, bool single) {
    if (fx->m_pHost != nullptr) fx->m_pHost->Add("frAffectsSingleLayerOnly", (int)(single ? 1 : 0), 7);
}

void SetLayerEffectValue(CLayer* layer, EffectInstance* fx) {
    RValue v;
    InitObject(v, fx);
    layer->SetEffect(v);
}

// The host of an effect's struct: built by its constructor script as with
// `new`, with the owner instance as self and the script id as argument.
OvObjectBase* ConstructEffectStruct(const char* script, CInstance* owner) {
    const int id = Script_Find_Id(script);
    if (id < 0) return nullptr;
    RValue args[2], made;
    InitReal(args[0], id);
    InitReal(args[1], id);
    InitUndefined(made);
    F_JSNewFRLObject(made, owner, owner, 2, args);
    if (KindOf(made) != VALUE_OBJECT || made.pObj == nullptr) return nullptr;
    OvObjectBase* host = made.pObj;
    host->Add("@@Dispose@@", JS_SetupFunction(F_Effect_dispose, 0, false), 6);
    return host;
}

} // namespace

int32_t GetNextEffectID() {
    s_effectID = s_effectID == INT32_MAX ? 0 : s_effectID + 1;
    return s_effectID;
}

EffectsManager::EffectsManager() {
    m_effectInfoMap.m_deleter = EffectsInfoDeleter;
}

EffectsManager::~EffectsManager() {
    for (int i = 0; i < m_effectInfoMap.m_curSize; ++i) {
        auto& e = m_effectInfoMap.m_elements[i];
        if (e.hash > 0) EffectsInfoDeleter(&e.k, &e.v);
    }
    m_effectInfoMap.Clear();
}

void EffectsManager::Reset() {
    for (int i = 0; i < m_effectInfoMap.m_curSize; ++i) {
        auto& e = m_effectInfoMap.m_elements[i];
        if (e.hash > 0) EffectsInfoDeleter(&e.k, &e.v);
    }
    m_effectInfoMap.Clear();
    m_effectInfoMap.m_numUsed = 0;
    m_pOwner = nullptr;
    m_stepCount = 0;
    m_tempSurfaces.clear();
    m_initialised = false;
    s_effectID = 0;
    // The filter hosts' shared prototype is a global object the script
    // runtime's reset frees: the next host makes a new one.
    g_pFilterHostPrototype = nullptr;
}

void EffectsManager::Insert(const char* name, EffectInfo* info) {
    m_effectInfoMap.Insert(strdup(name), info);
}

void EffectsManager::AddEffectInfo(const char* name, const char* json) {
    if (name == nullptr) return;
    auto* info = new EffectInfo();
    // The record is stored before it is filled, so that a parse error that
    // unwinds leaves nothing allocated behind.
    Insert(name, info);
    info->SetupFromJson(json, name);
}

EffectInfo* EffectsManager::FindEffectInfo(const char* name) {
    if (name == nullptr) return nullptr;
    EffectInfo** found = m_effectInfoMap.Find(const_cast<char*>(name));
    return found != nullptr ? *found : nullptr;
}

EffectInfo* EffectsManager::GetEffectInfo(const char* name) {
    if (name == nullptr) name = "";
    if (EffectInfo* info = FindEffectInfo(name)) return info;

    const std::string infoName = std::string(name) + "_info";
    RValue* global = g_pGlobal != nullptr ? g_pGlobal->FindValue(infoName.c_str()) : nullptr;
    if (global != nullptr && KindOf(*global) == VALUE_STRING) {
        const char* text = OvGetString(global, 0);
        rel_csol.Output("Info string found for filter/effect \"%s\":\n%s\n", name, text);
        const std::string copy = text != nullptr ? text : "";
        AddEffectInfo(name, copy.c_str());
        return FindEffectInfo(name);
    }

    auto* info = new EffectInfo();
    info->m_pName = strdup(name);
    info->m_pDisplayName = strdup(name);
    const bool effect = StartsWith(name, "effect_") || StartsWith(name, "_effect_");
    info->SetKind(effect ? "effect" : "filter");
    Insert(name, info);
    return info;
}

EffectInstance* EffectsManager::CreateNewEffectInstance(const char* name, bool) {
    if (name == nullptr) return nullptr;
    EffectInfo* info = GetEffectInfo(name);
    OvObjectBase* host = nullptr;
    if (info->m_kind == eEffectKind_Filter) {
        GameShader* shader = GetShader(Shader_Find(info->m_pTargetName));
        if (shader == nullptr) return nullptr;
        host = new FilterHost(shader, info);
    } else if (info->m_kind == eEffectKind_Effect) {
        host = ConstructEffectStruct(info->m_pTargetName, m_pOwner);
    }
    if (host == nullptr) return nullptr;
    auto* fx = new EffectInstance(host, info);
    fx->SetDefaultValues();
    SetFrAffectsSingleLayerOnly(fx, false);
    return fx;
}

bool EffectsManager::IsRValueAnEffect(const RValue* value) const {
    return IsEffectInstanceValue(value);
}

OvObjectBase* EffectsManager::GetEffectFromRValue(RValue* value) {
    return IsEffectInstanceValue(value) ? static_cast<EffectInstance*>(value->pObj)->m_pHost : nullptr;
}

// ---------------------------------------------------------------------------
// Rooms and layers

void EffectsManager::Init() {
    if (m_initialised) return;
    if (m_pOwner != nullptr) RemoveGlobalObject(m_pOwner);
    m_pOwner = new CInstance(0.0f, 0.0f, 0, g_DummyObjectIndex, false);
    AddGlobalObject(m_pOwner);
    SetupEffectInfo();
    m_initialised = true;
}

void EffectsManager::SetupEffectInfo() {
    for (int r = 0; r < Room_Number(); ++r) {
        CRoom* room = Room_Data(r);
        if (room == nullptr) continue;
        for (CLayer* layer = room->m_layerList.m_pFirst; layer != nullptr; layer = layer->m_pNext) {
            if (layer->m_pEffectInfo == nullptr && layer->m_pName != nullptr &&
                (StartsWith(layer->m_pName, "effect_") || StartsWith(layer->m_pName, "filter_")))
                GetEffectInfo((std::string("_") + layer->m_pName).c_str());
            SetupLayerEffect(room, layer);
        }
    }
}

void EffectsManager::SetupLayerEffect(CRoom* room, CLayer* layer) {
    if (room == nullptr || layer == nullptr) return;
    if (CLayerEffectInfo* record = layer->m_pEffectInfo) {
        EffectInstance* fx = CreateNewEffectInstance(record->m_pType);
        if (fx == nullptr) return;
        SetLayerEffectValue(layer, fx);
        room->AddEffectLayerID(layer->m_id);
        for (int i = 0; i < record->m_numParams; ++i) {
            const CLayerEffectParam& p = record->m_pParams[i];
            fx->SetParam(p.m_pName, p.m_valueType, p.m_count, p.m_pValues);
        }
        SetFrAffectsSingleLayerOnly(fx, record->m_affectsSingleLayer);
        return;
    }
    if (layer->m_pName == nullptr || KindOf(layer->m_effect) != VALUE_UNDEFINED) return;
    if (!StartsWith(layer->m_pName, "effect_") && !StartsWith(layer->m_pName, "filter_")) return;
    EffectInstance* fx = CreateNewEffectInstance((std::string("_") + layer->m_pName).c_str());
    if (fx == nullptr) return;
    SetLayerEffectValue(layer, fx);
    room->AddEffectLayerID(layer->m_id);
    SetFrAffectsSingleLayerOnly(fx, false);
}

void EffectsManager::SetupRoomEffects(CRoom* room) {
    if (room == nullptr) room = Run_Room;
    if (room == nullptr) return;
    for (CLayer* layer = room->m_layerList.m_pFirst; layer != nullptr; layer = layer->m_pNext)
        SetupLayerEffect(room, layer);
}

void EffectsManager::CleanRoomEffects(CRoom* room) {
    if (room == nullptr) room = Run_Room;
    if (room == nullptr) return;
    for (int i = 0; i < room->m_numEffectLayerIDs; ++i)
        CleanLayerEffect(room, CLayerManager::GetLayerFromID(room, room->m_effectLayerIDs[i]));
    room->ClearEffectLayerIDs();
}

void EffectsManager::CleanLayerEffect(CRoom*, CLayer* layer) {
    if (layer == nullptr) return;
    RValue undefined;
    InitUndefined(undefined);
    layer->SetEffect(undefined);
}

void EffectsManager::ClearEffectsFromRooms() {
    for (int r = 0; r < Room_Number(); ++r)
        if (CRoom* room = Room_Data(r)) CleanRoomEffects(room);
}

void EffectsManager::Clean() {
    ClearEffectsFromRooms();
    if (m_pOwner != nullptr) RemoveGlobalObject(m_pOwner);
    m_pOwner = nullptr;
    for (const TempSurface& t : m_tempSurfaces)
        if (GR_Surface_Exists(t.surface)) GR_Surface_Free(t.surface, false);
    m_tempSurfaces.clear();
    m_initialised = false;
}

// ---------------------------------------------------------------------------
// Per step and room events

void EffectsManager::StepEffectsForRoom(CRoom* room) {
    if (room == nullptr) room = Run_Room;
    if (room != nullptr) {
        for (int i = 0; i < room->m_numEffectLayerIDs; ++i) {
            CLayer* layer = CLayerManager::GetLayerFromID(room, room->m_effectLayerIDs[i]);
            if (layer == nullptr) continue;
            layer->m_effectEnabled = layer->m_effectEnabledNext;
            EffectInstance* fx = InstanceOf(layer->m_effect);
            if (!layer->m_visible || !layer->m_effectEnabled || fx == nullptr ||
                fx->m_lastStepped == m_stepCount)
                continue;
            if (fx->m_pHost != nullptr) CallObjectFunc(fx->m_pHost, "step", 0, nullptr);
            fx->m_lastStepped = m_stepCount;
        }
    }
    CleanupOldTempSurfaces();
    ++m_stepCount;
}

void EffectsManager::ExecuteEffectEventsForRoom(const char* method, CRoom* room, bool visibleOnly) {
    if (room == nullptr) room = Run_Room;
    if (room == nullptr) return;
    for (int i = 0; i < room->m_numEffectLayerIDs; ++i) {
        CLayer* layer = CLayerManager::GetLayerFromID(room, room->m_effectLayerIDs[i]);
        if (layer == nullptr || (visibleOnly && !layer->m_visible)) continue;
        EffectInstance* fx = InstanceOf(layer->m_effect);
        if (fx != nullptr && fx->m_pHost != nullptr) CallObjectFunc(fx->m_pHost, method, 0, nullptr);
    }
}

// ---------------------------------------------------------------------------
// Temporary surfaces

int EffectsManager::AcquireTempSurface(int width, int height) {
    for (TempSurface& t : m_tempSurfaces) {
        if (!t.inUse && t.width == width && t.height == height && GR_Surface_Exists(t.surface)) {
            t.inUse = true;
            return t.surface;
        }
    }
    const int surface = GR_Surface_Create(width, height, -1);
    m_tempSurfaces.push_back({width, height, surface, -1, true});
    return surface;
}

void EffectsManager::ReleaseTempSurface(int surface) {
    for (TempSurface& t : m_tempSurfaces) {
        if (t.surface != surface) continue;
        if (!t.inUse) {
            rel_csol.Output("Warning: temporary surface %d is not in use\n", surface);
            continue;
        }
        t.inUse = false;
        t.lastReleased = m_stepCount;
    }
}

void EffectsManager::CleanupOldTempSurfaces() {
    for (size_t i = 0; i < m_tempSurfaces.size();) {
        TempSurface& t = m_tempSurfaces[i];
        const bool keep = (t.inUse || m_stepCount - t.lastReleased <= 1) && GR_Surface_Exists(t.surface);
        if (keep) {
            ++i;
            continue;
        }
        if (GR_Surface_Exists(t.surface)) GR_Surface_Free(t.surface, false);
        t = m_tempSurfaces.back();
        m_tempSurfaces.pop_back();
    }
}

// ---------------------------------------------------------------------------
// Object variables

RValue* GetObjectVar(OvObjectBase* obj, const char* name, bool* found) {
    RValue* v = nullptr;
    if (obj != nullptr && name != nullptr && obj->HasValue(name)) v = obj->FindValue(name);
    if (found != nullptr) *found = v != nullptr;
    return v;
}

void GetObjectVar(RValue& result, OvObjectBase* obj, const char* name) {
    FREE_RValue(&result);
    InitUndefined(result);
    if (RValue* v = GetObjectVar(obj, name, nullptr)) COPY_RValue(&result, v);
}

RefDynamicArrayOfRValue* GetObjectArray(OvObjectBase* obj, const char* name, bool* found) {
    RValue* v = GetObjectVar(obj, name, found);
    return v != nullptr && KindOf(*v) == VALUE_ARRAY ? v->pRefArray : nullptr;
}

int32_t GetObjectInt(OvObjectBase* obj, const char* name, int32_t def, bool* found) {
    RValue* v = GetObjectVar(obj, name, found);
    return v != nullptr ? (int32_t)v->asReal() : def;
}

float GetObjectFloat(OvObjectBase* obj, const char* name, float def, bool* found) {
    RValue* v = GetObjectVar(obj, name, found);
    return v != nullptr ? (float)v->asReal() : def;
}

const char* GetObjectString(OvObjectBase* obj, const char* name, const char*, bool* found) {
    RValue* v = GetObjectVar(obj, name, found);
    return v != nullptr && KindOf(*v) == VALUE_STRING ? OvGetString(v, 0) : nullptr;
}

// ---------------------------------------------------------------------------
// The "FEDS" chunk

bool EffectDefs_Load(const unsigned char* body, uint32_t length, const unsigned char* image,
                     uint32_t imageSize) {
    const uint32_t chunkAt = (uint32_t)(body - image);
    if (length < 8) {
        Wad_ReportCorrupt("FEDS", chunkAt, "no entry count");
        return false;
    }
    const int32_t count = (int32_t)Wad_ReadU32(body + 4);
    if (count <= 0) return true;
    if (8 + (uint64_t)count * 4 > length) {
        Wad_ReportCorrupt("FEDS", chunkAt, "entry table past the end of the chunk");
        return false;
    }
    // Every entry is checked before any definition is added, so that a broken
    // chunk adds nothing.
    std::vector<std::pair<const char*, const char*>> entries;
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t at = Wad_ReadU32(body + 8 + 4 * (uint64_t)i);
        if (!Wad_InRange(imageSize, at, 8)) {
            Wad_ReportCorrupt("FEDS", chunkAt, "entry outside the file");
            return false;
        }
        const uint32_t nameAt = Wad_ReadU32(image + at), jsonAt = Wad_ReadU32(image + at + 4);
        if (nameAt == 0 || jsonAt == 0) continue; // no name or no text: nothing to define
        const char* name = Wad_String(image, imageSize, nameAt);
        const char* json = Wad_String(image, imageSize, jsonAt);
        if (name == nullptr || json == nullptr) {
            Wad_ReportCorrupt("FEDS", chunkAt, "entry text outside the file");
            return false;
        }
        entries.emplace_back(name, json);
    }
    for (auto& [name, json] : entries)
        g_EffectsManager.AddEffectInfo(name, json);
    return true;
}
