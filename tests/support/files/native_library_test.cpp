// Native libraries: binding by name with the file fallbacks, every call
// signature (0 to 16 numbers and texts) against a real test library, builtin
// signatures, freeing, the "-ext" switch, init functions and callbacks.
//
// The test library is tests/support/native_test_lib/native_test_lib.c, built by
// CMake; its path comes from the environment variable FAROLT_NATIVE_TEST_LIB or
// else the compile definition of the same name. It is copied into the save area
// (a temporary XDG_DATA_HOME), where the loader finds it by name.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/host/http/http_request.h"
#include "engine/support/files/load_save.h"
#include "engine/support/console.h"
#include "engine/script/value/ref_string.h"
#include "engine/script/value/rvalue.h"
#include "engine/support/ds/ds_handles.h"
#include "engine/support/ds/ds_map.h"
#include "engine/support/files/native_library.h"
#include "engine/support/support_services.h"
#include "engine/host/engine_services.h"
#include "tests/common/temp_save_area.h"
#include "tests/support/ds_test_values.h"

namespace fs = std::filesystem;

namespace {

std::string g_built; // path of the built test library, "" when unavailable
std::unique_ptr<testsupport::TempSaveArea> g_area;

std::string BuildLibrary(const fs::path&) {
    if (const char* env = std::getenv("FAROLT_NATIVE_TEST_LIB"); env != nullptr && *env) return env;
    return FAROLT_NATIVE_TEST_LIB;
}

std::vector<std::string> g_lines;
void Capture(bool, const char* text) {
    g_lines.push_back(text);
}

RValue Num(double x) {
    RValue v;
    v.val = x;
    v.flags = 0;
    v.kind = VALUE_REAL;
    return v;
}
RValue Str(const char* text) {
    RValue v;
    v.v64 = 0;
    v.flags = 0;
    v.kind = VALUE_UNDEFINED;
    OvCreateString(&v, text);
    return v;
}
std::string TextOf(const RValue& v) {
    if (v.kind != VALUE_STRING) return "<kind " + std::to_string(v.kind) + ">";
    return v.pRefString && v.pRefString->m_thing ? v.pRefString->m_thing : "<no text>";
}

class NativeLibraryTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        g_area = std::make_unique<testsupport::TempSaveArea>("farolt_native");
        g_built = BuildLibrary(g_area->Folder());
    }
    static void TearDownTestSuite() {
        DLL_Reset();
        g_area.reset();
    }
    void SetUp() override {
        ASSERT_FALSE(g_built.empty()) << "the test library could not be built";
        Engine_ResetForTests();
        g_lines.clear();
        g_pConsoleListener = Capture;
        Install("testlib.so");
    }
    void TearDown() override {
        for (RValue& v : values_)
            FREE_RValue(&v);
        Engine_ResetForTests();
    }
    // Copies the built library into the save area under name. The old file is
    // removed first: a library still mapped must not be overwritten in place.
    void Install(const std::string& name) {
        fs::path target = fs::path(GetSavePrePend()) / name;
        fs::remove(target);
        fs::copy_file(g_built, target);
    }
    RValue Call(int id, std::vector<RValue> args) {
        RValue result = Num(-1);
        DLL_Call(nullptr, nullptr, id, int(args.size()), args.data(), &result);
        values_.insert(values_.end(), args.begin(), args.end());
        values_.push_back(result);
        return result;
    }
    std::string Log() {
        int id = DLL_Define("testlib.so", "native_log", 0, 0, nullptr, 1);
        return TextOf(Call(id, {}));
    }
    std::vector<RValue> values_;
};

