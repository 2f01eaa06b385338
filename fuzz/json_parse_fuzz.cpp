// Fuzz target of the JSON reader: any bytes (up to the first zero, as script
// strings end there) go through json_parse's conversion to script values and
// json_decode's to maps and lists, and what was read is written out again.
// "--write-seeds DIR" copies the public JSON parsing suite's files
// (shared/testdata/JSONTestSuite/test_parsing beside a parent folder of the
// source tree) into DIR and stops.
#include <cstdint>
#include <filesystem>
#include <string>

#include "engine/builtins/json_builtins.h"
#include "engine/host/engine_services.h"
#include "engine/script/gc/gc_collector.h"
#include "engine/script/value/ref_string.h"
#include "engine/script/value/rvalue.h"
#include "engine/support/ds/ds_handles.h"
#include "engine/support/memory/memory_manager.h"
#include "bench/script_world.h"
#include "fuzz/seed_option.h"

namespace {

namespace fs = std::filesystem;

// Inputs between full collections of the structs and arrays they made.
constexpr int kCollectEvery = 256;

void WriteSeeds(const std::string& dir) {
    fs::create_directories(dir);
    for (fs::path p = fs::path(FAROLT_SOURCE_DIR); !p.empty(); p = p.parent_path()) {
        fs::path suite = p / "shared" / "testdata" / "JSONTestSuite" / "test_parsing";
        if (fs::is_directory(suite)) {
            for (const auto& entry : fs::directory_iterator(suite))
                fs::copy_file(entry.path(), fs::path(dir) / entry.path().filename(),
                              fs::copy_options::overwrite_existing);
            return;
        }
        if (p == p.root_path()) break;
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    HandleWriteSeeds(*argc, *argv, WriteSeeds);
    Engine_ResetForTests();
    MakeScriptWorld();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static int inputs = 0;
    const std::string text(reinterpret_cast<const char*>(data), size);

    RValue value;
    InitUndefined(value);
    if (JsonParse(&value, text.c_str())) {
        JsonTree json{EncodeValue(&value)};
        std::string out;
        JsonWriteText(json.p, out);
    }
    FREE_RValue(&value);

    RValue arg, handle;
    InitKind(arg, VALUE_STRING);
    OvSetString(&arg, text.c_str());
    InitUndefined(handle);
    F_JsonDecode(handle, nullptr, nullptr, 1, &arg);
    if (handle.val >= 0) {
        char* written = nullptr;
        DSMapToJSON(static_cast<int>(handle.val), &written);
        MemoryManager::Free(written);
    }
    FREE_RValue(&arg);
    FreeAllDataStructures();

    if (++inputs % kCollectEvery == 0) DoFullGC();
    return 0;
}
