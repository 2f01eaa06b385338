// Sequence elements and the sequence instances that play them: the
// "layer_sequence_*" builtins and "sequence_instance_exists". Each works on
// the target room; a missing element or one of another kind never raises.
#include <cmath>

#include "engine/runner/layer_builtins/layer_builtin_common.h"
#include "engine/runner/layer_builtins/layer_builtins.h"
#include "engine/runner/rooms/room.h"
#include "engine/script/code/ov_error.h"
#include "engine/script/value/conversions.h"
#include "engine/script/value/rvalue.h"
#include "engine/sequence/sequence.h"
#include "engine/sequence/sequence_instances.h"
#include "engine/support/console.h"

namespace {

CLayerSequenceElement* SequenceElementArg(const RValue& arg) {
    return LayerElementAs<CLayerSequenceElement>(LayerTargetRoom(), arg, eLayerElementType_Sequence);
}

// The element's live sequence instance, or null.
CSequenceInstance* LiveInstance(const CLayerSequenceElement* e) {
    return e != nullptr ? SequenceInstance_Find(e->m_instanceID) : nullptr;
}

// The five placement setters: result -1, count 2; a missing element goes to
// the console without a line end.
template <typename Write>
void PlacementSetter(RValue& result, int argc, RValue* args, const char* name, uint32_t dirty, Write write) {
    SetReal(result, -1.0);
    if (!LayerArgsExactly(argc, 2, name)) return;
    CLayerSequenceElement* e = SequenceElementArg(args[0]);
    if (e == nullptr) {
        dbg_csol.Output("%s() - invalid sequence element specified", name);
        return;
    }
    write(e, OvGetFloat(args, 1));
    e->m_dirtyFlags |= dirty;
}

// The placement getters: the field, or -1.
template <typename Read>
void ElementGetter(RValue& result, int argc, RValue* args, const char* name, Read read) {
    SetReal(result, -1.0);
    if (!LayerArgsExactly(argc, 1, name)) return;
    if (CLayerSequenceElement* e = SequenceElementArg(args[0])) SetReal(result, read(e));
}

// The builtins that need the live instance: result -1, count `count`, then
// act(instance, result) when the element plays one.
template <typename Act>
void WithInstance(RValue& result, int argc, RValue* args, int count, const char* name, Act act) {
    SetReal(result, -1.0);
    if (!LayerArgsExactly(argc, count, name)) return;
    if (CSequenceInstance* instance = LiveInstance(SequenceElementArg(args[0]))) act(instance, result);
}

// An object value for the result, -1 (as set) when there is none.
void SetObjectResult(RValue& result, OvObjectBase* object) {
    if (object == nullptr) return;
    SetUndefined(result);
    InitObject(result, object);
}

} // namespace

void F_LayerSequenceCreate(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, -1.0);
    if (!LayerArgsExactly(argc, 4, "layer_sequence_create")) return;
    CRoom* room = LayerTargetRoom();
    CLayer* layer = LayerFromArg(room, args[0]);
    if (layer == nullptr) {
        OvError("layer_sequence_create() - could not find specified layer in current room");
        return;
    }
    const int sequence = Sequence_IndexFromValue(args[3]);
    if (sequence < 0) {
        OvError("layer_sequence_create() - couldn't find specified sequence\n");
        return;
    }
    CLayerSequenceElement* e = CLayerManager::GetNewSequenceElement();
    e->m_x = OvGetFloat(args, 1);
    e->m_y = OvGetFloat(args, 2);
    e->m_sequenceIndex = sequence;
    SetReal(result, CLayerManager::AddNewElement(room, layer, e, room == Run_Room));
}

void F_LayerSequenceDestroy(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, -1.0);
    if (!LayerArgsExactly(argc, 1, "layer_sequence_destroy")) return;
    CRoom* room = LayerTargetRoom();
    if (room == nullptr) return;
    if (CSequenceInstance* instance = LiveInstance(SequenceElementArg(args[0])))
        SequenceInstance_RunDestroyEvent(instance);
    CLayerManager::RemoveElement(room, OvGetInt32(args, 0), true, false);
}

