// Fuzz target of the loaders of outside bytes behind the buffer and secure map
// builtins: the first byte picks the reader, the rest is its input.
//   0  inflate (buffer_decompress) of the bytes
//   1  a secure map file carrying this device's header, then the bytes
//   2  a secure map buffer of the bytes as they are
//   3  Base64 decoding of the bytes as text into a small wrap buffer
//   4  buffer_load_partial of the bytes as a file, offsets from the first bytes
// "--write-seeds DIR" writes one valid input of each kind and stops.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/builtins/buffer.h"
#include "engine/builtins/buffer_builtins.h"
#include "engine/builtins/builtin_families.h"
#include "engine/builtins/ds_builtins.h"
#include "engine/host/engine_services.h"
#include "engine/host/os/device_id.h"
#include "engine/script/value/ov_rvalue.h"
#include "engine/script/value/ref_string.h"
#include "engine/support/ds/ds_handles.h"
#include "engine/support/memory/memory_manager.h"
#include "fuzz/seed_option.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

enum Reader : uint8_t { kInflate, kSecureFile, kSecureBuffer, kBase64, kLoadPartial, kReaders };

fs::path SaveFolder() {
    static fs::path folder = [] {
        fs::path dir = fs::temp_directory_path() / ("buffer_files_fuzz." + std::to_string(getpid()));
        fs::create_directories(dir / "velmora");
        setenv("XDG_DATA_HOME", dir.c_str(), 1);
        return dir;
    }();
    return folder;
}

void Start() {
    static bool started = [] {
        SaveFolder();
        Engine_ResetForTests();
        InitDataStructuresFunctions();
        InitBufferFunctions();
        return true;
    }();
    (void)started;
}

void WriteFile(const fs::path& path, const void* data, size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), std::streamsize(size));
}

std::string Header() {
    char header[81];
    DsMapSecureHeader(UDID::UDID().c_str(), header);
    return std::string(header, 80);
}

void Call(void (*builtin)(RValue&, CInstance*, CInstance*, int, RValue*), std::vector<OvRValue> args) {
    OvRValue result;
    builtin(result, nullptr, nullptr, static_cast<int>(args.size()), args.data());
}

OvRValue Number(double x) {
    OvRValue v;
    InitReal(v, x);
    return v;
}

OvRValue String(const char* text) {
    OvRValue v;
    OvCreateString(&v, text);
    return v;
}

void Run(Reader reader, const uint8_t* data, size_t size) {
    switch (reader) {
    case kInflate: {
        IBuffer buffer(const_cast<uint8_t*>(data), int(size), eBuffer_Format_Fixed, 1, false);
        buffer.m_UsedSize = int(size);
        int length = 0;
        uint8_t* out = buffer.Decompress(&length);
        MemoryManager::Free(out);
        break;
    }
    case kSecureFile: {
        const std::string text = Header() + std::string(reinterpret_cast<const char*>(data), size);
        WriteFile(SaveFolder() / "velmora" / "fuzz.sav", text.data(), text.size());
        Call(F_DsMapSecureLoad, {String("fuzz.sav")});
        break;
    }
    case kSecureBuffer: {
        const int index = CreateBuffer(int(size), eBuffer_Format_Wrap, 1);
        if (size > 0) memcpy(GetIBuffer(index)->GetData(), data, size);
        Call(F_DsMapSecureLoadBuffer, {Number(index)});
        FreeIBuffer(index);
        break;
    }
    case kBase64: {
        const std::string text(reinterpret_cast<const char*>(data), size);
        Buffer_Standard wrap(7, eBuffer_Format_Wrap, 1);
        wrap.Base64decode(text.c_str(), int(size % 9), -1);
        break;
    }
    case kLoadPartial: {
        if (size < 3) break;
        WriteFile(SaveFolder() / "velmora" / "fuzz.bin", data + 3, size - 3);
        const int index = CreateBuffer(16, data[2] % 2 ? eBuffer_Format_Wrap : eBuffer_Format_Grow, 1);
        Call(F_BUFFER_Load_Partial, {Number(index), String("fuzz.bin"), Number(int8_t(data[0])),
                                     Number(int8_t(data[1])), Number(data[2] % 40)});
        FreeIBuffer(index);
        break;
    }
    case kReaders:
        break;
    }
    FreeAllDataStructures();
}

void WriteSeeds(const std::string& dir) {
    Start();
    fs::create_directories(dir);
    const std::string map = "eyB9AA=="; // "{ }" and its zero byte
    const std::string bytes = "0123456789";
    IBuffer source(int(bytes.size()), eBuffer_Format_Fixed, 1);
    memcpy(source.GetData(), bytes.data(), bytes.size());
    source.m_UsedSize = int(bytes.size());
    int length = 0;
    uint8_t* packed = source.Compress(0, -1, &length);
    const std::vector<std::pair<Reader, std::string>> seeds = {
        {kInflate, std::string(reinterpret_cast<char*>(packed), size_t(length))},
        {kSecureFile, map},
        {kSecureBuffer, Header() + map},
        {kBase64, "Zm9vYmFy"},
        {kLoadPartial, std::string("\x02\x05\x03", 3) + bytes},
    };
    MemoryManager::Free(packed);
    int n = 0;
    for (const auto& [reader, input] : seeds) {
        std::string file(1, char(reader));
        file += input;
        WriteFile(fs::path(dir) / ("seed" + std::to_string(n++)), file.data(), file.size());
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    HandleWriteSeeds(*argc, *argv, WriteSeeds);
    Start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    Run(Reader(data[0] % kReaders), data + 1, size - 1);
    return 0;
}
