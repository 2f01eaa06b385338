// Instances on layers: placement by layer and by depth, removal, depth
// changes and activation moves of instance elements.
#include "engine/runner/layers/layer_instances.h"

#include <cmath>

#include "engine/support/console.h"
#include "engine/runner/load/header_chunk.h"
#include "engine/runner/layers/layer_manager.h"
#include "engine/runner/rooms/room.h"
#include "engine/script/instance/instance.h"

namespace {

// Behind every other element: deactivated, or still in the room's
// deactivated list (activated during this step, not yet moved back).
bool IsInactive(const CInstance* inst) {
    return (inst->m_Instflags & (INSTFLAG_DEACTIVATED | INSTFLAG_IN_INACTIVE_LIST)) != 0;
}

bool IsActiveInstanceElement(const CLayerElementBase* e) {
    if (e->m_type != eLayerElementType_Instance) return false;
    const CInstance* inst = static_cast<const CLayerInstanceElement*>(e)->m_pInstance;
    return inst != nullptr && !IsInactive(inst);
}

bool IsInactiveInstanceElement(const CLayerElementBase* e) {
    if (e->m_type != eLayerElementType_Instance) return false;
    const CInstance* inst = static_cast<const CLayerInstanceElement*>(e)->m_pInstance;
    return inst != nullptr && IsInactive(inst);
}

// Layer depths are whole numbers; an instance's depth is matched after
// truncation towards zero, clamped so that huge depths stay defined.
int TruncatedDepth(float depth) {
    if (!(depth > -2147483520.0f)) return depth != depth ? 0 : INT32_MIN;
    if (depth >= 2147483520.0f) return INT32_MAX;
    return (int)depth;
}

CLayerInstanceElement* FindElement(CRoom* room, int instanceID) {
    CLayerInstanceElement** found = room->m_instanceElementMap.Find(instanceID);
    return found != nullptr ? *found : nullptr;
}

void RemoveIfEmptyDynamic(CRoom* room, CLayer* layer) {
    if (layer != nullptr && layer->m_dynamic && layer->m_elements.m_Count == 0)
        CLayerManager::RemoveLayer(room, layer->m_id, false);
}

// Puts an element of an instance that is already in the layer's list where
// the order active instances / others / inactive instances wants it, moving
// it only when its neighbours break that order (so data order is kept).
void KeepInstanceElementInPlace(CLayer* layer, CLayerInstanceElement* element, CInstance* inst) {
    if (IsInactive(inst)) {
        for (CLayerElementBase* e = element->m_pNext; e != nullptr; e = e->m_pNext)
            if (!IsInactiveInstanceElement(e)) {
                layer->m_elements.Remove(element);
                layer->m_elements.InsertLast(element);
                return;
            }
        return;
    }
    for (CLayerElementBase* e = element->m_pPrev; e != nullptr; e = e->m_pPrev)
        if (!IsActiveInstanceElement(e)) {
            layer->m_elements.Remove(element);
            CLayerElementBase* after = nullptr;
            for (CLayerElementBase* f = layer->m_elements.m_pFirst;
                 f != nullptr && IsActiveInstanceElement(f); f = f->m_pNext)
                after = f;
            layer->m_elements.InsertAfter(after, element);
            return;
        }
}

} // namespace

void CLayerManager::AddInstance(CRoom* room, CInstance* instance) {
    if (!g_isTarsel || room == nullptr || instance == nullptr) return;
    if (instance->m_Instflags & INSTFLAG_ON_LAYER) return;
    if (instance->m_nLayerID != -1) {
        if (CLayer* layer = GetLayerFromID(room, instance->m_nLayerID)) {
            AddInstanceToLayer(room, layer, instance);
            return;
        }
    }
    const int depth = TruncatedDepth(instance->i_depth);
    CLayer* layer = GetLayerWithDepth(room, depth, true);
    AddInstanceToLayer(room, layer != nullptr ? layer : AddDynamicLayer(room, depth), instance);
}

void CLayerManager::AddInstanceToLayer(CRoom* room, CLayer* layer, CInstance* instance) {
    if (room == nullptr || layer == nullptr || instance == nullptr) return;
    if (instance->m_Instflags & INSTFLAG_ON_LAYER) return;

    CLayerInstanceElement* element = FindElement(room, instance->i_id);
    const bool reused = element != nullptr;
    if (reused && element->m_pInstance != nullptr) {
        dbg_csol.Output("Attempting to add instance %d multiple times to a layer\n", instance->i_id);
        return;
    }
    if (!reused) {
        element = GetNewInstanceElement();
        element->m_id = m_CurrentElementID++;
        element->m_instanceID = instance->i_id;
    }

    element->m_pInstance = instance;
    element->m_runtimeDataBuilt = true;
    instance->m_nLayerID = layer->m_id;
    instance->m_Instflags |= INSTFLAG_ON_LAYER;
    instance->i_depth = (float)layer->m_depth;

    if (!reused) {
        AddElementToLayer(room, layer, element, IsInactive(instance));
        return;
    }
    // An element made from room data lies where the data put it. When that is
    // another layer than the one asked for, it moves, so that the instance's
    // layer id and its element's layer never disagree.
    CLayer* from = element->m_pLayer;
    if (from != layer) {
        if (from != nullptr) {
            from->m_elements.Remove(element);
            RemoveIfEmptyDynamic(room, from);
        }
        AddElementToLayer(room, layer, element, IsInactive(instance));
        element->m_pLayer = layer;
        return;
    }
    KeepInstanceElementInPlace(layer, element, instance);
}

