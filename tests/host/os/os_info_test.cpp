// OS information: the version packing, the locale's language and region, the
// OS JSON's members in order from the real system, and the GL strings map.
#include "engine/host/os/os_info.h"

#include <gtest/gtest.h>
#include <json-c/json.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/host/engine_services.h"
#include "engine/host/app/app_delegate.h"
#include "engine/host/app/window.h"
#include "engine/host/view/gl_view.h"
#include "engine/script/value/ref_string.h"
#include "engine/support/ds/ds_handles.h"
#include "engine/support/ds/ds_map.h"

namespace {

class OsInfoTest : public ::testing::Test {
protected:
    void SetUp() override { Engine_ResetForTests(); }
    void TearDown() override { Engine_ResetForTests(); }
};

// An environment variable set (or unset for null) for one scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : m_name(name) {
        if (const char* old = getenv(name)) m_old = old, m_had = true;
        value != nullptr ? setenv(name, value, 1) : unsetenv(name);
    }
    ~ScopedEnv() { m_had ? setenv(m_name, m_old.c_str(), 1) : unsetenv(m_name); }

private:
    const char* m_name;
    std::string m_old;
    bool m_had = false;
};

TEST_F(OsInfoTest, VersionPacksMajorMinorPatch) {
    const struct {
        const char* release;
        uint32_t packed;
    } cases[] = {
        {"10.15.7", (10u << 24) + (15u << 12) + 7u},
        {"6.1.0-18-amd64", (6u << 24) + (1u << 12)},
        {"5", 5u << 24},
        {"", 0},
        {"1.4097.4097", (1u << 24) + (1u << 12) + 1u}, // minor and patch keep 12 bits
    };
    for (const auto& c : cases)
        EXPECT_EQ(OsVersionFromRelease(c.release), c.packed) << c.release;

    struct utsname names {};
    ASSERT_EQ(uname(&names), 0);
    EXPECT_EQ(GetVersionM(), (double)OsVersionFromRelease(names.release));
    EXPECT_GT(GetVersionM(), 0);
}

TEST_F(OsInfoTest, LanguageAndRegionFromTheLocale) {
    const struct {
        const char* locale;
        const char* language;
        const char* region;
    } cases[] = {
        {"en_GB.UTF-8", "en", "GB"}, {"de_DE@euro", "de", "DE"},
        {"pt_BR", "pt", "BR"},       {"fr", "fr", ""},
        {"C", "en", "US"},           {"POSIX", "en", "US"},
        {"C.UTF-8", "en", "US"},     {nullptr, "en", "US"},
    };
    for (const auto& c : cases) {
        std::string language, region;
        LocaleParts(c.locale, &language, &region);
        EXPECT_EQ(language, c.language) << (c.locale ? c.locale : "(null)");
        EXPECT_EQ(region, c.region) << (c.locale ? c.locale : "(null)");
    }

    // LC_ALL wins over LANG; the answer is kept until the reset.
    ScopedEnv all("LC_ALL", "sv_FI.UTF-8"), messages("LC_MESSAGES", nullptr), lang("LANG", "ja_JP.UTF-8");
    OsInfo_Reset();
    EXPECT_STREQ(GetLanguageString(), "sv");
    EXPECT_STREQ(GetRegionString(), "FI");
    setenv("LC_ALL", "it_IT", 1);
    EXPECT_STREQ(GetLanguageString(), "sv");
    unsetenv("LC_ALL");
    OsInfo_Reset();
    EXPECT_STREQ(GetLanguageString(), "ja");
    EXPECT_STREQ(GetRegionString(), "JP");
}

