// Virtual keys through the program's own poll (the frame loop's services
// entry): the hit test, the press, hold and release order, the checks on key
// codes and buttons, room-end deletion, and the saved game state's section.
#include "engine/host/app/host.h"
#include "engine/host/input/virtual_keys.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/builtins/buffer.h"
#include "engine/host/engine_services.h"
#include "engine/host/input/io_state.h"
#include "engine/runner/drawing/gui_transform.h"
#include "engine/runner/frame/runner_frame_services.h"

namespace {

class VirtualKeys : public ::testing::Test {
public:
    struct Flags {
        bool pressed, down, released;
        bool operator==(const Flags&) const = default;
    };

protected:
    void SetUp() override {
        Engine_ResetForTests();
        IO_Init();
    }
    void TearDown() override {
        g_ScreenToGUITransform = kIdentity;
        Engine_ResetForTests();
    }
    // What the virtual_key_add builtin stores: active, not shown.
    static SVirtualKeyDef* Add(int x, int y, int w, int h, int key, int button = 0) {
        SVirtualKeyDef* k = AllocateVirtualKey();
        if (k == nullptr) return nullptr;
        k->left = x;
        k->top = y;
        k->width = w;
        k->height = h;
        k->right = x + w;
        k->bottom = y + h;
        k->key = key;
        k->button = button;
        k->flags = kVirtualKeyActive;
        return k;
    }
    // One poll with the mouse contact as the view writes it before the frame
    // (0x80000003 for a new press, 0x80000002 while held, 0 when up).
    static void Poll(uint32_t state, int x = 0, int y = 0) {
        g_InputEvents[0] = {(int32_t)state, x, y, {0, 0}};
        g_RunnerFrameServices.ioStartStep();
    }
    static Flags Key(int k) { return {IO_Key_Pressed(k), IO_Key_Down(k), IO_Key_Released(k)}; }
    static Flags Button(int b) {
        return {IO_Button_Pressed(b, 0), IO_Button_Down(b, 0), IO_Button_Released(b, 0)};
    }

