// The physics world's particle export into a byte buffer: values written one
// by one through the buffer's typed writes, so growth, wrap-around and bounds
// follow the buffer's own rules. It lives beside the buffer it writes.
#include "engine/builtins/buffer.h"
#include "engine/script/value/rvalue.h"
#include "engine/world/particles/particle_system.h"
#include "engine/world/physics_world.h"

namespace {

// Red, green, blue, alpha bytes as the exported word 0xAARRGGBB.
uint32_t ExportColour(uint32_t c) {
    return (c & 0xFF000000u) | (c & 0xFFu) << 16 | (c & 0xFF00u) | (c >> 16 & 0xFFu);
}

// One value through the buffer's typed write.
void WriteValue(IBuffer* buffer, eBuffer_Type type, double value) {
    RValue v;
    InitReal(v, value);
    buffer->Write(type, &v);
}

} // namespace

// --- buffer export -------------------------------------------------------------------------

void CPhysicsWorld::GetParticleDataRange(int first, int last, IBuffer* buffer, uint32_t flags) {
    const int count = m_pParticles->GetCount();
    if (buffer == nullptr || first < 0 || first >= count || last < first || last > count) return;
    const int cursor = buffer->GetCursor();
    const float inv = 1.0f / m_pixelToMetreScale;
    const CParticleSystem& ps = *m_pParticles;
    for (int i = first; i < last; ++i) {
        if (flags & 1) WriteValue(buffer, eBuffer_U32, ps.Flags()[i]);
        if (flags & 2) {
            WriteValue(buffer, eBuffer_F32, ps.Positions()[i].x * inv);
            WriteValue(buffer, eBuffer_F32, ps.Positions()[i].y * inv);
        }
        if (flags & 4) {
            WriteValue(buffer, eBuffer_F32, ps.Velocities()[i].x * inv);
            WriteValue(buffer, eBuffer_F32, ps.Velocities()[i].y * inv);
        }
        if (flags & 8) WriteValue(buffer, eBuffer_U32, ExportColour(ps.Colours()[i]));
        if (flags & 16) WriteValue(buffer, eBuffer_S32, ps.Categories()[i]);
    }
    buffer->SetCursor(cursor);
}

void CPhysicsWorld::GetParticleData(IBuffer* buffer, uint32_t flags) {
    GetParticleDataRange(0, m_pParticles->GetCount(), buffer, flags);
}

void CPhysicsWorld::GetParticleDataParticle(int index, IBuffer* buffer, uint32_t flags) {
    GetParticleDataRange(index, index + 1, buffer, flags);
}

void CPhysicsWorld::GetParticleDataGroup(int slot, IBuffer* buffer, uint32_t flags) {
    const CParticleGroup* g = GetParticleGroup(slot);
    if (g != nullptr) GetParticleDataRange(g->First(), g->First() + g->Count(), buffer, flags);
}
