// Arguments objects, Array-class objects and the JSON form of structs.
#include "engine/script/object/object_model_arrays.h"

#include <gtest/gtest.h>

#include <json-c/json.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/script/value/conversions.h"
#include "engine/script/code/function_table.h"
#include "engine/script/gc/gc_collector.h"
#include "engine/script/object/object_base.h"
#include "engine/script/object/object_model.h"
#include "engine/script/code/ov_error.h"
#include "engine/script/value/ref_string.h"
#include "engine/script/value/script_array.h"
#include "engine/script/code/variable_names.h"
#include "engine/host/engine_services.h"
#include "engine/script/script_services.h"
#include "tests/script/value_builders.h"

namespace {

using namespace testvalues;

RValue StructValue(OvObjectBase* obj) {
    RValue v = Make(VALUE_OBJECT);
    v.pObj = obj;
    return v;
}

std::string Text(const RValue& v) {
    if ((v.kind & MASK_KIND_RVALUE) != VALUE_STRING || v.pRefString == nullptr) return "<not a string>";
    return v.pRefString->get() ? v.pRefString->get() : "";
}

// The JSON writer's value conversion, as the JSON builtins give it: enough
// kinds to nest structs and arrays.
json_object* EncodeForTest(RValue* v) {
    switch (v->kind & MASK_KIND_RVALUE) {
    case VALUE_REAL:
        return json_object_new_double(v->val);
    case VALUE_STRING:
        return json_object_new_string(v->pRefString->get());
    case VALUE_BOOL:
        return json_object_new_boolean(v->val != 0.0);
    case VALUE_OBJECT:
        return v->pObj ? EncodeObject(v->pObj) : nullptr;
    case VALUE_ARRAY: {
        json_object* list = json_object_new_array();
        for (int i = 0; i < v->pRefArray->length; ++i)
            json_object_array_add(list, EncodeForTest(&v->pRefArray->m_Array[i]));
        return list;
    }
    default:
        return nullptr;
    }
}

OvObjectBase* g_getterSelf;
void NineGetter(RValue& result, CInstance* self, CInstance*, int, RValue*) {
    g_getterSelf = reinterpret_cast<OvObjectBase*>(self);
    result = Num(9);
}
void NoOp(RValue&, CInstance*, CInstance*, int, RValue*) {}

class ObjectModelArraysTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine_ResetForTests();
        Code_Variable_Init(8, 8, 0);
        g_fErrorsThrow = true;
        g_ScriptServices.encodeValue = EncodeForTest;
        // Names made at run time are known by name (as in current data files).
        g_subFunctionsOption = true;
    }
    void TearDown() override {
        for (RValue& v : m_owned)
            FREE_RValue(&v);
        Engine_ResetForTests();
    }
    RValue Str(const char* text) {
        RValue v = Make(VALUE_UNSET);
        OvSetString(&v, text);
        m_owned.push_back(v);
        return v;
    }
    static OvObjectBase* NewStruct() {
        OvObjectBase* obj = OvObjectBase::Alloc(0, static_cast<int>(VALUE_UNSET), OBJECT_KIND_STRUCT, false);
        JS_StandardObjectSetup(obj);
        return obj;
    }
    // An Array-class object over a backing object of n undefined values.
    static OvObjectBase* NewArrayObject(int n) {
        OvObjectBase* obj = NewStruct();
        obj->m_pClassName = "Array";
        obj->m_pGetOwnProperty = JS_Array_GetOwnProperty;
        obj->m_pDefineOwnProperty = JS_Array_DefineOwnProperty;
        OvObjectBase* backing =
            OvObjectBase::Alloc(n, static_cast<int>(VALUE_UNDEFINED), OBJECT_KIND_STRUCT, true);
        for (int i = 0; i < n; ++i)
            backing->m_pSlotValues[i] = Make(VALUE_UNDEFINED);
        RValue* cell = obj->InternalGetOvVar(1);
        *cell = StructValue(backing);
        return obj;
    }
    static OvObjectBase* Backing(OvObjectBase* obj) {
        RValue* v = obj->m_pSlotValues ? &obj->m_pSlotValues[1] : obj->InternalReadOvVar(1);
        return v ? v->pObj : nullptr;
    }
    static RValue Own(OvObjectBase* obj, const char* name) {
        RValue out;
        JS_GetOwnProperty(obj, &out, name);
        return out;
    }
    static double Length(OvObjectBase* obj) {
        RValue r = Make(VALUE_UNSET);
        F_JS_Array_getLength(r, reinterpret_cast<CInstance*>(obj), nullptr, 0, nullptr);
        return r.val;
    }
    std::vector<RValue> m_owned;
};