// Every signature: 0 to 4 arguments in each mix of numbers and texts, and 5 to
// 16 numbers, with a number and a text result each.
TEST_F(NativeLibraryTest, EverySignatureReceivesItsArgumentsInOrder) {
    std::vector<std::string> signatures;
    for (int n = 0; n <= 4; ++n)
        for (int mask = 0; mask < (1 << n); ++mask) {
            std::string s;
            for (int i = 0; i < n; ++i)
                s += (mask >> i & 1) ? 't' : 'd';
            signatures.push_back(s);
        }
    for (int n = 5; n <= 16; ++n)
        signatures.push_back(std::string(size_t(n), 'd'));
    ASSERT_EQ(signatures.size(), 31u + 12u);

    for (const std::string& sig : signatures) {
        for (int resultType : {0, 1}) {
            SCOPED_TRACE(sig + (resultType ? " -> text" : " -> number"));
            int n = int(sig.size());
            std::string fn = n <= 4 ? "n_" + (sig.empty() ? std::string("v") : sig) : "r" + std::to_string(n);
            fn += resultType ? "_t" : "_d";
            std::vector<int> types;
            std::vector<RValue> args;
            std::string expected;
            double sum = 0.25;
            for (int i = 0; i < n; ++i) {
                if (sig[i] == 't') {
                    std::string text = "s" + std::to_string(i);
                    types.push_back(1);
                    args.push_back(Str(text.c_str()));
                    expected += "t" + text + ",";
                } else {
                    double x = 1.5 + i;
                    types.push_back(0);
                    args.push_back(Num(x));
                    char buffer[32];
                    snprintf(buffer, sizeof buffer, "d%g,", x);
                    expected += buffer;
                    sum += x;
                }
            }
            int id = DLL_Define("testlib.so", fn.c_str(), 0, n, types.data(), resultType);
            ASSERT_GE(id, 0);
            RValue r = Call(id, args);
            if (resultType) {
                EXPECT_EQ(TextOf(r), expected);
            } else {
                ASSERT_EQ(r.kind, VALUE_REAL);
                EXPECT_DOUBLE_EQ(r.val, sum);
                EXPECT_EQ(Log(), expected);
            }
        }
    }
}

TEST_F(NativeLibraryTest, ArgumentKindsAreConverted) {
    int types[4] = {0, 0, 1, 1};
    int id = DLL_Define("testlib.so", "n_ddtt_t", 1, 4, types, 1);
    ASSERT_GE(id, 0);
    RValue i32;
    i32.v64 = 0;
    i32.flags = 0;
    i32.kind = VALUE_INT32;
    i32.v32 = -7;
    RValue b = Num(1.0);
    b.kind = VALUE_BOOL;
    RValue ptr;
    ptr.flags = 0;
    ptr.kind = VALUE_PTR;
    ptr.ptr = const_cast<char*>("pointed");
    // A text where a number is declared reads 0; a number where a text is declared reads null.
    EXPECT_EQ(TextOf(Call(id, {i32, b, ptr, Num(3)})), "d-7,d1,tpointed,tnull,");
    EXPECT_EQ(TextOf(Call(id, {Str("x"), Num(2), Str("y"), Str("z")})), "d0,d2,ty,tz,");
}

TEST_F(NativeLibraryTest, DefineRulesAndFallbacks) {
    int texts5[5] = {0, 0, 1, 0, 0};
    int reals17[17] = {};
    EXPECT_EQ(DLL_Define("testlib.so", "r5_d", 0, 5, texts5, 0), -1)
        << "more than 4 arguments must be numbers";
    EXPECT_EQ(DLL_Define("testlib.so", "r16_d", 0, 17, reals17, 0), -1);
    EXPECT_EQ(DLL_Define("testlib.so", "r16_d", 0, -1, reals17, 0), -1);
    EXPECT_EQ(DLL_Define("testlib.so", "no_such_function", 0, 0, nullptr, 0), -1);
    EXPECT_EQ(DLL_Define("nodotname", "n_v_d", 0, 0, nullptr, 0), -1);
    EXPECT_EQ(DLL_Define("missing.dll", "n_v_d", 0, 0, nullptr, 0), -1);

    // "mylib.dll" is found as libmylib.so when only that file exists.
    Install("libmylib.so");
    int id = DLL_Define("mylib.dll", "n_v_d", 0, 0, nullptr, 0);
    ASSERT_GE(id, 0);
    EXPECT_EQ(fs::path(DLL_GetFunc(id)->path).filename(), "libmylib.so");
    EXPECT_DOUBLE_EQ(Call(id, {}).val, 0.25);

    // The same library and name again: same id, the new signature applies.
    int d1[1] = {0};
    int first = DLL_Define("testlib.so", "n_d_t", 0, 1, d1, 1);
    int second = DLL_Define("testlib.so", "n_d_t", 0, 1, d1, 0);
    EXPECT_EQ(first, second);
    EXPECT_EQ(Call(first, {Num(2)}).kind, VALUE_REAL) << "result type now a number";
    EXPECT_EQ(DLL_GetFunc(first)->result, 0);
}

