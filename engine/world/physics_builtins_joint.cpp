// The physics joint builtins: the nine joint creators, the motor switch,
// value access by code and deletion.
#include "engine/world/physics_builtins.h"

#include <cstdio>

#include "engine/script/code/builtin_args.h"
#include "engine/script/code/function_table.h"
#include "engine/script/code/ov_error.h"
#include "engine/script/instance/instance.h"
#include "engine/script/instance/object_definition.h"
#include "engine/world/physics.h"
#include "engine/world/physics_joint.h"

namespace {

const char kNoJoint[] = "A joint does not exist";

#define PHYSICS_BUILTIN(fn) void fn(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)

// The instance a joint argument names: -1 self, -2 other, 100000 and above an
// instance id, any other value an object index standing for the first
// instance of that object's list. Null after "Unable to find instance: %d".
CInstance* JointInstance(int value, CInstance* self, CInstance* other) {
    CInstance* instance = nullptr;
    if (value == -1)
        instance = self;
    else if (value == -2)
        instance = other;
    else if (value >= 100000)
        instance = Instance_Find(value);
    else if (CObjectFr* object = g_ObjectHash != nullptr ? g_ObjectHash->Find(value) : nullptr)
        instance = object->m_Instances.m_pFirst != nullptr ? object->m_Instances.m_pFirst->m_pObj : nullptr;
    if (instance != nullptr && instance->m_kind == OBJECT_KIND_INSTANCE) return instance;
    char message[256];
    snprintf(message, sizeof message, "Unable to find instance: %d", value);
    OvErrorC(message);
    return nullptr;
}

// The two bodies of a creator (arguments 0 and 1) and the world: the
// instances, their physics objects (E-world when the room has no world, else
// "<name>: An instance does not have an associated physics representation"),
// the gear's joints (argument 2 and 3, E-joint) and the world. False after
// an error.
struct JointParties {
    CPhysicsObject* a = nullptr;
    CPhysicsObject* b = nullptr;
    CPhysicsJoint* joint1 = nullptr;
    CPhysicsJoint* joint2 = nullptr;
    CPhysicsWorld* world = nullptr;
};
bool FindParties(const char* name, CInstance* self, CInstance* other, RValue* args, bool gear,
                 JointParties* out) {
    CInstance* first = JointInstance(OvGetInt32(args, 0), self, other);
    if (first == nullptr) return false;
    CInstance* second = JointInstance(OvGetInt32(args, 1), self, other);
    if (second == nullptr) return false;
    out->a = first->m_pPhysicsObject;
    out->b = second->m_pPhysicsObject;
    if (out->a == nullptr || out->b == nullptr) {
        if (Physics_CurrentWorld() == nullptr)
            OvErrorC(kPhysicsNoWorld);
        else
            OvError("%s: An instance does not have an associated physics representation", name);
        return false;
    }
    if (gear) {
        out->joint1 = CPhysicsJointFactory::FindJoint(OvGetInt32(args, 2));
        out->joint2 = CPhysicsJointFactory::FindJoint(OvGetInt32(args, 3));
        if (out->joint1 == nullptr || out->joint2 == nullptr) {
            OvErrorC(kNoJoint);
            return false;
        }
    }
    out->world = Physics_WorldOrError();
    return out->world != nullptr;
}

// The library cannot take angle limits whose lower one is above the upper
// one (degrees); refused with a script error.
bool RevoluteLimitsValid(float lower, float upper) {
    if (lower <= upper) return true;
    OvError("physics_joint_revolute_create: The lower angle limit (%g) is above the upper one (%g)",
            (double)lower, (double)upper);
    return false;
}

// A creator: result -1, the parties, then `create` (reading the further
// arguments through F, B and I) gives the joint id.
#define JOINT_CREATOR(fn, name, count, gear, create)                                                         \
    PHYSICS_BUILTIN(fn) {                                                                                    \
        SetReal(result, -1.0);                                                                               \
        BuiltinArgs<count> args_(argc, args, count);                                                         \
        RValue* a = args_.get();                                                                             \
        JointParties p;                                                                                      \
        if (!FindParties(name, self, other, a, gear, &p)) return;                                            \
        SetReal(result, (double)(create));                                                                   \
    }
#define F(n) OvGetFloat(a, n)
#define B(n) OvGetBool(a, n)
#define DEG(n) Physics_DegreesToRadians(OvGetFloat(a, n))
JOINT_CREATOR(F_PhysicsCreateDistanceJoint, "physics_joint_distance_create", 7, false,
              p.world->CreateDistanceJoint(p.a, p.b, F(2), F(3), F(4), F(5), B(6)))
JOINT_CREATOR(F_PhysicsCreateRopeJoint, "physics_joint_rope_create", 8, false,
              p.world->CreateRopeJoint(p.a, p.b, F(2), F(3), F(4), F(5), F(6), B(7)))
JOINT_CREATOR(F_PhysicsCreateRevoluteJoint, "physics_joint_revolute_create", 11, false,
              RevoluteLimitsValid(F(4), F(5))
                  ? p.world->CreateRevoluteJoint(p.a, p.b, F(2), F(3), DEG(4), DEG(5), B(6), F(7), F(8), B(9),
                                                 B(10))
                  : -1)
JOINT_CREATOR(F_PhysicsCreatePrismaticJoint, "physics_joint_prismatic_create", 13, false,
              p.world->CreatePrismaticJoint(p.a, p.b, F(2), F(3), F(4), F(5), F(6), F(7), B(8), F(9), F(10),
                                            B(11), B(12)))
JOINT_CREATOR(F_PhysicsCreatePulleyJoint, "physics_joint_pulley_create", 12, false,
              p.world->CreatePulleyJoint(p.a, p.b, F(2), F(3), F(4), F(5), F(6), F(7), F(8), F(9), F(10),
                                         B(11)))
JOINT_CREATOR(F_PhysicsCreateWheelJoint, "physics_joint_wheel_create", 12, false,
              p.world->CreateWheelJoint(p.a, p.b, F(2), F(3), F(4), F(5), B(6), F(7), F(8), F(9), F(10),
                                        B(11)))
JOINT_CREATOR(F_PhysicsCreateGearJoint, "physics_joint_gear_create", 5, true,
              p.world->CreateGearJoint(p.a, p.b, p.joint1, p.joint2, F(4)))
JOINT_CREATOR(F_PhysicsCreateWeldJoint, "physics_joint_weld_create", 8, false,
              p.world->CreateWeldJoint(p.a, p.b, F(2), F(3), F(4), F(5), F(6), B(7)))
JOINT_CREATOR(F_PhysicsCreateFrictionJoint, "physics_joint_friction_create", 7, false,
              p.world->CreateFrictionJoint(p.a, p.b, F(2), F(3), F(4), F(5), B(6)))
#undef DEG
#undef B
#undef F
#undef JOINT_CREATOR

// The joint named by argument 0; null after E-joint.
CPhysicsJoint* JointArg(RValue* args) {
    CPhysicsJoint* joint = CPhysicsJointFactory::FindJoint(OvGetInt32(args, 0));
    if (joint == nullptr) OvErrorC(kNoJoint);
    return joint;
}

PHYSICS_BUILTIN(F_PhysicsJointEnableMotor) {
    (void)result, (void)self, (void)other;
    BuiltinArgs<2> a(argc, args, 2);
    if (CPhysicsJoint* joint = JointArg(a.get())) joint->EnableMotor(OvGetBool(a.get(), 1));
}

PHYSICS_BUILTIN(F_PhysicsJointGetValue) {
    (void)self, (void)other;
    BuiltinArgs<2> a(argc, args, 2);
    if (CPhysicsJoint* joint = JointArg(a.get())) SetReal(result, joint->GetValue(OvGetInt32(a.get(), 1)));
}

PHYSICS_BUILTIN(F_PhysicsJointSetValue) {
    (void)result, (void)self, (void)other;
    BuiltinArgs<3> a(argc, args, 3);
    if (CPhysicsJoint* joint = JointArg(a.get()))
        joint->SetValue(OvGetInt32(a.get(), 1), OvGetFloat(a.get(), 2));
}

PHYSICS_BUILTIN(F_PhysicsDeleteJoint) {
    (void)result, (void)self, (void)other;
    CPhysicsWorld* world = Physics_WorldOrError();
    if (world == nullptr) return;
    BuiltinArgs<1> a(argc, args, 1);
    world->DeleteJoint(OvGetInt32(a.get(), 0));
}

const BuiltinRow kRows[] = {
    {"physics_joint_distance_create", F_PhysicsCreateDistanceJoint, 7},
    {"physics_joint_rope_create", F_PhysicsCreateRopeJoint, 8},
    {"physics_joint_revolute_create", F_PhysicsCreateRevoluteJoint, 11},
    {"physics_joint_prismatic_create", F_PhysicsCreatePrismaticJoint, 13},
    {"physics_joint_pulley_create", F_PhysicsCreatePulleyJoint, 12},
    {"physics_joint_wheel_create", F_PhysicsCreateWheelJoint, 12},
    {"physics_joint_gear_create", F_PhysicsCreateGearJoint, 5},
    {"physics_joint_weld_create", F_PhysicsCreateWeldJoint, 8},
    {"physics_joint_friction_create", F_PhysicsCreateFrictionJoint, 7},
    {"physics_joint_enable_motor", F_PhysicsJointEnableMotor, 2},
    {"physics_joint_get_value", F_PhysicsJointGetValue, 2},
    {"physics_joint_set_value", F_PhysicsJointSetValue, 3},
    {"physics_joint_delete", F_PhysicsDeleteJoint, 1},
};
static_assert(sizeof(kRows) / sizeof(kRows[0]) == 13, "the joint rows are 13");

} // namespace

void RegisterPhysicsJointBuiltins() {
    Function_AddRows(kRows, true);
}
