// Fuzz target of the host's input files and PVR textures: the first byte
// picks the reader, the rest is its file.
//   0  a PVR texture file: header check, then the PVRTC decode it allows
//   1  the virtual keys' section of a saved game state
//   2  an input sink recording (compressed, from the save area), played out
//   3  a "-playback" frame-record file, played out
//   4  a gamepad mapping file, added to the database and written back
// "--write-seeds DIR" writes one valid file of each kind and stops.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/builtins/buffer.h"
#include "engine/host/engine_services.h"
#include "engine/host/input/input_recording.h"
#include "engine/host/input/virtual_keys.h"
#include "engine/host/view/pvrtc_decoder.h"
#include "engine/runner/load/command_line.h"
#include "engine/support/memory/memory_manager.h"
#include "engine/world/gamepad_mapping.h"
#include "fuzz/seed_option.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

enum Reader : uint8_t {
    kPVR = 0,
    kVirtualKeys = 1,
    kSinkRecording = 2,
    kFrameRecords = 3,
    kMappings = 4,
    kReaders = 5
};

// Steps a played file may run before the input is done with.
constexpr int kStepBudget = 16;

// A private save area, so recordings are written and read in a folder of
// this run.
fs::path SaveFolder() {
    static fs::path folder = [] {
        fs::path dir = fs::temp_directory_path() / ("input_files_fuzz." + std::to_string(getpid()));
        fs::create_directories(dir);
        setenv("XDG_DATA_HOME", dir.c_str(), 1);
        return dir;
    }();
    return folder;
}

void WriteFile(const fs::path& path, const uint8_t* data, size_t size) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
}

void ReadPVR(const uint8_t* data, size_t size) {
    PVRFileInfo info{};
    if (PVRReadHeader(data, size, &info, nullptr) != PVRHeaderResult::Ok) return;
    // Bounded decode: the header was checked against the file, the output is
    // capped so a huge but valid header does not exhaust memory.
    if ((int64_t)info.width * info.height > (1 << 20)) return;
    std::vector<unsigned char> out(size_t(info.width) * size_t(info.height) * 4);
    PVRTDecompressPVRTC(data + info.dataOffset, info.do2bitMode, info.width, info.height, out.data());
}

void ReadVirtualKeys(const uint8_t* data, size_t size) {
    VirtualKeys_Create(128);
    IBuffer buffer(const_cast<uint8_t*>(data), int(size), eBuffer_Format_Fixed, 1, false);
    VirtualKeys_DeSerialise(&buffer);
    VirtualKeys_Free();
}

void PlaySinkRecording(const uint8_t* data, size_t size) {
    const fs::path file = SaveFolder() / "velmora" / "fuzz.rec";
    WriteFile(file, data, size);
    g_pInputSink->LoadPlaybackBuffer("fuzz.rec");
    g_pInputSink->StartPlayback();
    for (int i = 0; i < kStepBudget && g_pInputSink->m_playing; ++i)
        g_pInputSink->PlaybackFrame();
    if (g_pInputSink->m_playing) g_pInputSink->StopPlayback();
}

void PlayFrameRecords(const uint8_t* data, size_t size) {
    const fs::path file = SaveFolder() / "frames.rec";
    WriteFile(file, data, size);
    MemoryManager::Free(g_pIO_RecordFileName);
    const std::string path = file.string();
    g_pIO_RecordFileName =
        static_cast<char*>(MemoryManager::Alloc(path.size() + 1, __FILE__, __LINE__, false));
    memcpy(g_pIO_RecordFileName, path.c_str(), path.size() + 1);
    g_IO_Playback = true;
    IO_OpenRecordFile();
    for (int i = 0; i < kStepBudget; ++i)
        IO_Playback_Update();
    IO_CloseRecordFile();
    g_IO_Playback = false;
}

// --- seeds ---------------------------------------------------------------------------