TEST_F(NativeLibraryTest, CallsThatDoNothingYieldZero) {
    int id = DLL_Define("testlib.so", "n_v_d", 0, 0, nullptr, 0);
    ASSERT_GE(id, 0);
    struct Case {
        const char* what;
        int id;
        int argc;
    };
    for (const Case& c :
         {Case{"wrong argument count", id, 1}, Case{"id -1", -1, 0}, Case{"id past the table", 99, 0}}) {
        RValue r = Call(c.id, std::vector<RValue>(size_t(c.argc), Num(1)));
        EXPECT_EQ(r.kind, VALUE_REAL) << c.what;
        EXPECT_EQ(r.val, 0.0) << c.what;
    }

    ExtDisabled = true;
    int later = DLL_Define("testlib.so", "n_d_d", 0, 1, std::vector<int>{0}.data(), 0);
    EXPECT_GE(later, 0) << "definitions still work with -ext";
    EXPECT_EQ(Call(id, {}).val, 0.0);
    EXPECT_EQ(Call(later, {Num(5)}).val, 0.0);
    ExtDisabled = false;
    EXPECT_DOUBLE_EQ(Call(later, {Num(5)}).val, 5.25);

    // After DLL_Free the ids stay but answer 0; defining again binds afresh.
    std::string path = DLL_GetFunc(id)->path;
    DLL_Free(path.c_str());
    EXPECT_EQ(DLL_GetFunc(id)->handle, nullptr);
    EXPECT_EQ(DLL_GetFunc(later)->handle, nullptr);
    EXPECT_EQ(Call(id, {}).val, 0.0);
    int again = DLL_Define("testlib.so", "n_v_d", 0, 0, nullptr, 0);
    EXPECT_NE(again, id);
    EXPECT_DOUBLE_EQ(Call(again, {}).val, 0.25);
}

TEST_F(NativeLibraryTest, NullTextResultIsAStringWithoutText) {
    int id = DLL_Define("testlib.so", "returns_null", 0, 0, nullptr, 1);
    ASSERT_GE(id, 0);
    RValue r = Call(id, {});
    ASSERT_EQ(r.kind, VALUE_STRING);
    ASSERT_NE(r.pRefString, nullptr);
    EXPECT_EQ(r.pRefString->m_thing, nullptr);
}

TEST_F(NativeLibraryTest, BuiltinSignatureGetsTheValuesUnconverted) {
    int id = DLL_Define("testlib.so", "builtin", 0, 0, nullptr, 0);
    ASSERT_GE(id, 0);
    EXPECT_EQ(DLL_GetFunc(id)->kind, 2);
    // Any argument count: builtins read the script values themselves.
    EXPECT_DOUBLE_EQ(Call(id, {Str("abcd"), Num(1), Num(2)}).val, 403.0);
}