// --- arguments objects ----------------------------------------------------------------

TEST_F(ObjectModelArraysTest, ArgumentsObjectOfACallWithFewerArgumentsThanDeclared) {
    OvObjectBase* callee = JS_SetupFunction(NoOp, 3, false);
    RValue arg = Str("first");
    RValue result = Make(VALUE_UNDEFINED);
    CreateArgumentsObject(result, callee, 1, &arg, false);
    ASSERT_EQ(result.kind, VALUE_OBJECT);
    OvObjectBase* obj = result.pObj;
    EXPECT_STREQ(obj->m_pClassName, "Arguments");
    EXPECT_TRUE(obj->IsExtensible());

    RValue length = Own(obj, "length");
    EXPECT_EQ(REAL_RValue_Ex(&length), 1.0);
    EXPECT_EQ(length.flags, 6u);
    OvObjectBase* backing = Backing(obj);
    ASSERT_NE(backing, nullptr);
    EXPECT_EQ(backing->m_numSlotValues, 3u);
    EXPECT_EQ(arg.pRefString->m_refCount.load(), 2); // the element holds its own count

    RValue e0 = Own(obj, "0"), e1 = Own(obj, "1"), e2 = Own(obj, "2"), e3 = Own(obj, "3");
    EXPECT_EQ(Text(e0), "first");
    EXPECT_EQ(e0.flags, 7u);
    EXPECT_EQ(e1.kind, VALUE_UNDEFINED);
    EXPECT_EQ(e2.kind, VALUE_UNDEFINED);
    EXPECT_EQ(e3.kind, VALUE_UNSET);

    RValue calleeValue = Own(obj, "callee");
    ASSERT_EQ(calleeValue.kind, VALUE_OBJECT);
    EXPECT_EQ(calleeValue.pObj, callee);
    EXPECT_EQ(calleeValue.flags, 6u);

    RValue strictResult = Make(VALUE_UNDEFINED);
    CreateArgumentsObject(strictResult, callee, 1, &arg, true);
    EXPECT_EQ(Own(strictResult.pObj, "callee").kind, VALUE_UNSET);
}

TEST_F(ObjectModelArraysTest, ArgumentsReadsPastTheElementsFallBackToMembers) {
    RValue args[3] = {Num(1), Num(2), Num(3)};
    RValue result = Make(VALUE_UNDEFINED);
    CreateArgumentsObject(result, JS_SetupFunction(NoOp, 0, false), 3, args, false);
    OvObjectBase* obj = result.pObj;
    EXPECT_EQ(Own(obj, "5").kind, VALUE_UNSET);
    obj->Add("5", 55.0, 7);
    EXPECT_EQ(Own(obj, "5").val, 55.0);
    EXPECT_EQ(Own(obj, "").val, 1.0); // the empty name is index 0

    // Puts go to the elements by number and to members by name.
    RValue value = Str("two");
    JS_Object_Put(obj, &value, "1", false);
    EXPECT_EQ(Text(Own(obj, "1")), "two");
    EXPECT_EQ(value.pRefString->m_refCount.load(), 2);
    RValue named = Num(4);
    JS_Object_Put(obj, &named, "extra", false);
    EXPECT_EQ(Own(obj, "extra").val, 4.0);
    // An index beyond the backing object writes nothing.
    JS_Argument_Put(obj, &named, "7");
    EXPECT_EQ(Backing(obj)->m_numSlotValues, 3u);
    EXPECT_EQ(Own(obj, "7").kind, VALUE_UNSET);
}

