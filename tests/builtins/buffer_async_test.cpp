// Asynchronous buffer saves and loads through the real asynchronous phase:
// files in a temporary save area, the save-and-load event (72) and its map,
// groups, the errors, and the in-use counts given back on every path.
#include "engine/builtins/buffer_async.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/builtins/buffer.h"
#include "engine/builtins/builtins_lifecycle.h"
#include "engine/host/http/http_request.h"
#include "engine/runner/frame/async_events.h"
#include "engine/support/console.h"
#include "engine/support/ds/ds_handles.h"
#include "engine/support/ds/ds_map.h"
#include "engine/support/files/file_whitelist.h"
#include "tests/common/temp_save_area.h"
#include "tests/runner/input_events_fixture.h"
#include "tests/script/value_builders.h"

namespace {

namespace fs = std::filesystem;
using testvalues::Num;

// What each event 72 saw in its map: id, status, error.
struct Seen {
    double id, status, error;
    bool operator==(const Seen&) const = default;
};
std::vector<Seen> g_events;
std::vector<std::string> g_logLines;

double MapNumber(CDS_Map* map, const char* key) {
    RValue k;
    InitUndefined(k);
    OvSetString(&k, key);
    MapStore* store = map->Find(&k);
    FREE_RValue(&k);
    return store != nullptr ? store->m_value.val : -999;
}

void SeeMap(CInstance*) {
    CDS_Map* map = GetDsMap(g_HTTP_AsyncLoad);
    ASSERT_NE(map, nullptr);
    g_events.push_back({MapNumber(map, "id"), MapNumber(map, "status"), MapNumber(map, "error")});
}

void KeepLog(bool, const char* text) {
    g_logLines.emplace_back(text);
}

class BufferAsyncTest : public eventrec::EventRoomTest {
protected:
    void SetUp() override {
        EventRoomTest::SetUp();
        g_fErrorsThrow = true;
        g_events.clear();
        g_logLines.clear();
        LoadObjects({{{7, 72}}});
        InRoom(0);
        eventrec::Body() = SeeMap;
        g_pConsoleListener = KeepLog;
    }
    void TearDown() override {
        g_pConsoleListener = nullptr;
        HttpRequests_Clear();
        EventRoomTest::TearDown();
    }
    using Fn = void (*)(RValue&, CInstance*, CInstance*, int, RValue*);
    static double Call(Fn fn, std::vector<RValue> args) {
        OvRValue result;
        fn(result, nullptr, nullptr, (int)args.size(), args.data());
        for (RValue& a : args)
            FREE_RValue(&a);
        return result.val;
    }
    static RValue Text(const char* text) {
        RValue v;
        InitUndefined(v);
        OvSetString(&v, text);
        return v;
    }
    static std::string ErrorOf(Fn fn, std::vector<RValue> args) {
        return testvalues::ErrorOf([&] { Call(fn, args); });
    }
    // A grow buffer holding text (used size = its length).
    static int BufferWith(const std::string& text) {
        const int b = CreateBuffer(0, eBuffer_Format_Grow, 1);
        GetIBuffer(b)->Write(text.data(), 1, (int)text.size());
        return b;
    }
    static std::string FileText(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static void WriteFileText(const fs::path& path, const std::string& text) {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
    static std::string Contents(int b) {
        IBuffer* buffer = GetIBuffer(b);
        return std::string(reinterpret_cast<char*>(buffer->GetData()), (size_t)buffer->GetSize());
    }
    static bool Logged(const std::string& line) {
        return std::find(g_logLines.begin(), g_logLines.end(), line) != g_logLines.end();
    }
};

TEST_F(BufferAsyncTest, SaveWritesItsBytesToTheDefaultFolderAndRaisesTheEvent) {
    testsupport::TempSaveArea area("buffer_async");
    const int b = BufferWith("hello");
    const double id = Call(F_BUFFER_Save_Async, {Num(b), Text("slot.sav"), Num(0), Num(-1)});
    EXPECT_GE(id, 0);
    const double part = Call(F_BUFFER_Save_Async, {Num(b), Text("part.sav"), Num(1), Num(2)});
    const double none = Call(F_BUFFER_Save_Async, {Num(b), Text("none.sav"), Num(9), Num(4)});
    // The bytes were taken at the call: changing or deleting the buffer now
    // does not reach the files.
    GetIBuffer(b)->GetData()[0] = 'J';
    FreeIBuffer(b);
    EXPECT_FALSE(fs::exists(area.SaveArea() + "default/slot.sav")) << "nothing before the asynchronous phase";

    HandleAsyncEvents();
    EXPECT_EQ(FileText(area.SaveArea() + "default/slot.sav"), "hello");
    EXPECT_EQ(FileText(area.SaveArea() + "default/part.sav"), "el");
    EXPECT_TRUE(fs::exists(area.SaveArea() + "default/none.sav"));
    EXPECT_EQ(FileText(area.SaveArea() + "default/none.sav"), "")
        << "an offset at the used size saves no bytes";
    EXPECT_EQ(g_events, (std::vector<Seen>{{none, 1, 0}, {part, 1, 0}, {id, 1, 0}}));
    EXPECT_EQ(g_pHttpHead, nullptr);
}

TEST_F(BufferAsyncTest, GroupsSaveIntoTheirFolderUnderOneRequest) {
    testsupport::TempSaveArea area("buffer_async");
    const int b = BufferWith("abc");
    Call(F_BUFFER_Async_Group_Begin, {Text("slot1")});
    EXPECT_EQ(Call(F_BUFFER_Save_Async, {Num(b), Text("a.sav"), Num(0), Num(-1)}), -1);
    EXPECT_EQ(Call(F_BUFFER_Save_Async, {Num(b), Text("b.sav"), Num(2), Num(-1)}), -1);
    EXPECT_EQ(ErrorOf(F_BUFFER_Load_Async, {Num(b), Text("c.sav"), Num(0), Num(-1)}),
              "mixing async save and loads in the same group");
    const double id = Call(F_BUFFER_Async_Group_End, {});
    EXPECT_GE(id, 0);
    HandleAsyncEvents();
    EXPECT_EQ(FileText(area.SaveArea() + "slot1/a.sav"), "abc");
    EXPECT_EQ(FileText(area.SaveArea() + "slot1/b.sav"), "c");
    EXPECT_EQ(g_events, (std::vector<Seen>{{id, 1, 0}}));
    EXPECT_EQ(GetIBuffer(b)->m_RefCount, 0) << "the refused load took no count";
}

TEST_F(BufferAsyncTest, LoadsFillTheirBuffersAndAMissingFileFailsTheGroupAlone) {
    testsupport::TempSaveArea area("buffer_async");
    WriteFileText(area.SaveArea() + "default/data.bin", "0123456789");
    const int grow = CreateBuffer(0, eBuffer_Format_Grow, 1);
    const int fixed = CreateBuffer(4, eBuffer_Format_Fixed, 1);
    const int other = CreateBuffer(4, eBuffer_Format_Fixed, 1);

    const double one = Call(F_BUFFER_Load_Async, {Num(grow), Text("data.bin"), Num(2), Num(-1)});
    EXPECT_GE(one, 0);
    EXPECT_EQ(GetIBuffer(grow)->m_RefCount, 1);
    EXPECT_EQ(ErrorOf(F_BUFFER_Delete, {Num(grow)}), "Cannot delete buffer, it's in use by 1 others");
    EXPECT_NE(GetIBuffer(grow), nullptr);

    Call(F_BUFFER_Async_Group_Begin, {Text("default")});
    Call(F_BUFFER_Load_Async, {Num(fixed), Text("data.bin"), Num(1), Num(-1)});
    Call(F_BUFFER_Load_Async, {Num(other), Text("missing.bin"), Num(0), Num(-1)});
    const double group = Call(F_BUFFER_Async_Group_End, {});

    HandleAsyncEvents();
    EXPECT_EQ(Contents(grow), std::string("\0\0", 2) + "0123456789")
        << "grown to exactly the file at the offset";
    EXPECT_EQ(Contents(fixed), std::string("\0", 1) + "012") << "a fixed buffer takes what fits";
    EXPECT_EQ(Contents(other), std::string(4, '\0'));
    EXPECT_EQ(g_events, (std::vector<Seen>{{group, 0, 0}, {one, 1, 0}}));
    for (int b : {grow, fixed, other})
        EXPECT_EQ(GetIBuffer(b)->m_RefCount, 0);
    EXPECT_EQ(ErrorOf(F_BUFFER_Delete, {Num(grow)}), "<no error>");
    EXPECT_EQ(GetIBuffer(grow), nullptr);
}

TEST_F(BufferAsyncTest, GroupMisuseIsRefused) {
    const int b = CreateBuffer(4, eBuffer_Format_Fixed, 1);
    struct Case {
        const char* name;
        const char* error;
    };
    for (const Case& c : {Case{"has blank", "Group name should not contain whitespace or slash characters."},
                          Case{"a/b", "Group name should not contain whitespace or slash characters."},
                          Case{"a\\b", "Group name should not contain whitespace or slash characters."}})
        EXPECT_EQ(ErrorOf(F_BUFFER_Async_Group_Begin, {Text(c.name)}), c.error) << c.name;
    EXPECT_EQ(ErrorOf(F_BUFFER_Async_Group_End, {}), "no matching buffer_group_begin");
    Call(F_BUFFER_Async_Group_Begin, {Text("g")});
    EXPECT_EQ(ErrorOf(F_BUFFER_Async_Group_Begin, {Text("h")}), "only one buffer group at a time");
    EXPECT_EQ(ErrorOf(F_BUFFER_Async_Group_End, {}), "no content in group to save");
    // The group stayed open: a load joins it and ends it.
    EXPECT_EQ(Call(F_BUFFER_Load_Async, {Num(b), Text("x"), Num(0), Num(-1)}), -1);
    EXPECT_EQ(ErrorOf(F_BUFFER_Save_Async, {Num(b), Text("y"), Num(0), Num(-1)}),
              "mixing async save and loads in the same group");
    EXPECT_GE(Call(F_BUFFER_Async_Group_End, {}), 0);
    EXPECT_EQ(ErrorOf(F_BUFFER_Load_Async, {Num(9), Text("x"), Num(0), Num(-1)}), "Illegal Buffer Index 9");

    EXPECT_EQ(Call(F_BUFFER_Async_Group_Option, {Text("unknown"), Num(1)}), 0);
    EXPECT_TRUE(Logged("unknown option unknown passed to F_BUFFER_Async_Group_Option\n"));
    EXPECT_EQ(Call(F_BUFFER_Async_Group_Option, {Text("subtitle"), Text("x")}), 1);
    EXPECT_EQ(Call(F_BUFFER_Async_Group_Option, {Text("showdialog"), Num(1)}), 1);
    EXPECT_EQ(Call(F_BUFFER_Async_Group_Option, {Text("saveslotsize"), Num(5)}), 0);
    EXPECT_EQ(Call(F_BUFFER_Async_Group_Option, {Num(3), Num(5)}), 0);
}

// Every way a pending load can end gives its buffer's in-use count back: the
// event, a request dropped without one, a pending group dropped at reset, and
// a group refused for mixing bundle and save-area files.
TEST_F(BufferAsyncTest, InUseCountsComeBackOnEveryPath) {
    testsupport::TempSaveArea area("buffer_async");
    const fs::path game = area.SetGameFile("bundle/game.win");
    WriteFileText(game.parent_path() / "inbundle.bin", "B");
    const int b = CreateBuffer(4, eBuffer_Format_Fixed, 1);

    Call(F_BUFFER_Load_Async, {Num(b), Text("x"), Num(0), Num(-1)});
    EXPECT_EQ(GetIBuffer(b)->m_RefCount, 1);
    HttpRequests_Clear();
    EXPECT_EQ(GetIBuffer(b)->m_RefCount, 0) << "a request dropped without its event";

    Call(F_BUFFER_Async_Group_Begin, {Text("g")});
    Call(F_BUFFER_Load_Async, {Num(b), Text("x"), Num(0), Num(-1)});
    BufferAsync_Reset();
    EXPECT_EQ(GetIBuffer(b)->m_RefCount, 0) << "a pending group dropped";

    Call(F_BUFFER_Async_Group_Begin, {Text("g")});
    Call(F_BUFFER_Load_Async, {Num(b), Text("save.bin"), Num(0), Num(-1)});
    Call(F_BUFFER_Load_Async, {Num(b), Text("inbundle.bin"), Num(0), Num(-1)});
    EXPECT_EQ(GetIBuffer(b)->m_RefCount, 2);
    EXPECT_EQ(ErrorOf(F_BUFFER_Async_Group_End, {}),
              "Do not mix buffer loads from bundle and savedata in one group.");
    EXPECT_EQ(GetIBuffer(b)->m_RefCount, 0) << "a refused group";
    EXPECT_TRUE(Logged("LOAD: checking file inbundle.bin\n"));
    EXPECT_TRUE(Logged("LOAD: numFiles 2, numBundleFiles 1\n"));
    EXPECT_EQ(g_pHttpHead, nullptr);
    EXPECT_EQ(ErrorOf(F_BUFFER_Async_Group_Begin, {Text("next")}), "<no error>")
        << "the refused group closed";
    BufferAsync_Reset();

    // A single load from the bundle is allowed; a buffer deleted at shutdown
    // before the event only logs.
    EXPECT_GE(Call(F_BUFFER_Load_Async, {Num(b), Text("inbundle.bin"), Num(0), Num(-1)}), 0);
    HandleAsyncEvents();
    EXPECT_EQ(GetIBuffer(b)->GetData()[0], 'B');
    EXPECT_EQ(g_events.size(), 1u);
    Call(F_BUFFER_Load_Async, {Num(b), Text("inbundle.bin"), Num(0), Num(-1)});
    FreeAllBuffers();
    HandleAsyncEvents();
    EXPECT_TRUE(Logged("Attempting to dec buffer ref count on buffer that doesn't exist index: " +
                       std::to_string(b) + "\n"));
}

TEST_F(BufferAsyncTest, TemporaryLocationOptionWhitelistsAFolder) {
    EXPECT_EQ(Call(F_BUFFER_Async_Group_Option, {Text("temprloc"), Text("/tmp/elsewhere")}), 0);
    EXPECT_TRUE(IsDirectoryInWhitelist(g_pSaveWhitelist, "/tmp/elsewhere/file"));
    Whitelist_Clear();
}

} // namespace
