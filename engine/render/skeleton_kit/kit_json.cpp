// Skeleton JSON reader of the skeletal-animation kit.
//
// Every value read is checked for its type, every name and index it
// refers to for existence and range, before anything is built from it; the
// first problem ends the read with a message in spSkeletonJson.error and
// frees what was built.
#include "engine/render/skeleton_kit/kit_json.h"

#include <json-c/json.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

// Thrown inside the reader only; turned into the error text at its edge.
struct ReadError {
    std::string message;
};

[[noreturn]] void Fail(const std::string& message) {
    throw ReadError{message};
}

json_object* Member(json_object* obj, const char* key) {
    json_object* v = nullptr;
    if (obj && json_object_is_type(obj, json_type_object) && json_object_object_get_ex(obj, key, &v) &&
        !json_object_is_type(v, json_type_null))
        return v;
    return nullptr;
}

bool IsNumber(json_object* v) {
    return json_object_is_type(v, json_type_double) || json_object_is_type(v, json_type_int);
}

float Float(json_object* obj, const char* key, float fallback) {
    json_object* v = Member(obj, key);
    if (!v) return fallback;
    if (!IsNumber(v)) Fail(std::string("\"") + key + "\" is not a number");
    double d = json_object_get_double(v);
    if (!std::isfinite(d) || std::fabs(d) > 3.0e38) Fail(std::string("\"") + key + "\" is out of range");
    return static_cast<float>(d);
}

int Int(json_object* obj, const char* key, int fallback) {
    json_object* v = Member(obj, key);
    if (!v) return fallback;
    if (!IsNumber(v)) Fail(std::string("\"") + key + "\" is not a number");
    double d = json_object_get_double(v);
    if (!(d > -2147483648.0 && d < 2147483647.0)) Fail(std::string("\"") + key + "\" is out of range");
    return static_cast<int>(d);
}

bool Bool(json_object* obj, const char* key, bool fallback) {
    json_object* v = Member(obj, key);
    if (!v) return fallback;
    if (!json_object_is_type(v, json_type_boolean)) Fail(std::string("\"") + key + "\" is not a boolean");
    return json_object_get_boolean(v) != 0;
}

const char* String(json_object* obj, const char* key, const char* fallback) {
    json_object* v = Member(obj, key);
    if (!v) return fallback;
    if (!json_object_is_type(v, json_type_string)) Fail(std::string("\"") + key + "\" is not a string");
    return json_object_get_string(v);
}

const char* RequiredString(json_object* obj, const char* key, const char* what) {
    const char* s = String(obj, key, nullptr);
    if (!s) Fail(std::string(what) + " has no \"" + key + "\"");
    return s;
}

// An optional member that must be an array / an object when present.
json_object* Array(json_object* obj, const char* key) {
    json_object* v = Member(obj, key);
    if (v && !json_object_is_type(v, json_type_array)) Fail(std::string("\"") + key + "\" is not an array");
    return v;
}
json_object* Object(json_object* obj, const char* key) {
    json_object* v = Member(obj, key);
    if (v && !json_object_is_type(v, json_type_object)) Fail(std::string("\"") + key + "\" is not an object");
    return v;
}

json_object* ObjectAt(json_object* array, size_t i, const char* what) {
    json_object* v = json_object_array_get_idx(array, i);
    if (!v || !json_object_is_type(v, json_type_object)) Fail(std::string(what) + " entry is not an object");
    return v;
}

std::vector<float> Floats(json_object* array, const char* what) {
    std::vector<float> out;
    size_t n = json_object_array_length(array);
    out.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        json_object* v = json_object_array_get_idx(array, i);
        if (!v || !IsNumber(v)) Fail(std::string(what) + " holds a value that is not a number");
        double d = json_object_get_double(v);
        if (!std::isfinite(d) || std::fabs(d) > 3.0e38)
            Fail(std::string(what) + " holds a value out of range");
        out.push_back(static_cast<float>(d));
    }
    return out;
}

int HexByte(const char* s) {
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    int hi = nibble(s[0]), lo = nibble(s[1]);
    if (hi < 0 || lo < 0) Fail(std::string("bad colour \"") + s + "\"");
    return hi * 16 + lo;
}

