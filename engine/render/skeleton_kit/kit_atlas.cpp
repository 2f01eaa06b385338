// Atlas text reader and atlas pages and regions of the skeletal-animation kit.
#include "engine/render/skeleton_kit/kit_atlas.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

char s_error[256] = "";

// A view of part of the text; never NUL-terminated.
struct Span {
    const char* begin;
    const char* end;
    bool Empty() const { return begin == end; }
    bool Equals(const char* text) const {
        size_t n = std::strlen(text);
        return static_cast<size_t>(end - begin) == n && std::memcmp(begin, text, n) == 0;
    }
    std::string Str() const { return std::string(begin, end); }
};

Span Trim(Span s) {
    while (s.begin < s.end && (*s.begin == ' ' || *s.begin == '\t'))
        ++s.begin;
    while (s.end > s.begin && (s.end[-1] == ' ' || s.end[-1] == '\t' || s.end[-1] == '\r'))
        --s.end;
    return s;
}

struct Reader {
    const char* pos;
    const char* end;
    int lineNumber = 0;

    // The next line (without its end) or false at the end of the text.
    bool NextLine(Span* line) {
        if (pos >= end) return false;
        const char* start = pos;
        while (pos < end && *pos != '\n')
            ++pos;
        *line = Span{start, pos};
        if (pos < end) ++pos;
        ++lineNumber;
        return true;
    }
    // The next line without consuming it.
    bool PeekLine(Span* line) {
        Reader copy = *this;
        return copy.NextLine(line);
    }
};

bool Fail(const Reader& r, const char* what) {
    std::snprintf(s_error, sizeof s_error, "Error reading atlas line %d: %s", r.lineNumber, what);
    return false;
}

bool HasControlCharacter(Span line) {
    for (const char* p = line.begin; p < line.end; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (c < 0x20 && c != '\t' && c != '\r') return true;
    }
    return false;
}

// Splits "key: value[, value...]" into the key and up to four values.
struct Entry {
    Span key;
    Span values[4];
    int count = 0;
};

bool SplitEntry(Span line, Entry* e) {
    const char* colon = static_cast<const char*>(std::memchr(line.begin, ':', line.end - line.begin));
    if (!colon) return false;
    e->key = Trim(Span{line.begin, colon});
    e->count = 0;
    const char* p = colon + 1;
    while (e->count < 4) {
        const char* comma = p;
        while (comma < line.end && *comma != ',')
            ++comma;
        e->values[e->count++] = Trim(Span{p, comma});
        if (comma >= line.end) break;
        p = comma + 1;
    }
    return true;
}

bool ParseInt(Span s, int* out) {
    std::string text = s.Str();
    if (text.empty()) return false;
    char* endp = nullptr;
    errno = 0;
    long v = std::strtol(text.c_str(), &endp, 10);
    if (errno != 0 || *endp != '\0' || v < INT_MIN / 2 || v > INT_MAX / 2) return false;
    *out = static_cast<int>(v);
    return true;
}

// Reads n integers of the entry into out.
bool ParseInts(const Entry& e, int n, int* out) {
    if (e.count < n) return false;
    for (int i = 0; i < n; ++i)
        if (!ParseInt(e.values[i], &out[i])) return false;
    return true;
}

spAtlasFormat ParseFormat(Span s) {
    static const char* const names[] = {"Alpha",    "Intensity", "LuminanceAlpha", "RGB565",
                                        "RGBA4444", "RGB888",    "RGBA8888"};
    for (int i = 0; i < 7; ++i)
        if (s.Equals(names[i])) return static_cast<spAtlasFormat>(i + 1);
    return SP_ATLAS_UNKNOWN_FORMAT;
}

spAtlasFilter ParseFilter(Span s) {
    static const char* const names[] = {"Nearest",
                                        "Linear",
                                        "MipMap",
                                        "MipMapNearestNearest",
                                        "MipMapLinearNearest",
                                        "MipMapNearestLinear",
                                        "MipMapLinearLinear"};
    for (int i = 0; i < 7; ++i)
        if (s.Equals(names[i])) return static_cast<spAtlasFilter>(i + 1);
    return SP_ATLAS_UNKNOWN_FILTER;
}

bool ReadPageEntry(Reader& r, spAtlasPage* page, const Entry& e) {
    int v[2];
    if (e.key.Equals("size")) {
        if (!ParseInts(e, 2, v) || v[0] < 0 || v[1] < 0) return Fail(r, "bad page size");
        page->width = v[0];
        page->height = v[1];
    } else if (e.key.Equals("format")) {
        page->format = ParseFormat(e.values[0]);
    } else if (e.key.Equals("filter")) {
        page->minFilter = ParseFilter(e.values[0]);
        page->magFilter = e.count > 1 ? ParseFilter(e.values[1]) : page->minFilter;
    } else if (e.key.Equals("repeat")) {
        Span w = e.values[0];
        bool x = w.Equals("x") || w.Equals("xy");
        bool y = w.Equals("y") || w.Equals("xy");
        page->uWrap = x ? SP_ATLAS_REPEAT : SP_ATLAS_CLAMPTOEDGE;
        page->vWrap = y ? SP_ATLAS_REPEAT : SP_ATLAS_CLAMPTOEDGE;
    } else if (e.key.Equals("pma")) {
        page->pma = e.values[0].Equals("true");
    }
    return true;
}

