// What lies on a layer: destroying, adding and finding its instances,
// activating and deactivating them, listing its elements, the layer and kind
// of any element and moving it, and the instance of an instance element.
#include <cstdint>

#include "engine/runner/layer_builtins/layer_builtin_common.h"
#include "engine/runner/layer_builtins/layer_builtins.h"
#include "engine/runner/rooms/instance_change_lists.h"
#include "engine/runner/rooms/room.h"
#include "engine/script/code/ov_error.h"
#include "engine/script/instance/instance.h"
#include "engine/script/instance/object_definition.h"
#include "engine/script/value/conversions.h"
#include "engine/script/value/rvalue.h"
#include "engine/script/value/script_array.h"
#include "engine/support/console.h"

namespace {

CInstance* InstanceOf(CLayerElementBase* e) {
    return e->m_type == eLayerElementType_Instance ? static_cast<CLayerInstanceElement*>(e)->m_pInstance
                                                   : nullptr;
}

// Default -1, the count, then the layer of argument 0 in the target room,
// with a console line for an unknown layer (none without a room).
CLayer* LayerForElements(RValue& result, int argc, RValue* args, const char* name, const char* countMessage,
                         const char* missing, CRoom** outRoom) {
    SetReal(result, -1.0);
    if (!LayerArgsExactly(argc, 1, name, countMessage)) return nullptr;
    *outRoom = LayerTargetRoom();
    if (*outRoom == nullptr) return nullptr;
    CLayer* layer = LayerFromArg(*outRoom, args[0]);
    if (layer == nullptr) dbg_csol.Output("%s", missing);
    return layer;
}

// Default -1, the count, then the element of argument 0 of any kind in the
// target room; the console lines of the element builtins otherwise.
CLayerElementBase* AnyElementArg(RValue& result, int argc, RValue* args, int count, const char* name,
                                 const char* countMessage, CRoom** outRoom) {
    SetReal(result, -1.0);
    if (!LayerArgsExactly(argc, count, name, countMessage)) return nullptr;
    *outRoom = LayerTargetRoom();
    if (*outRoom == nullptr) {
        dbg_csol.Output("%s() - room is invalid\n", name);
        return nullptr;
    }
    CLayerElementBase* element = CLayerManager::GetElementFromID(*outRoom, OvGetInt32(args, 0));
    if (element == nullptr) dbg_csol.Output("%s() - can't find specified element\n", name);
    return element;
}

// Activation walk shared by the two builtins: towards the end for
// deactivation, from the end for activation. Active instances come first on
// a layer, so the walk stops at the first instance already in the new state.
void SetLayerActivation(int argc, RValue* args, RValue& result, bool activate, const char* name) {
    SetReal(result, 0.0);
    if (!LayerArgsExactly(argc, 1, name)) return;
    CLayer* layer = LayerFromArg(LayerTargetRoom(), args[0]);
    if (layer == nullptr) return;
    for (CLayerElementBase* e = activate ? layer->m_elements.m_pLast : layer->m_elements.m_pFirst;
         e != nullptr; e = activate ? e->m_pPrev : e->m_pNext) {
        CInstance* inst = InstanceOf(e);
        if (inst == nullptr) continue;
        const bool deactivated = (inst->m_Instflags & INSTFLAG_DEACTIVATED) != 0;
        if (deactivated != activate) break;
        inst->SetDeactivated(!activate);
        g_InstanceActivateDeactive.AddUnique(inst);
    }
}

// Puts an instance of the running room on the layer, taking it off the layer
// it is on first.
void AddRunningInstance(CRoom* room, CLayer* layer, int id) {
    CInstance* inst = id >= 0 ? Instance_Find(id) : nullptr;
    if (inst == nullptr) {
        OvError("layer_add_instance() - could not find specified instance");
        return;
    }
    if ((inst->m_Instflags & INSTFLAG_ON_LAYER) != 0) {
        if (CLayer* old = CLayerManager::GetLayerFromID(room, inst->m_nLayerID)) {
            CLayerManager::RemoveInstanceFromLayer(room, old, inst);
        } else {
            inst->m_Instflags &= ~INSTFLAG_ON_LAYER;
            inst->m_nLayerID = -1;
        }
    }
    CLayerManager::AddInstanceToLayer(room, layer, inst);
}

// In a room that is not running only the id is stored; an element stored for
// it on another layer goes.
void AddStoredInstance(CRoom* room, CLayer* layer, int id) {
    if (CLayerInstanceElement** stored = room->m_instanceElementMap.Find(id)) {
        if ((*stored)->m_pLayer != nullptr) {
            CLayer* old = CLayerManager::GetLayerFromID(room, (*stored)->m_pLayer->m_id);
            CLayerManager::RemoveStorageInstanceFromLayer(room, old, id);
        }
    }
    CLayerInstanceElement* element = CLayerManager::GetNewInstanceElement();
    element->m_instanceID = id;
    element->m_id = CLayerManager::m_CurrentElementID++;
    CLayerManager::AddElementToLayer(room, layer, element, false);
}

// True when the instance's object is index or descends from it.
bool IsOfObject(const CInstance* inst, int index) {
    if (inst->i_objectindex == index) return true;
    CObjectFr* object = Object_Data(inst->i_objectindex);
    return object != nullptr && object->IsDecendentOf(index);
}

} // namespace

