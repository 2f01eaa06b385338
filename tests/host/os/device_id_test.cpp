// The device identifier: the digest of a random id kept in the save area,
// stable across calls, new for a new save area, a broken id file replaced,
// and the fixed answer when no id can be kept.
#include "engine/host/os/device_id.h"

#include <gtest/gtest.h>
#include <openssl/sha.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/host/engine_services.h"
#include "engine/support/memory/memory_manager.h"
#include "tests/common/temp_save_area.h"

namespace {

std::string Sha1Hex(const std::string& text) {
    unsigned char digest[SHA_DIGEST_LENGTH];
    SHA1(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
    std::string hex;
    char two[3];
    for (unsigned char byte : digest) {
        snprintf(two, sizeof two, "%02x", byte);
        hex += two;
    }
    return hex;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class DeviceIdTest : public ::testing::Test {
protected:
    void SetUp() override { Engine_ResetForTests(); }
    void TearDown() override { Engine_ResetForTests(); }
};

TEST_F(DeviceIdTest, DigestOfTheKeptRandomId) {
    testsupport::TempSaveArea area("device_id");
    std::string udid = UDID::UDID();
    std::string kept = ReadFile(area.SaveArea() + kDeviceIdFile);
    ASSERT_EQ(kept.size(), 32u);
    EXPECT_EQ(kept.find_first_not_of("0123456789abcdef"), std::string::npos) << kept;
    EXPECT_EQ(udid, Sha1Hex(kept));
    EXPECT_EQ(UDID::UDIDWithSalt("salt"), Sha1Hex(kept + "salt"));

    // Stable across calls and through the C entry points.
    char* c = GetUDID();
    EXPECT_EQ(std::string(c), udid);
    free(c);
    char* engine = nullptr;
    OvUDID(&engine);
    EXPECT_EQ(std::string(engine), udid);
    MemoryManager::Free(engine);

    // Another installation (save area) has another id.
    testsupport::TempSaveArea other("device_id_other");
    EXPECT_NE(UDID::UDID(), udid);
}

TEST_F(DeviceIdTest, BrokenIdFileIsReplacedAndAKeptOneWithALineEndIsUsed) {
    testsupport::TempSaveArea area("device_id");
    std::filesystem::create_directories(area.SaveArea());
    std::string path = area.SaveArea() + kDeviceIdFile;
    const std::string id = "0123456789abcdef0123456789abcdef";
    std::ofstream(path) << id << "\n";
    EXPECT_EQ(UDID::UDID(), Sha1Hex(id));

    for (const char* broken :
         {"", "0123", "0123456789ABCDEF0123456789ABCDEF", "0123456789abcdef0123456789abcdefX"}) {
        std::ofstream(path, std::ios::trunc) << broken;
        std::string udid = UDID::UDID();
        std::string kept = ReadFile(path);
        EXPECT_EQ(kept.size(), 32u) << broken;
        EXPECT_NE(kept, broken);
        EXPECT_EQ(udid, Sha1Hex(kept)) << broken;
    }
}

TEST_F(DeviceIdTest, NoSaveAreaGivesTheFixedAnswer) {
    testsupport::TempSaveArea area("device_id");
    // A save area below a regular file can never be made.
    std::string blocker = area.Folder().string() + "/file";
    std::ofstream(blocker) << "x";
    setenv("XDG_DATA_HOME", blocker.c_str(), 1);
    LoadSave_ResetPrefixes();
    EXPECT_EQ(UDID::UDID(), kNoDeviceId);
    EXPECT_EQ(UDID::appScopedId(), "");
}

} // namespace