// The JSON text's members, in order, parsed back as an object.
std::vector<std::pair<std::string, std::string>> Members(const char* text) {
    std::string body = text;
    EXPECT_FALSE(body.empty());
    EXPECT_EQ(body.back(), ',') << "every member is followed by ','";
    body.pop_back();
    json_object* object = json_tokener_parse(("{" + body + "}").c_str());
    std::vector<std::pair<std::string, std::string>> members;
    if (object == nullptr) {
        ADD_FAILURE() << "not JSON members: " << text;
        return members;
    }
    json_object_object_foreach(object, key, value) members.emplace_back(key, json_object_get_string(value));
    json_object_put(object);
    return members;
}

TEST_F(OsInfoTest, SpecificJsonMembersInOrderFromTheSystem) {
    const char* oldId = g_pBundleID;
    g_pBundleID = "org.example.\"quoted\"\\app"; // escaped, so the text stays JSON
    char* text = GetOSSpecificJSON();
    g_pBundleID = oldId;
    auto members = Members(text);
    free(text);

    std::vector<std::string> keys;
    for (const auto& member : members)
        keys.push_back(member.first);
    ASSERT_EQ(keys, (std::vector<std::string>{"bID", "bVer", "cpu", "cpuN", "phyM", "w64", "mon"}))
        << "no GL context here";
    EXPECT_EQ(members[6].second, "0") << "no displays without SDL video";
    EXPECT_EQ(members[0].second, "org.example.\"quoted\"\\app");

    std::string cpuN = members[3].second;
    size_t comma = cpuN.find(',');
    ASSERT_NE(comma, std::string::npos) << cpuN;
    int physical = std::stoi(cpuN.substr(0, comma)), logical = std::stoi(cpuN.substr(comma + 1));
    EXPECT_EQ(logical, sysconf(_SC_NPROCESSORS_ONLN));
    EXPECT_GE(physical, 1);
    EXPECT_LE(physical, logical);

    const std::string& memory = members[4].second;
    ASSERT_EQ(memory.size(), 18u) << memory;
    EXPECT_EQ(memory.compare(0, 2, "0x"), 0);
    EXPECT_EQ(std::stoull(memory, nullptr, 16),
              (unsigned long long)sysconf(_SC_PHYS_PAGES) * (unsigned long long)sysconf(_SC_PAGESIZE));

    struct utsname names {};
    ASSERT_EQ(uname(&names), 0);
    EXPECT_EQ(members[5].second, names.machine);
}

std::string MapText(int index, const char* key) {
    CDS_Map* map = GetDsMap(index);
    for (RValue* name = map->FindFirst(); name != nullptr; name = map->FindNext(name))
        if (strcmp(name->pRefString->get(), key) == 0) return map->Find(name)->m_value.pRefString->get();
    return "<none>";
}

TEST_F(OsInfoTest, GraphicsStringsFromTheViewsContext) {
    int without = Os_Get_Info();
    EXPECT_EQ(MapText(without, "gl_vendor_string"), "");
    EXPECT_EQ(MapText(without, "gl_version_string"), "");
    DestroyDsMap(without);

    OvGLView view(nullptr, 16, 16);
    ASSERT_NE(GetOglContext(), nullptr) << "no headless GL context";
    int with = Os_Get_Info();
    EXPECT_NE(MapText(with, "gl_vendor_string"), "");
    EXPECT_NE(MapText(with, "gl_renderer_string"), "");
    EXPECT_NE(MapText(with, "gl_version_string"), "");
    DestroyDsMap(with);

    char* text = GetOSSpecificJSON();
    auto members = Members(text);
    free(text);
    ASSERT_EQ(members.size(), 10u);
    EXPECT_EQ(members[6].first, "mon");
    EXPECT_EQ(members[7].first, "glV");
    EXPECT_EQ(members[8].first, "glR");
    EXPECT_EQ(members[9].first, "glVer");
    EXPECT_EQ(members[9].second, MapText(Os_Get_Info(), "gl_version_string"));
}

TEST_F(OsInfoTest, NoMainWindowMeansNoResolution) {
    EXPECT_EQ(GetDPIX(), 0);
    EXPECT_EQ(GetDPIY(), 0);
}

} // namespace
