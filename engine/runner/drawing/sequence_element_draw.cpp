// Drawing of sequence layer elements: the track walk, the five drawable
// track kinds, clip masks through the stencil buffer and clipped text.
#include "engine/runner/drawing/sequence_element_draw.h"

#include <algorithm>
#include <cmath>

#include "engine/graphics/draw_primitives.h"
#include "engine/graphics/gl/vertex_batcher.h"
#include "engine/graphics/graphics_perf.h"
#include "engine/graphics/sprite/sprite.h"
#include "engine/graphics/text_draw.h"
#include "engine/graphics/world_transform.h"
#include "engine/runner/drawing/element_draw.h"
#include "engine/runner/drawing/element_draw_local.h"
#include "engine/runner/layers/layer_elements.h"
#include "engine/runner/layers/layer_manager.h"
#include "engine/runner/rooms/runner_data_services.h"
#include "engine/script/instance/instance.h"
#include "engine/sequence/sequence.h"
#include "engine/sequence/sequence_manager.h"
#include "engine/support/memory/memory_manager.h"
#include "engine/support/threads/timing.h"

SeqStack g_SeqStack;
ClippingMaskStack* g_clippingMaskStack = nullptr;
ClippingMaskState* g_globalClippingMaskState = nullptr;
int g_SeqClippingMaskDepth = 0;

// Render-state values (comparison and stencil operation numbers).
namespace {
constexpr unsigned kCmpEqual = 3, kCmpLessEqual = 4, kCmpGreater = 5;
constexpr unsigned kStencilKeep = 1, kStencilZero = 2, kStencilReplace = 3, kStencilIncr = 7,
                   kStencilDecr = 8;
} // namespace

void SeqStack::Push(const void* entry) {
    if (m_count == m_capacity) {
        const int capacity = m_capacity == 0 ? 1 : m_capacity * 2;
        m_items = static_cast<const void**>(
            MemoryManager::ReAlloc(m_items, sizeof(void*) * (size_t)capacity, __FILE__, __LINE__, false));
        m_capacity = capacity;
    }
    m_items[m_count++] = entry;
}

void SeqStack::Pop() {
    if (m_count > 0) --m_count;
}

void ClippingMaskState::Apply() const {
    const struct {
        int state;
        uint32_t value;
    } fields[] = {{eRS_StencilRef, stencilRef},
                  {eRS_StencilEnable, stencilEnable},
                  {eRS_StencilFunc, stencilFunc},
                  {eRS_StencilPass, stencilPass},
                  {eRS_ColorWriteEnable, colourWriteEnable},
                  {eRS_ZWriteEnable, zWriteEnable},
                  {eRS_AlphaTestEnable, alphaTestEnable},
                  {eRS_AlphaTestRef, alphaTestRef},
                  {eRS_AlphaTestFunc, alphaTestFunc}};
    for (const auto& f : fields)
        if (f.value != kUnset) g_States.SetRenderState(f.state, f.value);
}

void SequenceDraw_Reset() {
    MemoryManager::Free(g_SeqStack.m_items);
    g_SeqStack = SeqStack{};
    if (g_clippingMaskStack != nullptr) {
        for (ClippingMaskState* s = g_clippingMaskStack->m_pHead; s != nullptr;) {
            ClippingMaskState* next = s->m_pNext;
            delete s;
            s = next;
        }
        delete g_clippingMaskStack;
        g_clippingMaskStack = nullptr;
    }
    delete g_globalClippingMaskState;
    g_globalClippingMaskState = nullptr;
    g_SeqClippingMaskDepth = 0;
}

