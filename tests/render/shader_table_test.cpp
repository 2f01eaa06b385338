// The shader table read from a written "SHDR" chunk: fields round-trip,
// skipped slots, name look-ups, and broken chunks refused without losing the
// table already loaded.
#include <gtest/gtest.h>

#include "engine/host/engine_services.h"
#include "engine/render/shader_table.h"
#include "engine/support/console.h"
#include "tools/datafile/json_description.h"
#include "tests/render/shader_fixture.h"

namespace shadertest {
namespace {

class ShaderTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine_ResetForTests();
        g_fInhibitDefaultOutput = true;
    }
    void TearDown() override { Engine_ResetForTests(); }
};

datafile::ShaderEntry Extended() {
    datafile::ShaderEntry s;
    s.name = "shd_ext";
    s.type = 5;
    for (int i = 0; i < 8; ++i)
        s.sources[i] = "source " + std::to_string(i);
    s.sources[6] = std::nullopt;
    s.attributes = {std::string("in_Position"), std::nullopt, std::string("in_Colour")};
    s.extended = true;
    s.version = 2;
    s.data = {std::vector<uint8_t>{1, 2, 3}, {}, {4}, {5, 6, 7, 8, 9}};
    s.further = {std::vector<uint8_t>{10}, std::vector<uint8_t>{11}};
    return s;
}

TEST_F(ShaderTableTest, WrittenRecordsReadBackFieldByField) {
    datafile::ShaderEntry plain = GlslShader("shd_plain", "v", "f");
    plain.type = 0x7fffffff;
    const ShaderImage image = BuildShaderImage({plain, Extended()});
    ASSERT_TRUE(image.Load());
    ASSERT_EQ(g_ShaderTotal, 2);

    const GameShader* p = GetShader(0);
    EXPECT_EQ(p->id, 0);
    EXPECT_EQ(p->name, "shd_plain");
    EXPECT_EQ(p->type, 0x7fffffff);
    EXPECT_EQ(p->sources[2], "v");
    EXPECT_EQ(p->sources[3], "f");
    EXPECT_EQ(p->attributes, std::vector<std::string>{"in_Position"});
    EXPECT_EQ(p->data[0], nullptr);

    const GameShader* e = GetShader(1);
    EXPECT_EQ(e->id, 1);
    EXPECT_EQ(e->type, 5); // bit 31 marks the extended record, not the type
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(e->sources[i], i == 6 ? "" : "source " + std::to_string(i)) << i;
    EXPECT_EQ(e->attributes, (std::vector<std::string>{"in_Position", "", "in_Colour"}));
    const std::vector<uint8_t> expected[4] = {{1, 2, 3}, {}, {4}, {5, 6, 7, 8, 9}};
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(e->dataLength[i], (int)expected[i].size()) << i;
        if (expected[i].empty()) {
            EXPECT_EQ(e->data[i], nullptr);
            continue;
        }
        EXPECT_EQ(std::vector<uint8_t>(e->data[i], e->data[i] + expected[i].size()), expected[i]) << i;
    }
    EXPECT_EQ(*e->data[4], 10);
    EXPECT_EQ(*e->data[5], 11);
}

TEST_F(ShaderTableTest, DescriptionShadersLoad) {
    const ShaderImage image = FindShaderChunk(datafile::FileFromJson(R"({"shaders": [
        {"name": "shd_json", "type": 3, "sources": [null, null, "v", "f"], "attributes": ["in_Colour"]},
        null]})"));
    ASSERT_TRUE(image.Load());
    ASSERT_EQ(g_ShaderTotal, 1);
    EXPECT_EQ(GetShader(0)->name, "shd_json");
    EXPECT_EQ(GetShader(0)->type, 3);
    EXPECT_EQ(GetShader(0)->sources[3], "f");
    EXPECT_EQ(GetShader(0)->attributes, std::vector<std::string>{"in_Colour"});
}

TEST_F(ShaderTableTest, ZeroRecordOffsetTakesNoSlotAndLooksUpByName) {
    const ShaderImage image = BuildShaderImage(
        {GlslShader("a", "", ""), std::nullopt, GlslShader("b", "", ""), GlslShader("b", "", "")});
    ASSERT_TRUE(image.Load());
    EXPECT_EQ(g_ShaderTotal, 3);
    EXPECT_STREQ(Shader_Name(1), "b");
    EXPECT_EQ(GetShader(1)->id, 1);
    EXPECT_EQ(Shader_Find("b"), 1);
    EXPECT_EQ(Shader_Find("B"), -1);
    EXPECT_STREQ(Shader_Name(3), "<undefined>");
    EXPECT_STREQ(Shader_Name(-1), "<undefined>");
    EXPECT_FALSE(ShaderExists(3));
    // Without a program every record keeps an error text.
    EXPECT_NE(GetShader(0)->m_pErrorText, nullptr);
}

TEST_F(ShaderTableTest, BrokenChunksAreReportedAndKeepTheLoadedTable) {
    const ShaderImage good = BuildShaderImage({GlslShader("kept", "", "")});
    ASSERT_TRUE(good.Load());

    struct Case {
        const char* what;
        void (*breakIt)(ShaderImage&);
    };
    const Case cases[] = {
        {"no count", [](ShaderImage& i) { i.length = 2; }},
        {"count past the chunk", [](ShaderImage& i) { i.SetU32(i.body, 0xffffffffu); }},
        {"record outside the file",
         [](ShaderImage& i) { i.SetU32(i.body + 4, (uint32_t)i.bytes.size() - 8); }},
        {"name outside the file", [](ShaderImage& i) { i.SetU32(i.Record(0), 0xfffffff0u); }},
        {"source outside the file",
         [](ShaderImage& i) { i.SetU32(i.Record(0) + 4 * 5, (uint32_t)i.bytes.size()); }},
        // 4 x count passes 32 bits: only a 64-bit size sees it past the end.
        {"attribute count", [](ShaderImage& i) { i.SetU32(i.Record(0) + 40, 0x40000001u); }},
        {"extended record cut",
         [](ShaderImage& i) {
             i.SetU32(i.Record(0) + 4, 0x80000000u);
             i.bytes.resize(i.Record(0) + 48);
         }},
        {"data block past the end",
         [](ShaderImage& i) {
             i.SetU32(i.Record(0) + 4, 0x80000000u);
             i.SetU32(i.Record(0) + 48, 1);
             i.SetU32(i.Record(0) + 52, 8);
             i.SetU32(i.Record(0) + 56, 0xffffffffu);
         }},
    };
    static std::string log;
    g_pConsoleListener = [](bool, const char* text) { log += text; };
    for (const Case& c : cases) {
        ShaderImage broken = BuildShaderImage({GlslShader("new", "", ""), GlslShader("new2", "", "")});
        broken.bytes.resize(broken.bytes.size() + 64); // room for the extended words
        c.breakIt(broken);
        EXPECT_FALSE(broken.Load()) << c.what;
        EXPECT_EQ(g_ShaderTotal, 1) << c.what;
        EXPECT_STREQ(Shader_Name(0), "kept") << c.what;
        EXPECT_NE(log.find("Corrupt game data: chunk SHDR"), std::string::npos) << c.what;
        log.clear();
    }
    g_pConsoleListener = nullptr;
}

} // namespace
} // namespace shadertest
