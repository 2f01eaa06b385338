// Tile map drawing: the tile-set parameters a batch of tiles is drawn with,
// and one tile by its cell word. DrawLayerTilemapElement (element_draw.h)
// draws whole maps. Main thread, inside drawing.
//
// Batched tiles are six 24-byte vertices each (triangle list: top-left,
// top-right, bottom-left, bottom-left, top-right, bottom-right) written
// straight into the batcher. The cell word's mirror (M), flip (F) and
// rotate (R) bits pick the corners' texture coordinates:
//   M F R   top-left  top-right  bottom-left  bottom-right
//   0 0 0   uL,vT     uR,vT      uL,vB        uR,vB
//   1 0 0   uR,vT     uL,vT      uR,vB        uL,vB
//   0 1 0   uL,vB     uR,vB      uL,vT        uR,vT
//   1 1 0   uR,vB     uL,vB      uR,vT        uL,vT
//   0 0 1   uL,vB     uL,vT      uR,vB        uR,vT
//   1 0 1   uR,vB     uR,vT      uL,vB        uL,vT
//   0 1 1   uL,vT     uL,vB      uR,vT        uR,vB
//   1 1 1   uR,vT     uR,vB      uL,vT        uL,vB
// Tile sets with no frames per tile or tiles of no size draw nothing.
#pragma once

#include "engine/graphics/bitmap/bitmap32.h"

class CBackground;
struct RTexture;

// The tile set's texture and its tile geometry in texture coordinates: the
// offset of image tile 0, one tile's size, the stride between image columns
// and rows, the page pixels per image pixel, and whether the tiles can be
// batched (the image untrimmed on its page). With no texture out-parameter
// nothing is done; the texture is null when there is no tile set or image,
// or when the page is not loaded yet (asking starts its loading).
void CalcLayerTilemapParams(CBackground* tileset, RTexture** texture, float& uOffset, float& vOffset,
                            float& tileU, float& tileV, float& uStride, float& vStride, float& xScale,
                            float& yScale, bool& batchable);
// One cell word's tile at frame with its top-left corner at (x, y), in the
// drawing colour and alpha (the global cell mask applies, not a map's).
void DrawTile(tagOvRECT* rect, CBackground* tileset, unsigned int word, int frame, float x, float y,
              float depth);
