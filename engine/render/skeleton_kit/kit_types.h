// Basic types of the skeletal-animation kit: colours, growable arrays, the
// kit's allocator, events and the enumerations shared by its units.
//
// The kit is a C-style layer: plain structs whose fields callers read and
// write directly, and sp* functions. Everything the kit allocates (structs,
// names, arrays) comes from _spMalloc/_spCalloc and goes back through
// _spFree, so callers that fill kit structs by hand (a region name, a page
// name) allocate those with _spMalloc as well. Main thread only.
#pragma once

#include <cstddef>

// Allocation used by every kit structure; a failed request returns null.
void* _spMalloc(size_t size);
void* _spCalloc(size_t count, size_t size);
void* _spRealloc(void* block, size_t size);
void _spFree(void* block);
// A copy of text from _spMalloc (null for null).
char* _spStrdup(const char* text);

// An RGBA colour, each channel nominally in [0, 1].
struct spColor {
    float r, g, b, a;
};
spColor* spColor_create();
void spColor_dispose(spColor* self);
void spColor_setFromFloats(spColor* self, float r, float g, float b, float a);
void spColor_setFromColor(spColor* self, const spColor* other);
void spColor_addFloats(spColor* self, float r, float g, float b, float a);
// Clamps every channel to [0, 1].
void spColor_clamp(spColor* self);

// Growable arrays: items[0 .. size) are valid, capacity >= size.
struct spFloatArray {
    int size;
    int capacity;
    float* items;
};
spFloatArray* spFloatArray_create(int initialCapacity);
void spFloatArray_dispose(spFloatArray* self);
void spFloatArray_clear(spFloatArray* self);
// Makes size == newSize (growing the block when needed) and returns items.
float* spFloatArray_setSize(spFloatArray* self, int newSize);
void spFloatArray_add(spFloatArray* self, float value);
void spFloatArray_addAll(spFloatArray* self, const float* values, int count);

struct spUnsignedShortArray {
    int size;
    int capacity;
    unsigned short* items;
};
spUnsignedShortArray* spUnsignedShortArray_create(int initialCapacity);
void spUnsignedShortArray_dispose(spUnsignedShortArray* self);
void spUnsignedShortArray_clear(spUnsignedShortArray* self);
unsigned short* spUnsignedShortArray_setSize(spUnsignedShortArray* self, int newSize);
void spUnsignedShortArray_add(spUnsignedShortArray* self, unsigned short value);

// How a bone takes its parent's transform.
enum spTransformMode {
    SP_TRANSFORMMODE_NORMAL = 0,
    SP_TRANSFORMMODE_ONLYTRANSLATION = 1,
    SP_TRANSFORMMODE_NOROTATIONORREFLECTION = 2,
    SP_TRANSFORMMODE_NOSCALE = 3,
    SP_TRANSFORMMODE_NOSCALEORREFLECTION = 4,
};

// A slot's blend mode, as stored in the skeleton data.
enum spBlendMode {
    SP_BLEND_MODE_NORMAL = 0,
    SP_BLEND_MODE_ADDITIVE = 1,
    SP_BLEND_MODE_MULTIPLY = 2,
    SP_BLEND_MODE_SCREEN = 3,
};

// The kinds of attachment. Linked meshes, paths and points are kinds the
// skeleton JSON can name; the reader skips them (not built).
enum spAttachmentType {
    SP_ATTACHMENT_REGION = 0,
    SP_ATTACHMENT_BOUNDING_BOX = 1,
    SP_ATTACHMENT_MESH = 2,
    SP_ATTACHMENT_LINKED_MESH = 3,
    SP_ATTACHMENT_PATH = 4,
    SP_ATTACHMENT_POINT = 5,
    SP_ATTACHMENT_CLIPPING = 6,
};

// Listener notifications of an animation state; SP_ANIMATION_EVENT carries a
// key of an event timeline.
enum spEventType {
    SP_ANIMATION_START = 0,
    SP_ANIMATION_INTERRUPT = 1,
    SP_ANIMATION_END = 2,
    SP_ANIMATION_COMPLETE = 3,
    SP_ANIMATION_DISPOSE = 4,
    SP_ANIMATION_EVENT = 5,
};

// A named event of the skeleton data, with its default values.
struct spEventData {
    const char* name;
    int intValue;
    float floatValue;
    const char* stringValue; // never null ("" when the data gives none)
    const char* audioPath;   // null when none
    float volume;
    float balance;
};
spEventData* spEventData_create(const char* name);
void spEventData_dispose(spEventData* self);

// One key of an event timeline: the event's time (seconds) and its values,
// which default to the event data's.
struct spEvent {
    spEventData* data;
    float time;
    int intValue;
    float floatValue;
    const char* stringValue; // never null
    float volume;
    float balance;
};
spEvent* spEvent_create(float time, spEventData* data);
void spEvent_dispose(spEvent* self);
