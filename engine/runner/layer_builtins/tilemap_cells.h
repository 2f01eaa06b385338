// The pixel-to-cell rule of tile maps, shared by the at-pixel builtins.
// Main thread only.
#pragma once

class CBackground;
class CLayer;
class CLayerTilemapElement;

// The cell under the point (x, y) of a map on its layer with its tile set,
// in single precision: relative to the map's corner plus the layer offset,
// inside when 0 <= offset < cells x tile size on both axes, then column and
// row = floor((1 / tile size) x offset). False (nothing written) outside,
// for a NaN coordinate and for a tile set whose tile size is not above 0.
// The column and row are not limited to the map: see TilemapClampCell.
bool TilemapPixelToCell(const CLayerTilemapElement& map, const CLayer& layer, const CBackground& tileset,
                        float x, float y, int* cx, int* cy);
// Keeps a cell from TilemapPixelToCell inside the map (rounding of the
// reciprocal can give the width or height for a point just inside the far
// edge).
void TilemapClampCell(const CLayerTilemapElement& map, int* cx, int* cy);
