// A small game world for the collector tests: a generation-4 global-variables
// object holding the global-root container, builders of structs, arrays and
// methods, and a reachability count to compare with what a collection keeps.
#pragma once

#include <gtest/gtest.h>

#include <unordered_set>
#include <vector>

#include "engine/host/engine_services.h"
#include "engine/script/gc/gc_collector.h"
#include "engine/script/gc/gc_roots.h"
#include "engine/script/object/global_roots.h"
#include "engine/script/object/object_base.h"
#include "engine/script/value/ref_string.h"
#include "engine/script/value/script_array.h"
#include "engine/script/object/script_ref.h"
#include "engine/script/code/variable_names.h"
#include "engine/script/object/weak_ref.h"

namespace gcfixture {

class CollectorTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine_ResetForTests();
        Code_Variable_Init(8, 8, 0);
        // First name, so the slot GetDispose caches is the same in every test.
        Code_Variable_FindAlloc_Slot_From_Name(nullptr, "@@Dispose@@");
        Run_Running = true;
        // What the loader makes while the data file loads: old objects.
        g_NewObjGCgen = 4;
        global_ = OvObjectBase::Alloc(0, VALUE_UNDEFINED, OBJECT_KIND_STRUCT, false);
        g_pGlobal = global_;
        g_pGCObjectContainer = new GCObjectContainer();
        global_->Add("ObjectContainer", g_pGCObjectContainer, 7);
        g_GCGens[4].AddRoot(global_);
        g_NewObjGCgen = 0;
    }

    void TearDown() override {
        // The engine's shutdown: the thread ends, the roots go, a full
        // collection runs with no dispose method and nothing resurrected.
        Engine_ResetForTests();
        EXPECT_EQ(GC_ResetSurvivors(), 0) << "shutdown leaves no object behind";
    }

    static OvObjectBase* Struct(int id) {
        OvObjectBase* obj = OvObjectBase::Alloc(0, VALUE_UNDEFINED, OBJECT_KIND_STRUCT, false);
        obj->Add("id", id, 7);
        return obj;
    }
    static int Id(OvObjectBase* obj) { return (int)obj->FindValue("id")->val; }
    static OvObjectBase* Child(OvObjectBase* obj, const char* name) {
        RValue* v = obj->FindValue(name);
        return v != nullptr && v->kind == VALUE_OBJECT ? v->pObj : nullptr;
    }

    // A new array of n zeros stored in obj under name; the caller's reference is dropped.
    static RefDynamicArrayOfRValue* ArrayIn(OvObjectBase* obj, const char* name, int n) {
        RValue v{};
        v.kind = VALUE_ARRAY;
        v.pRefArray = ARRAY_RefAlloc();
        Array_SetLength(v.pRefArray, n);
        obj->Add(name, v, 7);
        FREE_RValue(&v);
        return obj->FindValue(name)->pRefArray;
    }
    // Element write as compiled code does it: container on the context stack.
    static void SetElement(RefDynamicArrayOfRValue* array, int i, OvObjectBase* obj) {
        RValue v{};
        v.kind = VALUE_OBJECT;
        v.pObj = obj;
        OvContextStackScope scope(array);
        ASSIGN_RValue(&array->m_Array[i], &v);
    }
    static void SetElementText(RefDynamicArrayOfRValue* array, int i, const char* text) {
        FREE_RValue(&array->m_Array[i]);
        array->m_Array[i].v64 = 0;
        OvSetString(&array->m_Array[i], text);
    }

    static bool Alive(OvObjectBase* obj, int slot) {
        return slot >= 0 && slot < g_slotObjects.m_capacity && g_slotObjects.m_pObjects[slot] == obj &&
               obj->m_slot == slot;
    }

    // Objects reachable from the global-variables object.
    static size_t ReachableCount() {
        std::unordered_set<OvObjectBase*> seen;
        std::vector<OvObjectBase*> work{g_pGlobal};
        auto value = [&](const RValue& v) {
            uint32_t k = v.kind & MASK_KIND_RVALUE;
            if ((k == VALUE_ARRAY || k == VALUE_OBJECT || k == VALUE_ACCESSOR) && v.pObj != nullptr)
                work.push_back(v.pObj);
        };
        while (!work.empty()) {
            OvObjectBase* o = work.back();
            work.pop_back();
            if (o == nullptr || !seen.insert(o).second) continue;
            work.push_back(o->m_pPrototype);
            if (o->m_pVarMap != nullptr)
                for (int i = 0; i < o->m_pVarMap->m_curSize; ++i)
                    if (o->m_pVarMap->m_elements[i].hash != 0) value(*o->m_pVarMap->m_elements[i].v);
            for (uint32_t i = 0; o->m_pSlotValues != nullptr && i < o->m_numSlotValues; ++i)
                value(o->m_pSlotValues[i]);
            for (uint32_t i = 0; i < o->m_numWeakRefs; ++i)
                work.push_back(o->m_pWeakRefs[i]);
            if (o->m_kind == OBJECT_KIND_ARRAY) {
                auto* a = static_cast<RefDynamicArrayOfRValue*>(o);
                for (int i = 0; i < a->length; ++i)
                    value(a->m_Array[i]);
            } else if (o->m_kind == OBJECT_KIND_SCRIPTREF) {
                auto* m = static_cast<CScriptRef*>(o);
                value(m->m_scope);
                value(m->m_boundSelf);
                work.push_back(m->m_pStatic);
            } else if (o->m_kind == OBJECT_KIND_CONTAINER) {
                auto* c = static_cast<GCObjectContainer*>(o);
                for (int i = 0; i < c->m_pSet->m_curSize; ++i)
                    if (c->m_pSet->m_elements[i].hash != 0) work.push_back(c->m_pSet->m_elements[i].k);
            }
        }
        return seen.size();
    }

    OvObjectBase* global_ = nullptr;
};

} // namespace gcfixture
