// Variable reads by target: self (direct), other (an instance value), an
// instance id, an object index and the global object.
#include <benchmark/benchmark.h>

#include "engine/runner/rooms/room.h"
#include "engine/runner/rooms/room_instances.h"
#include "engine/script/instance/instance.h"
#include "engine/script/object/object_base.h"
#include "engine/script/instance/object_definition.h"
#include "engine/script/value/script_array.h"
#include "engine/script/code/variable_access.h"
#include "engine/script/code/variable_names.h"

namespace {

struct Scene {
    Scene() {
        Variable_Names_Reset();
        Code_Variable_Init(8, 8, 0);
        INITIALIZE_Variable_BuiltIn();
        slot = Code_Variable_Find("hp");
        Object_Init();
        object = Object_Add();
        for (int i = 0; i < 64; ++i) {
            CInstance* inst = CInstance::Alloc(0, 0, 100000 + i, object, true);
            Instance_IDTable()->Insert(100000 + i, inst);
            Room_InsertActiveSorted(&room, inst);
            RValue v{};
            v.kind = VALUE_REAL;
            v.val = i;
            OvFRL_Variable_SetValue(inst->i_id, slot, ARRAY_INDEX_NO_INDEX, &v);
        }
        Run_Room = &room;
        global = OvObjectBase::Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
        g_pGlobal = global;
        RValue v{};
        v.kind = VALUE_REAL;
        Variable_SetValue_Direct(global, slot, ARRAY_INDEX_NO_INDEX, &v);
        target = Instance_Find(100063);
    }
    CRoom room;
    OvObjectBase* global = nullptr;
    CInstance* target = nullptr;
    int slot = -1;
    int object = -1;
};

Scene& TheScene() {
    static Scene scene;
    return scene;
}

void BM_ReadSelf(benchmark::State& state) {
    Scene& s = TheScene();
    RValue r{};
    for (auto _ : state) {
        Variable_GetValue_Direct(s.target, s.slot, ARRAY_INDEX_NO_INDEX, &r, false, false);
        benchmark::DoNotOptimize(r.val);
    }
}
BENCHMARK(BM_ReadSelf);

void BM_ReadOtherValue(benchmark::State& state) {
    Scene& s = TheScene();
    RValue target{};
    target.kind = VALUE_OBJECT;
    target.pObj = s.target;
    RValue r{};
    for (auto _ : state) {
        OvFRL_Variable_GetValue(target, s.slot, ARRAY_INDEX_NO_INDEX, &r, false, false);
        benchmark::DoNotOptimize(r.val);
    }
}
BENCHMARK(BM_ReadOtherValue);

void BM_ReadInstanceId(benchmark::State& state) {
    Scene& s = TheScene();
    RValue r{};
    for (auto _ : state) {
        OvFRL_Variable_GetValue(100063, s.slot, ARRAY_INDEX_NO_INDEX, &r, false, false);
        benchmark::DoNotOptimize(r.val);
    }
}
BENCHMARK(BM_ReadInstanceId);

void BM_ReadObjectIndex(benchmark::State& state) {
    Scene& s = TheScene();
    RValue r{};
    for (auto _ : state) {
        OvFRL_Variable_GetValue(s.object, s.slot, ARRAY_INDEX_NO_INDEX, &r, false, false);
        benchmark::DoNotOptimize(r.val);
    }
}
BENCHMARK(BM_ReadObjectIndex);

void BM_ReadGlobal(benchmark::State& state) {
    Scene& s = TheScene();
    RValue r{};
    for (auto _ : state) {
        OvFRL_Variable_GetValue(-5, s.slot, ARRAY_INDEX_NO_INDEX, &r, false, false);
        benchmark::DoNotOptimize(r.val);
    }
}
BENCHMARK(BM_ReadGlobal);

} // namespace
