// A small skeleton for instance, skin and builtin tests: bones "root" and
// "arm", slots "body" (showing the triangle bounding box "box") and "hand",
// skins "default" and "armour", the event "hit", and two animations: "walk"
// (2 s, "hit" at 0.5 s with its own values) and "jump" (1 s, "hit" at 0.25 s
// with the defaults). Objects of the fixture record their events 58 and 59
// (with the keys and values of event_data's map).
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/graphics/sprite/sprite.h"
#include "engine/render/skeleton_instance.h"
#include "engine/runner/frame/run_state.h"
#include "engine/runner/rooms/room.h"
#include "engine/script/code/code.h"
#include "engine/script/code/options.h"
#include "engine/script/code/ov_error.h"
#include "engine/script/value/ov_rvalue.h"
#include "engine/script/instance/events.h"
#include "engine/script/instance/instance.h"
#include "engine/script/instance/object_definition.h"
#include "engine/support/ds/ds_handles.h"
#include "engine/support/ds/ds_map.h"
#include "tests/script/written_chunk.h"
#include "tools/datafile/writer.h"

namespace skeletontest {

inline const char* const kSkeletonJson = R"({
  "bones": [{"name": "root"}, {"name": "arm", "parent": "root", "length": 10, "x": 5}],
  "slots": [{"name": "body", "bone": "root", "attachment": "box"}, {"name": "hand", "bone": "arm"}],
  "skins": [
    {"name": "default", "attachments": {"body": {"box": {"type": "boundingbox", "vertexCount": 3,
                                                         "vertices": [0, 0, 10, 0, 0, 10]}}}},
    {"name": "armour", "attachments": {"hand": {"glove": {"type": "boundingbox", "vertexCount": 3,
                                                          "vertices": [0, 0, 4, 0, 0, 4]}}}}
  ],
  "events": {"hit": {"int": 1, "float": 0.5, "string": "dflt"}},
  "animations": {
    "walk": {"bones": {"arm": {"rotate": [{"time": 0, "angle": 0}, {"time": 2, "angle": 90}]}},
             "events": [{"time": 0.5, "name": "hit", "int": 3, "float": 0.25, "string": "x"}]},
    "jump": {"bones": {"arm": {"translate": [{"time": 0, "x": 0, "y": 0}, {"time": 1, "x": 5, "y": 0}]}},
             "events": [{"time": 0.25, "name": "hit"}]}
  }
})";

// A skeleton sprite of the fixture's skeleton in the sprite table (which
// owns it); its index.
inline int AddSkeletonSprite() {
    auto* data = new CSkeletonSprite();
    data->m_pAtlas = static_cast<spAtlas*>(_spCalloc(1, sizeof(spAtlas)));
    data->m_pJson = spSkeletonJson_create(data->m_pAtlas);
    data->m_pSkeletonData = spSkeletonJson_readSkeletonData(data->m_pJson, kSkeletonJson);
    EXPECT_NE(data->m_pSkeletonData, nullptr) << (data->m_pJson->error ? data->m_pJson->error : "");
    auto* sprite = new CSprite();
    sprite->i_kind = SPRITE_KIND_SKELETON;
    sprite->i_numFrames = INT32_MAX;
    sprite->i_width = sprite->i_height = 16;
    sprite->i_pSkeleton = data;
    return Sprite_Add(sprite);
}

// What the fixture's objects saw of their events 58 and 59.
struct SeenEvent {
    int number;
    CInstance* self;
    std::vector<std::string> keys;   // event 59: the map's keys in map order
    std::vector<std::string> values; // and their values as text, in the same order
};
inline std::vector<SeenEvent>& Seen() {
    static std::vector<SeenEvent> seen;
    return seen;
}

inline std::string ValueText(const RValue& v) {
    if (KindOf(v) == VALUE_STRING) return v.pRefString != nullptr ? v.pRefString->get() : "";
    char text[32];
    snprintf(text, sizeof text, "%g", v.asReal());
    return text;
}

inline void frl_Object_SkeletonEvent(CInstance* self, CInstance*) {
    SeenEvent e{Current_Event_Number, self, {}, {}};
    if (CDS_Map* map = GetDsMap(g_EventDataMap); map != nullptr && Current_Event_Number == 59)
        for (RValue* key = map->FindFirst(); key != nullptr; key = map->FindNext(key)) {
            e.keys.push_back(ValueText(*key));
            e.values.push_back(ValueText(map->Find(key)->m_value));
        }
    Seen().push_back(e);
}

inline SOvFuncRow g_SkeletonFuncs[] = {
    {"frl_Object_SkeletonEvent", reinterpret_cast<OvAnyFn>(frl_Object_SkeletonEvent), nullptr},
};
inline void SkeletonInitLLVM(SLLVMVars* vars) {
    vars->nOvCode = 1;
    vars->pFRLFuncs = g_SkeletonFuncs;
    vars->ppStackTraceHead = &SOvStackTrace::s_pStart;
}

// Loads object 0, "oSkeleton", with events 58 and 59 recorded (after
// Engine_ResetForTests and Object_Init).
inline void LoadRecordingObject() {
    Code_HandOff(SkeletonInitLLVM);
    std::vector<std::optional<datafile::Object>> slots(1);
    datafile::Object& o = slots[0].emplace();
    o.name = "oSkeleton";
    o.events = {{7, 58, 0}, {7, 59, 0}};
    testchunks::WrittenChunk w(datafile::ObjectsChunk(slots, 9));
    g_wadVersion = 9;
    ASSERT_TRUE(Object_Load(w.Content(), w.ContentSize(), w.Data(), w.Size()));
    Seen().clear();
}

// The keys of a map made with CreateDsMap in the order given, in map order.
inline std::vector<std::string> MapOrder(const std::vector<std::string>& keys) {
    const int index = CreateDsMap(0);
    for (const std::string& key : keys)
        AddToDsMap(index, key.c_str(), 0.0);
    std::vector<std::string> out;
    CDS_Map* map = GetDsMap(index);
    for (RValue* key = map->FindFirst(); key != nullptr; key = map->FindNext(key))
        out.push_back(ValueText(*key));
    DsDestroyMapAt(index);
    return out;
}

// The time of a track's entry (-1 when empty).
inline float TrackTime(const CSkeletonInstance& s, int track) {
    if (s.m_state == nullptr || track >= s.m_state->tracksCount || s.m_state->tracks[track] == nullptr)
        return -1;
    return s.m_state->tracks[track]->trackTime;
}

} // namespace skeletontest
