// The render and sampler state cache: requests, pending masks, the state
// stack and the flush that hands pending values to the GL side.
#include "engine/graphics/gl/render_state_manager.h"

#include <bit>
#include <cstring>

#include "engine/builtins/buffer.h"
#include "engine/support/console.h"

RenderStateManager g_States;

namespace {

constexpr uint32_t kFloatZero = 0x00000000u;    // 0.0f
constexpr uint32_t kFloatOne = 0x3F800000u;     // 1.0f
constexpr uint32_t kFloatSixteen = 0x41800000u; // 16.0f

// clang-format off
constexpr uint32_t kRenderDefaults[kRenderStateCount] = {
    0, 0, 3, 2, 1, 0, 5, 6, 0, 4,                                   //  0..9
    0, 5, 1, 0, 0, 0, 1, kFloatZero, kFloatOne, 0,                  // 10..19
    0, 0, 0, 3, 15, 0, 1, 1, 1, 8,                                  // 20..29
    0, 0xFFFFFFFFu, 0xFFFFFFFFu, 0, 5, 6};                          // 30..35
constexpr uint32_t kSamplerDefaults[kSamplerStatesPerStage] = {
    1, 1, 1, 1, 1, kFloatZero, kFloatSixteen, kFloatZero, 16, 2};  // per stage
// clang-format on

constexpr uint64_t kRenderMaskAll = (uint64_t(1) << kRenderStateCount) - 1;
constexpr uint64_t kSamplerMaskHighAll = (uint64_t(1) << (kSamplerStateCount - 64)) - 1;

uint32_t DefaultValue(int index) {
    return index < kRenderStateCount ? kRenderDefaults[index]
                                     : kSamplerDefaults[(index - kRenderStateCount) % kSamplerStatesPerStage];
}

bool ValidSampler(int stage, eSamplerState state) {
    return unsigned(stage) < unsigned(kSamplerStageCount) &&
           unsigned(state) < unsigned(kSamplerStatesPerStage);
}

int SamplerBit(int stage, eSamplerState state) {
    return stage * kSamplerStatesPerStage + state;
}

} // namespace

RenderStateManager::RenderStateManager() {
    m_renderDirty = 0;
    m_samplerDirty[0] = ~uint64_t(0);
    m_samplerDirty[1] = kSamplerMaskHighAll;
    std::memset(m_applied, 0, sizeof(m_applied));
    std::memset(m_requested, 0, sizeof(m_requested));
    m_anyDirty = 0;
    m_depth = 0;
    Reset();
    // A restore below the bottom re-requests slot 0: start every slot with
    // the defaults so that such a restore cannot request all-zero states
    // (colour writes off, depth writes off).
    for (auto& slot : m_stack)
        std::memcpy(slot, m_requested, sizeof(slot));
}

void RenderStateManager::MarkAllPending() {
    m_renderDirty = kRenderMaskAll;
    m_samplerDirty[0] = ~uint64_t(0);
    m_samplerDirty[1] = kSamplerMaskHighAll;
    m_anyDirty = 1;
}

void RenderStateManager::Reset() {
    MarkAllPending();
    for (int i = 1; i < kStateValueCount; ++i)
        m_applied[i] = m_requested[i] = DefaultValue(i);
}

// index: 0..115 in the value layout. Keeps the pending bit in step with
// whether the requested value differs from the applied one.
void RenderStateManager::Request(int index, unsigned value) {
    if (m_requested[index] == value) return;
    m_requested[index] = value;
    const bool pending = value != m_applied[index];
    if (index < kRenderStateCount) {
        const uint64_t bit = uint64_t(1) << index;
        m_renderDirty = pending ? (m_renderDirty | bit) : (m_renderDirty & ~bit);
    } else {
        const int b = index - kRenderStateCount;
        const uint64_t bit = uint64_t(1) << (b & 63);
        uint64_t& mask = m_samplerDirty[b >> 6];
        mask = pending ? (mask | bit) : (mask & ~bit);
    }
    m_anyDirty = m_renderDirty | m_samplerDirty[0] | m_samplerDirty[1];
}