void F_LayerSequenceExists(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, 0.0);
    if (!LayerArgsExactly(argc, 2, "layer_sequence_exists")) return;
    CLayer* layer = LayerFromArg(LayerTargetRoom(), args[0]);
    if (layer == nullptr) return;
    const int id = OvGetInt32(args, 1);
    for (CLayerElementBase* e = layer->m_elements.m_pFirst; e != nullptr; e = e->m_pNext)
        if (e->m_id == id && e->m_type == eLayerElementType_Sequence) {
            SetReal(result, 1.0);
            return;
        }
}

void F_LayerSequenceX(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    PlacementSetter(result, argc, args, "layer_sequence_x", SEQ_DIRTY_POSITION,
                    [](CLayerSequenceElement* e, float v) { e->m_x = v; });
}

void F_LayerSequenceY(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    PlacementSetter(result, argc, args, "layer_sequence_y", SEQ_DIRTY_POSITION,
                    [](CLayerSequenceElement* e, float v) { e->m_y = v; });
}

void F_LayerSequenceAngle(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    PlacementSetter(result, argc, args, "layer_sequence_angle", SEQ_DIRTY_ANGLE,
                    [](CLayerSequenceElement* e, float v) { e->m_angle = v; });
}

void F_LayerSequenceXscale(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    PlacementSetter(result, argc, args, "layer_sequence_xscale", SEQ_DIRTY_SCALE,
                    [](CLayerSequenceElement* e, float v) { e->m_xscale = v; });
}

void F_LayerSequenceYscale(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    PlacementSetter(result, argc, args, "layer_sequence_yscale", SEQ_DIRTY_SCALE,
                    [](CLayerSequenceElement* e, float v) { e->m_yscale = v; });
}

void F_LayerSequenceHeadpos(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, -1.0);
    if (!LayerArgsExactly(argc, 2, "layer_sequence_headpos")) return;
    CLayerSequenceElement* e = SequenceElementArg(args[0]);
    CSequenceInstance* instance = LiveInstance(e);
    if (instance == nullptr) return;
    float position = OvGetFloat(args, 1);
    if (!(position >= 0.0f)) position = 0.0f; // below 0, or NaN
    if (const CSequence* sequence = Sequence_Data(instance->m_sequence))
        position = fminf(position, sequence->m_length);
    if (position == instance->m_headPosition && position == instance->m_lastHeadPosition) return;
    instance->m_headPosition = instance->m_lastHeadPosition = position;
    // The evaluation takes the jump into account instead of playing through.
    e->m_dirtyFlags |= SEQ_DIRTY_HEAD_POSITION;
}

void F_LayerSequenceHeaddir(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    WithInstance(result, argc, args, 2, "layer_sequence_headdir", [&](CSequenceInstance* instance, RValue&) {
        const float direction = OvGetFloat(args, 1);
        if (direction > 0.0f)
            instance->m_headDirection = 1.0f;
        else if (direction < 0.0f)
            instance->m_headDirection = -1.0f;
    });
}

void F_LayerSequencePause(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    WithInstance(result, argc, args, 1, "layer_sequence_pause",
                 [](CSequenceInstance* instance, RValue&) { instance->Pause(); });
}

void F_LayerSequencePlay(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    WithInstance(result, argc, args, 1, "layer_sequence_play", [](CSequenceInstance* instance, RValue&) {
        instance->Play();
        if (!instance->m_finished) return;
        // A finished instance starts over from its start in its direction.
        float start = 0.0f;
        const CSequence* sequence = Sequence_Data(instance->m_sequence);
        if (instance->m_headDirection < 0.0f && sequence != nullptr) start = sequence->m_length - 1.0f;
        instance->m_headPosition = instance->m_lastHeadPosition = start;
        instance->m_finished = false;
    });
}

