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
//   "code":         [{"name", "bytecode" (hex), "locals", "args", "flags", "parent",
//                   "offset_in_parent"}]
//   "global_scripts", "game_end_scripts": [code index, ...]
//   "features":     [name or null, ...]
//   "scripts":      [{"name", "code_index"} or {"name", "source"} or null, ...]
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
//   "tags":         {"version", "texts": [...], "assets": [{"type", "index", "tags"}]}
//   "chunks":       raw extra chunks, written last: [{"tag", "hex", "length"}]
// "first_ref" is a label name or {"label", "addend"}; code bytecode is labelled
// "code:<name>". Chunks are written in this order: GEN8, OPTN, LANG, SCPT, GLOB,
// OBJT, TPAG, CODE, VARI, FUNC, STRG, TXTR, GMEN, FEAT, TAGS, then the raw ones.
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
// an unwritable output (the output is then not left half-written).
int RunCommandLine(int argc, char** argv);

} // namespace datafile
