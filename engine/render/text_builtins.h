// The direct entries of the text builtins that compiled game code calls with
// plain values (no argument array, no result). Each acts as the builtin of
// the same name: text is UTF-8 (null draws nothing), colours are 0xBBGGRR,
// alphas 0..1, angles degrees. Main thread.
#pragma once

#include <cstdint>

void OvFRL_draw_set_font(int32_t font);
void OvFRL_draw_set_halign(int32_t align);
void OvFRL_draw_set_valign(int32_t align);
void OvFRL_draw_text(float x, float y, const char* text);
void OvFRL_draw_text_transformed(float x, float y, const char* text, float xscale, float yscale, float angle);
void OvFRL_draw_text_color(float x, float y, const char* text, int32_t c1, int32_t c2, int32_t c3, int32_t c4,
                           float alpha);
void OvFRL_draw_text_transformed_color(float x, float y, const char* text, float xscale, float yscale,
                                       float angle, int32_t c1, int32_t c2, int32_t c3, int32_t c4,
                                       float alpha);
void OvFRL_draw_text_ext_color(float x, float y, const char* text, int32_t sep, int32_t width, int32_t c1,
                               int32_t c2, int32_t c3, int32_t c4, float alpha);
void OvFRL_draw_text_ext_transformed_color(float x, float y, const char* text, int32_t sep, int32_t width,
                                           float xscale, float yscale, float angle, int32_t c1, int32_t c2,
                                           int32_t c3, int32_t c4, float alpha);
