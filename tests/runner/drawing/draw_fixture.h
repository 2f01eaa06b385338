// A running room drawn on a headless context of the test's size: object
// oDrawer has the eight draw events (pre-draw, draw begin, draw, draw end,
// post-draw, GUI begin, GUI, GUI end), each running one compiled handler
// that logs "ev:<type>.<number>@<id>" and then does what the test's hook
// asks (the step tests' module); oPlain has none. Element-drawing stand-ins log "stub:<name>".
// Pixels are read back from the window, top-left origin.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/graphics/camera_setup.h"
#include "engine/graphics/display_state.h"
#include "engine/graphics/gl/device.h"
#include "engine/graphics/gl/vertex_batcher.h"
#include "engine/graphics/graphics_start.h"
#include "engine/graphics/sprite/sprite.h"
#include "engine/graphics/texture/texture_slots.h"
#include "engine/graphics/views.h"
#include "engine/host/engine_services.h"
#include "engine/render/background.h"
#include "engine/runner/drawing/room_draw.h"
#include "engine/runner/load/header_chunk.h"
#include "engine/runner/rooms/room.h"
#include "engine/runner/rooms/room_load.h"
#include "engine/script/code/code.h"
#include "engine/script/gc/gc_collector.h"
#include "engine/script/instance/events.h"
#include "engine/script/instance/instance.h"
#include "engine/script/instance/object_definition.h"
#include "engine/script/code/options.h"
#include "engine/script/code/ov_error.h"
#include "engine/support/memory/memory_manager.h"
#include "engine/script/value/ov_rvalue.h"
#include "engine/support/stub_log.h"
#include "tests/graphics/gl_test_context.h"
#include "tests/runner/step_fixture.h"
#include "tests/script/written_chunk.h"
#include "tools/datafile/writer.h"

namespace drawfixture {

// The step tests' game module: every event logs itself and runs the hook.
using stepfixture::g_log;
using stepfixture::g_onEvent;

constexpr int kDrawer = 0;
constexpr int kPlain = 1;

// Colours as the window reads them back (0xAABBGGRR) and as drawing takes
// them (0x00BBGGRR).
constexpr uint32_t kRed = 0x0000FF, kGreen = 0x00FF00, kBlue = 0xFF0000, kWhite = 0xFFFFFF;

class DrawTest : public ::testing::Test {
protected:
    // A clean engine drawing on a w x h window, an application size of
    // appW x appH and a room of roomW x roomH in the given runner mode.
    void Start(int w, int h, int appW, int appH, int roomW, int roomH, bool newerMode = false) {
        Engine_ResetForTests();
        Object_Init();
        ASSERT_TRUE(gltest::StartDevice(context_, w, h));
        g_isTarsel = newerMode;
        g_fGarbageCollection = false;
        Code_HandOff(stepfixture::InitModule);
        std::vector<std::optional<datafile::Object>> slots(2);
        datafile::Object& drawer = slots[kDrawer].emplace();
        drawer.name = "oDrawer";
        for (int number : {76, 72, 0, 73, 77, 74, 64, 75})
            drawer.events.push_back({8, number});
        slots[kPlain].emplace().name = "oPlain";
        testchunks::WrittenChunk chunk(datafile::ObjectsChunk(slots, 9));
        g_wadVersion = 9;
        ASSERT_TRUE(Object_Load(chunk.Content(), chunk.ContentSize(), chunk.Data(), chunk.Size()));
        Create_Object_Lists();
        Room_Set_maxid(100000);
        if (newerMode) CreateDefaultCamera();
        g_ApplicationWidth = appW;
        g_ApplicationHeight = appH;
        room_ = new CRoom();
        room_->m_width = roomW;
        room_->m_height = roomH;
        room_->m_colour = kRed;
        Run_Room = room_;
        g_log.clear();
        g_onEvent = nullptr;
        g_pStubCallListener = [](const char* function, const char*) {
            g_log.push_back(std::string("stub:") + function);
        };
    }
    void TearDown() override {
        g_pStubCallListener = nullptr;
        g_onEvent = nullptr;
        g_fErrorsThrow = false;
        Run_Room = nullptr;
        delete room_;
        room_ = nullptr;
        Engine_ResetForTests();
        context_.reset();
    }

    // A solid w x h image of one colour as a texture-page entry (owned here).
    OvTPageEntry* Image(int w, int h, const std::vector<uint32_t>& pixels) {
        const int page = GR_Texture_Create_And_Fill(
            w, h, reinterpret_cast<const unsigned char*>(pixels.data()), w * h * 4);
        EXPECT_GE(page, 0);
        entries_.push_back(std::make_unique<OvTPageEntry>());
        *entries_.back() = {0,          0,          (int16_t)w, (int16_t)h,   0, 0, (int16_t)w,
                            (int16_t)h, (int16_t)w, (int16_t)h, (int16_t)page};
        return entries_.back().get();
    }
    OvTPageEntry* Solid(int w, int h, uint32_t colour) {
        return Image(w, h, std::vector<uint32_t>((size_t)(w * h), 0xFF000000u | colour));
    }
    // A one-frame sprite of a solid colour with its origin top-left.
    int SolidSprite(int w, int h, uint32_t colour) {
        auto* sprite = new CSprite();
        sprite->i_numFrames = 1;
        sprite->i_width = w;
        sprite->i_height = h;
        sprite->i_radius = w + h;
        sprite->i_ppTPE = static_cast<OvTPageEntry**>(
            MemoryManager::Alloc(sizeof(OvTPageEntry*), __FILE__, __LINE__, true));
        sprite->i_ppTPE[0] = Solid(w, h, colour);
        return Sprite_Add(sprite);
    }
    // A background of an image (owned here); returns its index.
    int Background(OvTPageEntry* image, int w, int h) {
        backgrounds_.push_back(std::make_unique<CBackground>());
        backgrounds_.back()->m_width = w;
        backgrounds_.back()->m_height = h;
        backgrounds_.back()->m_pTexture = image;
        return Background_Add(backgrounds_.back().get());
    }

    CInstance* Add(int object, int depth = 0, float x = 0, float y = 0) {
        return room_->AddInstance(x, y, depth, object);
    }

    // The window pixel at (x, y), top-left origin, as 0x00BBGGRR, once the
    // pending batch is drawn (the frame's end would draw it).
    uint32_t Pixel(int x, int y) const {
        Graphics::Flush();
        uint32_t rgba = 0;
        glReadPixels(x, g_DeviceHeight - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &rgba);
        return rgba & 0xFFFFFFu;
    }
    static std::string Ev(int number, const CInstance* inst) {
        return "ev:8." + std::to_string(number) + "@" + std::to_string(inst->i_id);
    }
    // The log without the stand-in calls.
    static std::vector<std::string> Events() {
        std::vector<std::string> out;
        for (const std::string& s : g_log)
            if (s.rfind("ev:", 0) == 0) out.push_back(s);
        return out;
    }

    std::optional<gltest::GLTestContext> context_;
    std::vector<std::unique_ptr<OvTPageEntry>> entries_;
    std::vector<std::unique_ptr<CBackground>> backgrounds_;
    CRoom* room_ = nullptr;
};

} // namespace drawfixture