// "RRGGBBAA" (or "RRGGBB", alpha 1).
spColor Color(const char* text) {
    size_t n = std::strlen(text);
    if (n != 6 && n != 8) Fail(std::string("bad colour \"") + text + "\"");
    spColor c;
    c.r = static_cast<float>(HexByte(text)) / 255;
    c.g = static_cast<float>(HexByte(text + 2)) / 255;
    c.b = static_cast<float>(HexByte(text + 4)) / 255;
    c.a = n == 8 ? static_cast<float>(HexByte(text + 6)) / 255 : 1;
    return c;
}

// value as an index in [0, limit), or -1 when it is not a whole number there
// (checked before converting, as a float out of int range has no int).
int IndexValue(float value, int limit) {
    if (!(value >= 0 && value < static_cast<float>(limit))) return -1;
    int i = static_cast<int>(value);
    return static_cast<float>(i) == value ? i : -1;
}

template <typename T> T* Alloc(size_t count) {
    return static_cast<T*>(_spCalloc(count ? count : 1, sizeof(T)));
}

struct Reader {
    spSkeletonJson* json;
    spSkeletonData* data;

    float Scale() const { return json->scale; }

    int BoneIndex(const char* name) {
        int i = spSkeletonData_findBoneIndex(data, name);
        if (i < 0) Fail(std::string("Bone not found: ") + name);
        return i;
    }
    int SlotIndex(const char* name) {
        int i = spSkeletonData_findSlotIndex(data, name);
        if (i < 0) Fail(std::string("Slot not found: ") + name);
        return i;
    }

    void ReadHeader(json_object* root) {
        json_object* sk = Object(root, "skeleton");
        if (!sk) return;
        data->hash = _spStrdup(String(sk, "hash", nullptr));
        data->x = Float(sk, "x", 0);
        data->y = Float(sk, "y", 0);
        data->width = Float(sk, "width", 0);
        data->height = Float(sk, "height", 0);
    }

    void ReadBones(json_object* root) {
        json_object* bones = Array(root, "bones");
        if (!bones) return;
        size_t n = json_object_array_length(bones);
        data->bones = Alloc<spBoneData*>(n);
        for (size_t i = 0; i < n; ++i) {
            json_object* b = ObjectAt(bones, i, "bone");
            const char* name = RequiredString(b, "name", "bone");
            spBoneData* parent = nullptr;
            if (const char* parentName = String(b, "parent", nullptr)) {
                parent = spSkeletonData_findBone(data, parentName);
                if (!parent) Fail(std::string("Parent bone not found: ") + parentName);
            }
            if (spSkeletonData_findBone(data, name)) Fail(std::string("Duplicate bone: ") + name);
            spBoneData* bd = Alloc<spBoneData>(1);
            bd->index = data->bonesCount;
            bd->name = _spStrdup(name);
            bd->parent = parent;
            data->bones[data->bonesCount++] = bd;
            bd->length = Float(b, "length", 0) * Scale();
            bd->x = Float(b, "x", 0) * Scale();
            bd->y = Float(b, "y", 0) * Scale();
            bd->rotation = Float(b, "rotation", 0);
            bd->scaleX = Float(b, "scaleX", 1);
            bd->scaleY = Float(b, "scaleY", 1);
            bd->shearX = Float(b, "shearX", 0);
            bd->shearY = Float(b, "shearY", 0);
            bd->skinRequired = Bool(b, "skin", false);
            const char* mode = String(b, "transform", "normal");
            static const char* const modes[] = {"normal", "onlyTranslation", "noRotationOrReflection",
                                                "noScale", "noScaleOrReflection"};
            bd->transformMode = SP_TRANSFORMMODE_NORMAL;
            bool known = false;
            for (int m = 0; m < 5; ++m)
                if (std::strcmp(mode, modes[m]) == 0)
                    bd->transformMode = static_cast<spTransformMode>(m), known = true;
            if (!known) Fail(std::string("Unknown transform mode: ") + mode);
        }
    }

