// The game's shader table: one record per shader of the data file's "SHDR"
// chunk (indexed in chunk order), the pending and active user shader, and
// applying a change (FlushShader), which also uploads the built-in "fr_*"
// uniforms. Compiling, uniform lookup and upload are the graphics core's
// (shader_manager.h). Filled once by the data-file loader (Shader_Load in
// asset_load.h); main thread only.
//
// "SHDR" chunk: u32 count N, N u32 record offsets (0: skipped, takes no slot).
// All offsets are file offsets, 0 meaning none. A record is u32 words:
//   0         name offset
//   1         type; bit 31 marks an extended record
//   2..9      vertex / fragment source offsets of four shading languages;
//             the second pair (4, 5) is the GLSL this system compiles
//   10        attribute count A
//   11..10+A  attribute name offsets
//   11+A      extended only: version V
//   12+A..    V > 0: four (data offset, data length) pairs
//   20+A,22+A V > 1: two further data offsets (21+A, 23+A not read)
// Every offset, count and size is checked against the file in 64 bits; a
// broken chunk is reported and leaves the table as it was.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/graphics/gl/shader_manager.h"

// One table slot. The graphics core reads and fills the Shader base (its
// sources point at the second language's pair).
struct GameShader : Shader {
    int32_t id = 0;
    std::string name;
    int32_t type = 0;                  // without bit 31
    std::string sources[8];            // vertex, fragment for each language
    const unsigned char* data[6] = {}; // four data blocks, two further blocks (in the file image)
    int32_t dataLength[4] = {};
    bool built = false;
    std::vector<std::string> attributes;
    std::vector<char*> attributePointers; // into attributes, for the core

    GameShader() = default;
    GameShader(const GameShader&) = delete;
    GameShader& operator=(const GameShader&) = delete;
    ~GameShader();
};

extern std::vector<GameShader*> g_ShaderArray;
extern int g_ShaderTotal;
extern GameShader* g_NextActiveUserShader; // pending; null: the default shader
extern bool g_ShaderDirty;                 // pending and active differ, not applied yet
// The active shader is the graphics core's g_ActiveUserShader.

// The record of an index, null outside 0..total-1.
GameShader* GetShader(int index);
bool ShaderExists(int index);
// Lowest index whose name equals the text exactly; -1 when none.
int Shader_Find(const char* name);
// The name, or "<undefined>" for a bad index.
const char* Shader_Name(int index);
// Makes a shader pending (null: the default) without applying it.
void Shader_Set(GameShader* shader);
// Applies the pending shader: flushes the batch, makes it active and current
// in the graphics core and, for a user shader, sets the default texture stage
// to its base-texture stage and uploads the built-in uniforms.
void FlushShader();
// Selects a shader (index, -1: default) and applies the change at once when
// it differs from the active one; F_Shader_Reset selects the default after
// flushing the batch. The room drawing and shader_set/shader_reset use these.
void F_Shader_Set(int index);
void F_Shader_Reset();

// Empties the table and forgets the selection (tests, reload).
void ShaderTable_Reset();
