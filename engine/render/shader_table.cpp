// The shader table, the "SHDR" chunk reader and shader selection.
#include "engine/render/shader_table.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "engine/graphics/gl/builtin_shaders.h"
#include "engine/graphics/gl/matrices.h"
#include "engine/graphics/gl/render_state_manager.h"
#include "engine/graphics/gl/vertex_batcher.h"
#include "engine/graphics/texture/texture_slots.h"
#include "engine/render/asset_load.h"
#include "engine/runner/load/game_data.h"
#include "engine/support/console.h"
#include "engine/support/memory/memory_manager.h"

std::vector<GameShader*> g_ShaderArray;
int g_ShaderTotal = 0;
GameShader* g_NextActiveUserShader = nullptr;
bool g_ShaderDirty = false;

GameShader::~GameShader() {
    MemoryManager::Free(m_pErrorText);
}

namespace {

constexpr uint32_t kExtendedBit = 0x80000000u;
constexpr uint64_t kFixedWords = 11; // name, type, 8 sources, attribute count

void FreeTable() {
    for (GameShader* s : g_ShaderArray)
        delete s;
    g_ShaderArray.clear();
    g_ShaderTotal = 0;
}

// Reads one record at a file offset into a new shader; null (reported) when
// any of its words, texts or data blocks lies outside the file.
class RecordReader {
public:
    RecordReader(const unsigned char* image, uint32_t size, uint32_t at)
        : image_(image), size_(size), at_(at) {}

    std::unique_ptr<GameShader> Read() {
        auto s = std::make_unique<GameShader>();
        if (!Words(kFixedWords)) return Fail("record outside the file");
        if (!Text(Word(0), s->name, "shader name")) return nullptr;
        const uint32_t type = Word(1);
        s->type = (int32_t)(type & ~kExtendedBit);
        for (int i = 0; i < 8; ++i)
            if (!Text(Word(2 + (uint64_t)i), s->sources[i], "shader source")) return nullptr;
        const uint64_t count = Word(10);
        if (!Words(kFixedWords + count)) return Fail("attribute list outside the file");
        s->attributes.resize((size_t)count);
        for (uint64_t i = 0; i < count; ++i)
            if (!Text(Word(kFixedWords + i), s->attributes[(size_t)i], "attribute name")) return nullptr;
        if ((type & kExtendedBit) != 0 && !ReadExtended(*s, kFixedWords + count)) return nullptr;
        return s;
    }

private:
    bool Words(uint64_t n) const { return Wad_InRange(size_, at_, n * 4); }
    uint32_t Word(uint64_t i) const { return Wad_ReadU32(image_ + at_ + i * 4); }

    std::unique_ptr<GameShader> Fail(const char* what) {
        Wad_ReportCorrupt("SHDR", at_, what);
        return nullptr;
    }
    bool Text(uint32_t offset, std::string& out, const char* what) {
        if (offset == 0) return true;
        const char* text = Wad_String(image_, size_, offset);
        if (text == nullptr) {
            Fail(what);
            return false;
        }
        out = text;
        return true;
    }
    // A block of length bytes at a file offset (0: none).
    bool Block(uint32_t offset, uint64_t length, const unsigned char*& out) {
        out = nullptr;
        if (offset == 0) return true;
        if (!Wad_InRange(size_, offset, length)) {
            Fail("shader data block outside the file");
            return false;
        }
        out = image_ + offset;
        return true;
    }
    bool ReadExtended(GameShader& s, uint64_t w) {
        if (!Words(w + 1)) return Fail("extended record outside the file"), false;
        const uint32_t version = Word(w);
        if (version > 0) {
            if (!Words(w + 9)) return Fail("extended record outside the file"), false;
            for (int i = 0; i < 4; ++i) {
                s.dataLength[i] = (int32_t)Word(w + 2 + 2 * (uint64_t)i);
                if (!Block(Word(w + 1 + 2 * (uint64_t)i), Word(w + 2 + 2 * (uint64_t)i), s.data[i]))
                    return false;
            }
        }
        if (version > 1) {
            if (!Words(w + 12)) return Fail("extended record outside the file"), false;
            if (!Block(Word(w + 9), 1, s.data[4]) || !Block(Word(w + 11), 1, s.data[5])) return false;
        }
        return true;
    }

