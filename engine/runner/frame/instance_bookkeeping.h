// What the runner does with instances between the event phases of a step:
// applying the pending activation, object, depth and particle-depth changes
// (UpdateActiveLists), one step of each instance's animation, and the
// movement phase.
//
// Scripts change an instance's object, depth or activation while the runner
// walks its lists; those changes only enter the pending lists of
// instance_change_lists.h (and g_ParticleDepthChange here) and are applied by
// UpdateActiveLists, which the step calls after every phase and the room
// lifecycle around its events. RemoveFromActiveLists (instance_change_lists.h)
// forgets an instance that goes away.
//
// Main thread only.
#pragma once

#include <cstdint>

class CInstance;
class CPhysicsWorld;
class CSequence;

// Particle systems whose depth changed: ids, each entered once; capacity 32,
// doubled when full.
struct CParticleDepthChangeList {
    int32_t* m_pItems;
    int32_t m_count;
    int32_t m_capacity;

    // Appends unless the id is already listed.
    void AddUnique(int32_t id);
    void Clear() { m_count = 0; }
    // Empties the list and releases its storage.
    void Free();
};
extern CParticleDepthChangeList g_ParticleDepthChange;

// Applies everything pending, in this order: activation changes
// (CRoom::UpdateActive on Run_Room), object changes, depth changes,
// particle-system depth changes; then gives audio a tick. Each list is
// emptied. Without a running room the activation and depth lists are only
// emptied.
void UpdateActiveLists();
// The single steps of UpdateActiveLists.
void ProcessActivateDeactiveLists();
// Re-links every listed instance into its new object's lists and the room's
// ordered list and clears its object-change flag (0x40000).
void ChangeInstanceTypes();
// Newer runner mode: moves each listed instance to a layer of its new depth.
// Older mode: unlinks every listed active instance from the room's active
// list, then re-inserts each by depth (its sort depth becoming its depth), so
// an instance listed once is re-sorted once whatever its depth did.
void ChangeInstanceDepths();
void ChangeParticleDepths();

// One step of animation: the image index advances by the image speed (in the
// newer mode scaled by the sprite's playback speed, or driven by the sprite's
// sequence), wraps into 0 .. frame count, and a wrap raises the
// animation-end event (other event 7).
void Instance_Animate(CInstance* instance);
// Moves a sequence-driven sprite's head to position: the sequence's wrap
// rule, the image index from the sprite-frames track, the sprite message
// events passed (unless jumping) and the animation-end event when the
// sequence finished. Nothing for an instance without such a sprite.
void SetNewSequencePosition(CInstance* instance, float position, bool jump);
// The sequence position that shows image index imageIndex, counting whole
// loops of the sprite-frames track; imageIndex unchanged when the sprite has
// no sprite-frames track with keyframes.
float ConvertImageIndexToSequencePos(CInstance* instance, float imageIndex);

// The movement phase. With a physics world in the running room the world
// steps instead (at the game timer's rate in the newer mode, the room speed
// in the older one) and the result is true. Otherwise every instance of the
// active list, in order, gets friction and gravity, moves along its path (the
// end-of-path event, other event 8, for instances older than this phase) and
// moves by its speed; false.
bool HandleInstanceMovement(bool anyOnPath);

// Audio, particles, physics and sequences are reached through
// g_RunnerFrameServices (runner_frame_services.h).

// Empties and releases the particle-depth list (shutdown, tests).
void InstanceBookkeeping_Reset();