    void ReadSlots(json_object* root) {
        json_object* slots = Array(root, "slots");
        if (!slots) return;
        size_t n = json_object_array_length(slots);
        data->slots = Alloc<spSlotData*>(n);
        for (size_t i = 0; i < n; ++i) {
            json_object* s = ObjectAt(slots, i, "slot");
            const char* name = RequiredString(s, "name", "slot");
            const char* boneName = RequiredString(s, "bone", "slot");
            spBoneData* bone = spSkeletonData_findBone(data, boneName);
            if (!bone) Fail(std::string("Slot bone not found: ") + boneName);
            if (spSkeletonData_findSlot(data, name)) Fail(std::string("Duplicate slot: ") + name);
            spSlotData* sd = Alloc<spSlotData>(1);
            sd->index = data->slotsCount;
            sd->name = _spStrdup(name);
            sd->boneData = bone;
            data->slots[data->slotsCount++] = sd;
            sd->color = Color(String(s, "color", "ffffffff"));
            if (const char* dark = String(s, "dark", nullptr)) {
                spColor c = Color(dark);
                sd->darkColor = spColor_create();
                spColor_setFromFloats(sd->darkColor, c.r, c.g, c.b, 1);
            }
            sd->attachmentName = _spStrdup(String(s, "attachment", nullptr));
            const char* blend = String(s, "blend", "normal");
            static const char* const blends[] = {"normal", "additive", "multiply", "screen"};
            sd->blendMode = SP_BLEND_MODE_NORMAL;
            for (int m = 0; m < 4; ++m)
                if (std::strcmp(blend, blends[m]) == 0) sd->blendMode = static_cast<spBlendMode>(m);
        }
    }

    // Vertices of a vertex attachment with worldLength floats of world
    // vertices: plain x, y pairs, or per vertex a bone count then (bone,
    // x, y, weight) groups.
    void ReadVertices(json_object* map, spVertexAttachment* v, int worldLength) {
        json_object* arr = Array(map, "vertices");
        if (!arr) Fail("attachment has no vertices");
        std::vector<float> values = Floats(arr, "vertices");
        v->worldVerticesLength = worldLength;
        if (static_cast<int>(values.size()) == worldLength) {
            v->vertices = Alloc<float>(values.size());
            for (size_t i = 0; i < values.size(); ++i)
                v->vertices[i] = values[i] * Scale();
            v->verticesCount = worldLength;
            return;
        }
        std::vector<int> bones;
        std::vector<float> weights;
        size_t i = 0;
        for (int vertex = 0; vertex < worldLength / 2; ++vertex) {
            if (i >= values.size()) Fail("weighted vertices end early");
            float countValue = values[i++];
            int count = IndexValue(countValue, data->bonesCount + 1);
            if (count < 0 || values.size() - i < static_cast<size_t>(count) * 4) Fail("bad weighted vertex");
            bones.push_back(count);
            for (int k = 0; k < count; ++k) {
                float boneValue = values[i];
                int bone = IndexValue(boneValue, data->bonesCount);
                if (bone < 0) Fail("weighted vertex bone out of range");
                bones.push_back(bone);
                weights.push_back(values[i + 1] * Scale());
                weights.push_back(values[i + 2] * Scale());
                weights.push_back(values[i + 3]);
                i += 4;
            }
        }
        if (i != values.size()) Fail("weighted vertices do not match the vertex count");
        v->bonesCount = static_cast<int>(bones.size());
        v->bones = Alloc<int>(bones.size());
        std::memcpy(v->bones, bones.data(), sizeof(int) * bones.size());
        v->verticesCount = static_cast<int>(weights.size());
        v->vertices = Alloc<float>(weights.size());
        if (!weights.empty()) std::memcpy(v->vertices, weights.data(), sizeof(float) * weights.size());
    }

