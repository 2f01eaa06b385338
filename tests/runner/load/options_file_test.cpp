// "options.ini": the ini reader's grammar and the platform settings taken from it.
#include <gtest/gtest.h>

#include "engine/builtins/ini_file.h"
#include "engine/host/app/host_setup.h"
#include "engine/host/app/window.h"
#include "tests/runner/loader_fixture.h"

using namespace loader_test;

namespace {

class OptionsFile : public LoaderTest {
protected:
    void Setup(const char* text) {
        IniFile ini;
        ini.SetText(text);
        Platform_Setup(&ini);
    }
};

TEST_F(OptionsFile, IniGrammar) {
    struct Case {
        const char* text;
        const char* section;
        const char* key;
        const char* value; // null: absent
    };
    const Case cases[] = {
        {"[a]\r\nx=1\r\ny = hello world ; note\r\n", "a", "y", "hello world"},
        {"[a]\r\nx=1\r\n", "a", "x", "1"},
        {"[a]\nk=\"semi;colon\" trailing\n", "a", "k", "semi;colon"},
        {"[a]\nk='it''s'\n", "a", "k", "it"},
        {"[a]\nk=\n[b]\nm=2\n", "a", "k", nullptr},
        {"[a]\nk=\n[b]\nm=2\n", "b", "m", "2"},
        {"[a]\n; note\nk=v\n", "a", "k", "v"},
        {"[a]\r# note\rk=v\r", "a", "k", "v"},
        {"k=v\n[a]\n", "a", "k", nullptr},
        {"[ spaced ]\nk=v\n", " spaced ", "k", "v"},
        {"\xEF\xBB\xBF[a]\nk=v\n", "a", "k", "v"},
        {"[a]\nk=1\n[a]\nk=2\n", "a", "k", "2"},
        {"[a]\nk=", "a", "k", ""},
        {"[a\nk=v\n", "a", "k", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        IniFile ini;
        ini.SetText(c.text);
        const char* v = ini.GetKey(c.section, c.key);
        if (c.value == nullptr)
            EXPECT_EQ(v, nullptr);
        else
            EXPECT_STREQ(v, c.value);
    }
    IniFile ini;
    ini.SetText("[a]\nn=12abc\nw=abc\n");
    EXPECT_EQ(ini.ReadInt("a", "n", 5), 12);
    EXPECT_EQ(ini.ReadInt("a", "w", 5), 0);
    EXPECT_EQ(ini.ReadInt("a", "missing", 5), 5);
}

TEST_F(OptionsFile, HostNamesVersionsAndTrace) {
    Setup("[Mac]\nDisplayName=\"My Game\"\nCopyright='\"(c) Us'\nMajorVersion=3\nMinorVersion=2x\nTrace=1\n");
    EXPECT_STREQ(DisplayedGameName, "My Game");
    EXPECT_STREQ(DisplayedCopyright, "(c) U"); // only an opening quote: the last character goes too
    EXPECT_EQ(g_MajorVersion, 3);
    EXPECT_EQ(g_MinorVersion, 2);
    EXPECT_EQ(g_BuildVersion, 0);
    EXPECT_TRUE(g_fVMTrace);
    g_fVMTrace = false;
}

TEST_F(OptionsFile, OrientationFlags) {
    struct Case {
        const char* value;
        bool flag;
    };
    for (const Case& c :
         {Case{"1", true}, Case{"True", true}, Case{"False", false}, Case{"yes", false}, Case{"0", false}}) {
        SCOPED_TRACE(c.value);
        ResetLoader();
        Setup((std::string("[Mac]\nOrientPortrait=") + c.value + "\nOrientLandscapeFlipped=1\n").c_str());
        EXPECT_EQ(g_DefaultOrient_portrait, c.flag);
        EXPECT_TRUE(g_DefaultOrient_landscapeFlipped);
        EXPECT_FALSE(g_DefaultOrient_landscape);
    }
}

TEST_F(OptionsFile, DebugKey) {
    g_PerfDisplayFlags = 0;
    Setup("[Mac]\nDebug=True\n");
    EXPECT_FALSE(DebugMode);
    EXPECT_EQ(g_PerfDisplayFlags, 0u);
    Setup("[Mac]\nDebug=1\n");
    EXPECT_TRUE(DebugMode);
    EXPECT_EQ(g_PerfDisplayFlags, 2u);
    EXPECT_TRUE(g_fPhysicsDebugDraw);
    g_PerfDisplayFlags = 0;
    g_fPhysicsDebugDraw = false;
}

TEST_F(OptionsFile, PreGraphicsLibrariesAreCalledInFileOrderFromAnySection) {
    Setup("[one]\nPreGraphicsInitFile=first.so\nPreGraphicsInitArg=x\n"
          "[two]\nother=1\n"
          "[three]\nPreGraphicsInitFile=second.so\n");
    // Neither library exists: each call is tried and reported, in file order.
    std::vector<std::string> calls;
    for (const std::string& s : Cap().lines)
        if (s.rfind("Failed to initialized extension", 0) == 0) calls.push_back(s);
    EXPECT_EQ(calls,
              (std::vector<std::string>{"Failed to initialized extension, tried files: first.so.\n",
                                        "Failed to initialized extension, tried files: second.so.\n"}));
    EXPECT_EQ(g_MajorVersion, 1); // no "Mac" section: nothing else changes
}

} // namespace
