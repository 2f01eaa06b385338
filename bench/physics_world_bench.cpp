// The physics world's game step beside a bare b2World of the same bodies and
// fixtures: n 16 x 16 boxes (density 1) stacked in columns above a static
// ground, 600 steps at 60 Hz, every box-box and box-ground pair with a
// collision event (events without code, so the dispatch costs what the
// world adds around Perform_Event). And the contact list's Push, which
// finds a pair's record by index, beside the plain linear search of the
// list, over the contacts of a settled pile.
#include <benchmark/benchmark.h>

#include <box2d/box2d.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "bench/room_mode.h"
#include "engine/graphics/sprite/sprite.h"
#include "engine/runner/collision/collision_bookkeeping.h"
#include "engine/runner/layers/layer_manager.h"
#include "engine/runner/rooms/room.h"
#include "engine/runner/rooms/room_load.h"
#include "engine/runner/rooms/runner_data_services.h"
#include "engine/script/instance/instance.h"
#include "engine/script/instance/object_definition.h"
#include "engine/world/physics.h"

namespace {

constexpr int kSteps = 600;
constexpr float kScale = 0.1f;  // metres per pixel
constexpr float kHalf = 8.0f;   // pixels
constexpr float kPitch = 18.0f; // pixels between box centres

// Box centres (pixels) in columns of 40, and the ground's centre and half width.
struct Layout {
    std::vector<b2Vec2> boxes;
    b2Vec2 ground;
    float groundHalfWidth;
};
Layout MakeLayout(int n) {
    Layout l;
    const int columns = (n + 39) / 40;
    for (int i = 0; i < n; ++i)
        l.boxes.emplace_back(100.0f + kPitch * (float)(i % columns), 100.0f + kPitch * (float)(i / columns));
    const float bottom = 100.0f + kPitch * (float)((n - 1) / columns) + kHalf;
    l.groundHalfWidth = kPitch * (float)columns;
    l.ground.Set(100.0f + l.groundHalfWidth / 2, bottom + kHalf + 10.0f);
    return l;
}

// The room: a box object and a ground object, each pair with an event.
class PhysicsRoom {
public:
    explicit PhysicsRoom(int n) : mode_(false) {
        g_RunnerDataServices.deletePhysicsWorld = PhysicsWorld_Delete;
        Object_Init();
        box_ = Object_Add();
        ground_ = Object_Add();
        auto key = [](int a, int b) {
            return ((uint64_t)(uint32_t)std::max(a, b) << 32) | (uint32_t)std::min(a, b);
        };
        g_col_pairs.insert(key(box_, box_));
        g_col_pairs.insert(key(box_, ground_));
        Room_Set_maxid(100000);
        room_ = new CRoom();
        Run_Room = room_;
        RebuildTree(true);
        world = new CPhysicsWorld(kScale, 60);
        room_->SetPhysicsWorld(world);
        const Layout l = MakeLayout(n);
        CPhysicsFixture* f = CPhysicsFixtureFactory::CreateFixture();
        f->SetBoxShape(l.groundHalfWidth * kScale, kHalf * kScale);
        world->CreateBody(f, room_->AddInstance(l.ground.x, l.ground.y, 0, ground_), 0, 0, false);
        f->SetBoxShape(kHalf * kScale, kHalf * kScale);
        f->SetDensity(1.0f);
        for (const b2Vec2& p : l.boxes)
            world->CreateBody(f, room_->AddInstance(p.x, p.y, 0, box_), 0, 0, false);
        CPhysicsFixtureFactory::DestroyFixture(f->Id());
    }
    ~PhysicsRoom() {
        delete room_; // deletes the world
        Run_Room = nullptr;
        Collision_Reset();
        Instance_ResetClass();
        CLayerManager::Reset();
        FINALIZE_Object_Lists();
        FINALIZE_Object_Main();
        CPhysicsFixtureFactory::Reset();
    }
    PhysicsRoom(const PhysicsRoom&) = delete;
    PhysicsRoom& operator=(const PhysicsRoom&) = delete;

