// What the element drawing files share: scope guards that undo a drawing
// push on every exit (also when a script error unwinds through them) and the
// drawing of one instance. Main thread only.
#pragma once

#include "engine/graphics/gl/matrices.h"
#include "engine/graphics/gl/render_state_manager.h"
#include "engine/support/containers/matrix.h"

class CInstance;

// Keeps the world matrix and puts it back when the guard ends; each change
// and the restore mark the room extents changed.
class WorldMatrixGuard {
public:
    WorldMatrixGuard() { Graphics::GetMatrix(eMatrixWorld, m_saved.m); }
    ~WorldMatrixGuard() { Set(m_saved); }
    WorldMatrixGuard(const WorldMatrixGuard&) = delete;
    WorldMatrixGuard& operator=(const WorldMatrixGuard&) = delete;

    const ovMatrix& Saved() const { return m_saved; }
    // world = local x saved (local applied first).
    void PreMultiply(const ovMatrix& local) {
        ovMatrix world;
        ovMatrix::Multiply(world, local, m_saved);
        Set(world);
    }
    static void Set(const ovMatrix& world) {
        Graphics::SetMatrix(eMatrixWorld, world.m);
        DirtyRoomExtents();
    }

private:
    ovMatrix m_saved;
};

// SaveStates now, RestoreStates when the guard ends.
class RenderStatesGuard {
public:
    RenderStatesGuard() { g_States.SaveStates(); }
    ~RenderStatesGuard() { g_States.RestoreStates(); }
    RenderStatesGuard(const RenderStatesGuard&) = delete;
    RenderStatesGuard& operator=(const RenderStatesGuard&) = delete;
};

// Matrix builders (row vectors: A x B applies A first).
void Matrix_Identity(ovMatrix& out);
void Matrix_Translation(ovMatrix& out, float x, float y);

// Draws one instance as its layer or its sequence does: its draw event when
// its object (or an ancestor) has one, with the skeleton draw instance set
// around it; else its sprite, by the fast path when it is untransformed.
void DrawInstanceNow(CInstance* instance);