namespace {

// Pushes one entry on g_SeqStack for the life of the guard.
class SeqPush {
public:
    explicit SeqPush(const void* entry) { g_SeqStack.Push(entry); }
    ~SeqPush() { g_SeqStack.Pop(); }
    SeqPush(const SeqPush&) = delete;
    SeqPush& operator=(const SeqPush&) = delete;
};

// One more clip-mask level for the life of the guard.
class ClipDepth {
public:
    ClipDepth() { ++g_SeqClippingMaskDepth; }
    ~ClipDepth() { --g_SeqClippingMaskDepth; }
    ClipDepth(const ClipDepth&) = delete;
    ClipDepth& operator=(const ClipDepth&) = delete;
};

// The key whose span holds p, or -1. A key spans [position, position +
// length); a stretched one up to the next key (the last one without end).
// Past every span, the last key counts at exactly the sequence's length
// when its span ends there.
int ActiveKey(const CSequenceBaseTrack* track, float p, float sequenceLength) {
    const std::vector<CSequenceKeyframe>& keys = track->getKeyframes();
    const int n = (int)keys.size();
    if (n == 0) return -1;
    auto spanEnd = [&](int k) {
        if (!keys[(size_t)k].m_stretch) return keys[(size_t)k].m_key + keys[(size_t)k].m_length;
        return k + 1 < n ? keys[(size_t)k + 1].m_key : INFINITY;
    };
    // The last key starting at or before p.
    int lo = 0, hi = n;
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (keys[(size_t)mid].m_key <= p)
            lo = mid + 1;
        else
            hi = mid;
    }
    const int k = lo - 1;
    if (k >= 0 && p < spanEnd(k)) return k;
    if (p == sequenceLength && spanEnd(n - 1) == sequenceLength) return n - 1;
    return -1;
}

// The end of a stretched key: the next key's position, or the sequence's
// length for the last one.
float StretchEnd(const CSequenceBaseTrack* track, int k, const CSequence* sequence) {
    const std::vector<CSequenceKeyframe>& keys = track->getKeyframes();
    return k + 1 < (int)keys.size() ? keys[(size_t)k + 1].m_key : sequence->m_length;
}

// The element's blend channel scaled by the node's multiply and add.
int ColourChannel(const CLayerSequenceElement* element, const TrackEvalNode* node, int channel) {
    const float byte = (float)((element->m_blend >> (8 * channel)) & 0xFF);
    const float c = byte * (node->colourmultiply[channel] + node->colouradd[channel]);
    return (int)std::clamp(c, 0.0f, 255.0f);
}

uint32_t NodeColour(const CLayerSequenceElement* element, const TrackEvalNode* node) {
    return (uint32_t)ColourChannel(element, node, 0) | (uint32_t)ColourChannel(element, node, 1) << 8 |
           (uint32_t)ColourChannel(element, node, 2) << 16;
}

float NodeAlpha(const CLayerSequenceElement* element, const TrackEvalNode* node) {
    return std::min((node->colourmultiply[3] + node->colouradd[3]) * element->m_alpha, 1.0f);
}

float LayerX(const CLayer* layer) {
    return layer != nullptr ? layer->m_xoffset : 0.0f;
}
float LayerY(const CLayer* layer) {
    return layer != nullptr ? layer->m_yoffset : 0.0f;
}

