// The room the collision query benchmarks share: n instances (1,000 per
// 1,000 x 1,000 pixels, so density stays the same as n grows) of one object
// with 16 x 16 boxes at random places, a 16 x 16 caller of another object
// outside them at (-100, -100), and a cycle of 256 random query positions;
// both from seed 1217. Torn down with the case.
#pragma once

#include <cmath>
#include <random>
#include <utility>
#include <vector>

#include "engine/graphics/sprite/sprite.h"
#include "engine/runner/collision/collision_bookkeeping.h"
#include "engine/runner/layers/layer_manager.h"
#include "engine/runner/rooms/room.h"
#include "engine/runner/rooms/room_load.h"
#include "engine/script/instance/instance.h"
#include "engine/script/instance/object_definition.h"

#include "bench/room_mode.h"

namespace benchscene {

class QueryRoom {
public:
    static constexpr int kPositions = 256;
    static constexpr float kSize = 16.0f;

    explicit QueryRoom(int n) : mode_(false) {
        Object_Init();
        auto* sprite = new CSprite();
        sprite->i_bbox = {0, 0, kSize - 1, kSize - 1};
        sprite->i_numFrames = 1;
        sprite->i_width = sprite->i_height = (int)kSize;
        const int spriteIndex = Sprite_Add(sprite);
        target = Object_Add();
        const int callerObject = Object_Add();
        Object_Data(target)->m_SpriteIndex = spriteIndex;
        Object_Data(callerObject)->m_SpriteIndex = spriteIndex;
        Room_Set_maxid(100000);
        room_ = new CRoom();
        Run_Room = room_;
        RebuildTree(true);
        const float spread = 1000.0f * std::sqrt(n / 1000.0f);
        std::mt19937 rng(1217);
        std::uniform_real_distribution<float> pos(0.0f, spread);
        for (int i = 0; i < n; ++i) {
            const float x = pos(rng), y = pos(rng);
            room_->AddInstance(x, y, 0, target);
        }
        for (int i = 0; i < kPositions; ++i)
            positions.emplace_back(pos(rng), pos(rng));
        caller = room_->AddInstance(-100, -100, 0, callerObject);
    }
    ~QueryRoom() {
        delete room_;
        Run_Room = nullptr;
        Collision_Reset();
        Instance_ResetClass();
        CLayerManager::Reset();
        FINALIZE_Object_Main();
        Sprite_FreeAll();
    }
    QueryRoom(const QueryRoom&) = delete;
    QueryRoom& operator=(const QueryRoom&) = delete;

    // The next query position of the cycle.
    const std::pair<float, float>& Next() { return positions[k_++ % kPositions]; }

    int target = -1;
    CInstance* caller = nullptr;
    std::vector<std::pair<float, float>> positions;

private:
    RoomMode mode_;
    CRoom* room_ = nullptr;
    size_t k_ = 0;
};

} // namespace benchscene
