// Physics joints: the joint table, the nine creators of CPhysicsWorld, the
// motor switch and the value codes (see physics_joint.h for the table).
#include "engine/world/physics_joint.h"

#include <box2d/box2d.h>

#include <cfloat>
#include <cmath>
#include <vector>

#include "engine/script/code/ov_error.h"
#include "engine/world/physics_object.h"
#include "engine/world/physics_world.h"

namespace {

constexpr float kPi = 3.14159265358979323846f;

b2World* Simulation(const CPhysicsWorld* world) {
    return world->GetWorld();
}
float Scale(const CPhysicsWorld* world) {
    return world->GetPixelToMetreScale();
}
// The inverse time step the reaction and motor readings use: 1 / update speed.
float StepRate(const CPhysicsWorld* world) {
    return world->GetUpdateSpeed() != 0 ? 1.0f / (float)world->GetUpdateSpeed() : 0.0f;
}

// The library joint of a record, as its concrete kind.
template <typename J> J* As(const CPhysicsJoint* joint) {
    return static_cast<J*>(joint->m_pJoint);
}

void WakeBodies(b2Joint* joint) {
    joint->GetBodyA()->SetAwake(true);
    joint->GetBodyB()->SetAwake(true);
}

// Refuses a joint the library would assert on: a missing body, a body
// joined to itself, a body of another simulation, or a simulation in the
// middle of a step. Raises the script error and answers false.
bool CheckBodies(CPhysicsWorld* world, const char* what, CPhysicsObject* a, CPhysicsObject* b) {
    b2World* sim = Simulation(world);
    if (a == nullptr || b == nullptr || a->m_pBody == nullptr || b->m_pBody == nullptr) {
        OvError("%s: An instance does not have an associated physics representation", what);
        return false;
    }
    if (a->m_pBody == b->m_pBody) {
        OvError("%s: Cannot join a body to itself", what);
        return false;
    }
    if (a->m_pBody->GetWorld() != sim || b->m_pBody->GetWorld() != sim) {
        OvError("%s: The bodies belong to another physics world", what);
        return false;
    }
    if (sim->IsLocked()) {
        OvError("%s: Cannot change joints while the physics world steps", what);
        return false;
    }
    return true;
}

// Creates the joint after its definition was filled: wakes both bodies and
// sets collide-connected. Null when refused.
CPhysicsJoint* Create(CPhysicsWorld* world, b2JointDef& def, bool collide) {
    def.bodyA->SetAwake(true);
    def.bodyB->SetAwake(true);
    def.collideConnected = collide;
    return CPhysicsJointFactory::CreateJoint(world, def);
}

bool HasSpring(int kind) {
    return kind == PHYSICS_JOINT_DISTANCE || kind == PHYSICS_JOINT_WHEEL || kind == PHYSICS_JOINT_WELD;
}

int IdOf(const CPhysicsJoint* joint) {
    return joint != nullptr ? joint->m_id : -1;
}

// The id of a new wheel or weld joint after its spring is set.
int WithSpring(CPhysicsJoint* joint, float frequency, float dampingRatio) {
    if (joint != nullptr) {
        joint->m_frequency = frequency;
        joint->m_dampingRatio = dampingRatio;
        joint->ApplySpring();
    }
    return IdOf(joint);
}

b2Vec2 Metres(const CPhysicsWorld* world, float x, float y) {
    return b2Vec2(x * Scale(world), y * Scale(world));
}

} // namespace

// --- the joint table ------------------------------------------------------------------------------

int32_t CPhysicsJointFactory::ms_lastId = 0;

Hash<CPhysicsJoint>& CPhysicsJointFactory::Table() {
    static Hash<CPhysicsJoint> table(512);
    return table;
}

CPhysicsJoint* CPhysicsJointFactory::CreateJoint(CPhysicsWorld* world, const b2JointDef& def) {
    b2World* sim = Simulation(world);
    if (sim->IsLocked()) return nullptr;
    b2Joint* made = sim->CreateJoint(&def);
    if (made == nullptr) return nullptr;
    auto* joint = new CPhysicsJoint(world, made, ++ms_lastId);
    // The library joint keeps its id, so FindJoint(b2Joint*) needs no walk of
    // the table, and a joint whose record is gone (Reset) finds nothing.
    made->GetUserData().pointer = static_cast<uintptr_t>(joint->m_id);
    Table().Insert(joint->m_id, joint);
    return joint;
}