void RenderStateManager::SetRenderState(eRenderState state, unsigned value) {
    if (unsigned(state) >= unsigned(kRenderStateCount)) return;
    Request(state, value);
}

void RenderStateManager::SetSamplerState(int stage, eSamplerState state, unsigned value) {
    if (!ValidSampler(stage, state)) return;
    Request(kRenderStateCount + SamplerBit(stage, state), value);
}

unsigned RenderStateManager::GetRenderState(eRenderState state) const {
    return unsigned(state) < unsigned(kRenderStateCount) ? m_requested[state] : 0;
}

unsigned RenderStateManager::GetSamplerState(int stage, eSamplerState state) const {
    return ValidSampler(stage, state) ? m_requested[kRenderStateCount + SamplerBit(stage, state)] : 0;
}

unsigned RenderStateManager::GetCurrentSamplerState(int stage, eSamplerState state) const {
    return ValidSampler(stage, state) ? m_applied[kRenderStateCount + SamplerBit(stage, state)] : 0;
}

void RenderStateManager::SaveStates() {
    std::memcpy(m_stack[m_depth], m_requested, sizeof(m_requested));
    if (m_depth < kStateStackSlots - 1)
        ++m_depth;
    else
        dbg_csol.Output("GPU state stack has run out of space\n");
}

void RenderStateManager::RestoreStates() {
    if (m_depth == 0)
        dbg_csol.Output("Attempting to drop below bottom of GPU state stack\n");
    else
        --m_depth;
    const uint32_t* slot = m_stack[m_depth];
    for (int i = 0; i < kStateValueCount; ++i)
        Request(i, slot[i]);
}

unsigned RenderStateManager::PeekPrevState(eRenderState state) const {
    if (m_depth == 0) {
        dbg_csol.Output("RenderStateManager::PeekPrevState() - state stack is empty so nothing to read\n");
        return 0;
    }
    return unsigned(state) < unsigned(kRenderStateCount) ? m_stack[m_depth - 1][state] : 0;
}

unsigned RenderStateManager::PeekPrevSamplerState(int stage, eSamplerState state) const {
    if (m_depth == 0) {
        dbg_csol.Output(
            "RenderStateManager::PeekPrevSamplerState() - state stack is empty so nothing to read\n");
        return 0;
    }
    return ValidSampler(stage, state) ? m_stack[m_depth - 1][kRenderStateCount + SamplerBit(stage, state)]
                                      : 0;
}

void RenderStateManager::Flush() {
    // One pass over each mask, lowest bit first (index order).
    for (uint64_t mask = m_renderDirty; mask != 0; mask &= mask - 1) {
        const int i = std::countr_zero(mask);
        Graphics::SetRenderState(i, m_requested[i]);
        m_applied[i] = m_requested[i];
    }
    m_renderDirty = 0;
    for (int half = 0; half < 2; ++half) {
        for (uint64_t mask = m_samplerDirty[half]; mask != 0; mask &= mask - 1) {
            const int b = half * 64 + std::countr_zero(mask);
            const int index = kRenderStateCount + b;
            Graphics::SetSamplerState(b / kSamplerStatesPerStage, b % kSamplerStatesPerStage,
                                      m_requested[index]);
            m_applied[index] = m_requested[index];
        }
        m_samplerDirty[half] = 0;
    }
    m_anyDirty = 0;
}

void RenderStateManager::Force() {
    MarkAllPending();
    Flush();
}

int RenderStateManager::WriteStatesToBuffer(Buffer_Standard* buffer) {
    for (int i = 1; i < kRenderStateCount; ++i) {
        RValue v;
        InitInt64(v, int64_t(m_requested[i]));
        buffer->Write(eBuffer_U32, &v);
    }
    return kRenderStateCount - 1;
}

void RenderStates_Force() {
    g_States.Force();
}

void RenderStates_RestoreAndSave() {
    g_States.RestoreStates();
    g_States.SaveStates();
}

void RenderStates_Reset() {
    g_States.Reset();
}
