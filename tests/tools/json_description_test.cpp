// JSON descriptions of rooms and of the debug file against the writer's own
// structures.
#include "tools/datafile/json_description.h"
#include "tools/datafile/writer.h"

#include <gtest/gtest.h>

#include <tuple>

namespace datafile {
namespace {

// Every field away from its default, so a field the description drops or
// routes to the wrong place changes the bytes.
const char kRoomsJson[] = R"({"rooms": [
  {"name": "rm_layers", "caption": "Caption", "width": 800, "height": 600, "speed": 45,
   "persistent": true, "colour": "0x00112233", "show_colour": false, "creation_code": 7,
   "flags": ["enable_views", "keep_display_buffer"], "physics": true,
   "gravity_x": 1.5, "gravity_y": -2, "pix_to_meters": 0.25,
   "instances": [{"x": -3, "y": 4, "object": 2, "id": 100007, "creation_code": 5, "xscale": 2,
                  "yscale": 3, "image_speed": 0.5, "image_index": 6, "colour": 4278190335,
                  "angle": 90, "precreate_code": 8}],
   "layers": [
     {"name": "Back", "id": 11, "type": "background", "depth": 300, "xoffset": 1, "yoffset": 2,
      "hspeed": 3, "vspeed": 4, "visible": false, "effect_enabled": false, "effect_type": "blur",
      "params": [{"type": 1, "name": "g_Colour", "value": "0xFF0000"}, {"type": 0, "name": "g_Colour", "value": "1"}],
      "background": {"visible": false, "foreground": true, "sprite": 9, "htiled": true, "vtiled": true,
                     "stretch": true, "colour": "0x80FFFFFF", "image_index": 2, "image_speed": 0.5,
                     "speed_type": 1}},
     {"name": "Inst", "id": 12, "type": "instances", "depth": 0, "instances": [100007]},
     {"name": "Assets", "id": 13, "type": "assets", "depth": -10,
      "tiles": [{"x": 1, "y": 2, "background": 3, "left": 4, "top": 5, "width": 6, "height": 7,
                 "depth": 8, "id": 10000009, "xscale": 2, "yscale": 3, "colour": "0xFF00FF00"}],
      "sprites": [{"name": "spr", "index": 4, "x": 5, "y": 6, "xscale": 2, "yscale": 3,
                   "colour": "0xFF0000FF", "speed": 2, "speed_type": 1, "frame": 1.5, "angle": 45}],
      "sequences": [{"name": "seq", "index": 1}]},
     {"name": "Map", "id": 14, "type": "tilemap", "depth": 20,
      "tilemap": {"tileset": 2, "width": 2, "height": 1, "cells": [1, "0x10000003"]}},
     {"name": null, "id": 15, "type": "effect", "effect_type": "tint"},
     {"id": 16, "type": 9}],
   "sequences": [3, 1]},
  null,
  {"name": "rm_legacy", "layout": "legacy", "flags": 2,
   "backgrounds": [{"visible": true, "foreground": true, "index": 4, "x": 5, "y": 6, "htiled": false,
                    "vtiled": false, "hspeed": 7, "vspeed": 8, "stretch": true}],
   "views": [{"visible": true, "x": 1, "y": 2, "w": 3, "h": 4, "port_x": 5, "port_y": 6, "port_w": 7,
              "port_h": 8, "hborder": 9, "vborder": 10, "hspeed": 11, "vspeed": 12, "object": 13}],
   "tiles": [{"id": 10000001}]},
  {"name": "rm_layout_layers", "layout": "layers", "layers": [{"id": 1}]}
]})";