    spAttachment* ReadAttachment(json_object* map, spSkin* skin, int slotIndex, const char* name) {
        name = String(map, "name", name);
        const char* typeName = String(map, "type", "region");
        spAttachmentType type;
        if (std::strcmp(typeName, "region") == 0)
            type = SP_ATTACHMENT_REGION;
        else if (std::strcmp(typeName, "mesh") == 0)
            type = SP_ATTACHMENT_MESH;
        else if (std::strcmp(typeName, "boundingbox") == 0)
            type = SP_ATTACHMENT_BOUNDING_BOX;
        else if (std::strcmp(typeName, "clipping") == 0)
            type = SP_ATTACHMENT_CLIPPING;
        else if (std::strcmp(typeName, "linkedmesh") == 0 || std::strcmp(typeName, "path") == 0 ||
                 std::strcmp(typeName, "point") == 0)
            return nullptr; // kinds this kit does not build
        else
            Fail(std::string("Unknown attachment type: ") + typeName);
        const char* path = String(map, "path", name);
        spAttachment* a = spAttachmentLoader_createAttachment(json->attachmentLoader, skin, type, name, path);
        if (!a) {
            const spAttachmentLoader* l = json->attachmentLoader;
            Fail(std::string(l->error1 ? l->error1 : "Could not create attachment: ") +
                 (l->error2 ? l->error2 : name));
        }
        // Owned by the caller's guard until the skin holds it.
        struct Guard {
            spAttachment* a;
            ~Guard() { spAttachment_dispose(a); }
        } guard{a};
        switch (type) {
        case SP_ATTACHMENT_REGION: {
            auto* r = static_cast<spRegionAttachment*>(a);
            r->path = _spStrdup(path);
            r->x = Float(map, "x", 0) * Scale();
            r->y = Float(map, "y", 0) * Scale();
            r->scaleX = Float(map, "scaleX", 1);
            r->scaleY = Float(map, "scaleY", 1);
            r->rotation = Float(map, "rotation", 0);
            r->width = Float(map, "width", 32) * Scale();
            r->height = Float(map, "height", 32) * Scale();
            r->color = Color(String(map, "color", "ffffffff"));
            spRegionAttachment_updateOffset(r);
            break;
        }
        case SP_ATTACHMENT_MESH: {
            auto* m = static_cast<spMeshAttachment*>(a);
            m->path = _spStrdup(path);
            m->color = Color(String(map, "color", "ffffffff"));
            m->width = Float(map, "width", 32) * Scale();
            m->height = Float(map, "height", 32) * Scale();
            json_object* uvs = Array(map, "uvs");
            json_object* tris = Array(map, "triangles");
            if (!uvs || !tris) Fail(std::string("mesh without uvs or triangles: ") + name);
            std::vector<float> uv = Floats(uvs, "uvs");
            if (uv.size() % 2 != 0 || uv.size() > 2 * 65535) Fail(std::string("bad mesh uvs: ") + name);
            ReadVertices(map, m, static_cast<int>(uv.size()));
            m->regionUVs = Alloc<float>(uv.size());
            if (!uv.empty()) std::memcpy(m->regionUVs, uv.data(), sizeof(float) * uv.size());
            std::vector<float> t = Floats(tris, "triangles");
            if (t.size() % 3 != 0) Fail(std::string("bad mesh triangles: ") + name);
            m->triangles = Alloc<unsigned short>(t.size());
            for (size_t i = 0; i < t.size(); ++i) {
                int index = IndexValue(t[i], static_cast<int>(uv.size() / 2));
                if (index < 0) Fail(std::string("mesh triangle index out of range: ") + name);
                m->triangles[i] = static_cast<unsigned short>(index);
            }
            m->trianglesCount = static_cast<int>(t.size());
            m->hullLength = Int(map, "hull", 0) * 2;
            spMeshAttachment_updateUVs(m);
            break;
        }
        case SP_ATTACHMENT_BOUNDING_BOX:
        case SP_ATTACHMENT_CLIPPING: {
            auto* v = static_cast<spVertexAttachment*>(a);
            int count = Int(map, "vertexCount", 0);
            if (count < 0 || count > 65535) Fail(std::string("bad vertex count: ") + name);
            ReadVertices(map, v, count * 2);
            if (type == SP_ATTACHMENT_CLIPPING) {
                auto* c = static_cast<spClippingAttachment*>(a);
                if (const char* end = String(map, "end", nullptr)) c->endSlot = data->slots[SlotIndex(end)];
                if (const char* color = String(map, "color", nullptr)) c->color = Color(color);
            } else if (const char* color = String(map, "color", nullptr)) {
                static_cast<spBoundingBoxAttachment*>(a)->color = Color(color);
            }
            break;
        }
        default:
            break;
        }
        (void)slotIndex;
        guard.a = nullptr;
        return a;
    }

    // attachments: { slot name: { attachment name: { ... } } }
    void ReadSkinAttachments(spSkin* skin, json_object* attachments) {
        json_object_object_foreach(attachments, slotName, slotMap) {
            int slotIndex = SlotIndex(slotName);
            if (!json_object_is_type(slotMap, json_type_object)) Fail("skin slot entry is not an object");
            json_object_object_foreach(slotMap, attachmentName, attachmentMap) {
                if (!json_object_is_type(attachmentMap, json_type_object))
                    Fail("attachment is not an object");
                spAttachment* a = ReadAttachment(attachmentMap, skin, slotIndex, attachmentName);
                if (!a) continue;
                spSkin_setAttachment(skin, slotIndex, attachmentName, a);
                spAttachment_dispose(a); // the skin holds it now
            }
        }
    }