TEST_F(NativeLibraryTest, InitFunctions) {
    EXPECT_EQ(DLL_CallInitFunction("testlib.so", "init_plain", "hello"), 0);
    EXPECT_EQ(Log(), "thello,");
    EXPECT_EQ(DLL_CallInitFunction("testlib.so", "init_builtin", "as value"), 0);
    EXPECT_EQ(Log(), "tas value,") << "a builtin-signature init function gets the text as a string value";
    EXPECT_EQ(DLL_CallInitFunction("testlib.so", "missing", "x"), -1);
    EXPECT_EQ(DLL_CallInitFunction("absent.so", "init_plain", "x"), -1);

    // The first listed file that exists is used.
    DLL_CallInitFunctionMulti("absent.so|testlib.so|other.so", "init_plain", "multi");
    EXPECT_EQ(Log(), "tmulti,");
    g_lines.clear();
    DLL_CallInitFunctionMulti("absent.so|gone.so", "init_plain", "x");
    ASSERT_EQ(g_lines.size(), 1u);
    EXPECT_EQ(g_lines[0], "Failed to initialized extension, tried files: absent.so|gone.so.\n");
}

// The events queued for the asynchronous phase, as map * 1000 + event number,
// taken off the list the way that phase takes them (the maps are the
// caller's from then on).
std::vector<int> TakeQueuedEvents() {
    std::vector<int> events;
    {
        HttpRequestsLock lock;
        for (HTTP_REQ_CONTEXT* r = g_pHttpHead; r != nullptr; r = r->m_pNext) {
            int map = -1;
            int type = r->m_pProcess(r, r->m_pData, &map);
            events.push_back(map * 1000 + type);
        }
    }
    HttpRequests_Clear();
    return events;
}

// The library makes a map {a: 1, b: "x"} through CreateDsMap, adds c = 2.5 and
// d = "y", queues event 70 with it and answers the map index.
TEST_F(NativeLibraryTest, RegisterCallbacksGetsTheMapEntryPoints) {
    FreeAllDataStructures();
    HttpRequests_Clear();
    // A file of its own: init functions keep testlib.so loaded, and with it
    // the callbacks an earlier registration left in the library.
    Install("callbacks.so");
    int use = DLL_Define("callbacks.so", "callbacks_use", 0, 0, nullptr, 0);
    ASSERT_GE(use, 0);
    // Before registration the library has no callbacks.
    EXPECT_EQ(Call(use, {}).val, -100.0);
    EXPECT_TRUE(TakeQueuedEvents().empty());
    ASSERT_GE(DLL_Define("callbacks.so", "test_RegisterCallbacks", 0, 0, nullptr, 0), 0);
    // Each use makes a new map and queues it for the asynchronous phase.
    int first = (int)Call(use, {}).val;
    EXPECT_NE(GetDsMap(first), nullptr);
    EXPECT_EQ(TakeQueuedEvents(), std::vector<int>{first * 1000 + 70});

    int map = (int)Call(use, {}).val;
    ASSERT_NE(map, first);
    CDS_Map* m = GetDsMap(map);
    ASSERT_NE(m, nullptr);
    dstest::Val a("a"), b("b"), c("c"), d("d");
    EXPECT_EQ(m->Find(&a.v)->m_value.val, 1.0);
    EXPECT_EQ(dstest::Text(&m->Find(&b.v)->m_value), "x");
    EXPECT_EQ(m->Find(&c.v)->m_value.val, 2.5);
    EXPECT_EQ(dstest::Text(&m->Find(&d.v)->m_value), "y");
    EXPECT_EQ(m->Size(), 4);
    EXPECT_EQ(TakeQueuedEvents(), std::vector<int>{map * 1000 + 70}) << "the event is queued with its map";
    FreeAllDataStructures();
}

bool g_extCalled = false;
bool ExtensionCall(CInstance*, CInstance*, int index, int argc, RValue*, RValue* result) {
    g_extCalled = true;
    result->val = index * 10 + argc;
    return true;
}

TEST_F(NativeLibraryTest, ExtCallHandsTheExtensionNumberOn) {
    RValue r = Num(0);
    g_extCalled = false;
    Ext_Call(nullptr, nullptr, 500003, 0, nullptr, &r);
    EXPECT_FALSE(g_extCalled) << "no extension layer installed";
    g_SupportServices.extensionCallDLLFunction = ExtensionCall;
    RValue args[2] = {Num(1), Num(2)};
    Ext_Call(nullptr, nullptr, 500003, 2, args, &r);
    EXPECT_EQ(r.val, 32.0);
}

} // namespace