CPhysicsJoint* CPhysicsJointFactory::FindJoint(int id) {
    return Table().Find(id);
}

CPhysicsJoint* CPhysicsJointFactory::FindJoint(b2Joint* joint) {
    if (joint == nullptr) return nullptr;
    CPhysicsJoint* rec = FindJoint(static_cast<int>(joint->GetUserData().pointer));
    return rec != nullptr && rec->m_pJoint == joint ? rec : nullptr;
}

bool CPhysicsJointFactory::DestroyJoint(CPhysicsWorld* /*world*/, int id) {
    auto* node = Table().FindNode(id);
    if (node == nullptr) return false;
    CPhysicsJoint* joint = node->m_pObj;
    // The joint goes from the simulation that holds it: destroying it in
    // another world's simulation would corrupt both.
    b2World* sim = Simulation(joint->m_pWorld);
    if (sim->IsLocked()) {
        OvError("physics_joint_delete: Cannot change joints while the physics world steps");
        return false;
    }
    // A gear keeps pointers to its joints' bodies; it goes before them.
    while (!joint->m_gears.empty()) {
        const int gear = joint->m_gears.back();
        joint->m_gears.pop_back();
        DestroyJoint(nullptr, gear);
    }
    if (joint->GetKind() == PHYSICS_JOINT_GEAR) {
        auto* gear = static_cast<b2GearJoint*>(joint->m_pJoint);
        for (b2Joint* coupled : {gear->GetJoint1(), gear->GetJoint2()})
            if (CPhysicsJoint* rec = FindJoint(coupled)) std::erase(rec->m_gears, id);
    }
    sim->DestroyJoint(joint->m_pJoint);
    Table().DeleteNode(node, eDelete_Delete);
    return true;
}

bool CPhysicsJointFactory::DestroyLibraryJoint(CPhysicsWorld* world, b2Joint* joint) {
    CPhysicsJoint* rec = FindJoint(joint);
    return rec != nullptr && DestroyJoint(world, rec->m_id);
}

int CPhysicsJointFactory::Count() {
    return Table().m_Count;
}

void CPhysicsJointFactory::Reset() {
    Table().Clear(eDelete_Delete);
    ms_lastId = 0;
}

// --- the joint record -----------------------------------------------------------------------------

int CPhysicsJoint::GetKind() const {
    return m_rope ? PHYSICS_JOINT_ROPE : (int)m_pJoint->GetType();
}

void CPhysicsJoint::EnableMotor(bool enable) {
    switch (GetKind()) {
    case PHYSICS_JOINT_REVOLUTE:
        WakeBodies(m_pJoint);
        As<b2RevoluteJoint>(this)->EnableMotor(enable);
        break;
    case PHYSICS_JOINT_PRISMATIC:
        WakeBodies(m_pJoint);
        As<b2PrismaticJoint>(this)->EnableMotor(enable);
        break;
    case PHYSICS_JOINT_WHEEL:
        WakeBodies(m_pJoint);
        As<b2WheelJoint>(this)->EnableMotor(enable);
        break;
    default:
        break;
    }
}

