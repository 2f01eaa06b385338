// Drawing of a sequence layer element: its sequence instance's tracks walked
// together with the instance's evaluation tree, each drawable track (graphic,
// nested sequence, clip mask, instance, text) drawn in the world transform
// its node gives. Called by DrawLayerSequenceElement (element_draw.h); main
// thread, inside the frame's drawing.
//
// Every push made here (world matrix, g_SeqStack, g_SeqClippingMaskDepth,
// saved render states) is undone on every exit, also when a script error
// raised by an instance's draw event unwinds through the walk.
#pragma once

#include <cstdint>

#include "engine/graphics/bitmap/bitmap32.h"
#include "engine/support/containers/matrix.h"

class CLayer;
class CLayerSequenceElement;
class CSequence;
class CSequenceBaseTrack;
struct TrackEvalNode;

// The drawing path: sequences, tracks, keys and key data walked, outermost
// first. The evaluation records the instances an instance track creates
// under the same path. Grows by doubling from 1 (memory manager), reused
// across frames; empty between element draws.
struct SeqStack {
    const void** m_items = nullptr;
    int m_count = 0;
    int m_capacity = 0;

    void Push(const void* entry);
    // Lowers the count when it is above 0.
    void Pop();
};
extern SeqStack g_SeqStack;

// Nine render-state values; a field equal to kUnset is left alone by Apply.
struct ClippingMaskState {
    static constexpr uint32_t kUnset = 0xCAFEBABE;
    uint32_t stencilRef = kUnset;
    uint32_t stencilEnable = kUnset;
    uint32_t stencilFunc = kUnset;
    uint32_t stencilPass = kUnset;
    uint32_t colourWriteEnable = kUnset;
    uint32_t zWriteEnable = kUnset;
    uint32_t alphaTestEnable = kUnset;
    uint32_t alphaTestRef = kUnset;
    uint32_t alphaTestFunc = kUnset;
    ClippingMaskState* m_pNext = nullptr;

    // Requests every field that is set, in field order.
    void Apply() const;
};
// The states of clipped texts being drawn, innermost last; made on first use.
struct ClippingMaskStack {
    ClippingMaskState* m_pHead = nullptr;
    ClippingMaskState* m_pTail = nullptr;
    int m_count = 0;
};
extern ClippingMaskStack* g_clippingMaskStack;
// The nine states as they were before the outermost clipped text; made on first use.
extern ClippingMaskState* g_globalClippingMaskState;
// Nesting depth of clip-mask tracks being drawn; 0 between element draws.
extern int g_SeqClippingMaskDepth;

void DrawSequence(tagOvRECT* rect, CLayer* layer, CLayerSequenceElement* element, TrackEvalNode* node,
                  float head, float prevHead, float dir, CSequence* sequence, bool nested);
void DrawTrackList(tagOvRECT* rect, CLayer* layer, CLayerSequenceElement* element, TrackEvalNode* node,
                   float head, float prevHead, float dir, CSequenceBaseTrack* firstTrack,
                   CSequence* sequence);
// One per drawable track kind (1, 7, 8, 14, 17), in the track's world transform.
using SequenceTrackHandler = void(tagOvRECT* rect, CLayer* layer, CLayerSequenceElement* element,
                                  TrackEvalNode* node, CSequenceBaseTrack* track, float head, float prevHead,
                                  float dir, CSequence* sequence);
SequenceTrackHandler HandleSequenceGraphic, HandleSequenceSequence, HandleSequenceClipMask,
    HandleSequenceInstance, HandleSequenceText;
// Stores the world matrix in saved; world = node matrix x world.
void PushTrackMatrix(ovMatrix& saved, TrackEvalNode* node);

// Forgets the sequence stack and the clipping state (tests, reset).
void SequenceDraw_Reset();