// The frame a graphic track shows (see the frame rules in the header notes
// of HandleSequenceGraphic).
int GraphicFrame(const CSprite* sprite, const CSequenceBaseTrack* track, int k, const TrackEvalNode* node,
                 float head, float prevHead, const CSequence* sequence) {
    const int frames = sprite->i_numFrames;
    if (frames < 2) return 0;
    const CSequenceKeyframe& key = track->getKeyframes()[(size_t)k];
    const float end = key.m_stretch ? StretchEnd(track, k, sequence) - 1.0f : key.m_key + key.m_length;
    const float t = std::min(std::max(head, key.m_key), end) - key.m_key;
    // A sequence of speed 0 would divide by zero; it counts as speed 1, as
    // for nested sequences.
    const float drawnSpeed = sequence->m_playbackSpeed != 0.0f ? sequence->m_playbackSpeed : 1.0f;
    const CSequence* own = sprite->i_pSequence;
    float s;
    if (own != nullptr)
        s = own->m_playbackSpeedType != 0 ? own->m_playbackSpeed * (float)g_GameTimer.GetFPS() / drawnSpeed
                                          : own->m_playbackSpeed / drawnSpeed;
    else if (sprite->i_playbackSpeed == 0.0f)
        s = 1.0f;
    else
        s = sprite->i_playbackSpeedType != 0 ? sprite->i_playbackSpeed : sprite->i_playbackSpeed / drawnSpeed;
    float q = t * s;
    if ((node->m_hasValue & EVAL_HAS_IMAGESPEED) != 0 && node->spriteFramePosition >= 0.0f)
        q = s * node->spriteFramePosition;
    if ((node->m_hasValue & EVAL_HAS_IMAGEINDEX) != 0) {
        const float index = std::isfinite(node->imageindex) ? node->imageindex : 0.0f;
        return std::clamp((int)std::clamp(index, 0.0f, (float)frames), 0, frames - 1);
    }
    if (!std::isfinite(q)) q = 0.0f;
    if (own != nullptr) {
        float d = prevHead > head ? -1.0f : 1.0f;
        g_RunnerDataServices.handleSequenceWrapping(const_cast<CSequence*>(own), &q, &d);
        const CSequenceBaseTrack* first = own->m_pTracks;
        if (first == nullptr || first->m_type != eSTT_SpriteFrames) return 0;
        const int fk = ActiveKey(first, q, own->m_length);
        const CSequenceKeyData* data = fk >= 0 ? first->getKeyframes()[(size_t)fk].Data() : nullptr;
        return data != nullptr ? data->m_index : -1;
    }
    const long long f = (long long)std::clamp(q, -1e15f, 1e15f);
    return (int)(((f % frames) + frames) % frames);
}

// A white untextured quad from (0, 0) to (w, h) at the drawing depth, drawn now.
void DrawClipQuad(float w, float h) {
    struct V16 {
        float x, y, z;
        uint32_t colour;
    };
    auto* v = static_cast<V16*>(Graphics::AllocVerts(kPrimTriangleStrip, nullptr, 16, 4));
    v[0] = {0, 0, GR_Depth, 0xFFFFFFFFu};
    v[1] = {w, 0, GR_Depth, 0xFFFFFFFFu};
    v[2] = {0, h, GR_Depth, 0xFFFFFFFFu};
    v[3] = {w, h, GR_Depth, 0xFFFFFFFFu};
    Graphics::Flush();
}

