// Effect definitions from JSON and the "FEDS" chunk, their look-up with the
// fall-backs, and the manager's stepping of layer effects.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/host/engine_services.h"
#include "engine/render/asset_load.h"
#include "engine/render/effect_instance.h"
#include "engine/render/effects_manager.h"
#include "engine/runner/layers/layer_manager.h"
#include "engine/runner/load/script_main.h"
#include "engine/runner/rooms/room.h"
#include "engine/script/code/code.h"
#include "engine/script/code/globals.h"
#include "engine/script/instance/instance.h"
#include "engine/script/object/method_call.h"
#include "engine/script/value/ov_rvalue.h"
#include "engine/script/object/object_model.h"
#include "engine/script/value/ref_string.h"
#include "engine/support/console.h"
#include "tools/datafile/writer.h"

namespace {

std::vector<std::string> g_lines;
int g_steps = 0;

class EffectsManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine_ResetForTests();
        g_fInhibitDefaultOutput = true;
        g_lines.clear();
        g_pConsoleListener = [](bool, const char* text) { g_lines.emplace_back(text); };
    }
    void TearDown() override {
        g_pConsoleListener = nullptr;
        Engine_ResetForTests();
    }
    static bool Logged(const std::string& line) {
        for (const std::string& l : g_lines)
            if (l == line) return true;
        return false;
    }
    static EffectInfo* Define(const char* name, const std::string& json) {
        g_EffectsManager.AddEffectInfo(name, json.c_str());
        return g_EffectsManager.FindEffectInfo(name);
    }
};

const EffectParameterInfo& OnlyParam(const char* paramJson) {
    EffectInfo* info = nullptr;
    g_EffectsManager.AddEffectInfo(
        "fx", (std::string(R"({"name":"fx","type":"filter","parameters":[)") + paramJson + "]}").c_str());
    info = g_EffectsManager.FindEffectInfo("fx");
    EXPECT_EQ(info->m_numParams, 1);
    return info->m_pParams[0];
}

TEST_F(EffectsManagerTest, ParameterShapesDefaultsBoundsAndOptions) {
    struct Case {
        const char* json;
        int count;
        bool hasDefaults;
    } cases[] = {
        {R"({"name":"a","type":"float","elements":4,"default":[1,2,3,4]})", 4, true},
        {R"({"name":"a","type":"float","elements":4,"arraysize":3,"defaults":[1]})", 12, true},
        {R"({"name":"a","type":"float"})", 0, false},
        {R"({"name":"a","type":"int","elements":1,"default":5})", 1, true},
        {R"({"name":"a","type":"int","elements":2,"default":5})", 2, false},
    };
    for (const Case& c : cases) {
        const EffectParameterInfo& p = OnlyParam(c.json);
        EXPECT_EQ(p.ValueCount(), c.count) << c.json;
        EXPECT_EQ(p.m_pDefaults != nullptr, c.hasDefaults) << c.json;
    }
    const EffectParameterInfo& vec =
        OnlyParam(R"({"name":"v","type":"float","elements":4,"defaults":[1,2.5]})");
    const float* d = static_cast<const float*>(vec.m_pDefaults);
    EXPECT_EQ(d[1], 2.5f);
    EXPECT_EQ(d[2], 0.0f) << "entries past the array stay zero";
    EXPECT_EQ(*static_cast<const int32_t*>(
                  OnlyParam(R"({"name":"i","type":"int","elements":1,"default":5})").m_pDefaults),
              5);

    const EffectParameterInfo& flag = OnlyParam(
        R"({"name":"b","type":"bool","elements":2,"min":[1,1],"max":[1,1],"default":[true,false]})");
    EXPECT_EQ(static_cast<const uint8_t*>(flag.m_pMin)[0], 0) << "bool bounds stay zeroed";
    EXPECT_EQ(static_cast<const uint8_t*>(flag.m_pDefaults)[0], 1);

    const EffectParameterInfo& sampler = OnlyParam(
        R"({"name":"s","type":"sampler","elements":1,"default":"spr_noise","options":"repeat|filter"})");
    EXPECT_TRUE(sampler.m_repeat);
    EXPECT_TRUE(sampler.m_filter);
    EXPECT_STREQ(static_cast<char* const*>(sampler.m_pDefaults)[0], "spr_noise");
    const EffectParameterInfo& plain = OnlyParam(R"({"name":"f","type":"float","options":"repeat|filter"})");
    EXPECT_FALSE(plain.m_repeat || plain.m_filter);
}