// --- Array-class objects -------------------------------------------------------------

TEST_F(ObjectModelArraysTest, WritesBeyondTheEndGrowTheElements) {
    OvObjectBase* obj = NewArrayObject(2);
    RValue object = StructValue(obj);
    RValue i10 = Num(10), v = Str("ten");
    EXPECT_TRUE(JSArrayPut(&object, &i10, &v));
    RValue out = Make(VALUE_UNSET), i0 = Num(0);
    EXPECT_TRUE(JSArrayGet(&object, &i0, &out));
    EXPECT_EQ(out.kind, VALUE_UNDEFINED);
    EXPECT_EQ(Length(obj), 11.0);
    OvObjectBase* backing = Backing(obj);
    EXPECT_EQ(backing->m_slotValuesCapacity, 11u);
    for (int i = 2; i < 10; ++i)
        EXPECT_EQ(backing->m_pSlotValues[i].kind, VALUE_UNDEFINED) << i;
    EXPECT_EQ(backing->m_pSlotValues[10].flags, 6u);

    // Growth is by half again, so appends stay linear.
    RValue i11 = Num(11);
    JSArrayPut(&object, &i11, &v);
    EXPECT_EQ(backing->m_slotValuesCapacity, 16u);
    EXPECT_EQ(backing->m_pSlotValues[12].kind, VALUE_UNSET); // beyond the count
    EXPECT_EQ(Length(obj), 12.0);

    EXPECT_TRUE(JSArrayGet(&object, &i10, &out));
    EXPECT_EQ(Text(out), "ten");
    EXPECT_EQ(v.pRefString->m_refCount.load(), 4); // two elements and out
    for (RValue index : {Num(40), Num(-1), Make(VALUE_UNDEFINED)}) {
        EXPECT_TRUE(JSArrayGet(&object, &index, &out));
        EXPECT_EQ(out.kind, VALUE_UNDEFINED);
    }
    EXPECT_EQ(v.pRefString->m_refCount.load(), 3); // out released its copy

    // Indices with no element write nothing.
    for (RValue index : {Num(-1), Num(1.5), Num(1e12)})
        EXPECT_FALSE(JSArrayPut(&object, &index, &v));
    EXPECT_EQ(Length(obj), 12.0);
}

TEST_F(ObjectModelArraysTest, PropertyOperationsReachTheElements) {
    OvObjectBase* obj = NewArrayObject(0);
    RValue value = Num(3);
    JS_Object_Put(obj, &value, "3", false);
    EXPECT_EQ(Length(obj), 4.0);
    RValue e3 = Own(obj, "3");
    EXPECT_EQ(e3.val, 3.0);
    EXPECT_EQ(e3.flags, 6u);
    EXPECT_EQ(Own(obj, "0").kind, VALUE_UNDEFINED);
    EXPECT_EQ(Own(obj, "9").kind, VALUE_UNDEFINED);

    RValue named = Num(8);
    EXPECT_EQ(JS_Array_DefineOwnProperty(obj, "label", &named, false), 1);
    EXPECT_EQ(Own(obj, "label").val, 8.0);
    EXPECT_EQ(Length(obj), 4.0);

    RValue args[] = {StructValue(obj)}, plain[] = {StructValue(NewStruct())};
    RValue is = Make(VALUE_UNSET);
    F_JS_Array_isArray(is, nullptr, nullptr, 1, args);
    EXPECT_EQ(is.kind, VALUE_BOOL);
    EXPECT_EQ(is.val, 1.0);
    F_JS_Array_isArray(is, nullptr, nullptr, 1, plain);
    EXPECT_EQ(is.val, 0.0);
    F_JS_Array_isArray(is, nullptr, nullptr, 0, nullptr);
    EXPECT_EQ(is.val, 0.0);
    EXPECT_EQ(Length(plain[0].pObj), 0.0);
}

