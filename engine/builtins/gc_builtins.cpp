// The collector builtins.
#include "engine/builtins/gc_builtins.h"

#include "engine/script/code/builtin_args.h"
#include "engine/script/value/conversions.h"
#include "engine/script/code/function_table.h"
#include "engine/script/gc/gc_collector.h"
#include "engine/script/gc/gc_roots.h"
#include "engine/script/object/object_base.h"
#include "engine/script/object/object_model.h"
#include "engine/script/value/rvalue.h"
#include "engine/script/value/script_array.h"

namespace {

// The generation gc_collect asks for.
constexpr int kCollectGeneration = 3;
constexpr int kMemberFlags =
    static_cast<int>(RVALUE_FLAG_ENUMERABLE | RVALUE_FLAG_CONFIGURABLE | RVALUE_FLAG_WRITABLE);

} // namespace

void F_GCCollect(RValue&, CInstance*, CInstance*, int, RValue*) {
    g_fForceSingleGC = true;
    g_GenToCollect = kCollectGeneration;
}

void F_GCEnable(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    BuiltinArgs<1> a(argc, args, 1);
    g_fDoGC = OvGetBool(a.get(), 0);
}

void F_GCIsEnabled(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetReal(result, g_fDoGC ? 1.0 : 0.0);
}

void F_GCGetStats(RValue& result, CInstance* self, CInstance* other, int, RValue*) {
    GCStats stats = GetGCStats();

    FREE_RValue(&result);
    OvSetInstance(&result);
    JS_GenericObjectConstructor(result, self, other, 0, nullptr);
    OvObjectBase* obj = result.pObj;
    // Keeps the new struct as the barrier's container while members are stored.
    OvContextStackScope scope(obj);
    obj->Add("objects_touched", static_cast<double>(stats.objectsTouched), kMemberFlags);
    obj->Add("objects_collected", static_cast<double>(stats.objectsCollected), kMemberFlags);
    obj->Add("traversal_time", static_cast<double>(stats.traversalTime), kMemberFlags);
    obj->Add("collection_time", static_cast<double>(stats.collectionTime), kMemberFlags);
    obj->Add("gc_frame", static_cast<double>(stats.gcFrame), kMemberFlags);
    obj->Add("generation_collected", static_cast<double>(stats.generationCollected), kMemberFlags);
    obj->Add("num_generations", static_cast<double>(stats.numGenerations), kMemberFlags);

    constexpr int kGenerations = static_cast<int>(sizeof stats.objectsInGeneration / sizeof(int64_t));
    RValue counts;
    InitArray(counts, ARRAY_RefAlloc());
    if (Array_SetLength(counts.pRefArray, kGenerations))
        for (int g = 0; g < kGenerations; ++g)
            Array_GetEntry(counts.pRefArray, g)->val = static_cast<double>(stats.objectsInGeneration[g]);
    obj->Add("num_objects_in_generation", counts, kMemberFlags);
    FREE_RValue(&counts); // the struct holds the array now
}

void F_GCTargetFrameTime(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    BuiltinArgs<1> a(argc, args, 1);
    int64_t t = OvGetInt64(a.get(), 0);
    g_GC_opt_targetframeexectime = t < 0 ? 0 : t;
}

void F_GCGetTargetFrameTime(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetInt64(result, g_GC_opt_targetframeexectime);
}
