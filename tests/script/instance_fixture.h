// A clean engine for instance tests (Engine_ResetForTests) with an empty
// object table; builders for object definitions, sprites and straight paths.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

#include "engine/graphics/sprite/sprite.h"
#include "engine/host/engine_services.h"
#include "engine/runner/collision/collision_bookkeeping.h"
#include "engine/runner/rooms/instance_change_lists.h"
#include "engine/runner/rooms/room.h"
#include "engine/runner/rooms/room_instances.h"
#include "engine/script/instance/instance.h"
#include "engine/script/instance/object_definition.h"
#include "engine/script/object/object_model.h"
#include "engine/script/code/ov_error.h"
#include "engine/world/path.h"

namespace instfixture {

class InstanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine_ResetForTests();
        Object_Init();
    }
    void TearDown() override { Engine_ResetForTests(); }

    // A new object definition with the given flags; returns its index.
    static int Object(uint32_t flags = OBJ_FLAG_DEFAULT | OBJ_FLAG_VISIBLE, int sprite = -1, int depth = 0) {
        int index = Object_Add();
        CObjectFr* obj = Object_Data(index);
        obj->m_Flags = flags;
        obj->m_SpriteIndex = sprite;
        obj->m_Depth = depth;
        return index;
    }

    // A sprite of `frames` frames with the bounding box (l, t, r, b) and origin (ox, oy).
    static int Sprite(float l, float t, float r, float b, int ox = 0, int oy = 0, int frames = 1) {
        auto* s = new CSprite();
        s->i_bbox.left = l;
        s->i_bbox.top = t;
        s->i_bbox.right = r;
        s->i_bbox.bottom = b;
        s->i_xOrigin = ox;
        s->i_yOrigin = oy;
        s->i_numFrames = frames;
        s->i_width = (int)(r - l) + 1;
        s->i_height = (int)(b - t) + 1;
        return Sprite_Add(s);
    }

    // A straight path through the points (speed factor 100 each).
    static int Path(std::initializer_list<std::pair<float, float>> points, bool closed = false) {
        const int index = Path_Add();
        CPath* p = Path_Data(index);
        p->SetClosed(closed);
        for (auto& pt : points)
            p->AddPoint(pt.first, pt.second, 100.0f);
        return index;
    }

    // An instance entered in the id table under a fresh id; the table
    // destroys it at the end of the test.
    CInstance* Make(float x = 0, float y = 0, int object = -1) {
        CInstance* inst = CInstance::Alloc(x, y, nextId_, object, true);
        Instance_IDTable()->Insert(nextId_++, inst);
        return inst;
    }

    int nextId_ = 100000;
};

} // namespace instfixture