// The stencil clip of one text block: marks the frame in the stencil buffer
// on construction, unmarks it and puts the states back when it ends.
class TextClip {
public:
    TextClip(float fw, float fh) : m_w(fw + 1), m_h(fh + 1) {
        if (g_clippingMaskStack == nullptr) g_clippingMaskStack = new ClippingMaskStack();
        if (g_clippingMaskStack->m_count == 0) {
            if (g_globalClippingMaskState == nullptr) g_globalClippingMaskState = new ClippingMaskState();
            ClippingMaskState& g = *g_globalClippingMaskState;
            g.stencilRef = g_States.GetRenderState(eRS_StencilRef);
            g.stencilEnable = g_States.GetRenderState(eRS_StencilEnable);
            g.stencilFunc = g_States.GetRenderState(eRS_StencilFunc);
            g.stencilPass = g_States.GetRenderState(eRS_StencilPass);
            g.colourWriteEnable = g_States.GetRenderState(eRS_ColorWriteEnable);
            g.zWriteEnable = g_States.GetRenderState(eRS_ZWriteEnable);
            g.alphaTestEnable = g_States.GetRenderState(eRS_AlphaTestEnable);
            g.alphaTestRef = g_States.GetRenderState(eRS_AlphaTestRef);
            g.alphaTestFunc = g_States.GetRenderState(eRS_AlphaTestFunc);
            g_States.SetRenderState(eRS_StencilEnable, 1);
        }
        const ClippingMaskState& saved = *g_globalClippingMaskState;
        auto* state = new ClippingMaskState();
        state->stencilRef = (uint32_t)g_clippingMaskStack->m_count + 1;
        state->stencilFunc = kCmpGreater;
        state->stencilPass = kStencilReplace;
        state->colourWriteEnable = 0;
        state->zWriteEnable = 0;
        state->Apply();
        if (g_clippingMaskStack->m_pTail != nullptr)
            g_clippingMaskStack->m_pTail->m_pNext = state;
        else
            g_clippingMaskStack->m_pHead = state;
        g_clippingMaskStack->m_pTail = state;
        ++g_clippingMaskStack->m_count;

        m_alphaTestWasOff = saved.alphaTestEnable == 0;
        if (m_alphaTestWasOff) AlphaTestGreaterThanZero();
        DrawClipQuad(m_w, m_h);

        g_States.SetRenderState(eRS_StencilPass, kStencilIncr);
        const int count = g_clippingMaskStack->m_count;
        g_States.SetRenderState(eRS_StencilFunc, count >= 2 ? kCmpEqual : kCmpLessEqual);
        g_States.SetRenderState(eRS_ColorWriteEnable, count == 1 ? saved.colourWriteEnable : 0);
        g_States.SetRenderState(eRS_ZWriteEnable, count == 1 ? saved.zWriteEnable : 0);
        if (m_alphaTestWasOff) {
            g_States.SetRenderState(eRS_AlphaTestEnable, 0);
            g_States.SetRenderState(eRS_AlphaTestRef, saved.alphaTestRef);
            g_States.SetRenderState(eRS_AlphaTestFunc, saved.alphaTestFunc);
        }
    }
    ~TextClip() {
        if (m_alphaTestWasOff) AlphaTestGreaterThanZero();
        g_States.SetRenderState(eRS_StencilPass, kStencilZero);
        g_States.SetRenderState(eRS_StencilFunc, kCmpEqual);
        g_States.SetRenderState(eRS_ColorWriteEnable, 0);
        g_States.SetRenderState(eRS_ZWriteEnable, 0);
        DrawClipQuad(m_w, m_h);
        // The state this clip added is the innermost (the list's tail).
        ClippingMaskStack& stack = *g_clippingMaskStack;
        ClippingMaskState* last = stack.m_pTail;
        ClippingMaskState* before = nullptr;
        for (ClippingMaskState* s = stack.m_pHead; s != nullptr && s != last; s = s->m_pNext)
            before = s;
        if (before != nullptr)
            before->m_pNext = nullptr;
        else
            stack.m_pHead = nullptr;
        stack.m_pTail = before;
        --stack.m_count;
        last->Apply();
        delete last;
        if (stack.m_count == 0) g_globalClippingMaskState->Apply();
    }
    TextClip(const TextClip&) = delete;
    TextClip& operator=(const TextClip&) = delete;

private:
    static void AlphaTestGreaterThanZero() {
        g_States.SetRenderState(eRS_AlphaTestEnable, 1);
        g_States.SetRenderState(eRS_AlphaTestRef, 0);
        g_States.SetRenderState(eRS_AlphaTestFunc, kCmpGreater);
    }

    float m_w, m_h;
    bool m_alphaTestWasOff = false;
};

// Keeps the font, drawing colour and alpha, and a performance mark, for the
// life of the guard.
class TextState {
public:
    TextState() : m_font(Graphics_Text::fontid), m_colour(Draw_Color), m_alpha(Draw_Alpha) {
        GraphicsPerf::Push(0xFFFF00, "Text");
    }
    ~TextState() {
        GraphicsPerf::Pop();
        Graphics_Text::fontid = m_font;
        Draw_Color = m_colour;
        Draw_Alpha = m_alpha;
    }
    TextState(const TextState&) = delete;
    TextState& operator=(const TextState&) = delete;

private:
    int m_font;
    uint32_t m_colour;
    int m_alpha;
};