bool ReadRegionEntry(Reader& r, spAtlasRegion* region, const Entry& e, bool* hasSize, bool* hasOrig) {
    int v[4];
    if (e.key.Equals("rotate")) {
        if (e.values[0].Equals("true"))
            region->degrees = 90;
        else if (e.values[0].Equals("false"))
            region->degrees = 0;
        else if (!ParseInt(e.values[0], &region->degrees))
            return Fail(r, "bad rotate value");
        region->rotate = region->degrees == 90;
    } else if (e.key.Equals("xy")) {
        if (!ParseInts(e, 2, v)) return Fail(r, "bad xy");
        region->x = v[0];
        region->y = v[1];
    } else if (e.key.Equals("size")) {
        if (!ParseInts(e, 2, v)) return Fail(r, "bad region size");
        region->width = v[0];
        region->height = v[1];
        *hasSize = true;
    } else if (e.key.Equals("bounds")) {
        if (!ParseInts(e, 4, v)) return Fail(r, "bad bounds");
        region->x = v[0];
        region->y = v[1];
        region->width = v[2];
        region->height = v[3];
        *hasSize = true;
    } else if (e.key.Equals("orig")) {
        if (!ParseInts(e, 2, v)) return Fail(r, "bad orig");
        region->originalWidth = v[0];
        region->originalHeight = v[1];
        *hasOrig = true;
    } else if (e.key.Equals("offset")) {
        if (!ParseInts(e, 2, v)) return Fail(r, "bad offset");
        region->offsetX = v[0];
        region->offsetY = v[1];
    } else if (e.key.Equals("offsets")) {
        if (!ParseInts(e, 4, v)) return Fail(r, "bad offsets");
        region->offsetX = v[0];
        region->offsetY = v[1];
        region->originalWidth = v[2];
        region->originalHeight = v[3];
        *hasOrig = true;
    } else if (e.key.Equals("split") || e.key.Equals("pad")) {
        if (!ParseInts(e, 4, v)) return Fail(r, "bad split or pad");
        int*& target = e.key.Equals("split") ? region->splits : region->pads;
        if (!target) target = static_cast<int*>(_spMalloc(sizeof(int) * 4));
        std::memcpy(target, v, sizeof v);
    } else if (e.key.Equals("index")) {
        if (!ParseInt(e.values[0], &region->index)) return Fail(r, "bad index");
    }
    return true;
}

void FinishRegion(spAtlasRegion* region, bool hasOrig) {
    if (!hasOrig) {
        region->originalWidth = region->width;
        region->originalHeight = region->height;
    }
    const spAtlasPage* page = region->page;
    if (page->width <= 0 || page->height <= 0) return; // no page size: texture coordinates stay 0
    float w = static_cast<float>(page->width), h = static_cast<float>(page->height);
    region->u = static_cast<float>(region->x) / w;
    region->v = static_cast<float>(region->y) / h;
    // A region turned 90 degrees occupies height x width pixels of its page.
    int pw = region->rotate ? region->height : region->width;
    int ph = region->rotate ? region->width : region->height;
    region->u2 = static_cast<float>(region->x + pw) / w;
    region->v2 = static_cast<float>(region->y + ph) / h;
}

std::string JoinPath(const char* dir, Span name) {
    std::string path = dir ? dir : "";
    if (!path.empty() && path.back() != '/' && path.back() != '\\') path += '/';
    path += name.Str();
    return path;
}

// Reads the whole text into atlas; false (with s_error) on invalid text.
bool ReadAtlas(spAtlas* atlas, Reader& r, const char* dir) {
    spAtlasPage* lastPage = nullptr;
    spAtlasRegion* lastRegion = nullptr;
    spAtlasPage* page = nullptr;
    Span line;
    Entry e;
    while (r.NextLine(&line)) {
        if (HasControlCharacter(line)) return Fail(r, "control character");
        Span text = Trim(line);
        if (text.Empty()) {
            page = nullptr; // a blank line ends the page
            continue;
        }
        if (!page) {
            page = spAtlasPage_create(atlas, text.Str().c_str());
            if (lastPage)
                lastPage->next = page;
            else
                atlas->pages = page;
            lastPage = page;
            Span peek;
            while (r.PeekLine(&peek) && !HasControlCharacter(peek) && SplitEntry(Trim(peek), &e)) {
                r.NextLine(&peek);
                if (!ReadPageEntry(r, page, e)) return false;
            }
            _spAtlasPage_createTexture(page, JoinPath(dir, text).c_str());
            continue;
        }
        spAtlasRegion* region = spAtlasRegion_create();
        region->name = _spStrdup(text.Str().c_str());
        region->page = page;
        if (lastRegion)
            lastRegion->next = region;
        else
            atlas->regions = region;
        lastRegion = region;
        bool hasSize = false, hasOrig = false;
        Span peek;
        while (r.PeekLine(&peek) && !HasControlCharacter(peek) && SplitEntry(Trim(peek), &e)) {
            r.NextLine(&peek);
            if (!ReadRegionEntry(r, region, e, &hasSize, &hasOrig)) return false;
        }
        if (!hasSize) return Fail(r, "region without size");
        if (region->width < 0 || region->height < 0 || region->originalWidth < 0 ||
            region->originalHeight < 0)
            return Fail(r, "negative region size");
        FinishRegion(region, hasOrig);
    }
    if (!atlas->pages) return Fail(r, "no page");
    return true;
}

} // namespace

