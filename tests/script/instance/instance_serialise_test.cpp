// Instance record: round trip of every field and variable, the path record
// rules, deactivated records, broken records, and the text dump.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/builtins/buffer.h"
#include "engine/graphics/sprite/sprite_table.h"
#include "engine/support/console.h"
#include "engine/script/instance/instance_serialise.h"
#include "engine/script/code/ov_error.h"
#include "engine/script/value/ref_string.h"
#include "engine/script/value/script_array.h"
#include "engine/script/code/variable_names.h"
#include "tests/script/instance_fixture.h"
#include "tests/script/value_builders.h"

using instfixture::InstanceTest;

namespace {

struct LineConsole : tagIConsole {
    std::vector<std::string> lines;
    std::string pending;
    void Create(const char*, bool) override {}
    void Output(const char* format, ...) override __attribute__((format(printf, 2, 3))) {
        char text[1024];
        va_list args;
        va_start(args, format);
        vsnprintf(text, sizeof text, format, args);
        va_end(args);
        pending += text;
        size_t end;
        while ((end = pending.find('\n')) != std::string::npos) {
            lines.push_back(pending.substr(0, end));
            pending.erase(0, end + 1);
        }
    }
};

class SerialiseTest : public InstanceTest {
protected:
    void SetUp() override {
        InstanceTest::SetUp();
        g_fErrorsThrow = true;
        Code_Variable_Init(0, 8, 0);
    }

    // An instance with a distinct value in every recorded field.
    CInstance* Populated(int object) {
        CInstance* in = Make(0, 0, object);
        in->i_id = 123456;
        in->m_Instflags = INSTFLAG_VISIBLE | INSTFLAG_PERSISTENT | INSTFLAG_TIMELINE_RUNNING;
        in->i_spriteindex = 7;
        in->i_imageindex = 1.5f;
        in->i_imagespeed = 0.25f;
        in->i_imagescalex = -2.0f;
        in->i_imagescaley = 3.0f;
        in->i_imageangle = 33.0f;
        in->i_imagealpha = 0.5f;
        in->i_imageblend = 0x123456;
        in->i_maskindex = 4;
        in->i_depth = -17.0f;
        in->i_x = 10.5f;
        in->i_y = 11.5f;
        in->i_xstart = 1;
        in->i_ystart = 2;
        in->i_xprevious = 3;
        in->i_yprevious = 4;
        in->i_direction = 45;
        in->i_speed = 2;
        in->i_friction = 0.1f;
        in->i_gravitydir = 180;
        in->i_gravity = 0.2f;
        in->i_hspeed = 1.25f;
        in->i_vspeed = -1.75f;
        in->i_bbox = {1.5f, 2.5f, 30.5f, 40.5f};
        for (int i = 0; i < INSTANCE_NUM_TIMERS; ++i)
            in->i_timer[i] = i * 10 - 1;
        CPathAndTimeline* p = in->GetPathRecord();
        *p = {3, 0.25f, 0.125f, 4.0f, 2.0f, 90.0f, 2, 5.0f, 6.0f, 8, 1.0f, 2.0f, 0.5f};
        in->m_nLayerID = 77;
        *in->FindOrAllocValue("score") = testvalues::Num(42);
        RValue* name = in->FindOrAllocValue("name");
        OvSetString(name, "hero");
        RValue* list = in->FindOrAllocValue("list");
        list->kind = VALUE_ARRAY;
        list->pRefArray = ARRAY_RefAlloc();
        RValue three = testvalues::Num(3);
        SET_RValue(list, &three, nullptr, 1);
        return in;
    }
};

float F(const CInstance* in, float CInstance::*field) {
    return in->*field;
}

} // namespace

