// JSON descriptions of game data files and the mkgamedata command line.
//
// A description is one JSON object; every key is optional and unknown keys are
// refused (so a misspelt field is reported, not silently dropped):
//   "header":       Header fields by name ("tag", "debug", "version", "name", "config",
//                   "last_instance_id", "last_tile_id", "game_id", "guid" (32 hex digits),
//                   "project", "generation", "width", "height", "screen_flags", "crc",
//                   "md5" (32 hex digits), "build_time", "display_name",
//                   "function_classifications", "store_app_id", "debugger_port",
//                   "room_order", "game_speed"). The header's version also selects the
//                   layout of the other chunks (default 15). Absent: no header chunk.
//   "strings":      texts pooled first, so they take string-table indices 0, 1, ...
//   "variables":    {"globals", "instances", "max_locals", "list": [{"name", "scope", "id",
//                   "ref_count", "first_ref"}]}
//   "functions":    {"list": [{"name", "ref_count", "first_ref"}], "locals": [{"name", "locals"}]}
//   "code":         [{"name", "bytecode" (hex) or "asm" (bytecode text, bytecode_text.h),
//                   "locals", "args", "flags", "parent", "offset_in_parent" (a number, or
//                   a label of the parent's "asm")}]. The variables and functions that
//                   "asm" names by reference get VARI and FUNC records (after those of
//                   "variables" and "functions", whose chunks are then written even when
//                   absent; max_locals is then the largest "locals"); its string
//                   constants are pooled after "strings". "asm" needs version 15+.
//   "global_scripts", "game_end_scripts": [code index, ...]
//   "features":     [name or null, ...]
//   "scripts":      [{"name", "code_index"} or {"name", "source"} or null, ...]
//   "shaders":      [null or {"name", "type", "sources": [8 texts or null: vertex and
//                   fragment of four shading languages, the second pair GLSL],
//                   "attributes": [name, ...]}, ...]
//   "effects":      [{"name", "json": definition text}, ...] (chunk "FEDS")
//   "paths":        [null or {"name", "kind", "closed", "precision", "points": [{"x", "y",
//                   "speed"}]}, ...]
//   "fonts":        [null or {"name", "face", "size", "bold", "italic", "range", "last",
//                   "entry", "xscale", "yscale", "ascender_offset", "baseline_offset",
//                   "glyphs": [{"char", "x", "y", "w", "h", "shift", "offset",
//                   "kerning": [{"other", "amount"}]}]}, ...]
//   "objects":      [null or {"name", "sprite", "visible", "managed", "solid", "depth",
//                   "persistent", "parent", "mask", "physics", "sensor", "shape", "density",
//                   "restitution", "group", "linear_damping", "angular_damping", "friction",
//                   "awake", "kinematic", "vertices": [[x, y], ...], "event_type_count",
//                   "events": [{"type", "number", "code_index"}]}, ...]
//   "options":      {"layout": "flags" | "words", "marker", "layout_version", "flags":
//                   integer or [flag names], "scale", "window_color", "vsync", "priority",
//                   "loading_image" (a label), "load_alpha", "constants": {name: value}}
//   "languages":    {"ids": [...], "languages": [{"name", "region", "texts": [...]}]}
//   "texture_pages": [{"flags", "mip_levels", "width", "height", "group_index",
//                   "data" (hex) or "data_file" (path relative to the description),
//                   "external"}]
//   "texture_page_entries": [{"x", "y", "w", "h", "xoff", "yoff", "cropw", "croph",
//                   "ow", "oh", "page", "label"}]
//   "sprites":      [null or {"name", "width", "height", "x_origin", "y_origin", "bbox_left",
//                   "bbox_right", "bbox_top", "bbox_bottom", "bbox_mode" ("automatic" | "full" |
//                   "manual" or a number), "collision_kind" ("rectangle" | "precise" |
//                   "rotated_rectangle" or a number), "transparent", "smooth", "preload",
//                   "frames": [ENTRY], "masks": [MASK], "count_at_60", "extended", "version",
//                   "kind", "playback_speed", "playback_speed_type", "sequence": {"name",
//                   "x_origin", "y_origin"}, "nine_slice": {"left", "top", "right", "bottom",
//                   "enabled", "tile_modes": [left, top, right, bottom, centre; each "stretch" |
//                   "repeat" | "mirror" | "single" | "hide" or a number]}, "vector_format",
//                   "vector_entries": [ENTRY], "vector_data" (hex), "skeleton_version",
//                   "skeleton_json", "skeleton_atlas", "skeleton_textures": [{"width",
//                   "height", "data" (hex)}] (or all four as "skeleton": {"version", "json"
//                   (text or a JSON value), "atlas", "textures": [{"width", "height", "data"
//                   (hex) or "fill" (hex RRGGBBAA, a one-colour PNG)}]}; both texts are plain
//                   and written scrambled), "raw_body" (hex)}]; the record layouts are
//                   SpritesChunk's (writer.h). A field the record's layout has no room for is
//                   refused. An extended bitmap's frame list, the playback fields and the
//                   sequence and nine-slice blocks need a header that marks the newer
//                   runtime (generation 2 or more; below version 8, two or more rooms in
//                   room_order), as the runner reads it. Objects name sprites by index.
//   "backgrounds":  [null or {"name", "transparent", "smooth", "preload", "entry": ENTRY,
//                   "tileset_version", "tile_width", "tile_height", "border_x", "border_y",
//                   "columns", "frames_per_tile", "tile_count", "frame_length", "tile_ids":
//                   [numbers]}]; the record is BackgroundsChunk's (writer.h).
//     ENTRY:        a "texture_page_entries" label, an index into that list (an unlabelled
//                   entry is then labelled "tpag:<index>"), or null (offset 0)
//     MASK:         hex, or one text per pixel row of "width" characters, '#' solid and '.'
//                   clear; either way (width + 7) / 8 bytes a row and "height" rows
//   "tags":         {"version", "texts": [...], "assets": [{"type", "index", "tags"}]}
//   "rooms":        [null or {"name", "caption", "width", "height", "speed", "persistent",
//                   "colour", "show_colour", "creation_code", "flags" (names "enable_views",
//                   "clear_view_background", "keep_display_buffer", or an integer below
//                   0x10000), "layout" ("legacy" | "layers" | "sequences", the default),
//                   "backgrounds": [{"visible", "foreground", "index", "x", "y", "htiled",
//                   "vtiled", "hspeed", "vspeed", "stretch"}] (absent: eight default ones),
//                   "views": [{"visible", "x", "y", "w", "h", "port_x", "port_y", "port_w",
//                   "port_h", "hborder", "vborder", "hspeed", "vspeed", "object"}] (absent:
//                   eight), "instances": [{"x", "y", "object", "id", "creation_code",
//                   "xscale", "yscale", "image_speed", "image_index", "colour", "angle",
//                   "precreate_code"}], "tiles": [TILE], "physics", "gravity_x",
//                   "gravity_y", "pix_to_meters", "layers": [LAYER], "sequences": [index]}]
//     TILE:         {"x", "y", "background", "left", "top", "width", "height", "depth", "id",
//                   "xscale", "yscale", "colour"}
//     LAYER:        {"name", "id", "type" ("background" | "instances" | "assets" | "tilemap" |
//                   "effect" or a number), "depth", "xoffset", "yoffset", "hspeed", "vspeed",
//                   "visible", "effect_enabled", "effect_type", "params": [{"type", "name",
//                   "value"}], then the type's data: "background": {"visible", "foreground",
//                   "sprite", "htiled", "vtiled", "stretch", "colour", "image_index",
//                   "image_speed", "speed_type"}; "instances": [instance id]; "tiles":
//                   [TILE], "sprites" and "sequences": [{"name", "index", "x", "y", "xscale",
//                   "yscale", "colour", "speed", "speed_type", "frame", "angle"}];
//                   "tilemap": {"tileset", "width", "height", "cells": [cell word]}}
//   "chunks":       raw extra chunks, written last: [{"tag", "hex", "length"}]
// "first_ref" is a label name or {"label", "addend"}; code bytecode is labelled
// "code:<name>". Chunks are written in this order: GEN8, OPTN, LANG, SCPT, GLOB,
// OBJT, TPAG, CODE, VARI, FUNC, STRG, TXTR, SPRT, GMEN, FEAT, TAGS, ROOM, then the raw ones.
//
// A description of the debug file (the game file's ".ovdebug" companion) holds
// the one key "debug": {"code_to_record": [record index], "records": [null or
// [word, ...] or {"asm": text} (the debug-line pairs of its .line directives)],
// "instance_names": [...], "sources": [text or null]}; it is
// written as DBGI, INST and SCPT.
//
// Any thread; no shared state.
#pragma once

#include "tools/datafile/writer.h"

#include <stdexcept>
#include <string>

namespace datafile {

// A description that cannot be read; the message names the field ("objects[2].depth: ...").
class DescriptionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Parses a description. `base_dir` resolves relative "data_file" paths.
// Throws DescriptionError for a bad description and WriteError for data it cannot encode.
GameDataFile FileFromJson(const std::string& json_text, const std::string& base_dir = ".");

// mkgamedata DESCRIPTION.json OUT: writes the file. Returns 0 on success; 1 with a
// message on standard error for bad usage, an unreadable or bad description, or
// an unwritable output (the output is then not left half-written). OUT must be a
// regular file or not exist yet: a device, FIFO, folder or symbolic link there is
// refused and left alone.
int RunCommandLine(int argc, char** argv);

} // namespace datafile