std::vector<std::optional<Room>> ExpectedRooms() {
    RoomLayer back;
    std::tie(back.name, back.id, back.type, back.depth) = std::tuple{"Back", 11, kLayerBackground, 300};
    std::tie(back.xoffset, back.yoffset, back.hspeed, back.vspeed) = std::tuple{1.0f, 2.0f, 3.0f, 4.0f};
    std::tie(back.visible, back.effect_enabled, back.effect_type) = std::tuple{false, false, "blur"};
    back.params = {{1, "g_Colour", "0xFF0000"}, {0, "g_Colour", "1"}};
    back.background = LayerBackground{false, true, 9, true, true, true, 0x80FFFFFF, 2.0f, 0.5f, 1};
    RoomLayer inst;
    std::tie(inst.name, inst.id, inst.instances) = std::tuple{"Inst", 12, std::vector<int32_t>{100007}};
    RoomLayer assets;
    std::tie(assets.name, assets.id, assets.type, assets.depth) = std::tuple{"Assets", 13, kLayerAssets, -10};
    assets.tiles = {RoomTile{1, 2, 3, 4, 5, 6, 7, 8, 10000009, 2.0f, 3.0f, 0xFF00FF00}};
    assets.sprites = {LayerAsset{"spr", 4, 5, 6, 2.0f, 3.0f, 0xFF0000FF, 2.0f, 1, 1.5f, 45.0f}};
    assets.sequences = {LayerAsset{"seq", 1}};
    RoomLayer map;
    std::tie(map.name, map.id, map.type, map.depth) = std::tuple{"Map", 14, kLayerTilemap, 20};
    map.tilemap = LayerTilemap{2, 2, 1, {1, 0x10000003}};
    RoomLayer effect, other;
    std::tie(effect.id, effect.type, effect.effect_type) = std::tuple{15, kLayerEffect, "tint"};
    std::tie(other.id, other.type) = std::tuple{16, 9};

    Room a;
    std::tie(a.name, a.caption, a.width, a.height, a.speed) =
        std::tuple{"rm_layers", "Caption", 800, 600, 45};
    std::tie(a.persistent, a.colour, a.show_colour, a.creation_code) =
        std::tuple{true, 0x00112233u, false, 7};
    a.flags = kRoomFlagEnableViews | kRoomFlagKeepDisplayBuffer | kRoomLayoutSequences;
    a.instances = {RoomInstance{-3, 4, 2, 100007, 5, 2.0f, 3.0f, 0.5f, 6, 0xFF0000FF, 90.0f, 8}};
    std::tie(a.physics, a.gravity_x, a.gravity_y, a.pix_to_meters) = std::tuple{true, 1.5f, -2.0f, 0.25f};
    a.layers = {back, inst, assets, map, effect, other};
    a.sequences = {3, 1};

    Room legacy;
    std::tie(legacy.name, legacy.flags) = std::tuple{"rm_legacy", kRoomFlagClearViewBackground};
    legacy.backgrounds = {RoomBackground{true, true, 4, 5, 6, false, false, 7, 8, true}};
    legacy.views = {RoomView{true, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}};
    legacy.tiles = {RoomTile{}};
    legacy.tiles[0].id = 10000001;

    Room withLayers;
    std::tie(withLayers.name, withLayers.flags) = std::tuple{"rm_layout_layers", kRoomLayoutLayers};
    withLayers.layers = {RoomLayer{}};
    withLayers.layers[0].id = 1;
    return {a, std::nullopt, legacy, withLayers};
}

TEST(JsonDescription, RoomsMatchTheWriterStructures) {
    GameDataFile expected;
    expected.AddStringTable(); // a description places the string table before its rooms
    expected.Add(RoomsChunk(ExpectedRooms()));
    EXPECT_EQ(FileFromJson(kRoomsJson).Build(), expected.Build());
}