TEST_F(SerialiseTest, RoundTripKeepsEveryField) {
    int object = Object(OBJ_FLAG_DEFAULT | OBJ_FLAG_SOLID);
    CInstance* src = Populated(object);
    Buffer_Standard buffer(16, eBuffer_Format_Grow, 1);
    src->Serialise(&buffer);
    buffer.SetCursor(0);

    CInstance* dst = Make(0, 0, -1);
    dst->m_Instflags |= INSTFLAG_ON_LAYER; // kept from the instance, not the record
    ASSERT_TRUE(dst->DeSerialise(&buffer, true));
    EXPECT_EQ(buffer.GetCursor(), buffer.GetUsedSize()) << "the whole record was read";

    EXPECT_EQ(dst->i_id, 123456);
    EXPECT_EQ(dst->m_Instflags, src->m_Instflags | INSTFLAG_ON_LAYER)
        << "the record's flags win over the object's";
    EXPECT_EQ(dst->i_objectindex, object);
    EXPECT_EQ(dst->m_pObject, Object_Data(object));
    EXPECT_EQ(dst->i_spriteindex, 7);
    EXPECT_EQ(dst->i_imageblend, 0x123456u);
    EXPECT_EQ(dst->i_maskindex, 4);
    EXPECT_EQ(dst->i_lastImageNumber, -1.0f);
    for (auto field : {&CInstance::i_imageindex,  &CInstance::i_imagespeed, &CInstance::i_imagescalex,
                       &CInstance::i_imagescaley, &CInstance::i_imageangle, &CInstance::i_imagealpha,
                       &CInstance::i_depth,       &CInstance::i_x,          &CInstance::i_y,
                       &CInstance::i_xstart,      &CInstance::i_ystart,     &CInstance::i_xprevious,
                       &CInstance::i_yprevious,   &CInstance::i_direction,  &CInstance::i_speed,
                       &CInstance::i_friction,    &CInstance::i_gravitydir, &CInstance::i_gravity,
                       &CInstance::i_hspeed,      &CInstance::i_vspeed})
        EXPECT_EQ(F(dst, field), F(src, field));
    EXPECT_EQ(memcmp(&dst->i_bbox, &src->i_bbox, sizeof src->i_bbox), 0);
    EXPECT_EQ(memcmp(dst->i_timer, src->i_timer, sizeof src->i_timer), 0);
    ASSERT_NE(dst->pPath, nullptr);
    EXPECT_EQ(memcmp(dst->pPath, src->pPath, sizeof(CPathAndTimeline)), 0);
    EXPECT_EQ(dst->m_nLayerID, 77);

    EXPECT_EQ(dst->FindValue("score")->val, 42.0);
    EXPECT_STREQ(dst->FindValue("name")->pRefString->m_thing, "hero");
    RValue* list = dst->FindValue("list");
    ASSERT_EQ(list->kind, VALUE_ARRAY);
    EXPECT_NE(list->pRefArray, src->FindValue("list")->pRefArray);
    ASSERT_EQ(Array_GetLength(list->pRefArray), 2);
    EXPECT_EQ(Array_GetEntry(list->pRefArray, 1)->val, 3.0);
}

TEST_F(SerialiseTest, StaleBoxIsRecomputedBeforeWriting) {
    int sprite = Sprite(0, 0, 15, 15);
    CInstance* src = Make(10, 20, Object(OBJ_FLAG_DEFAULT, sprite));
    src->SetPosition(40, 50);
    ASSERT_TRUE(src->m_Instflags & INSTFLAG_BBOX_DIRTY);
    Buffer_Standard buffer(16, eBuffer_Format_Grow, 1);
    src->Serialise(&buffer);
    buffer.SetCursor(0);
    CInstance* dst = Make();
    ASSERT_TRUE(dst->DeSerialise(&buffer, false));
    EXPECT_EQ(dst->i_bbox.left, 40.0f);
    EXPECT_EQ(dst->i_bbox.top, 50.0f);
    EXPECT_EQ(dst->i_bbox.right, 56.0f);
    EXPECT_EQ(dst->i_bbox.bottom, 66.0f);
    EXPECT_FALSE(dst->m_Instflags & INSTFLAG_BBOX_DIRTY);
}

TEST_F(SerialiseTest, RecordWithoutPathLeavesAnExistingPathRecord) {
    CInstance* src = Make(1, 2);
    Buffer_Standard buffer(16, eBuffer_Format_Grow, 1);
    src->Serialise(&buffer);
    // 4 + 4 + 4 + 4 + 24 + 4 + 4 + 4 + 24 + 28 + 16 + 4 + 48 bytes, then the path switch.
    int32_t hasPath;
    memcpy(&hasPath, buffer.GetData() + 172, 4);
    EXPECT_EQ(hasPath, 0);
    EXPECT_EQ(buffer.GetUsedSize(), 172 + 4 + 4 + 4) << "no path fields, layer id, variable count";

    CInstance* dst = Make();
    dst->GetPathRecord()->i_pathindex = 9;
    buffer.SetCursor(0);
    ASSERT_TRUE(dst->DeSerialise(&buffer, false));
    EXPECT_EQ(dst->pPath->i_pathindex, 9);
}

