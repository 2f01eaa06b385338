// The direct entries of the sprite drawing builtins that compiled game code
// calls with plain values (no argument array, no result). Each acts as the
// builtin of the same name, except that none tests Sprite_Exists: a sprite
// without a record raises "Unable to render sprite <n>". Main thread, inside
// a draw.
#pragma once

class CInstance;

// draw_self for self (drawing instance self during the call, null after).
void OvFRL_draw_self(CInstance* self);
// draw_sprite; a negative subimg takes self's image_index truncated.
void OvFRL_draw_sprite(CInstance* self, int sprite, float subimg, float x, float y);
// draw_sprite_ext; the colour's top byte is cleared.
void OvFRL_draw_sprite_ext(CInstance* self, int sprite, float subimg, float x, float y, float xscale,
                           float yscale, float angle, int colour, float alpha);
// draw_sprite_part without the kind checks: only bitmap sprites draw.
void OvFRL_draw_sprite_part(CInstance* self, int sprite, int subimg, float left, float top, float width,
                            float height, float x, float y);