// Every record form, fields away from their defaults; frames by label, by
// index (which labels the entry) and null.
const char kSpritesJson[] = R"({"header": {},
  "texture_page_entries": [{"x": 1, "label": "a"}, {"x": 2}],
  "sprites": [
    {"name": "spr_plain", "width": 9, "height": 2, "x_origin": 3, "y_origin": 4, "bbox_left": 1,
     "bbox_right": 8, "bbox_top": 0, "bbox_bottom": 1, "bbox_mode": "manual", "collision_kind": "precise",
     "transparent": false, "smooth": true, "preload": false, "frames": ["a", 1, null],
     "masks": ["ff80 0000", ["#.......#", "........."]]},
    null,
    {"name": "spr_counted", "count_at_60": true, "bbox_mode": 1, "collision_kind": "rotated_rectangle",
     "frames": [0]},
    {"name": "spr_ext", "width": 1, "height": 1, "extended": true, "version": 3, "kind": 0,
     "playback_speed": 12.5, "playback_speed_type": 1, "frames": [1], "masks": [["#"]],
     "sequence": {"name": "s", "x_origin": 5, "y_origin": 6},
     "nine_slice": {"left": 1, "top": 2, "right": 3, "bottom": 4, "enabled": false,
                    "tile_modes": ["stretch", "repeat", "mirror", "single", 4]}},
    {"name": "spr_vec", "extended": true, "kind": 1, "vector_format": 8, "vector_entries": ["a"],
     "vector_data": "01020304"},
    {"name": "spr_skel", "extended": true, "version": 1, "kind": 2, "skeleton_version": 2,
     "skeleton_json": "{}", "skeleton_atlas": "atlas",
     "skeleton_textures": [{"width": 2, "height": 3, "data": "aabb"}]},
    {"name": null, "extended": true, "kind": 7, "raw_body": "0a0b"}
  ]})";

TEST(JsonDescription, PathsMatchTheWriterStructures) {
    const char json[] = R"({"paths": [
      {"name": "pth_a", "kind": 1, "closed": false, "precision": 6,
       "points": [{"x": 1, "y": 2, "speed": 50}, {"x": -3.5, "y": 4}]},
      null,
      {"name": "pth_b"}]})";
    Path a{"pth_a", 1, false, 6, {{1, 2, 50}, {-3.5f, 4, 100}}};
    Path b;
    b.name = "pth_b";
    GameDataFile expected;
    expected.Add(PathsChunk({a, std::nullopt, b}));
    EXPECT_EQ(FileFromJson(json).Build(), expected.Build());
}

TEST(JsonDescription, FontsMatchTheWriterStructures) {
    const char json[] = R"({"header": {"version": 16}, "fonts": [
      {"name": "fnt_a", "face": "Sans", "size": -9, "bold": true, "range": 33816641, "last": 90,
       "xscale": 2, "glyphs": [{"char": 65, "w": 7, "h": 11, "shift": 7},
                               {"char": 86, "x": 8, "shift": 7, "kerning": [{"other": 65, "amount": -1}]}]},
      null,
      {"name": "fnt_b", "face": null}]})";
    Font a;
    a.name = "fnt_a";
    a.face = "Sans";
    a.size = -9;
    a.bold = true;
    a.range = 0x02040041;
    a.last = 90;
    a.xscale = 2;
    a.glyphs = {{65, 0, 0, 7, 11, 7, 0, {}}, {86, 8, 0, 0, 0, 7, 0, {{65, -1}}}};
    Font b;
    b.name = "fnt_b";
    Header h;
    h.version = 16;
    GameDataFile expected;
    expected.Add(HeaderChunk(h));
    expected.Add(FontsChunk({a, std::nullopt, b}, 16));
    EXPECT_EQ(FileFromJson(json).Build(), expected.Build());
}