TEST_F(ObjectModelArraysTest, SettingTheLengthCutsAndGrows) {
    OvObjectBase* obj = NewArrayObject(0);
    RValue object = StructValue(obj);
    RValue text = Str("kept"), cut = Str("cut");
    RValue i0 = Num(0), i2 = Num(2);
    JSArrayPut(&object, &i0, &text);
    JSArrayPut(&object, &i2, &cut);
    RValue result = Make(VALUE_UNSET);
    RValue one = Num(1);
    F_JS_Array_setLength(result, reinterpret_cast<CInstance*>(obj), nullptr, 1, &one);
    OvObjectBase* backing = Backing(obj);
    EXPECT_EQ(backing->m_numSlotValues, 1u);
    EXPECT_EQ(backing->m_slotValuesCapacity, 1u);
    EXPECT_EQ(cut.pRefString->m_refCount.load(), 1); // released
    EXPECT_EQ(text.pRefString->m_refCount.load(), 2);

    RValue four = Num(4);
    F_JS_Array_setLength(result, reinterpret_cast<CInstance*>(obj), nullptr, 1, &four);
    EXPECT_EQ(Length(obj), 4.0);
    EXPECT_EQ(backing->m_slotValuesCapacity, 4u);
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(backing->m_pSlotValues[i].kind, VALUE_UNDEFINED);

    RValue zero = Num(0);
    F_JS_Array_setLength(result, reinterpret_cast<CInstance*>(obj), nullptr, 1, &zero);
    EXPECT_EQ(Length(obj), 0.0);
    EXPECT_EQ(text.pRefString->m_refCount.load(), 1);
}

TEST_F(ObjectModelArraysTest, MembersOfOtherClassesByName) {
    OvObjectBase* obj = NewStruct();
    RValue object = StructValue(obj);
    RValue name = Str("score"), value = Num(12), out = Make(VALUE_UNSET);
    EXPECT_FALSE(JSArrayGet(&object, &name, &out));
    EXPECT_FALSE(JSArrayPut(&object, &name, &value)); // added, but no element
    EXPECT_TRUE(JSArrayGet(&object, &name, &out));
    EXPECT_EQ(out.val, 12.0);
    EXPECT_EQ(Own(obj, "score").flags, 0u);

    RValue notStruct = Num(1);
    EXPECT_FALSE(JSArrayGet(&notStruct, &name, &out));
    EXPECT_FALSE(JSArrayPut(&notStruct, &name, &value));
}

// --- JSON form -------------------------------------------------------------------------

