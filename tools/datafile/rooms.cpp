// The "ROOM" chunk: room records with their background, view, instance, tile,
// layer and sequence lists, in the layout the runner's room loader reads.
#include "tools/datafile/writer.h"

#include <functional>

namespace datafile {

namespace {

void StrOrNull(ByteBuilder& b, const std::optional<std::string>& s) {
    if (s)
        b.U32Str(*s);
    else
        b.U32(0);
}

uint32_t Flag(bool v) {
    return v ? 1u : 0u;
}

// Writes u32 count + a table of record offsets, then each record through
// `write`; the list's position is returned so a field can point at it.
template <typename T>
size_t RecordList(ByteBuilder& b, const std::vector<T>& items, const char* what,
                  const std::function<void(ByteBuilder&, const T&)>& write) {
    size_t list = b.Pos();
    b.U32(Count(items.size(), what));
    size_t table = b.Pos();
    b.Zeros(4 * items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        b.LocalAt(table + 4 * i, b.Pos());
        write(b, items[i]);
    }
    return list;
}

void WriteBackground(ByteBuilder& b, const RoomBackground& g) {
    b.U32(Flag(g.visible));
    b.U32(Flag(g.foreground));
    b.S32(g.index);
    b.S32(g.x);
    b.S32(g.y);
    b.U32(Flag(g.htiled));
    b.U32(Flag(g.vtiled));
    b.S32(g.hspeed);
    b.S32(g.vspeed);
    b.U32(Flag(g.stretch));
}

void WriteView(ByteBuilder& b, const RoomView& v) {
    b.U32(Flag(v.visible));
    for (int32_t w : {v.x, v.y, v.w, v.h, v.port_x, v.port_y, v.port_w, v.port_h, v.hborder, v.vborder,
                      v.hspeed, v.vspeed, v.object})
        b.S32(w);
}

void WriteInstance(ByteBuilder& b, const RoomInstance& i) {
    b.S32(i.x);
    b.S32(i.y);
    b.S32(i.object);
    b.S32(i.id);
    b.S32(i.creation_code);
    b.F32(i.xscale);
    b.F32(i.yscale);
    b.F32(i.image_speed);
    b.S32(i.image_index);
    b.U32(i.colour);
    b.F32(i.angle);
    b.S32(i.precreate_code);
}

void WriteTile(ByteBuilder& b, const RoomTile& t) {
    for (int32_t w : {t.x, t.y, t.background, t.left, t.top, t.width, t.height, t.depth, t.id})
        b.S32(w);
    b.F32(t.xscale);
    b.F32(t.yscale);
    b.U32(t.colour);
}

void WriteAsset(ByteBuilder& b, const LayerAsset& a) {
    StrOrNull(b, a.name);
    b.S32(a.index);
    b.S32(a.x);
    b.S32(a.y);
    b.F32(a.xscale);
    b.F32(a.yscale);
    b.U32(a.colour);
    b.F32(a.speed);
    b.S32(a.speed_type);
    b.F32(a.frame);
    b.F32(a.angle);
}

// A list field of type data: 0 for an empty vector, else the written list.
template <typename T>
void OptionalList(ByteBuilder& b, size_t field, const std::vector<T>& items, const char* what,
                  void (*write)(ByteBuilder&, const T&)) {
    if (items.empty()) return;
    b.LocalAt(field, RecordList<T>(b, items, what, write));
}

void WriteLayer(ByteBuilder& b, const RoomLayer& l) {
    StrOrNull(b, l.name);
    b.S32(l.id);
    b.S32(l.type);
    b.S32(l.depth);
    b.F32(l.xoffset);
    b.F32(l.yoffset);
    b.F32(l.hspeed);
    b.F32(l.vspeed);
    b.U32(Flag(l.visible));
    b.U32(Flag(l.effect_enabled));
    StrOrNull(b, l.effect_type);
    b.U32(Count(l.params.size(), "effect parameters"));
    for (const LayerEffectParam& p : l.params) {
        b.S32(p.type);
        StrOrNull(b, p.name);
        StrOrNull(b, p.value);
    }
    switch (l.type) {
    case kLayerBackground: {
        const LayerBackground& g = l.background;
        b.U32(Flag(g.visible));
        b.U32(Flag(g.foreground));
        b.S32(g.sprite);
        b.U32(Flag(g.htiled));
        b.U32(Flag(g.vtiled));
        b.U32(Flag(g.stretch));
        b.U32(g.colour);
        b.F32(g.image_index);
        b.F32(g.image_speed);
        b.S32(g.speed_type);
        break;
    }
    case kLayerInstances:
        b.U32(Count(l.instances.size(), "layer instances"));
        for (int32_t id : l.instances)
            b.S32(id);
        break;
    case kLayerAssets: {
        size_t fields = b.Pos();
        b.Zeros(12);
        OptionalList<RoomTile>(b, fields, l.tiles, "layer tiles", WriteTile);
        OptionalList<LayerAsset>(b, fields + 4, l.sprites, "layer sprites", WriteAsset);
        OptionalList<LayerAsset>(b, fields + 8, l.sequences, "layer sequences", WriteAsset);
        break;
    }
    case kLayerTilemap:
        b.S32(l.tilemap.tileset);
        b.S32(l.tilemap.width);
        b.S32(l.tilemap.height);
        for (uint32_t cell : l.tilemap.cells)
            b.U32(cell);
        break;
    default:
        break;
    }
}

void WriteRoom(ByteBuilder& b, const Room& r) {
    const bool layers = static_cast<int32_t>(r.flags) >= static_cast<int32_t>(kRoomLayoutLayers);
    const bool sequences = static_cast<int32_t>(r.flags) >= static_cast<int32_t>(kRoomLayoutSequences);
    b.U32Str(r.name);
    StrOrNull(b, r.caption);
    b.S32(r.width);
    b.S32(r.height);
    b.S32(r.speed);
    b.U32(Flag(r.persistent));
    b.U32(r.colour);
    b.U32(Flag(r.show_colour));
    b.S32(r.creation_code);
    b.U32(r.flags);
    size_t lists = b.Pos();
    b.Zeros(16);
    b.U32(Flag(r.physics));
    b.Zeros(16);
    b.F32(r.gravity_x);
    b.F32(r.gravity_y);
    b.F32(r.pix_to_meters);
    size_t layerField = b.Pos();
    if (layers) b.Zeros(4);
    size_t sequenceField = b.Pos();
    if (sequences) b.Zeros(4);

    b.LocalAt(lists, RecordList<RoomBackground>(b, r.backgrounds, "backgrounds", WriteBackground));
    b.LocalAt(lists + 4, RecordList<RoomView>(b, r.views, "views", WriteView));
    b.LocalAt(lists + 8, RecordList<RoomInstance>(b, r.instances, "instances", WriteInstance));
    b.LocalAt(lists + 12, RecordList<RoomTile>(b, r.tiles, "tiles", WriteTile));
    if (layers) {
        b.LocalAt(layerField, RecordList<RoomLayer>(b, r.layers, "layers", WriteLayer));
    } else if (!r.layers.empty()) {
        throw WriteError("room '" + r.name + "': layers need the layer layout in its flags");
    }
    if (sequences) {
        b.LocalAt(sequenceField, b.Pos());
        b.U32(Count(r.sequences.size(), "room sequences"));
        for (int32_t s : r.sequences)
            b.S32(s);
    } else if (!r.sequences.empty()) {
        throw WriteError("room '" + r.name + "': sequences need the sequence layout in its flags");
    }
}

} // namespace

Chunk RoomsChunk(const std::vector<std::optional<Room>>& slots) {
    Chunk c{"ROOM", {}};
    ByteBuilder& b = c.body;
    b.U32(Count(slots.size(), "rooms"));
    size_t table = b.Pos();
    b.Zeros(4 * slots.size());
    for (size_t i = 0; i < slots.size(); ++i) {
        if (!slots[i]) continue;
        b.LocalAt(table + 4 * i, b.Pos());
        b.Mark("room:" + std::to_string(i));
        WriteRoom(b, *slots[i]);
    }
    return c;
}

} // namespace datafile
