// The phy_ built-in variables' access to an instance's body, installed in the
// script runtime's services (the script layer checks each row's room, world
// and body preconditions before it calls). Lengths are divided by the
// world's scale on reading and multiplied by it on writing; per-step speeds
// use the steps per second scripts see (the game timer's rate in the newer
// runner mode, else the room speed).
#include <cmath>

#include "engine/runner/load/header_chunk.h"
#include "engine/runner/rooms/room.h"
#include "engine/script/instance/builtin_instance_vars.h"
#include "engine/script/instance/instance.h"
#include "engine/script/script_services.h"
#include "engine/support/threads/timing.h"
#include "engine/world/physics.h"
#include "engine/world/physics_builtins.h"

namespace {

constexpr float kRadiansToDegrees = 180.0f / 3.1415927f;

// Scale of the current room's world; 1 when the row needs none (the script
// layer checked the world for every row that converts lengths).
float WorldScale() {
    CPhysicsWorld* world = Physics_CurrentWorld();
    return world != nullptr ? Physics_Scale(world) : 1.0f;
}

float StepsPerSecond() {
    if (g_isTarsel) return (float)g_GameTimer.GetFPS();
    return Run_Room != nullptr ? (float)Run_Room->m_speed : 0.0f;
}

bool PhysicsVarGet(CInstance* instance, int var, int index, double* out) {
    CPhysicsWorld* world = Physics_CurrentWorld();
    if (var == PHY_VAR_COLLISION_POINTS) {
        if (world == nullptr) return false;
        *out = world->GetCurrentContactPointCount(instance);
        return true;
    }
    if (var >= PHY_VAR_COLLISION_X) {
        float x = 0.0f, y = 0.0f;
        if (world == nullptr) return false;
        const bool position = var == PHY_VAR_COLLISION_X || var == PHY_VAR_COLLISION_Y;
        const bool found = position ? world->GetCurrentContactPosition(instance, index, &x, &y)
                                    : world->GetCurrentContactNormal(instance, index, &x, &y);
        if (!found) return false;
        *out = (var == PHY_VAR_COLLISION_X || var == PHY_VAR_COL_NORMAL_X) ? x : y;
        return true;
    }
    CPhysicsObject* object = instance->m_pPhysicsObject;
    b2Body* body = object != nullptr ? object->Body() : nullptr;
    if (body == nullptr) return false;
    const float scale = WorldScale();
    const b2Vec2 velocity = body->GetLinearVelocity();
    const float steps = StepsPerSecond();
    const float speedX = velocity.x / scale / steps, speedY = velocity.y / scale / steps;
    float value = 0.0f;
    switch (var) {
    case PHY_VAR_ROTATION:
        value = body->GetAngle() * kRadiansToDegrees;
        break;
    case PHY_VAR_POSITION_X:
        value = body->GetPosition().x / scale;
        break;
    case PHY_VAR_POSITION_Y:
        value = body->GetPosition().y / scale;
        break;
    case PHY_VAR_ANGULAR_VELOCITY:
        value = body->GetAngularVelocity() * kRadiansToDegrees;
        break;
    case PHY_VAR_LINEAR_VELOCITY_X:
        value = velocity.x / scale;
        break;
    case PHY_VAR_LINEAR_VELOCITY_Y:
        value = velocity.y / scale;
        break;
    case PHY_VAR_SPEED_X:
        value = speedX;
        break;
    case PHY_VAR_SPEED_Y:
        value = speedY;
        break;
    case PHY_VAR_ANGULAR_DAMPING:
        value = body->GetAngularDamping();
        break;
    case PHY_VAR_LINEAR_DAMPING:
        value = body->GetLinearDamping();
        break;
    case PHY_VAR_BULLET:
        value = body->IsBullet() ? 1.0f : 0.0f;
        break;
    case PHY_VAR_FIXED_ROTATION:
        value = body->IsFixedRotation() ? 1.0f : 0.0f;
        break;
    case PHY_VAR_ACTIVE:
        value = body->IsEnabled() ? 1.0f : 0.0f;
        break;
    case PHY_VAR_MASS:
        value = body->GetMass();
        break;
    case PHY_VAR_INERTIA:
        value = body->GetInertia();
        break; // about the body origin
    case PHY_VAR_COM_X:
        value = body->GetWorldCenter().x / scale;
        break;
    case PHY_VAR_COM_Y:
        value = body->GetWorldCenter().y / scale;
        break;
    case PHY_VAR_SPEED:
        value = std::sqrt(speedX * speedX + speedY * speedY);
        break;
    case PHY_VAR_DYNAMIC:
        value = body->GetType() == b2_dynamicBody ? 1.0f : 0.0f;
        break;
    case PHY_VAR_KINEMATIC:
        value = body->GetType() == b2_kinematicBody ? 1.0f : 0.0f;
        break;
    case PHY_VAR_SLEEPING:
        value = body->IsAwake() ? 0.0f : 1.0f;
        break;
    case PHY_VAR_POSITION_XPREVIOUS:
        value = object->m_prevX / scale;
        break;
    case PHY_VAR_POSITION_YPREVIOUS:
        value = object->m_prevY / scale;
        break;
    default:
        return false;
    }
    *out = value;
    return true;
}

void PhysicsVarSet(CInstance* instance, int var, double real) {
    CPhysicsObject* object = instance->m_pPhysicsObject;
    b2Body* body = object != nullptr ? object->Body() : nullptr;
    if (body == nullptr) return;
    const float value = (float)real;
    const float scale = WorldScale();
    const b2Vec2 position = body->GetPosition(), velocity = body->GetLinearVelocity();
    const float perStep = scale * StepsPerSecond();
    switch (var) {
    case PHY_VAR_ROTATION:
        object->SetRotation(value);
        break;
    case PHY_VAR_POSITION_X:
        object->SetPosition(value * scale, position.y);
        break;
    case PHY_VAR_POSITION_Y:
        object->SetPosition(position.x, value * scale);
        break;
    case PHY_VAR_ANGULAR_VELOCITY:
        object->SetAngularVelocity(value);
        break;
    case PHY_VAR_LINEAR_VELOCITY_X:
        object->SetLinearVelocity(value * scale, velocity.y);
        break;
    case PHY_VAR_LINEAR_VELOCITY_Y:
        object->SetLinearVelocity(velocity.x, value * scale);
        break;
    case PHY_VAR_SPEED_X:
        object->SetLinearVelocity(value * perStep, velocity.y);
        break;
    case PHY_VAR_SPEED_Y:
        object->SetLinearVelocity(velocity.x, value * perStep);
        break;
    case PHY_VAR_ANGULAR_DAMPING:
        body->SetAngularDamping(value);
        break;
    case PHY_VAR_LINEAR_DAMPING:
        body->SetLinearDamping(value);
        break;
    case PHY_VAR_BULLET:
        body->SetBullet(value > 0.5f);
        break;
    case PHY_VAR_FIXED_ROTATION:
        body->SetFixedRotation(value > 0.5f);
        break;
    case PHY_VAR_ACTIVE:
        body->SetEnabled(value > 0.5f);
        break;
    default:
        break;
    }
}

} // namespace

void PhysicsVariables_InstallServices() {
    g_ScriptServices.physicsVarGet = PhysicsVarGet;
    g_ScriptServices.physicsVarSet = PhysicsVarSet;
}