void CPhysicsJoint::ApplySpring() {
    b2Body* a = m_pJoint->GetBodyA();
    b2Body* b = m_pJoint->GetBodyB();
    float stiffness = 0.0f, damping = 0.0f;
    switch (GetKind()) {
    case PHYSICS_JOINT_DISTANCE: {
        auto* d = As<b2DistanceJoint>(this);
        const float length = d->GetLength();
        if (m_frequency > 0.0f) {
            b2LinearStiffness(stiffness, damping, m_frequency, m_dampingRatio, a, b);
            d->SetMinLength(0.0f);
            d->SetMaxLength(FLT_MAX);
        } else {
            // Rigid: the library holds the rod at its minimum = maximum.
            d->SetMinLength(0.0f);
            d->SetMaxLength(length);
            d->SetMinLength(length);
        }
        d->SetStiffness(stiffness);
        d->SetDamping(damping);
        break;
    }
    case PHYSICS_JOINT_WHEEL:
        b2LinearStiffness(stiffness, damping, m_frequency, m_dampingRatio, a, b);
        As<b2WheelJoint>(this)->SetStiffness(m_frequency > 0.0f ? stiffness : 0.0f);
        As<b2WheelJoint>(this)->SetDamping(m_frequency > 0.0f ? damping : 0.0f);
        break;
    case PHYSICS_JOINT_WELD:
        b2AngularStiffness(stiffness, damping, m_frequency, m_dampingRatio, a, b);
        As<b2WeldJoint>(this)->SetStiffness(m_frequency > 0.0f ? stiffness : 0.0f);
        As<b2WeldJoint>(this)->SetDamping(m_frequency > 0.0f ? damping : 0.0f);
        break;
    default:
        break;
    }
}

float CPhysicsJoint::GetValue(int code) const {
    const float scale = Scale(m_pWorld);
    const float rate = StepRate(m_pWorld);
    const int kind = GetKind();
    switch (code) {
    case 0:
        return m_pJoint->GetAnchorA().x / scale;
    case 1:
        return m_pJoint->GetAnchorA().y / scale;
    case 2:
        return m_pJoint->GetAnchorB().x / scale;
    case 3:
        return m_pJoint->GetAnchorB().y / scale;
    case 4:
        return m_pJoint->GetReactionForce(rate).x;
    case 5:
        return m_pJoint->GetReactionForce(rate).y;
    case 6:
        return m_pJoint->GetReactionTorque(rate);
    case 7:
        if (kind == PHYSICS_JOINT_REVOLUTE) return As<b2RevoluteJoint>(this)->GetMotorSpeed();
        if (kind == PHYSICS_JOINT_PRISMATIC) return As<b2PrismaticJoint>(this)->GetMotorSpeed();
        if (kind == PHYSICS_JOINT_WHEEL) return As<b2WheelJoint>(this)->GetMotorSpeed();
        return 0.0f;
    case 8:
        if (kind == PHYSICS_JOINT_REVOLUTE) return As<b2RevoluteJoint>(this)->GetJointAngle();
        if (kind == PHYSICS_JOINT_WELD) return As<b2WeldJoint>(this)->GetReferenceAngle();
        return 0.0f;
    case 9:
        if (kind == PHYSICS_JOINT_REVOLUTE) return As<b2RevoluteJoint>(this)->GetMotorTorque(rate);
        if (kind == PHYSICS_JOINT_WHEEL) return As<b2WheelJoint>(this)->GetMotorTorque(rate);
        return 0.0f;
    case 10:
        if (kind == PHYSICS_JOINT_REVOLUTE) return As<b2RevoluteJoint>(this)->GetMaxMotorTorque();
        if (kind == PHYSICS_JOINT_WHEEL) return As<b2WheelJoint>(this)->GetMaxMotorTorque();
        return 0.0f;
    case 11:
        if (kind == PHYSICS_JOINT_PRISMATIC) return As<b2PrismaticJoint>(this)->GetJointTranslation() / scale;
        if (kind == PHYSICS_JOINT_WHEEL) return As<b2WheelJoint>(this)->GetJointTranslation() / scale;
        return 0.0f;
    case 12:
        if (kind == PHYSICS_JOINT_PRISMATIC) return As<b2PrismaticJoint>(this)->GetJointSpeed();
        if (kind == PHYSICS_JOINT_WHEEL) return As<b2WheelJoint>(this)->GetJointLinearSpeed();
        return 0.0f;
    case 13:
        return kind == PHYSICS_JOINT_PRISMATIC ? As<b2PrismaticJoint>(this)->GetMotorForce(rate) : 0.0f;
    case 14:
        return kind == PHYSICS_JOINT_PRISMATIC ? As<b2PrismaticJoint>(this)->GetMaxMotorForce() : 0.0f;
    case 15:
        if (kind == PHYSICS_JOINT_DISTANCE) return As<b2DistanceJoint>(this)->GetLength() / scale;
        if (kind == PHYSICS_JOINT_PULLEY) return As<b2PulleyJoint>(this)->GetLengthA() / scale;
        return 0.0f;
    case 16:
        return kind == PHYSICS_JOINT_PULLEY ? As<b2PulleyJoint>(this)->GetLengthB() / scale : 0.0f;
    case 17:
    case 18:
        if (!HasSpring(kind)) return 0.0f;
        return code == 17 ? m_dampingRatio : m_frequency;
    case 19:
        return kind == PHYSICS_JOINT_REVOLUTE ? As<b2RevoluteJoint>(this)->GetLowerLimit() * 180.0f / kPi
                                              : 0.0f;
    case 20:
        return kind == PHYSICS_JOINT_REVOLUTE ? As<b2RevoluteJoint>(this)->GetUpperLimit() * 180.0f / kPi
                                              : 0.0f;
    case 21:
        return kind == PHYSICS_JOINT_REVOLUTE && As<b2RevoluteJoint>(this)->IsLimitEnabled() ? 1.0f : 0.0f;
    case 22:
        return kind == PHYSICS_JOINT_ROPE ? As<b2DistanceJoint>(this)->GetMaxLength() / scale : 0.0f;
    case 23:
        return kind == PHYSICS_JOINT_FRICTION ? As<b2FrictionJoint>(this)->GetMaxTorque() : 0.0f;
    case 24:
        return kind == PHYSICS_JOINT_FRICTION ? As<b2FrictionJoint>(this)->GetMaxForce() : 0.0f;
    default:
        return 0.0f;
    }
}

