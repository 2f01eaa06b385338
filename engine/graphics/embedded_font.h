// The font compiled into the program: the default font of text drawing for
// game data of the current major version. Its source is generated at build
// time by tools/mkembeddedfont from DejaVu Sans at 12 points (characters 32
// to 126 and U+25AF).
#pragma once

#include "engine/graphics/font.h"

extern const OvEmbeddedFont g_EmbeddedFont;