Bytes PVRSeed(int width, int height, uint32_t bits) {
    Bytes file(52, 0);
    auto put = [&file](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            file[at + i] = uint8_t(v >> (8 * i));
    };
    put(0, 52);
    put(4, uint32_t(height));
    put(8, uint32_t(width));
    put(24, bits);
    memcpy(file.data() + 44, "PVR!", 4);
    const size_t data = PVRTCDataSize(bits == 2, width, height);
    for (size_t i = 0; i < data; ++i)
        file.push_back(uint8_t(i * 37 + 11));
    return file;
}

Bytes VirtualKeysSeed() {
    VirtualKeys_Create(4);
    IBuffer buffer(64, eBuffer_Format_Grow, 1);
    VirtualKeys_Serialise(&buffer);
    Bytes out(buffer.GetData(), buffer.GetData() + buffer.GetUsedSize());
    VirtualKeys_Free();
    return out;
}

// Every line that parses joins the database; each record is written back
// as text and looked up by its GUID's bytes.
void ReadMappings(const uint8_t* data, size_t size) {
    SGamepadMapping::CreateFromFileAsString(reinterpret_cast<const char*>(data), (int)size);
    for (SGamepadMapping* m = SGamepadMapping::DatabaseHead(); m != nullptr; m = m->m_pNext) {
        MemoryManager::Free(m->ToString());
        uint8_t guid[16] = {};
        if (m->m_pGUID != nullptr) memcpy(guid, m->m_pGUID, std::min<size_t>(strlen(m->m_pGUID), 16));
        SGamepadMapping::FindFromGUID(guid);
    }
    SGamepadMapping::ClearDatabase();
}

Bytes SinkSeed(int flags) {
    g_pInputSink->StartRecording(flags);
    for (int i = 0; i < 3; ++i)
        g_pInputSink->RecordFrame();
    g_pInputSink->SaveRecording("seed.rec");
    std::ifstream in(SaveFolder() / "velmora" / "seed.rec", std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteSeed(const std::string& dir, const std::string& name, Reader reader, const Bytes& file) {
    Bytes seed{uint8_t(reader)};
    seed.insert(seed.end(), file.begin(), file.end());
    WriteFile(fs::path(dir) / name, seed.data(), seed.size());
}

void WriteSeeds(const std::string& dir) {
    Engine_ResetForTests();
    fs::create_directories(dir);
    WriteSeed(dir, "pvr4", kPVR, PVRSeed(8, 8, 4));
    WriteSeed(dir, "pvr2", kPVR, PVRSeed(16, 8, 2));
    WriteSeed(dir, "virtual_keys", kVirtualKeys, VirtualKeysSeed());
    WriteSeed(dir, "sink_mouse", kSinkRecording, SinkSeed(0x1));
    WriteSeed(dir, "sink_all", kSinkRecording, SinkSeed(0x2 | 0x4));
    WriteSeed(dir, "frames", kFrameRecords, Bytes(2 * 5146, 0));
    const std::string mappings =
        "# pads\r\n030000005e0400008e02000000000000,Test Pad,a:b0,dpup:h0.1,+leftx:+a0,righty:a3~,"
        "platform:Linux,\n03000000de280000ff11000001000000,Other,b:b1,lefttrigger:a2,-lefty:-a1,"
        "platform:Linux,\n";
    WriteSeed(dir, "mappings", kMappings, Bytes(mappings.begin(), mappings.end()));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    SaveFolder();
    HandleWriteSeeds(*argc, *argv, WriteSeeds);
    Engine_ResetForTests();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const Reader reader = Reader(data[0] % kReaders);
    // The file is copied so a read past its end is seen by the sanitizer.
    Bytes file(data + 1, data + size);
    switch (reader) {
    case kPVR:
        ReadPVR(file.data(), file.size());
        break;
    case kVirtualKeys:
        ReadVirtualKeys(file.data(), file.size());
        break;
    case kSinkRecording:
        PlaySinkRecording(file.data(), file.size());
        break;
    case kFrameRecords:
        PlayFrameRecords(file.data(), file.size());
        break;
    case kMappings:
        ReadMappings(file.data(), file.size());
        break;
    default:
        break;
    }
    return 0;
}