TEST_F(EffectsManagerTest, KindsMalformedParametersAndMissingName) {
    EffectInfo* info = Define("fx", R"({"name":"fx","type":"effect","parameters":[3,{"name":"p"},"x"]})");
    EXPECT_EQ(info->m_kind, eEffectKind_Effect);
    EXPECT_STREQ(info->m_pTargetName, "fx");
    EXPECT_EQ(info->m_numParams, 1);
    EXPECT_STREQ(info->m_pParams[0].m_pName, "p");
    EXPECT_TRUE(Logged("Malformed parameter in filter/effect fx\n"));

    info = Define("noname", R"({"type":"filter"})");
    EXPECT_STREQ(info->m_pName, "noname") << "the definition's key names it";
    EXPECT_STREQ(info->m_pTargetName, "noname_shader");
    info = Define("odd", R"({"name":"odd","type":"blur"})");
    EXPECT_EQ(info->m_kind, eEffectKind_Unknown);
    EXPECT_STREQ(info->m_pTargetName, "odd_shader");
    EXPECT_EQ(g_EffectsManager.CreateNewEffectInstance("odd"), nullptr);
    info = Define("list", "[1,2]");
    EXPECT_EQ(info->m_pName, nullptr) << "a top level that is not an object leaves the record empty";
}