// The drawing of a track kind; null for kinds that draw nothing of their own.
SequenceTrackHandler* HandlerOf(int kind) {
    switch (kind) {
    case eSTT_Graphic:
        return HandleSequenceGraphic;
    case eSTT_Sequence:
        return HandleSequenceSequence;
    case eSTT_ClipMask:
        return HandleSequenceClipMask;
    case eSTT_Instance:
        return HandleSequenceInstance;
    case eSTT_Text:
        return HandleSequenceText;
    default:
        return nullptr;
    }
}

} // namespace

void PushTrackMatrix(ovMatrix& saved, TrackEvalNode* node) {
    Graphics::GetMatrix(eMatrixWorld, saved.m);
    ovMatrix world;
    ovMatrix::Multiply(world, node->matrix, saved);
    WorldMatrixGuard::Set(world);
}

void DrawLayerSequenceElement(tagOvRECT* rect, CLayer* layer, CLayerSequenceElement* element) {
    if (element == nullptr) return;
    g_SequenceManager.EvaluateLayerSequenceElement(element, true);
    CSequenceInstance* instance = g_SequenceManager.GetInstanceFromID(element->m_instanceID);
    if (instance == nullptr || instance->m_evalTreeRoot == nullptr) return;
    CSequence* sequence = g_SequenceManager.GetSequenceFromID(instance->m_sequence);
    if (sequence == nullptr) return;
    auto draw = [&] {
        SeqPush pushed(sequence);
        DrawSequence(rect, layer, element, instance->m_evalTreeRoot, instance->m_headPosition,
                     instance->m_lastHeadPosition, instance->m_headDirection, sequence, false);
    };
    if (element->m_x == 0.0f && element->m_y == 0.0f && element->m_angle == 0.0f &&
        element->m_xscale == 1.0f && element->m_yscale == 1.0f) {
        draw();
        return;
    }
    // Scale, then turn about the element's position, then move there.
    ovMatrix scale, rotation, local;
    Matrix_Identity(scale);
    scale.m[0] = element->m_xscale;
    scale.m[5] = element->m_yscale;
    ovMatrix::SetZRotation(rotation, element->m_angle);
    ovMatrix::Multiply(local, scale, rotation);
    local.m[12] = element->m_x;
    local.m[13] = element->m_y;
    WorldMatrixGuard world;
    world.PreMultiply(local);
    draw();
}

void DrawSequence(tagOvRECT* rect, CLayer* layer, CLayerSequenceElement* element, TrackEvalNode* node,
                  float head, float prevHead, float dir, CSequence* sequence, bool nested) {
    if (sequence == nullptr) return;
    if (nested || (sequence->m_xorigin == 0.0f && sequence->m_yorigin == 0.0f)) {
        DrawTrackList(rect, layer, element, node, head, prevHead, dir, sequence->m_pTracks, sequence);
        return;
    }
    ovMatrix origin;
    Matrix_Translation(origin, -sequence->m_xorigin, -sequence->m_yorigin);
    WorldMatrixGuard world;
    world.PreMultiply(origin);
    DrawTrackList(rect, layer, element, node, head, prevHead, dir, sequence->m_pTracks, sequence);
}

void DrawTrackList(tagOvRECT* rect, CLayer* layer, CLayerSequenceElement* element, TrackEvalNode* node,
                   float head, float prevHead, float dir, CSequenceBaseTrack* firstTrack,
                   CSequence* sequence) {
    for (CSequenceBaseTrack* track = firstTrack; track != nullptr; track = track->m_pNext) {
        const int kind = track->m_type;
        if ((kind >= eSTT_Real && kind <= eSTT_String) || !track->enabled()) continue;
        TrackEvalNode* current = node;
        if (node != nullptr) node = node->m_pNext;
        if (!track->visible()) continue;
        SeqPush pushed(track);
        if (kind == eSTT_ClipMask_Mask || kind == eSTT_ClipMask_Subject || current == nullptr) continue;
        WorldMatrixGuard world;
        world.PreMultiply(current->matrix);
        if (SequenceTrackHandler* handler = HandlerOf(kind))
            handler(rect, layer, element, current, track, head, prevHead, dir, sequence);
        if (track->m_pChildren != nullptr)
            DrawTrackList(rect, layer, element, current->m_pChildren, head, prevHead, dir, track->m_pChildren,
                          sequence);
    }
}

