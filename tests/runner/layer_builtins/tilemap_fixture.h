// A running room with one named layer and a 16-pixel tile set, the layer
// family registered, and a call helper that reports a builtin's result, the
// error it raised and the console lines it wrote.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/render/background.h"
#include "engine/runner/layers/layer_manager.h"
#include "engine/runner/rooms/room.h"
#include "engine/script/code/function_table.h"
#include "engine/support/console.h"
#include "tests/builtins/call_by_name.h"
#include "tests/builtins/value_builtin_fixture.h"

namespace tilemaptest {

// What one call did: the result (as a number and its kind), the error text
// ("" when none) and the console text.
struct Outcome {
    double value = 0.0;
    uint32_t kind = 0;
    std::string error;
    std::string console;
};

class LayerRoomTest : public valuebuiltins::ValueBuiltinTest {
protected:
    void SetUp() override {
        ValueBuiltinTest::SetUp();
        FINALIZE_Code_Function();
        CLayerManager::InitLayerFunctions();
        room_ = new CRoom();
        Run_Room = room_;
        layer_ = CLayerManager::AddLayer(room_, 0, "Platform_Tiles");
        tileset_.m_tileWidth = tileset_.m_tileHeight = 16;
        tileset_.m_tileCount = 8;
        tileset_.m_framesPerTile = 1;
        tilesetIndex_ = Background_Add(&tileset_);
        Lines().clear();
        // The first-use notes of services defaults are not the builtins' lines.
        g_pConsoleListener = [](bool debug, const char* text) {
            if (debug && strncmp(text, "Not built yet", 13) != 0) Lines() += text;
        };
    }
    void TearDown() override {
        g_pConsoleListener = nullptr;
        g_fSuppressErrors = false;
        CLayerManager::CleanRoomLayers(room_);
        delete room_;
        Run_Room = nullptr;
        FINALIZE_Code_Function();
        ValueBuiltinTest::TearDown();
    }
    static std::string& Lines() {
        static std::string lines;
        return lines;
    }

    // Calls the builtin with errors suppressed for its result and console
    // text; when it raised, calls it again with errors thrown for the text.
    static Outcome Run(const char* name, std::vector<OvRValue> args) {
        Outcome o;
        Lines().clear();
        g_fSuppressErrors = true;
        Code_Error_Occured = false;
        OvRValue r = CallBuiltinByName(name, args);
        g_fSuppressErrors = false;
        o.value = REAL_RValue_Ex(&r);
        o.kind = KindOf(r);
        o.console = Lines();
        if (Code_Error_Occured) o.error = testvalues::ErrorOf([&] { CallBuiltinByName(name, args); });
        Code_Error_Occured = false;
        return o;
    }
    static double Num(const char* name, std::vector<OvRValue> args) {
        return Run(name, std::move(args)).value;
    }

    // A sprite element on the layer (an element of another kind).
    int AddSprite() {
        return CLayerManager::AddNewElement(room_, layer_, CLayerManager::GetNewSpriteElement(), true);
    }
    template <typename T> T* Element(int id) {
        return static_cast<T*>(CLayerManager::GetElementFromID(room_, id));
    }

    CRoom* room_ = nullptr;
    CLayer* layer_ = nullptr;
    CBackground tileset_;
    int tilesetIndex_ = -1;
};

} // namespace tilemaptest
