// Tile map element drawing: a stand-in until built; reports its call.
#include "engine/runner/drawing/element_draw.h"
#include "engine/support/stub_log.h"

void DrawLayerTilemapElement(tagOvRECT*, CLayer*, CLayerTilemapElement*, float, float, float) {
    StubCall("DrawLayerTilemapElement");
}