TEST_F(EffectsManagerTest, LookupFallsBackToTheInfoGlobalThenToANamedDefault) {
    struct Case {
        const char* name;
        int kind;
        const char* target;
    } cases[] = {
        {"_effect_x", eEffectKind_Effect, "_effect_x"},
        {"effect_y", eEffectKind_Effect, "effect_y"},
        {"_filter_y", eEffectKind_Filter, "_filter_y_shader"},
        {"ripple", eEffectKind_Filter, "ripple_shader"},
    };
    for (const Case& c : cases) {
        EffectInfo* info = g_EffectsManager.GetEffectInfo(c.name);
        EXPECT_EQ(info->m_kind, c.kind) << c.name;
        EXPECT_STREQ(info->m_pTargetName, c.target) << c.name;
        EXPECT_EQ(info->m_numParams, 0);
        EXPECT_EQ(g_EffectsManager.GetEffectInfo(c.name), info) << "stored under the name";
    }

    OvObjectBase* globals = OvObjectBase::Alloc(0, (int)VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    OvObjectBase* previous = g_pGlobal;
    g_pGlobal = globals;
    const char* json = R"({"name":"_filter_z","type":"effect"})";
    OvSetString(globals->FindOrAllocValue("_filter_z_info"), json);
    EffectInfo* info = g_EffectsManager.GetEffectInfo("_filter_z");
    g_pGlobal = previous;
    EXPECT_EQ(info->m_kind, eEffectKind_Effect) << "the global's JSON replaces the default";
    EXPECT_TRUE(Logged(std::string("Info string found for filter/effect \"_filter_z\":\n") + json + "\n"));
}

// A file holding one "FEDS" chunk, and its body.
struct FedsImage {
    std::vector<uint8_t> bytes;
    uint32_t body = 0, length = 0;
    bool Load() const {
        return EffectDefs_Load(bytes.data() + body, length, bytes.data(), (uint32_t)bytes.size());
    }
    void SetU32(uint64_t at, uint32_t v) { memcpy(bytes.data() + at, &v, 4); }
};

FedsImage BuildFeds(const std::vector<datafile::EffectDefinition>& entries) {
    datafile::GameDataFile file;
    file.Add(datafile::EffectDefsChunk(entries));
    FedsImage image;
    image.bytes = file.Build();
    for (size_t at = 8; at + 8 <= image.bytes.size();) {
        uint32_t length;
        memcpy(&length, image.bytes.data() + at + 4, 4);
        if (memcmp(image.bytes.data() + at, "FEDS", 4) == 0) {
            image.body = (uint32_t)at + 8;
            image.length = length;
            break;
        }
        at += 8 + (size_t)length;
    }
    return image;
}

TEST_F(EffectsManagerTest, FedsChunkRoundTripsAndALaterEntryReplaces) {
    FedsImage image = BuildFeds({{"_filter_a", R"({"name":"_filter_a","type":"filter"})"},
                                 {"_effect_b", R"({"name":"_effect_b","type":"effect"})"},
                                 {"_filter_a", R"({"name":"_filter_a","type":"effect"})"}});
    ASSERT_TRUE(image.Load());
    EXPECT_EQ(g_EffectsManager.FindEffectInfo("_filter_a")->m_kind, eEffectKind_Effect);
    EXPECT_EQ(g_EffectsManager.FindEffectInfo("_effect_b")->m_kind, eEffectKind_Effect);

    // Offsets outside the file refuse the chunk and add nothing.
    Engine_ResetForTests();
    FedsImage broken = BuildFeds({{"_filter_c", "{}"}, {"_filter_d", "{}"}});
    broken.SetU32(broken.body + 12, 0x7fffff00u);
    EXPECT_FALSE(broken.Load());
    EXPECT_EQ(g_EffectsManager.FindEffectInfo("_filter_c"), nullptr);
    FedsImage tooMany = BuildFeds({{"_filter_c", "{}"}});
    tooMany.SetU32(tooMany.body + 4, 1000);
    EXPECT_FALSE(tooMany.Load());
    FedsImage none = BuildFeds({});
    EXPECT_TRUE(none.Load());
}

void CountStep(RValue&, CInstance*, CInstance*, int, RValue*) {
    ++g_steps;
}

TEST_F(EffectsManagerTest, ASharedInstanceStepsOncePerStep) {
    CRoom* room = new CRoom();
    CLayer* a = CLayerManager::AddLayer(room, 10, "a");
    CLayer* b = CLayerManager::AddLayer(room, 20, "b");
    RValue hostValue;
    JS_StandardBuiltInObjectConstructor(hostValue, nullptr, nullptr, 0, nullptr);
    hostValue.pObj->Add("step", JS_SetupFunction(CountStep, 0, false), 6);
    auto* fx = new EffectInstance(hostValue.pObj, nullptr);
    RValue v;
    InitObject(v, fx);
    for (CLayer* layer : {a, b}) {
        layer->SetEffect(v);
        room->AddEffectLayerID(layer->m_id);
    }
    g_steps = 0;
    g_EffectsManager.StepEffectsForRoom(room);
    g_EffectsManager.StepEffectsForRoom(room);
    EXPECT_EQ(g_steps, 2);
    EXPECT_EQ(fx->m_lastStepped, 1);
    // The pending flag takes effect at the next step; a disabled layer is not stepped.
    a->m_effectEnabledNext = false;
    b->m_effectEnabledNext = false;
    g_EffectsManager.StepEffectsForRoom(room);
    EXPECT_FALSE(a->m_effectEnabled);
    EXPECT_EQ(g_steps, 2);
    g_EffectsManager.CleanRoomEffects(room);
    EXPECT_EQ(KindOf(a->m_effect), (uint32_t)VALUE_UNDEFINED);
    EXPECT_EQ(room->m_numEffectLayerIDs, 0);
    delete room;
}

// The constructor script of an effect with no definition: it records how it
// was run and gives the new struct "step" and "room_start" methods that count.
struct EffectScriptSeen {
    int constructed = 0, steps = 0, roomStarts = 0;
    CInstance *self = nullptr, *other = nullptr;
};
EffectScriptSeen g_fxSeen;

void CountEffectStep(RValue&, CInstance*, CInstance*, int, RValue*) {
    ++g_fxSeen.steps;
}
void CountEffectRoomStart(RValue&, CInstance*, CInstance*, int, RValue*) {
    ++g_fxSeen.roomStarts;
}
OvRValue& frl_Script__effect_x(CInstance* self, CInstance* other, OvRValue& result, int, OvRValue**) {
    ++g_fxSeen.constructed;
    g_fxSeen.self = self;
    g_fxSeen.other = other;
    auto* made = reinterpret_cast<OvObjectBase*>(self);
    made->Add("step", JS_SetupFunction(CountEffectStep, 0, false), 6);
    made->Add("room_start", JS_SetupFunction(CountEffectRoomStart, 0, false), 6);
    return result;
}

TEST_F(EffectsManagerTest, AnUndefinedEffectLayerIsBuiltByItsConstructorScript) {
    g_fxSeen = EffectScriptSeen{};
    CScript script;
    script.m_pName = "frl_Script__effect_x";
    script.m_index = 0x80000000u; // a constructor
    OvVariableRecord record{"frl_Script__effect_x", 0};
    SOvFuncRow row{"frl_Script__effect_x", reinterpret_cast<OvAnyFn>(frl_Script__effect_x), &record};
    script.m_pFunc = &row;
    CScript* items[1] = {&script};
    char name[] = "frl_Script__effect_x";
    char* names[1] = {name};
    Script_Main_items = items;
    Script_Main_names = names;
    Script_Main_number = 1;
    // The script table is the test's own: it is let go of on every way out.
    struct TableGuard {
        ~TableGuard() {
            Script_Main_items = nullptr;
            Script_Main_names = nullptr;
            Script_Main_number = 0;
        }
    } guard;

    CRoom* room = new CRoom();
    CLayer* layer = CLayerManager::AddLayer(room, 10, "effect_x");
    g_EffectsManager.Init();
    g_EffectsManager.SetupRoomEffects(room);

    EffectInfo* info = g_EffectsManager.FindEffectInfo("_effect_x");
    ASSERT_NE(info, nullptr) << "a default record is made for the layer's effect";
    EXPECT_EQ(info->m_kind, eEffectKind_Effect);
    EXPECT_EQ(g_fxSeen.constructed, 1);
    EffectInstance* fx = static_cast<EffectInstance*>(
        g_EffectsManager.IsRValueAnEffect(&layer->m_effect) ? layer->m_effect.pObj : nullptr);
    ASSERT_NE(fx, nullptr);
    ASSERT_NE(fx->m_pHost, nullptr);
    EXPECT_EQ(room->m_numEffectLayerIDs, 1);
    // As with `new`: the constructor runs on the new struct, called from the owner.
    EXPECT_EQ(reinterpret_cast<OvObjectBase*>(g_fxSeen.self), fx->m_pHost);
    EXPECT_EQ(g_fxSeen.other, g_EffectsManager.Owner());
    EXPECT_NE(g_EffectsManager.Owner(), nullptr);
    EXPECT_TRUE(fx->m_pHost->HasValue("@@Dispose@@"));

    g_EffectsManager.ExecuteEffectEventsForRoom("room_start", room, false);
    g_EffectsManager.ExecuteEffectEventsForRoom("room_end", room, false); // no such method: skipped
    for (int i = 0; i < 3; ++i)
        g_EffectsManager.StepEffectsForRoom(room);
    EXPECT_EQ(g_fxSeen.steps, 3);
    EXPECT_EQ(g_fxSeen.roomStarts, 1);
    EXPECT_EQ(g_fxSeen.constructed, 1) << "stepping builds nothing new";

    g_EffectsManager.CleanRoomEffects(room);
    delete room;
}

} // namespace
