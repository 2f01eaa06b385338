// The sprite table's storage, for the code that fills it (the "SPRT" loader
// and run-time sprites). Everyone else goes through Sprite_Data and the
// other functions of sprite.h. Main thread only.
#pragma once

#include "engine/graphics/sprite/sprite.h"
#include "engine/support/containers/hash_map.h"

// The slots; an entry may be null. Its length is g_NumberOfSprites.
extern OvLengthArray<CSprite*> g_SpriteItems;
// The slots' names, parallel to g_SpriteItems; each an owned copy or null.
extern char** g_SpriteNames;
extern int g_NumberOfSprites;
// Name -> slot number. Keys are the g_SpriteNames texts themselves.
extern CHashMap<const char*, int, 7>* g_spriteLookup;

// Resizes both arrays to count slots (new slots empty; sprites and names cut
// off are deleted and leave the name map). False for a negative count.
bool Sprite_ResizeTable(int count);
// Slot index takes sprite and name (an owned copy, or null): a name already
// there is freed, the sprite gets i_index and i_pName, and the name enters
// the name map.
void Sprite_SetSlot(int index, CSprite* sprite, char* name);

// The bounding radius of a width x height frame around the origin: the
// largest corner distance, each computed in single precision from the
// integer squares and rounded up.
int Sprite_BoundingRadius(int width, int height, int xOrigin, int yOrigin);
