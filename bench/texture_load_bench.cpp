// Texture pages loading on demand: 16 page files of 256 x 256 (PNG) in the
// save area, freed and then asked for by drawing (GR_Texture_Get) each
// iteration. The case runs the load manager a frame at a time, with the PNG
// decodes on the job workers, until every page is resident; a frame ends
// once the workers have finished what it started, so "frames" counts the
// frames a load takes when frames are long enough for the decodes; the reference loads them with asynchronous
// loading off, each within its first GR_Texture_Get. GL calls go to the do-nothing table.
#include <benchmark/benchmark.h>

#include <png.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "engine/graphics/gl/gl_api.h"
#include "engine/graphics/gl/textures.h"
#include "engine/graphics/texture/texture_load_manager.h"
#include "engine/graphics/texture/texture_slots.h"
#include "engine/support/files/load_save.h"
#include "engine/support/threads/job_manager.h"
#include "tools/datafile/image_encoders.h"

namespace {

constexpr int kPages = 16;
constexpr int kSide = 256;

// The pages' files in a save area of their own, the slots, a manager and
// workers; everything goes at the end of the case.
class PageSet {
public:
    PageSet() {
        char dir[] = "/tmp/farolt-bench-XXXXXX";
        folder_ = mkdtemp(dir) != nullptr ? dir : "/tmp";
        setenv("XDG_DATA_HOME", folder_.c_str(), 1);
        LoadSave_ResetPrefixes();
        GLApi_UseNone();
        jobs_.Init();
        jobs_.Start();
        g_pJobMan = &jobs_;
        g_pTexLoadMan = new TextureLoadManager();
        g_pTexLoadMan->Init();
        std::vector<uint32_t> pixels(size_t(kSide) * kSide);
        for (int i = 0; i < kPages; ++i) {
            for (size_t p = 0; p < pixels.size(); ++p)
                pixels[p] = uint32_t(p * 2654435761u) ^ uint32_t(i);
            const std::vector<uint8_t> png = Encode(pixels);
            const std::string name = "texture_" + std::to_string(i) + ".ovtex";
            LoadSave::WriteFile(name.c_str(), png.data(), int(png.size()));
            const int id = GR_Texture_Create(nullptr, 0, false, false);
            GR_Texture_Get_NoLoad(id)->dataIndex = i;
            ids_.push_back(id);
        }
    }
    ~PageSet() {
        TextureSlots_Reset();
        TextureLoadManager_Reset();
        delete g_pTexLoadMan;
        jobs_.Terminate();
        g_pJobMan = nullptr;
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
        unsetenv("XDG_DATA_HOME");
        LoadSave_ResetPrefixes();
    }
    // Frees every page and asks for each as drawing does.
    void Request() {
        for (int id : ids_)
            GR_Texture_Free(id);
        for (int id : ids_)
            GR_Texture_Get(id, false, false, false, true);
    }
    bool Resident() const {
        for (int id : ids_) {
            const RTexture* r = GR_Texture_Get_NoLoad(id);
            if (r->texture == nullptr || r->borrowed || (r->texture->flags & kTexFlagResident) == 0)
                return false;
        }
        return true;
    }

private:
    static std::vector<uint8_t> Encode(const std::vector<uint32_t>& pixels) {
        return EncodePNG(reinterpret_cast<const uint8_t*>(pixels.data()), kSide, kSide, PNG_FORMAT_RGBA);
    }

    std::string folder_;
    JobManager jobs_;
    std::vector<int> ids_;
};

// Some request waits for a worker (reading or decoding).
bool Decoding() {
    for (const STextureLoadRequest* r = g_pTexLoadMan->m_textureRequests.m_pFirst; r != nullptr;
         r = r->m_pNext)
        if (r->state == kTexReqReading || r->state == kTexReqDecoding) return true;
    return false;
}

void BM_TexturePagesFramesToResident(benchmark::State& state) {
    PageSet pages;
    int64_t frames = 0;
    for (auto _ : state) {
        pages.Request();
        while (!pages.Resident()) {
            g_pTexLoadMan->Process();
            ++frames;
            while (Decoding())
                std::this_thread::yield();
        }
    }
    state.counters["frames"] = double(frames) / double(state.iterations());
}
BENCHMARK(BM_TexturePagesFramesToResident)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TexturePagesSyncLoad(benchmark::State& state) {
    PageSet pages;
    g_pTexLoadMan->asyncLoading = 0;
    for (auto _ : state) {
        pages.Request();
        benchmark::DoNotOptimize(pages.Resident());
    }
    state.counters["frames"] = 0;
}
BENCHMARK(BM_TexturePagesSyncLoad)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