TEST_F(SerialiseTest, DeactivatedRecordDoesNotJoinItsObject) {
    int object = Object();
    CInstance* src = Make(0, 0, object);
    src->m_Instflags |= INSTFLAG_DEACTIVATED;
    Buffer_Standard buffer(16, eBuffer_Format_Grow, 1);
    src->Serialise(&buffer);
    int before = Object_Data(object)->m_Instances.m_Count;
    buffer.SetCursor(0);
    CInstance* dst = Make();
    ASSERT_TRUE(dst->DeSerialise(&buffer, true));
    EXPECT_EQ(dst->m_pObject, Object_Data(object));
    EXPECT_EQ(Object_Data(object)->m_Instances.m_Count, before);
}

TEST_F(SerialiseTest, BrokenRecordsFailAndChangeNothing) {
    CInstance* src = Populated(Object());
    Buffer_Standard good(16, eBuffer_Format_Grow, 1);
    src->Serialise(&good);
    const int size = good.GetUsedSize();
    std::vector<uint8_t> bytes(good.GetData(), good.GetData() + size);
    // Where the variables start: the 4-byte count before the first slot.
    const int countAt = 172 + 4 + 52 + 4;

    auto patched = [&](int at, int32_t value) {
        std::vector<uint8_t> b = bytes;
        memcpy(b.data() + at, &value, 4);
        return b;
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> data;
    };
    std::vector<Case> cases = {
        {"empty", {}},
        {"cut in the fixed fields", std::vector<uint8_t>(bytes.begin(), bytes.begin() + 100)},
        {"cut in the path record", std::vector<uint8_t>(bytes.begin(), bytes.begin() + 200)},
        {"cut in the variables", std::vector<uint8_t>(bytes.begin(), bytes.end() - 3)},
        {"negative count", patched(countAt, -1)},
        {"count past the end", patched(countAt, 0x10000000)},
        {"negative slot", patched(countAt + 4, -5)},
        {"unknown value kind", patched(countAt + 8, 99)},
    };
    for (Case& c : cases) {
        CInstance* dst = Make(5, 6);
        *dst->FindOrAllocValue("score") = testvalues::Num(1);
        uint32_t flags = dst->m_Instflags;
        Buffer_Standard in(c.data.data(), (int)c.data.size(), eBuffer_Format_Fixed, 1, false);
        EXPECT_EQ(testvalues::ErrorOf([&] { dst->DeSerialise(&in, true); }), kInstanceRecordDamaged)
            << c.what;
        EXPECT_EQ(dst->i_x, 5.0f) << c.what;
        EXPECT_EQ(dst->m_Instflags, flags) << c.what;
        EXPECT_EQ(dst->FindValue("score")->val, 1.0) << c.what;
        EXPECT_EQ(dst->pPath, nullptr) << c.what;
    }
}

TEST_F(SerialiseTest, DumpPrintsEveryMemberLine) {
    int sprite = Sprite(0, 0, 15, 15);
    Sprite_SetSlot(sprite, Sprite_Data(sprite), OvStrDup("spr_hero"));
    CInstance* in = Make(10.5f, 20.25f, Object(OBJ_FLAG_DEFAULT, sprite));
    in->Compute_BoundingBox(false);
    in->SetTimer(3, 7);
    *in->FindOrAllocValue("score") = testvalues::Num(5);
    in->FindOrAllocValue("unset_one")->kind = VALUE_UNSET;

    // Names made at run time are looked up by slot in the sub-function layout.
    g_subFunctionsOption = true;
    LineConsole console;
    in->Dump(&console);
    g_subFunctionsOption = false;
    ASSERT_GE(console.lines.size(), 42u);
    EXPECT_EQ(console.lines[0], "i_id                   = " + std::to_string(in->i_id));
    EXPECT_EQ(console.lines[1], "i_spriteindex          = " + std::to_string(sprite) + "(spr_hero)");
    EXPECT_EQ(console.lines[11], "i_x                    = 10.500000");
    EXPECT_EQ(console.lines[12], "i_y                    = 20.250000");
    EXPECT_EQ(console.lines[24], "i_bbox.left            = 10");
    EXPECT_EQ(console.lines[25], "i_bbox.right           = 26");
    EXPECT_EQ(console.lines[26], "i_bbox.top             = 20");
    EXPECT_EQ(console.lines[27], "i_bbox.bottom          = 36");
    EXPECT_EQ(console.lines[29], "i_timer[0]           = -1");
    EXPECT_EQ(console.lines[32], "i_timer[3]           = 7");
    EXPECT_EQ(console.lines[40], "i_timer[11]           = -1");
    ASSERT_EQ(console.lines.size(), 42u) << "one variable line; the unset one is skipped";
    EXPECT_EQ(console.lines[41].rfind("score = ", 0), 0u) << console.lines[41];
    EXPECT_NE(console.lines[41].find('5'), std::string::npos) << console.lines[41];
}
