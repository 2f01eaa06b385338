// A world for the background, sprite and tile element builtin tests: the
// collector world of the value builtin tests (errors thrown), the layer
// builtins registered, a current room and a second room, sprites of a given
// frame count, and a capture of the debug console.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "engine/graphics/sprite/sprite.h"
#include "engine/runner/layers/layer_manager.h"
#include "engine/runner/rooms/room.h"
#include "engine/runner/rooms/room_table.h"
#include "engine/sequence/sequence.h"
#include "engine/support/console.h"
#include "engine/support/memory/memory_manager.h"
#include "tests/builtins/call_by_name.h"
#include "tests/builtins/value_builtin_fixture.h"

namespace layerelem_test {

inline std::vector<std::string> g_console;

class LayerElementTest : public valuebuiltins::ValueBuiltinTest {
protected:
    void SetUp() override {
        ValueBuiltinTest::SetUp();
        CLayerManager::InitLayerFunctions();
        g_console.clear();
        // The first-call notices of services defaults are not the builtins'.
        g_pConsoleListener = [](bool, const char* text) {
            if (std::string(text).rfind("Not built yet, default used: ", 0) != 0)
                g_console.emplace_back(text);
        };
        currentIndex_ = Room_Add();
        otherIndex_ = Room_Add();
        Run_Room = Room_Data(currentIndex_);
        layer_ = CLayerManager::AddLayer(Run_Room, 100, "Stage");
    }
    void TearDown() override {
        g_pConsoleListener = nullptr;
        ValueBuiltinTest::TearDown();
    }

    static CRoom* Current() { return Run_Room; }
    CRoom* Other() const { return Room_Data(otherIndex_); }

    static OvRValue Call(const char* name, std::vector<OvRValue> args) {
        return CallBuiltinByName(name, std::move(args));
    }
    static double Number(const char* name, std::vector<OvRValue> args) {
        return CallBuiltinNumber(name, std::move(args));
    }
    // The script error a call raises, or "<no error>".
    static std::string ErrorOf(const char* name, std::vector<OvRValue> args) {
        return testvalues::ErrorOf([&] { CallBuiltinByName(name, std::move(args)); });
    }
    static std::string Console() {
        std::string all;
        for (const std::string& line : g_console)
            all += line;
        return all;
    }

    // A sprite of n frames; with keyframes, its frames come from a
    // sprite-frames track of n keyframes, keyframe k at 2k lasting 2.
    int Sprite(int frames, bool keyframes = false) {
        auto* sprite = new CSprite();
        sprite->i_numFrames = frames;
        if (keyframes) {
            auto& track = tracks_.emplace_back();
            track.m_type = SEQUENCE_TRACK_SPRITE_FRAMES;
            for (int k = 0; k < frames; ++k)
                track.m_keyframes.push_back({2.0f * (float)k, 2.0f});
            sprite->i_pSequence = new CSequence(); // the sprite's from here on
            sprite->i_pSequence->m_pTracks = &track;
        }
        return Sprite_Add(sprite);
    }

    // A background element as room data gives it: named after its layer.
    CLayerBackgroundElement* DataBackground(CLayer* layer, int sprite) {
        CLayerBackgroundElement* e = CLayerManager::GetNewBackgroundElement();
        e->m_pBackground = new (OV_CALLOC(sizeof(CBackFr2))) CBackFr2();
        e->m_pBackground->m_index = sprite;
        e->m_pName = layer->m_pName;
        CLayerManager::AddNewElement(Run_Room, layer, e, true);
        return e;
    }

    // One builtin's count check and its answer for ids that name nothing.
    struct Row {
        const char* name;
        int count;
        double fallback; // the answer for unknown ids
        std::string countMessage;
    };
    // Each row: one argument too many raises the count message; its own
    // count of unknown ids (layers and elements alike) answers the fallback
    // without a script error or a console line.
    static void ExpectRows(const std::vector<Row>& rows) {
        for (const Row& row : rows) {
            std::vector<OvRValue> tooMany(row.count + 1, NumArg(999999));
            EXPECT_EQ(ErrorOf(row.name, tooMany), row.countMessage) << row.name;
            std::vector<OvRValue> unknown(row.count, NumArg(999999));
            EXPECT_EQ(ErrorOf(row.name, unknown), "<no error>") << row.name;
            EXPECT_EQ(Number(row.name, unknown), row.fallback) << row.name;
        }
        EXPECT_EQ(Console(), "");
    }
    // A field of an element: what its getter reads on a new element, then
    // what it reads after its setter (answering -1) was given `in`.
    struct Field {
        const char* getter;
        double made;
        const char* setter;
        double in, out;
    };
    static void ExpectFields(double id, const std::vector<Field>& fields) {
        for (const Field& f : fields)
            EXPECT_EQ(Number(f.getter, {NumArg(id)}), f.made) << f.getter;
        for (const Field& f : fields) {
            EXPECT_EQ(Number(f.setter, {NumArg(id), NumArg(f.in)}), -1) << f.setter;
            EXPECT_EQ(Number(f.getter, {NumArg(id)}), f.out) << f.setter;
        }
    }
    static std::string Plain(const char* name) {
        return std::string(name) + "() - wrong number of arguments";
    }

    int currentIndex_ = -1;
    int otherIndex_ = -1;
    CLayer* layer_ = nullptr;
    std::deque<CSequenceBaseTrack> tracks_; // stable addresses for the sprites' sequences
};

} // namespace layerelem_test
