// Allocation, colours, growable arrays and events of the skeletal-animation kit.
#include "engine/render/skeleton_kit/kit_types.h"

#include <cstdlib>
#include <cstring>

void* _spMalloc(size_t size) {
    return std::malloc(size ? size : 1);
}
void* _spCalloc(size_t count, size_t size) {
    return std::calloc(count ? count : 1, size ? size : 1);
}
void* _spRealloc(void* block, size_t size) {
    return std::realloc(block, size ? size : 1);
}
void _spFree(void* block) {
    std::free(block);
}

char* _spStrdup(const char* text) {
    if (!text) return nullptr;
    size_t n = std::strlen(text) + 1;
    char* copy = static_cast<char*>(_spMalloc(n));
    if (copy) std::memcpy(copy, text, n);
    return copy;
}

spColor* spColor_create() {
    spColor* c = static_cast<spColor*>(_spCalloc(1, sizeof(spColor)));
    return c;
}
void spColor_dispose(spColor* self) {
    _spFree(self);
}

void spColor_setFromFloats(spColor* self, float r, float g, float b, float a) {
    self->r = r;
    self->g = g;
    self->b = b;
    self->a = a;
}

void spColor_setFromColor(spColor* self, const spColor* other) {
    *self = *other;
}

void spColor_addFloats(spColor* self, float r, float g, float b, float a) {
    self->r += r;
    self->g += g;
    self->b += b;
    self->a += a;
    spColor_clamp(self);
}

static float Clamp01(float v) {
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

void spColor_clamp(spColor* self) {
    self->r = Clamp01(self->r);
    self->g = Clamp01(self->g);
    self->b = Clamp01(self->b);
    self->a = Clamp01(self->a);
}

// Both array kinds share one growth rule: double, at least to the size asked.
template <typename Array, typename Item> static Item* Grow(Array* self, int needed) {
    if (needed > self->capacity) {
        int capacity = self->capacity > 0 ? self->capacity : 8;
        while (capacity < needed)
            capacity *= 2;
        self->items =
            static_cast<Item*>(_spRealloc(self->items, sizeof(Item) * static_cast<size_t>(capacity)));
        self->capacity = capacity;
    }
    return self->items;
}

template <typename Array, typename Item> static Array* CreateArray(int initialCapacity) {
    Array* a = static_cast<Array*>(_spCalloc(1, sizeof(Array)));
    Grow<Array, Item>(a, initialCapacity > 0 ? initialCapacity : 1);
    return a;
}

template <typename Array> static void DisposeArray(Array* self) {
    if (!self) return;
    _spFree(self->items);
    _spFree(self);
}

spFloatArray* spFloatArray_create(int initialCapacity) {
    return CreateArray<spFloatArray, float>(initialCapacity);
}
void spFloatArray_dispose(spFloatArray* self) {
    DisposeArray(self);
}
void spFloatArray_clear(spFloatArray* self) {
    self->size = 0;
}
float* spFloatArray_setSize(spFloatArray* self, int newSize) {
    Grow<spFloatArray, float>(self, newSize);
    self->size = newSize;
    return self->items;
}
void spFloatArray_add(spFloatArray* self, float value) {
    Grow<spFloatArray, float>(self, self->size + 1);
    self->items[self->size++] = value;
}
void spFloatArray_addAll(spFloatArray* self, const float* values, int count) {
    Grow<spFloatArray, float>(self, self->size + count);
    std::memcpy(self->items + self->size, values, sizeof(float) * static_cast<size_t>(count));
    self->size += count;
}

spUnsignedShortArray* spUnsignedShortArray_create(int initialCapacity) {
    return CreateArray<spUnsignedShortArray, unsigned short>(initialCapacity);
}
void spUnsignedShortArray_dispose(spUnsignedShortArray* self) {
    DisposeArray(self);
}
void spUnsignedShortArray_clear(spUnsignedShortArray* self) {
    self->size = 0;
}
unsigned short* spUnsignedShortArray_setSize(spUnsignedShortArray* self, int newSize) {
    Grow<spUnsignedShortArray, unsigned short>(self, newSize);
    self->size = newSize;
    return self->items;
}
void spUnsignedShortArray_add(spUnsignedShortArray* self, unsigned short value) {
    Grow<spUnsignedShortArray, unsigned short>(self, self->size + 1);
    self->items[self->size++] = value;
}

spEventData* spEventData_create(const char* name) {
    spEventData* d = static_cast<spEventData*>(_spCalloc(1, sizeof(spEventData)));
    d->name = _spStrdup(name ? name : "");
    d->stringValue = _spStrdup("");
    d->volume = 1.0f;
    return d;
}

void spEventData_dispose(spEventData* self) {
    if (!self) return;
    _spFree(const_cast<char*>(self->name));
    _spFree(const_cast<char*>(self->stringValue));
    _spFree(const_cast<char*>(self->audioPath));
    _spFree(self);
}

spEvent* spEvent_create(float time, spEventData* data) {
    spEvent* e = static_cast<spEvent*>(_spCalloc(1, sizeof(spEvent)));
    e->data = data;
    e->time = time;
    e->intValue = data->intValue;
    e->floatValue = data->floatValue;
    e->stringValue = _spStrdup(data->stringValue ? data->stringValue : "");
    e->volume = data->volume;
    e->balance = data->balance;
    return e;
}

void spEvent_dispose(spEvent* self) {
    if (!self) return;
    _spFree(const_cast<char*>(self->stringValue));
    _spFree(self);
}