    spSkin* AddSkin(const char* name) {
        if (spSkeletonData_findSkin(data, name)) Fail(std::string("Duplicate skin: ") + name);
        spSkin* skin = spSkin_create(name);
        data->skins[data->skinsCount++] = skin;
        if (std::strcmp(name, "default") == 0) data->defaultSkin = skin;
        return skin;
    }

    // Skins as an array of { name, attachments } or as an object keyed by
    // skin name (the older layout).
    void ReadSkins(json_object* root) {
        json_object* skins = Member(root, "skins");
        if (!skins) return;
        if (json_object_is_type(skins, json_type_array)) {
            size_t n = json_object_array_length(skins);
            data->skins = Alloc<spSkin*>(n);
            for (size_t i = 0; i < n; ++i) {
                json_object* s = ObjectAt(skins, i, "skin");
                spSkin* skin = AddSkin(RequiredString(s, "name", "skin"));
                if (json_object* att = Object(s, "attachments")) ReadSkinAttachments(skin, att);
            }
        } else if (json_object_is_type(skins, json_type_object)) {
            data->skins = Alloc<spSkin*>(static_cast<size_t>(json_object_object_length(skins)));
            json_object_object_foreach(skins, name, att) {
                spSkin* skin = AddSkin(name);
                if (!json_object_is_type(att, json_type_object)) Fail("skin is not an object");
                ReadSkinAttachments(skin, att);
            }
        } else {
            Fail("\"skins\" is neither an array nor an object");
        }
    }

    void ReadEvents(json_object* root) {
        json_object* events = Object(root, "events");
        if (!events) return;
        data->events = Alloc<spEventData*>(static_cast<size_t>(json_object_object_length(events)));
        json_object_object_foreach(events, name, map) {
            if (!json_object_is_type(map, json_type_object)) Fail("event is not an object");
            spEventData* e = spEventData_create(name);
            data->events[data->eventsCount++] = e;
            e->intValue = Int(map, "int", 0);
            e->floatValue = Float(map, "float", 0);
            // Read before freeing: a refused value unwinds here, and the event
            // must still own a live string when the data is disposed.
            const char* text = String(map, "string", "");
            const char* audio = String(map, "audio", nullptr);
            _spFree(const_cast<char*>(e->stringValue));
            e->stringValue = _spStrdup(text);
            e->audioPath = _spStrdup(audio);
            e->volume = Float(map, "volume", 1);
            e->balance = Float(map, "balance", 0);
        }
    }

    // ---------------------------------------------------------------- animations

    template <typename T> T* NewTimeline(spTimelineType type, int keys) {
        T* t = new (_spCalloc(1, sizeof(T))) T();
        t->type = type;
        t->framesCount = keys;
        t->frames = Alloc<float>(static_cast<size_t>(keys) *
                                 static_cast<size_t>(1 + spTimelineType_getValuesPerKey(type)));
        return t;
    }

    // Reads a key's time, checking that keys are in time order.
    static float KeyTime(json_object* key, float* last, const char* what) {
        float t = Float(key, "time", 0);
        if (t < *last) Fail(std::string(what) + " keys are not in time order");
        *last = t;
        return t;
    }

    static void ReadCurve(json_object* key, spCurveTimeline* t, int frame) {
        json_object* c = Member(key, "curve");
        if (!c) return; // linear (curves start zeroed)
        if (json_object_is_type(c, json_type_string)) {
            if (std::strcmp(json_object_get_string(c), "stepped") == 0) spCurveTimeline_setStepped(t, frame);
            return;
        }
        if (json_object_is_type(c, json_type_array)) {
            std::vector<float> v = Floats(c, "curve");
            if (v.size() < 4) Fail("curve needs four values");
            spCurveTimeline_setCurve(t, frame, v[0], v[1], v[2], v[3]);
            return;
        }
        if (!IsNumber(c)) Fail("bad curve");
        spCurveTimeline_setCurve(t, frame, static_cast<float>(json_object_get_double(c)), Float(key, "c2", 0),
                                 Float(key, "c3", 1), Float(key, "c4", 1));
    }

    template <typename T> T* CurveTimeline(spTimelineType type, json_object* keys) {
        int n = static_cast<int>(json_object_array_length(keys));
        T* t = NewTimeline<T>(type, n);
        t->curves = Alloc<float>(static_cast<size_t>(n) * SP_CURVE_SAMPLES);
        return t;
    }

