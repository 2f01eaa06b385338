// The layer-effects manager (g_EffectsManager): the definition map (filled
// from the data file's "FEDS" chunk and on demand), making effect instances
// for a name, setting up and clearing room layers' effects at game start and
// end, stepping them once per step, the room start / end calls and the pool
// of temporary surfaces filters draw through. Main thread only.
//
// "FEDS" chunk body: word 0 not read, word 1 entry count N, then N entry
// offsets; an entry is {name text offset, JSON text offset}. Offsets count
// from the start of the file and are checked against it.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/render/effect_info.h"
#include "engine/support/containers/hash_map.h"

class CInstance;
class CLayer;
class CRoom;
class OvObjectBase;
class RefDynamicArrayOfRValue;
class EffectInstance;
struct RValue;

// Object kinds of the effect objects.
constexpr int32_t FILTERHOST_OBJECT_KIND = 21;
constexpr int32_t EFFECTINSTANCE_OBJECT_KIND = 22;

// One pooled surface.
struct TempSurface {
    int32_t width;
    int32_t height;
    int32_t surface;
    int32_t lastReleased; // step counter at the last release, -1 when never released
    bool inUse;
};

class EffectsManager {
public:
    EffectsManager();
    ~EffectsManager();
    EffectsManager(const EffectsManager&) = delete;
    EffectsManager& operator=(const EffectsManager&) = delete;

    // --- definitions ------------------------------------------------------------
    // Makes a record from the JSON (named name when the JSON has none) and
    // stores it under name, replacing an earlier record of that name.
    void AddEffectInfo(const char* name, const char* json);
    // Never null: the map's record; else one made from the global variable
    // name + "_info" when that holds text (logged); else a default record
    // (an effect for names beginning "effect_" or "_effect_", a filter over
    // name + "_shader" otherwise). Made records are stored under name.
    EffectInfo* GetEffectInfo(const char* name);
    // The record stored under name, or null (no fall-backs).
    EffectInfo* FindEffectInfo(const char* name);

    // --- instances --------------------------------------------------------------
    // A new effect instance for name with its declared defaults written into
    // its host and "frAffectsSingleLayerOnly" 0; null when the name is null,
    // the filter's shader or the effect's script does not exist, or the kind
    // is unknown.
    EffectInstance* CreateNewEffectInstance(const char* name, bool unused = false);
    bool IsRValueAnEffect(const RValue* value) const;
    // The host (parameter struct) of the effect instance value holds, or null.
    OvObjectBase* GetEffectFromRValue(RValue* value);

    // --- rooms and layers -------------------------------------------------------
    // Game start: owner instance, every room's layer effects. Once only.
    void Init();
    // Game end: every room's layer effects cleared, the owner and the pool freed.
    void Clean();
    void SetupEffectInfo();
    void SetupLayerEffect(CRoom* room, CLayer* layer);
    void SetupRoomEffects(CRoom* room); // null: the current room
    void ClearEffectsFromRooms();
    void CleanRoomEffects(CRoom* room); // null: the current room
    void CleanLayerEffect(CRoom* room, CLayer* layer);

    // --- per step and room events -------------------------------------------------
    // Copies each effect layer's pending enabled flag, calls "step" once per
    // instance, cleans the pool and advances the step counter. Null: the current room.
    void StepEffectsForRoom(CRoom* room);
    // Calls member `method` of each effect layer's host (visible layers only
    // when asked). Null room: the current room.
    void ExecuteEffectEventsForRoom(const char* method, CRoom* room, bool visibleOnly);

    // --- temporary surfaces -------------------------------------------------------
    int AcquireTempSurface(int width, int height);
    void ReleaseTempSurface(int surface);
    // Frees entries neither in use nor released within the last step.
    void CleanupOldTempSurfaces();

    int32_t StepCount() const { return m_stepCount; }
    const std::vector<TempSurface>& TempSurfaces() const { return m_tempSurfaces; }
    bool Initialised() const { return m_initialised; }
    CInstance* Owner() const { return m_pOwner; }
    // Forgets every definition and the run-time state (tests, reload).
    void Reset();

private:
    CHashMap<char*, EffectInfo*, 7> m_effectInfoMap;
    CInstance* m_pOwner = nullptr;
    int32_t m_stepCount = 0;
    std::vector<TempSurface> m_tempSurfaces;
    bool m_initialised = false;

    void Insert(const char* name, EffectInfo* info);
};

extern EffectsManager g_EffectsManager;

// The next effect id (the first is 1; wraps from INT32_MAX to 0).
int32_t GetNextEffectID();

// Object-variable helpers over a struct's members by name; a null struct
// counts as "absent"; found is written only when given.
RValue* GetObjectVar(OvObjectBase* obj, const char* name, bool* found);
// result becomes a copy of the member's value when the struct has it, else
// undefined.
void GetObjectVar(RValue& result, OvObjectBase* obj, const char* name);
// The member's array when it holds one, else null.
RefDynamicArrayOfRValue* GetObjectArray(OvObjectBase* obj, const char* name, bool* found);
int32_t GetObjectInt(OvObjectBase* obj, const char* name, int32_t def, bool* found);
float GetObjectFloat(OvObjectBase* obj, const char* name, float def, bool* found);
const char* GetObjectString(OvObjectBase* obj, const char* name, const char* def, bool* found);
