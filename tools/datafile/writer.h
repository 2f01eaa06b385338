// The data-file writer: chunk framing, typed chunk builders and GameDataFile.
//
// Test fixtures and the mkgamedata tool build game data files with this; the
// runner's loader reads them. Single-threaded; every function may be called
// from any one thread. Descriptions it cannot encode throw WriteError.
//
// Container: "FORM", u32 length of the rest of the file, then chunks. A chunk is
// a 4-character tag, a u32 body length and the body; bodies are padded with
// zeros to a multiple of 4 so the next chunk head stays 4-aligned (the padding
// is part of the body and counted in its length: the next chunk starts at the
// chunk's offset + 8 + length). Every offset written inside a chunk is a file
// offset (0 = none). Strings come from the file's string pool, which is written
// as the "STRG" chunk (at the point AddStringTable() was called, else last).
//
// Code-entry bytecode is labelled "code:<entry name>" so that variable and
// function reference chains can point into it (Ref{"code:main", 8}).
// Texture-page entries carry an optional label of their own.
#pragma once

#include "engine/render/skeleton_text_key.h"
#include "tools/datafile/byte_builder.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace datafile {

// One chunk: tag, body, framing. `pad` false leaves the body unpadded (the next
// chunk head is then misaligned when the body size is not a multiple of 4);
// `length_override` writes that value as the length instead of the body size
// (a length running past the end of the file, for example).
struct Chunk {
    Chunk() = default;
    explicit Chunk(std::string t, ByteBuilder b = {}) : tag(std::move(t)), body(std::move(b)) {}

    std::string tag; // exactly 4 characters
    ByteBuilder body;
    bool pad = true;
    std::optional<uint32_t> length_override;
};

// A count or size as the u32 it is written as; throws WriteError naming
// `what` when it does not fit in 31 bits.
uint32_t Count(size_t n, const char* what);

// ---------------------------------------------------------------------------
// "GEN8" (also "GEN7"/"GENL" by tag): the header. Which fields are written
// depends on `version`; the room order count sits at R:
//   version 0-7: 44 (the generation word is then the room count), 8-9: 100,
//   10: 104, 11: 112, 12: 120, 13: 124, 14+: 128.
// After the room order: 40 zero bytes, then (version 14+) the f32 game speed.
struct Header {
    std::string tag = "GEN8";
    uint8_t debug = 0;
    uint8_t version = 15;
    std::optional<std::string> name = "Game";
    std::optional<std::string> config = "Default";
    int32_t last_instance_id = 100000;
    int32_t last_tile_id = 10000000;
    int32_t game_id = 0;
    std::array<uint8_t, 16> guid{};
    std::optional<std::string> project = "Game";
    int32_t generation = 2;
    int32_t width = 640;
    int32_t height = 480;
    uint32_t screen_flags = 0;
    uint32_t crc = 0;
    std::array<uint8_t, 16> md5{};
    int64_t build_time = 0;
    std::optional<std::string> display_name = "Game"; // version 10+
    uint64_t function_classifications = ~0ull;        // version 12+
    uint32_t store_app_id = 0;                        // version 13+
    uint32_t debugger_port = 6502;                    // version 14+
    std::vector<int32_t> room_order;
    float game_speed = 60.0f; // version 14+
};
// Position of the room order count for a format version.
uint32_t HeaderRoomOrderOffset(int version);
Chunk HeaderChunk(const Header& h);

// ---------------------------------------------------------------------------
// "VARI". Version 15+: u32 globals, u32 instances, u32 max locals, then 20-byte
// records {name, s32 scope, s32 id, s32 reference count, first reference}.
// Below 15: 12-byte records {name, s32 reference count, first reference}.
struct Variable {
    std::string name;
    int32_t scope = -1;
    int32_t id = 0;
    int32_t ref_count = 0;
    Ref first_ref; // null: offset 0
};
struct Variables {
    uint32_t globals = 0;
    uint32_t instances = 0;
    uint32_t max_locals = 0;
    std::vector<Variable> vars;
};
Chunk VariablesChunk(const Variables& v, int version);

