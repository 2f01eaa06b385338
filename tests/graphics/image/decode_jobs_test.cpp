// Background decodes on real job workers: PNG pages scaled by the scale at
// the time of the call, QOI pages never scaled, failures that still call
// back, and requests refused at once.
#include <gtest/gtest.h>
#include <png.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "engine/graphics/image/image_decoders.h"
#include "engine/support/memory/memory_manager.h"
#include "engine/support/threads/job_manager.h"
#include "tests/graphics/image/image_files.h"
#include "tools/datafile/image_encoders.h"
#include "tools/datafile/qoif_writer.h"

namespace {

using imagetest::Bytes;

// What the last callback got.
std::atomic<int> s_calls;
Bytes s_pixels;
int s_width, s_height;
long s_argument;

void Record(unsigned char* pixels, int w, int h, long argument) {
    s_pixels = pixels != nullptr ? Bytes(pixels, pixels + size_t(w) * h * 4) : Bytes{};
    MemoryManager::Free(pixels);
    s_width = w;
    s_height = h;
    s_argument = argument;
    ++s_calls;
}

class DecodeJobsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ImageDecoders_Reset();
        m_saved = g_pJobMan;
        g_pJobMan = new JobManager();
        g_pJobMan->Init(3); // one worker
        g_pJobMan->Start();
        s_calls = 0;
    }
    void TearDown() override {
        g_pJobMan->Terminate();
        delete g_pJobMan;
        g_pJobMan = m_saved;
        ImageDecoders_Reset();
    }
    // The number of callbacks that came within five seconds (normally 1).
    static int WaitForCallback() {
        for (int i = 0; i < 1000 && s_calls.load() == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return s_calls.exchange(0);
    }
    JobManager* m_saved = nullptr;
};

Bytes PNGOf(const Bytes& rgba, int width, int height) {
    return EncodePNG(rgba.data(), width, height, PNG_FORMAT_RGBA);
}

TEST_F(DecodeJobsTest, PNGAndQOIPagesDecodeOnAWorkerAndCallBack) {
    const Bytes source = imagetest::MakePixels(8, 6, [](int x, int y, int c) { return x * 30 + y * 7 + c; });
    Bytes half(4 * 3 * 4);
    HalfTextureRGBA(4, 3, half.data(), 8, 6, source.data());
    const Bytes png = PNGOf(source, 8, 6);

    g_TextureScale = 2;
    ASSERT_TRUE(ReadPNGFileAsync(png.data(), unsigned(png.size()), Record, 77, true));
    g_TextureScale = 1; // the job keeps the scale of its call
    EXPECT_EQ(WaitForCallback(), 1);
    EXPECT_EQ(s_width, 4);
    EXPECT_EQ(s_height, 3);
    EXPECT_EQ(s_argument, 77);
    EXPECT_EQ(s_pixels, half);

    g_TextureScale = 2;
    const Bytes packed = EncodePackedQOIF(source.data(), 8, 6);
    ASSERT_TRUE(ReadQOIFFileAsync(packed.data(), unsigned(packed.size()), Record, 78, true));
    EXPECT_EQ(WaitForCallback(), 1);
    EXPECT_EQ(s_width, 8);
    EXPECT_EQ(s_argument, 78);
    EXPECT_EQ(s_pixels, source);
}

TEST_F(DecodeJobsTest, BrokenPagesCallBackWithNothingAndMissingPiecesAreRefused) {
    const Bytes source = imagetest::MakePixels(8, 6, [](int x, int, int c) { return x + c; });
    const Bytes png = PNGOf(source, 8, 6);
    ASSERT_TRUE(ReadPNGFileAsync(png.data(), 40, Record, 5, false));
    EXPECT_EQ(WaitForCallback(), 1);
    EXPECT_TRUE(s_pixels.empty());
    EXPECT_EQ(s_width, -1);
    EXPECT_EQ(s_height, -1);
    ASSERT_TRUE(ReadQOIFFileAsync(png.data(), unsigned(png.size()), Record, 6, false));
    EXPECT_EQ(WaitForCallback(), 1);
    EXPECT_TRUE(s_pixels.empty());
    EXPECT_EQ(s_argument, 6);

    EXPECT_FALSE(ReadPNGFileAsync(nullptr, 10, Record, 0, false));
    EXPECT_FALSE(ReadPNGFileAsync(png.data(), 0, Record, 0, false));
    EXPECT_FALSE(ReadQOIFFileAsync(png.data(), unsigned(png.size()), nullptr, 0, false));
    JobManager* manager = g_pJobMan;
    g_pJobMan = nullptr; // no workers: nothing can take the job
    EXPECT_FALSE(ReadPNGFileAsync(png.data(), unsigned(png.size()), Record, 0, false));
    g_pJobMan = manager;
    EXPECT_EQ(s_calls.load(), 0);
}

} // namespace
