// The object model on real structs: defining, putting, reading and deleting
// properties with their attribute bits, the prototype chain, accessors, the
// descriptor conversions and the text form of structs.
#include <gtest/gtest.h>

#include <string>

#include "engine/script/object/method_call.h"
#include "engine/script/object/object_model.h"
#include "engine/script/code/ov_error.h"
#include "tests/script/gc_fixture.h"
#include "tests/script/value_builders.h"

namespace {

using namespace testvalues;

class ObjectModelTest : public gcfixture::CollectorTest {
protected:
    void SetUp() override {
        CollectorTest::SetUp();
        g_fErrorsThrow = true;
        // Names made at run time are known by name (as in current data files).
        g_subFunctionsOption = true;
    }
    // A standard struct kept alive by the global object.
    OvObjectBase* NewStruct(const char* keepAs) {
        RValue v;
        JS_StandardBuiltInObjectConstructor(v, nullptr, nullptr, 0, nullptr);
        global_->Add(keepAs, v.pObj, 7);
        return v.pObj;
    }
    static RValue Flagged(RValue v, uint32_t flags) {
        v.flags = flags;
        return v;
    }
    static RValue Own(OvObjectBase* obj, const char* name) {
        RValue out;
        JS_GetOwnProperty(obj, &out, name);
        return out;
    }
};

// Counts getter and setter runs; the setter remembers its argument.
int g_getterRuns = 0, g_setterRuns = 0;
double g_setterArg = 0;
OvObjectBase* g_accessorSelf = nullptr;
void Getter(RValue& result, CInstance* self, CInstance*, int, RValue*) {
    ++g_getterRuns;
    g_accessorSelf = reinterpret_cast<OvObjectBase*>(self);
    result = Num(42);
}
void Setter(RValue&, CInstance* self, CInstance*, int argc, RValue* args) {
    ++g_setterRuns;
    g_accessorSelf = reinterpret_cast<OvObjectBase*>(self);
    g_setterArg = argc == 1 ? args[0].val : -1;
}

RValue AccessorValue(OvObjectBase* accessor, uint32_t flags) {
    RValue v = Make(VALUE_OBJECT);
    v.pObj = accessor;
    v.flags = flags;
    return v;
}

TEST_F(ObjectModelTest, StandardStructHasNoPrototypeAndUnknownNamesAreUnset) {
    OvObjectBase* obj = NewStruct("s");
    EXPECT_EQ(obj->m_pPrototype, nullptr);
    EXPECT_STREQ(obj->m_pClassName, "Object");
    RValue out;
    F_JS_Object_Get(obj, &out, "nothing");
    EXPECT_EQ(out.kind, VALUE_UNSET);
    EXPECT_FALSE(JS_HasProperty(obj, "nothing"));
}

// Redefining an existing property: each row starts from a fresh property.
TEST_F(ObjectModelTest, DefineOwnPropertyFollowsTheAttributeRules) {
    struct Case {
        const char* what;
        RValue current; // unset: no property
        bool extensible;
        RValue desc;
        bool throwFlag;
        int code;
        double storedValue;
        uint32_t storedFlags;
    };
    const Case cases[] = {
        {"new property", Unset(), true, Flagged(Num(1), 5), false, 1, 1, 5},
        {"not extensible", Unset(), false, Flagged(Num(1), 7), false, 0, -1, 0},
        {"not extensible, throw", Unset(), false, Flagged(Num(1), 7), true, 2, -1, 0},
        {"frozen, same value", Flagged(Num(3), 0), true, Flagged(Num(3), 0), false, 1, 3, 0},
        {"frozen, other value", Flagged(Num(3), 0), true, Flagged(Num(4), 0), false, 0, 3, 0},
        {"frozen, other value, throw", Flagged(Num(3), 0), true, Flagged(Num(4), 0), true, 2, 3, 0},
        {"frozen bool, same value", Flagged(Bool(true), 0), true, Flagged(Bool(true), 0), false, 1, 1, 0},
        {"non-configurable gains enumerable", Flagged(Num(3), 4), true, Flagged(Num(3), 5), false, 0, 3, 4},
        {"non-configurable drops enumerable", Flagged(Num(3), 1), true, Flagged(Num(3), 0), false, 1, 3, 0},
        {"non-configurable gains configurable", Flagged(Num(3), 4), true, Flagged(Num(3), 6), false, 0, 3, 4},
        {"non-configurable but writable", Flagged(Num(3), 4), true, Flagged(Num(9), 4), false, 1, 9, 4},
        {"frozen, writable asked", Flagged(Num(3), 0), true, Flagged(Num(3), 4), false, 0, 3, 0},
        {"frozen, other kind", Flagged(Num(3), 0), true, Flagged(Int32(3), 0), false, 0, 3, 0},
        {"configurable replaced", Flagged(Num(3), 2), true, Flagged(Num(8), 1), false, 1, 8, 1},
        {"undefined counts as absent", Flagged(Make(VALUE_UNDEFINED), 0), true, Flagged(Num(5), 7), false, 1,
         5, 7},
    };
    for (const Case& c : cases) {
        OvObjectBase* obj = NewStruct("s");
        if (c.current.kind != VALUE_UNSET) {
            RValue cur = c.current;
            ASSERT_EQ(JS_DefineOwnProperty(obj, "p", &cur, false), 1) << c.what;
        }
        if (!c.extensible) obj->m_flags &= ~OBJ_FLAG_EXTENSIBLE;
        RValue desc = c.desc;
        EXPECT_EQ(JS_DefineOwnProperty(obj, "p", &desc, c.throwFlag), c.code) << c.what;
        RValue now = Own(obj, "p");
        if (c.storedValue < 0) {
            EXPECT_TRUE(now.kind == VALUE_UNSET) << c.what;
            continue;
        }
        EXPECT_EQ(now.asReal(), c.storedValue) << c.what;
        EXPECT_EQ(now.flags, c.storedFlags) << c.what;
    }
}

TEST_F(ObjectModelTest, PutKeepsFlagsCreatesOwnOverPrototypeDataAndRefusesReadOnly) {
    OvObjectBase* proto = NewStruct("proto");
    OvObjectBase* obj = NewStruct("obj");
    obj->m_pPrototype = proto;
    RValue v = Flagged(Num(1), 4);
    JS_DefineOwnProperty(proto, "inherited", &v, false);
    v = Flagged(Num(1), 5);
    JS_DefineOwnProperty(obj, "own", &v, false);
    v = Flagged(Num(1), 0);
    JS_DefineOwnProperty(obj, "readonly", &v, false);

    RValue two = Num(2);
    JS_Object_Put(obj, &two, "own", false);
    EXPECT_EQ(Own(obj, "own").val, 2);
    EXPECT_EQ(Own(obj, "own").flags, 5u);

    JS_Object_Put(obj, &two, "inherited", false);
    EXPECT_EQ(Own(obj, "inherited").val, 2);
    EXPECT_EQ(Own(obj, "inherited").flags, 7u);
    EXPECT_EQ(Own(proto, "inherited").val, 1) << "the prototype keeps its value";

    JS_Object_Put(obj, &two, "readonly", false);
    EXPECT_EQ(Own(obj, "readonly").val, 1);
    EXPECT_EQ(ErrorOf([&] { JS_Object_Put(obj, &two, "readonly", true); }), "NoMessage");

    // A string stored by a put is owned by the property (its count taken).
    RValue text = Make(VALUE_UNSET);
    OvSetString(&text, "hello");
    JS_Object_Put(obj, &text, "name", false);
    FREE_RValue(&text);
    RValue got;
    F_JS_Object_Get(obj, &got, "name");
    ASSERT_EQ(got.kind, VALUE_STRING);
    EXPECT_STREQ(got.pRefString->m_thing, "hello");
}

TEST_F(ObjectModelTest, PrototypeChainReadsAndAccessorsRunWithTheReadingObject) {
    OvObjectBase* proto = NewStruct("proto");
    OvObjectBase* obj = NewStruct("obj");
    obj->m_pPrototype = proto;
    RValue v = Flagged(Num(7), 7);
    JS_DefineOwnProperty(proto, "deep", &v, false);
    RValue acc = AccessorValue(JS_SetupProperty(Getter, Setter), 7);
    JS_DefineOwnProperty(proto, "prop", &acc, false);

    RValue out;
    F_JS_Object_Get(obj, &out, "deep");
    EXPECT_EQ(out.val, 7);

    g_getterRuns = g_setterRuns = 0;
    F_JS_Object_Get(obj, &out, "prop");
    EXPECT_EQ(out.val, 42);
    EXPECT_EQ(g_getterRuns, 1);
    EXPECT_EQ(g_accessorSelf, obj);

    // Putting through an inherited accessor runs the setter and creates nothing.
    RValue five = Num(5);
    EXPECT_TRUE(JS_CanPut(obj, "prop"));
    JS_Object_Put(obj, &five, "prop", false);
    EXPECT_EQ(g_setterRuns, 1);
    EXPECT_EQ(g_setterArg, 5);
    EXPECT_EQ(g_accessorSelf, obj);
    EXPECT_EQ(Own(obj, "prop").kind, VALUE_UNSET);
}

TEST_F(ObjectModelTest, AccessorWithoutGetterOrSetter) {
    OvObjectBase* obj = NewStruct("obj");
    RValue setterOnly[2] = {Make(VALUE_UNSET), Make(VALUE_UNSET)};
    RValue made;
    F_JSNewProperty(made, nullptr, nullptr, 2, setterOnly); // neither part
    made.flags = 7;
    JS_DefineOwnProperty(obj, "p", &made, false);
    RValue out;
    F_JS_Object_Get(obj, &out, "p");
    EXPECT_EQ(out.kind, VALUE_UNDEFINED);
    EXPECT_FALSE(JS_CanPut(obj, "p"));
    RValue one = Num(1);
    JS_Object_Put(obj, &one, "p", false);
    EXPECT_TRUE(JS_IsAccessorValue(&(out = Own(obj, "p")))) << "the accessor stays";

    RValue other = AccessorValue(JS_SetupProperty(Getter, Setter), 7);
    EXPECT_EQ(ErrorOf([&] { JS_DefineOwnProperty(obj, "p", &other, false); }),
              "these are both accessors i guess??");
}

TEST_F(ObjectModelTest, DeleteHonoursConfigurable) {
    OvObjectBase* obj = NewStruct("obj");
    RValue v = Flagged(Num(1), 2);
    JS_DefineOwnProperty(obj, "gone", &v, false);
    v = Flagged(Num(1), 5);
    JS_DefineOwnProperty(obj, "stays", &v, false);
    RValue out;
    JS_Delete(obj, &out, "gone", false);
    EXPECT_EQ(out.kind, VALUE_BOOL);
    EXPECT_EQ(out.val, 1.0);
    EXPECT_EQ(Own(obj, "gone").kind, VALUE_UNSET);
    JS_Delete(obj, &out, "never-named", false);
    EXPECT_EQ(out.val, 1.0);
    JS_Delete(obj, &out, "stays", false);
    EXPECT_EQ(out.val, 0.0);
    EXPECT_EQ(Own(obj, "stays").val, 1);
    EXPECT_EQ(ErrorOf([&] { JS_Delete(obj, &out, "stays", true); }),
              "Trying to delete a non-configurable variable in a strict mode script.");
}

TEST_F(ObjectModelTest, DescriptorsConvertBothWays) {
    OvObjectBase* spec = NewStruct("spec");
    spec->Add("value", 5.0, 7);
    spec->Add("writable", true, 7);
    spec->Add("configurable", true, 7);
    RValue specValue = AccessorValue(spec, 0);
    RValue desc;
    ASSERT_EQ(F_JS_ToPropertyDescriptor(&desc, &specValue), 0);
    EXPECT_EQ(desc.val, 5);
    EXPECT_EQ(desc.flags, 6u);

    RValue back;
    F_JS_FromPropertyDescriptor(&back, &desc);
    global_->Add("back", back, 7);
    RValue member;
    F_JS_Object_Get(back.pObj, &member, "writable");
    EXPECT_EQ(member.kind, VALUE_BOOL);
    EXPECT_EQ(member.val, 1.0);
    F_JS_Object_Get(back.pObj, &member, "enumerable");
    EXPECT_EQ(member.val, 0.0);
    F_JS_Object_Get(back.pObj, &member, "value");
    EXPECT_EQ(member.val, 5);

    // A data descriptor may not also name a getter; a non-struct is no descriptor.
    RValue fn = AccessorValue(JS_SetupFunction(Getter, 0, false), 0);
    spec->Add("get", fn, 7);
    EXPECT_EQ(F_JS_ToPropertyDescriptor(&desc, &specValue), 1);
    RValue number = Num(1);
    EXPECT_EQ(F_JS_ToPropertyDescriptor(&desc, &number), 1);
}

// Reads the entries of the text form in the order they appear.
std::string Text(OvBuiltinFn toString, OvObjectBase* self) {
    RValue r = Make(VALUE_UNDEFINED);
    toString(r, reinterpret_cast<CInstance*>(self), nullptr, 0, nullptr);
    std::string s = r.pRefString->m_thing;
    FREE_RValue(&r);
    return s;
}

TEST_F(ObjectModelTest, StructTextFollowsStorageOrder) {
    OvObjectBase* obj = NewStruct("obj");
    EXPECT_EQ(Text(F_FRL_Object_prototype_toString, obj), "{  }");
    const char* names[] = {"alpha", "beta", "gamma", "delta", "epsilon"};
    for (int i = 0; i < 5; ++i)
        obj->Add(names[i], i, 7);
    RValue undefinedValue = Make(VALUE_UNDEFINED);
    obj->Add("none", undefinedValue, 7);
    std::string expected = "{ ";
    bool first = true;
    for (int i = 0; i < obj->m_pVarMap->m_curSize; ++i) {
        auto& e = obj->m_pVarMap->m_elements[i];
        if (e.hash == 0) continue;
        std::string name = Code_Variable_Find_Name(-1, e.k);
        expected += (first ? "" : ", ") + name + " : ";
        expected += name == "none" ? std::string("undefined") : std::to_string((int)e.v->val);
        first = false;
    }
    expected += " }";
    EXPECT_EQ(Text(F_FRL_Object_prototype_toString, obj), expected);
    RValue gone;
    JS_Delete(obj, &gone, "none", false);
    EXPECT_EQ(Text(F_FRL_Object_prototype_toString, obj).find("none"), std::string::npos);
}

// A native property of a shared prototype shows the printed object's value.
void SizeOf(RValue& result, CInstance* self, CInstance*, int, RValue*) {
    RValue* id = reinterpret_cast<OvObjectBase*>(self)->FindValue("id");
    result = Num(id != nullptr ? id->val * 10 : -1);
}

TEST_F(ObjectModelTest, SharedPrototypeIsMadeOnceAndPrintsWithTheObject) {
    static OvObjectBase* shared = nullptr;
    shared = nullptr;
    PropListEntry props[] = {{"size", SizeOf, nullptr}};
    OvObjectBase* a = NewStruct("a");
    OvObjectBase* b = NewStruct("b");
    JS_SharedPrototypeObjectConstructor(a, &shared, "Thing", "[[Thing]]", props, 1);
    OvObjectBase* first = shared;
    JS_SharedPrototypeObjectConstructor(b, &shared, "Thing", "[[Thing]]", props, 1);
    EXPECT_EQ(shared, first);
    EXPECT_EQ(a->m_pPrototype, shared);
    EXPECT_STREQ(b->m_pClassName, "Thing");
    EXPECT_STREQ(shared->m_pClassName, "[[Thing]]");

    std::string text = Text(F_Shared_prototype_toString, a);
    EXPECT_EQ(text.rfind("{ , ", 0), 0u) << text;
    EXPECT_NE(text.find("size : -1"), std::string::npos) << text;
    EXPECT_NE(text.find("toString : "), std::string::npos) << text;
    EXPECT_EQ(text.substr(text.size() - 2), " }");
    a->Add("id", 3, 7);
    text = Text(F_Shared_prototype_toString, a);
    EXPECT_EQ(text.rfind("{ id : 3, ", 0), 0u) << text;
    EXPECT_NE(text.find("size : 30"), std::string::npos) << text;
    DoFullGC();
    EXPECT_EQ(g_slotObjects.m_pObjects[shared->m_slot], shared) << "kept as a global root";
}

TEST_F(ObjectModelTest, FunctionObjectsAndGenericObjects) {
    JS_MakeFunctionPrototype();
    OvObjectBase* fn = JS_SetupFunction(Getter, 3, true);
    global_->Add("fn", fn, 7);
    auto* method = static_cast<CScriptRef*>(fn);
    EXPECT_EQ(fn->m_pPrototype, JS_Standard_Builtin_Function_Prototype);
    EXPECT_STREQ(fn->m_pClassName, "Function");
    EXPECT_EQ(method->m_pBuiltin, &Getter);
    EXPECT_EQ(method->m_pConstruct, &JS_StandardBuiltInObjectConstructor);
    RValue length;
    F_JS_Object_Get(fn, &length, "length");
    EXPECT_EQ(length.val, 3);
    EXPECT_EQ(length.flags, 0u);

    // A weak reference is a generic object: its prototype's toString prints it.
    auto* ref = new CWeakRef();
    global_->Add("ref", ref, 7);
    EXPECT_EQ(ref->m_pPrototype, g_pFRLPrototype);
    EXPECT_STREQ(ref->m_pClassName, "WeakRef");
    RValue toString;
    F_JS_Object_Get(ref, &toString, "toString");
    EXPECT_TRUE(JS_IsCallable(toString));
}

} // namespace
