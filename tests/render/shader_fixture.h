// Game data images holding a "SHDR" chunk made by the data-file writer, and
// the chunk's place in them, for the shader table tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "engine/render/asset_load.h"
#include "tools/datafile/writer.h"

namespace shadertest {

// A built file and the body of its "SHDR" chunk.
struct ShaderImage {
    std::vector<uint8_t> bytes;
    uint32_t body = 0; // offset of the chunk body
    uint32_t length = 0;

    uint32_t U32(uint64_t at) const {
        uint32_t v;
        memcpy(&v, bytes.data() + at, 4);
        return v;
    }
    void SetU32(uint64_t at, uint32_t v) { memcpy(bytes.data() + at, &v, 4); }
    // File offset of record slot i.
    uint32_t Record(int i) const { return U32(body + 4 + 4 * (uint64_t)i); }
    bool Load() const {
        return Shader_Load(bytes.data() + body, length, bytes.data(), (uint32_t)bytes.size());
    }
};

// The "SHDR" chunk of a built file.
inline ShaderImage FindShaderChunk(const datafile::GameDataFile& file) {
    ShaderImage image;
    image.bytes = file.Build();
    for (size_t at = 8; at + 8 <= image.bytes.size();) {
        const uint32_t length = image.U32(at + 4);
        if (memcmp(image.bytes.data() + at, "SHDR", 4) == 0) {
            image.body = (uint32_t)at + 8;
            image.length = length;
            return image;
        }
        at += 8 + (size_t)length;
    }
    ADD_FAILURE() << "no SHDR chunk";
    return image;
}

inline ShaderImage BuildShaderImage(const std::vector<std::optional<datafile::ShaderEntry>>& shaders) {
    datafile::GameDataFile file;
    file.Add(datafile::ShadersChunk(shaders));
    return FindShaderChunk(file);
}

inline datafile::ShaderEntry GlslShader(const std::string& name, const std::string& vertex,
                                        const std::string& fragment) {
    datafile::ShaderEntry s;
    s.name = name;
    s.sources[2] = vertex;
    s.sources[3] = fragment;
    s.attributes = {std::string("in_Position")};
    return s;
}

} // namespace shadertest
