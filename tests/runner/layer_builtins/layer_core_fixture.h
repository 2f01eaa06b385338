// A running room (and a second room of the table) with the layer builtins
// registered, calls by name, and the console lines and script errors the
// calls leave.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/common/console_lines.h"
#include "engine/host/engine_services.h"
#include "engine/runner/layers/layer_manager.h"
#include "engine/runner/load/header_chunk.h"
#include "engine/runner/rooms/room.h"
#include "engine/runner/rooms/room_load.h"
#include "engine/runner/rooms/room_table.h"
#include "engine/script/code/ov_error.h"
#include "engine/script/gc/gc_collector.h"
#include "engine/script/instance/instance.h"
#include "engine/script/instance/object_definition.h"
#include "engine/script/value/conversions.h"
#include "engine/script/value/script_array.h"
#include "engine/support/console.h"
#include "tests/builtins/call_by_name.h"

namespace layercore {

class LayerCoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine_ResetForTests();
        Object_Init();
        g_fGarbageCollection = false;
        g_fErrorsThrow = true;
        g_fInhibitDefaultOutput = true;
        g_isTarsel = true;
        Room_Set_maxid(100000);
        CLayerManager::InitLayerFunctions();
        current_ = Room_Add();
        other_ = Room_Add();
        room_ = Room_Data(current_);
        Run_Room = room_;
        // The first look-up by name logs a stand-in once; not the builtins' output.
        int id = -1;
        Code_Function_Find("layer_get_id", &id);
        testsupport::CaptureConsole();
    }
    void TearDown() override {
        testsupport::StopConsoleCapture();
        Engine_ResetForTests();
    }

    static std::vector<std::string>& Lines() { return testsupport::ConsoleLines(); }
    // The console lines written since the last call, joined.
    static std::string TakeLines() {
        std::string all;
        for (const std::string& l : Lines())
            all += l;
        Lines().clear();
        return all;
    }

    // The numbers of an array result ("not an array" otherwise).
    static std::vector<double> Numbers(const OvRValue& v) {
        std::vector<double> out;
        if (KindOf(v) != VALUE_ARRAY) {
            ADD_FAILURE() << "not an array";
            return out;
        }
        for (int i = 0; i < Array_GetLength(v.pRefArray); ++i)
            out.push_back(v.pRefArray->m_Array[i].val);
        return out;
    }

    CLayer* Layer(const char* name, int depth, CRoom* room = nullptr) {
        return CLayerManager::AddLayer(room != nullptr ? room : room_, depth, name);
    }
    static OvRValue Id(const CLayer* layer) { return NumArg(layer->m_id); }

    int current_ = -1;
    int other_ = -1;
    CRoom* room_ = nullptr;
};

} // namespace layercore