// "FUNC". Version 15+: u32 count, 12-byte records {name, s32 reference count,
// first reference}, then the local-name section: u32 F, F records {u32 n,
// name, n × (u32 local index, name)}. Below 15: records only, no count.
struct Function {
    std::string name;
    int32_t ref_count = 0;
    Ref first_ref;
};
struct CodeLocals {
    std::string name;
    std::vector<std::string> locals;
};
struct Functions {
    std::vector<Function> funcs;
    std::vector<CodeLocals> locals; // version 15+ only
};
Chunk FunctionsChunk(const Functions& f, int version);

// "CODE": u32 count, count record offsets, records, then the bytecode (4-aligned).
// Record below 15: {name, u32 length, bytecode inline}. Version 15+:
// {name, u32 length, u16 locals, u16 (args & 0x1FFF) | flags << 13,
//  s32 bytecode position relative to this field, u32 offset within the parent}.
// A version-15 entry naming a `parent` has no bytecode of its own: it points at
// the parent's bytecode + `offset_in_parent`.
struct CodeEntry {
    std::string name;
    std::vector<uint8_t> bytecode;
    uint16_t locals = 0;
    uint16_t args = 0;
    uint8_t flags = 0; // 3 bits
    std::string parent;
    uint32_t offset_in_parent = 0;
};
Chunk CodeChunk(const std::vector<CodeEntry>& entries, int version);

// "GLOB" / "GMEN": u32 count, count s32 code indices.
Chunk CodeIndexListChunk(const std::string& tag, const std::vector<int32_t>& indices);
// "FEAT": u32 count, count offsets of flag names (nullopt: offset 0).
Chunk FeaturesChunk(const std::vector<std::optional<std::string>>& flags);

// ---------------------------------------------------------------------------
// "TXTR": u32 n, n record offsets; 28-byte records {flags, mip levels, data
// length, width, height, index in group, data offset}; then the data (16-aligned).
// A page with `external` set has data offset 0 and a data length of `data.size()`.
struct TexturePage {
    uint32_t flags = 0;
    uint32_t mip_levels = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t group_index = 0;
    std::vector<uint8_t> data;
    bool external = false;
};
Chunk TexturePagesChunk(const std::vector<TexturePage>& pages);

// "TPAG": u32 count, count entry offsets; entries are 22 bytes of s16
// {x, y, w, h, xoff, yoff, cropw, croph, ow, oh, page}, each 4-aligned.
struct TexturePageEntry {
    int16_t x = 0, y = 0, w = 0, h = 0;
    int16_t xoff = 0, yoff = 0, cropw = 0, croph = 0;
    int16_t ow = 0, oh = 0;
    int16_t page = 0;
    std::string label; // optional label on the entry
};
Chunk TexturePageEntriesChunk(const std::vector<TexturePageEntry>& entries);

// "TGIN": u32 version, u32 n, n record offsets; 36-byte records {name,
// directory (0: none), extension, u32 load type, then the offsets of the
// page, sprite, skeleton-sprite, font and tileset lists}; each list is a u32
// count and its s32 entries, 4-aligned, after the records.
struct TextureGroup {
    std::string name;
    std::optional<std::string> directory;
    std::string extension = ".png";
    uint32_t load_type = 0;
    std::vector<int32_t> pages, sprites, skeletons, fonts, tilesets;
};
Chunk TextureGroupsChunk(const std::vector<TextureGroup>& groups, uint32_t version = 1);

// "EMBI": u32 version, u32 n, then n pairs {name offset, entry offset}; the
// entry is a labelled texture-page entry of "TPAG" (empty label: offset 0).
struct EmbeddedImageEntry {
    std::string name;
    std::string entry_label;
};
Chunk EmbeddedImagesChunk(const std::vector<EmbeddedImageEntry>& images, uint32_t version = 1);