void F_LayerSequenceSpeedScale(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    WithInstance(result, argc, args, 2, "layer_sequence_speedscale",
                 [&](CSequenceInstance* instance, RValue&) { instance->m_speedScale = OvGetFloat(args, 1); });
}

void F_LayerSequenceGetX(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    ElementGetter(result, argc, args, "layer_sequence_get_x",
                  [](CLayerSequenceElement* e) { return e->m_x; });
}

void F_LayerSequenceGetY(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    ElementGetter(result, argc, args, "layer_sequence_get_y",
                  [](CLayerSequenceElement* e) { return e->m_y; });
}

void F_LayerSequenceGetAngle(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    ElementGetter(result, argc, args, "layer_sequence_get_angle",
                  [](CLayerSequenceElement* e) { return e->m_angle; });
}

void F_LayerSequenceGetXscale(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    ElementGetter(result, argc, args, "layer_sequence_get_xscale",
                  [](CLayerSequenceElement* e) { return e->m_xscale; });
}

void F_LayerSequenceGetYscale(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    ElementGetter(result, argc, args, "layer_sequence_get_yscale",
                  [](CLayerSequenceElement* e) { return e->m_yscale; });
}

void F_LayerSequenceGetHeadpos(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    WithInstance(result, argc, args, 1, "layer_sequence_get_headpos",
                 [](CSequenceInstance* instance, RValue& r) { SetReal(r, instance->m_headPosition); });
}

void F_LayerSequenceGetHeaddir(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    WithInstance(result, argc, args, 1, "layer_sequence_get_headdir",
                 [](CSequenceInstance* instance, RValue& r) { SetReal(r, instance->m_headDirection); });
}

void F_LayerSequenceGetSequence(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    WithInstance(result, argc, args, 1, "layer_sequence_get_sequence",
                 [](CSequenceInstance* instance, RValue& r) {
                     if (Sequence_Data(instance->m_sequence) != nullptr)
                         SetObjectResult(r, Sequence_GetObject(instance->m_sequence));
                 });
}

void F_LayerSequenceGetInstance(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    WithInstance(result, argc, args, 1, "layer_sequence_get_instance",
                 [](CSequenceInstance* instance, RValue& r) {
                     SetObjectResult(r, SequenceInstance_GetObject(instance));
                 });
}

void F_LayerSequenceIsPaused(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    WithInstance(result, argc, args, 1, "layer_sequence_is_paused",
                 [](CSequenceInstance* instance, RValue& r) { SetReal(r, instance->m_paused ? 1.0 : 0.0); });
}

void F_LayerSequenceIsFinished(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    WithInstance(
        result, argc, args, 1, "layer_sequence_is_finished",
        [](CSequenceInstance* instance, RValue& r) { SetReal(r, instance->m_finished ? 1.0 : 0.0); });
}

void F_LayerSequenceGetSpeedScale(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    WithInstance(result, argc, args, 1, "layer_sequence_get_speedscale",
                 [](CSequenceInstance* instance, RValue& r) { SetReal(r, instance->m_speedScale); });
}

void F_LayerSequenceGetLength(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    WithInstance(result, argc, args, 1, "layer_sequence_get_length",
                 [](CSequenceInstance* instance, RValue& r) {
                     if (const CSequence* sequence = Sequence_Data(instance->m_sequence))
                         SetReal(r, sequence->m_length);
                 });
}

void F_SequenceInstanceExists(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetBool(result, false);
    if (!LayerArgsExactly(argc, 1, "sequence_instance_exists")) return;
    CRoom* room = LayerTargetRoom();
    if (room == nullptr) return;
    const int sequence = OvGetInt32(args, 0);
    for (int i = 0; i < room->m_numSeqInstanceIDs; ++i) {
        CLayerElementBase* e = CLayerManager::GetElementFromID(room, room->m_seqInstanceIDs[i]);
        if (e != nullptr && e->m_type == eLayerElementType_Sequence &&
            static_cast<CLayerSequenceElement*>(e)->m_sequenceIndex == sequence) {
            SetBool(result, true);
            return;
        }
    }
}
