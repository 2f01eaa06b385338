// The engine roots the runner gives the collector: while a room runs, the
// layer manager's script instance survives collections of every generation.
#include <gtest/gtest.h>

#include "engine/runner/frame/room_lifecycle.h"
#include "engine/runner/frame/runner_frame_services.h"
#include "engine/runner/layers/layer_manager.h"
#include "engine/runner/rooms/room.h"
#include "engine/script/instance/instance.h"
#include "engine/script/instance/object_definition.h"
#include "tests/script/gc_fixture.h"

namespace {

class EngineRootsTest : public gcfixture::CollectorTest {
protected:
    void SetUp() override {
        Instance_ResetClass();
        CollectorTest::SetUp();
        room_ = new CRoom();
    }
    void TearDown() override {
        CLayerManager::m_pScriptInstance = nullptr; // the collector owns it
        Run_Room = nullptr;
        delete room_;
        Instance_ResetClass();
        CollectorTest::TearDown();
    }
    static bool InSlotTable(const OvObjectBase* obj) {
        for (int i = 0; i < g_slotObjects.m_capacity; ++i)
            if (g_slotObjects.m_pObjects[i] == obj) return true;
        return false;
    }
    CRoom* room_ = nullptr;
};

TEST_F(EngineRootsTest, LayerScriptInstanceSurvivesEveryGenerationWhileARoomRuns) {
    RunnerFrame_InstallServices(); // the runner's installer, as the program's start-up runs it
    Run_Room = room_;
    // Made as the layers make it: held by the layer manager alone.
    auto* script = new CInstance(0.0f, 0.0f, 0, g_DummyObjectIndex, false);
    CLayerManager::m_pScriptInstance = script;
    for (int gen = 0; gen <= 4; ++gen) {
        SCOPED_TRACE(gen);
        DoGenerationalGC(gen);
        WaitForGCThread();
        ResetObjectGCList();
        ASSERT_TRUE(InSlotTable(script));
        EXPECT_EQ(g_slotObjects.m_pObjects[script->m_slot], script);
    }

    // With no room running it is not a root any more.
    Run_Room = nullptr;
    DoGenerationalGC(4);
    EXPECT_FALSE(InSlotTable(script));
}

} // namespace
