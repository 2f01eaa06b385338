// The layers' part of the game-state snapshot: a layer with its background,
// tile map, sprite and tile elements (record layout: CLayer::Serialize in
// layer_manager.h). Writer and reader mirror each other.
#include <string>
#include <unordered_set>

#include "engine/runner/layers/layer_manager.h"
#include "engine/runner/rooms/room.h"
#include "engine/script/value/save_stream.h"
#include "engine/script/instance/instance.h"
#include "engine/script/instance/object_definition.h"
#include "engine/script/value/conversions.h"
#include "engine/script/value/ref_string.h"
#include "engine/support/memory/memory_manager.h"

namespace {

// Smallest element records, for bounding the counts: a background 13 words;
// a tile map 7 words, its name's zero byte and its mask; a sprite 10 words; a
// tile 14 words.
constexpr int64_t kBackgroundBytes = 13 * 4;
constexpr int64_t kTilemapBytes = 8 * 4 + 1;
constexpr int64_t kSpriteBytes = 10 * 4;
constexpr int64_t kTileBytes = 14 * 4;

// A script or effect value as its saved number: numbers as they are, -1 for
// anything else (methods, structs, effect objects, undefined).
int32_t SavedNumber(const RValue& v) {
    const uint32_t kind = KindOf(v);
    const bool number =
        kind == VALUE_REAL || kind == VALUE_INT32 || kind == VALUE_INT64 || kind == VALUE_BOOL;
    return number ? INT32_RValue(&v) : -1;
}

int32_t CountOfKind(const CLayer* layer, int32_t kind) {
    int32_t n = 0;
    for (const CLayerElementBase* e = layer->m_elements.m_pFirst; e != nullptr; e = e->m_pNext)
        n += e->m_type == kind ? 1 : 0;
    return n;
}

// Writes the count of one kind, then each element of that kind in list order.
template <typename T, typename F>
void WriteGroup(SnapshotWriter& out, const CLayer* layer, int32_t kind, F write) {
    out.S32(CountOfKind(layer, kind));
    for (const CLayerElementBase* e = layer->m_elements.m_pFirst; e != nullptr; e = e->m_pNext)
        if (e->m_type == kind) write(static_cast<const T*>(e));
}

// Element names are never owned by their elements (they point into the data
// file or at the layer's name), so a tile map name read from a snapshot is
// kept once here for the rest of the run; a game has few distinct names.
const char* InternName(const char* name) {
    static std::unordered_set<std::string> names;
    return names.insert(name).first->c_str();
}

void ReadBackground(SnapshotReader& in, CLayerBackgroundElement* e) {
    e->m_pBackground = static_cast<CBackFr2*>(OV_CALLOC(sizeof(CBackFr2)));
    if (!e->m_pBackground->DeSerialise(in.buffer())) in.Fail();
}

void ReadTilemap(SnapshotReader& in, CLayerTilemapElement* e) {
    e->m_tilesetIndex = in.S32();
    char* name = in.Str();
    e->m_pName = name != nullptr ? InternName(name) : nullptr;
    OvStrFree(name);
    e->m_x = in.F32();
    e->m_y = in.F32();
    e->m_width = in.S32();
    e->m_height = in.S32();
    e->m_frame = in.F32();
    const int64_t cells = e->m_width > 0 && e->m_height > 0 ? (int64_t)e->m_width * (int64_t)e->m_height : 0;
    // Each cell takes four bytes; compared as a count, so no product overflows.
    if (!in.ok() || cells > in.BytesLeft() / 4) {
        in.Fail();
        return;
    }
    if (cells > 0) {
        e->m_pTiles = static_cast<uint32_t*>(OV_CALLOC(sizeof(uint32_t) * (size_t)cells));
        for (int64_t i = 0; in.ok() && i < cells; ++i)
            e->m_pTiles[i] = in.U32();
    }
    e->m_mask = in.U32();
}

void ReadSprite(SnapshotReader& in, CLayerSpriteElement* e) {
    e->m_spriteIndex = in.S32();
    e->m_imageSpeed = in.F32();
    e->m_speedType = in.S32();
    e->m_xscale = in.F32();
    e->m_yscale = in.F32();
    e->m_angle = in.F32();
    e->m_blend = in.U32();
    e->m_alpha = in.F32();
    e->m_x = in.F32();
    e->m_y = in.F32();
    e->m_imageIndex = 0.0f; // not saved
}

void ReadTile(SnapshotReader& in, CLayerTileElement* e) {
    e->m_visible = in.Bool();
    e->m_spriteIndex = in.S32();
    e->m_x = in.F32();
    e->m_y = in.F32();
    e->m_width = in.S32();
    e->m_height = in.S32();
    e->m_xscale = in.F32();
    e->m_yscale = in.F32();
    e->m_spare = in.F32();
    e->m_blend = in.U32();
    e->m_alpha = in.F32();
    e->m_left = in.S32();
    e->m_top = in.S32();
}

// Reads one element group: a count of records of at least minBytes, then each
// element, taken from its pool and added to the layer before it is read (so
// that a damaged one is discarded with the layer).
template <typename T, typename Add>
void ReadGroup(SnapshotReader& in, int64_t minBytes, T* (*take)(), void (*read)(SnapshotReader&, T*),
               const Add& add) {
    for (int32_t n = in.Count(minBytes); in.ok() && n > 0; --n) {
        T* e = take();
        add(e);
        read(in, e);
    }
}

} // namespace

