// Typed chunk builders: each turns a description into a chunk body in the loader's layout.
#include "tools/datafile/writer.h"

#include <array>

namespace datafile {

namespace {

void StrOrNull(ByteBuilder& b, const std::optional<std::string>& s) {
    if (s)
        b.U32Str(*s);
    else
        b.U32(0);
}

// u32 count then a table of `n` zero u32s to be patched; returns the table's position.
size_t OffsetTable(ByteBuilder& b, size_t n, const char* what) {
    b.U32(Count(n, what));
    size_t table = b.Pos();
    b.Zeros(4 * n);
    return table;
}

} // namespace

uint32_t Count(size_t n, const char* what) {
    if (n > 0x7FFFFFFF) throw WriteError(std::string("too many ") + what);
    return static_cast<uint32_t>(n);
}

uint32_t HeaderRoomOrderOffset(int version) {
    if (version < 8) return 44;
    if (version < 10) return 100;
    if (version == 10) return 104;
    if (version == 11) return 112;
    if (version == 12) return 120;
    if (version == 13) return 124;
    return 128;
}

Chunk HeaderChunk(const Header& h) {
    Chunk c{h.tag, {}};
    ByteBuilder& b = c.body;
    const int v = h.version;
    b.U8(h.debug);
    b.U8(h.version);
    b.U16(0);
    StrOrNull(b, h.name);
    StrOrNull(b, h.config);
    b.S32(h.last_instance_id);
    b.S32(h.last_tile_id);
    b.S32(h.game_id);
    b.Raw(h.guid.data(), h.guid.size());
    StrOrNull(b, h.project);
    // Before version 8 the room order count itself occupies the generation word.
    if (v >= 8) {
        b.S32(h.generation);
        b.Zeros(12);
        b.S32(h.width);
        b.S32(h.height);
        b.U32(h.screen_flags);
        b.U32(h.crc);
        b.Raw(h.md5.data(), h.md5.size());
        b.S64(h.build_time);
        if (v >= 10) StrOrNull(b, h.display_name);
        if (v >= 11) b.Zeros(8);
        if (v >= 12) b.U64(h.function_classifications);
        if (v >= 13) b.U32(h.store_app_id);
        if (v >= 14) b.U32(h.debugger_port);
    }
    b.U32(Count(h.room_order.size(), "rooms in the room order"));
    for (int32_t r : h.room_order)
        b.S32(r);
    b.Zeros(40);
    if (v >= 14) b.F32(h.game_speed);
    return c;
}

Chunk VariablesChunk(const Variables& vars, int version) {
    Chunk c{"VARI", {}};
    ByteBuilder& b = c.body;
    if (version >= 15) {
        b.U32(vars.globals);
        b.U32(vars.instances);
        b.U32(vars.max_locals);
    }
    for (const auto& v : vars.vars) {
        b.U32Str(v.name);
        if (version >= 15) {
            b.S32(v.scope);
            b.S32(v.id);
        }
        b.S32(v.ref_count);
        b.U32Ref(v.first_ref);
    }
    return c;
}

Chunk FunctionsChunk(const Functions& f, int version) {
    Chunk c{"FUNC", {}};
    ByteBuilder& b = c.body;
    if (version >= 15) b.U32(Count(f.funcs.size(), "functions"));
    for (const auto& fn : f.funcs) {
        b.U32Str(fn.name);
        b.S32(fn.ref_count);
        b.U32Ref(fn.first_ref);
    }
    if (version < 15) {
        if (!f.locals.empty()) throw WriteError("local names need format version 15 or later");
        return c;
    }
    b.U32(Count(f.locals.size(), "local-name records"));
    for (const auto& cl : f.locals) {
        b.U32(Count(cl.locals.size(), "locals"));
        b.U32Str(cl.name);
        for (size_t i = 0; i < cl.locals.size(); ++i) {
            b.U32(static_cast<uint32_t>(i));
            b.U32Str(cl.locals[i]);
        }
    }
    return c;
}

Chunk CodeChunk(const std::vector<CodeEntry>& entries, int version) {
    Chunk c{"CODE", {}};
    ByteBuilder& b = c.body;
    size_t table = OffsetTable(b, entries.size(), "code entries");
    if (version < 15) {
        for (size_t i = 0; i < entries.size(); ++i) {
            const CodeEntry& e = entries[i];
            if (!e.parent.empty())
                throw WriteError("code entry '" + e.name + "': shared bytecode needs version 15");
            b.LocalAt(table + 4 * i, b.Pos());
            b.U32Str(e.name);
            b.U32(Count(e.bytecode.size(), "bytecode bytes"));
            b.Mark("code:" + e.name);
            b.Raw(e.bytecode);
            b.Align(4);
        }
        return c;
    }
    auto find = [&entries](const std::string& name) -> const CodeEntry* {
        for (const auto& e : entries)
            if (e.name == name) return &e;
        return nullptr;
    };
    for (size_t i = 0; i < entries.size(); ++i) {
        const CodeEntry& e = entries[i];
        const CodeEntry* owner = &e;
        if (!e.parent.empty()) {
            owner = find(e.parent);
            if (!owner || !owner->parent.empty())
                throw WriteError("code entry '" + e.name + "': parent '" + e.parent +
                                 "' is not an entry with bytecode of its own");
        } else if (e.offset_in_parent != 0) {
            throw WriteError("code entry '" + e.name + "': an offset within a parent needs a parent");
        }
        if (e.args > 0x1FFF || e.flags > 7)
            throw WriteError("code entry '" + e.name + "': argument count or flags out of range");
        b.LocalAt(table + 4 * i, b.Pos());
        b.U32Str(e.name);
        // An entry sharing another's bytecode reports that bytecode's length.
        b.U32(Count(owner->bytecode.size(), "bytecode bytes"));
        b.U16(e.locals);
        b.U16(static_cast<uint16_t>(e.args | (e.flags << 13)));
        b.S32RelRef("code:" + owner->name, static_cast<int32_t>(e.offset_in_parent));
        b.U32(e.offset_in_parent);
    }
    for (const auto& e : entries) {
        if (!e.parent.empty()) continue;
        b.Align(4);
        b.Mark("code:" + e.name);
        b.Raw(e.bytecode);
    }
    return c;
}

Chunk CodeIndexListChunk(const std::string& tag, const std::vector<int32_t>& indices) {
    Chunk c{tag, {}};
    c.body.U32(Count(indices.size(), "code indices"));
    for (int32_t i : indices)
        c.body.S32(i);
    return c;
}

Chunk FeaturesChunk(const std::vector<std::optional<std::string>>& flags) {
    Chunk c{"FEAT", {}};
    c.body.U32(Count(flags.size(), "feature flags"));
    for (const auto& f : flags)
        StrOrNull(c.body, f);
    return c;
}

Chunk TexturePagesChunk(const std::vector<TexturePage>& pages) {
    Chunk c{"TXTR", {}};
    ByteBuilder& b = c.body;
    size_t table = OffsetTable(b, pages.size(), "texture pages");
    std::vector<size_t> data_field(pages.size());
    for (size_t i = 0; i < pages.size(); ++i) {
        const TexturePage& p = pages[i];
        b.LocalAt(table + 4 * i, b.Pos());
        b.U32(p.flags);
        b.U32(p.mip_levels);
        b.U32(Count(p.data.size(), "texture data bytes"));
        b.U32(p.width);
        b.U32(p.height);
        b.U32(p.group_index);
        data_field[i] = b.ReserveU32();
    }
    for (size_t i = 0; i < pages.size(); ++i) {
        if (pages[i].external) continue;
        b.Align(16);
        b.LocalAt(data_field[i], b.Pos());
        b.Raw(pages[i].data);
    }
    return c;
}

Chunk TexturePageEntriesChunk(const std::vector<TexturePageEntry>& entries) {
    Chunk c{"TPAG", {}};
    ByteBuilder& b = c.body;
    size_t table = OffsetTable(b, entries.size(), "texture page entries");
    for (size_t i = 0; i < entries.size(); ++i) {
        const TexturePageEntry& e = entries[i];
        b.Align(4);
        b.LocalAt(table + 4 * i, b.Pos());
        if (!e.label.empty()) b.Mark(e.label);
        for (int16_t v : {e.x, e.y, e.w, e.h, e.xoff, e.yoff, e.cropw, e.croph, e.ow, e.oh, e.page})
            b.S16(v);
    }
    return c;
}

Chunk TextureGroupsChunk(const std::vector<TextureGroup>& groups, uint32_t version) {
    Chunk c{"TGIN", {}};
    ByteBuilder& b = c.body;
    b.U32(version);
    size_t table = OffsetTable(b, groups.size(), "texture groups");
    std::vector<std::array<size_t, 5>> list_fields(groups.size());
    for (size_t i = 0; i < groups.size(); ++i) {
        const TextureGroup& g = groups[i];
        b.LocalAt(table + 4 * i, b.Pos());
        b.U32Str(g.name);
        StrOrNull(b, g.directory);
        b.U32Str(g.extension);
        b.U32(g.load_type);
        for (size_t& field : list_fields[i])
            field = b.ReserveU32();
    }
    for (size_t i = 0; i < groups.size(); ++i) {
        const TextureGroup& g = groups[i];
        const std::vector<int32_t>* lists[5] = {&g.pages, &g.sprites, &g.skeletons, &g.fonts, &g.tilesets};
        for (size_t k = 0; k < 5; ++k) {
            b.Align(4);
            b.LocalAt(list_fields[i][k], b.Pos());
            b.U32(Count(lists[k]->size(), "texture group list entries"));
            for (int32_t v : *lists[k])
                b.S32(v);
        }
    }
    return c;
}

Chunk EmbeddedImagesChunk(const std::vector<EmbeddedImageEntry>& images, uint32_t version) {
    Chunk c{"EMBI", {}};
    ByteBuilder& b = c.body;
    b.U32(version);
    b.U32(Count(images.size(), "embedded images"));
    for (const EmbeddedImageEntry& image : images) {
        b.U32Str(image.name);
        if (image.entry_label.empty())
            b.U32(0);
        else
            b.U32Ref(image.entry_label);
    }
    return c;
}

Chunk PathsChunk(const std::vector<std::optional<Path>>& slots) {
    Chunk c{"PATH", {}};
    ByteBuilder& b = c.body;
    size_t table = OffsetTable(b, slots.size(), "path slots");
    for (size_t i = 0; i < slots.size(); ++i) {
        if (!slots[i]) continue;
        const Path& p = *slots[i];
        b.LocalAt(table + 4 * i, b.Pos());
        b.U32Str(p.name);
        b.S32(p.kind);
        b.S32(p.closed);
        b.S32(p.precision);
        b.U32(Count(p.points.size(), "path points"));
        for (const PathPoint& pt : p.points) {
            b.F32(pt.x);
            b.F32(pt.y);
            b.F32(pt.speed);
        }
    }
    return c;
}

Chunk FontsChunk(const std::vector<std::optional<Font>>& slots, int version) {
    Chunk c{"FONT", {}};
    ByteBuilder& b = c.body;
    size_t table = OffsetTable(b, slots.size(), "font slots");
    for (size_t i = 0; i < slots.size(); ++i) {
        if (!slots[i]) continue;
        const Font& f = *slots[i];
        b.Align(4);
        b.LocalAt(table + 4 * i, b.Pos());
        StrOrNull(b, f.name);
        StrOrNull(b, f.face);
        b.F32(f.size);
        b.U32(f.bold);
        b.U32(f.italic);
        b.U32(f.range);
        b.U32(f.last);
        if (f.entry.empty())
            b.U32(0);
        else
            b.U32Ref(f.entry);
        b.F32(f.xscale);
        b.F32(f.yscale);
        if (version > 16) {
            b.S32(f.ascender_offset);
            b.S32(f.baseline_offset);
        }
        b.U32(Count(f.glyphs.size(), "font glyphs"));
        std::vector<size_t> fields;
        for (size_t g = 0; g < f.glyphs.size(); ++g)
            fields.push_back(b.ReserveU32());
        for (size_t g = 0; g < f.glyphs.size(); ++g) {
            const FontGlyph& gl = f.glyphs[g];
            b.Align(4);
            b.LocalAt(fields[g], b.Pos());
            b.U16(gl.ch);
            b.S16(gl.x);
            b.S16(gl.y);
            b.S16(gl.w);
            b.S16(gl.h);
            b.S16(gl.shift);
            b.S16(gl.offset);
            b.U16(static_cast<uint16_t>(Count(gl.kerning.size(), "kerning pairs")));
            for (const FontKerning& k : gl.kerning) {
                b.S16(k.other);
                b.S16(k.amount);
            }
        }
    }
    return c;
}

Chunk BackgroundsChunk(const std::vector<std::optional<Background>>& slots) {
    Chunk c{"BGND", {}};
    ByteBuilder& b = c.body;
    size_t table = OffsetTable(b, slots.size(), "background slots");
    for (size_t i = 0; i < slots.size(); ++i) {
        if (!slots[i]) continue;
        const Background& g = *slots[i];
        b.LocalAt(table + 4 * i, b.Pos());
        b.U32Str(g.name);
        b.U32(g.transparent);
        b.U32(g.smooth);
        b.U32(g.preload);
        if (g.entry.empty())
            b.U32(0);
        else
            b.U32Ref(g.entry);
        b.S32(g.tileset_version);
        b.S32(g.tile_width);
        b.S32(g.tile_height);
        b.S32(g.border_x);
        b.S32(g.border_y);
        b.U32(g.columns);
        b.S32(g.frames_per_tile);
        b.S32(g.tile_count);
        b.U32(0);
        b.S64(g.frame_length);
        for (uint32_t id : g.tile_ids)
            b.U32(id);
    }
    return c;
}

Chunk ScriptsChunk(const std::vector<std::optional<Script>>& slots) {
    Chunk c{"SCPT", {}};
    ByteBuilder& b = c.body;
    size_t table = OffsetTable(b, slots.size(), "script slots");
    for (size_t i = 0; i < slots.size(); ++i) {
        if (!slots[i]) continue;
        b.LocalAt(table + 4 * i, b.Pos());
        b.U32Str(slots[i]->name);
        if (slots[i]->source)
            b.U32Str(*slots[i]->source);
        else
            b.U32(slots[i]->code_index);
    }
    return c;
}

namespace {

// A (data offset, data length) pair whose block is written later.
struct PendingBlock {
    size_t field;
    const std::vector<uint8_t>* bytes;
};

void ShaderRecord(ByteBuilder& b, const ShaderEntry& s) {
    StrOrNull(b, s.name);
    b.U32(s.extended ? s.type | 0x80000000u : s.type);
    for (const auto& source : s.sources)
        StrOrNull(b, source);
    b.U32(Count(s.attributes.size(), "shader attributes"));
    for (const auto& a : s.attributes)
        StrOrNull(b, a);
    if (!s.extended) return;
    b.U32(s.version);
    std::vector<PendingBlock> blocks;
    auto pair = [&](const std::vector<uint8_t>& bytes, bool withLength) {
        blocks.push_back({b.ReserveU32(), &bytes});
        b.U32(withLength ? Count(bytes.size(), "shader data bytes") : 0);
    };
    if (s.version > 0)
        for (const auto& d : s.data)
            pair(d, true);
    if (s.version > 1)
        for (const auto& d : s.further)
            pair(d, false);
    for (const PendingBlock& p : blocks) {
        if (p.bytes->empty()) continue;
        b.Align(4);
        b.LocalAt(p.field, b.Pos());
        b.Raw(*p.bytes);
    }
}

} // namespace

Chunk ShadersChunk(const std::vector<std::optional<ShaderEntry>>& slots) {
    Chunk c{"SHDR", {}};
    ByteBuilder& b = c.body;
    size_t table = OffsetTable(b, slots.size(), "shader slots");
    for (size_t i = 0; i < slots.size(); ++i) {
        if (!slots[i]) continue;
        b.Align(4);
        b.LocalAt(table + 4 * i, b.Pos());
        ShaderRecord(b, *slots[i]);
    }
    return c;
}

Chunk EffectDefsChunk(const std::vector<EffectDefinition>& entries) {
    Chunk c{"FEDS", {}};
    ByteBuilder& b = c.body;
    b.U32(1);
    size_t table = OffsetTable(b, entries.size(), "effect definitions");
    for (size_t i = 0; i < entries.size(); ++i) {
        b.LocalAt(table + 4 * i, b.Pos());
        b.U32Str(entries[i].name);
        b.U32Str(entries[i].json);
    }
    return c;
}

namespace {

void ObjectRecord(ByteBuilder& b, const Object& o, int version) {
    StrOrNull(b, o.name);
    b.S32(o.sprite);
    b.S32(o.visible);
    b.S32(o.managed);
    b.S32(o.solid);
    b.S32(o.depth);
    b.S32(o.persistent);
    b.S32(o.parent);
    b.S32(o.mask);
    if (version >= 6) {
        b.S32(o.physics);
        b.S32(o.sensor);
        b.S32(o.shape);
        b.F32(o.density);
        b.F32(o.restitution);
        b.S32(o.group);
        b.F32(o.linear_damping);
        b.F32(o.angular_damping);
        b.S32(static_cast<int32_t>(Count(o.vertices.size(), "shape vertices")));
        if (version >= 9) {
            b.F32(o.friction);
            b.S32(o.awake);
            b.S32(o.kinematic);
        }
        for (const auto& v : o.vertices) {
            b.F32(v[0]);
            b.F32(v[1]);
        }
    } else if (!o.vertices.empty()) {
        throw WriteError("object '" + o.name.value_or("") +
                         "': shape vertices need format version 6 or later");
    }
    for (const Event& e : o.events)
        if (e.type < 0 || static_cast<uint32_t>(e.type) >= o.event_type_count)
            throw WriteError("object '" + o.name.value_or("") + "': event type " + std::to_string(e.type) +
                             " is outside the " + std::to_string(o.event_type_count) + " event lists");
    // The record ends with the list table; lists, events and actions follow it.
    size_t lists = OffsetTable(b, o.event_type_count, "event types");
    for (uint32_t k = 0; k < o.event_type_count; ++k) {
        b.LocalAt(lists + 4 * k, b.Pos());
        std::vector<const Event*> of_type;
        for (const Event& e : o.events)
            if (static_cast<uint32_t>(e.type) == k) of_type.push_back(&e);
        size_t events = OffsetTable(b, of_type.size(), "events");
        for (size_t j = 0; j < of_type.size(); ++j) {
            b.LocalAt(events + 4 * j, b.Pos());
            b.S32(of_type[j]->number);
            b.U32(1);
            b.U32Local(b.Pos() + 4);
            b.Zeros(32);
            b.S32(of_type[j]->code_index);
        }
    }
}

} // namespace

Chunk ObjectsChunk(const std::vector<std::optional<Object>>& slots, int version) {
    Chunk c{"OBJT", {}};
    ByteBuilder& b = c.body;
    size_t table = OffsetTable(b, slots.size(), "object slots");
    for (size_t i = 0; i < slots.size(); ++i) {
        if (!slots[i]) continue;
        b.LocalAt(table + 4 * i, b.Pos());
        ObjectRecord(b, *slots[i], version);
    }
    return c;
}

Chunk OptionsChunk(const Options& o) {
    Chunk c{"OPTN", {}};
    ByteBuilder& b = c.body;
    auto sw = [&o, &b](int bit) { b.U32(OptionSet(o, bit) ? 1 : 0); };
    if (o.flag_layout) {
        if (o.marker >= 0) throw WriteError("options: the flag layout's marker must be negative");
        b.S32(o.marker);
        b.S32(o.layout_version);
        b.U64(o.flags);
        b.S32(o.scale);
        b.U32(o.window_color);
        b.Zeros(12);
        b.S32(o.vsync);
        b.S32(o.priority);
        b.Zeros(8);
        b.U32Ref(o.loading_image);
        b.U32(o.load_alpha);
    } else {
        for (int bit : {kOptFullscreen, kOptInterpolate, kOptNewAudio, kOptNoBorder, kOptShowCursor})
            sw(bit);
        b.S32(o.scale);
        sw(kOptSizeable);
        sw(kOptStayOnTop);
        b.U32(o.window_color);
        b.Zeros(16);
        sw(kOptNoButtons);
        b.S32(o.vsync);
        for (int bit :
             {kOptScreenKey, kOptHelpKey, kOptQuitKey, kOptSaveKey, kOptScreenshotKey, kOptCloseEsc})
            sw(bit);
        b.S32(o.priority);
        sw(kOptFreeze);
        sw(kOptShowProgress);
        b.Zeros(8);
        b.U32Ref(o.loading_image);
        sw(kOptLoadTransparent);
        b.U32(o.load_alpha);
        sw(kOptScaleProgress);
        b.Zeros(4);
        for (int bit : {kOptWriteErrors, kOptAbortErrors, kOptVariableErrors, kOptCreationEventOrder})
            sw(bit);
    }
    b.U32(Count(o.constants.size(), "constants"));
    for (const auto& [name, value] : o.constants) {
        b.U32Str(name);
        b.U32Str(value);
    }
    return c;
}

Chunk LanguagesChunk(const Languages& l) {
    Chunk c{"LANG", {}};
    ByteBuilder& b = c.body;
    b.U32(0);
    b.U32(Count(l.languages.size(), "languages"));
    b.U32(Count(l.ids.size(), "string ids"));
    for (const auto& id : l.ids)
        StrOrNull(b, id);
    for (const Language& lang : l.languages) {
        if (lang.texts.size() != l.ids.size())
            throw WriteError("language '" + lang.name.value_or("") + "' has " +
                             std::to_string(lang.texts.size()) + " texts for " +
                             std::to_string(l.ids.size()) + " string ids");
        StrOrNull(b, lang.name);
        StrOrNull(b, lang.region);
        for (const auto& t : lang.texts)
            StrOrNull(b, t);
    }
    return c;
}

Chunk TagsChunk(const Tags& t) {
    Chunk c{"TAGS", {}};
    ByteBuilder& b = c.body;
    b.U32(t.version);
    b.U32(Count(t.texts.size(), "tag texts"));
    for (const auto& s : t.texts)
        b.U32Str(s);
    size_t table = OffsetTable(b, t.assets.size(), "tagged assets");
    for (size_t i = 0; i < t.assets.size(); ++i) {
        const TaggedAsset& a = t.assets[i];
        if (a.type < 0 || a.type > 0xFF || a.index < 0 || a.index > 0xFFFFFF)
            throw WriteError("tagged asset " + std::to_string(i) + ": type or index out of range");
        b.LocalAt(table + 4 * i, b.Pos());
        b.U32(static_cast<uint32_t>(a.type) << 24 | static_cast<uint32_t>(a.index));
        b.U32(Count(a.tags.size(), "tags"));
        for (const auto& tag : a.tags)
            StrOrNull(b, tag);
    }
    return c;
}

} // namespace datafile