    spTimeline* BoneTimeline(int bone, const char* kind, json_object* keys, float* duration) {
        spTimelineType type;
        if (std::strcmp(kind, "rotate") == 0)
            type = SP_TIMELINE_ROTATE;
        else if (std::strcmp(kind, "translate") == 0)
            type = SP_TIMELINE_TRANSLATE;
        else if (std::strcmp(kind, "scale") == 0)
            type = SP_TIMELINE_SCALE;
        else if (std::strcmp(kind, "shear") == 0)
            type = SP_TIMELINE_SHEAR;
        else
            Fail(std::string("Unknown bone timeline: ") + kind);
        auto* t = CurveTimeline<spBoneTimeline>(type, keys);
        t->boneIndex = bone;
        Holder hold(t);
        const int stride = 1 + spTimelineType_getValuesPerKey(type);
        float last = -3.0e38f;
        float defaultValue = type == SP_TIMELINE_SCALE ? 1 : 0;
        float scale = type == SP_TIMELINE_TRANSLATE ? Scale() : 1;
        for (int i = 0; i < t->framesCount; ++i) {
            json_object* key = ObjectAt(keys, static_cast<size_t>(i), "key");
            float* f = t->frames + i * stride;
            f[0] = KeyTime(key, &last, kind);
            if (type == SP_TIMELINE_ROTATE) {
                f[1] = Float(key, "angle", 0);
            } else {
                f[1] = Float(key, "x", defaultValue) * scale;
                f[2] = Float(key, "y", defaultValue) * scale;
            }
            if (i < t->framesCount - 1) ReadCurve(key, t, i);
        }
        if (t->framesCount > 0) *duration = std::fmax(*duration, last);
        return hold.Release();
    }

    spTimeline* SlotTimeline(int slot, const char* kind, json_object* keys, float* duration) {
        int n = static_cast<int>(json_object_array_length(keys));
        float last = -3.0e38f;
        if (std::strcmp(kind, "attachment") == 0) {
            auto* t = NewTimeline<spAttachmentTimeline>(SP_TIMELINE_ATTACHMENT, n);
            t->slotIndex = slot;
            t->attachmentNames = Alloc<const char*>(static_cast<size_t>(n));
            Holder hold(t);
            for (int i = 0; i < n; ++i) {
                json_object* key = ObjectAt(keys, static_cast<size_t>(i), "key");
                t->frames[i] = KeyTime(key, &last, kind);
                t->attachmentNames[i] = _spStrdup(String(key, "name", nullptr));
            }
            if (n > 0) *duration = std::fmax(*duration, last);
            return hold.Release();
        }
        bool two = std::strcmp(kind, "twoColor") == 0;
        if (!two && std::strcmp(kind, "color") != 0) Fail(std::string("Unknown slot timeline: ") + kind);
        auto* t = CurveTimeline<spColorTimeline>(two ? SP_TIMELINE_TWOCOLOR : SP_TIMELINE_COLOR, keys);
        t->slotIndex = slot;
        Holder hold(t);
        const int stride = two ? 8 : 5;
        for (int i = 0; i < n; ++i) {
            json_object* key = ObjectAt(keys, static_cast<size_t>(i), "key");
            float* f = t->frames + i * stride;
            f[0] = KeyTime(key, &last, kind);
            spColor c =
                Color(two ? RequiredString(key, "light", "twoColor key") : String(key, "color", "ffffffff"));
            f[1] = c.r, f[2] = c.g, f[3] = c.b, f[4] = c.a;
            if (two) {
                spColor d = Color(RequiredString(key, "dark", "twoColor key"));
                f[5] = d.r, f[6] = d.g, f[7] = d.b;
            }
            if (i < n - 1) ReadCurve(key, t, i);
        }
        if (n > 0) *duration = std::fmax(*duration, last);
        return hold.Release();
    }