TEST(JsonDescription, SpritesMatchTheWriterStructures) {
    Sprite plain;
    std::tie(plain.name, plain.width, plain.height, plain.x_origin, plain.y_origin) =
        std::tuple{"spr_plain", 9, 2, 3, 4};
    std::tie(plain.bbox_left, plain.bbox_right, plain.bbox_top, plain.bbox_bottom) = std::tuple{1, 8, 0, 1};
    std::tie(plain.bbox_mode, plain.collision_kind) = std::tuple{2, 1};
    std::tie(plain.transparent, plain.smooth, plain.preload) = std::tuple{false, true, false};
    plain.frames = {"a", "tpag:1", ""};
    plain.masks = {{0xFF, 0x80, 0, 0}, {0x80, 0x80, 0, 0}};
    Sprite counted;
    std::tie(counted.name, counted.count_at_60, counted.bbox_mode, counted.collision_kind) =
        std::tuple{"spr_counted", true, 1, 2};
    counted.frames = {"a"};
    Sprite ext;
    std::tie(ext.name, ext.extended, ext.playback_speed, ext.playback_speed_type) =
        std::tuple{"spr_ext", true, 12.5f, 1};
    ext.frames = {"tpag:1"};
    ext.masks = {{0x80}};
    ext.sequence = SpriteSequence{"s", 5, 6};
    ext.nine_slice = SpriteNineSlice{1, 2, 3, 4, false, {0, 1, 2, 3, 4}};
    Sprite vec;
    std::tie(vec.name, vec.extended, vec.kind) = std::tuple{"spr_vec", true, 1};
    vec.vector_entries = {"a"};
    vec.vector_data = {1, 2, 3, 4};
    Sprite skel;
    std::tie(skel.name, skel.extended, skel.version, skel.kind, skel.skeleton_version) =
        std::tuple{"spr_skel", true, 1, 2, 2u};
    std::tie(skel.skeleton_json, skel.skeleton_atlas) = std::tuple{"{}", "atlas"};
    skel.skeleton_textures = {SkeletonTexture{2, 3, {0xAA, 0xBB}}};
    Sprite raw;
    std::tie(raw.name, raw.extended, raw.kind) = std::tuple{std::nullopt, true, 7};
    raw.raw_body = {0x0A, 0x0B};

    TexturePageEntry a, b;
    std::tie(a.x, a.label, b.x, b.label) = std::tuple{1, "a", 2, "tpag:1"};
    GameDataFile expected;
    expected.Add(HeaderChunk(Header{}));
    expected.Add(TexturePageEntriesChunk({a, b}));
    expected.AddStringTable();
    expected.Add(SpritesChunk({plain, std::nullopt, counted, ext, vec, skel, raw}, true));
    EXPECT_EQ(FileFromJson(kSpritesJson).Build(), expected.Build());
}

TEST(JsonDescription, SpriteFieldsTheRecordHasNoRoomForAreRefused) {
    const std::pair<const char*, const char*> cases[] = {
        // No header: the runner reads the file as the older runtime's.
        {R"({"sprites": [{"extended": true, "nine_slice": {}}]})", "sprites[0].nine_slice: not written"},
        {R"({"sprites": [{"extended": true, "frames": []}]})", "sprites[0].frames: not written"},
        {R"({"header": {}, "sprites": [{"extended": true, "version": 2, "nine_slice": {}}]})",
         "sprites[0].nine_slice: not written"},
        {R"({"header": {}, "sprites": [{"nine_slice": {}}]})", "sprites[0].nine_slice: not written"},
        {R"({"sprites": [{"extended": true, "count_at_60": true}]})", "sprites[0].count_at_60: not written"},
        {R"({"sprites": [{"kind": 1}]})", "sprites[0].kind: not written"},
        {R"({"sprites": [{"extended": true, "kind": 1, "masks": []}]})", "sprites[0].masks: not written"},
        {R"({"sprites": [{"extended": true, "kind": 1, "vector_format": 7, "vector_entries": []}]})",
         "sprites[0].vector_entries: not written"},
        {R"({"sprites": [{"extended": true, "kind": 0, "raw_body": ""}]})",
         "sprites[0].raw_body: not written"},
    };
    for (const auto& [json, message] : cases) {
        SCOPED_TRACE(json);
        try {
            FileFromJson(json);
            ADD_FAILURE() << "accepted";
        } catch (const DescriptionError& e) {
            EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
        }
    }
}

TEST(JsonDescription, DebugFileMatchesTheWriterStructures) {
    DebugInfo d;
    d.code_to_record = {1, -1, 0};
    d.records = {std::nullopt, std::vector<uint32_t>{7, 0xFFFFFFFF}};
    d.instance_names = {"inst_1", "inst_2"};
    d.sources = {std::string("x = 1;"), std::nullopt};
    const char json[] = R"({"debug": {"code_to_record": [1, -1, 0], "records": [null, [7, 4294967295]],
        "instance_names": ["inst_1", "inst_2"], "sources": ["x = 1;", null]}})";
    EXPECT_EQ(FileFromJson(json).Build(), DebugFile(d).Build());
}

} // namespace
} // namespace datafile
