// JSON description reader (json-c) and the mkgamedata command line.
#include "tools/datafile/json_description.h"

#include "tools/datafile/bytecode_text.h"
#include "tools/datafile/image_encoders.h"

#include <json-c/json.h>
#include <png.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <limits>
#include <memory>
#include <sstream>
#include <variant>

namespace datafile {

namespace {

[[noreturn]] void Fail(const std::string& path, const std::string& what) {
    throw DescriptionError((path.empty() ? std::string("description") : path) + ": " + what);
}

// A JSON value together with its path in the description, for messages.
struct Node {
    json_object* obj;
    std::string path;

    bool IsNull() const { return obj == nullptr || json_object_get_type(obj) == json_type_null; }
    json_type Type() const { return obj ? json_object_get_type(obj) : json_type_null; }

    // For an object: refuses keys for which known(key) is false.
    template <typename Known> void ExpectKeys(Known&& known) const {
        if (Type() != json_type_object) Fail(path, "expected an object");
        json_object_object_foreach(obj, key, value) {
            (void)value;
            if (!known(std::string(key))) Fail(Child(key), "unknown field");
        }
    }
    // For an object: refuses keys outside `allowed`.
    void ExpectObject(std::initializer_list<const char*> allowed) const {
        ExpectKeys([&](const std::string& key) {
            for (const char* a : allowed)
                if (key == a) return true;
            return false;
        });
    }
    std::string Child(const std::string& key) const { return path.empty() ? key : path + "." + key; }
    bool Has(const char* key) const {
        json_object* v = nullptr;
        return json_object_object_get_ex(obj, key, &v);
    }
    Node Get(const char* key) const {
        json_object* v = nullptr;
        json_object_object_get_ex(obj, key, &v);
        return {v, Child(key)};
    }
    size_t Size() const {
        if (Type() != json_type_array) Fail(path, "expected an array");
        return json_object_array_length(obj);
    }
    Node At(size_t i) const {
        return {json_object_array_get_idx(obj, i), path + "[" + std::to_string(i) + "]"};
    }
};

// Integers: JSON integers, or strings "0x..." for wide masks. Range-checked.
int64_t IntValue(const Node& n, int64_t lo, int64_t hi) {
    if (n.Type() == json_type_string) {
        const char* s = json_object_get_string(n.obj);
        char* end = nullptr;
        errno = 0;
        unsigned long long v = std::strtoull(s, &end, 0);
        if (errno != 0 || end == s || *end != '\0' || s[0] == '-') Fail(n.path, "expected an integer");
        if (v > static_cast<unsigned long long>(hi)) Fail(n.path, "integer out of range");
        return static_cast<int64_t>(v);
    }
    if (n.Type() != json_type_int) Fail(n.path, "expected an integer");
    const char* text = json_object_to_json_string_ext(n.obj, JSON_C_TO_STRING_PLAIN);
    if (text[0] == '-') {
        errno = 0;
        int64_t v = json_object_get_int64(n.obj);
        if (errno != 0 || v < lo || v > hi) Fail(n.path, "integer out of range");
        return v;
    }
    errno = 0;
    uint64_t v = json_object_get_uint64(n.obj);
    if (errno != 0 || v > static_cast<uint64_t>(hi)) Fail(n.path, "integer out of range");
    if (static_cast<int64_t>(v) < lo) Fail(n.path, "integer out of range");
    return static_cast<int64_t>(v);
}

template <typename T> void ReadInt(const Node& parent, const char* key, T& out) {
    if (!parent.Has(key)) return;
    constexpr int64_t lo = std::numeric_limits<T>::min();
    // u64 fields take their full range through the unsigned path below.
    constexpr int64_t hi = sizeof(T) >= 8 ? std::numeric_limits<int64_t>::max()
                                          : static_cast<int64_t>(std::numeric_limits<T>::max());
    out = static_cast<T>(IntValue(parent.Get(key), lo, hi));
}

void ReadU64(const Node& parent, const char* key, uint64_t& out) {
    if (!parent.Has(key)) return;
    Node n = parent.Get(key);
    if (n.Type() == json_type_string) {
        const char* s = json_object_get_string(n.obj);
        char* end = nullptr;
        errno = 0;
        unsigned long long v = std::strtoull(s, &end, 0);
        if (errno != 0 || end == s || *end != '\0' || s[0] == '-') Fail(n.path, "expected an integer");
        out = v;
        return;
    }
    if (n.Type() != json_type_int) Fail(n.path, "expected an integer");
    if (json_object_to_json_string_ext(n.obj, JSON_C_TO_STRING_PLAIN)[0] == '-')
        Fail(n.path, "must not be negative");
    errno = 0;
    out = json_object_get_uint64(n.obj);
    if (errno != 0) Fail(n.path, "integer out of range");
}

void ReadBool(const Node& parent, const char* key, bool& out) {
    if (!parent.Has(key)) return;
    Node n = parent.Get(key);
    if (n.Type() != json_type_boolean) Fail(n.path, "expected true or false");
    out = json_object_get_boolean(n.obj);
}

void ReadFloat(const Node& parent, const char* key, float& out) {
    if (!parent.Has(key)) return;
    Node n = parent.Get(key);
    if (n.Type() != json_type_double && n.Type() != json_type_int) Fail(n.path, "expected a number");
    out = static_cast<float>(json_object_get_double(n.obj));
}

std::string StringValue(const Node& n) {
    if (n.Type() != json_type_string) Fail(n.path, "expected a string");
    return std::string(json_object_get_string(n.obj), json_object_get_string_len(n.obj));
}

void ReadString(const Node& parent, const char* key, std::string& out) {
    if (parent.Has(key)) out = StringValue(parent.Get(key));
}

// Absent: keeps the default; null: none (offset 0); string: that text.
void ReadOptString(const Node& parent, const char* key, std::optional<std::string>& out) {
    if (!parent.Has(key)) return;
    Node n = parent.Get(key);
    if (n.IsNull())
        out.reset();
    else
        out = StringValue(n);
}

std::optional<std::string> OptStringValue(const Node& n) {
    if (n.IsNull()) return std::nullopt;
    return StringValue(n);
}

std::vector<uint8_t> HexValue(const Node& n) {
    std::string s = StringValue(n);
    std::vector<uint8_t> out;
    std::string digits;
    for (char ch : s)
        if (ch != ' ' && ch != '\n' && ch != '\t') digits += ch;
    if (digits.size() % 2 != 0) Fail(n.path, "hex text has an odd number of digits");
    for (size_t i = 0; i < digits.size(); i += 2) {
        char pair[3] = {digits[i], digits[i + 1], 0};
        char* end = nullptr;
        unsigned long v = std::strtoul(pair, &end, 16);
        if (end != pair + 2) Fail(n.path, "not a hex digit in \"" + std::string(pair) + "\"");
        out.push_back(static_cast<uint8_t>(v));
    }
    return out;
}

void ReadHex16(const Node& parent, const char* key, std::array<uint8_t, 16>& out) {
    if (!parent.Has(key)) return;
    Node n = parent.Get(key);
    std::vector<uint8_t> v = HexValue(n);
    if (v.size() != 16) Fail(n.path, "expected 32 hex digits");
    std::copy(v.begin(), v.end(), out.begin());
}

template <typename T, typename F> std::vector<T> ReadArray(const Node& n, F each) {
    std::vector<T> out;
    size_t count = n.Size();
    for (size_t i = 0; i < count; ++i)
        out.push_back(each(n.At(i)));
    return out;
}

std::vector<int32_t> IntArray(const Node& n) {
    return ReadArray<int32_t>(n, [](const Node& e) {
        return static_cast<int32_t>(
            IntValue(e, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
    });
}

Ref RefValue(const Node& n) {
    if (n.IsNull()) return {};
    if (n.Type() == json_type_string) return {StringValue(n), 0};
    n.ExpectObject({"label", "addend"});
    Ref r;
    ReadString(n, "label", r.label);
    if (r.label.empty()) Fail(n.Child("label"), "a label name is required");
    ReadInt(n, "addend", r.addend);
    return r;
}

Header ReadHeader(const Node& n) {
    n.ExpectObject({"tag",
                    "debug",
                    "version",
                    "name",
                    "config",
                    "last_instance_id",
                    "last_tile_id",
                    "game_id",
                    "guid",
                    "project",
                    "generation",
                    "width",
                    "height",
                    "screen_flags",
                    "crc",
                    "md5",
                    "build_time",
                    "display_name",
                    "function_classifications",
                    "store_app_id",
                    "debugger_port",
                    "room_order",
                    "game_speed"});
    Header h;
    ReadString(n, "tag", h.tag);
    if (h.tag.size() != 4) Fail(n.Child("tag"), "a chunk tag has 4 characters");
    ReadInt(n, "debug", h.debug);
    ReadInt(n, "version", h.version);
    ReadOptString(n, "name", h.name);
    ReadOptString(n, "config", h.config);
    ReadInt(n, "last_instance_id", h.last_instance_id);
    ReadInt(n, "last_tile_id", h.last_tile_id);
    ReadInt(n, "game_id", h.game_id);
    ReadHex16(n, "guid", h.guid);
    ReadOptString(n, "project", h.project);
    ReadInt(n, "generation", h.generation);
    ReadInt(n, "width", h.width);
    ReadInt(n, "height", h.height);
    ReadInt(n, "screen_flags", h.screen_flags);
    ReadInt(n, "crc", h.crc);
    ReadHex16(n, "md5", h.md5);
    ReadInt(n, "build_time", h.build_time);
    ReadOptString(n, "display_name", h.display_name);
    ReadU64(n, "function_classifications", h.function_classifications);
    ReadInt(n, "store_app_id", h.store_app_id);
    ReadInt(n, "debugger_port", h.debugger_port);
    if (n.Has("room_order")) h.room_order = IntArray(n.Get("room_order"));
    ReadFloat(n, "game_speed", h.game_speed);
    return h;
}

Variables ReadVariables(const Node& n) {
    n.ExpectObject({"globals", "instances", "max_locals", "list"});
    Variables v;
    ReadInt(n, "globals", v.globals);
    ReadInt(n, "instances", v.instances);
    ReadInt(n, "max_locals", v.max_locals);
    if (n.Has("list"))
        v.vars = ReadArray<Variable>(n.Get("list"), [](const Node& e) {
            e.ExpectObject({"name", "scope", "id", "ref_count", "first_ref"});
            Variable var;
            if (!e.Has("name")) Fail(e.Child("name"), "required");
            ReadString(e, "name", var.name);
            ReadInt(e, "scope", var.scope);
            ReadInt(e, "id", var.id);
            ReadInt(e, "ref_count", var.ref_count);
            if (e.Has("first_ref")) var.first_ref = RefValue(e.Get("first_ref"));
            return var;
        });
    return v;
}

Functions ReadFunctions(const Node& n) {
    n.ExpectObject({"list", "locals"});
    Functions f;
    if (n.Has("list"))
        f.funcs = ReadArray<Function>(n.Get("list"), [](const Node& e) {
            e.ExpectObject({"name", "ref_count", "first_ref"});
            Function fn;
            if (!e.Has("name")) Fail(e.Child("name"), "required");
            ReadString(e, "name", fn.name);
            ReadInt(e, "ref_count", fn.ref_count);
            if (e.Has("first_ref")) fn.first_ref = RefValue(e.Get("first_ref"));
            return fn;
        });
    if (n.Has("locals"))
        f.locals = ReadArray<CodeLocals>(n.Get("locals"), [](const Node& e) {
            e.ExpectObject({"name", "locals"});
            CodeLocals cl;
            ReadString(e, "name", cl.name);
            if (e.Has("locals")) cl.locals = ReadArray<std::string>(e.Get("locals"), StringValue);
            return cl;
        });
    return f;
}

// A code entry and, for "asm", its assembled block; an "offset_in_parent"
// given as a label is resolved once every block is assembled.
struct CodeItem {
    CodeEntry entry;
    std::optional<bytecode::Program> program;
    std::string parent_label;
    std::string path;
};

CodeItem ReadCode(const Node& e, StringPool& strings) {
    e.ExpectObject({"name", "bytecode", "asm", "locals", "args", "flags", "parent", "offset_in_parent"});
    CodeItem item;
    item.path = e.path;
    CodeEntry& c = item.entry;
    if (!e.Has("name")) Fail(e.Child("name"), "required");
    ReadString(e, "name", c.name);
    if (e.Has("bytecode") && e.Has("asm")) Fail(e.Child("asm"), "not allowed beside \"bytecode\"");
    if (e.Has("bytecode")) c.bytecode = HexValue(e.Get("bytecode"));
    if (e.Has("asm")) {
        try {
            item.program = bytecode::AssembleText(StringValue(e.Get("asm")), &strings);
        } catch (const WriteError& err) {
            Fail(e.Child("asm"), err.what());
        }
    }
    ReadInt(e, "locals", c.locals);
    ReadInt(e, "args", c.args);
    if (c.args > 0x1FFF) Fail(e.Child("args"), "at most 8191");
    ReadInt(e, "flags", c.flags);
    if (c.flags > 7) Fail(e.Child("flags"), "at most 7");
    ReadString(e, "parent", c.parent);
    if (e.Has("offset_in_parent") && e.Get("offset_in_parent").Type() == json_type_string)
        item.parent_label = StringValue(e.Get("offset_in_parent"));
    else
        ReadInt(e, "offset_in_parent", c.offset_in_parent);
    return item;
}

// The CODE chunk of the description's entries, with the references of the
// assembled ones chained into `vars` and `funcs`.
Chunk CodeFromItems(std::vector<CodeItem>& items, int version, Variables& vars, Functions& funcs) {
    std::vector<CodeEntry> entries;
    std::vector<const bytecode::Program*> programs;
    for (CodeItem& item : items) {
        if (!item.parent_label.empty()) {
            const CodeItem* parent = nullptr;
            for (const CodeItem& p : items)
                if (p.entry.name == item.entry.parent && p.program) parent = &p;
            if (!parent)
                Fail(item.path + ".offset_in_parent", "a label needs a parent entry written as \"asm\"");
            try {
                item.entry.offset_in_parent = parent->program->Label(item.parent_label);
            } catch (const WriteError& err) {
                Fail(item.path + ".offset_in_parent", err.what());
            }
        }
        entries.push_back(item.entry);
        programs.push_back(item.program ? &*item.program : nullptr);
    }
    return LinkCode(std::move(entries), programs, version, vars, funcs);
}

std::optional<Script> ReadScript(const Node& e) {
    if (e.IsNull()) return std::nullopt;
    e.ExpectObject({"name", "code_index", "source"});
    Script s;
    if (!e.Has("name")) Fail(e.Child("name"), "required");
    ReadString(e, "name", s.name);
    ReadInt(e, "code_index", s.code_index);
    if (e.Has("source")) s.source = StringValue(e.Get("source"));
    return s;
}

std::optional<ShaderEntry> ReadShader(const Node& e) {
    if (e.IsNull()) return std::nullopt;
    e.ExpectObject({"name", "type", "sources", "attributes"});
    ShaderEntry s;
    ReadOptString(e, "name", s.name);
    ReadInt(e, "type", s.type);
    if (e.Has("sources")) {
        const auto sources = ReadArray<std::optional<std::string>>(e.Get("sources"), OptStringValue);
        if (sources.size() > s.sources.size()) Fail(e.Child("sources"), "at most 8 sources");
        std::copy(sources.begin(), sources.end(), s.sources.begin());
    }
    if (e.Has("attributes"))
        s.attributes = ReadArray<std::optional<std::string>>(e.Get("attributes"), OptStringValue);
    return s;
}

PathPoint ReadPathPoint(const Node& e) {
    e.ExpectObject({"x", "y", "speed"});
    PathPoint p;
    ReadFloat(e, "x", p.x);
    ReadFloat(e, "y", p.y);
    ReadFloat(e, "speed", p.speed);
    return p;
}

std::optional<Path> ReadPath(const Node& e) {
    if (e.IsNull()) return std::nullopt;
    e.ExpectObject({"name", "kind", "closed", "precision", "points"});
    Path p;
    if (!e.Has("name")) Fail(e.Child("name"), "required");
    ReadString(e, "name", p.name);
    ReadInt(e, "kind", p.kind);
    ReadBool(e, "closed", p.closed);
    ReadInt(e, "precision", p.precision);
    if (e.Has("points")) p.points = ReadArray<PathPoint>(e.Get("points"), ReadPathPoint);
    return p;
}

FontGlyph ReadFontGlyph(const Node& e) {
    e.ExpectObject({"char", "x", "y", "w", "h", "shift", "offset", "kerning"});
    FontGlyph g;
    ReadInt(e, "char", g.ch);
    ReadInt(e, "x", g.x);
    ReadInt(e, "y", g.y);
    ReadInt(e, "w", g.w);
    ReadInt(e, "h", g.h);
    ReadInt(e, "shift", g.shift);
    ReadInt(e, "offset", g.offset);
    if (e.Has("kerning"))
        g.kerning = ReadArray<FontKerning>(e.Get("kerning"), [](const Node& k) {
            k.ExpectObject({"other", "amount"});
            FontKerning pair;
            ReadInt(k, "other", pair.other);
            ReadInt(k, "amount", pair.amount);
            return pair;
        });
    return g;
}

std::optional<Font> ReadFont(const Node& e) {
    if (e.IsNull()) return std::nullopt;
    e.ExpectObject({"name", "face", "size", "bold", "italic", "range", "last", "entry", "xscale", "yscale",
                    "ascender_offset", "baseline_offset", "glyphs"});
    Font f;
    ReadOptString(e, "name", f.name);
    ReadOptString(e, "face", f.face);
    ReadFloat(e, "size", f.size);
    ReadBool(e, "bold", f.bold);
    ReadBool(e, "italic", f.italic);
    ReadInt(e, "range", f.range);
    ReadInt(e, "last", f.last);
    ReadString(e, "entry", f.entry);
    ReadFloat(e, "xscale", f.xscale);
    ReadFloat(e, "yscale", f.yscale);
    ReadInt(e, "ascender_offset", f.ascender_offset);
    ReadInt(e, "baseline_offset", f.baseline_offset);
    if (e.Has("glyphs")) f.glyphs = ReadArray<FontGlyph>(e.Get("glyphs"), ReadFontGlyph);
    return f;
}

EffectDefinition ReadEffectDefinition(const Node& e) {
    e.ExpectObject({"name", "json"});
    EffectDefinition d;
    if (!e.Has("name")) Fail(e.Child("name"), "required");
    if (!e.Has("json")) Fail(e.Child("json"), "required");
    ReadString(e, "name", d.name);
    ReadString(e, "json", d.json);
    return d;
}

std::optional<Object> ReadObject(const Node& e) {
    if (e.IsNull()) return std::nullopt;
    e.ExpectObject(
        {"name",       "sprite",      "visible",  "managed",          "solid",           "depth",
         "persistent", "parent",      "mask",     "physics",          "sensor",          "shape",
         "density",    "restitution", "group",    "linear_damping",   "angular_damping", "friction",
         "awake",      "kinematic",   "vertices", "event_type_count", "events"});
    Object o;
    ReadOptString(e, "name", o.name);
    ReadInt(e, "sprite", o.sprite);
    ReadBool(e, "visible", o.visible);
    ReadBool(e, "managed", o.managed);
    ReadBool(e, "solid", o.solid);
    ReadInt(e, "depth", o.depth);
    ReadBool(e, "persistent", o.persistent);
    ReadInt(e, "parent", o.parent);
    ReadInt(e, "mask", o.mask);
    ReadBool(e, "physics", o.physics);
    ReadBool(e, "sensor", o.sensor);
    ReadInt(e, "shape", o.shape);
    ReadFloat(e, "density", o.density);
    ReadFloat(e, "restitution", o.restitution);
    ReadInt(e, "group", o.group);
    ReadFloat(e, "linear_damping", o.linear_damping);
    ReadFloat(e, "angular_damping", o.angular_damping);
    ReadFloat(e, "friction", o.friction);
    ReadBool(e, "awake", o.awake);
    ReadBool(e, "kinematic", o.kinematic);
    if (e.Has("vertices"))
        o.vertices = ReadArray<std::array<float, 2>>(e.Get("vertices"), [](const Node& v) {
            if (v.Size() != 2) Fail(v.path, "expected [x, y]");
            std::array<float, 2> xy{};
            for (size_t i = 0; i < 2; ++i) {
                Node c = v.At(i);
                if (c.Type() != json_type_double && c.Type() != json_type_int)
                    Fail(c.path, "expected a number");
                xy[i] = static_cast<float>(json_object_get_double(c.obj));
            }
            return xy;
        });
    ReadInt(e, "event_type_count", o.event_type_count);
    if (o.event_type_count > 1024) Fail(e.Child("event_type_count"), "at most 1024");
    if (e.Has("events"))
        o.events = ReadArray<Event>(e.Get("events"), [&o](const Node& ev) {
            ev.ExpectObject({"type", "number", "code_index"});
            Event x;
            if (!ev.Has("type")) Fail(ev.Child("type"), "required");
            ReadInt(ev, "type", x.type);
            if (x.type < 0 || static_cast<uint32_t>(x.type) >= o.event_type_count)
                Fail(ev.Child("type"), "must be 0 to " +
                                           std::to_string(static_cast<int64_t>(o.event_type_count) - 1) +
                                           " (one list per type up to event_type_count)");
            ReadInt(ev, "number", x.number);
            ReadInt(ev, "code_index", x.code_index);
            return x;
        });
    return o;
}

struct FlagName {
    const char* name;
    int bit;
};
constexpr FlagName kOptionFlags[] = {
    {"fullscreen", kOptFullscreen},
    {"interpolate", kOptInterpolate},
    {"new_audio", kOptNewAudio},
    {"no_border", kOptNoBorder},
    {"show_cursor", kOptShowCursor},
    {"sizeable", kOptSizeable},
    {"stay_on_top", kOptStayOnTop},
    {"no_buttons", kOptNoButtons},
    {"screen_key", kOptScreenKey},
    {"help_key", kOptHelpKey},
    {"quit_key", kOptQuitKey},
    {"save_key", kOptSaveKey},
    {"screenshot_key", kOptScreenshotKey},
    {"close_esc", kOptCloseEsc},
    {"freeze", kOptFreeze},
    {"show_progress", kOptShowProgress},
    {"load_transparent", kOptLoadTransparent},
    {"scale_progress", kOptScaleProgress},
    {"write_errors", kOptWriteErrors},
    {"abort_errors", kOptAbortErrors},
    {"variable_errors", kOptVariableErrors},
    {"creation_event_order", kOptCreationEventOrder},
    {"front_touch", kOptFrontTouch},
    {"rear_touch", kOptRearTouch},
    {"collision_compat", kOptCollisionCompat},
    {"disable_sandbox", kOptDisableSandbox},
    {"copy_on_write", kOptCopyOnWrite},
};

Options ReadOptions(const Node& n) {
    n.ExpectObject({"layout", "marker", "layout_version", "flags", "scale", "window_color", "vsync",
                    "priority", "loading_image", "load_alpha", "constants"});
    Options o;
    if (n.Has("layout")) {
        std::string layout = StringValue(n.Get("layout"));
        if (layout != "flags" && layout != "words")
            Fail(n.Child("layout"), "expected \"flags\" or \"words\"");
        o.flag_layout = layout == "flags";
    }
    ReadInt(n, "marker", o.marker);
    if (o.flag_layout && o.marker >= 0) Fail(n.Child("marker"), "must be negative in the flag layout");
    ReadInt(n, "layout_version", o.layout_version);
    if (n.Has("flags")) {
        Node f = n.Get("flags");
        if (f.Type() == json_type_array) {
            o.flags = 0;
            for (size_t i = 0; i < f.Size(); ++i) {
                std::string name = StringValue(f.At(i));
                bool found = false;
                for (const FlagName& fn : kOptionFlags)
                    if (name == fn.name) {
                        o.flags |= 1ull << fn.bit;
                        found = true;
                    }
                if (!found) Fail(f.At(i).path, "unknown option flag \"" + name + "\"");
            }
        } else {
            ReadU64(n, "flags", o.flags);
        }
    }
    ReadInt(n, "scale", o.scale);
    ReadInt(n, "window_color", o.window_color);
    ReadInt(n, "vsync", o.vsync);
    ReadInt(n, "priority", o.priority);
    if (n.Has("loading_image")) o.loading_image = RefValue(n.Get("loading_image"));
    ReadInt(n, "load_alpha", o.load_alpha);
    if (n.Has("constants")) {
        Node c = n.Get("constants");
        if (c.Type() != json_type_object) Fail(c.path, "expected an object of name: value");
        json_object_object_foreach(c.obj, key, value) {
            o.constants.emplace_back(key, StringValue(Node{value, c.Child(key)}));
        }
    }
    return o;
}

Languages ReadLanguages(const Node& n) {
    n.ExpectObject({"ids", "languages"});
    Languages l;
    if (n.Has("ids")) l.ids = ReadArray<std::optional<std::string>>(n.Get("ids"), OptStringValue);
    if (n.Has("languages"))
        l.languages = ReadArray<Language>(n.Get("languages"), [&l](const Node& e) {
            e.ExpectObject({"name", "region", "texts"});
            Language lang;
            ReadOptString(e, "name", lang.name);
            ReadOptString(e, "region", lang.region);
            if (e.Has("texts"))
                lang.texts = ReadArray<std::optional<std::string>>(e.Get("texts"), OptStringValue);
            if (lang.texts.size() != l.ids.size())
                Fail(e.Child("texts"), "expected " + std::to_string(l.ids.size()) + " texts, one per id");
            return lang;
        });
    return l;
}

std::vector<uint8_t> ReadFileBytes(const Node& n, const std::string& base_dir) {
    std::string rel = StringValue(n);
    std::string path = !rel.empty() && rel[0] == '/' ? rel : base_dir + "/" + rel;
    std::ifstream in(path, std::ios::binary);
    if (!in) Fail(n.path, "cannot read \"" + path + "\"");
    std::ostringstream s;
    s << in.rdbuf();
    std::string bytes = s.str();
    return {bytes.begin(), bytes.end()};
}

TexturePage ReadTexturePage(const Node& e, const std::string& base_dir) {
    e.ExpectObject(
        {"flags", "mip_levels", "width", "height", "group_index", "data", "data_file", "external"});
    TexturePage p;
    ReadInt(e, "flags", p.flags);
    ReadInt(e, "mip_levels", p.mip_levels);
    ReadInt(e, "width", p.width);
    ReadInt(e, "height", p.height);
    ReadInt(e, "group_index", p.group_index);
    if (e.Has("data") && e.Has("data_file")) Fail(e.path, "give either data or data_file");
    if (e.Has("data")) p.data = HexValue(e.Get("data"));
    if (e.Has("data_file")) p.data = ReadFileBytes(e.Get("data_file"), base_dir);
    ReadBool(e, "external", p.external);
    return p;
}

TexturePageEntry ReadTexturePageEntry(const Node& e) {
    e.ExpectObject({"x", "y", "w", "h", "xoff", "yoff", "cropw", "croph", "ow", "oh", "page", "label"});
    TexturePageEntry t;
    ReadInt(e, "x", t.x);
    ReadInt(e, "y", t.y);
    ReadInt(e, "w", t.w);
    ReadInt(e, "h", t.h);
    ReadInt(e, "xoff", t.xoff);
    ReadInt(e, "yoff", t.yoff);
    ReadInt(e, "cropw", t.cropw);
    ReadInt(e, "croph", t.croph);
    ReadInt(e, "ow", t.ow);
    ReadInt(e, "oh", t.oh);
    ReadInt(e, "page", t.page);
    ReadString(e, "label", t.label);
    return t;
}

Tags ReadTags(const Node& n) {
    n.ExpectObject({"version", "texts", "assets"});
    Tags t;
    ReadInt(n, "version", t.version);
    if (n.Has("texts")) t.texts = ReadArray<std::string>(n.Get("texts"), StringValue);
    if (n.Has("assets"))
        t.assets = ReadArray<TaggedAsset>(n.Get("assets"), [](const Node& e) {
            e.ExpectObject({"type", "index", "tags"});
            TaggedAsset a;
            ReadInt(e, "type", a.type);
            if (a.type < 0 || a.type > 0xFF) Fail(e.Child("type"), "must be 0 to 255");
            ReadInt(e, "index", a.index);
            if (a.index < 0 || a.index > 0xFFFFFF) Fail(e.Child("index"), "must be 0 to 16777215");
            if (e.Has("tags")) a.tags = ReadArray<std::optional<std::string>>(e.Get("tags"), OptStringValue);
            return a;
        });
    return t;
}

Chunk ReadRawChunk(const Node& e) {
    e.ExpectObject({"tag", "hex", "length"});
    std::string tag;
    if (!e.Has("tag")) Fail(e.Child("tag"), "required");
    ReadString(e, "tag", tag);
    if (tag.size() != 4) Fail(e.Child("tag"), "a chunk tag has 4 characters");
    Chunk c{tag, {}};
    if (e.Has("hex")) c.body.Raw(HexValue(e.Get("hex")));
    if (e.Has("length")) {
        uint32_t len = 0;
        ReadInt(e, "length", len);
        c.length_override = len;
    }
    return c;
}

// --- rooms ----------------------------------------------------------------------------

// A scalar field of a record: its key and where its value goes.
struct Field {
    const char* key;
    std::variant<int32_t*, uint32_t*, bool*, float*, std::string*, std::optional<std::string>*> to;
};

void ReadField(const Node& n, const char* key, int32_t* to) {
    ReadInt(n, key, *to);
}
void ReadField(const Node& n, const char* key, uint32_t* to) {
    ReadInt(n, key, *to);
}
void ReadField(const Node& n, const char* key, bool* to) {
    ReadBool(n, key, *to);
}
void ReadField(const Node& n, const char* key, float* to) {
    ReadFloat(n, key, *to);
}
void ReadField(const Node& n, const char* key, std::string* to) {
    ReadString(n, key, *to);
}
void ReadField(const Node& n, const char* key, std::optional<std::string>* to) {
    ReadOptString(n, key, *to);
}

// Reads the scalar fields present; refuses any key that is neither one of
// them nor in `more` (the keys the caller reads itself).
void ReadFields(const Node& n, std::initializer_list<Field> fields,
                std::initializer_list<const char*> more = {}) {
    n.ExpectKeys([&](const std::string& key) {
        for (const Field& f : fields)
            if (key == f.key) return true;
        for (const char* m : more)
            if (key == m) return true;
        return false;
    });
    for (const Field& f : fields)
        std::visit([&](auto* to) { ReadField(n, f.key, to); }, f.to);
}

std::vector<uint32_t> U32Array(const Node& n) {
    return ReadArray<uint32_t>(n, [](const Node& e) {
        return static_cast<uint32_t>(IntValue(e, 0, std::numeric_limits<uint32_t>::max()));
    });
}

// The field of `out` whose JSON key is its member name.
#define F(member) (Field{#member, &out.member})

RoomBackground ReadRoomBackground(const Node& e) {
    RoomBackground out;
    ReadFields(e, {F(visible), F(foreground), F(index), F(x), F(y), F(htiled), F(vtiled), F(hspeed),
                   F(vspeed), F(stretch)});
    return out;
}

RoomView ReadRoomView(const Node& e) {
    RoomView out;
    ReadFields(e, {F(visible), F(x), F(y), F(w), F(h), F(port_x), F(port_y), F(port_w), F(port_h), F(hborder),
                   F(vborder), F(hspeed), F(vspeed), F(object)});
    return out;
}

RoomInstance ReadRoomInstance(const Node& e) {
    RoomInstance out;
    ReadFields(e, {F(x), F(y), F(object), F(id), F(creation_code), F(xscale), F(yscale), F(image_speed),
                   F(image_index), F(colour), F(angle), F(precreate_code)});
    return out;
}

RoomTile ReadRoomTile(const Node& e) {
    RoomTile out;
    ReadFields(e, {F(x), F(y), F(background), F(left), F(top), F(width), F(height), F(depth), F(id),
                   F(xscale), F(yscale), F(colour)});
    return out;
}

LayerAsset ReadLayerAsset(const Node& e) {
    LayerAsset out;
    ReadFields(e, {F(name), F(index), F(x), F(y), F(xscale), F(yscale), F(colour), F(speed), F(speed_type),
                   F(frame), F(angle)});
    return out;
}

LayerBackground ReadLayerBackground(const Node& e) {
    LayerBackground out;
    ReadFields(e, {F(visible), F(foreground), F(sprite), F(htiled), F(vtiled), F(stretch), F(colour),
                   F(image_index), F(image_speed), F(speed_type)});
    return out;
}

LayerTilemap ReadLayerTilemap(const Node& e) {
    LayerTilemap out;
    ReadFields(e, {F(tileset), F(width), F(height)}, {"cells"});
    if (e.Has("cells")) out.cells = U32Array(e.Get("cells"));
    return out;
}

// A number, or one of `names` (a "<what>" otherwise).
int32_t NamedInt(const Node& n, std::initializer_list<std::pair<const char*, int32_t>> names,
                 const std::string& what) {
    if (n.Type() != json_type_string)
        return static_cast<int32_t>(
            IntValue(n, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
    const std::string name = StringValue(n);
    for (const auto& [known, value] : names)
        if (name == known) return value;
    Fail(n.path, "unknown " + what + " \"" + name + "\"");
}

// Name or number; names are those of RoomLayerType.
int32_t ReadLayerType(const Node& n) {
    return NamedInt(n,
                    {{"background", kLayerBackground},
                     {"instances", kLayerInstances},
                     {"assets", kLayerAssets},
                     {"tilemap", kLayerTilemap},
                     {"effect", kLayerEffect}},
                    "layer type");
}

RoomLayer ReadRoomLayer(const Node& e) {
    RoomLayer out;
    ReadFields(e,
               {F(name), F(id), F(depth), F(xoffset), F(yoffset), F(hspeed), F(vspeed), F(visible),
                F(effect_enabled), F(effect_type)},
               {"type", "params", "background", "instances", "tiles", "sprites", "sequences", "tilemap"});
    if (e.Has("type")) out.type = ReadLayerType(e.Get("type"));
    if (e.Has("params"))
        out.params = ReadArray<LayerEffectParam>(e.Get("params"), [](const Node& p) {
            LayerEffectParam out;
            ReadFields(p, {F(type), F(name), F(value)});
            return out;
        });
    if (e.Has("background")) out.background = ReadLayerBackground(e.Get("background"));
    if (e.Has("instances")) out.instances = IntArray(e.Get("instances"));
    if (e.Has("tiles")) out.tiles = ReadArray<RoomTile>(e.Get("tiles"), ReadRoomTile);
    if (e.Has("sprites")) out.sprites = ReadArray<LayerAsset>(e.Get("sprites"), ReadLayerAsset);
    if (e.Has("sequences")) out.sequences = ReadArray<LayerAsset>(e.Get("sequences"), ReadLayerAsset);
    if (e.Has("tilemap")) out.tilemap = ReadLayerTilemap(e.Get("tilemap"));
    return out;
}

// "flags": flag names or an integer below 0x10000; "layout": which trailing
// lists the record has (default: the writer's, sequences).
uint32_t ReadRoomFlags(const Node& e) {
    uint32_t bits = 0;
    if (e.Has("flags")) {
        Node f = e.Get("flags");
        if (f.Type() == json_type_array) {
            const std::pair<const char*, uint32_t> kNames[] = {
                {"enable_views", kRoomFlagEnableViews},
                {"clear_view_background", kRoomFlagClearViewBackground},
                {"keep_display_buffer", kRoomFlagKeepDisplayBuffer}};
            for (size_t i = 0; i < f.Size(); ++i) {
                std::string name = StringValue(f.At(i));
                bool found = false;
                for (const auto& [known, bit] : kNames)
                    if (name == known) {
                        bits |= bit;
                        found = true;
                    }
                if (!found) Fail(f.At(i).path, "unknown room flag \"" + name + "\"");
            }
        } else {
            bits = static_cast<uint32_t>(IntValue(f, 0, 0xFFFF));
        }
    }
    uint32_t layout = Room{}.flags;
    if (e.Has("layout")) {
        std::string name = StringValue(e.Get("layout"));
        if (name == "legacy")
            layout = 0;
        else if (name == "layers")
            layout = kRoomLayoutLayers;
        else if (name == "sequences")
            layout = kRoomLayoutSequences;
        else
            Fail(e.Child("layout"), "expected \"legacy\", \"layers\" or \"sequences\"");
    }
    return bits | layout;
}

std::optional<Room> ReadRoom(const Node& e) {
    if (e.IsNull()) return std::nullopt;
    Room out;
    ReadFields(e,
               {F(name), F(caption), F(width), F(height), F(speed), F(persistent), F(colour), F(show_colour),
                F(creation_code), F(physics), F(gravity_x), F(gravity_y), F(pix_to_meters)},
               {"flags", "layout", "backgrounds", "views", "instances", "tiles", "layers", "sequences"});
    out.flags = ReadRoomFlags(e);
    if (e.Has("backgrounds"))
        out.backgrounds = ReadArray<RoomBackground>(e.Get("backgrounds"), ReadRoomBackground);
    if (e.Has("views")) out.views = ReadArray<RoomView>(e.Get("views"), ReadRoomView);
    if (e.Has("instances")) out.instances = ReadArray<RoomInstance>(e.Get("instances"), ReadRoomInstance);
    if (e.Has("tiles")) out.tiles = ReadArray<RoomTile>(e.Get("tiles"), ReadRoomTile);
    if (e.Has("layers")) out.layers = ReadArray<RoomLayer>(e.Get("layers"), ReadRoomLayer);
    if (e.Has("sequences")) out.sequences = IntArray(e.Get("sequences"));
    return out;
}

// --- sprites ---------------------------------------------------------------------------

// Texture-page entries as sprites name them: a label, an index into
// "texture_page_entries" (an unlabelled entry is given the label
// "tpag:<index>"), or null for offset 0.
class EntryLabels {
public:
    explicit EntryLabels(std::vector<TexturePageEntry>& entries) : entries_(entries) {}

    std::string operator()(const Node& n) const {
        if (n.IsNull()) return {};
        if (n.Type() == json_type_string) return StringValue(n);
        const size_t i = static_cast<size_t>(IntValue(n, 0, std::numeric_limits<int32_t>::max()));
        if (i >= entries_.size())
            Fail(n.path, "no texture_page_entries[" + std::to_string(i) + "] (" +
                             std::to_string(entries_.size()) + " entries)");
        TexturePageEntry& e = entries_[i];
        if (e.label.empty()) e.label = "tpag:" + std::to_string(i);
        return e.label;
    }

private:
    std::vector<TexturePageEntry>& entries_;
};

std::optional<Background> ReadBackground(const Node& e, const EntryLabels& entries) {
    if (e.IsNull()) return std::nullopt;
    e.ExpectObject({"name", "transparent", "smooth", "preload", "entry", "tileset_version", "tile_width",
                    "tile_height", "border_x", "border_y", "columns", "frames_per_tile", "tile_count",
                    "frame_length", "tile_ids"});
    Background g;
    if (!e.Has("name")) Fail(e.Child("name"), "required");
    ReadString(e, "name", g.name);
    ReadBool(e, "transparent", g.transparent);
    ReadBool(e, "smooth", g.smooth);
    ReadBool(e, "preload", g.preload);
    if (e.Has("entry")) g.entry = entries(e.Get("entry"));
    ReadInt(e, "tileset_version", g.tileset_version);
    ReadInt(e, "tile_width", g.tile_width);
    ReadInt(e, "tile_height", g.tile_height);
    ReadInt(e, "border_x", g.border_x);
    ReadInt(e, "border_y", g.border_y);
    ReadInt(e, "columns", g.columns);
    ReadInt(e, "frames_per_tile", g.frames_per_tile);
    ReadInt(e, "tile_count", g.tile_count);
    ReadInt(e, "frame_length", g.frame_length);
    if (e.Has("tile_ids"))
        for (int32_t id : IntArray(e.Get("tile_ids"))) {
            if (id < 0) Fail(e.Child("tile_ids"), "tile ids must not be negative");
            g.tile_ids.push_back(static_cast<uint32_t>(id));
        }
    return g;
}

// One collision mask of the sprite's size: hex, or one text per pixel row,
// '#' solid and '.' clear (bit 7 - x % 8 of byte x / 8 of the row).
std::vector<uint8_t> ReadMask(const Node& n, const Sprite& s) {
    const size_t width = s.width > 0 ? static_cast<size_t>(s.width) : 0;
    const size_t rows = s.height > 0 ? static_cast<size_t>(s.height) : 0;
    const size_t perRow = (width + 7) / 8;
    std::vector<uint8_t> out;
    if (n.Type() == json_type_string) {
        out = HexValue(n);
    } else {
        if (n.Size() != rows) Fail(n.path, "expected " + std::to_string(rows) + " rows (the height)");
        out.assign(perRow * rows, 0);
        for (size_t y = 0; y < rows; ++y) {
            const Node row = n.At(y);
            const std::string text = StringValue(row);
            if (text.size() != width)
                Fail(row.path, "expected " + std::to_string(width) + " characters (the width)");
            for (size_t x = 0; x < width; ++x) {
                if (text[x] == '#')
                    out[y * perRow + x / 8] |= static_cast<uint8_t>(0x80u >> (x % 8));
                else if (text[x] != '.')
                    Fail(row.path, "mask rows are made of '#' (solid) and '.' (clear)");
            }
        }
    }
    if (out.size() != perRow * rows)
        Fail(n.path,
             "expected " + std::to_string(perRow * rows) + " bytes ((width + 7) / 8 a row, height rows)");
    return out;
}

SpriteNineSlice ReadNineSlice(const Node& e) {
    SpriteNineSlice out;
    ReadFields(e, {F(left), F(top), F(right), F(bottom), F(enabled)}, {"tile_modes"});
    if (e.Has("tile_modes")) {
        const Node modes = e.Get("tile_modes");
        if (modes.Size() != out.tile_modes.size())
            Fail(modes.path, "expected five modes: left, top, right, bottom, centre");
        for (size_t i = 0; i < out.tile_modes.size(); ++i)
            out.tile_modes[i] = NamedInt(
                modes.At(i), {{"stretch", 0}, {"repeat", 1}, {"mirror", 2}, {"single", 3}, {"hide", 4}},
                "tile mode");
    }
    return out;
}

// A skeleton sprite's block from {"version", "json" (text, or any JSON
// value, written out as text), "atlas" (text), "textures": [{"width",
// "height", "data" (hex) or "fill" (hex RRGGBBAA: a PNG of that size in one
// colour)}]}. The writer scrambles both texts.
void ReadSkeleton(const Node& n, Sprite& out) {
    n.ExpectObject({"version", "json", "atlas", "textures"});
    ReadInt(n, "version", out.skeleton_version);
    if (n.Has("json")) {
        const Node json = n.Get("json");
        out.skeleton_json = json.Type() == json_type_string
                                ? StringValue(json)
                                : json_object_to_json_string_ext(json.obj, JSON_C_TO_STRING_PLAIN);
    }
    if (n.Has("atlas")) out.skeleton_atlas = StringValue(n.Get("atlas"));
    if (n.Has("textures"))
        out.skeleton_textures = ReadArray<SkeletonTexture>(n.Get("textures"), [](const Node& t) {
            t.ExpectObject({"width", "height", "data", "fill"});
            SkeletonTexture tex;
            ReadInt(t, "width", tex.width);
            ReadInt(t, "height", tex.height);
            if (t.Has("data") && t.Has("fill")) Fail(t.path, "give either data or fill");
            if (t.Has("data")) tex.bytes = HexValue(t.Get("data"));
            if (t.Has("fill")) {
                const std::vector<uint8_t> rgba = HexValue(t.Get("fill"));
                if (rgba.size() != 4) Fail(t.Child("fill"), "expected 8 hex digits (RRGGBBAA)");
                if (tex.width <= 0 || tex.height <= 0 || tex.width > 4096 || tex.height > 4096)
                    Fail(t.path, "a filled texture needs a width and height of 1 to 4096");
                std::vector<uint8_t> pixels;
                for (int i = 0; i < tex.width * tex.height; ++i)
                    pixels.insert(pixels.end(), rgba.begin(), rgba.end());
                tex.bytes = EncodePNG(pixels.data(), tex.width, tex.height, PNG_FORMAT_RGBA);
            }
            return tex;
        });
}

// `tarsel`: the header marks the newer runtime, whose fields the record then has.
std::optional<Sprite> ReadSprite(const Node& e, const EntryLabels& entries, bool tarsel) {
    if (e.IsNull()) return std::nullopt;
    Sprite out;
    ReadFields(e, {F(name),           F(width),
                   F(height),         F(bbox_left),
                   F(bbox_right),     F(bbox_bottom),
                   F(bbox_top),       F(transparent),
                   F(smooth),         F(preload),
                   F(x_origin),       F(y_origin),
                   F(count_at_60),    F(extended),
                   F(version),        F(kind),
                   F(playback_speed), F(playback_speed_type),
                   F(vector_format),  F(skeleton_version),
                   F(skeleton_json),  F(skeleton_atlas)},
               {"bbox_mode", "collision_kind", "frames", "masks", "sequence", "nine_slice", "vector_entries",
                "vector_data", "skeleton_textures", "skeleton", "raw_body"});
    // A field the record's layout has no room for would be dropped without a word.
    const bool ext = out.extended;
    const struct {
        const char* key;
        bool written;
        const char* when;
    } kLayout[] = {
        {"count_at_60", !ext, "plain records only"},
        {"frames", !ext || (out.kind == 0 && tarsel),
         "plain records, and extended kind 0 with a header of generation 2 or more"},
        {"masks", !ext || out.kind == 0, "plain records and extended kind 0"},
        {"version", ext, "extended records only"},
        {"kind", ext, "extended records only"},
        {"playback_speed", ext && tarsel, "extended records with a header of generation 2 or more"},
        {"playback_speed_type", ext && tarsel, "extended records with a header of generation 2 or more"},
        {"sequence", ext && tarsel && out.version >= 2,
         "extended records of version 2 or more with a header of generation 2 or more"},
        {"nine_slice", ext && tarsel && out.version >= 3,
         "extended records of version 3 or more with a header of generation 2 or more"},
        {"vector_format", ext && out.kind == 1, "extended kind 1 only"},
        {"vector_entries", ext && out.kind == 1 && out.vector_format >= 8,
         "extended kind 1 with vector_format 8 or more"},
        {"vector_data", ext && out.kind == 1, "extended kind 1 only"},
        {"skeleton_version", ext && out.kind == 2, "extended kind 2 only"},
        {"skeleton_json", ext && out.kind == 2, "extended kind 2 only"},
        {"skeleton_atlas", ext && out.kind == 2, "extended kind 2 only"},
        {"skeleton_textures", ext && out.kind == 2, "extended kind 2 only"},
        {"skeleton", ext && out.kind == 2, "extended kind 2 only"},
        {"raw_body", ext && (out.kind < 0 || out.kind > 2), "extended records of other kinds only"},
    };
    for (const auto& rule : kLayout)
        if (e.Has(rule.key) && !rule.written)
            Fail(e.Child(rule.key), std::string("not written in this record (") + rule.when + ")");

    if (e.Has("bbox_mode"))
        out.bbox_mode =
            NamedInt(e.Get("bbox_mode"), {{"automatic", 0}, {"full", 1}, {"manual", 2}}, "bbox mode");
    if (e.Has("collision_kind"))
        out.collision_kind =
            NamedInt(e.Get("collision_kind"), {{"rectangle", 0}, {"precise", 1}, {"rotated_rectangle", 2}},
                     "collision kind");
    if (e.Has("frames")) out.frames = ReadArray<std::string>(e.Get("frames"), entries);
    if (e.Has("masks"))
        out.masks = ReadArray<std::vector<uint8_t>>(e.Get("masks"),
                                                    [&out](const Node& m) { return ReadMask(m, out); });
    if (e.Has("sequence")) {
        SpriteSequence seq;
        const Node n = e.Get("sequence");
        ReadFields(n, {Field{"name", &seq.name}, Field{"x_origin", &seq.x_origin},
                       Field{"y_origin", &seq.y_origin}});
        out.sequence = seq;
    }
    if (e.Has("nine_slice")) out.nine_slice = ReadNineSlice(e.Get("nine_slice"));
    if (e.Has("vector_entries"))
        out.vector_entries = ReadArray<std::string>(e.Get("vector_entries"), entries);
    if (e.Has("vector_data")) out.vector_data = HexValue(e.Get("vector_data"));
    if (e.Has("skeleton_textures"))
        out.skeleton_textures = ReadArray<SkeletonTexture>(e.Get("skeleton_textures"), [](const Node& t) {
            SkeletonTexture tex;
            ReadFields(t, {Field{"width", &tex.width}, Field{"height", &tex.height}}, {"data"});
            if (t.Has("data")) tex.bytes = HexValue(t.Get("data"));
            return tex;
        });
    if (e.Has("skeleton")) {
        for (const char* flat : {"skeleton_version", "skeleton_json", "skeleton_atlas", "skeleton_textures"})
            if (e.Has(flat)) Fail(e.Child(flat), "give either \"skeleton\" or the skeleton_ fields");
        ReadSkeleton(e.Get("skeleton"), out);
    }
    if (e.Has("raw_body")) out.raw_body = HexValue(e.Get("raw_body"));
    return out;
}

// Whether the runner reads the header as the newer runtime's: its word 44,
// the generation (below format version 8, the room count).
bool HeaderMarksTarsel(const Header& h) {
    return h.version < 8 ? h.room_order.size() >= 2 : h.generation >= 2;
}

#undef F

// --- the debug file ----------------------------------------------------------------------

DebugInfo ReadDebugInfo(const Node& n) {
    n.ExpectObject({"code_to_record", "records", "instance_names", "sources"});
    DebugInfo d;
    if (n.Has("code_to_record")) d.code_to_record = IntArray(n.Get("code_to_record"));
    if (n.Has("records"))
        d.records = ReadArray<std::optional<std::vector<uint32_t>>>(
            n.Get("records"), [](const Node& r) -> std::optional<std::vector<uint32_t>> {
                if (r.IsNull()) return std::nullopt;
                if (r.Type() == json_type_object) {
                    // The debug-line pairs of an assembled entry.
                    r.ExpectObject({"asm"});
                    if (!r.Has("asm")) Fail(r.Child("asm"), "required");
                    StringPool strings;
                    try {
                        return bytecode::AssembleText(StringValue(r.Get("asm")), &strings).debug_lines;
                    } catch (const WriteError& err) {
                        Fail(r.Child("asm"), err.what());
                    }
                }
                return U32Array(r);
            });
    if (n.Has("instance_names"))
        d.instance_names = ReadArray<std::string>(n.Get("instance_names"), StringValue);
    if (n.Has("sources")) d.sources = ReadArray<std::optional<std::string>>(n.Get("sources"), OptStringValue);
    return d;
}

struct JsonDeleter {
    void operator()(json_object* o) const { json_object_put(o); }
};

} // namespace

GameDataFile FileFromJson(const std::string& json_text, const std::string& base_dir) {
    std::unique_ptr<json_tokener, decltype(&json_tokener_free)> tok(json_tokener_new(), &json_tokener_free);
    if (!tok) throw DescriptionError("out of memory");
    if (json_text.size() > static_cast<size_t>(std::numeric_limits<int>::max()))
        throw DescriptionError("description is too large");
    json_tokener_set_flags(tok.get(), JSON_TOKENER_STRICT);
    std::unique_ptr<json_object, JsonDeleter> root(
        json_tokener_parse_ex(tok.get(), json_text.c_str(), static_cast<int>(json_text.size())));
    json_tokener_error err = json_tokener_get_error(tok.get());
    if (!root && err == json_tokener_continue) err = json_tokener_error_parse_eof;
    if (err != json_tokener_success)
        throw DescriptionError("not valid JSON at byte " +
                               std::to_string(json_tokener_get_parse_end(tok.get())) + ": " +
                               json_tokener_error_desc(err));
    if (json_tokener_get_parse_end(tok.get()) < json_text.size()) {
        for (size_t i = json_tokener_get_parse_end(tok.get()); i < json_text.size(); ++i)
            if (!std::isspace(static_cast<unsigned char>(json_text[i])))
                throw DescriptionError("not valid JSON at byte " + std::to_string(i) +
                                       ": text after the description");
    }
    Node top{root.get(), ""};
    top.ExpectObject({"header",
                      "strings",
                      "variables",
                      "functions",
                      "code",
                      "global_scripts",
                      "game_end_scripts",
                      "features",
                      "scripts",
                      "objects",
                      "options",
                      "languages",
                      "texture_pages",
                      "texture_page_entries",
                      "sprites",
                      "backgrounds",
                      "tags",
                      "rooms",
                      "paths",
                      "fonts",
                      "chunks",
                      "shaders",
                      "effects",
                      "debug"});

    // A debug file is a file of its own: its description holds nothing else.
    if (top.Has("debug")) {
        json_object_object_foreach(top.obj, key, value) {
            (void)value;
            if (std::string(key) != "debug") Fail(top.Child(key), "not allowed beside \"debug\"");
        }
        return DebugFile(ReadDebugInfo(top.Get("debug")));
    }

    GameDataFile file;
    int version = 15;
    bool tarsel = false;
    if (top.Has("header")) {
        Header h = ReadHeader(top.Get("header"));
        version = h.version;
        tarsel = HeaderMarksTarsel(h);
        file.Add(HeaderChunk(h));
    }
    if (top.Has("strings"))
        for (const auto& s : ReadArray<std::string>(top.Get("strings"), StringValue))
            file.Strings().Add(s);
    if (top.Has("options")) file.Add(OptionsChunk(ReadOptions(top.Get("options"))));
    if (top.Has("languages")) file.Add(LanguagesChunk(ReadLanguages(top.Get("languages"))));
    if (top.Has("scripts"))
        file.Add(ScriptsChunk(ReadArray<std::optional<Script>>(top.Get("scripts"), ReadScript)));
    if (top.Has("shaders"))
        file.Add(ShadersChunk(ReadArray<std::optional<ShaderEntry>>(top.Get("shaders"), ReadShader)));
    if (top.Has("effects"))
        file.Add(EffectDefsChunk(ReadArray<EffectDefinition>(top.Get("effects"), ReadEffectDefinition)));
    if (top.Has("paths")) file.Add(PathsChunk(ReadArray<std::optional<Path>>(top.Get("paths"), ReadPath)));
    if (top.Has("fonts"))
        file.Add(FontsChunk(ReadArray<std::optional<Font>>(top.Get("fonts"), ReadFont), version));
    if (top.Has("global_scripts")) file.Add(CodeIndexListChunk("GLOB", IntArray(top.Get("global_scripts"))));
    if (top.Has("objects"))
        file.Add(ObjectsChunk(ReadArray<std::optional<Object>>(top.Get("objects"), ReadObject), version));
    // Sprites may label the entries they name by index, so they are read first.
    std::vector<TexturePageEntry> entries;
    if (top.Has("texture_page_entries"))
        entries = ReadArray<TexturePageEntry>(top.Get("texture_page_entries"), ReadTexturePageEntry);
    std::vector<std::optional<Sprite>> sprites;
    if (top.Has("sprites"))
        sprites = ReadArray<std::optional<Sprite>>(top.Get("sprites"), [&entries, tarsel](const Node& e) {
            return ReadSprite(e, EntryLabels(entries), tarsel);
        });
    std::vector<std::optional<Background>> backgrounds;
    if (top.Has("backgrounds"))
        backgrounds = ReadArray<std::optional<Background>>(top.Get("backgrounds"), [&entries](const Node& e) {
            return ReadBackground(e, EntryLabels(entries));
        });
    if (top.Has("texture_page_entries")) file.Add(TexturePageEntriesChunk(entries));
    Variables vars;
    Functions funcs;
    if (top.Has("variables")) vars = ReadVariables(top.Get("variables"));
    if (top.Has("functions")) funcs = ReadFunctions(top.Get("functions"));
    size_t given_vars = vars.vars.size(), given_funcs = funcs.funcs.size();
    if (top.Has("code")) {
        std::vector<CodeItem> items = ReadArray<CodeItem>(
            top.Get("code"), [&file](const Node& e) { return ReadCode(e, file.Strings()); });
        file.Add(CodeFromItems(items, version, vars, funcs));
        if (!top.Has("variables"))
            for (const CodeItem& item : items)
                vars.max_locals = std::max<uint32_t>(vars.max_locals, item.entry.locals);
    }
    if (top.Has("variables") || vars.vars.size() > given_vars) file.Add(VariablesChunk(vars, version));
    if (top.Has("functions") || funcs.funcs.size() > given_funcs) file.Add(FunctionsChunk(funcs, version));
    file.AddStringTable();
    if (top.Has("texture_pages"))
        file.Add(TexturePagesChunk(ReadArray<TexturePage>(
            top.Get("texture_pages"), [&base_dir](const Node& e) { return ReadTexturePage(e, base_dir); })));
    if (top.Has("sprites")) file.Add(SpritesChunk(sprites, tarsel));
    if (top.Has("backgrounds")) file.Add(BackgroundsChunk(backgrounds));
    if (top.Has("game_end_scripts"))
        file.Add(CodeIndexListChunk("GMEN", IntArray(top.Get("game_end_scripts"))));
    if (top.Has("features"))
        file.Add(FeaturesChunk(ReadArray<std::optional<std::string>>(top.Get("features"), OptStringValue)));
    if (top.Has("tags")) file.Add(TagsChunk(ReadTags(top.Get("tags"))));
    if (top.Has("rooms")) file.Add(RoomsChunk(ReadArray<std::optional<Room>>(top.Get("rooms"), ReadRoom)));
    if (top.Has("chunks"))
        for (Chunk& c : ReadArray<Chunk>(top.Get("chunks"), ReadRawChunk))
            file.Add(std::move(c));
    return file;
}

int RunCommandLine(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s DESCRIPTION.json OUT\n", argc > 0 ? argv[0] : "mkgamedata");
        return 1;
    }
    const std::string in_path = argv[1];
    const std::string out_path = argv[2];
    std::ifstream in(in_path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "mkgamedata: cannot read %s\n", in_path.c_str());
        return 1;
    }
    std::ostringstream text;
    text << in.rdbuf();
    size_t slash = in_path.find_last_of('/');
    std::string base_dir = slash == std::string::npos ? "." : in_path.substr(0, slash);
    if (base_dir.empty()) base_dir = "/";
    try {
        FileFromJson(text.str(), base_dir).WriteTo(out_path);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "mkgamedata: %s: %s\n", in_path.c_str(), e.what());
        return 1;
    }
    return 0;
}

} // namespace datafile