void HandleSequenceGraphic(tagOvRECT*, CLayer* layer, CLayerSequenceElement* element, TrackEvalNode* node,
                           CSequenceBaseTrack* track, float head, float prevHead, float,
                           CSequence* sequence) {
    const int k = ActiveKey(track, head, sequence->m_length);
    if (k < 0) return;
    const CSequenceKeyData* data = track->getKeyframes()[(size_t)k].Data();
    CSprite* sprite = data != nullptr ? Sprite_Data(data->m_index) : nullptr;
    if (sprite == nullptr) return;
    const int frame = GraphicFrame(sprite, track, k, node, head, prevHead, sequence);
    const uint32_t colour = NodeColour(element, node);
    const float alpha = std::max(NodeAlpha(element, node), 0.0f);
    const float xo = (float)sprite->i_xOrigin, yo = (float)sprite->i_yOrigin;
    if (sprite->i_pNineSlice != nullptr && sprite->i_pNineSlice->enabled) {
        // Nine-slice borders stay unscaled: the track's scale leaves the
        // world matrix and becomes the drawn size.
        const float sx = std::hypot(node->matrix.m[0], node->matrix.m[1]);
        const float sy = std::hypot(node->matrix.m[4], node->matrix.m[5]);
        if (sx < 0.999f || sx > 1.001f || sy < 0.999f || sy > 1.001f) {
            WorldMatrixGuard world;
            ovMatrix unscaled = world.Saved();
            unscaled.m[0] /= sx;
            unscaled.m[1] /= sx;
            unscaled.m[4] /= sy;
            unscaled.m[5] /= sy;
            WorldMatrixGuard::Set(unscaled);
            sprite->Draw((float)frame, xo * sx + LayerX(layer), yo * sy + LayerY(layer), sx, sy, 0.0f, colour,
                         alpha);
            return;
        }
    }
    sprite->Draw((float)frame, xo + LayerX(layer), yo + LayerY(layer), 1.0f, 1.0f, 0.0f, colour, alpha);
}

void HandleSequenceSequence(tagOvRECT* rect, CLayer* layer, CLayerSequenceElement* element,
                            TrackEvalNode* node, CSequenceBaseTrack* track, float head, float prevHead, float,
                            CSequence* sequence) {
    const int k = ActiveKey(track, head, sequence->m_length);
    if (k < 0) return;
    const CSequenceKeyframe& key = track->getKeyframes()[(size_t)k];
    const CSequenceKeyData* data = key.Data();
    CSequence* nested = data != nullptr ? g_SequenceManager.GetSequenceFromID(data->m_index) : nullptr;
    if (nested == nullptr) return;
    SeqPush pushKey(&key), pushData(data), pushSequence(nested);
    const float len = key.m_stretch ? StretchEnd(track, k, sequence) - key.m_key : key.m_length;
    const float whole = std::trunc(head);
    if (!(key.m_key <= whole && whole < key.m_key + len)) return;
    const float last = key.m_key + len - 1.0f;
    const float local = std::min(std::max(head, key.m_key), last) - key.m_key;
    float w = 1.0f;
    if (sequence->m_playbackSpeed != 0.0f)
        w = sequence->m_playbackSpeedType == 0 ? nested->m_playbackSpeed / sequence->m_playbackSpeed
                                               : nested->m_playbackSpeed;
    if ((node->m_hasValue & EVAL_HAS_IMAGESPEED) != 0) w *= node->imagespeed;
    float h = local * w;
    float d = prevHead > head ? -1.0f : 1.0f;
    g_RunnerDataServices.handleSequenceWrapping(nested, &h, &d);
    const float prev = (std::min(std::max(prevHead, key.m_key), last) - key.m_key) * w;
    DrawTrackList(rect, layer, element, node->m_pChildren, h, prev, d, nested->m_pTracks, nested);
}

