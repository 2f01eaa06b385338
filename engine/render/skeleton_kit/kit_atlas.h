// Texture atlases of the skeletal-animation kit: pages (one texture each)
// and named regions of those pages, read from the atlas text.
//
// Atlas text (one page after another, pages separated by a blank line):
//   <page file name>
//   size: <w>,<h>            page size in pixels (optional; the texture's
//                            size given by _spAtlasPage_createTexture wins)
//   format: <RGBA8888|...>   pixel format (optional)
//   filter: <min>,<mag>      Nearest, Linear, MipMap... (optional)
//   repeat: <none|x|y|xy>    (optional)
//   pma: <true|false>        (optional)
//   <region name>            then indented "key: value" lines:
//     rotate: <true|false|degrees>
//     xy: <x>, <y>           and size: <w>, <h>   (or bounds: x, y, w, h)
//     orig: <w>, <h>         and offset: <x>, <y> (or offsets: x, y, w, h)
//     split: / pad: 4 ints;  index: <n>
// Numbers are decimal integers. Unknown keys are skipped. The text is
// invalid when it holds no page, a control character, a known key with too
// few or non-numeric values, a region without a size or a negative size.
//
// Callers: skeleton sprites (the engine supplies the page texture
// callbacks below). Main thread only.
#pragma once

#include "engine/render/skeleton_kit/kit_types.h"

enum spAtlasFormat {
    SP_ATLAS_UNKNOWN_FORMAT,
    SP_ATLAS_ALPHA,
    SP_ATLAS_INTENSITY,
    SP_ATLAS_LUMINANCE_ALPHA,
    SP_ATLAS_RGB565,
    SP_ATLAS_RGBA4444,
    SP_ATLAS_RGB888,
    SP_ATLAS_RGBA8888,
};

enum spAtlasFilter {
    SP_ATLAS_UNKNOWN_FILTER,
    SP_ATLAS_NEAREST,
    SP_ATLAS_LINEAR,
    SP_ATLAS_MIPMAP,
    SP_ATLAS_MIPMAP_NEAREST_NEAREST,
    SP_ATLAS_MIPMAP_LINEAR_NEAREST,
    SP_ATLAS_MIPMAP_NEAREST_LINEAR,
    SP_ATLAS_MIPMAP_LINEAR_LINEAR,
};

enum spAtlasWrap {
    SP_ATLAS_MIRROREDREPEAT,
    SP_ATLAS_CLAMPTOEDGE,
    SP_ATLAS_REPEAT,
};

struct spAtlas;

// One texture page. rendererObject belongs to whoever made the texture
// (the engine keeps its texture id there); width and height are the
// texture's size in pixels.
struct spAtlasPage {
    const spAtlas* atlas;
    const char* name; // owned, from _spMalloc
    spAtlasFormat format;
    spAtlasFilter minFilter, magFilter;
    spAtlasWrap uWrap, vWrap;
    void* rendererObject;
    int width, height;
    int pma;
    spAtlasPage* next;
};
// A page with a copy of name; all else zero (wrap: clamp to edge).
spAtlasPage* spAtlasPage_create(spAtlas* atlas, const char* name);
// Calls _spAtlasPage_disposeTexture, then frees the page (not the next).
void spAtlasPage_dispose(spAtlasPage* self);

// One region of a page: pixel bounds, texture coordinates (u, v to u2, v2,
// already swapped for a rotated region), the trim offsets and untrimmed
// size, the rotation (rotate != 0 when degrees is 90).
struct spAtlasRegion {
    const char* name; // owned, from _spMalloc
    int x, y, width, height;
    float u, v, u2, v2;
    int offsetX, offsetY;
    int originalWidth, originalHeight;
    int index;
    int rotate;
    int degrees;
    int* splits; // 4 ints or null, owned
    int* pads;   // 4 ints or null, owned
    spAtlasPage* page;
    spAtlasRegion* next;
};
// A zeroed region (index -1).
spAtlasRegion* spAtlasRegion_create();
void spAtlasRegion_dispose(spAtlasRegion* self);

struct spAtlas {
    spAtlasPage* pages;     // linked through next, in text order
    spAtlasRegion* regions; // linked through next, in text order
    void* rendererObject;
};

// Reads an atlas text of length bytes (never past them). Each page's file
// path is dir joined with the page name (dir may be empty or null); for
// each page in text order _spAtlasPage_createTexture is called once. Null
// when the text is invalid; spAtlas_getError then tells why.
spAtlas* spAtlas_create(const char* data, int length, const char* dir, void* rendererObject);
// Reads the file through _spUtil_readFile, dir taken from the path.
spAtlas* spAtlas_createFromFile(const char* path, void* rendererObject);
// Disposes of every page (calling _spAtlasPage_disposeTexture) and region.
void spAtlas_dispose(spAtlas* self);
// The first region of that name, or null.
spAtlasRegion* spAtlas_findRegion(const spAtlas* self, const char* name);
// Why the last spAtlas_create failed ("" after a success).
const char* spAtlas_getError();

// Supplied by the engine (the kit calls them by these names). The kit has
// weak do-nothing versions so that it links and runs on its own.
void _spAtlasPage_createTexture(spAtlasPage* self, const char* path);
void _spAtlasPage_disposeTexture(spAtlasPage* self);
// Returns the file's bytes from _spMalloc and their count, or null.
char* _spUtil_readFile(const char* path, int* length);
// The kit's own file reader (stdio), for _spUtil_readFile to call.
char* _spReadFile(const char* path, int* length);
