// Region activation: a room of 1,000 instances with 16 x 16 boxes spread over
// 1,000 x 1,000 pixels; each iteration deactivates those touching the left
// half (instance_deactivate_region's pass over the cached active array) and
// activates them again (instance_activate_region over the deactivated array).
// The activation-change list is emptied after each pair, as the step's list
// refresh does. Reference: the same two tests over a plain array of boxes
// and flags.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "engine/graphics/sprite/sprite.h"
#include "engine/runner/collision/collision_bookkeeping.h"
#include "engine/runner/layers/layer_manager.h"
#include "engine/runner/rooms/instance_change_lists.h"
#include "engine/runner/rooms/room.h"
#include "engine/runner/rooms/room_load.h"
#include "engine/script/code/function_table.h"
#include "engine/script/instance/instance.h"
#include "engine/script/instance/object_definition.h"
#include "engine/script/value/ov_rvalue.h"
#include "engine/world/world_builtins.h"

#include "bench/room_mode.h"

namespace {

constexpr int kInstances = 1000;
constexpr float kSize = 16.0f;
constexpr float kSpread = 1000.0f;

std::vector<std::pair<float, float>> Positions() {
    std::mt19937 rng(4051);
    std::uniform_real_distribution<float> pos(0.0f, kSpread);
    std::vector<std::pair<float, float>> out;
    for (int i = 0; i < kInstances; ++i)
        out.emplace_back(pos(rng), pos(rng));
    return out;
}

void CallRegion(int id, std::vector<OvRValue>& args) {
    std::vector<OvRValue*> pointers;
    for (OvRValue& a : args)
        pointers.push_back(&a);
    OvRValue result;
    OvFRL_CallLegacyFunction(nullptr, nullptr, result, static_cast<int>(args.size()), id, pointers.data());
}

std::vector<OvRValue> Numbers(std::initializer_list<double> values) {
    std::vector<OvRValue> out;
    for (double v : values) {
        OvRValue r;
        InitReal(r, v);
        out.push_back(r);
    }
    return out;
}

void BM_RegionDeactivateActivate1000(benchmark::State& state) {
    benchscene::RoomMode mode(false);
    Object_Init();
    RegisterActivationBuiltins();
    int deactivate = -1, activate = -1;
    Code_Function_Find("instance_deactivate_region", &deactivate);
    Code_Function_Find("instance_activate_region", &activate);
    auto* sprite = new CSprite();
    sprite->i_bbox = {0, 0, kSize - 1, kSize - 1};
    sprite->i_numFrames = 1;
    sprite->i_width = sprite->i_height = (int)kSize;
    const int spriteIndex = Sprite_Add(sprite);
    const int object = Object_Add();
    Object_Data(object)->m_SpriteIndex = spriteIndex;
    Room_Set_maxid(100000);
    auto* room = new CRoom();
    Run_Room = room;
    for (const auto& p : Positions())
        room->AddInstance(p.first, p.second, 0, object);
    std::vector<OvRValue> off = Numbers({0, 0, kSpread / 2, kSpread, 1, 0});
    std::vector<OvRValue> on = Numbers({0, 0, kSpread / 2, kSpread, 1});
    for (auto _ : state) {
        CallRegion(deactivate, off);
        CallRegion(activate, on);
        g_InstanceActivateDeactive.Clear();
    }
    delete room;
    Run_Room = nullptr;
    Collision_Reset();
    Instance_ResetClass();
    CLayerManager::Reset();
    InstanceChangeLists_Reset();
    FINALIZE_Object_Main();
    Sprite_FreeAll();
}

void BM_PlainRegionFlags1000(benchmark::State& state) {
    struct Entry {
        float left, top, right, bottom;
        bool off;
    };
    std::vector<Entry> entries;
    for (const auto& p : Positions())
        entries.push_back({p.first, p.second, p.first + kSize - 1, p.second + kSize - 1, false});
    const float right = kSpread / 2, bottom = kSpread;
    for (auto _ : state) {
        for (Entry& e : entries)
            if (!e.off && !(e.right < 0 || e.left > right || e.bottom < 0 || e.top > bottom)) e.off = true;
        for (Entry& e : entries)
            if (e.off && !(e.right < 0 || e.left > right || e.bottom < 0 || e.top > bottom)) e.off = false;
        benchmark::DoNotOptimize(entries.data());
    }
}

} // namespace

BENCHMARK(BM_RegionDeactivateActivate1000);
BENCHMARK(BM_PlainRegionFlags1000);
