// Effect instances: parameter values written into the host, and the host
// kept alive by the instance on the real collector.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/render/effect_instance.h"
#include "engine/render/effects_manager.h"
#include "engine/runner/layers/layer_manager.h"
#include "engine/runner/rooms/room.h"
#include "engine/script/gc/gc_collector.h"
#include "engine/script/value/conversions.h"
#include "engine/script/value/script_array.h"
#include "tests/support/collector_world.h"

namespace {

class EffectInstanceTest : public collectorworld::LayerTest {
protected:
    static bool Alive(const OvObjectBase* obj) { return collectorworld::Alive(obj); }
    static OvObjectBase* NewHost() {
        return OvObjectBase::Alloc(0, VALUE_UNDEFINED, OBJECT_KIND_STRUCT, false);
    }
};

TEST_F(EffectInstanceTest, ParametersBecomeHostMembersByTypeAndCount) {
    OvObjectBase* host = NewHost();
    // Collected objects live on the heap: the collector frees them.
    auto* fx = new EffectInstance(host, nullptr);
    const float floats[4] = {0.5f, 1.0f, 2.0f, 3.0f};
    const uint8_t bools[2] = {1, 0};
    char missing[] = "spr_missing";
    char* samplers[1] = {missing};
    fx->SetParam("f1", eEffectParam_Float, 1, floats);
    fx->SetParam("f4", eEffectParam_Float, 4, floats);
    fx->SetParam("b2", eEffectParam_Bool, 2, bools);
    fx->SetParam("s", eEffectParam_Sampler, 1, samplers);
    fx->SetParam("none", eEffectParam_None, 1, floats);
    fx->SetParam("empty", eEffectParam_Float, 0, floats);

    EXPECT_EQ(KindOf(*fx->GetVar("f1")), (uint32_t)VALUE_REAL);
    EXPECT_EQ(fx->GetVar("f1")->asReal(), 0.5);
    RValue* f4 = fx->GetVar("f4");
    ASSERT_EQ(KindOf(*f4), (uint32_t)VALUE_ARRAY);
    ASSERT_EQ(Array_GetLength(f4->pRefArray), 4);
    EXPECT_EQ(Array_GetEntry(f4->pRefArray, 3)->asReal(), 3.0);
    RValue* b2 = fx->GetVar("b2");
    ASSERT_EQ(KindOf(*b2), (uint32_t)VALUE_ARRAY);
    EXPECT_EQ(KindOf(*Array_GetEntry(b2->pRefArray, 0)), (uint32_t)VALUE_INT32);
    EXPECT_EQ(Array_GetEntry(b2->pRefArray, 0)->asReal(), 1.0);
    EXPECT_EQ(fx->GetVar("s")->asReal(), -1.0) << "an unknown sprite is -1";
    EXPECT_EQ(KindOf(*fx->GetVar("none")), (uint32_t)VALUE_UNDEFINED);
    EXPECT_EQ(KindOf(*fx->GetVar("empty")), (uint32_t)VALUE_UNDEFINED);
    EXPECT_EQ(fx->GetParamVar("f1"), nullptr) << "without a definition nothing is declared";
}

TEST_F(EffectInstanceTest, DeclaredParametersAreNamedReadAndWrittenByName) {
    g_EffectsManager.AddEffectInfo("fx", R"({"type":"effect","parameters":[)"
                                         R"({"name":"a","type":"int","elements":1,"default":3},)"
                                         R"({"name":"b","type":"float","elements":1}]})");
    OvObjectBase* host = NewHost();
    auto* fx = new EffectInstance(host, g_EffectsManager.FindEffectInfo("fx"));
    fx->SetDefaultValues();
    EXPECT_EQ(fx->GetVar("a")->asReal(), 3.0);
    EXPECT_EQ(fx->GetVar("b"), nullptr) << "no default, no member";

    RValue names;
    InitUndefined(names);
    fx->GetParamNames(names);
    ASSERT_EQ(KindOf(names), (uint32_t)VALUE_ARRAY);
    ASSERT_EQ(Array_GetLength(names.pRefArray), 2);
    EXPECT_STREQ(OvGetString(Array_GetEntry(names.pRefArray, 1), 0), "b");

    OvObjectBase* values = NewHost();
    values->Add("b", 2.5, 7);
    values->Add("c", 9.0, 7);
    EXPECT_TRUE(fx->SetParamVars(values));
    EXPECT_EQ(fx->GetVar("b")->asReal(), 2.5);
    EXPECT_EQ(fx->GetVar("c"), nullptr) << "undeclared members are not copied";
    EXPECT_EQ(fx->GetVar("a")->asReal(), 3.0) << "parameters the struct lacks stay";
    RValue nine;
    InitReal(nine, 9.0);
    EXPECT_FALSE(fx->SetParamVar("c", nine));
    EXPECT_FALSE(fx->SetParamVars(nullptr));

    // The current values as a struct of their own class, over a prototype of
    // its own; a parameter the host lacks is made there first.
    RValue got;
    InitUndefined(got);
    fx->GetParamVars(got);
    ASSERT_EQ(KindOf(got), (uint32_t)VALUE_OBJECT);
    OvObjectBase* params = got.pObj;
    EXPECT_STREQ(params->m_pClassName, "EffectParameterObject");
    ASSERT_NE(params->m_pPrototype, nullptr);
    EXPECT_STREQ(params->m_pPrototype->m_pClassName, "[[EffectParameterObject]]");
    EXPECT_EQ(params->m_pPrototype->m_pPrototype, nullptr);
    EXPECT_EQ(GetObjectFloat(params, "a", -1.0f, nullptr), 3.0f);
    EXPECT_EQ(GetObjectFloat(params, "b", -1.0f, nullptr), 2.5f);
    EXPECT_EQ(GetObjectVar(params, "c", nullptr), nullptr);

    // The value-copying and array look-ups over members.
    RValue copy;
    InitUndefined(copy);
    GetObjectVar(copy, params, "b");
    EXPECT_EQ(copy.asReal(), 2.5);
    GetObjectVar(copy, params, "missing");
    EXPECT_EQ(KindOf(copy), (uint32_t)VALUE_UNDEFINED);
    bool found = false;
    EXPECT_EQ(GetObjectArray(params, "a", &found), nullptr) << "a number is no array";
    EXPECT_TRUE(found);
    RValue list;
    InitUndefined(list);
    fx->GetParamNames(list);
    values->Add("list", list, 7);
    EXPECT_EQ(GetObjectArray(values, "list", nullptr), list.pRefArray);

    RValue untouched;
    InitReal(untouched, 4.0);
    auto* bare = new EffectInstance(NewHost(), nullptr);
    bare->GetParamVars(untouched);
    EXPECT_EQ(untouched.asReal(), 4.0) << "no definition, nothing made";
}

TEST_F(EffectInstanceTest, TheHostLivesAsLongAsTheInstanceOnALayer) {
    OvObjectBase* host = NewHost();
    auto* fx = new EffectInstance(host, nullptr);
    EXPECT_GT(fx->m_id, 0);
    RValue v;
    InitObject(v, fx);
    layer_->SetEffect(v);
    for (int gen = 0; gen < GC_NUM_GENERATIONS; ++gen) {
        DoGenerationalGC(gen);
        DoFullGC();
        ASSERT_TRUE(Alive(fx)) << "generation " << gen;
        ASSERT_TRUE(Alive(host)) << "generation " << gen;
    }
    g_EffectsManager.CleanLayerEffect(room_, layer_);
    DoFullGC();
    DoFullGC();
    EXPECT_FALSE(Alive(fx));
    EXPECT_FALSE(Alive(host));
}

} // namespace