void HandleSequenceClipMask(tagOvRECT* rect, CLayer* layer, CLayerSequenceElement* element,
                            TrackEvalNode* node, CSequenceBaseTrack* track, float head, float prevHead,
                            float dir, CSequence* sequence) {
    CSequenceBaseTrack *mask = nullptr, *subject = nullptr;
    TrackEvalNode *maskNode = nullptr, *subjectNode = nullptr;
    TrackEvalNode* child = node->m_pChildren;
    for (CSequenceBaseTrack* t = track->m_pChildren; t != nullptr && (mask == nullptr || subject == nullptr);
         t = t->m_pNext) {
        if ((t->m_type >= eSTT_Real && t->m_type <= eSTT_String) || !t->enabled()) continue;
        if (t->m_type == eSTT_ClipMask_Mask && mask == nullptr) {
            mask = t;
            maskNode = child;
        } else if (t->m_type == eSTT_ClipMask_Subject && subject == nullptr) {
            subject = t;
            subjectNode = child;
        }
        if (child != nullptr) child = child->m_pNext;
    }
    if (mask == nullptr || subject == nullptr) return;
    TrackEvalNode* maskChildren = maskNode != nullptr ? maskNode->m_pChildren : nullptr;
    TrackEvalNode* subjectChildren = subjectNode != nullptr ? subjectNode->m_pChildren : nullptr;
    auto drawMask = [&] {
        ClipDepth deeper;
        SeqPush pushed(mask);
        DrawTrackList(rect, layer, element, maskChildren, head, prevHead, dir, mask->m_pChildren, sequence);
    };

    // The outermost clip mask keeps the states and puts them all back at the
    // end, also when a script error leaves the walk early.
    struct Outermost {
        bool saved = g_SeqClippingMaskDepth == 0;
        Outermost() {
            if (saved) g_States.SaveStates();
        }
        ~Outermost() {
            if (saved) g_States.RestoreStates();
        }
    } outermost;

    // Mask pass: count the mask's pixels into the stencil buffer.
    g_States.SetRenderState(eRS_AlphaTestEnable, 1);
    g_States.SetRenderState(eRS_AlphaTestRef, 0);
    g_States.SetRenderState(eRS_AlphaTestFunc, kCmpGreater);
    g_States.SetRenderState(eRS_StencilEnable, 1);
    g_States.SetRenderState(eRS_StencilFunc, kCmpEqual);
    g_States.SetRenderState(eRS_ColorWriteEnable, 0);
    g_States.SetRenderState(eRS_ZWriteEnable, 0);
    g_States.SetRenderState(eRS_StencilRef, (unsigned)g_SeqClippingMaskDepth);
    g_States.SetRenderState(eRS_StencilPass, kStencilIncr);
    drawMask();
    if (g_SeqClippingMaskDepth == 0) {
        for (int state : {eRS_ColorWriteEnable, eRS_ZWriteEnable, eRS_AlphaTestEnable, eRS_AlphaTestRef,
                          eRS_AlphaTestFunc})
            g_States.SetRenderState(state, g_States.PeekPrevState(state));
    }

    // Subject pass: only where the mask was drawn.
    g_States.SetRenderState(eRS_StencilRef, (unsigned)g_SeqClippingMaskDepth + 1);
    g_States.SetRenderState(eRS_StencilPass, kStencilKeep);
    {
        SeqPush pushed(subject);
        DrawTrackList(rect, layer, element, subjectChildren, head, prevHead, dir, subject->m_pChildren,
                      sequence);
    }

    // Clean-up pass: take the mask back out of the stencil buffer.
    g_States.SetRenderState(eRS_StencilPass, kStencilDecr);
    g_States.SetRenderState(eRS_ColorWriteEnable, 0);
    g_States.SetRenderState(eRS_ZWriteEnable, 0);
    g_States.SetRenderState(eRS_AlphaTestEnable, 1);
    g_States.SetRenderState(eRS_AlphaTestRef, 0);
    g_States.SetRenderState(eRS_AlphaTestFunc, kCmpGreater);
    drawMask();
}