// ---------------------------------------------------------------------------
// "SPRT": u32 n, n record offsets (nullopt: offset 0, an empty slot). Every
// record is labelled "sprite:<slot>". Record: 0 name, 4 width, 8 height,
// 12 bbox left, 16 right, 20 bottom, 24 top, 28 transparent, 32 smooth,
// 36 preload, 40 bbox mode, 44 collision kind, 48 x origin, 52 y origin,
// 56 frame count n, or -1 for the extended header.
//   plain: n entry offsets, s32 m, m masks; with `count_at_60` 0 at 56, n at 60.
//   extended: 60 version, 64 kind; when `tarsel` (the reader's g_isTarsel)
//   68 f32 playback speed, 72 speed type, 76 sequence block offset (version
//   2+), 80 nine-slice block offset (version 3+); the kind's body follows:
//     kind 0: when tarsel n and n entry offsets (none otherwise), s32 m, masks
//     kind 1: s32 format; format 8+: s32 e, e entry offsets; vector bytes
//     kind 2: u32 skeleton version, s32 0, s32 JSON length, s32 atlas length;
//             version 0-1: s32 texture bytes, width, height, JSON, atlas,
//             texture; 2+: s32 texture count, JSON, atlas, per texture
//             {width, height, byte size, bytes}; the JSON and atlas texts
//             each scrambled with `skeleton_key` (skeleton_text_key.h)
//     other kinds: `raw_body`
// Entries name "TPAG" entry labels ("" gives offset 0). Sequence block: u32 0,
// then a sequence record {name, playback type, f32 speed, speed type, f32
// length, x origin, y origin, f32 volume, 0 message keys, 0 tracks, 0 event
// functions, 0 moments}. Nine-slice block: left, top, right, bottom, enabled,
// five tile modes.
struct SpriteSequence {
    std::string name = "seq";
    int32_t x_origin = 0, y_origin = 0;
};
struct SpriteNineSlice {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool enabled = true;
    std::array<int32_t, 5> tile_modes{};
};
struct SkeletonTexture {
    int32_t width = 0, height = 0;
    std::vector<uint8_t> bytes;
};
struct Sprite {
    std::optional<std::string> name = "spr";
    int32_t width = 1, height = 1;
    int32_t bbox_left = 0, bbox_right = 0, bbox_bottom = 0, bbox_top = 0;
    bool transparent = true, smooth = false, preload = true;
    int32_t bbox_mode = 0;
    int32_t collision_kind = 1;
    int32_t x_origin = 0, y_origin = 0;
    std::vector<std::string> frames;         // entry labels
    std::vector<std::vector<uint8_t>> masks; // each (width + 7) / 8 * height bytes
    bool count_at_60 = false;                // plain layout only
    bool extended = false;
    int32_t version = 3;
    int32_t kind = 0;
    float playback_speed = 30.0f;
    int32_t playback_speed_type = 0;
    std::optional<SpriteSequence> sequence;
    std::optional<SpriteNineSlice> nine_slice;
    int32_t vector_format = 8;
    std::vector<std::string> vector_entries;
    std::vector<uint8_t> vector_data;
    uint32_t skeleton_version = 3;
    // Plain texts; the record stores them scrambled with skeleton_key.
    std::string skeleton_json, skeleton_atlas;
    SkeletonTextKey skeleton_key = kSkeletonTextKey;
    std::vector<SkeletonTexture> skeleton_textures; // versions 0-1: the first only
    std::vector<uint8_t> raw_body;
};
Chunk SpritesChunk(const std::vector<std::optional<Sprite>>& slots, bool tarsel = true);