    CPhysicsWorld* world = nullptr;

private:
    benchscene::RoomMode mode_;
    CRoom* room_ = nullptr;
    int box_ = -1, ground_ = -1;
};

// The same bodies and fixtures in a bare library world.
std::unique_ptr<b2World> BareWorld(int n) {
    auto world = std::make_unique<b2World>(b2Vec2(0.0f, 10.0f));
    const Layout l = MakeLayout(n);
    b2BodyDef bd;
    bd.position.Set(l.ground.x * kScale, l.ground.y * kScale);
    b2PolygonShape shape;
    shape.SetAsBox(l.groundHalfWidth * kScale, kHalf * kScale);
    b2FixtureDef fd;
    fd.shape = &shape;
    fd.friction = 0.2f;
    world->CreateBody(&bd)->CreateFixture(&fd);
    shape.SetAsBox(kHalf * kScale, kHalf * kScale);
    fd.density = 1.0f;
    bd.type = b2_dynamicBody;
    for (const b2Vec2& p : l.boxes) {
        bd.position.Set(p.x * kScale, p.y * kScale);
        world->CreateBody(&bd)->CreateFixture(&fd);
    }
    return world;
}

void BM_PhysicsWorldUpdate(benchmark::State& state) {
    const int n = (int)state.range(0);
    for (auto _ : state) {
        state.PauseTiming();
        auto room = std::make_unique<PhysicsRoom>(n);
        state.ResumeTiming();
        for (int i = 0; i < kSteps; ++i)
            room->world->Update(60, false);
        state.PauseTiming();
        room.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PhysicsWorldUpdate)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PlainB2WorldStep(benchmark::State& state) {
    const int n = (int)state.range(0);
    for (auto _ : state) {
        state.PauseTiming();
        auto world = BareWorld(n);
        state.ResumeTiming();
        for (int i = 0; i < kSteps; ++i) {
            world->Step(1.0f / 60.0f, 10, 10);
            world->ClearForces();
        }
        state.PauseTiming();
        world.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PlainB2WorldStep)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(3);

// The touching contacts of n boxes after 300 steps.
std::vector<b2Contact*> SettledContacts(b2World* world) {
    for (int i = 0; i < 300; ++i)
        world->Step(1.0f / 60.0f, 10, 10);
    std::vector<b2Contact*> contacts;
    for (b2Contact* c = world->GetContactList(); c != nullptr; c = c->GetNext())
        if (c->IsTouching()) contacts.push_back(c);
    return contacts;
}

// Each contact pushed three times, as three substeps report it, then popped.
void BM_PhysicsContactsPush(benchmark::State& state) {
    auto world = BareWorld((int)state.range(0));
    const std::vector<b2Contact*> contacts = SettledContacts(world.get());
    ContactsStack stack;
    for (auto _ : state) {
        for (int pass = 0; pass < 3; ++pass)
            for (b2Contact* c : contacts)
                stack.Push(c);
        while (PhysicsContactRecord* r = stack.Pop())
            benchmark::DoNotOptimize(r->manifoldCount);
    }
    state.counters["contacts"] = (double)contacts.size();
}
BENCHMARK(BM_PhysicsContactsPush)->Arg(2000);

// The same with each push searching the list from the start for its pair.
void BM_PlainContactsLinearPush(benchmark::State& state) {
    auto world = BareWorld((int)state.range(0));
    const std::vector<b2Contact*> contacts = SettledContacts(world.get());
    std::vector<PhysicsContactRecord> records;
    for (auto _ : state) {
        for (int pass = 0; pass < 3; ++pass)
            for (b2Contact* c : contacts) {
                b2Fixture* a = c->GetFixtureA();
                b2Fixture* b = c->GetFixtureB();
                auto it = std::find_if(records.begin(), records.end(), [&](const PhysicsContactRecord& r) {
                    return (r.fixtureA == a && r.fixtureB == b) || (r.fixtureA == b && r.fixtureB == a);
                });
                if (it == records.end()) {
                    records.emplace_back();
                    it = records.end() - 1;
                    it->manifoldCount = 0;
                    it->fixtureA = a;
                    it->fixtureB = b;
                }
                if (it->manifoldCount >= kPhysicsMaxManifolds) continue;
                const int m = it->manifoldCount++;
                it->manifolds[m] = *c->GetManifold();
                b2WorldManifold wm;
                c->GetWorldManifold(&wm);
                it->worldManifolds[m].normal = wm.normal;
                it->worldManifolds[m].points[0] = wm.points[0];
                it->worldManifolds[m].points[1] = wm.points[1];
            }
        while (!records.empty()) {
            benchmark::DoNotOptimize(records.back().manifoldCount);
            records.pop_back();
        }
    }
}
BENCHMARK(BM_PlainContactsLinearPush)->Arg(2000);

} // namespace
