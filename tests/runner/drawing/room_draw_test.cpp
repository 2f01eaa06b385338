// Room drawing: what reaches the window (room colour, legacy backgrounds,
// instances by sprite and by draw event, a scaled view port, the application
// surface with its aspect kept, the GUI over it, the cursor), the order of
// the draw events, the walks' shortcuts and stops, legacy depth ties, and
// that a script's surface left set or a script error leaves the next frame
// drawing normally.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "engine/graphics/camera/camera_manager.h"
#include "engine/graphics/draw_primitives.h"
#include "engine/graphics/gl/device.h"
#include "engine/graphics/surfaces.h"
#include "engine/runner/drawing/gui_transform.h"
#include "engine/runner/frame/room_commands.h"
#include "engine/runner/frame/run_state.h"
#include "engine/runner/frame/runner_frame_services.h"
#include "engine/runner/layers/layer_manager.h"
#include "engine/render/effect_instance.h"
#include "engine/script/object/method_call.h"
#include "engine/script/object/object_model.h"
#include "engine/script/script_services.h"
#include "engine/support/console.h"
#include "tests/runner/drawing/draw_fixture.h"

namespace {

using namespace drawfixture;

void FillRect(float x1, float y1, float x2, float y2, uint32_t colour) {
    GR_Draw_Rectangle_Ext(x1, y1, x2, y2, colour, colour, colour, colour, false);
}

TEST_F(DrawTest, RoomColourThenInstancesBySpriteAndByDrawEventDeepestFirst) {
    Start(64, 48, 64, 48, 64, 48);
    CInstance* sprite = Add(kPlain, 10, 4, 4);
    sprite->i_spriteindex = SolidSprite(8, 8, kGreen);
    // Shallower and overlapping the sprite's right half: drawn last, on top.
    CInstance* drawn = Add(kDrawer, 0, 8, 4);
    g_onEvent = [](CInstance* self) {
        if (Current_Event_Number == 0) FillRect(self->i_x, self->i_y, self->i_x + 7, self->i_y + 7, kBlue);
    };
    Draw_Room();
    EXPECT_EQ(Pixel(40, 40), kRed);
    EXPECT_EQ(Pixel(5, 5), kGreen);
    EXPECT_EQ(Pixel(10, 5), kBlue);
    EXPECT_EQ(Pixel(14, 10), kBlue);
    (void)drawn;
}

TEST_F(DrawTest, LegacyBackgroundsTiledAndStretchedAtScaleFour) {
    // 320 x 180 room and application surface stretched onto 1280 x 720.
    Start(1280, 720, 320, 180, 320, 180);
    // A 16 x 16 tile: left half green, right half blue, tiled from (0, 0).
    std::vector<uint32_t> tile(16 * 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            tile[(size_t)(y * 16 + x)] = 0xFF000000u | (x < 8 ? kGreen : kBlue);
    CBackFr& back = room_->m_Backgrounds[0];
    back.m_visible = true;
    back.m_index = Background(Image(16, 16, tile), 16, 16);
    // A 32 x 18 white foreground stretched over the lower half of the room.
    CBackFr& front = room_->m_Backgrounds[1];
    front.m_visible = front.m_foreground = true;
    front.m_index = Background(Solid(32, 18, kWhite), 32, 18);
    front.m_htiled = front.m_vtiled = false;
    front.m_y = 90;
    front.m_xscale = 320.0f / 32.0f;
    front.m_yscale = 90.0f / 18.0f;
    Draw_Room();
    // Room (4, 4) and (12, 4) in window pixels; tiles repeat every 16.
    EXPECT_EQ(Pixel(4 * 4 + 1, 4 * 4 + 1), kGreen);
    EXPECT_EQ(Pixel(12 * 4 + 1, 4 * 4 + 1), kBlue);
    EXPECT_EQ(Pixel((16 * 10 + 4) * 4, 40 * 4), kGreen);
    EXPECT_EQ(Pixel((16 * 10 + 12) * 4, 40 * 4), kBlue);
    // The stretched foreground covers y 90..179 of the room, all across.
    EXPECT_EQ(Pixel(4, 100 * 4), kWhite);
    EXPECT_EQ(Pixel(1279, 719), kWhite);
    EXPECT_NE(Pixel(4, 80 * 4), kWhite);
}

TEST_F(DrawTest, ScaledViewPortDrawsItsWorldRectangleEnlarged) {
    Start(64, 48, 64, 48, 100, 100);
    room_->m_enableViews = true;
    CViewFr& view = room_->m_Views[0];
    view.m_visible = true;
    view.m_xview = 10;
    view.m_yview = 10;
    view.m_wview = 32;
    view.m_hview = 24;
    view.m_xport = view.m_yport = 0;
    view.m_wport = 64;
    view.m_hport = 48;
    CInstance* inst = Add(kPlain, 0, 14, 14);
    inst->i_spriteindex = SolidSprite(4, 4, kGreen);
    Draw_Room();
    // Room (14..17) lies at view (4..7), port (8..15).
    EXPECT_EQ(Pixel(8, 8), kGreen);
    EXPECT_EQ(Pixel(15, 15), kGreen);
    EXPECT_EQ(Pixel(17, 17), kRed);
    EXPECT_EQ(Pixel(6, 6), kRed);
}

TEST_F(DrawTest, ApplicationSurfaceKeepsItsAspectWithBandsAndTheGUIDrawsOverIt) {
    struct Case {
        int w, h;
        int clientX;
        int inX, inY, bandX, bandY;
    };
    // 64 x 48 (4:3) shown in a wide window: bands left and right; in a tall
    // one: bands above and below, not recorded in g_WindowClientX.
    const Case cases[] = {{128, 48, 32, 64, 24, 10, 24}, {64, 96, 0, 32, 48, 32, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.w);
        Start(c.w, c.h, 64, 48, 64, 48);
        g_KeepAspectRatio = true;
        GR_Window_Set_Color(0x000000);
        CInstance* gui = Add(kDrawer, 0, 0, 0);
        g_onEvent = [](CInstance*) {
            // The GUI space is the application surface's 64 x 48 over the
            // covered part of the window: its top-left 8 x 8 units.
            if (Current_Event_Number == 64) FillRect(0, 0, 7, 7, kBlue);
        };
        Draw_Room();
        EXPECT_EQ(g_WindowClientX, c.clientX);
        EXPECT_EQ(Pixel(c.inX, c.inY), kRed);
        EXPECT_EQ(Pixel(c.bandX, c.bandY), 0x000000u);
        const int left = c.clientX, top = c.h > 48 * c.w / 64 ? (c.h - 48) / 2 : 0;
        EXPECT_EQ(Pixel(left + 1, top + 1), kBlue);
        EXPECT_EQ(Pixel(left + 20, top + 20), kRed);
        (void)gui;
        TearDown();
    }
}

TEST_F(DrawTest, LegacyRoomRunsEachDrawEventDeepestInstanceFirst) {
    Start(64, 48, 64, 48, 64, 48);
    CInstance* shallow = Add(kDrawer, 0);
    Add(kPlain, 5);
    CInstance* deep = Add(kDrawer, 10);
    g_log.clear();
    Draw_Room();
    std::vector<std::string> expected;
    for (int number : {76, 72, 0, 73, 77, 74, 64, 75}) {
        expected.push_back(Ev(number, deep));
        expected.push_back(Ev(number, shallow));
    }
    EXPECT_EQ(Events(), expected);
}

TEST_F(DrawTest, CursorSpriteDrawnAtTheMouseOverEverything) {
    Start(64, 48, 64, 48, 64, 48);
    Cursor_Sprite = SolidSprite(4, 4, kGreen);
    g_MousePosX[0] = 30;
    g_MousePosY[0] = 20;
    Draw_Room();
    EXPECT_EQ(Pixel(31, 21), kGreen);
    EXPECT_EQ(Pixel(35, 21), kRed);
}

// Two instances of oDrawer on two layers, the deeper one first.
class DrawEventOrder : public DrawTest {
protected:
    void SetUp() override {
        Start(64, 48, 64, 48, 64, 48, true);
        deep_ = Add(kDrawer, 100);
        shallow_ = Add(kDrawer, 0);
        g_log.clear();
    }
    CInstance* deep_ = nullptr;
    CInstance* shallow_ = nullptr;
};

TEST_F(DrawEventOrder, PreDrawThenPerViewBeginLayersEndThenPostDrawAndTheGUIEvents) {
    Draw_Room();
    const std::vector<std::string> expected = {
        Ev(76, deep_), Ev(76, shallow_), Ev(72, deep_), Ev(72, shallow_), Ev(0, deep_),  Ev(0, shallow_),
        Ev(73, deep_), Ev(73, shallow_), Ev(77, deep_), Ev(77, shallow_), Ev(74, deep_), Ev(74, shallow_),
        Ev(64, deep_), Ev(64, shallow_), Ev(75, deep_), Ev(75, shallow_)};
    EXPECT_EQ(Events(), expected);
}

// Host methods that log the call with the layer id they are given.
void LogLayerBegin(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    g_log.push_back("begin:" + std::to_string(argc > 0 ? (int)args[0].asReal() : -1));
}
void LogLayerEnd(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    g_log.push_back("end:" + std::to_string(argc > 0 ? (int)args[0].asReal() : -1));
}

TEST_F(DrawEventOrder, EveryWalkCallsTheLayersEffectBeforeAndAfterIt) {
    RValue hostValue;
    JS_StandardBuiltInObjectConstructor(hostValue, nullptr, nullptr, 0, nullptr);
    OvObjectBase* host = hostValue.pObj;
    host->Add("layer_begin", JS_SetupFunction(LogLayerBegin, 1, false), 6);
    host->Add("layer_end", JS_SetupFunction(LogLayerEnd, 1, false), 6);
    CLayer* deepLayer = CLayerManager::GetLayerFromID(room_, deep_->m_nLayerID);
    RValue fx;
    InitObject(fx, new EffectInstance(host, nullptr));
    deepLayer->SetEffect(fx);
    const std::string begin = "begin:" + std::to_string(deepLayer->m_id);
    const std::string end = "end:" + std::to_string(deepLayer->m_id);
    auto walk = [&] {
        g_log.clear();
        Draw_Room();
        std::vector<std::string> seen;
        for (const std::string& s : g_log)
            if (s == begin || s == end || s.rfind("ev:", 0) == 0) seen.push_back(s);
        return seen;
    };
    std::vector<std::string> expected;
    for (int number : {76, 72, 0, 73, 77, 74, 64, 75}) {
        expected.push_back(begin);
        expected.push_back(Ev(number, deep_));
        expected.push_back(end);
        expected.push_back(Ev(number, shallow_));
    }
    EXPECT_EQ(walk(), expected);
    // A layer whose effect is disabled makes no effect calls.
    deepLayer->m_effectEnabled = false;
    std::vector<std::string> seen = walk();
    EXPECT_EQ(std::count(seen.begin(), seen.end(), begin), 0);
    EXPECT_EQ(seen[0], Ev(76, deep_));
}

TEST_F(DrawEventOrder, ViewsEnabledWithNoneVisibleRunOnlyTheWindowEventsAndKeepScalesOne) {
    room_->m_enableViews = true;
    Draw_Room();
    for (const std::string& e : Events())
        EXPECT_TRUE(e.rfind("ev:8.72", 0) != 0 && e.rfind("ev:8.73", 0) != 0) << e;
    EXPECT_EQ(Events().size(), 10u); // 76, 77, 74, 64, 75 for both
    EXPECT_EQ(g_DisplayScaleX, 1.0f);
    EXPECT_EQ(g_DisplayScaleY, 1.0f);
}

TEST_F(DrawEventOrder, EachVisibleViewRunsBeginAndEnd) {
    room_->m_enableViews = true;
    room_->m_Views[0].m_visible = room_->m_Views[3].m_visible = true;
    std::vector<int> views;
    g_onEvent = [&](CInstance*) {
        if (Current_Event_Number == 72) views.push_back(Current_View);
    };
    Draw_Room();
    EXPECT_EQ(views, (std::vector<int>{0, 0, 3, 3}));
    EXPECT_EQ(Current_View, 0);
}

TEST_F(DrawEventOrder, DeactivatedFirstInstanceElementStopsThatLayer) {
    CLayer* layer = CLayerManager::GetLayerFromID(room_, deep_->m_nLayerID);
    ASSERT_NE(layer, nullptr);
    CInstance* second = room_->AddInstance(0, 0, layer, kDrawer);
    auto* first = static_cast<CLayerInstanceElement*>(layer->m_elements.m_pFirst);
    first->m_pInstance->m_Instflags |= 0x2;
    g_log.clear();
    Draw_Room();
    for (const std::string& e : Events()) {
        EXPECT_EQ(e.find("@" + std::to_string(deep_->i_id)), std::string::npos) << e;
        EXPECT_EQ(e.find("@" + std::to_string(second->i_id)), std::string::npos) << e;
    }
    int drawn = 0;
    for (const std::string& s : g_log)
        drawn += s.rfind("ev:8.0@", 0) == 0;
    EXPECT_EQ(drawn, 1); // the shallow layer's only
}

TEST_F(DrawEventOrder, ShortcutForOneInstanceMatchesTheFullWalk) {
    // One live instance of the only object with the events: its layer alone.
    shallow_->m_Instflags |= 0x1; // marked for removal
    room_->RemoveMarked(false);
    g_log.clear();
    Draw_Room();
    std::vector<std::string> events = Events();
    EXPECT_EQ(events, (std::vector<std::string>{Ev(76, deep_), Ev(72, deep_), Ev(0, deep_), Ev(73, deep_),
                                                Ev(77, deep_), Ev(74, deep_), Ev(64, deep_), Ev(75, deep_)}));
    // Its layer hidden: nothing runs for it.
    CLayerManager::GetLayerFromID(room_, deep_->m_nLayerID)->m_visible = false;
    g_log.clear();
    Draw_Room();
    EXPECT_TRUE(Events().empty());
}

TEST_F(DrawEventOrder, SurfaceLeftSetGivesTheErrorOncePerFrameAndNoGUI) {
    const int surface = GR_Surface_Create(8, 8, -1);
    ASSERT_GE(surface, 0);
    g_fErrorsThrow = true;
    room_->m_enableViews = true;
    room_->m_Views[2].m_visible = true;
    g_onEvent = [&](CInstance* self) {
        if (Current_Event_Number == 72 && self == deep_) OvFRL_surface_set_target(surface);
    };
    for (int frame = 0; frame < 2; ++frame) {
        g_log.clear();
        int errors = 0;
        try {
            Draw_Room();
        } catch (const OvFRLException& e) {
            errors += std::string(e.Message()) ==
                      "Unbalanced surface stack. You MUST use surface_reset_target() for each set.";
        }
        EXPECT_EQ(errors, 1);
        for (const std::string& e : Events())
            EXPECT_TRUE(e.rfind("ev:8.74", 0) != 0 && e.rfind("ev:8.64", 0) != 0) << e;
        // Everything the frame pushed is undone.
        EXPECT_EQ(StackSP, 0);
        EXPECT_EQ(Current_View, 0);
        EXPECT_FALSE(g_InGUI_Zone);
        EXPECT_EQ(g_CM.GetActiveCamera(), nullptr);
    }
}

TEST_F(DrawEventOrder, SuppressedScriptErrorInADrawEventLeavesTheNextFrameNormal) {
    const int surface = GR_Surface_Create(8, 8, -1);
    g_fSuppressErrors = true;
    bool fail = true;
    g_onEvent = [&](CInstance* self) {
        if (fail && Current_Event_Number == 72 && self == deep_) {
            OvFRL_surface_set_target(surface);
            OvErrorC("broken draw event");
        }
    };
    const float scaleX = g_DisplayScaleX;
    Draw_Room();
    EXPECT_EQ(StackSP, 0);
    EXPECT_EQ(Current_View, 0);
    EXPECT_FALSE(g_InGUI_Zone);
    EXPECT_EQ(g_DisplayScaleX, scaleX);
    fail = false;
    g_log.clear();
    Draw_Room();
    EXPECT_EQ(Events().size(), 16u); // the eight draw events of both instances
    EXPECT_EQ(Pixel(10, 10), kRed);
}

TEST_F(DrawTest, LegacyTiesDrawInstanceBeforeTileAndParticlesBeforeTile) {
    Start(64, 48, 64, 48, 64, 48);
    // At depth 5: an instance (blue by its draw event) and a tile (white) on
    // the same spot at x 0..7; particles (green) and a tile (white) at
    // depth 3 on x 16..23. Whatever is drawn last shows.
    CInstance* inst = Add(kDrawer, 5, 0, 0);
    g_onEvent = [](CInstance* self) {
        if (Current_Event_Number == 0) {
            g_log.push_back("instance");
            FillRect(self->i_x, self->i_y, self->i_x + 7, self->i_y + 7, kBlue);
        }
    };
    static float s_left;
    s_left = 3.0f;
    g_RunnerFrameServices.particleSystemLargestDepth = [] { return s_left; };
    g_RunnerFrameServices.particleSystemNextDepth = [](float) { return s_left = -1000000000.0f; };
    g_RunnerFrameServices.particleSystemDrawDepth = [](float) {
        g_log.push_back("particles");
        FillRect(16, 0, 23, 7, kGreen);
    };
    const int bg = Background(Solid(8, 8, kWhite), 8, 8);
    for (float x : {0.0f, 16.0f}) {
        RTile tile;
        tile.x = x;
        tile.index = bg;
        tile.width = tile.height = 8;
        tile.depth = x == 0.0f ? 5.0f : 3.0f;
        tile.xscale = tile.yscale = 1.0f;
        tile.blend = kWhite;
        tile.alpha = 1.0f;
        tile.visible = true;
        room_->AddTile(&tile);
    }
    g_log.clear();
    Draw_Room();
    EXPECT_EQ(Pixel(3, 3), kWhite);
    EXPECT_EQ(Pixel(19, 3), kWhite);
    std::vector<std::string> order;
    for (const std::string& s : g_log)
        if (s == "instance" || s == "particles") order.push_back(s);
    EXPECT_EQ(order, (std::vector<std::string>{"instance", "particles"}));
    (void)inst;
}

} // namespace

// The room drawing's profiler sections (kind 6, ids 12 and 13) as "+id" and
// "-id"; the stack checks that every node is popped.
std::vector<std::pair<int, int>> g_profileStack;
std::vector<std::string> g_profileLog;

TEST_F(DrawEventOrder, ProfilerSectionsNestPerViewAndCloseWhenTheFrameRaisesAnError) {
    g_profileStack.clear();
    g_profileLog.clear();
    const ScriptServices saved = g_ScriptServices;
    g_ScriptServices.profilerPush = [](int kind, int id) {
        g_profileStack.emplace_back(kind, id);
        if (kind == 6 && (id == 12 || id == 13)) g_profileLog.push_back("+" + std::to_string(id));
    };
    g_ScriptServices.profilerPop = [] {
        ASSERT_FALSE(g_profileStack.empty());
        const auto [kind, id] = g_profileStack.back();
        g_profileStack.pop_back();
        if (kind == 6 && (id == 12 || id == 13)) g_profileLog.push_back("-" + std::to_string(id));
    };
    g_bProfile = true;
    room_->m_enableViews = true;
    room_->m_Views[0].m_visible = room_->m_Views[1].m_visible = true;
    Draw_Room();
    EXPECT_EQ(g_profileLog, (std::vector<std::string>{"+12", "+13", "-13", "+13", "-13", "-12"}));

    // A surface left set raises the frame's error out of Draw_Room.
    g_profileLog.clear();
    const int surface = GR_Surface_Create(8, 8, -1);
    g_fErrorsThrow = true;
    g_onEvent = [&](CInstance* self) {
        if (Current_Event_Number == 72 && self == deep_) OvFRL_surface_set_target(surface);
    };
    EXPECT_THROW(Draw_Room(), OvFRLException);
    EXPECT_EQ(g_profileLog, (std::vector<std::string>{"+12", "+13", "-13", "+13", "-13", "-12"}));
    EXPECT_TRUE(g_profileStack.empty());
    g_bProfile = false;
    g_ScriptServices = saved;
}
