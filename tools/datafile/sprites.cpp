// The "SPRT" chunk builder: sprite records in every layout the loader reads.
#include "tools/datafile/writer.h"

namespace datafile {

namespace {

void Entries(ByteBuilder& b, const std::vector<std::string>& labels) {
    for (const std::string& label : labels)
        b.U32Ref(Ref{label, 0});
}

void Masks(ByteBuilder& b, const Sprite& s) {
    b.U32(Count(s.masks.size(), "mask count"));
    for (const std::vector<uint8_t>& mask : s.masks)
        b.Raw(mask);
}

std::vector<uint8_t> Scrambled(const std::string& text, const SkeletonTextKey& key) {
    std::vector<uint8_t> out(text.begin(), text.end());
    SkeletonTextScramble(key, out.data(), out.size());
    return out;
}

void Skeleton(ByteBuilder& b, const Sprite& s) {
    const std::vector<uint8_t> json = Scrambled(s.skeleton_json, s.skeleton_key);
    const std::vector<uint8_t> atlas = Scrambled(s.skeleton_atlas, s.skeleton_key);
    b.U32(s.skeleton_version);
    b.S32(0);
    b.U32(Count(s.skeleton_json.size(), "skeleton JSON"));
    b.U32(Count(s.skeleton_atlas.size(), "skeleton atlas"));
    if (s.skeleton_version <= 1) {
        const SkeletonTexture none;
        const SkeletonTexture& t = s.skeleton_textures.empty() ? none : s.skeleton_textures.front();
        b.U32(Count(t.bytes.size(), "skeleton texture"));
        b.S32(t.width);
        b.S32(t.height);
        b.Raw(json);
        b.Raw(atlas);
        b.Raw(t.bytes);
        return;
    }
    b.U32(Count(s.skeleton_textures.size(), "skeleton textures"));
    b.Raw(json);
    b.Raw(atlas);
    for (const SkeletonTexture& t : s.skeleton_textures) {
        b.S32(t.width);
        b.S32(t.height);
        b.U32(Count(t.bytes.size(), "skeleton texture"));
        b.Raw(t.bytes);
    }
}

void Record(ByteBuilder& b, const Sprite& s, bool tarsel, size_t& sequenceField, size_t& nineField) {
    if (s.name)
        b.U32Str(*s.name);
    else
        b.U32(0);
    for (int32_t v : {s.width, s.height, s.bbox_left, s.bbox_right, s.bbox_bottom, s.bbox_top})
        b.S32(v);
    b.S32(s.transparent);
    b.S32(s.smooth);
    b.S32(s.preload);
    b.S32(s.bbox_mode);
    b.S32(s.collision_kind);
    b.S32(s.x_origin);
    b.S32(s.y_origin);
    if (!s.extended) {
        const uint32_t n = Count(s.frames.size(), "frame count");
        if (s.count_at_60) b.U32(0);
        b.U32(n);
        Entries(b, s.frames);
        Masks(b, s);
        return;
    }
    b.S32(-1);
    b.S32(s.version);
    b.S32(s.kind);
    if (tarsel) {
        b.F32(s.playback_speed);
        b.S32(s.playback_speed_type);
        if (s.version >= 2) sequenceField = b.ReserveU32();
        if (s.version >= 3) nineField = b.ReserveU32();
    }
    switch (s.kind) {
    case 0:
        // Without the newer runtime the record has no frame list at all.
        if (tarsel) {
            b.U32(Count(s.frames.size(), "frame count"));
            Entries(b, s.frames);
        }
        Masks(b, s);
        break;
    case 1:
        b.S32(s.vector_format);
        if (s.vector_format >= 8) {
            b.U32(Count(s.vector_entries.size(), "vector entries"));
            Entries(b, s.vector_entries);
        }
        b.Raw(s.vector_data);
        break;
    case 2:
        Skeleton(b, s);
        break;
    default:
        b.Raw(s.raw_body);
        break;
    }
}

} // namespace

Chunk SpritesChunk(const std::vector<std::optional<Sprite>>& slots, bool tarsel) {
    Chunk c{"SPRT", {}};
    ByteBuilder& b = c.body;
    b.U32(Count(slots.size(), "sprites"));
    const size_t table = b.Pos();
    b.Zeros(4 * slots.size());
    for (size_t i = 0; i < slots.size(); ++i) {
        if (!slots[i]) continue;
        const Sprite& s = *slots[i];
        b.Align(4);
        b.LocalAt(table + 4 * i, b.Pos());
        b.Mark("sprite:" + std::to_string(i));
        size_t sequenceField = 0, nineField = 0;
        Record(b, s, tarsel, sequenceField, nineField);
        b.Align(4);
        if (sequenceField != 0 && s.sequence) {
            b.LocalAt(sequenceField, b.Pos());
            b.U32(0);
            b.U32Str(s.sequence->name);
            b.S32(0);     // playback type
            b.F32(60.0f); // speed
            b.S32(0);     // speed type
            b.F32(60.0f); // length
            b.S32(s.sequence->x_origin);
            b.S32(s.sequence->y_origin);
            b.F32(1.0f); // volume
            for (int k = 0; k < 4; ++k)
                b.U32(0); // message keys, tracks, event functions, moments
        }
        if (nineField != 0 && s.nine_slice) {
            const SpriteNineSlice& n = *s.nine_slice;
            b.LocalAt(nineField, b.Pos());
            for (int32_t v : {n.left, n.top, n.right, n.bottom, (int32_t)n.enabled})
                b.S32(v);
            for (int32_t mode : n.tile_modes)
                b.S32(mode);
        }
    }
    return c;
}

} // namespace datafile