    // drawOrder keys: { time, offsets: [ { slot, offset } ] } moving the
    // named slots (in slot order) by their offsets, the others keeping
    // their relative order.
    spTimeline* DrawOrderTimeline(json_object* keys, float* duration) {
        int n = static_cast<int>(json_object_array_length(keys));
        auto* t = NewTimeline<spDrawOrderTimeline>(SP_TIMELINE_DRAWORDER, n);
        t->slotsCount = data->slotsCount;
        t->drawOrders = Alloc<const int*>(static_cast<size_t>(n));
        Holder hold(t);
        float last = -3.0e38f;
        const int slots = data->slotsCount;
        for (int i = 0; i < n; ++i) {
            json_object* key = ObjectAt(keys, static_cast<size_t>(i), "key");
            t->frames[i] = KeyTime(key, &last, "drawOrder");
            json_object* offsets = Array(key, "offsets");
            if (!offsets) continue; // setup order
            int* order = Alloc<int>(static_cast<size_t>(slots));
            t->drawOrders[i] = order;
            std::vector<int> unchanged;
            for (int s = 0; s < slots; ++s)
                order[s] = -1;
            int original = 0;
            size_t m = json_object_array_length(offsets);
            for (size_t k = 0; k < m; ++k) {
                json_object* o = ObjectAt(offsets, k, "offset");
                int slot = SlotIndex(RequiredString(o, "slot", "draw order offset"));
                if (slot < original) Fail("draw order offsets are not in slot order");
                while (original != slot)
                    unchanged.push_back(original++);
                int to = original + Int(o, "offset", 0);
                if (to < 0 || to >= slots || order[to] != -1) Fail("draw order offset out of range");
                order[to] = original++;
            }
            while (original < slots)
                unchanged.push_back(original++);
            for (int s = slots - 1; s >= 0; --s)
                if (order[s] == -1) {
                    order[s] = unchanged.back();
                    unchanged.pop_back();
                }
        }
        if (n > 0) *duration = std::fmax(*duration, last);
        return hold.Release();
    }

    spTimeline* EventTimeline(json_object* keys, float* duration) {
        int n = static_cast<int>(json_object_array_length(keys));
        auto* t = NewTimeline<spEventTimeline>(SP_TIMELINE_EVENT, n);
        t->events = Alloc<spEvent*>(static_cast<size_t>(n));
        Holder hold(t);
        float last = -3.0e38f;
        for (int i = 0; i < n; ++i) {
            json_object* key = ObjectAt(keys, static_cast<size_t>(i), "key");
            float time = KeyTime(key, &last, "event");
            const char* name = RequiredString(key, "name", "event key");
            spEventData* ed = spSkeletonData_findEvent(data, name);
            if (!ed) Fail(std::string("Event not found: ") + name);
            spEvent* e = spEvent_create(time, ed);
            t->events[i] = e;
            t->frames[i] = time;
            e->intValue = Int(key, "int", ed->intValue);
            e->floatValue = Float(key, "float", ed->floatValue);
            if (const char* s = String(key, "string", nullptr)) {
                _spFree(const_cast<char*>(e->stringValue));
                e->stringValue = _spStrdup(s);
            }
            e->volume = Float(key, "volume", ed->volume);
            e->balance = Float(key, "balance", ed->balance);
        }
        if (n > 0) *duration = std::fmax(*duration, last);
        return hold.Release();
    }

    // Frees a timeline unless released (a read error in the middle of it).
    struct Holder {
        spTimeline* t;
        explicit Holder(spTimeline* timeline) : t(timeline) {}
        ~Holder() { spTimeline_dispose(t); }
        spTimeline* Release() {
            spTimeline* r = t;
            t = nullptr;
            return r;
        }
    };

    void ReadAnimation(const char* name, json_object* map) {
        std::vector<spTimeline*> timelines;
        float duration = 0;
        try {
            auto keysOf = [](json_object* v, const char* what) {
                if (!json_object_is_type(v, json_type_array))
                    Fail(std::string(what) + " keys are not an array");
                return v;
            };
            if (json_object* bones = Object(map, "bones")) {
                json_object_object_foreach(bones, boneName, timelineMap) {
                    int bone = BoneIndex(boneName);
                    if (!json_object_is_type(timelineMap, json_type_object))
                        Fail("bone timelines are not an object");
                    json_object_object_foreach(timelineMap, kind, keys) {
                        timelines.push_back(BoneTimeline(bone, kind, keysOf(keys, kind), &duration));
                    }
                }
            }
            if (json_object* slots = Object(map, "slots")) {
                json_object_object_foreach(slots, slotName, timelineMap) {
                    int slot = SlotIndex(slotName);
                    if (!json_object_is_type(timelineMap, json_type_object))
                        Fail("slot timelines are not an object");
                    json_object_object_foreach(timelineMap, kind, keys) {
                        timelines.push_back(SlotTimeline(slot, kind, keysOf(keys, kind), &duration));
                    }
                }
            }
            json_object* drawOrder = Array(map, "drawOrder");
            if (!drawOrder) drawOrder = Array(map, "draworder");
            if (drawOrder) timelines.push_back(DrawOrderTimeline(drawOrder, &duration));
            if (json_object* events = Array(map, "events"))
                timelines.push_back(EventTimeline(events, &duration));
        } catch (...) {
            for (spTimeline* t : timelines)
                spTimeline_dispose(t);
            throw;
        }
        spAnimation* a = spAnimation_create(name, static_cast<int>(timelines.size()));
        for (size_t i = 0; i < timelines.size(); ++i)
            a->timelines[i] = timelines[i];
        a->duration = duration;
        data->animations[data->animationsCount++] = a;
    }