void CBackFr2::Serialise(IBuffer* buffer) const {
    SnapshotWriter out(buffer);
    out.Bool(m_visible);
    out.Bool(m_foreground);
    out.S32(m_index);
    out.Bool(m_htiled);
    out.Bool(m_vtiled);
    out.F32(m_xscale);
    out.F32(m_yscale);
    out.Bool(m_stretch);
    out.S32(m_blend);
    out.F32(m_alpha);
    out.F32(m_imageIndex);
    out.F32(m_imageSpeed);
    out.S32(m_speedType);
}

bool CBackFr2::DeSerialise(IBuffer* buffer) {
    SnapshotReader in(buffer);
    m_visible = in.Bool();
    m_foreground = in.Bool();
    m_index = in.S32();
    m_htiled = in.Bool();
    m_vtiled = in.Bool();
    m_xscale = in.F32();
    m_yscale = in.F32();
    m_stretch = in.Bool();
    m_blend = in.S32();
    m_alpha = in.F32();
    m_imageIndex = in.F32();
    m_imageSpeed = in.F32();
    m_speedType = in.S32();
    return in.ok();
}

void CLayer::Serialize(IBuffer* buffer) const {
    SnapshotWriter out(buffer);
    out.S32(m_id);
    out.Str(m_pName);
    out.S32(m_depth);
    out.F32(m_xoffset);
    out.F32(m_yoffset);
    out.F32(m_hspeed);
    out.F32(m_vspeed);
    out.Bool(m_visible);
    out.Bool(m_dynamic);
    out.S32(SavedNumber(m_beginScript));
    out.S32(SavedNumber(m_endScript));
    out.S32(SavedNumber(m_effect));
    out.S32(m_shaderID);
    WriteGroup<CLayerBackgroundElement>(
        out, this, eLayerElementType_Background, [buffer](const CLayerBackgroundElement* e) {
            CBackFr2 fresh;
            (e->m_pBackground != nullptr ? *e->m_pBackground : fresh).Serialise(buffer);
        });
    WriteGroup<CLayerTilemapElement>(out, this, eLayerElementType_Tilemap,
                                     [&out](const CLayerTilemapElement* e) {
                                         out.S32(e->m_tilesetIndex);
                                         out.Str(e->m_pName);
                                         out.F32(e->m_x);
                                         out.F32(e->m_y);
                                         out.S32(e->m_width);
                                         out.S32(e->m_height);
                                         out.F32(e->m_frame);
                                         if (e->m_width > 0 && e->m_height > 0) {
                                             const int64_t cells = (int64_t)e->m_width * (int64_t)e->m_height;
                                             for (int64_t i = 0; i < cells; ++i)
                                                 out.U32(e->m_pTiles != nullptr ? e->m_pTiles[i] : 0);
                                         }
                                         out.U32(e->m_mask);
                                     });
    WriteGroup<CLayerSpriteElement>(out, this, eLayerElementType_Sprite,
                                    [&out](const CLayerSpriteElement* e) {
                                        out.S32(e->m_spriteIndex);
                                        out.F32(e->m_imageSpeed);
                                        out.S32(e->m_speedType);
                                        out.F32(e->m_xscale);
                                        out.F32(e->m_yscale);
                                        out.F32(e->m_angle);
                                        out.U32(e->m_blend);
                                        out.F32(e->m_alpha);
                                        out.F32(e->m_x);
                                        out.F32(e->m_y);
                                    });
    WriteGroup<CLayerTileElement>(out, this, eLayerElementType_Tile, [&out](const CLayerTileElement* e) {
        out.Bool(e->m_visible);
        out.S32(e->m_spriteIndex);
        out.F32(e->m_x);
        out.F32(e->m_y);
        out.S32(e->m_width);
        out.S32(e->m_height);
        out.F32(e->m_xscale);
        out.F32(e->m_yscale);
        out.F32(e->m_spare);
        out.U32(e->m_blend);
        out.F32(e->m_alpha);
        out.S32(e->m_left);
        out.S32(e->m_top);
    });
}

