// The bunnymark: N copies of one 32 x 32 RGBA sprite bouncing under gravity
// in a 1280 x 720 window, each drawn by CSprite::Draw every frame. A frame is
// the window's event pump, the update, the clear, the draws and the present,
// with vertical sync off. After the warm-up frames the measured frames are
// timed; one line reports the mean milliseconds and draw calls per frame.
//   farolt_bunnymark N [warmup] [measured]
// The scene (sprite pixels, seeded generator, physics) matches
// bench/bunnymark/love/main.lua line for line.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "engine/graphics/display_state.h"
#include "engine/graphics/draw_primitives.h"
#include "engine/graphics/gl/device.h"
#include "engine/graphics/gl/matrices.h"
#include "engine/graphics/gl/vertex_batcher.h"
#include "engine/graphics/graphics_start.h"
#include "engine/graphics/sprite/sprite.h"
#include "engine/graphics/texture/texture_slots.h"
#include "engine/host/app/app_delegate.h"
#include "engine/host/app/window.h"
#include "engine/host/engine_services.h"
#include "engine/host/view/gl_view.h"
#include "engine/runner/frame/frame_loop.h"
#include "engine/runner/load/header_chunk.h"
#include "engine/support/memory/memory_manager.h"

namespace {

constexpr int kWidth = 1280, kHeight = 720, kSize = 32;
constexpr double kGravity = 0.5, kDamping = 0.85;

// Park-Miller minimal standard generator: exact in doubles, so the Lua scene
// draws the same numbers.
struct Random {
    int64_t seed = 12345;
    double Next() {
        seed = seed * 16807 % 2147483647;
        return (double)seed / 2147483647.0;
    }
};

struct Bunny {
    double x, y, vx, vy;
};

// The sprite's pixels (RGBA bytes): a disc of radius 15 shaded by position,
// clear outside.
std::vector<uint8_t> BunnyPixels() {
    std::vector<uint8_t> out(kSize * kSize * 4);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const int dx = x - 16, dy = y - 16;
            uint8_t* p = &out[(y * kSize + x) * 4];
            p[0] = (uint8_t)(x * 8);
            p[1] = (uint8_t)(y * 8);
            p[2] = 200;
            p[3] = dx * dx + dy * dy <= 225 ? 255 : 0;
        }
    return out;
}

void Update(std::vector<Bunny>& bunnies, Random& random) {
    const double maxX = kWidth - kSize, maxY = kHeight - kSize;
    for (Bunny& b : bunnies) {
        b.x += b.vx;
        b.y += b.vy;
        b.vy += kGravity;
        if (b.x > maxX) {
            b.vx = -b.vx;
            b.x = maxX;
        } else if (b.x < 0) {
            b.vx = -b.vx;
            b.x = 0;
        }
        if (b.y > maxY) {
            b.vy *= -kDamping;
            b.y = maxY;
            if (random.Next() > 0.5) b.vy -= random.Next() * 6;
        } else if (b.y < 0) {
            b.vy = 0;
            b.y = 0;
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    const int count = argc > 1 ? atoi(argv[1]) : 10000;
    const int warmup = argc > 2 ? atoi(argv[2]) : 30;
    const int measured = argc > 3 ? atoi(argv[3]) : 300;
    MemoryManager::Init();
    Engine_InstallServices();

    // The host's own window and view, sized for the scene, without vsync.
    g_CommandLineProcessed = true;
    g_InitialScreenSizeX = g_DisplayWidth = kWidth;
    g_InitialScreenSizeY = g_DisplayHeight = kHeight;
    Mac_RunnerAppDelegate host;
    macRunnerDelegate = &host;
    if (!host.createWindowAndView() || host.glView == nullptr || !host.glView->contextCreated()) {
        fprintf(stderr, "bunnymark: no window\n");
        return 1;
    }
    SetWindowSize(kWidth, kHeight);
    host.glView->setWaitForVBlank(0);
    g_SyncInterval = 0; // the flip waits for no blank
    host.glView->beginRender(false);
    if (!GR_D3D_Init(nullptr, kWidth, kHeight, 0)) {
        fprintf(stderr, "bunnymark: no graphics device\n");
        return 1;
    }
    host.glView->endRender(kWidth, kHeight, false);

    const std::vector<uint8_t> pixels = BunnyPixels();
    const int page = GR_Texture_Create_And_Fill(kSize, kSize, pixels.data(), (int)pixels.size());
    OvTPageEntry entry = {0, 0, kSize, kSize, 0, 0, kSize, kSize, kSize, kSize, (int16_t)page};
    OvTPageEntry* entries[1] = {&entry};
    CSprite* sprite = new CSprite();
    sprite->i_numFrames = 1;
    sprite->i_width = sprite->i_height = kSize;
    sprite->i_radius = 46; // origin (top-left) to the far corner, rounded up
    sprite->i_ppTPE = entries;

    Random random;
    std::vector<Bunny> bunnies((size_t)count);
    for (Bunny& b : bunnies) {
        b.x = random.Next() * (kWidth - kSize);
        b.y = random.Next() * (kHeight - kSize);
        b.vx = random.Next() * 10;
        b.vy = random.Next() * 10 - 5;
    }

    using Clock = std::chrono::steady_clock;
    Clock::time_point start;
    int64_t batches = 0;
    for (int frame = 0; frame < warmup + measured; ++frame) {
        if (frame == warmup) {
            start = Clock::now();
            batches = 0;
        }
        host.pumpEvents();
        Update(bunnies, random);
        host.beginFrame();
        const int before = g_numVertexBatches;
        GR_Draw_Clear(0x402010);
        for (const Bunny& b : bunnies)
            sprite->Draw(0, (float)b.x, (float)b.y, 1, 1, 0, 0xFFFFFF, 1);
        Graphics::Flush();
        batches += g_numVertexBatches - before;
        host.endFrame();
    }
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    printf("bunnymark engine=farolt n=%d ms_per_frame=%.3f draw_calls_per_frame=%.1f\n", count, ms / measured,
           (double)batches / measured);

    sprite->i_ppTPE = nullptr;
    delete sprite;
    host.destroyWindowAndView();
    macRunnerDelegate = nullptr;
    return 0;
}
