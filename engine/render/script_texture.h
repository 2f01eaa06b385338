// A script's texture argument as the shader and vertex builtins take it: a
// texture id, -1 for none, or the address of a texture-page entry handed out
// by sprite_get_texture / font_get_texture. An address is used only when the
// graphics core knows the entry (texture_entries.h); any other number names
// no texture and is never read as an address. Main thread.
#pragma once

#include <cstdint>

struct RTexture;

enum class ScriptTextureKind {
    kNone,    // -1, or a number that is neither a texture nor a known entry
    kTexture, // an existing texture id
    kEntry,   // a known entry (its page may not exist)
};

struct ScriptTexture {
    ScriptTextureKind kind = ScriptTextureKind::kNone;
    int id = -1; // the texture id, or the entry's page id
};

ScriptTexture ScriptTexture_Resolve(int64_t value);
// The slot of a resolved texture when it exists (page loaded on demand);
// null for none or a missing page.
RTexture* ScriptTexture_Slot(const ScriptTexture& texture);