    static constexpr ovMatrix kIdentity = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
    static constexpr uint32_t kNew = 0x80000003u, kHeld = 0x80000002u;
};

std::ostream& operator<<(std::ostream& os, const VirtualKeys::Flags& f) {
    return os << "{pressed " << f.pressed << ", down " << f.down << ", released " << f.released << "}";
}

TEST_F(VirtualKeys, RightAndBottomEdgesAreOutside) {
    struct Case {
        int x, y;
        bool inside;
    };
    for (const Case c : {Case{10, 10, true}, Case{109, 59, true}, Case{110, 59, false}, Case{109, 60, false},
                         Case{9, 30, false}, Case{50, 9, false}}) {
        Engine_ResetForTests();
        IO_Init();
        Add(10, 10, 100, 50, 'A');
        Poll(kNew, c.x, c.y);
        EXPECT_EQ(IO_Key_Pressed('A'), c.inside) << c.x << "," << c.y;
    }
}

TEST_F(VirtualKeys, ContactsGoThroughTheScreenToGuiTransform) {
    Add(10, 10, 100, 50, 'A');
    // Window pixels twice the GUI's, shifted by 4 GUI units.
    g_ScreenToGUITransform = kIdentity;
    g_ScreenToGUITransform.m[0] = g_ScreenToGUITransform.m[5] = 0.5f;
    g_ScreenToGUITransform.m[12] = g_ScreenToGUITransform.m[13] = -4.0f;
    Poll(kNew, 226, 126); // GUI (109, 59)
    EXPECT_TRUE(IO_Key_Pressed('A'));
    Poll(0);
    Poll(kNew, 228, 126); // GUI (110, 59)
    EXPECT_FALSE(IO_Key_Pressed('A'));
}

TEST_F(VirtualKeys, TouchHeldThreePollsPressesHoldsAndReleases) {
    Add(10, 10, 100, 50, 65);
    Poll(kNew, 50, 30);
    EXPECT_EQ(Key(65), (Flags{true, false, false})) << "the press step is not a held step";
    Poll(kHeld, 50, 30);
    EXPECT_EQ(Key(65), (Flags{false, true, false}));
    Poll(kHeld, 60, 40);
    EXPECT_EQ(Key(65), (Flags{false, true, false}));
    Poll(0, 60, 40);
    EXPECT_EQ(Key(65), (Flags{false, false, true}));
    Poll(0, 60, 40);
    EXPECT_EQ(Key(65), (Flags{false, false, false}));
    EXPECT_EQ(g_InputEvents[0].state, 0) << "a contact is consumed by the poll";
}

TEST_F(VirtualKeys, OverlappingKeysAndMouseButtonKeysAllAct) {
    Add(0, 0, 100, 100, 'A');
    Add(50, 50, 100, 100, 'B');
    Add(0, 0, 200, 200, 0, 2); // the right mouse button
    g_mac_keysDown['C'] = g_mac_keysDownEdge['C'] = 1;
    Poll(kNew, 60, 60);
    EXPECT_TRUE(IO_Key_Pressed('A'));
    EXPECT_TRUE(IO_Key_Pressed('B'));
    EXPECT_EQ(Button(2), (Flags{true, false, false}));
    EXPECT_TRUE(IO_Key_Pressed('C')) << "the keyboard's own flags stay";
    Poll(kHeld, 120, 120); // out of A, still in B
    EXPECT_EQ(Key('A'), (Flags{false, false, true}));
    EXPECT_EQ(Key('B'), (Flags{false, true, false}));
}

TEST_F(VirtualKeys, OutOfRangeCodesAndButtonsPressNothing) {
    struct Case {
        int key, button;
    };
    for (const Case c : {Case{256, 0}, Case{-1, 0}, Case{100000, 0}, Case{0, 0}, Case{0, 6}, Case{0, -3}}) {
        Engine_ResetForTests();
        IO_Init();
        Add(0, 0, 100, 100, c.key, c.button);
        Poll(kNew, 5, 5);
        Poll(kHeld, 5, 5);
        Poll(0);
        int set = 0;
        for (int k = 0; k < 256; ++k)
            set += IO_Key_Down(k) + IO_Key_Pressed(k) + IO_Key_Released(k);
        for (int b = 1; b <= 5; ++b)
            set += IO_Button_Down(b, 0) + IO_Button_Released(b, 0);
        EXPECT_EQ(set, 0) << "key " << c.key << " button " << c.button;
    }
}

TEST_F(VirtualKeys, OnlyTheFirst32SlotsAct) {
    for (int i = 0; i < 33; ++i)
        Add(0, 0, 10, 10, 1 + i);
    Poll(kNew, 1, 1);
    EXPECT_TRUE(IO_Key_Pressed(32)) << "slot 31";
    EXPECT_FALSE(IO_Key_Pressed(33)) << "slot 32 has no bit in the touched set";
}

TEST_F(VirtualKeys, SlotsAreTakenInOrderAndFreedAtRoomEnd) {
    SVirtualKeyDef* first = Add(0, 0, 1, 1, 'A');
    SVirtualKeyDef* second = Add(0, 0, 1, 1, 'B');
    EXPECT_EQ(first->index, 0);
    EXPECT_EQ(second->index, 1);
    FreeVirtualKey(0);
    FreeVirtualKey(128); // outside the table: nothing
    EXPECT_EQ(AllocateVirtualKey(), first);
    while (Add(0, 0, 1, 1, 'C') != nullptr) {
    }
    EXPECT_EQ(AllocateVirtualKey(), nullptr) << "all 128 taken";

    // Room end goes through the frame loop's services, filled by the host.
    ASSERT_EQ(g_RunnerFrameServices.deleteVirtualKeys, DeleteAllVirtualKeys);
    g_RunnerFrameServices.deleteVirtualKeys();
    for (int i = 0; i < g_NumSoftwareKeys; ++i)
        ASSERT_EQ(g_pVirtualKeys[i].flags, 0) << i;
}

TEST_F(VirtualKeys, SavedSectionRoundTripsAt5640Bytes) {
    SVirtualKeyDef* k = Add(10, 20, 30, 40, 'Q');
    k->flags |= kVirtualKeyShown;
    k->reserved[1] = 7;
    Add(1, 2, 3, 4, 0, 5);
    Buffer_Standard saved(0, eBuffer_Format_Grow, 1);
    VirtualKeys_Serialise(&saved);
    EXPECT_EQ(saved.GetUsedSize(), 5640);
    const uint8_t* b = saved.GetData();
    EXPECT_EQ(b[0] | b[1] << 8, 852);
    EXPECT_EQ(b[4] | b[5] << 8, 128);
    EXPECT_EQ(b[8], 0x3) << "flags, s16";
    EXPECT_EQ(b[8 + 2], 0) << "index, s16";
    EXPECT_EQ(b[8 + 4], 10) << "left";
    EXPECT_EQ(b[8 + 44 + 2], 1) << "the second slot's index";

    const std::vector<SVirtualKeyDef> before(g_pVirtualKeys, g_pVirtualKeys + 128);
    DeleteAllVirtualKeys();
    saved.SetCursor(0);
    ASSERT_TRUE(VirtualKeys_DeSerialise(&saved));
    EXPECT_EQ(memcmp(before.data(), g_pVirtualKeys, sizeof(SVirtualKeyDef) * 128), 0);
    EXPECT_EQ(g_NumSoftwareKeys, 128);
}

TEST_F(VirtualKeys, BrokenSavedSectionsLeaveTheTableAsItWas) {
    Add(10, 20, 30, 40, 'Q');
    Buffer_Standard good(0, eBuffer_Format_Grow, 1);
    VirtualKeys_Serialise(&good);
    auto section = [&](int32_t marker, int32_t count, int cutTo) {
        std::vector<uint8_t> bytes(good.GetData(), good.GetData() + good.GetUsedSize());
        memcpy(bytes.data(), &marker, 4);
        memcpy(bytes.data() + 4, &count, 4);
        auto* buffer = new Buffer_Standard(cutTo, eBuffer_Format_Fixed, 1);
        memcpy(buffer->GetData(), bytes.data(), (size_t)cutTo);
        return buffer;
    };
    struct Case {
        const char* what;
        int32_t marker, count;
        int cutTo;
    };
    Add(0, 0, 1, 1, 'Z'); // differs from the saved table
    const std::vector<SVirtualKeyDef> before(g_pVirtualKeys, g_pVirtualKeys + 128);
    for (const Case c : {Case{"no marker", 851, 128, 5640}, Case{"more slots than the table", 852, 129, 5640},
                         Case{"negative count", 852, -1, 5640}, Case{"cut off", 852, 128, 5640 - 3},
                         Case{"no count", 852, 0, 4}}) {
        Buffer_Standard* buffer = section(c.marker, c.count, c.cutTo);
        EXPECT_FALSE(VirtualKeys_DeSerialise(buffer)) << c.what;
        delete buffer;
        EXPECT_EQ(memcmp(before.data(), g_pVirtualKeys, sizeof(SVirtualKeyDef) * 128), 0) << c.what;
        EXPECT_EQ(g_NumSoftwareKeys, 128) << c.what;
    }
}

} // namespace
