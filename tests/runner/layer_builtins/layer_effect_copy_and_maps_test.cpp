// Effect settings copies of every value type, and the growth of a room's
// layer and element maps.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/host/engine_services.h"
#include "engine/runner/layers/layer_manager.h"
#include "engine/runner/rooms/room.h"
#include "engine/script/value/ref_string.h"

namespace {

TEST(LayerEffectCopy, EveryValueTypeIsCopiedByItsSizeAndUnknownTypesGetNoValues) {
    CLayerEffectInfo info;
    info.m_affectsSingleLayer = true;
    info.AllocParams(3);
    const int32_t ints[] = {7, -9, 1 << 30};
    const uint8_t flags[] = {1, 0, 1, 1, 0};
    info.m_pParams[0].m_valueType = eFXParam_Int;
    info.m_pParams[0].m_count = 3;
    info.m_pParams[0].m_pValues = OV_CALLOC(sizeof ints);
    memcpy(info.m_pParams[0].m_pValues, ints, sizeof ints);
    info.m_pParams[1].m_valueType = eFXParam_Bool;
    info.m_pParams[1].m_count = 5;
    info.m_pParams[1].m_pValues = OV_CALLOC(sizeof flags);
    memcpy(info.m_pParams[1].m_pValues, flags, sizeof flags);
    info.m_pParams[2].m_pName = OvStrDup("odd");
    info.m_pParams[2].m_valueType = 0;
    info.m_pParams[2].m_count = 4;

    CLayerEffectInfo copy(info);
    EXPECT_EQ(copy.m_pType, nullptr);
    EXPECT_TRUE(copy.m_affectsSingleLayer);
    ASSERT_EQ(copy.m_numParams, 3);
    EXPECT_EQ(memcmp(copy.m_pParams[0].m_pValues, ints, sizeof ints), 0);
    EXPECT_EQ(memcmp(copy.m_pParams[1].m_pValues, flags, sizeof flags), 0);
    EXPECT_EQ(copy.m_pParams[0].m_pName, nullptr);
    EXPECT_EQ(std::string(copy.m_pParams[2].m_pName), "odd");
    EXPECT_EQ(copy.m_pParams[2].m_count, 4);
    EXPECT_EQ(copy.m_pParams[2].m_pValues, nullptr);
}

// A fresh room map of 128 slots grows to 256 when its 78th id goes in, and
// every id stays findable.
TEST(RoomLayerMaps, GrowAtThe78thIdAndKeepEveryEntry) {
    Engine_ResetForTests();
    auto* room = new CRoom();
    EXPECT_EQ(room->m_layerMap.m_curSize, 128);
    EXPECT_EQ(room->m_elementMap.m_curSize, 128);
    EXPECT_EQ(room->m_instanceElementMap.m_curSize, 128);
    std::vector<CLayer*> layers;
    std::vector<CLayerElementBase*> elements;
    for (int i = 0; i < 78; ++i) {
        EXPECT_EQ(room->m_layerMap.m_curSize, 128) << i;
        EXPECT_EQ(room->m_elementMap.m_curSize, 128) << i;
        layers.push_back(CLayerManager::AddLayer(room, i, nullptr));
        CLayerSpriteElement* sprite = CLayerManager::GetNewSpriteElement();
        CLayerManager::AddNewElement(room, layers[0], sprite, true);
        elements.push_back(sprite);
    }
    EXPECT_EQ(room->m_layerMap.m_curSize, 256);
    EXPECT_EQ(room->m_elementMap.m_curSize, 256);
    for (CLayer* layer : layers)
        EXPECT_EQ(CLayerManager::GetLayerFromID(room, layer->m_id), layer);
    for (CLayerElementBase* e : elements)
        EXPECT_EQ(CLayerManager::GetElementFromID(room, e->m_id), e);
    delete room;
    Engine_ResetForTests();
}

} // namespace