void HandleSequenceInstance(tagOvRECT*, CLayer*, CLayerSequenceElement* element, TrackEvalNode*,
                            CSequenceBaseTrack* track, float head, float, float, CSequence* sequence) {
    const int k = ActiveKey(track, head, sequence->m_length);
    if (k < 0) return;
    const CSequenceKeyframe& key = track->getKeyframes()[(size_t)k];
    SeqPush pushKey(&key);
    CSequenceInstance* owner = g_SequenceManager.GetInstanceFromID(element->m_instanceID);
    if (owner == nullptr) return;
    // Instances draw in room coordinates.
    WorldMatrixGuard world;
    ovMatrix identity;
    Matrix_Identity(identity);
    WorldMatrixGuard::Set(identity);
    for (const CSequenceKeyData& data : key.m_channels) {
        SeqPush pushData(&data);
        const CSeqTrackInstanceInfo* info = owner->FindInstanceInfo(g_SeqStack.m_items, g_SeqStack.m_count);
        if (info == nullptr || info->m_instanceID < 0) continue;
        CInstance* instance = Instance_Find(info->m_instanceID);
        if (instance == nullptr) continue;
        const uint32_t flags = instance->m_Instflags;
        if ((flags & INSTFLAG_VISIBLE) == 0 || (flags & INSTFLAG_SEQUENCE_DRAWN) == 0 ||
            (flags & (INSTFLAG_DESTROYED | INSTFLAG_DEACTIVATED | INSTFLAG_PROVISIONALLY_DEAD)) != 0)
            continue;
        DrawInstanceNow(instance);
    }
}

void HandleSequenceText(tagOvRECT*, CLayer*, CLayerSequenceElement* element, TrackEvalNode* node,
                        CSequenceBaseTrack* track, float head, float, float, CSequence* sequence) {
    const int k = ActiveKey(track, head, sequence->m_length);
    if (k < 0) return;
    const CSequenceKeyData* data = track->getKeyframes()[(size_t)k].Data();
    if (data == nullptr || data->m_pText == nullptr) return;
    TextState kept;
    OvFRL_draw_set_alpha(NodeAlpha(element, node));
    OvFRL_draw_set_colour(NodeColour(element, node));
    GR_Text_Set_Font(data->m_font);
    const bool hasFrame = (node->m_textHasValue & EVAL_HAS_FRAMESIZE) != 0;
    const float fw = hasFrame ? std::trunc(node->frameSizeX) : -1.0f;
    const float fh = hasFrame ? std::trunc(node->frameSizeY) : -1.0f;
    auto spacing = [&](uint32_t bit, float value) {
        return (node->m_textHasValue & bit) != 0 ? value : 0.0f;
    };
    const float charSpacing = spacing(EVAL_HAS_CHARACTERSPACING, node->characterSpacing);
    TStringList lines;
    float width = 0.0f, height = 0.0f;
    Split_TextBlock_IDEstyle(data->m_pText, &lines, fw, fh, data->m_alignment, data->m_wrap, charSpacing,
                             spacing(EVAL_HAS_LINESPACING, node->lineSpacing),
                             spacing(EVAL_HAS_PARAGRAPHSPACING, node->paragraphSpacing), &width, &height);
    if (data->m_wrap && (width > fw + 2 || height > fh + 2)) {
        TextClip clip(fw, fh);
        GR_StringList_Draw_IDEstyle(0, 0, &lines, charSpacing, fw, 0);
        return;
    }
    GR_StringList_Draw_IDEstyle(0, 0, &lines, charSpacing, fw, 0);
}