    const unsigned char* image_;
    uint32_t size_;
    uint32_t at_;
};

// Points the graphics core's fields at the record's own texts and builds it.
void Build(GameShader& s) {
    s.m_pVertexSource = s.sources[2].c_str();
    s.m_pFragmentSource = s.sources[3].c_str();
    s.attributePointers.clear();
    for (std::string& a : s.attributes)
        s.attributePointers.push_back(a.data());
    s.m_attributeCount = (int32_t)s.attributes.size();
    s.m_attributeNames = s.attributePointers.empty() ? nullptr : s.attributePointers.data();
    s.built = Shader_Load(static_cast<Shader*>(&s));
    if (!s.built && s.m_pErrorText == nullptr) {
        dbg_csol.Output("Invalid shader (is it marked as incompatible type for this target?) \"%s\":\n",
                        s.name.c_str());
        const char kInvalid[] = "Invalid shader";
        s.m_pErrorText = static_cast<char*>(MemoryManager::Alloc(sizeof kInvalid, __FILE__, __LINE__, true));
        memcpy(s.m_pErrorText, kInvalid, sizeof kInvalid);
    }
}

// Sets a built-in float uniform of the active shader with at most what the
// uniform holds, so a shader declaring a shorter array gets its part rather
// than an error.
void SetBuiltinFloats(const GameShader& s, int handle, int count, const float* values) {
    const GLSLShader* program = Shader_Get(s.m_shaderIndex);
    if (program == nullptr || handle < 0 || handle >= program->uniformCount) return;
    const GLSLUniform& u = program->uniforms[handle];
    const int64_t holds = (int64_t)u.columns * u.rows * u.arraySize;
    Shader_Set_Uniform_FA(handle, (int)std::min<int64_t>(count, holds), values);
}

// The eight lights' tables as the "fr_Lights_*" uniforms take them.
void UploadLights(const GameShader& s) {
    float direction[32] = {}, colour[32] = {}, posRange[32] = {};
    for (int i = 0; i < 8; ++i) {
        const float enable = (g_LightFlags & (1u << i)) != 0 ? 1.0f : 0.0f;
        for (int c = 0; c < 4; ++c)
            colour[i * 4 + c] = g_LightColour[i][c] * enable;
        if (g_LightTypes[i] == 0) {
            for (int c = 0; c < 3; ++c)
                direction[i * 4 + c] = g_LightPos[i][c];
        } else {
            for (int c = 0; c < 3; ++c)
                posRange[i * 4 + c] = g_LightPos[i][c];
            posRange[i * 4 + 3] = g_LightRange[i];
        }
    }
    SetBuiltinFloats(s, s.m_uniformLightsDirection, 32, direction);
    SetBuiltinFloats(s, s.m_uniformLightsColour, 32, colour);
    SetBuiltinFloats(s, s.m_uniformLightsPosRange, 32, posRange);
}

} // namespace

bool Shader_Load(const unsigned char* body, uint32_t length, const unsigned char* image, uint32_t imageSize) {
    const uint32_t chunkAt = (uint32_t)(body - image);
    if (length < 4) {
        Wad_ReportCorrupt("SHDR", chunkAt, "no shader count");
        return false;
    }
    const uint64_t count = Wad_ReadU32(body);
    if (4 + count * 4 > length) {
        Wad_ReportCorrupt("SHDR", chunkAt, "shader table past the end of the chunk");
        return false;
    }
    // Every record is read before the old table goes, so that a broken chunk
    // loses nothing.
    std::vector<std::unique_ptr<GameShader>> read;
    for (uint64_t i = 0; i < count; ++i) {
        const uint32_t at = Wad_ReadU32(body + 4 + 4 * i);
        if (at == 0) continue;
        std::unique_ptr<GameShader> s = RecordReader(image, imageSize, at).Read();
        if (s == nullptr) return false;
        read.push_back(std::move(s));
    }
    ShaderTable_Reset();
    for (std::unique_ptr<GameShader>& s : read) {
        s->id = g_ShaderTotal++;
        g_ShaderArray.push_back(s.release());
        Build(*g_ShaderArray.back());
    }
    return true;
}

GameShader* GetShader(int index) {
    return index >= 0 && index < g_ShaderTotal ? g_ShaderArray[(size_t)index] : nullptr;
}

bool ShaderExists(int index) {
    return GetShader(index) != nullptr;
}

int Shader_Find(const char* name) {
    if (name == nullptr) return -1;
    for (int i = 0; i < g_ShaderTotal; ++i)
        if (g_ShaderArray[(size_t)i] != nullptr && g_ShaderArray[(size_t)i]->name == name) return i;
    return -1;
}

const char* Shader_Name(int index) {
    const GameShader* s = GetShader(index);
    return s != nullptr ? s->name.c_str() : "<undefined>";
}

void Shader_Set(GameShader* shader) {
    if (shader == g_NextActiveUserShader) return;
    g_ShaderDirty = shader != g_ActiveUserShader;
    g_NextActiveUserShader = shader;
}

void FlushShader() {
    Graphics::Flush();
    g_ShaderDirty = false;
    g_ActiveUserShader = g_NextActiveUserShader;
    SetShader(g_NextActiveUserShader);
    // The core binds the program at its next flush; the uniforms below need it
    // bound now (the batch is empty, so this draws nothing).
    Graphics::Flush();
    const GameShader* s = g_NextActiveUserShader;
    if (s == nullptr) {
        g_DefaultTextureStage = 0;
        return;
    }
    g_DefaultTextureStage = s->m_baseTextureStage >= 0 ? s->m_baseTextureStage : 0;
    float matrices[5 * 16];
    for (int m = 0; m < 5; ++m)
        memcpy(matrices + 16 * m, Graphics::m_CurrentMatrix[m].m, sizeof(float) * 16);
    SetBuiltinFloats(*s, s->m_uniformMatrices, 5 * 16, matrices);
    SetBuiltinFloats(*s, s->m_uniformAmbientColour, 4, g_LightAmbient);
    UploadLights(*s);
    const float lighting = g_KeptStates.lighting ? 1.0f : 0.0f;
    SetBuiltinFloats(*s, s->m_uniformLightingEnabled, 1, &lighting);
}

void F_Shader_Set(int index) {
    GameShader* wanted = index == -1 ? nullptr : GetShader(index);
    if (wanted != g_NextActiveUserShader) {
        Shader_Set(wanted);
        if (wanted == g_ActiveUserShader) return;
    } else if (!g_ShaderDirty) {
        return;
    }
    FlushShader();
}

void F_Shader_Reset() {
    Graphics::Flush();
    F_Shader_Set(-1);
}

void ShaderTable_Reset() {
    if (g_ActiveUserShader != nullptr &&
        std::find(g_ShaderArray.begin(), g_ShaderArray.end(), g_ActiveUserShader) != g_ShaderArray.end())
        g_ActiveUserShader = nullptr;
    FreeTable();
    g_NextActiveUserShader = nullptr;
    g_ShaderDirty = false;
}