void F_LayerDestroyInstances(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    CRoom* room = nullptr;
    CLayer* layer = LayerForElements(result, argc, args, "layer_destroy_instances",
                                     "layer_destroy_instances() - takes one argument",
                                     "layer_destroy_instances() - can't find specified layer\n", &room);
    if (layer == nullptr) return;
    const int layerID = layer->m_id;
    CLayerElementBase* e = layer->m_elements.m_pFirst;
    while (e != nullptr) {
        if (e->m_type != eLayerElementType_Instance) {
            e = e->m_pNext;
            continue;
        }
        CLayerElementBase* before = e->m_pPrev;
        CLayerManager::RemoveElement(room, layer, e, true);
        // Destroy events run here and may remove the element before this one,
        // or the layer itself: go on only from what is still on the layer.
        if (CLayerManager::GetLayerFromID(room, layerID) != layer) return;
        e = before != nullptr && before->m_pLayer == layer ? before->m_pNext : layer->m_elements.m_pFirst;
    }
}

void F_LayerAddInstance(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, -1.0);
    if (!LayerArgsExactly(argc, 2, "layer_add_instance")) return;
    CRoom* room = LayerTargetRoom();
    CLayer* layer = LayerFromArg(room, args[0]);
    if (layer == nullptr) {
        OvError("layer_add_instance() - could not find specified layer in current room");
        return;
    }
    const int id = OvGetInt32(args, 1);
    if (room == Run_Room)
        AddRunningInstance(room, layer, id);
    else
        AddStoredInstance(room, layer, id);
}

void F_LayerHasInstance(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetBool(result, false);
    if (!LayerArgsExactly(argc, 2, "layer_has_instance")) return;
    CLayer* layer = LayerFromArg(LayerTargetRoom(), args[0]);
    if (layer == nullptr) {
        dbg_csol.Output("layer_has_instance() - could not find specified layer in current room\n");
        return;
    }
    const int value = OvGetInt32(args, 1);
    if (value > 99999) {
        CInstance* inst = Instance_Find(value);
        if (inst == nullptr) {
            dbg_csol.Output("layer_has_instance() - could not find specified instance\n");
            return;
        }
        SetBool(result, (inst->m_Instflags & INSTFLAG_ON_LAYER) != 0 && inst->m_nLayerID == layer->m_id);
        return;
    }
    for (CLayerElementBase* e = layer->m_elements.m_pFirst; e != nullptr; e = e->m_pNext) {
        CInstance* inst = InstanceOf(e);
        if (inst != nullptr && IsOfObject(inst, value)) {
            SetBool(result, true);
            return;
        }
    }
}

void F_LayerActivate(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetLayerActivation(argc, args, result, true, "instance_activate_layer");
}

void F_LayerDeactivate(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetLayerActivation(argc, args, result, false, "instance_deactivate_layer");
}

void F_LayerGetAllElements(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    CRoom* room = nullptr;
    CLayer* layer = LayerForElements(result, argc, args, "layer_get_all_elements",
                                     "layer_get_all_elements() - takes one argument",
                                     "layer_get_all_elements() - can't find specified layer\n", &room);
    if (layer == nullptr) return;
    const int n = layer->m_elements.m_Count;
    RefDynamicArrayOfRValue* array = ARRAY_RefAlloc();
    Array_SetOwner(array);
    SetArray(result, array);
    if (n <= 0 || !Array_SetLength(array, n)) return;
    int written = 0;
    for (CLayerElementBase* e = layer->m_elements.m_pFirst; e != nullptr && written < n; e = e->m_pNext) {
        // Instances being destroyed are no longer listed.
        CInstance* inst = InstanceOf(e);
        if (inst != nullptr && (inst->m_Instflags & (INSTFLAG_DESTROYED | INSTFLAG_PROVISIONALLY_DEAD)) != 0)
            continue;
        InitReal(*Array_GetEntry(array, written++), e->m_id);
    }
    if (written < n) Array_SetLength(array, written);
}

void F_LayerGetElementLayer(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    CRoom* room = nullptr;
    CLayerElementBase* element = AnyElementArg(result, argc, args, 1, "layer_get_element_layer",
                                               "layer_get_element_layer() - takes a single parameter", &room);
    if (element == nullptr) return;
    if (element->m_pLayer == nullptr) {
        dbg_csol.Output("layer_get_element_layer() - element is not on a valid layer\n");
        return;
    }
    SetReal(result, element->m_pLayer->m_id);
}

void F_LayerGetElementType(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    CRoom* room = nullptr;
    CLayerElementBase* element = AnyElementArg(result, argc, args, 1, "layer_get_element_type",
                                               "layer_get_element_type() - takes a single parameter", &room);
    if (element != nullptr) SetReal(result, element->m_type);
}

void F_LayerElementMove(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    CRoom* room = nullptr;
    CLayerElementBase* element = AnyElementArg(result, argc, args, 2, "layer_element_move",
                                               "layer_element_move() - takes two parameters", &room);
    if (element == nullptr) return;
    // By id only: a layer name is not taken here.
    CLayer* layer = CLayerManager::GetLayerFromID(room, OvGetInt32(args, 1));
    if (layer == nullptr) {
        dbg_csol.Output("layer_element_move() - can't find target layer\n");
        return;
    }
    CLayerManager::MoveElement(room, element, layer);
}

void F_LayerInstanceGetInstance(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, -4.0);
    if (!LayerArgsExactly(argc, 1, "layer_instance_get_instance")) return;
    auto* element =
        LayerElementAs<CLayerInstanceElement>(LayerTargetRoom(), args[0], eLayerElementType_Instance);
    if (element == nullptr) return;
    // An instance reference made from the id, whether or not the instance exists.
    FREE_RValue(&result);
    InitInstanceRef(result, element->m_instanceID);
}
