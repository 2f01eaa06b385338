// Layers by id and instance membership.
#include "engine/runner/layer_manager.h"

#include <vector>

#include "engine/script/instance.h"

namespace {
std::vector<CLayer*>& Layers() {
    static std::vector<CLayer*> layers;
    return layers;
}
} // namespace

void CLayerManager::AddLayer(CRoom* room, CLayer* layer) {
    layer->m_pRoom = room;
    Layers().push_back(layer);
}

CLayer* CLayerManager::GetLayerFromID(CRoom* room, int id) {
    if (room == nullptr) return nullptr;
    for (CLayer* layer : Layers())
        if (layer->m_pRoom == room && layer->m_id == id) return layer;
    return nullptr;
}

void CLayerManager::AddInstanceToLayer(CRoom* room, CLayer* layer, CInstance* instance) {
    (void)room;
    if (layer == nullptr || (instance->m_Instflags & INSTFLAG_ON_LAYER) != 0) return;
    instance->m_nLayerID = layer->m_id;
    instance->m_Instflags |= INSTFLAG_ON_LAYER;
    ++layer->m_instanceCount;
}

void CLayerManager::RemoveInstance(CRoom* room, CInstance* instance) {
    if ((instance->m_Instflags & INSTFLAG_ON_LAYER) == 0) return;
    if (CLayer* layer = GetLayerFromID(room, instance->m_nLayerID)) --layer->m_instanceCount;
    instance->m_Instflags &= ~INSTFLAG_ON_LAYER;
}

void CLayerManager::Reset() {
    Layers().clear();
}
