// Physics joints: the class-wide joint table that gives every library joint a
// script-visible id (CPhysicsJointFactory), the joint record (CPhysicsJoint)
// with its motor switch and its value codes. The nine creators are members
// of CPhysicsWorld (physics_world.h) and are defined in physics_joint.cpp.
//
// Callers: the joint builtins, CPhysicsWorld (deleting a joint, every joint
// of the world when it goes), CPhysicsObject (the joints of a freed body).
// Main thread only; the table is unguarded.
//
// Joint kinds (GetKind), as the library numbers them:
//   1 revolute  2 prismatic  3 distance  4 pulley  6 gear  7 wheel  8 weld
//   9 friction  10 rope
// A rope is a library distance joint with no spring, a minimum length of
// (about) 0 and a maximum length; it reports kind 10.
//
// Springs. Distance, wheel and weld joints keep the frequency (Hz) and
// damping ratio scripts give; the library takes a stiffness and a damping
// computed from them and the two bodies' masses (b2LinearStiffness, or
// b2AngularStiffness for a weld) whenever either is set. A distance joint
// with frequency 0 is a rigid rod (minimum = maximum = length); with a
// frequency above 0 it is a spring about its length without length limits.
//
// Value codes of GetValue / SetValue ("/s": divided by the world's
// metres-per-pixel scale on reading; "step": for an inverse time step of
// 1 / update speed):
//   code  read                                  kinds               write
//   0-3   anchor A x, y, anchor B x, y  /s      all                 -
//   4-6   reaction force x, y, torque  step     all                 -
//   7     motor speed                           rev, pri, wheel     wakes, sets
//   8     joint angle / reference angle (rad)   rev / weld          -
//   9     motor torque  step                    rev, wheel          -
//   10    maximum motor torque                  rev, wheel          sets
//   11    translation  /s                       pri, wheel          -
//   12    joint speed                           pri, wheel          -
//   13    motor force  step                     pri                 -
//   14    maximum motor force                   pri                 sets
//   15    length  /s (pulley: side A)           dist, pulley        dist: metres
//   16    length of side B  /s                  pulley              -
//   17    damping ratio                         dist, wheel, weld   sets
//   18    frequency                             dist, wheel, weld   sets
//   19-20 lower / upper angle limit (degrees)   rev                 sets
//   21    limit enabled (0 or 1)                rev                 > 0.5 on
//   22    maximum length  /s                    rope                metres
//   23-24 maximum torque / force                friction            sets
// Other codes, and codes of other kinds, read 0 and write nothing.
//
// Refusals. The library asserts on limits with lower above upper, negative
// friction maxima, pulley ratios not above its epsilon, a joint between a
// body and itself, gear joints over other kinds, and changes while the
// simulation steps. These are checked before every library call and refused
// with a script error (OvError), so nothing aborts inside the library.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/support/containers/hash_table.h"

class b2Joint;
struct b2JointDef;
class CPhysicsWorld;

constexpr int PHYSICS_JOINT_REVOLUTE = 1;
constexpr int PHYSICS_JOINT_PRISMATIC = 2;
constexpr int PHYSICS_JOINT_DISTANCE = 3;
constexpr int PHYSICS_JOINT_PULLEY = 4;
constexpr int PHYSICS_JOINT_GEAR = 6;
constexpr int PHYSICS_JOINT_WHEEL = 7;
constexpr int PHYSICS_JOINT_WELD = 8;
constexpr int PHYSICS_JOINT_FRICTION = 9;
constexpr int PHYSICS_JOINT_ROPE = 10;

class CPhysicsJoint {
public:
    CPhysicsJoint(CPhysicsWorld* world, b2Joint* joint, int32_t id)
        : m_pWorld(world), m_pJoint(joint), m_id(id) {}

    // The kind as listed above (10 for a rope).
    int GetKind() const;
    // Revolute, prismatic and wheel joints: wakes both bodies and switches
    // the motor; other kinds: nothing.
    void EnableMotor(bool enable);
    // The value of a code (table above); 0 for codes the kind lacks.
    float GetValue(int code) const;
    // Sets a code's value (table above); codes the kind lacks change nothing.
    // A value the library would reject raises a script error and changes
    // nothing.
    void SetValue(int code, float value);

    CPhysicsWorld* m_pWorld; // the world whose simulation holds the joint
    b2Joint* m_pJoint;       // owned by that simulation
    int32_t m_id;
    bool m_rope = false;
    // Spring settings of distance, wheel and weld joints as scripts gave them.
    float m_frequency = 0.0f;
    float m_dampingRatio = 0.0f;
    // Ids of the gear joints coupling this joint; they are destroyed with it.
    std::vector<int32_t> m_gears;

    // Hands the spring settings above to the library joint (see the header
    // note on springs).
    void ApplySpring();
};

class CPhysicsJointFactory {
public:
    // Creates the library joint in the world's simulation and enters a record
    // with the next id (the first id of a run is 1; ids are never reused).
    // The caller has checked the definition (bodies, limits, ratio); null when
    // the simulation is stepping (no id is taken).
    static CPhysicsJoint* CreateJoint(CPhysicsWorld* world, const b2JointDef& def);
    // The record of an id, or null.
    static CPhysicsJoint* FindJoint(int id);
    // The record holding a library joint, or null.
    static CPhysicsJoint* FindJoint(b2Joint* joint);
    // False for an unknown id. Otherwise removes the record and destroys the
    // library joint in the simulation of the world that made it (whatever
    // world is passed), gear joints over it first, since a gear keeps
    // pointers to its two joints' bodies. Refused with a script error while
    // that simulation steps.
    static bool DestroyJoint(CPhysicsWorld* world, int id);
    // DestroyJoint for the record holding a library joint; false when none
    // does. The world calls it (CPhysicsWorld::ms_pDeleteLibraryJoint) for
    // the joints of a body that goes and for every joint when it goes itself.
    static bool DestroyLibraryJoint(CPhysicsWorld* world, b2Joint* joint);
    // Joints in the table.
    static int Count();
    // Empties the table and restarts ids at 1 (test fixtures, through
    // World_Reset); the library joints are left to their simulations, and
    // FindJoint finds no record for them (each keeps its id, checked against
    // the table).
    static void Reset();

    static Hash<CPhysicsJoint>& Table();
    static int32_t ms_lastId;
};
