// The room's legacy tile array, legacy background scrolling and the per-step
// layer update.
#include "engine/runner/layers/layer_update.h"

#include <cmath>
#include <cstring>

#include "engine/graphics/sprite/sprite.h"
#include "engine/render/background.h"
#include "engine/render/skeleton.h"
#include "engine/runner/load/header_chunk.h"
#include "engine/runner/layers/layer_manager.h"
#include "engine/runner/rooms/room.h"
#include "engine/runner/rooms/room_load.h"
#include "engine/script/instance/instance.h"
#include "engine/support/memory/memory_manager.h"
#include "engine/support/threads/timing.h"
#include "engine/runner/rooms/runner_data_services.h"

namespace {

// A tile's box, corners ordered so negative scales work.
bool TileContains(const RTile& t, float x, float y) {
    const float x1 = t.x, x2 = t.x + (float)t.width * t.xscale;
    const float y1 = t.y, y2 = t.y + (float)t.height * t.yscale;
    return x >= fminf(x1, x2) && x < fmaxf(x1, x2) && y >= fminf(y1, y2) && y < fmaxf(y1, y2);
}

// Wraps once into 0..n: one step's increment is expected to stay below n.
// A frame count of 0 or less leaves the index alone.
float WrapOnce(float index, int n) {
    if (n <= 0) return index;
    if (index >= (float)n) return index - (float)n;
    if (index < 0.0f) return index + (float)n;
    return index;
}

void AnimateBackground(CBackFr2* b, double fps) {
    if (b->m_speedType == 1)
        b->m_imageIndex += b->m_imageSpeed;
    else if (fps > 0.0)
        b->m_imageIndex += (float)(b->m_imageSpeed / fps);
    else
        return;
    b->m_imageIndex = WrapOnce(b->m_imageIndex, _GetSpriteFrames(b->m_index));
}

void AnimateSprite(CLayerSpriteElement* e, double fps) {
    CSprite* sprite = Sprite_Data(e->m_spriteIndex);
    float speed = 0.0f;
    int speedType = 0;
    // Without its sprite, or with its playback unknown, the element keeps its frame.
    if (sprite == nullptr || !g_RunnerDataServices.spritePlayback(e->m_spriteIndex, &speed, &speedType))
        return;
    if (CSequence* seq = sprite->i_pSequence) {
        const double r = speedType != 0 ? 1.0 : g_GameTimer.GetFPS();
        if (r <= 0.0) return;
        const float old = e->m_sequencePos;
        e->m_sequencePos = old + (float)(speed / r) * e->m_sequenceDir * e->m_imageSpeed;
        g_RunnerDataServices.handleSequenceWrapping(seq, &e->m_sequencePos, &e->m_sequenceDir);
        int frame = -1;
        if (g_RunnerDataServices.spriteFrameAt(seq, e->m_sequencePos, &frame)) e->m_imageIndex = (float)frame;
        g_RunnerDataServices.handleSpriteMessageEvents(seq, e->m_id, r, speed, e->m_sequenceDir, old,
                                                       e->m_sequencePos);
        return;
    }
    if (fps <= 0.0) return;
    e->m_imageIndex += (float)(speed / (speedType != 0 ? 1.0 : fps)) * e->m_imageSpeed;
    e->m_imageIndex = WrapOnce(e->m_imageIndex, _GetSpriteFrames(e->m_spriteIndex));
}

void AnimateTilemap(CLayerTilemapElement* e, double fps) {
    int frames = 0;
    int64_t frameLength = 0;
    if (Background_Data(e->m_tilesetIndex) == nullptr ||
        !g_RunnerDataServices.tilesetAnimation(e->m_tilesetIndex, &frames, &frameLength))
        return;
    // A set without animation, a zero frame length or no frame rate would make
    // the increment or the wrap divide by zero: the frame stays.
    if (frames <= 0 || frameLength <= 0 || fps <= 0.0) return;
    const double step = 1000000.0 / (double)frameLength / fps;
    e->m_frame = fmodf(e->m_frame + (float)step, (float)frames);
}

// Removes the tiles for which `drop` holds, keeping the order of the rest.
template <typename Pred> void RemoveTilesWhere(CRoom* room, Pred drop) {
    int kept = 0;
    for (int i = 0; i < room->m_numTiles; ++i)
        if (!drop(room->m_tiles[i])) room->m_tiles[kept++] = room->m_tiles[i];
    room->m_numTiles = kept;
    if (kept == 0) room->ClearTiles();
}

} // namespace

int _GetSpriteFrames(int index) {
    CSprite* sprite = Sprite_Data(index);
    if (sprite == nullptr) return 0;
    if (sprite->i_kind == SPRITE_KIND_SKELETON) {
        if (sprite->i_pSkeleton == nullptr) return 1;
        CSkeletonInstance skeleton(sprite->i_pSkeleton);
        return (int)skeleton.FrameCount(sprite, 0);
    }
    return sprite->i_numFrames;
}

