// The file layer's tests run on real folders: a temporary save area at
// <root>/data/velmora/ and a bundle at <root>/game/ (the game file
// <root>/game/game.ios), all removed afterwards, with the engine reset after
// each test (whitelists, sandbox switch, working directory).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "engine/host/engine_services.h"
#include "tests/common/temp_save_area.h"

class FileLayerTest : public testing::Test {
protected:
    void SetUp() override {
        area.emplace("farolt-files", "data");
        root = area->Folder();
        area->SetGameFile("game/game.ios");
        save = area->SaveArea();
        bundle = root.string() + "/game/";
    }
    void TearDown() override {
        Engine_ResetForTests();
        area.reset();
    }

    std::optional<testsupport::TempSaveArea> area;
    std::filesystem::path root;
    std::string save, bundle;
};
