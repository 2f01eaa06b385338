// Builds object-chunk ("OBJT") fixtures of any format version from a short
// description of the objects, their parents, physics and events. Each event
// points at an action record whose code entry index is given.
//
//   ObjtFixture fx(9);
//   fx.Object(0, "oWall").Event(3, 0, 2);
//   fx.Object(1, "oBrick").Parent(0);
//   fx.Build(2);
//   Object_Load(fx.file.Content(), fx.file.ContentSize(), fx.file.Data(), fx.file.Size());
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "tests/script/chunk_builder.h"

namespace testchunks {

struct ObjtEvent {
    int type, number, code;
};

struct ObjtObject {
    std::string name;
    int32_t sprite = -1, depth = 0, parent = -1, mask = -1;
    bool visible = true, solid = false, persistent = false, managed = false;
    bool physics = false, sensor = false, awake = true, kinematic = false;
    int32_t shape = 0, group = 0;
    float density = 0, restitution = 0, linearDamping = 0, angularDamping = 0, friction = 0.2f;
    std::vector<float> vertices; // x, y pairs
    std::vector<ObjtEvent> events;

    ObjtObject& Parent(int p) {
        parent = p;
        return *this;
    }
    ObjtObject& Event(int type, int number, int code = 0) {
        events.push_back({type, number, code});
        return *this;
    }
};

class ObjtFixture {
public:
    explicit ObjtFixture(int version) : m_version(version) {}

    ObjtObject& Object(int index, const std::string& name) {
        ObjtObject& o = m_objects[index];
        o.name = name;
        return o;
    }

    // Lays out the file: texts and action records first, then the chunk with
    // n object slots (indexes without an object get offset 0) and the records.
    // n grows to cover every described object.
    void Build(int n) {
        if (!m_objects.empty()) n = std::max(n, m_objects.rbegin()->first + 1);
        std::map<int, uint32_t> names;
        std::map<std::pair<int, size_t>, uint32_t> actions;
        for (auto& [i, o] : m_objects) {
            names[i] = o.name.empty() ? 0 : file.Text(o.name);
            for (size_t e = 0; e < o.events.size(); ++e) {
                std::string record(36, '\0');
                int32_t code = o.events[e].code;
                memcpy(&record[32], &code, 4);
                actions[{i, e}] = file.Raw(record);
            }
        }
        const uint32_t base = file.Size() + 8;
        ChunkBytes& c = file.chunk;
        c.U32(uint32_t(n)).Zeros(4 * size_t(n));
        for (auto& [i, o] : m_objects) {
            c.PutU32(4 + 4 * size_t(i), base + uint32_t(c.Size()));
            c.U32(names[i]).S32(o.sprite).U32(o.visible).U32(o.managed).U32(o.solid).S32(o.depth);
            c.U32(o.persistent).S32(o.parent).S32(o.mask);
            if (m_version >= 6) {
                c.U32(o.physics).U32(o.sensor).S32(o.shape).U32(F(o.density)).U32(F(o.restitution));
                c.S32(o.group)
                    .U32(F(o.linearDamping))
                    .U32(F(o.angularDamping))
                    .S32(int32_t(o.vertices.size() / 2));
                if (m_version >= 9) c.U32(F(o.friction)).U32(o.awake).U32(o.kinematic);
                for (float v : o.vertices)
                    c.U32(F(v));
            }
            const int types = 15;
            size_t table = c.Size();
            c.U32(types).Zeros(4 * types);
            for (int k = 0; k < types; ++k) {
                size_t list = c.Size();
                c.PutU32(table + 4 + 4 * size_t(k), base + uint32_t(list));
                std::vector<size_t> ofType;
                for (size_t e = 0; e < o.events.size(); ++e)
                    if (o.events[e].type == k) ofType.push_back(e);
                c.U32(uint32_t(ofType.size())).Zeros(4 * ofType.size());
                for (size_t j = 0; j < ofType.size(); ++j) {
                    c.PutU32(list + 4 + 4 * j, base + uint32_t(c.Size()));
                    c.S32(o.events[ofType[j]].number).U32(1).U32(actions[{i, ofType[j]}]);
                }
            }
        }
        file.Finish("OBJT");
    }

    // File offset of object i's record (after Build), for tests that break it.
    uint32_t RecordOffset(int i) {
        uint32_t v;
        memcpy(&v, file.Content() + 4 + 4 * size_t(i), 4);
        return v;
    }

    ChunkFile file;

private:
    static uint32_t F(float f) {
        uint32_t u;
        memcpy(&u, &f, 4);
        return u;
    }
    int m_version;
    std::map<int, ObjtObject> m_objects;
};

} // namespace testchunks