void UpdateLayer(CLayer* layer, double fps) {
    layer->m_xoffset += layer->m_hspeed;
    layer->m_yoffset += layer->m_vspeed;
    for (CLayerElementBase* e = layer->m_elements.m_pFirst; e != nullptr; e = e->m_pNext) {
        switch (e->m_type) {
        case eLayerElementType_Background:
            if (CBackFr2* b = static_cast<CLayerBackgroundElement*>(e)->m_pBackground)
                AnimateBackground(b, fps);
            break;
        case eLayerElementType_Instance: {
            // Deactivated instances' elements close the list: nothing after
            // them is animated.
            CInstance* inst = static_cast<CLayerInstanceElement*>(e)->m_pInstance;
            if (inst != nullptr && (inst->m_Instflags & INSTFLAG_DEACTIVATED) != 0) return;
            break;
        }
        case eLayerElementType_Sprite:
            AnimateSprite(static_cast<CLayerSpriteElement*>(e), fps);
            break;
        case eLayerElementType_Tilemap:
            AnimateTilemap(static_cast<CLayerTilemapElement*>(e), fps);
            break;
        default:
            break;
        }
    }
}

void CRoom::UpdateLayers() {
    if (!g_isTarsel) return;
    for (CLayer* layer = m_layerList.m_pFirst; layer != nullptr; layer = layer->m_pNext)
        UpdateLayer(layer, g_GameTimer.GetFPS());
}

void CRoom::ScrollBackground() {
    for (CBackFr& b : m_Backgrounds) {
        b.m_x += b.m_hspeed;
        b.m_y += b.m_vspeed;
    }
}

// --- legacy tile array ---------------------------------------------------------------------------------
int CRoom::AddTile(RTile* tile) {
    if (m_numTiles >= m_tilesCapacity) {
        const int capacity = m_numTiles + 10;
        m_tiles = static_cast<RTile*>(
            MemoryManager::ReAlloc(m_tiles, sizeof(RTile) * (size_t)capacity, __FILE__, __LINE__, false));
        m_tilesCapacity = capacity;
    }
    const int index = m_numTiles++;
    m_tiles[index] = *tile;
    // The counter may come from a save file at its limit: it wraps instead of
    // overflowing.
    const int id = (int)((uint32_t)Room_Get_maxtileid() + 1u);
    Room_Set_maxtileid(id);
    m_tiles[index].id = id;
    m_lastTileIndex = index;
    return index;
}

void CRoom::SortTiles() {
    bool sorted = true;
    for (int i = 1; i < m_numTiles && sorted; ++i)
        sorted = !(m_tiles[i].depth > m_tiles[i - 1].depth);
    if (sorted) return;
    // Insertion sort keeps tiles of equal depth in their order.
    for (int i = 1; i < m_numTiles; ++i) {
        RTile t = m_tiles[i];
        int j = i;
        for (; j > 0 && t.depth > m_tiles[j - 1].depth; --j)
            m_tiles[j] = m_tiles[j - 1];
        m_tiles[j] = t;
    }
}

void CRoom::ClearTiles() {
    MemoryManager::Free(m_tiles);
    m_tiles = nullptr;
    m_tilesCapacity = 0;
    m_numTiles = 0;
    m_lastTileIndex = -1;
}

int CRoom::FindTile(int id) {
    if (m_lastTileIndex >= 0 && m_lastTileIndex < m_numTiles && m_tiles[m_lastTileIndex].id == id)
        return m_lastTileIndex;
    for (int i = 0; i < m_numTiles; ++i)
        if (m_tiles[i].id == id) return m_lastTileIndex = i;
    return -1;
}

void CRoom::DeleteTile(int index) {
    if (index < 0 || index >= m_numTiles) return;
    memmove(m_tiles + index, m_tiles + index + 1, sizeof(RTile) * (size_t)(m_numTiles - index - 1));
    if (--m_numTiles == 0) ClearTiles();
}

void CRoom::HideTilesDepth(float depth) {
    for (int i = 0; i < m_numTiles; ++i)
        if (m_tiles[i].depth == depth) m_tiles[i].visible = false;
}

void CRoom::ShowTilesDepth(float depth) {
    for (int i = 0; i < m_numTiles; ++i)
        if (m_tiles[i].depth == depth) m_tiles[i].visible = true;
}

void CRoom::DeleteTilesDepth(float depth) {
    RemoveTilesWhere(this, [depth](const RTile& t) { return t.depth == depth; });
}

void CRoom::ShiftTilesDepth(float depth, float dx, float dy) {
    for (int i = 0; i < m_numTiles; ++i)
        if (m_tiles[i].depth == depth) {
            m_tiles[i].x += dx;
            m_tiles[i].y += dy;
        }
}

int CRoom::FindTileAtDepth(float depth, float x, float y) {
    int best = -1;
    float bestDist = 0.0f;
    for (int i = 0; i < m_numTiles; ++i) {
        const RTile& t = m_tiles[i];
        if (t.depth != depth || !TileContains(t, x, y)) continue;
        const float cx = t.x + (float)t.width * t.xscale * 0.5f - x;
        const float cy = t.y + (float)t.height * t.yscale * 0.5f - y;
        const float dist = cx * cx + cy * cy;
        if (best < 0 || dist < bestDist) best = i, bestDist = dist;
    }
    return best;
}

void CRoom::DeleteTilesAtDepth(float depth, float x, float y) {
    RemoveTilesWhere(this, [=](const RTile& t) { return t.depth == depth && TileContains(t, x, y); });
}

void CRoom::ChangeTilesDepth(float oldDepth, float newDepth) {
    for (int i = 0; i < m_numTiles; ++i)
        if (m_tiles[i].depth == oldDepth) m_tiles[i].depth = newDepth;
}
