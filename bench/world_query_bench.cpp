// Collision query builtins beside the runner's bare queries they wrap: a room
// of N instances (1,000 or 10,000) of one object with 16 x 16 boxes spread at
// the same density (1,000 per 1,000 x 1,000 pixels), and a 16 x 16 caller of
// another object, asked at a cycle of 256 random positions:
//  - position_meeting through its fast path (a tree search) beside
//    Command_ObjectAt, the instance-by-instance point query;
//  - place_meeting through its builtin beside Command_IsMeeting;
//  - collision_rectangle_list, ordered, for a 64 x 64 rectangle into a script
//    list, beside Command_CollisionRectangle collecting into a plain list
//    (both lists emptied each time).
#include <benchmark/benchmark.h>

#include "engine/runner/collision/collision_queries.h"
#include "engine/runner/collision/instance_commands.h"
#include "engine/script/instance/instance.h"
#include "engine/support/ds/ds_handles.h"
#include "engine/support/ds/ds_list.h"
#include "engine/world/collision_query_builtins.h"

#include "bench/query_room.h"

namespace {

constexpr float kListRect = 64.0f;

RValue Num(double v) {
    RValue r;
    InitReal(r, v);
    return r;
}

void BM_WorldPositionMeeting(benchmark::State& state) {
    benchscene::QueryRoom room((int)state.range(0));
    int hits = 0;
    for (auto _ : state) {
        const auto& p = room.Next();
        hits += OvFRL_position_meeting(room.caller, nullptr, p.first, p.second, room.target);
    }
    benchmark::DoNotOptimize(hits);
}

void BM_WorldCommandObjectAt(benchmark::State& state) {
    benchscene::QueryRoom room((int)state.range(0));
    int hits = 0;
    for (auto _ : state) {
        const auto& p = room.Next();
        hits += Command_ObjectAt(p.first, p.second, room.target);
    }
    benchmark::DoNotOptimize(hits);
}

void BM_WorldPlaceMeeting(benchmark::State& state) {
    benchscene::QueryRoom room((int)state.range(0));
    double hits = 0;
    for (auto _ : state) {
        const auto& p = room.Next();
        RValue args[3] = {Num(p.first), Num(p.second), Num(room.target)};
        RValue result = Num(0);
        F_PlaceMeeting(result, room.caller, nullptr, 3, args);
        hits += result.val;
    }
    benchmark::DoNotOptimize(hits);
}

void BM_WorldCommandIsMeeting(benchmark::State& state) {
    benchscene::QueryRoom room((int)state.range(0));
    int hits = 0;
    for (auto _ : state) {
        const auto& p = room.Next();
        hits += Command_IsMeeting(room.caller, room.target, p.first, p.second);
    }
    benchmark::DoNotOptimize(hits);
}

void BM_WorldCollisionRectangleListOrdered(benchmark::State& state) {
    benchscene::QueryRoom room((int)state.range(0));
    const int index = DsTableFreeSlot(thelists, listnumb);
    auto* list = new CDS_List();
    thelists.pArray[index] = list;
    double found = 0;
    for (auto _ : state) {
        const auto& p = room.Next();
        RValue args[9] = {Num(p.first),
                          Num(p.second),
                          Num(p.first + kListRect),
                          Num(p.second + kListRect),
                          Num(room.target),
                          Num(0),
                          Num(1),
                          Num(index),
                          Num(1)};
        RValue result = Num(0);
        F_CollisionRectangleList(result, room.caller, nullptr, 9, args);
        found += result.val;
        list->Clear();
    }
    benchmark::DoNotOptimize(found);
    thelists.pArray[index] = nullptr;
    delete list;
}

void BM_WorldCommandCollisionRectangleList(benchmark::State& state) {
    benchscene::QueryRoom room((int)state.range(0));
    CDS_List list;
    double found = 0;
    for (auto _ : state) {
        const auto& p = room.Next();
        Command_CollisionRectangle(room.caller, p.first, p.second, p.first + kListRect, p.second + kListRect,
                                   room.target, false, true, &list);
        found += list.Size();
        list.Clear();
    }
    benchmark::DoNotOptimize(found);
}

} // namespace

BENCHMARK(BM_WorldPositionMeeting)->Arg(1000)->Arg(10000);
BENCHMARK(BM_WorldCommandObjectAt)->Arg(1000)->Arg(10000);
BENCHMARK(BM_WorldPlaceMeeting)->Arg(1000)->Arg(10000);
BENCHMARK(BM_WorldCommandIsMeeting)->Arg(1000)->Arg(10000);
BENCHMARK(BM_WorldCollisionRectangleListOrdered)->Arg(1000)->Arg(10000);
BENCHMARK(BM_WorldCommandCollisionRectangleList)->Arg(1000)->Arg(10000);
