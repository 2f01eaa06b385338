// The physics builtin family (InitPhysicsFunctions, builtin_families.h) and
// the phy_ built-in variables: thin layers over the current room's physics
// world, its fixture definitions, the calling instance's physics object and
// the joint table. Scripts speak room pixels and degrees; the builtins
// multiply pixels by the world's metres-per-pixel scale on the way in and
// divide by it on the way out. Every failure is a script error (OvError)
// raised before anything changes. Main thread only.
#pragma once

class CInstance;
class CPhysicsObject;
class CPhysicsWorld;

// The family's groups, registered by InitPhysicsFunctions in this order:
// world and fixture builtins (25), body builtins (16), joint builtins (13),
// particle builtins (44).
void RegisterPhysicsWorldBuiltins();
void RegisterPhysicsBodyBuiltins();
void RegisterPhysicsJointBuiltins();
void RegisterPhysicsParticleBuiltins();

// Fills the script runtime's phy_ variable services (World_InstallServices).
void PhysicsVariables_InstallServices();

// "The current room does not have a physics world representation".
extern const char kPhysicsNoWorld[];

// The current room's physics world; null without a room or world.
CPhysicsWorld* Physics_CurrentWorld();
// The current room's physics world; null after "The current room does not
// have a physics world representation" without a room or world.
CPhysicsWorld* Physics_WorldOrError();
// The world's metres-per-pixel scale.
float Physics_Scale(const CPhysicsWorld* world);
// Degrees to the library's radians, in single precision with pi as 3.1415927.
inline float Physics_DegreesToRadians(float degrees) {
    return degrees * 3.1415927f / 180.0f;
}
// The calling instance's physics object; null after "The instance does not
// have an associated physics representation" when self is no instance or
// has none.
CPhysicsObject* Physics_SelfObject(CInstance* self);
// The fixture index of a bind: the definition bound to every eligible
// instance the target names (self standing for other too); -1 after an error
// or when no instance was eligible.
int Physics_BindFixture(CInstance* self, int definition, int target, float xOffset, float yOffset);
