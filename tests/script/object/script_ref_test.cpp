// Methods, weak references and the global-root container: construction, what
// each keeps alive through a collection, and taking roots out again.
#include <gtest/gtest.h>

#include "engine/builtins/type_builtins.h"
#include "engine/script/instance/instance.h"
#include "engine/script/object/object_model.h"
#include "engine/world/physics.h"
#include "tests/script/gc_fixture.h"

namespace {

using gcfixture::CollectorTest;

class ScriptRefTest : public CollectorTest {};

TEST_F(ScriptRefTest, NewMethodIsClearedAndTakesTheSharedPrototype) {
    auto* m = new CScriptRef(2, (int)VALUE_UNSET);
    EXPECT_EQ(m->m_kind, OBJECT_KIND_SCRIPTREF);
    ASSERT_NE(m->m_pPrototype, nullptr);
    EXPECT_EQ(m->m_pPrototype, GetMethodPrototype());
    EXPECT_STREQ(m->m_pPrototype->m_pClassName, "[[Method]]");
    EXPECT_EQ(m->m_scope.kind, VALUE_UNSET);
    EXPECT_EQ(m->m_boundSelf.kind, VALUE_UNSET);
    EXPECT_EQ(m->m_pStatic, nullptr);
    EXPECT_EQ(m->m_pBuiltin, nullptr);
    EXPECT_EQ(m->m_pCompiledFunction, nullptr);
    EXPECT_EQ(m->m_numSlotValues, 2u);
    EXPECT_GE(m->m_slot, 0);
    EXPECT_EQ(g_slotObjects.m_pObjects[m->m_slot], m);
    RValue v{};
    v.kind = VALUE_OBJECT;
    v.pObj = m;
    EXPECT_STREQ(KindName(&v), "method");
}

// A method keeps its bound self, its scope and its static object alive; an
// unbound method keeps no self. Checked at a young and at a full collection.
TEST_F(ScriptRefTest, MethodKeepsBoundSelfScopeAndStaticAlive) {
    for (int gen : {0, 4}) {
        auto* bound = new CScriptRef(0, (int)VALUE_UNSET);
        OvObjectBase* self = Struct(1);
        OvObjectBase* scope = Struct(2);
        OvObjectBase* statics = Struct(3);
        bound->m_boundSelf = {};
        bound->m_boundSelf.kind = VALUE_OBJECT;
        bound->m_boundSelf.pObj = self;
        bound->m_scope.kind = VALUE_OBJECT;
        bound->m_scope.pObj = scope;
        bound->m_pStatic = statics;
        global_->Add("bound", bound, 7);

        auto* unbound = new CScriptRef(0, (int)VALUE_UNSET);
        global_->Add("unbound", unbound, 7);
        OvObjectBase* stranger = Struct(4); // referred to by nothing

        DoGenerationalGC(gen);
        for (OvObjectBase* o : {(OvObjectBase*)bound, self, scope, statics, (OvObjectBase*)unbound})
            EXPECT_TRUE(Alive(o, o->m_slot)) << gen;
        EXPECT_EQ(Id(self) + Id(scope) + Id(statics), 6);
        EXPECT_EQ(g_slotObjects.m_count, (int)ReachableCount()) << "the stranger went: " << (void*)stranger;

        global_->AddNull("bound", 7);
        global_->AddNull("unbound", 7);
        DoGenerationalGC(4);
        EXPECT_EQ(g_slotObjects.m_count, (int)ReachableCount());
    }
}

TEST_F(ScriptRefTest, MethodsAreFreedOnEitherThread) {
    g_UseMultithreadedGC = g_TargetMultithreadedGC = false;
    auto* m = new CScriptRef(0, (int)VALUE_UNSET);
    m->Add("text", "method text", 7);
    auto* target = Struct(1);
    global_->Add("t", target, 7);
    auto* ref = new CWeakRef(); // a weak reference to the method itself
    ref->SetReference(m);
    m->AddWeakReference(ref);
    global_->Add("ref", ref, 7);
    DoGenerationalGC(0);
    EXPECT_EQ(ref->m_pTarget, nullptr);

    g_UseMultithreadedGC = g_TargetMultithreadedGC = true;
    auto* m2 = new CScriptRef(0, (int)VALUE_UNSET);
    m2->Add("text", "thread text", 7);
    DoGenerationalGC(0);
    WaitForGCThread();
    ResetObjectGCList();
    EXPECT_EQ(g_slotObjects.m_count, (int)ReachableCount());
}

TEST_F(ScriptRefTest, WeakReferenceRetargeting) {
    OvObjectBase* a = Struct(1);
    OvObjectBase* b = Struct(2);
    global_->Add("a", a, 7);
    global_->Add("b", b, 7);
    auto* ref = new CWeakRef();
    EXPECT_STREQ(ref->m_pClassName, "WeakRef");
    EXPECT_EQ(ref->m_kind, OBJECT_KIND_WEAKREF);
    ref->SetReference(a);
    a->AddWeakReference(ref);
    ref->SetReference(a); // same target: the list is unchanged
    EXPECT_EQ(a->m_numWeakRefs, 1u);
    ref->SetReference(b); // another: leaves the old target's list
    b->AddWeakReference(ref);
    EXPECT_EQ(a->m_numWeakRefs, 0u);
    EXPECT_EQ(b->m_numWeakRefs, 1u);
    EXPECT_EQ(ref->m_pTarget, b);
    // The reference itself dies unreferenced only with its target.
    global_->AddNull("b", 7);
    DoGenerationalGC(4);
    EXPECT_EQ(g_slotObjects.m_count, (int)ReachableCount());
    EXPECT_EQ(a->m_numWeakRefs, 0u);
}

TEST_F(ScriptRefTest, ContainerAddRemoveAndInstanceHook) {
    OvObjectBase* s = Struct(1);
    AddGlobalObject(s);
    AddGlobalObject(s);
    EXPECT_EQ(g_pGCObjectContainer->m_pSet->m_numUsed, 1);
    // Kept through a generation-0 collection by the container's barrier record.
    EXPECT_TRUE(g_GCGens[0].IsRoot(s));
    EXPECT_TRUE(g_GCGens[1].IsRoot(g_pGCObjectContainer));

    OvObjectBase* absent = Struct(2);
    int used = g_pGCObjectContainer->m_pSet->m_numUsed;
    RemoveGlobalObject(absent);
    EXPECT_EQ(g_pGCObjectContainer->m_pSet->m_numUsed, used);

    // An instance loses its physics body (no room: deleted directly) as it
    // leaves the roots.
    CInstance* inst = CInstance::Alloc(0.0f, 0.0f, 100003, -1, false);
    inst->m_pPhysicsObject = new CPhysicsObject(nullptr, nullptr, 0.0f, 0.0f, -1);
    AddGlobalObject(inst);
    RemoveGlobalObject(inst);
    RemoveGlobalObject(s);
    EXPECT_EQ(inst->m_pPhysicsObject, nullptr);
    EXPECT_FALSE(g_pGCObjectContainer->Contains(inst));
    // The shared instance prototype the instance made goes with this test's objects.
    RemoveGlobalObject(CInstance::ms_pInstancePrototype);
    Instance_ResetClass();
    // So does the method prototype its "toString" function made.
    if (JS_Standard_Builtin_Function_Prototype != nullptr) RemoveGlobalObject(JS_Standard_Builtin_Function_Prototype);
    JS_ForgetPrototypes();

    // Many entries then removal: the set shrinks back.
    std::vector<OvObjectBase*> many;
    for (int i = 0; i < 200; ++i) {
        many.push_back(Struct(i));
        AddGlobalObject(many.back());
    }
    int grown = g_pGCObjectContainer->m_pSet->m_curSize;
    for (OvObjectBase* o : many)
        RemoveGlobalObject(o);
    EXPECT_LT(g_pGCObjectContainer->m_pSet->m_curSize, grown);

    // Without a container both do nothing.
    GCObjectContainer* saved = g_pGCObjectContainer;
    g_pGCObjectContainer = nullptr;
    AddGlobalObject(s);
    RemoveGlobalObject(s);
    g_pGCObjectContainer = saved;

    DoGenerationalGC(4);
    EXPECT_EQ(g_slotObjects.m_count, 2);
}

} // namespace