void CPhysicsJoint::SetValue(int code, float value) {
    const int kind = GetKind();
    switch (code) {
    case 7:
        if (kind == PHYSICS_JOINT_REVOLUTE) {
            WakeBodies(m_pJoint);
            As<b2RevoluteJoint>(this)->SetMotorSpeed(value);
        } else if (kind == PHYSICS_JOINT_PRISMATIC) {
            WakeBodies(m_pJoint);
            As<b2PrismaticJoint>(this)->SetMotorSpeed(value);
        } else if (kind == PHYSICS_JOINT_WHEEL) {
            WakeBodies(m_pJoint);
            As<b2WheelJoint>(this)->SetMotorSpeed(value);
        }
        break;
    case 10:
        if (kind == PHYSICS_JOINT_REVOLUTE) As<b2RevoluteJoint>(this)->SetMaxMotorTorque(value);
        if (kind == PHYSICS_JOINT_WHEEL) As<b2WheelJoint>(this)->SetMaxMotorTorque(value);
        break;
    case 14:
        if (kind == PHYSICS_JOINT_PRISMATIC) As<b2PrismaticJoint>(this)->SetMaxMotorForce(value);
        break;
    case 15:
        // Metres, unscaled, though the reading is in pixels.
        if (kind == PHYSICS_JOINT_DISTANCE) {
            As<b2DistanceJoint>(this)->SetLength(value);
            ApplySpring();
        }
        break;
    case 17:
    case 18:
        if (HasSpring(kind)) {
            (code == 17 ? m_dampingRatio : m_frequency) = value;
            ApplySpring();
        }
        break;
    case 19:
    case 20:
        if (kind == PHYSICS_JOINT_REVOLUTE) {
            auto* r = As<b2RevoluteJoint>(this);
            const float lower = code == 19 ? value * kPi / 180.0f : r->GetLowerLimit();
            const float upper = code == 20 ? value * kPi / 180.0f : r->GetUpperLimit();
            if (!(lower <= upper)) {
                OvError("physics_joint_set_value: The lower angle limit (%g) is above the upper one (%g)",
                        lower * 180.0f / kPi, upper * 180.0f / kPi);
                return;
            }
            r->SetLimits(lower, upper);
        }
        break;
    case 21:
        if (kind == PHYSICS_JOINT_REVOLUTE) As<b2RevoluteJoint>(this)->EnableLimit(value > 0.5f);
        break;
    case 22:
        // Metres, unscaled, as code 15.
        if (kind == PHYSICS_JOINT_ROPE) {
            auto* d = As<b2DistanceJoint>(this);
            d->SetMaxLength(value);
            d->SetLength(d->GetMaxLength());
        }
        break;
    case 23:
    case 24:
        if (kind == PHYSICS_JOINT_FRICTION) {
            if (!(value >= 0.0f) || !std::isfinite(value)) {
                OvError("physics_joint_set_value: The friction joint's maximum %s must be 0 or more, not %g",
                        code == 23 ? "torque" : "force", value);
                return;
            }
            if (code == 23)
                As<b2FrictionJoint>(this)->SetMaxTorque(value);
            else
                As<b2FrictionJoint>(this)->SetMaxForce(value);
        }
        break;
    default:
        break;
    }
}