// ---------------------------------------------------------------------------
// "BGND": u32 n, n record offsets (0 for an empty slot); records {name, u32
// transparent, smooth, preload, offset of the texture-page entry (`entry`
// label, 0 without one), s32 tile-set version, tile width, tile height,
// border x, border y, u32 columns, s32 frames per tile, tile count, u32 0,
// s64 frame length, then tile count x frames per tile u32 tile ids}.
struct Background {
    std::string name;
    bool transparent = false, smooth = false, preload = false;
    std::string entry; // texture-page entry label; empty: none
    int32_t tileset_version = 2;
    int32_t tile_width = 0, tile_height = 0;
    int32_t border_x = 0, border_y = 0;
    uint32_t columns = 0;
    int32_t frames_per_tile = 1;
    int32_t tile_count = 0;
    int64_t frame_length = 0;
    std::vector<uint32_t> tile_ids; // written as given
};
Chunk BackgroundsChunk(const std::vector<std::optional<Background>>& slots);

// ---------------------------------------------------------------------------
// "PATH": u32 n, n record offsets (0 for an empty slot). Path record: name,
// s32 kind (0 straight, 1 smooth), s32 closed, s32 precision, u32 point count,
// then per point f32 x, f32 y, f32 speed.
struct PathPoint {
    float x = 0, y = 0, speed = 100;
};
struct Path {
    std::string name;
    int32_t kind = 0;
    bool closed = true;
    int32_t precision = 4;
    std::vector<PathPoint> points;
};
Chunk PathsChunk(const std::vector<std::optional<Path>>& slots);

// ---------------------------------------------------------------------------
// "FONT": u32 n, n record offsets (0 for an empty slot). Record: asset name,
// face name, f32 size, u32 bold, italic, range word (first | charset << 16 |
// (antialias + 1) << 24), last, offset of the texture-page entry (`entry`
// label, 0 without one), f32 x scale, y scale; version above 16: s32
// ascender offset, baseline offset; u32 glyph count g, g glyph offsets. A
// glyph is {u16 character, s16 x, y, w, h, shift, offset, u16 pair count k,
// k x (s16 other, s16 amount)}, written after its record.
struct FontKerning {
    int16_t other = 0, amount = 0;
};
struct FontGlyph {
    uint16_t ch = 0;
    int16_t x = 0, y = 0, w = 0, h = 0, shift = 0, offset = 0;
    std::vector<FontKerning> kerning;
};
struct Font {
    std::optional<std::string> name;
    std::optional<std::string> face;
    float size = 12.0f;
    bool bold = false, italic = false;
    uint32_t range = 32;
    uint32_t last = 127;
    std::string entry; // texture-page entry label; empty: none
    float xscale = 1.0f, yscale = 1.0f;
    int32_t ascender_offset = 0, baseline_offset = 0;
    std::vector<FontGlyph> glyphs;
};
Chunk FontsChunk(const std::vector<std::optional<Font>>& slots, int version = 17);

// ---------------------------------------------------------------------------
// "SCPT": u32 n, n record offsets (0 for an empty slot); records {name, u32 code
// index} or, with `source` set, {name, offset of the source text}.
struct Script {
    std::string name;
    uint32_t code_index = 0;
    std::optional<std::string> source;
};
Chunk ScriptsChunk(const std::vector<std::optional<Script>>& slots);

// ---------------------------------------------------------------------------
// "SHDR": u32 n, n record offsets (0: skipped). Record words: name, type (bit
// 31 set for an extended record), eight source offsets (vertex, fragment for
// four shading languages; the second pair is GLSL), u32 attribute count A, A
// name offsets; extended: u32 version V, then for V > 0 four (data offset,
// data length) pairs, for V > 1 two further (data offset, 0) pairs. The data
// blocks follow the record (4-aligned).
struct ShaderEntry {
    std::optional<std::string> name;
    uint32_t type = 2;
    std::array<std::optional<std::string>, 8> sources;
    std::vector<std::optional<std::string>> attributes;
    bool extended = false;
    uint32_t version = 0;
    std::array<std::vector<uint8_t>, 4> data;    // empty: offset 0
    std::array<std::vector<uint8_t>, 2> further; // empty: offset 0
};
Chunk ShadersChunk(const std::vector<std::optional<ShaderEntry>>& slots);

