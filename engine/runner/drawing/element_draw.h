// Drawing of one layer element of each kind, called by the room drawing's
// layer walk with the view rectangle being drawn (room coordinates) and the
// element's layer, whose offset shifts what the element draws. Main thread,
// inside the frame's drawing.
#pragma once

#include "engine/graphics/bitmap/bitmap32.h"

class CLayer;
class CLayerBackgroundElement;
class CLayerInstanceElement;
class CLayerOldTilemapElement;
class CLayerSpriteElement;
class CLayerParticleElement;
class CLayerTileElement;
class CLayerTilemapElement;
class CLayerSequenceElement;

void DrawLayerBackgroundElement(tagOvRECT* rect, CLayer* layer, CLayerBackgroundElement* element);
// True when the layer walk must stop (a deactivated instance: those are kept
// at the end of the layer's list).
bool DrawLayerInstanceElement(tagOvRECT* rect, CLayer* layer, CLayerInstanceElement* element);
void DrawLayerOldTilemapElement(tagOvRECT* rect, CLayer* layer, CLayerOldTilemapElement* element);
void DrawLayerSpriteElement(tagOvRECT* rect, CLayer* layer, CLayerSpriteElement* element);
void DrawLayerParticleElement(tagOvRECT* rect, CLayer* layer, CLayerParticleElement* element);
void DrawLayerTileElement(tagOvRECT* rect, CLayer* layer, CLayerTileElement* element);
// With a layer: at the map's position plus the layer's offset and the current
// drawing depth. Without (the builtin): top-left at (x, y) and at depth.
void DrawLayerTilemapElement(tagOvRECT* rect, CLayer* layer, CLayerTilemapElement* element, float x, float y,
                             float depth);
void DrawLayerSequenceElement(tagOvRECT* rect, CLayer* layer, CLayerSequenceElement* element);
