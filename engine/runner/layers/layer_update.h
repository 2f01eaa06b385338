// The room's legacy tile array, the per-step scrolling of the legacy
// background slots and the per-step layer update (layer scrolling and the
// animation of background, sprite and tile-map elements).
//
// Callers, all on the main thread:
//   CRoom::UpdateLayers      once per step, update phase (newer runner mode only)
//   CRoom::ScrollBackground  once per step, draw phase, after the room is drawn
//   CRoom::SortTiles         room drawing of rooms without layers
//   CRoom::AddTile           game-state load
// The CRoom members listed here are declared in room.h and defined in
// layer_update.cpp.
//
// Legacy tile array of a room (CRoom::m_tiles, m_numTiles, m_lastTileIndex):
// tiles in load-and-add order; the array grows by 10 when full; SortTiles
// reorders it deepest first. A tile's box runs from (x, y) to
// (x + width * xscale, y + height * yscale), corners ordered so negative scales
// work; it contains a point when min <= point < max on both axes. Depth
// comparisons are exact float equality.
//
// Animation guards: a frame count, frame rate or tile-set frame length of 0
// (or below) leaves the element's frame as it is, so no update divides by
// zero or wraps by zero.
#pragma once

#include <cstdint>

class CLayer;
class CSequence;

// Frames of a sprite: 0 when it does not exist; for a skeleton sprite the
// frame count of its default animation (1 without skeleton data); otherwise
// its image count. Also used by "layer_background_index".
int _GetSpriteFrames(int sprite);

// The layer animation reads the asset facts that the sprite, tile-set and
// sequence tables do not carry themselves through g_RunnerDataServices
// (spritePlayback, tilesetAnimation, handleSequenceWrapping, spriteFrameAt,
// handleSpriteMessageEvents); an unknown fact leaves the element it concerns
// unchanged that step.

// One layer's part of CRoom::UpdateLayers at a frame rate: scrolls the layer
// by its speeds, then animates its elements in list order, stopping at the
// first instance element whose instance is deactivated. fps is the game
// timer's frames per second; 0 or below leaves frame-per-second animation
// unchanged. Main thread only.
void UpdateLayer(CLayer* layer, double fps);