spAtlasPage* spAtlasPage_create(spAtlas* atlas, const char* name) {
    spAtlasPage* page = static_cast<spAtlasPage*>(_spCalloc(1, sizeof(spAtlasPage)));
    page->atlas = atlas;
    page->name = _spStrdup(name ? name : "");
    page->uWrap = page->vWrap = SP_ATLAS_CLAMPTOEDGE;
    return page;
}

void spAtlasPage_dispose(spAtlasPage* self) {
    if (!self) return;
    _spAtlasPage_disposeTexture(self);
    _spFree(const_cast<char*>(self->name));
    _spFree(self);
}

spAtlasRegion* spAtlasRegion_create() {
    spAtlasRegion* region = static_cast<spAtlasRegion*>(_spCalloc(1, sizeof(spAtlasRegion)));
    region->index = -1;
    return region;
}

void spAtlasRegion_dispose(spAtlasRegion* self) {
    if (!self) return;
    _spFree(const_cast<char*>(self->name));
    _spFree(self->splits);
    _spFree(self->pads);
    _spFree(self);
}

spAtlas* spAtlas_create(const char* data, int length, const char* dir, void* rendererObject) {
    s_error[0] = '\0';
    spAtlas* atlas = static_cast<spAtlas*>(_spCalloc(1, sizeof(spAtlas)));
    atlas->rendererObject = rendererObject;
    Reader r{data, data + (data && length > 0 ? length : 0)};
    if (!ReadAtlas(atlas, r, dir)) {
        spAtlas_dispose(atlas);
        return nullptr;
    }
    return atlas;
}

spAtlas* spAtlas_createFromFile(const char* path, void* rendererObject) {
    int length = 0;
    char* data = _spUtil_readFile(path, &length);
    if (!data) {
        std::snprintf(s_error, sizeof s_error, "Error reading atlas file: %s", path);
        return nullptr;
    }
    std::string dir = path;
    size_t slash = dir.find_last_of("/\\");
    dir = slash == std::string::npos ? std::string() : dir.substr(0, slash + 1);
    spAtlas* atlas = spAtlas_create(data, length, dir.c_str(), rendererObject);
    _spFree(data);
    return atlas;
}

void spAtlas_dispose(spAtlas* self) {
    if (!self) return;
    for (spAtlasPage* page = self->pages; page;) {
        spAtlasPage* next = page->next;
        spAtlasPage_dispose(page);
        page = next;
    }
    for (spAtlasRegion* region = self->regions; region;) {
        spAtlasRegion* next = region->next;
        spAtlasRegion_dispose(region);
        region = next;
    }
    _spFree(self);
}

spAtlasRegion* spAtlas_findRegion(const spAtlas* self, const char* name) {
    for (spAtlasRegion* region = self->regions; region; region = region->next)
        if (region->name && std::strcmp(region->name, name) == 0) return region;
    return nullptr;
}

const char* spAtlas_getError() {
    return s_error;
}

char* _spReadFile(const char* path, int* length) {
    *length = 0;
    FILE* f = std::fopen(path, "rb");
    if (!f) return nullptr;
    char* data = nullptr;
    if (std::fseek(f, 0, SEEK_END) == 0) {
        long size = std::ftell(f);
        if (size >= 0 && size < INT_MAX && std::fseek(f, 0, SEEK_SET) == 0) {
            data = static_cast<char*>(_spMalloc(static_cast<size_t>(size) + 1));
            if (data && std::fread(data, 1, static_cast<size_t>(size), f) == static_cast<size_t>(size)) {
                data[size] = '\0';
                *length = static_cast<int>(size);
            } else {
                _spFree(data);
                data = nullptr;
            }
        }
    }
    std::fclose(f);
    return data;
}

// Defaults for the engine's callbacks: pages without textures, files from
// disk. The engine's skeleton sprites define the real ones.
__attribute__((weak)) void _spAtlasPage_createTexture(spAtlasPage*, const char*) {}
__attribute__((weak)) void _spAtlasPage_disposeTexture(spAtlasPage*) {}
__attribute__((weak)) char* _spUtil_readFile(const char* path, int* length) {
    return _spReadFile(path, length);
}
