// The sprite table's run-time operations: sprites appended from image files
// of the save area or the bundle, from HTTP downloads, from raw pixels, as
// copies or empty; replaced, assigned and deleted.
//
// Callers: the sprite builtins, native extensions (OvCreateSpriteAsync) and
// the rollback layer. Main thread only; an HTTP load completes in the
// asynchronous phase of a later step (on the main thread), which raises
// event 60 with the load's map.
//
// Slot numbers are appended and never reused, except that an append that
// fails gives its number back to the next append. A new slot is named
// "__newsprite<n>".
#pragma once

#include <cstdint>

struct HTTP_REQ_CONTEXT;

// The user data of an asynchronous load, freed by ASYNCFunc_SpriteCleanup.
// flags: bit 0 precise, bit 1 remove background, bit 2 smooth, bit 3 not
// used by the completion.
struct SpriteAsyncRequest {
    int32_t slot;
    int32_t frames;
    int32_t xOrigin;
    int32_t yOrigin;
    int32_t flags;
};

// The event number a finished sprite load raises (image loaded).
constexpr int kSpriteLoadedEvent = 60;

// An image file (".ovs": a vector sprite file) or an "http://" / "https://"
// address: the new slot, or -1 (the number given back) for a null path, a
// file in neither the save area nor the bundle, or one that does not load.
// An address answers at once with a slot whose sprite has no frames until
// event 60; with placeholder set a failed download leaves a 64 x 64 circle.
int Sprite_Add(const char* path, int frames, bool precise, bool removeBack, bool smooth, bool flag4,
               int xOrigin, int yOrigin, bool placeholder);
// A sprite from width x height 32-bit pixels (alpha kept); the new slot.
int Sprite_Add_BIN(void* pixels, int width, int height, int frames, bool precise, bool smooth, int xOrigin,
                   int yOrigin);
// Loads slot n again (a new sprite for an empty slot). A file: whether it
// loaded. An address: false at once; the frames change with event 60. False
// for n outside the table.
bool Sprite_Replace(int n, const char* path, int frames, bool precise, bool removeBack, bool smooth,
                    bool flag4, int xOrigin, int yOrigin);
// As Sprite_Add / Sprite_Replace for files only: the image's alpha is kept as
// the sprite's transparency (no key colour is removed); flag is not read.
int Sprite_Add_Alpha(const char* path, int frames, bool precise, bool flag, int xOrigin, int yOrigin);
bool Sprite_Replace_Alpha(int n, const char* path, int frames, bool precise, bool flag, int xOrigin,
                          int yOrigin);
// Deletes the sprite and its name, leaving an empty slot; false for n
// outside the table or an empty slot.
bool Sprite_Delete(int n);
// A copy in a new slot (frames read back from the texture pages for a
// game-data sprite, drawn at full size); -1 for a missing sprite.
int Sprite_Duplicate(int n);
// Makes destination a copy of source, keeping its number and name; false
// when either is outside the table or source is empty.
bool Sprite_Assign(int destination, int source);
// A new slot with an empty sprite.
int Sprite_AddEmpty();
// An empty sprite in a new slot (its number in *slotOut) and a new request
// record for the caller to complete like an HTTP load.
SpriteAsyncRequest* OvCreateSpriteAsync(int* slotOut, int xOrigin, int yOrigin, int frames, int flags);
// Fills slot n's sprite with a 64 x 64 outlined circle in the draw colour,
// drawn on a surface; n, or -1 when n holds no sprite or the surface could
// not be made a target.
int Sprite_CreatePlaceholder(int n);

// The callbacks of an HTTP load. SpriteAdd builds the event's map
// {"filename", "id", "http_status", "status"} and, for a 200 answer with
// bytes into a live slot, decodes PNG, GIF or JPEG by their signature into it
// (failures logged "Failed to decode data in Sprite_Add <url>"); the
// placeholder form instead makes the circle, without a map, on any other
// status. Both answer 60. Cleanup deletes the request record.
int ASYNCFunc_SpriteAdd(HTTP_REQ_CONTEXT* ctx, void* request, int* mapOut);
int ASYNCFunc_SpriteAddOrCreatePlaceholder(HTTP_REQ_CONTEXT* ctx, void* request, int* mapOut);
void ASYNCFunc_SpriteCleanup(HTTP_REQ_CONTEXT* ctx);
