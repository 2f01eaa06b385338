// A running room with a physics world (0.1 m per pixel, 60 steps per second)
// and objects whose events record what ran (tests/runner/step_fixture.h);
// builders for objects with collision events and for box bodies.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/runner/rooms/runner_data_services.h"
#include "engine/world/physics.h"
#include "tests/runner/step_fixture.h"

namespace physfixture {

// One object: its parent and the objects it has collision events with.
struct ObjectSpec {
    int parent = -1;
    std::vector<int> collidesWith;
};

class PhysicsWorldTest : public instfixture::InstanceTest {
protected:
    void SetUp() override {
        InstanceTest::SetUp();
        g_fGarbageCollection = false;
        g_fInhibitDefaultOutput = true;
        Code_HandOff(stepfixture::InitModule);
        g_RunnerDataServices.deletePhysicsWorld = PhysicsWorld_Delete;
        stepfixture::g_log.clear();
        stepfixture::g_onEvent = nullptr;
    }
    void TearDown() override {
        stepfixture::g_onEvent = nullptr;
        g_fErrorsThrow = false;
        delete room_;
        Run_Room = nullptr;
        InstanceTest::TearDown();
    }

    // Loads the objects (named o0, o1, ...) with their collision events
    // (recorded as pairs), then makes the running room and its world.
    void Build(const std::vector<ObjectSpec>& specs, float scale = 0.1f, int updateSpeed = 60) {
        std::vector<std::optional<datafile::Object>> slots(specs.size());
        for (size_t i = 0; i < specs.size(); ++i) {
            datafile::Object& o = slots[i].emplace();
            o.name = "o" + std::to_string(i);
            o.parent = specs[i].parent;
            for (int other : specs[i].collidesWith)
                o.events.push_back({4, other});
        }
        g_FunctionClassifications |= 1ull << 57; // record collision pairs
        ASSERT_TRUE(stepfixture::LoadObjects(slots));
        room_ = new CRoom();
        Run_Room = room_;
        world_ = new CPhysicsWorld(scale, updateSpeed);
        room_->SetPhysicsWorld(world_);
    }

    CInstance* Add(int object, float x, float y) { return room_->AddInstance(x, y, 0, object); }

    // Binds a box of half extents (pixels) and density to inst; the fixture id.
    int Box(CInstance* inst, float halfWidth, float halfHeight, float density, bool sensor = false) {
        CPhysicsFixture* f = CPhysicsFixtureFactory::CreateFixture();
        const float k = world_->GetPixelToMetreScale();
        f->SetBoxShape(halfWidth * k, halfHeight * k);
        f->SetDensity(density);
        f->SetSensor(sensor);
        const int id = world_->CreateBody(f, inst, 0.0f, 0.0f, false);
        CPhysicsFixtureFactory::DestroyFixture(f->Id());
        return id;
    }

    // The collision events logged, as "self>other-object" entries.
    static std::vector<std::string> CollisionEvents() {
        std::vector<std::string> out;
        for (const std::string& line : stepfixture::g_log)
            if (line.rfind("ev:4.", 0) == 0) out.push_back(line);
        return out;
    }
    static std::string Ev(int otherObject, const CInstance* self) {
        return "ev:4." + std::to_string(otherObject) + "@" + std::to_string(self->i_id);
    }

    // The script error text f raises, or "" when it raises none.
    template <typename F> static std::string ErrorOf(F f) {
        g_fErrorsThrow = true;
        std::string text;
        try {
            f();
        } catch (const OvFRLException& e) {
            text = e.Message();
        }
        g_fErrorsThrow = false;
        return text;
    }

    CRoom* room_ = nullptr;
    CPhysicsWorld* world_ = nullptr;
};

} // namespace physfixture
