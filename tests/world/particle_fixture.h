// Particle tests: a running room (and a second one for room changes) in the
// layer-based mode, a seeded generator, and the console lines written.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/common/console_lines.h"
#include "engine/host/engine_services.h"
#include "engine/runner/layers/layer_manager.h"
#include "engine/runner/load/header_chunk.h"
#include "engine/runner/rooms/room.h"
#include "engine/runner/rooms/room_table.h"
#include "engine/script/code/ov_error.h"
#include "engine/script/instance/object_definition.h"
#include "engine/support/console.h"
#include "engine/support/random.h"
#include "engine/world/particle_systems.h"
#include "engine/world/particle_types.h"

namespace partfixture {

class ParticleTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine_ResetForTests();
        Object_Init();
        g_fErrorsThrow = true;
        g_fInhibitDefaultOutput = true;
        g_isTarsel = true;
        CLayerManager::InitLayerFunctions();
        first_ = Room_Data(Room_Add());
        second_ = Room_Data(Room_Add());
        Run_Room = first_;
        InitRandom(12345);
        testsupport::CaptureConsole();
    }
    void TearDown() override {
        testsupport::StopConsoleCapture();
        Engine_ResetForTests();
    }

    static std::vector<std::string>& Lines() { return testsupport::ConsoleLines(); }

    // A room change as the runner makes it: systems off the old room's
    // layers, then onto the new room's.
    void ChangeRoom(CRoom* to) {
        ParticleSystem_RemoveAllFromLayers();
        Run_Room = to;
        ParticleSystem_AddAllToLayers();
    }

    // The layer holding the system's element in the current room, or null.
    static CLayer* LayerOf(int system) {
        const int id = ParticleSystem_GetLayer(system);
        return id == -1 ? nullptr : CLayerManager::GetLayerFromID(Run_Room, id);
    }

    // A type that neither moves nor changes, living life steps.
    static int StillType(int life = 100) {
        const int t = ParticleType_Create();
        ParticleType_Life(t, life, life);
        return t;
    }

    CRoom* first_ = nullptr;
    CRoom* second_ = nullptr;
};

} // namespace partfixture