void CLayerManager::RemoveInstance(CRoom* room, CInstance* instance) {
    if (instance == nullptr || (instance->m_Instflags & INSTFLAG_ON_LAYER) == 0) return;
    if (room != nullptr) {
        if (CLayer* layer = GetLayerFromID(room, instance->m_nLayerID)) {
            RemoveInstanceFromLayer(room, layer, instance);
            return;
        }
    }
    instance->m_Instflags &= ~INSTFLAG_ON_LAYER;
    instance->m_nLayerID = -1;
}

void CLayerManager::RemoveInstanceFromLayer(CRoom* room, CLayer* layer, CInstance* instance) {
    if (room == nullptr || layer == nullptr || instance == nullptr) return;
    if ((instance->m_Instflags & INSTFLAG_ON_LAYER) == 0) return;
    CLayerInstanceElement* element = FindElement(room, instance->i_id);
    if (element == nullptr || element->m_pLayer == nullptr) return;
    if (element->m_pLayer != layer) {
        dbg_csol.Output("Layer system integrity compromised, instance %d not on layer %d\n", instance->i_id,
                        layer->m_id);
        return;
    }
    RemoveElement(room, layer, element, false, instance);
    instance->m_Instflags &= ~INSTFLAG_ON_LAYER;
    instance->m_nLayerID = -1;
    RemoveIfEmptyDynamic(room, layer);
}

void CLayerManager::RemoveStorageInstanceFromLayer(CRoom* room, CLayer* layer, int instanceID) {
    if (room == nullptr || layer == nullptr || instanceID == -1) return;
    CLayerInstanceElement* element = FindElement(room, instanceID);
    if (element == nullptr || element->m_pLayer == nullptr) return;
    if (element->m_pLayer != layer) {
        dbg_csol.Output("Layer system integrity compromised, instance %d not on layer %d\n", instanceID,
                        layer->m_id);
        return;
    }
    // A stored room has no live instance: the element must not reach one.
    element->m_pInstance = nullptr;
    RemoveElement(room, layer, element, false);
    RemoveIfEmptyDynamic(room, layer);
}

void CLayerManager::ChangeInstanceDepth(CRoom* room, CInstance* instance) {
    if (room == nullptr || instance == nullptr || (instance->m_Instflags & INSTFLAG_ON_LAYER) == 0) return;
    CLayer* layer = GetLayerFromID(room, instance->m_nLayerID);
    if (layer == nullptr) return;
    const int depth = TruncatedDepth(instance->i_depth);
    if (depth == layer->m_depth) return;

    if (std::fabs(instance->i_depth - (float)layer->m_depth) < LayerFollowInstanceDepthRange &&
        layer->m_dynamic && layer->m_elements.m_Count == 1) {
        // A dynamic layer holding only this instance follows it (merging into
        // a dynamic layer of the new depth when there is one).
        CLayerInstanceElement* element = FindElement(room, instance->i_id);
        if (element == nullptr || layer->m_elements.m_pFirst != element) return;
        ChangeLayerDepth(room, layer, depth, true);
        if (element->m_pLayer != nullptr) instance->m_nLayerID = element->m_pLayer->m_id;
        return;
    }
    RemoveInstanceFromLayer(room, layer, instance);
    instance->m_nLayerID = -1;
    AddInstance(room, instance);
}

void CLayerManager::UpdateInstanceActivation(CRoom* room, CInstance* instance) {
    if (!g_isTarsel || room == nullptr || instance == nullptr) return;
    if ((instance->m_Instflags & INSTFLAG_ON_LAYER) == 0) return;
    CLayer* layer = GetLayerFromID(room, instance->m_nLayerID);
    CLayerInstanceElement* element = FindElement(room, instance->i_id);
    if (layer == nullptr || element == nullptr || element->m_pLayer == nullptr) return;
    if (element->m_pLayer != layer) {
        dbg_csol.Output("Layer system integrity compromised, instance %d not on layer %d\n", instance->i_id,
                        layer->m_id);
        return;
    }
    layer->m_elements.Remove(element);
    if (IsInactive(instance))
        layer->m_elements.InsertLast(element);
    else
        layer->m_elements.InsertFirst(element);
}

void CLayerManager::SortDeactivatedInstances(CLayer* layer) {
    if (layer == nullptr) return;
    CLayerElementBase* end = layer->m_elements.m_pLast;
    for (CLayerElementBase* e = end; e != nullptr;) {
        CLayerElementBase* prev = e->m_pPrev;
        if (IsInactiveInstanceElement(e) && e != layer->m_elements.m_pLast) {
            layer->m_elements.Remove(e);
            layer->m_elements.InsertLast(e);
        }
        e = prev;
    }
}

int CLayerManager::GetLayerIDForInstance(CRoom* room, int instanceID) {
    if (room == nullptr) return -1;
    CLayerInstanceElement* element = FindElement(room, instanceID);
    if (element == nullptr || element->m_pLayer == nullptr) return -1;
    return element->m_pLayer->m_id;
}