    void ReadAnimations(json_object* root) {
        json_object* animations = Object(root, "animations");
        if (!animations) return;
        data->animations = Alloc<spAnimation*>(static_cast<size_t>(json_object_object_length(animations)));
        json_object_object_foreach(animations, name, map) {
            if (!json_object_is_type(map, json_type_object)) Fail("animation is not an object");
            ReadAnimation(name, map);
        }
    }
};

void SetError(spSkeletonJson* self, const std::string& message) {
    _spFree(const_cast<char*>(self->error));
    self->error = _spStrdup(message.c_str());
}

} // namespace

spSkeletonJson* spSkeletonJson_create(spAtlas* atlas) {
    spSkeletonJson* self = spSkeletonJson_createWithLoader(spAtlasAttachmentLoader_create(atlas));
    self->ownsLoader = 1;
    return self;
}

spSkeletonJson* spSkeletonJson_createWithLoader(spAttachmentLoader* loader) {
    spSkeletonJson* self = static_cast<spSkeletonJson*>(_spCalloc(1, sizeof(spSkeletonJson)));
    self->scale = 1;
    self->attachmentLoader = loader;
    return self;
}

void spSkeletonJson_dispose(spSkeletonJson* self) {
    if (!self) return;
    if (self->ownsLoader) spAttachmentLoader_dispose(self->attachmentLoader);
    _spFree(const_cast<char*>(self->error));
    _spFree(self);
}

spSkeletonData* spSkeletonJson_readSkeletonData(spSkeletonJson* self, const char* json) {
    if (!json) {
        SetError(self, "No skeleton JSON");
        return nullptr;
    }
    size_t n = std::strlen(json);
    if (n > 0x7fffffff) {
        SetError(self, "Skeleton JSON too long");
        return nullptr;
    }
    return spSkeletonJson_readSkeletonDataLength(self, json, static_cast<int>(n));
}

spSkeletonData* spSkeletonJson_readSkeletonDataLength(spSkeletonJson* self, const char* json, int length) {
    _spFree(const_cast<char*>(self->error));
    self->error = nullptr;
    if (!json || length <= 0) {
        SetError(self, "Empty skeleton JSON");
        return nullptr;
    }
    // The tokenizer stops at the end of the first complete value; a value
    // cut short by length is an error, not a read past it.
    json_tokener* tok = json_tokener_new();
    json_object* root = json_tokener_parse_ex(tok, json, length);
    json_tokener_error err = json_tokener_get_error(tok);
    if (!root) {
        SetError(self, std::string("Invalid skeleton JSON: ") +
                           (err == json_tokener_continue ? "text ends early" : json_tokener_error_desc(err)));
        json_tokener_free(tok);
        return nullptr;
    }
    json_tokener_free(tok);
    if (!json_object_is_type(root, json_type_object)) {
        json_object_put(root);
        SetError(self, "Invalid skeleton JSON: not an object");
        return nullptr;
    }
    spSkeletonData* data = static_cast<spSkeletonData*>(_spCalloc(1, sizeof(spSkeletonData)));
    Reader reader{self, data};
    try {
        reader.ReadHeader(root);
        reader.ReadBones(root);
        reader.ReadSlots(root);
        reader.ReadSkins(root);
        reader.ReadEvents(root);
        reader.ReadAnimations(root);
    } catch (const ReadError& e) {
        SetError(self, e.message);
        spSkeletonData_dispose(data);
        data = nullptr;
    }
    json_object_put(root);
    return data;
}

spSkeletonData* spSkeletonJson_readSkeletonDataFile(spSkeletonJson* self, const char* path) {
    int length = 0;
    char* text = _spUtil_readFile(path, &length);
    if (!text || length <= 0) {
        _spFree(text);
        SetError(self, std::string("Unable to read skeleton file: ") + path);
        return nullptr;
    }
    spSkeletonData* data = spSkeletonJson_readSkeletonDataLength(self, text, length);
    _spFree(text);
    return data;
}
