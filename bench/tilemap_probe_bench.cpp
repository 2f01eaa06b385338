// The game's tile probe: "layer_get_id" by name, "layer_tilemap_get_id" and
// "tilemap_get_at_pixel", each called through the compiled-code call path,
// beside the same name walk and cell read in plain C++.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <strings.h>
#include <vector>

#include "engine/host/engine_services.h"
#include "engine/render/background.h"
#include "engine/runner/layers/layer_manager.h"
#include "engine/runner/rooms/room.h"
#include "engine/script/code/function_table.h"
#include "engine/script/value/ov_rvalue.h"
#include "engine/script/value/ref_string.h"

namespace {

constexpr int kColumns = 64, kRows = 32, kTile = 16;
const char* const kLayerNames[] = {"Background", "Parallax_1", "Parallax_2", "Parallax_3", "Parallax_4",
                                   "Instances",  "Enemies",    "Decor",      "Front",      "Platform_Tiles"};
constexpr int kLayers = sizeof kLayerNames / sizeof kLayerNames[0];

// Probe points walking along the map.
float ProbeX(int i) {
    return (float)((i * 37) % (kColumns * kTile)) + 0.5f;
}
float ProbeY(int i) {
    return (float)((i * 11) % (kRows * kTile)) + 0.25f;
}

int FunctionId(const char* name) {
    int id = -1;
    Code_Function_Find(name, &id);
    return id;
}

void BM_TilemapProbeBuiltins(benchmark::State& state) {
    Engine_ResetForTests();
    FINALIZE_Code_Function();
    CLayerManager::InitLayerFunctions();
    CBackground tileset;
    tileset.m_tileWidth = tileset.m_tileHeight = kTile;
    tileset.m_tileCount = 16;
    const int tilesetIndex = Background_Add(&tileset);
    auto* room = new CRoom();
    Run_Room = room;
    CLayer* platform = nullptr;
    for (int i = 0; i < kLayers; ++i)
        platform = CLayerManager::AddLayer(room, 100 - 10 * i, kLayerNames[i]);
    CLayerTilemapElement* map = CLayerManager::GetNewTilemapElement();
    map->m_tilesetIndex = tilesetIndex;
    map->m_width = kColumns;
    map->m_height = kRows;
    std::vector<uint32_t> cells(kColumns * kRows);
    for (size_t i = 0; i < cells.size(); ++i)
        cells[i] = (uint32_t)(i % 16);
    map->m_pTiles = cells.data();
    map->m_pName = platform->m_pName;
    CLayerManager::AddNewElement(room, platform, map, true);

    const int getId = FunctionId("layer_get_id"), getMap = FunctionId("layer_tilemap_get_id"),
              atPixel = FunctionId("tilemap_get_at_pixel");
    OvRValue name;
    OvCreateString(&name, "Platform_Tiles");
    OvRValue layer, mapId, word, x, y;
    int i = 0;
    double sum = 0;
    for (auto _ : state) {
        OvRValue* a1[] = {&name};
        OvFRL_CallLegacyFunction(nullptr, nullptr, layer, 1, getId, a1);
        // While "layer_get_id" is a stand-in the name finds the map.
        OvRValue* a2[] = {KindOf(layer) == VALUE_REAL ? &layer : &name};
        OvFRL_CallLegacyFunction(nullptr, nullptr, mapId, 1, getMap, a2);
        InitReal(x, ProbeX(i));
        InitReal(y, ProbeY(i));
        OvRValue* a3[] = {&mapId, &x, &y};
        OvFRL_CallLegacyFunction(nullptr, nullptr, word, 3, atPixel, a3);
        sum += word.val;
        ++i;
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
    map->m_pTiles = nullptr; // not the element's to free
    CLayerManager::CleanRoomLayers(room);
    delete room;
    Run_Room = nullptr;
    Engine_ResetForTests();
}
BENCHMARK(BM_TilemapProbeBuiltins);

// The same work without the engine: layers in a vector walked by name
// ignoring case, the layer's elements walked to the map, the cell read by the
// same single-precision rule.
void BM_TilemapProbeCpp(benchmark::State& state) {
    struct Element {
        std::string name;
        bool isMap;
    };
    struct Layer {
        std::string name;
        std::vector<Element> elements;
    };
    std::vector<Layer> layers;
    for (int i = 0; i < kLayers; ++i)
        layers.push_back(Layer{kLayerNames[i], {}});
    layers.back().elements.push_back(Element{kLayerNames[kLayers - 1], true});
    std::vector<uint32_t> cells(kColumns * kRows);
    for (size_t i = 0; i < cells.size(); ++i)
        cells[i] = (uint32_t)(i % 16);
    std::string wanted = "Platform_Tiles";
    int i = 0;
    double sum = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(wanted.data());
        const Layer* found = nullptr;
        for (const Layer& l : layers)
            if (strcasecmp(l.name.c_str(), wanted.c_str()) == 0) {
                found = &l;
                break;
            }
        const Element* m = nullptr;
        for (const Element& e : found->elements)
            if (strcasecmp(e.name.c_str(), found->name.c_str()) == 0) {
                m = &e;
                break;
            }
        double result = -1;
        const float rx = ProbeX(i), ry = ProbeY(i);
        if (m != nullptr && m->isMap && rx >= 0 && rx < (float)(kColumns * kTile) && ry >= 0 &&
            ry < (float)(kRows * kTile)) {
            int cx = (int)floorf((1.0f / kTile) * rx), cy = (int)floorf((1.0f / kTile) * ry);
            cx = cx > kColumns - 1 ? kColumns - 1 : cx;
            cy = cy > kRows - 1 ? kRows - 1 : cy;
            result = cells[(size_t)cx + (size_t)cy * kColumns];
        }
        sum += result;
        ++i;
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TilemapProbeCpp);

} // namespace
