// A running room (the world instance fixture's four objects) with the physics
// builtins registered and errors thrown as in a loaded game; helpers make the
// room's world, fixture definitions and bodies through the builtins.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/script/code/ov_error.h"
#include "engine/world/builtin_families.h"
#include "engine/world/physics.h"
#include "tests/world/world_instance_fixture.h"

namespace physicsfixture {

using cmdfixture::kChild;
using cmdfixture::kMover;
using cmdfixture::kOther;
using cmdfixture::kWall;

class PhysicsBuiltinsTest : public worldfixture::WorldInstanceTest {
protected:
    void SetUp() override {
        WorldInstanceTest::SetUp();
        InitPhysicsFunctions();
        g_fErrorsThrow = true;
    }

    static std::string Error(const char* name, CInstance* self, std::vector<OvRValue> args = {}) {
        return CallBuiltinErrorAs(self, name, std::move(args));
    }
    static std::vector<OvRValue> Nums(std::initializer_list<double> values) { return NumArgs(values); }

    // The room's world through physics_world_create.
    CPhysicsWorld* MakeWorld(double scale = 0.1) {
        Call("physics_world_create", nullptr, {NumArg(scale)});
        return room_->m_pPhysicsWorld;
    }
    // A box definition (half extents in pixels) of that density.
    static int Box(double halfWidth, double halfHeight, double density) {
        const int f = (int)Number("physics_fixture_create", nullptr);
        Call("physics_fixture_set_box_shape", nullptr, Nums({(double)f, halfWidth, halfHeight}));
        Call("physics_fixture_set_density", nullptr, Nums({(double)f, density}));
        return f;
    }
    // An instance of the object at (x, y) with a 10 x 10 pixel box body.
    CInstance* Body(int object, float x, float y, double density = 1.0) {
        CInstance* inst = Add(object, x, y);
        Call("physics_fixture_bind", inst, Nums({(double)Box(5, 5, density), -1}));
        return inst;
    }
    static b2Body* LibraryBody(const CInstance* inst) { return inst->m_pPhysicsObject->Body(); }
    // One game step of the world at the room's speed.
    void Step() { room_->m_pPhysicsWorld->Update(room_->m_speed, false); }
};

} // namespace physicsfixture
