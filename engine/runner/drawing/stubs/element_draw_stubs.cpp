// Layer element drawing: stand-ins until built; each reports its call.
#include "engine/runner/drawing/element_draw.h"
#include "engine/support/stub_log.h"

void DrawLayerBackgroundElement(tagOvRECT*, CLayer*, CLayerBackgroundElement*) {
    StubCall("DrawLayerBackgroundElement");
}
bool DrawLayerInstanceElement(tagOvRECT*, CLayer*, CLayerInstanceElement*) {
    StubCall("DrawLayerInstanceElement");
    return false;
}
void DrawLayerOldTilemapElement(tagOvRECT*, CLayer*, CLayerOldTilemapElement*) {
    StubCall("DrawLayerOldTilemapElement");
}
void DrawLayerSpriteElement(tagOvRECT*, CLayer*, CLayerSpriteElement*) {
    StubCall("DrawLayerSpriteElement");
}
void DrawLayerParticleElement(tagOvRECT*, CLayer*, CLayerParticleElement*) {
    StubCall("DrawLayerParticleElement");
}
void DrawLayerTileElement(tagOvRECT*, CLayer*, CLayerTileElement*) {
    StubCall("DrawLayerTileElement");
}
void DrawLayerTilemapElement(tagOvRECT*, CLayer*, CLayerTilemapElement*, float, float, float) {
    StubCall("DrawLayerTilemapElement");
}
void DrawLayerSequenceElement(tagOvRECT*, CLayer*, CLayerSequenceElement*) {
    StubCall("DrawLayerSequenceElement");
}