bool CLayerManager::DeSerializeLayer(CRoom* room, IBuffer* buffer) {
    if (room == nullptr) return false;
    SnapshotReader in(buffer);
    CLayer* layer = GetNewLayer();
    layer->m_id = in.S32();
    layer->m_pName = in.Str();
    layer->m_depth = in.S32();
    layer->m_xoffset = in.F32();
    layer->m_yoffset = in.F32();
    layer->m_hspeed = in.F32();
    layer->m_vspeed = in.F32();
    layer->m_visible = in.Bool();
    layer->m_dynamic = in.Bool();
    const int32_t begin = in.S32();
    const int32_t end = in.S32();
    const int32_t effect = in.S32();
    layer->m_shaderID = in.S32();
    if (!in.ok()) {
        FreeLayer(layer);
        return false;
    }
    RValue script;
    InitReal(script, begin);
    layer->SetBeginScript(script);
    InitReal(script, end);
    layer->SetEndScript(script);
    if (effect >= 0)
        InitReal(script, effect);
    else
        InitUndefined(script);
    layer->SetEffect(script);
    if (begin >= 0 || end >= 0) EnsureScriptInstance();
    InsertLayerIntoActiveList(room, layer);
    // A later run-time layer must not take the id of a restored one.
    if (layer->m_id > m_CurrentLayerID) m_CurrentLayerID = layer->m_id;

    // Elements join the layer's end in their saved order, each with a fresh id.
    const bool build = room == Run_Room;
    auto add = [room, layer, build](CLayerElementBase* e) {
        e->m_id = m_CurrentElementID++;
        AddElementToLayer(room, layer, e, true);
        if (build) BuildElementRuntimeData(room, layer, e);
    };
    ReadGroup(in, kBackgroundBytes, GetNewBackgroundElement, ReadBackground, add);
    ReadGroup(in, kTilemapBytes, GetNewTilemapElement, ReadTilemap, add);
    ReadGroup(in, kSpriteBytes, GetNewSpriteElement, ReadSprite, add);
    ReadGroup(in, kTileBytes, GetNewTileElement, ReadTile, add);
    return in.ok();
}
