// Tile map and sequence element drawing: stand-ins until built; each
// reports its call.
#include "engine/runner/drawing/element_draw.h"
#include "engine/support/stub_log.h"

void DrawLayerTilemapElement(tagOvRECT*, CLayer*, CLayerTilemapElement*, float, float, float) {
    StubCall("DrawLayerTilemapElement");
}
void DrawLayerSequenceElement(tagOvRECT*, CLayer*, CLayerSequenceElement*) {
    StubCall("DrawLayerSequenceElement");
}
