// The physics body builtins: forces, impulses and torques on the calling
// instance's body, its mass data, its debug drawing, the overlap test, and
// the removal and tuning of the fixtures bound to it.
#include "engine/world/physics_builtins.h"

#include "engine/script/code/builtin_args.h"
#include "engine/script/code/function_table.h"
#include "engine/script/code/ov_error.h"
#include "engine/script/instance/with_iteration.h"
#include "engine/world/instance_builtins.h"
#include "engine/world/physics.h"
#include "engine/world/world_query_values.h"

namespace {

const char kNoBody[] = "The instance does not have an associated physics representation";

#define PHYSICS_BUILTIN(fn) void fn(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)

// A body builtin that converts pixels: E-body, then E-world; `call` reads
// the arguments through `a` and has the object `body` and the scale `s`.
#define BODY_IN_WORLD(fn, count, call)                                                                       \
    PHYSICS_BUILTIN(fn) {                                                                                    \
        (void)result, (void)other;                                                                           \
        CPhysicsObject* body = Physics_SelfObject(self);                                                     \
        if (body == nullptr) return;                                                                         \
        CPhysicsWorld* world = Physics_WorldOrError();                                                       \
        if (world == nullptr) return;                                                                        \
        BuiltinArgs<count> a(argc, args, count);                                                             \
        const float s = Physics_Scale(world);                                                                \
        (void)s;                                                                                             \
        call;                                                                                                \
    }
#define F(n) OvGetFloat(a.get(), n)
#define METRES(n) (OvGetFloat(a.get(), n) * s)
BODY_IN_WORLD(F_PhysicsApplyForce, 4, body->ApplyForce(METRES(0), METRES(1), F(2), F(3)))
BODY_IN_WORLD(F_PhysicsApplyImpulse, 4, body->ApplyImpulse(METRES(0), METRES(1), F(2), F(3)))
BODY_IN_WORLD(F_PhysicsApplyAngularImpulse, 1, body->ApplyAngularImpulse(F(0)))
BODY_IN_WORLD(F_PhysicsApplyLocalForce, 4, body->ApplyLocalForce(METRES(0), METRES(1), F(2), F(3)))
BODY_IN_WORLD(F_PhysicsApplyLocalImpulse, 4, body->ApplyLocalImpulse(METRES(0), METRES(1), F(2), F(3)))
BODY_IN_WORLD(F_PhysicsSetMass, 4, body->SetMass(F(0), METRES(1), METRES(2), F(3)))
#undef BODY_IN_WORLD

#undef METRES
#undef F

// A fixture getter: the value of the body's fixture of that index, 0 for an
// index the body does not hold.
template <float (CPhysicsObject::*Get)(int, bool*) const>
void FixtureGetter(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    CPhysicsObject* body = Physics_SelfObject(self);
    if (body == nullptr) return;
    BuiltinArgs<1> a(argc, args, 1);
    bool found = false;
    SetReal(result, (body->*Get)(OvGetInt32(a.get(), 0), &found));
}
// The friction setter stores a negative friction as 0.
void SetFrictionNotNegative(CPhysicsObject* body, int index, float friction) {
    body->SetFriction(index, friction < 0.0f ? 0.0f : friction);
}
void SetDensity(CPhysicsObject* body, int index, float density) {
    body->SetDensity(index, density);
}
void SetRestitution(CPhysicsObject* body, int index, float restitution) {
    body->SetRestitution(index, restitution);
}
// A fixture setter: answers 0; an unknown index changes nothing.
template <void (*Set)(CPhysicsObject*, int, float)>
void FixtureSetter(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    CPhysicsObject* body = Physics_SelfObject(self);
    if (body == nullptr) return;
    BuiltinArgs<2> a(argc, args, 2);
    Set(body, OvGetInt32(a.get(), 0), OvGetFloat(a.get(), 1));
    SetReal(result, 0.0);
}

// Needs no world (E-body only).
PHYSICS_BUILTIN(F_PhysicsApplyTorque) {
    (void)result, (void)other;
    CPhysicsObject* body = Physics_SelfObject(self);
    if (body == nullptr) return;
    BuiltinArgs<1> a(argc, args, 1);
    body->ApplyTorque(OvGetFloat(a.get(), 0));
}

PHYSICS_BUILTIN(F_PhysicsDebugRender) {
    (void)result, (void)other, (void)argc, (void)args;
    CPhysicsWorld* world = Physics_WorldOrError();
    if (world == nullptr) return;
    CInstance* instance = CallerInstance(self);
    if (instance == nullptr || instance->m_pPhysicsObject == nullptr) return;
    instance->m_pPhysicsObject->DebugRender(1.0f / Physics_Scale(world));
}

// The eligible instances a target names: not removed, deactivated or
// provisionally destroyed; with a physics object when needsBody.
template <typename Visit> void ForEachTarget(int target, CInstance* self, CInstance* other, Visit visit) {
    for (WithObjIterator it(target, self, other, false); OvObjectBase* object = *it; it.Next()) {
        if (object->m_kind != OBJECT_KIND_INSTANCE) continue;
        auto* instance = static_cast<CInstance*>(object);
        if (InstanceSkipped(instance)) continue;
        if (!visit(instance)) return;
    }
}

PHYSICS_BUILTIN(F_PhysicsTestOverlap) {
    SetReal(result, 0.0);
    CPhysicsObject* body = Physics_SelfObject(self);
    if (body == nullptr) return;
    BuiltinArgs<4> a(argc, args, 4);
    int target = OvGetInt32(a.get(), 3);
    if (target == -1) target = self->i_id;
    CPhysicsWorld* world = Physics_WorldOrError();
    if (world == nullptr) return;
    const float s = Physics_Scale(world);
    const float x = OvGetFloat(a.get(), 0) * s, y = OvGetFloat(a.get(), 1) * s;
    const float angle = Physics_DegreesToRadians(OvGetFloat(a.get(), 2));
    ForEachTarget(target, self, other, [&](CInstance* instance) {
        if (!world->TestOverlap(self, instance, x, y, angle)) return true;
        SetReal(result, 1.0);
        return false;
    });
}

PHYSICS_BUILTIN(F_PhysicsRemoveFixture) {
    SetReal(result, -1.0);
    if (Physics_CurrentWorld() == nullptr) {
        OvErrorC("Cannot bind a fixture if no physics world exists for the current room");
        return;
    }
    BuiltinArgs<2> a(argc, args, 2);
    const int index = OvGetInt32(a.get(), 1);
    ForEachTarget(OvGetInt32(a.get(), 0), self, other, [&](CInstance* instance) {
        if (instance->m_pPhysicsObject != nullptr)
            SetReal(result, instance->m_pPhysicsObject->RemoveFixture(index) ? 1.0 : 0.0);
        return true;
    });
}

const BuiltinRow kRows[] = {
    {"physics_apply_force", F_PhysicsApplyForce, 4},
    {"physics_apply_impulse", F_PhysicsApplyImpulse, 4},
    {"physics_apply_angular_impulse", F_PhysicsApplyAngularImpulse, 1},
    {"physics_apply_local_force", F_PhysicsApplyLocalForce, 4},
    {"physics_apply_local_impulse", F_PhysicsApplyLocalImpulse, 4},
    {"physics_apply_torque", F_PhysicsApplyTorque, 1},
    {"physics_mass_properties", F_PhysicsSetMass, 4},
    {"physics_draw_debug", F_PhysicsDebugRender, 0},
    {"physics_test_overlap", F_PhysicsTestOverlap, 4},
    {"physics_remove_fixture", F_PhysicsRemoveFixture, 2},
    {"physics_get_friction", FixtureGetter<&CPhysicsObject::GetFriction>, 1},
    {"physics_get_density", FixtureGetter<&CPhysicsObject::GetDensity>, 1},
    {"physics_get_restitution", FixtureGetter<&CPhysicsObject::GetRestitution>, 1},
    {"physics_set_friction", FixtureSetter<SetFrictionNotNegative>, 2},
    {"physics_set_density", FixtureSetter<SetDensity>, 2},
    {"physics_set_restitution", FixtureSetter<SetRestitution>, 2},
};
static_assert(sizeof(kRows) / sizeof(kRows[0]) == 16, "the body rows are 16");

} // namespace

CPhysicsObject* Physics_SelfObject(CInstance* self) {
    CInstance* instance = CallerInstance(self);
    if (instance != nullptr && instance->m_pPhysicsObject != nullptr) return instance->m_pPhysicsObject;
    OvErrorC(kNoBody);
    return nullptr;
}

void RegisterPhysicsBodyBuiltins() {
    Function_AddRows(kRows, true);
}