// --- the world's joint operations ----------------------------------------------------------------

bool CPhysicsWorld::DeleteJoint(int id) {
    return CPhysicsJointFactory::DestroyJoint(this, id);
}

// --- the creators ---------------------------------------------------------------------------------

int CPhysicsWorld::CreateDistanceJoint(CPhysicsObject* a, CPhysicsObject* b, float ax, float ay, float bx,
                                       float by, bool collide) {
    if (!CheckBodies(this, "physics_joint_distance_create", a, b)) return -1;
    b2DistanceJointDef def;
    def.Initialize(a->m_pBody, b->m_pBody, Metres(this, ax, ay), Metres(this, bx, by));
    // A rigid rod: no spring, the length held both ways.
    def.minLength = def.maxLength = def.length;
    return IdOf(Create(this, def, collide));
}

int CPhysicsWorld::CreateRopeJoint(CPhysicsObject* a, CPhysicsObject* b, float ax, float ay, float bx,
                                   float by, float maxLength, bool collide) {
    if (!CheckBodies(this, "physics_joint_rope_create", a, b)) return -1;
    b2DistanceJointDef def;
    def.bodyA = a->m_pBody;
    def.bodyB = b->m_pBody;
    def.localAnchorA = a->m_pBody->GetLocalPoint(Metres(this, ax, ay));
    def.localAnchorB = b->m_pBody->GetLocalPoint(Metres(this, bx, by));
    def.minLength = 0.0f;
    def.maxLength = def.length = b2Max(maxLength * Scale(this), b2_linearSlop);
    CPhysicsJoint* joint = Create(this, def, collide);
    if (joint != nullptr) joint->m_rope = true;
    return IdOf(joint);
}

int CPhysicsWorld::CreateRevoluteJoint(CPhysicsObject* a, CPhysicsObject* b, float x, float y, float lower,
                                       float upper, bool enableLimit, float maxMotorTorque, float motorSpeed,
                                       bool enableMotor, bool collide) {
    if (!CheckBodies(this, "physics_joint_revolute_create", a, b)) return -1;
    b2RevoluteJointDef def;
    def.Initialize(a->m_pBody, b->m_pBody, Metres(this, x, y));
    def.lowerAngle = lower;
    def.upperAngle = upper;
    def.enableLimit = enableLimit;
    def.maxMotorTorque = maxMotorTorque;
    def.motorSpeed = motorSpeed;
    def.enableMotor = enableMotor;
    return IdOf(Create(this, def, collide));
}

int CPhysicsWorld::CreatePrismaticJoint(CPhysicsObject* a, CPhysicsObject* b, float x, float y, float axisX,
                                        float axisY, float lower, float upper, bool enableLimit,
                                        float maxMotorForce, float motorSpeed, bool enableMotor,
                                        bool collide) {
    if (!CheckBodies(this, "physics_joint_prismatic_create", a, b)) return -1;
    const float scale = Scale(this);
    if (!(lower * scale <= upper * scale)) {
        OvError("physics_joint_prismatic_create: The lower translation (%g) is above the upper one (%g)",
                lower, upper);
        return -1;
    }
    b2PrismaticJointDef def;
    def.Initialize(a->m_pBody, b->m_pBody, Metres(this, x, y), b2Vec2(axisX, axisY));
    def.lowerTranslation = lower * scale;
    def.upperTranslation = upper * scale;
    def.enableLimit = enableLimit;
    def.maxMotorForce = maxMotorForce;
    def.motorSpeed = motorSpeed;
    def.enableMotor = enableMotor;
    return IdOf(Create(this, def, collide));
}