// ---------------------------------------------------------------------------
// "FEDS": u32 version (1, not read by the runtime), u32 n, n entry offsets;
// an entry is {name text offset, JSON text offset}.
struct EffectDefinition {
    std::string name;
    std::string json;
};
Chunk EffectDefsChunk(const std::vector<EffectDefinition>& entries);

// ---------------------------------------------------------------------------
// "OBJT": u32 n, n record offsets (0 for an unused index). Object record:
//   0 name, 4 sprite, 8 visible, 12 managed, 16 solid, 20 depth, 24 persistent,
//   28 parent, 32 mask; version 6+: 36 physics, 40 sensor, 44 shape, 48 f32
//   density, 52 f32 restitution, 56 group, 60 f32 linear damping, 64 f32 angular
//   damping, 68 vertex count v; version 9+: 72 f32 friction, 76 awake,
//   80 kinematic; then v × (f32 x, f32 y) (at 72 for 6-8, at 84 for 9+); then
//   the event lists (at 36 before version 6).
// Event lists: u32 t, t list offsets (list k = events of type k); a list is
// u32 m, m event offsets; an event is {s32 number, u32 action count (1),
// u32 offset of its action record}; an action record is 36 bytes with the s32
// code index at offset 32 and zeros elsewhere.
struct Event {
    int32_t type = 0;
    int32_t number = 0;
    int32_t code_index = 0;
};
struct Object {
    std::optional<std::string> name;
    int32_t sprite = -1;
    bool visible = true;
    bool managed = false;
    bool solid = false;
    int32_t depth = 0;
    bool persistent = false;
    int32_t parent = -1;
    int32_t mask = -1;
    bool physics = false;
    bool sensor = false;
    int32_t shape = 0;
    float density = 0.5f;
    float restitution = 0.1f;
    int32_t group = 0;
    float linear_damping = 0.1f;
    float angular_damping = 0.1f;
    float friction = 0.2f;
    bool awake = true;
    bool kinematic = false;
    std::vector<std::array<float, 2>> vertices;
    std::vector<Event> events;
    uint32_t event_type_count = 15; // t: lists written, types 0..t-1
};
Chunk ObjectsChunk(const std::vector<std::optional<Object>>& slots, int version);

// ---------------------------------------------------------------------------
// "OPTN": the flag-word layout (marker, layout version, u64 flags, ...) or the
// older one-word-per-setting layout; both end with u32 count and 8-byte
// constant entries {name offset, value offset}. Flag bit numbers are those of
// the loader: kOptFullscreen etc.
enum OptionFlag : int {
    kOptFullscreen = 0,
    kOptInterpolate = 1,
    kOptNewAudio = 2,
    kOptNoBorder = 3,
    kOptShowCursor = 4,
    kOptSizeable = 5,
    kOptStayOnTop = 6,
    kOptNoButtons = 8,
    kOptScreenKey = 9,
    kOptHelpKey = 10,
    kOptQuitKey = 11,
    kOptSaveKey = 12,
    kOptScreenshotKey = 13,
    kOptCloseEsc = 14,
    kOptFreeze = 15,
    kOptShowProgress = 16,
    kOptLoadTransparent = 17,
    kOptScaleProgress = 18,
    kOptWriteErrors = 20,
    kOptAbortErrors = 21,
    kOptVariableErrors = 22,
    kOptCreationEventOrder = 23,
    kOptFrontTouch = 24,
    kOptRearTouch = 25,
    kOptCollisionCompat = 27,
    kOptDisableSandbox = 28,
    kOptCopyOnWrite = 29,
};
struct Options {
    bool flag_layout = true;
    int32_t marker = -1;        // flag layout: must be negative
    int32_t layout_version = 2; // flag layout
    uint64_t flags = (1ull << kOptShowCursor) | (1ull << kOptCopyOnWrite);
    int32_t scale = 100;
    uint32_t window_color = 0xFFFFFF;
    int32_t vsync = 0;
    int32_t priority = 0;
    Ref loading_image; // null: offset 0
    uint32_t load_alpha = 1;
    std::vector<std::pair<std::string, std::string>> constants;
};
// Whether flag bit `bit` is set (the older layout writes one word per switch from these bits).
inline bool OptionSet(const Options& o, int bit) {
    return (o.flags >> bit) & 1u;
}
Chunk OptionsChunk(const Options& o);

