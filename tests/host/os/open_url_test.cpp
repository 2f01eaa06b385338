// OpenURL: which URLs reach the desktop's opener and in what form, and that
// the opener gets the URL as one argument (no shell).
#include "engine/host/os/open_url.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/host/engine_services.h"
#include "tests/common/fake_program.h"
#include "tests/common/temp_save_area.h"

namespace {

class OpenUrlTest : public ::testing::Test {
protected:
    void SetUp() override { Engine_ResetForTests(); }
    void TearDown() override { Engine_ResetForTests(); }
};

TEST_F(OpenUrlTest, OnlyWebMailAndFilesOfTheSaveAreaOrBundle) {
    testsupport::TempSaveArea area("open_url");
    std::filesystem::path gameFile = area.SetGameFile("bundle/game.win");
    std::filesystem::path bundle = gameFile.parent_path();
    std::string save = area.SaveArea();
    std::filesystem::create_directories(save);
    std::ofstream(save + "notes file.txt") << "x";
    std::ofstream(bundle / "manual.html") << "x";
    std::filesystem::path outside = area.Folder() / "outside.txt";
    std::ofstream(outside) << "x";
    std::filesystem::create_symlink(outside, save + "link.txt");

    const struct {
        const char* url;
        std::string target; // "" refused
    } cases[] = {
        {"http://example.com/a?b=c", "http://example.com/a?b=c"},
        {"HTTPS://example.com/", "HTTPS://example.com/"},
        {"mailto:someone@example.com", "mailto:someone@example.com"},
        {"ftp://example.com/", ""},
        {"javascript:alert(1)", ""},
        {"-e /bin/sh", ""},
        {"", ""},
        {nullptr, ""},
        {"file:///etc/passwd", ""},
        {"file://otherhost/etc/passwd", ""},
        {"file:///no/such/file", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OpenURL_Target(c.url), c.target) << (c.url ? c.url : "(null)");

    std::string realSave = std::filesystem::canonical(save).string();
    std::string realBundle = std::filesystem::canonical(bundle).string();
    EXPECT_EQ(OpenURL_Target(("file://" + save + "notes%20file.txt").c_str()), realSave + "/notes file.txt");
    EXPECT_EQ(OpenURL_Target(("file://localhost" + bundle.string() + "/manual.html").c_str()),
              realBundle + "/manual.html");
    EXPECT_EQ(OpenURL_Target(("file://" + save + "../velmora/notes%20file.txt").c_str()),
              realSave + "/notes file.txt");
    EXPECT_EQ(OpenURL_Target(("file://" + save + "link.txt").c_str()), "") << "a link that leads outside";
    EXPECT_EQ(OpenURL_Target(("file://" + save + "../../outside.txt").c_str()), "");
    EXPECT_EQ(OpenURL_Target(("file://" + save + "%zz").c_str()), "") << "broken escape";
}

TEST_F(OpenUrlTest, OpenerGetsTheUrlAsOneArgument) {
    testsupport::FakeProgram opener("xdg-open", "");
    const std::string url = "https://example.com/a b;$(touch injected)`touch injected`";
    OpenURL(url.c_str());
    EXPECT_EQ(opener.WaitForCall(), std::vector<std::string>{url});
    EXPECT_FALSE(std::filesystem::exists("injected"));

    // A refused URL starts nothing.
    testsupport::FakeProgram second("xdg-open", "");
    OpenURL("file:///etc/passwd");
    usleep(100 * 1000);
    EXPECT_TRUE(second.Calls().empty());
}

} // namespace