int CPhysicsWorld::CreatePulleyJoint(CPhysicsObject* a, CPhysicsObject* b, float gax, float gay, float gbx,
                                     float gby, float lax, float lay, float lbx, float lby, float ratio,
                                     bool collide) {
    if (!CheckBodies(this, "physics_joint_pulley_create", a, b)) return -1;
    if (!(ratio > b2_epsilon)) {
        OvError("physics_joint_pulley_create: The ratio must be above 0, not %g", ratio);
        return -1;
    }
    b2PulleyJointDef def;
    // The body anchors arrive in metres in each body's own frame.
    def.Initialize(a->m_pBody, b->m_pBody, Metres(this, gax, gay), Metres(this, gbx, gby),
                   a->m_pBody->GetWorldPoint(b2Vec2(lax, lay)), b->m_pBody->GetWorldPoint(b2Vec2(lbx, lby)),
                   ratio);
    return IdOf(Create(this, def, collide));
}

int CPhysicsWorld::CreateWheelJoint(CPhysicsObject* a, CPhysicsObject* b, float x, float y, float axisX,
                                    float axisY, bool enableMotor, float maxMotorTorque, float motorSpeed,
                                    float frequency, float dampingRatio, bool collide) {
    if (!CheckBodies(this, "physics_joint_wheel_create", a, b)) return -1;
    b2WheelJointDef def;
    def.Initialize(a->m_pBody, b->m_pBody, Metres(this, x, y), b2Vec2(axisX, axisY));
    def.enableMotor = enableMotor;
    def.maxMotorTorque = maxMotorTorque;
    def.motorSpeed = motorSpeed;
    def.stiffness = def.damping = 0.0f;
    return WithSpring(Create(this, def, collide), frequency, dampingRatio);
}

int CPhysicsWorld::CreateWeldJoint(CPhysicsObject* a, CPhysicsObject* b, float x, float y,
                                   float refAngleDegrees, float frequency, float dampingRatio, bool collide) {
    if (!CheckBodies(this, "physics_joint_weld_create", a, b)) return -1;
    b2WeldJointDef def;
    def.Initialize(a->m_pBody, b->m_pBody, Metres(this, x, y));
    def.referenceAngle = refAngleDegrees * -kPi / 180.0f;
    return WithSpring(Create(this, def, collide), frequency, dampingRatio);
}

int CPhysicsWorld::CreateFrictionJoint(CPhysicsObject* a, CPhysicsObject* b, float x, float y, float maxForce,
                                       float maxTorque, bool collide) {
    if (!CheckBodies(this, "physics_joint_friction_create", a, b)) return -1;
    b2FrictionJointDef def;
    def.Initialize(a->m_pBody, b->m_pBody, Metres(this, x, y));
    def.maxForce = maxForce;
    def.maxTorque = maxTorque;
    return IdOf(Create(this, def, collide));
}

int CPhysicsWorld::CreateGearJoint(CPhysicsObject* a, CPhysicsObject* b, CPhysicsJoint* joint1,
                                   CPhysicsJoint* joint2, float ratio) {
    auto coupled = [](const CPhysicsJoint* j) {
        return j != nullptr &&
               (j->GetKind() == PHYSICS_JOINT_REVOLUTE || j->GetKind() == PHYSICS_JOINT_PRISMATIC);
    };
    if (!coupled(joint1) || !coupled(joint2)) return -1;
    if (!CheckBodies(this, "physics_joint_gear_create", a, b)) return -1;
    if (joint1->m_pWorld != this || joint2->m_pWorld != this) {
        OvError("physics_joint_gear_create: The joints belong to another physics world");
        return -1;
    }
    if (!std::isfinite(ratio)) {
        OvError("physics_joint_gear_create: The ratio must be a finite number");
        return -1;
    }
    b2GearJointDef def;
    def.bodyA = a->m_pBody;
    def.bodyB = b->m_pBody;
    def.joint1 = joint1->m_pJoint;
    def.joint2 = joint2->m_pJoint;
    def.ratio = ratio;
    const int id = IdOf(Create(this, def, false));
    if (id >= 0) {
        joint1->m_gears.push_back(id);
        joint2->m_gears.push_back(id);
    }
    return id;
}