// "LANG": u32 0, s32 L, s32 N, N id offsets, then L records
// {name, region, N text offsets}. nullopt texts are written as offset 0.
struct Language {
    std::optional<std::string> name;
    std::optional<std::string> region;
    std::vector<std::optional<std::string>> texts; // one per string id
};
struct Languages {
    std::vector<std::optional<std::string>> ids;
    std::vector<Language> languages;
};
Chunk LanguagesChunk(const Languages& l);

// "TAGS": u32 version, s32 T, T tag-text offsets, s32 N, N asset-record
// offsets; asset record {s32 (type << 24) | (index & 0xFFFFFF), s32 n,
// n tag offsets (0 for nullopt)}. Pooled texts make equal tags share an offset.
struct TaggedAsset {
    int32_t type = 0;
    int32_t index = 0;
    std::vector<std::optional<std::string>> tags;
};
struct Tags {
    uint32_t version = 1;
    std::vector<std::string> texts; // written as the tag-text list
    std::vector<TaggedAsset> assets;
};
Chunk TagsChunk(const Tags& t);

// ---------------------------------------------------------------------------
// "ROOM": u32 n, n room-record offsets (nullopt: offset 0, an empty slot).
// Every record is labelled "room:<slot>" so tests can point into it.
// Room record (all offsets are file offsets):
//   0x00 name, 0x04 caption (0 for none), 0x08 width, 0x0C height, 0x10 speed,
//   0x14 persistent, 0x18 colour (0x00BBGGRR), 0x1C show colour, 0x20 creation
//   code index (-1 none), 0x24 flags (bit 0 views enabled, bit 1 clear view
//   background, bit 2 do not clear the display buffer; | layout), 0x28
//   background list, 0x2C view list, 0x30 instance list, 0x34 tile list,
//   0x38 physics, 0x3C 16 zero bytes, 0x4C f32 gravity x, 0x50 f32 gravity y,
//   0x54 f32 pixels to metres; layout >= 0x20000: 0x58 layer list;
//   layout >= 0x30000: 0x5C sequence list. A list is u32 count + count offsets.
// Background record: ten s32 {visible, foreground, index, x, y, htiled, vtiled,
// hspeed, vspeed, stretch}. View record: fourteen s32 {visible, x, y, w, h,
// port x, port y, port w, port h, hborder, vborder, hspeed, vspeed, object}.
struct RoomBackground {
    bool visible = false;
    bool foreground = false;
    int32_t index = -1;
    int32_t x = 0, y = 0;
    bool htiled = true, vtiled = true;
    int32_t hspeed = 0, vspeed = 0;
    bool stretch = false;
};
struct RoomView {
    bool visible = false;
    int32_t x = 0, y = 0, w = 640, h = 480;
    int32_t port_x = 0, port_y = 0, port_w = 640, port_h = 480;
    int32_t hborder = 32, vborder = 32;
    int32_t hspeed = -1, vspeed = -1;
    int32_t object = -1;
};
// Instance record (48 bytes): x, y, object, id, creation code, f32 xscale,
// f32 yscale, f32 image speed, image index, u32 colour (alpha << 24 | BGR),
// f32 angle, pre-create code.
struct RoomInstance {
    int32_t x = 0, y = 0;
    int32_t object = 0;
    int32_t id = 100001;
    int32_t creation_code = -1;
    float xscale = 1.0f, yscale = 1.0f;
    float image_speed = 1.0f;
    int32_t image_index = 0;
    uint32_t colour = 0xFFFFFFFF;
    float angle = 0.0f;
    int32_t precreate_code = -1;
};
// Tile record (48 bytes), also the legacy tile of an asset layer: x, y,
// background (sprite) index, left, top, width, height, depth, id, f32 xscale,
// f32 yscale, u32 colour.
struct RoomTile {
    int32_t x = 0, y = 0;
    int32_t background = 0;
    int32_t left = 0, top = 0, width = 16, height = 16;
    int32_t depth = 0;
    int32_t id = 10000001;
    float xscale = 1.0f, yscale = 1.0f;
    uint32_t colour = 0xFFFFFFFF;
};
// Layer effect parameter record (12 bytes): s32 file type (0 number, 1 colour,
// 2 sampler), name offset, value text offset. Equal names share one pooled
// offset, which is what groups records into one array parameter.
struct LayerEffectParam {
    int32_t type = 0;
    std::optional<std::string> name;
    std::optional<std::string> value;
};
// Background layer data (40 bytes): visible, foreground, sprite, htiled,
// vtiled, stretch, u32 colour, f32 image index, f32 image speed, speed type.
struct LayerBackground {
    bool visible = true;
    bool foreground = false;
    int32_t sprite = -1;
    bool htiled = false, vtiled = false, stretch = false;
    uint32_t colour = 0xFFFFFFFF;
    float image_index = 0.0f;
    float image_speed = 1.0f;
    int32_t speed_type = 0;
};
// Sprite and sequence record of an asset layer (44 bytes): name, index
// (sprite or sequence), x, y, f32 xscale, f32 yscale, u32 colour, f32 speed,
// speed type, f32 frame (image index or head position), f32 angle.
struct LayerAsset {
    std::optional<std::string> name;
    int32_t index = 0;
    int32_t x = 0, y = 0;
    float xscale = 1.0f, yscale = 1.0f;
    uint32_t colour = 0xFFFFFFFF;
    float speed = 1.0f;
    int32_t speed_type = 0;
    float frame = 0.0f;
    float angle = 0.0f;
};
// Tile map layer data: tile set index (negative: no element), width, height,
// width * height cell words (`cells` is written as given, so a short vector
// makes a truncated map).
struct LayerTilemap {
    int32_t tileset = 0;
    int32_t width = 0, height = 0;
    std::vector<uint32_t> cells;
};
enum RoomLayerType : int32_t {
    kLayerBackground = 1,
    kLayerInstances = 2,
    kLayerAssets = 3,
    kLayerTilemap = 4,
    kLayerEffect = 6,
};
// Layer record: name, id, type, depth, f32 x offset, f32 y offset, f32 hspeed,
// f32 vspeed, visible, effect enabled, effect type name (0: no effect), u32 N,
// N parameter records, then the type data: background (type 1); u32 count +
// s32 instance ids (type 2); three list offsets {tiles, sprites, sequences},
// 0 for an empty vector (type 3); the tile map (type 4); nothing otherwise.
struct RoomLayer {
    std::optional<std::string> name;
    int32_t id = 0;
    int32_t type = kLayerInstances;
    int32_t depth = 0;
    float xoffset = 0.0f, yoffset = 0.0f;
    float hspeed = 0.0f, vspeed = 0.0f;
    bool visible = true;
    bool effect_enabled = true;
    std::optional<std::string> effect_type;
    std::vector<LayerEffectParam> params;
    LayerBackground background;        // type 1
    std::vector<int32_t> instances;    // type 2
    std::vector<RoomTile> tiles;       // type 3
    std::vector<LayerAsset> sprites;   // type 3
    std::vector<LayerAsset> sequences; // type 3
    LayerTilemap tilemap;              // type 4
};
constexpr uint32_t kRoomFlagEnableViews = 0x1;
constexpr uint32_t kRoomFlagClearViewBackground = 0x2;
constexpr uint32_t kRoomFlagKeepDisplayBuffer = 0x4;
constexpr uint32_t kRoomLayoutLayers = 0x20000;
constexpr uint32_t kRoomLayoutSequences = 0x30000;
struct Room {
    std::string name = "room";
    std::optional<std::string> caption;
    int32_t width = 640, height = 480, speed = 30;
    bool persistent = false;
    uint32_t colour = 0xC0C0C0;
    bool show_colour = true;
    int32_t creation_code = -1;
    // Flag bits (kRoomFlag*) or'ed with the layout (0, kRoomLayoutLayers or
    // kRoomLayoutSequences), which decides whether 0x58 and 0x5C are written.
    uint32_t flags = kRoomLayoutSequences;
    std::vector<RoomBackground> backgrounds = std::vector<RoomBackground>(8);
    std::vector<RoomView> views = std::vector<RoomView>(8);
    std::vector<RoomInstance> instances;
    std::vector<RoomTile> tiles;
    bool physics = false;
    float gravity_x = 0.0f, gravity_y = 10.0f;
    float pix_to_meters = 0.1f;
    std::vector<RoomLayer> layers;
    std::vector<int32_t> sequences; // sequence list: u32 count + s32 indices
};
Chunk RoomsChunk(const std::vector<std::optional<Room>>& slots);