TEST_F(ObjectModelArraysTest, JsonFormOfNestedStructsAndArrays) {
    OvObjectBase* inner = NewStruct();
    inner->Add("hp", 3.0, 7);
    OvObjectBase* proto = NewStruct();
    proto->Add("kind", "slime", 7);
    proto->Add("hp", 100.0, 7); // replaces the own member, moved to the end
    proto->SetProperty("nine", true, NineGetter, nullptr, 7);
    OvObjectBase* obj = NewStruct();
    obj->m_pPrototype = proto;
    obj->Add("hp", 42.0, 7);
    obj->Add("name", "bob", 7);
    obj->Add("inner", inner, 7);
    obj->Add("method", JS_SetupFunction(NoOp, 0, false), 7);
    RValue list = Make(VALUE_ARRAY);
    list.pRefArray = ARRAY_RefAlloc();
    Array_SetLength(list.pRefArray, 2);
    *Array_GetEntry(list.pRefArray, 0) = Num(1);
    *Array_GetEntry(list.pRefArray, 1) = StructValue(inner);
    obj->Add("list", list, 7);
    FREE_RValue(&list);
    RValue* unset = obj->InternalGetOvVar(Code_Variable_FindAlloc_Slot_From_Name(obj, "gone"));
    *unset = Unset();

    json_object* json = EncodeObject(obj);
    ASSERT_NE(json, nullptr);
    std::string text = json_object_to_json_string_ext(json, JSON_C_TO_STRING_PLAIN);
    json_object_put(json);
    json_object* parsed = json_tokener_parse(text.c_str());
    ASSERT_NE(parsed, nullptr) << text;
    auto member = [&](const char* name) {
        json_object* m = nullptr;
        return json_object_object_get_ex(parsed, name, &m) ? m : nullptr;
    };
    EXPECT_EQ(json_object_get_double(member("hp")), 100.0) << text;
    // The prototype's hp came after every own member.
    std::vector<std::string> names;
    json_object_object_foreach(parsed, memberName, memberValue) {
        (void)memberValue;
        names.push_back(memberName);
    }
    auto position = [&](const char* name) {
        return std::find(names.begin(), names.end(), name) - names.begin();
    };
    for (const char* own : {"name", "inner", "list"})
        EXPECT_GT(position("hp"), position(own)) << text;
    EXPECT_STREQ(json_object_get_string(member("name")), "bob");
    EXPECT_STREQ(json_object_get_string(member("kind")), "slime");
    EXPECT_EQ(json_object_get_double(member("nine")), 9.0);
    EXPECT_EQ(g_getterSelf, obj); // the prototype's property read for obj
    json_object* innerHp = nullptr;
    EXPECT_TRUE(json_object_object_get_ex(member("inner"), "hp", &innerHp));
    EXPECT_EQ(json_object_get_double(innerHp), 3.0);
    json_object* arr = member("list");
    ASSERT_TRUE(json_object_is_type(arr, json_type_array));
    ASSERT_EQ(json_object_array_length(arr), 2u);
    EXPECT_EQ(json_object_get_double(json_object_array_get_idx(arr, 0)), 1.0);
    EXPECT_TRUE(json_object_object_get_ex(json_object_array_get_idx(arr, 1), "hp", nullptr));
    EXPECT_EQ(member("method"), nullptr);
    EXPECT_FALSE(json_object_object_get_ex(parsed, "gone", nullptr));
    EXPECT_EQ(json_object_object_length(parsed), 6);
    json_object_put(parsed);

    // Own members come in the variable map's storage order.
    OvObjectBase* ordered = NewStruct();
    for (const char* name : {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"})
        ordered->Add(name, 1.0, 7);
    std::vector<std::string> expected, got;
    for (int i = 0; i < ordered->m_pVarMap->m_curSize; ++i)
        if (ordered->m_pVarMap->m_elements[i].hash != 0)
            expected.push_back(Code_Variable_Find_Name(-1, ordered->m_pVarMap->m_elements[i].k));
    json = EncodeObject(ordered);
    json_object_object_foreach(json, key, val) {
        (void)val;
        got.push_back(key);
    }
    json_object_put(json);
    EXPECT_EQ(got, expected);
}

TEST_F(ObjectModelArraysTest, JsonNestingIsBounded) {
    OvObjectBase* loop = NewStruct();
    loop->Add("self", loop, 7);
    std::string error = ErrorOf([&] { json_object_put(EncodeObject(loop)); });
    EXPECT_EQ(error, "EncodeObject: structs nested deeper than 128 levels");

    // While errors are suppressed the too-deep member encodes as null.
    g_fErrorsThrow = false;
    g_fSuppressErrors = true;
    json_object* json = EncodeObject(loop);
    ASSERT_NE(json, nullptr);
    int depth = 0;
    for (json_object* o = json; o != nullptr; ++depth) {
        json_object* next = nullptr;
        json_object_object_get_ex(o, "self", &next);
        o = next;
    }
    EXPECT_EQ(depth, kEncodeObjectMaxDepth);
    json_object_put(json);
    EXPECT_TRUE(Code_Error_Occured);
}

} // namespace