// ---------------------------------------------------------------------------
// Malformed chunks for negative tests.
// A body of u32 count followed by the given raw u32 offsets (SCPT, OBJT,
// TXTR, TPAG, STRG, FEAT tables with offsets pointing anywhere).
Chunk OffsetTableChunk(const std::string& tag, const std::vector<uint32_t>& offsets,
                       std::optional<uint32_t> count = std::nullopt);
// A chunk with the given raw body bytes.
Chunk RawChunk(const std::string& tag, const std::vector<uint8_t>& body);

// ---------------------------------------------------------------------------
// A whole file: chunks in the order added, the string pool, the FORM frame.
class GameDataFile {
public:
    void Add(Chunk chunk);
    // Places the string pool's chunk here (default: after every other chunk,
    // and only when some string was used or added).
    void AddStringTable();
    // Tag of the string pool's chunk ("STRG").
    void SetStringTableTag(const std::string& tag) { strings_tag_ = tag; }
    StringPool& Strings() { return pool_; }
    // Writes this value in the FORM length field instead of (size - 8).
    void SetFormLength(uint32_t length) { form_length_ = length; }

    // Assembles the file: frames every chunk, pools every string used, resolves
    // every reference. Throws WriteError on unresolved or duplicate labels.
    std::vector<uint8_t> Build() const;
    // Build() and write to `path` (through a temporary file renamed over it, so an
    // existing file survives a failed write); throws WriteError on failure, and
    // when `path` exists and is not a regular file (it is left as it was).
    void WriteTo(const std::string& path) const;

private:
    std::vector<Chunk> chunks_;
    std::optional<size_t> strings_at_; // index in chunks_ before which the pool goes
    std::string strings_tag_ = "STRG";
    StringPool pool_;
    std::optional<uint32_t> form_length_;
};

// ---------------------------------------------------------------------------
// The debug file (same container): "DBGI" {u32 n, n s32 record indices,
// u32 m, m record offsets (0 for nullopt); record = u32 count + words},
// "INST" {u32 count, name offsets}, "SCPT" {u32 count, per code index the
// offset of a record whose first word is the offset of the source text}.
// Its strings go into a pool chunk tagged "STRG" at the end.
struct DebugInfo {
    std::vector<int32_t> code_to_record;
    std::vector<std::optional<std::vector<uint32_t>>> records;
    std::vector<std::string> instance_names;
    std::vector<std::optional<std::string>> sources; // per code index
};
GameDataFile DebugFile(const DebugInfo& d);

} // namespace datafile
