// Motion commands: snap, move towards, contact and outside moves, bounce,
// wrap.
#include "engine/runner/collision/motion_commands.h"

#include <cmath>

#include "engine/runner/collision/collision_queries.h"
#include "engine/runner/rooms/room.h"
#include "engine/runner/rooms/runner_data_services.h"
#include "engine/script/code/ov_error.h"
#include "engine/script/instance/instance.h"

namespace {

// The instance self is, or null after the error.
CInstance* SelfInstance(OvObjectBase* self) {
    if (self == nullptr || self->m_kind != OBJECT_KIND_INSTANCE) {
        OvError("current self is not an instance");
        return nullptr;
    }
    return static_cast<CInstance*>(self);
}

float Radians(float degrees) {
    return degrees * 3.1415927f / 180.0f;
}

// Nearest integer, halves to even (the default rounding mode).
float RoundEven(float v) {
    return std::nearbyint(v);
}

// The step count of the contact and outside moves. NaN is not above 0; huge
// distances stop at the ceiling instead of overflowing the count.
int StepCount(float maxDistance) {
    if (!(maxDistance > 0.0f)) return 1000;
    const double rounded = std::nearbyint((double)maxDistance);
    return rounded >= (double)kMotionMaxSteps ? kMotionMaxSteps : (int)rounded;
}

// A move of unit steps: the instance, its step count and one step.
struct UnitSteps {
    CInstance* self;
    int steps;
    float dx, dy;
};

// The unit steps of a contact or outside move; self null after the error.
UnitSteps PlanSteps(OvObjectBase* selfObject, float direction, float maxDistance) {
    CInstance* self = SelfInstance(selfObject);
    if (self == nullptr) return {nullptr, 0, 0.0f, 0.0f};
    const float r = Radians(direction);
    return {self, StepCount(maxDistance), std::cos(r), -std::sin(r)};
}

} // namespace

bool Contact_TestFree(CInstance* self, float x, float y, bool all) {
    return all ? Command_IsEmpty(self, x, y, kCollisionTargetAll) : Command_IsFree(self, x, y);
}

bool Bounce_Test(CInstance* self, float x, float y, bool all) {
    return Contact_TestFree(self, x, y, all);
}

void Command_Snap(OvObjectBase* selfObject, float hsnap, float vsnap) {
    CInstance* self = SelfInstance(selfObject);
    if (self == nullptr) return;
    float x = self->i_x, y = self->i_y;
    if (hsnap > 0.0f) x = RoundEven(x / hsnap) * hsnap;
    if (vsnap > 0.0f) y = RoundEven(y / vsnap) * vsnap;
    self->SetPosition(x, y);
}

void Command_MoveTowards(CInstance* self, float x, float y, float speed) {
    self->SetHspeed(x - self->i_x);
    self->SetVspeed(y - self->i_y);
    self->SetSpeed(speed);
}

void Command_MoveContact(OvObjectBase* selfObject, float direction, float maxDistance, bool all) {
    const UnitSteps move = PlanSteps(selfObject, direction, maxDistance);
    CInstance* self = move.self;
    if (self == nullptr || !Contact_TestFree(self, self->i_x, self->i_y, all)) return;
    for (int k = 0; k < move.steps; ++k) {
        const float nx = self->i_x + move.dx, ny = self->i_y + move.dy;
        if (!Contact_TestFree(self, nx, ny, all)) return;
        self->SetPosition(nx, ny);
    }
}

void Command_MoveOutside(OvObjectBase* selfObject, float direction, float maxDistance, bool all) {
    const UnitSteps move = PlanSteps(selfObject, direction, maxDistance);
    CInstance* self = move.self;
    if (self == nullptr) return;
    for (int k = 0; k < move.steps && !Contact_TestFree(self, self->i_x, self->i_y, all); ++k)
        self->SetPosition(self->i_x + move.dx, self->i_y + move.dy);
}

void Command_Bounce(OvObjectBase* selfObject, bool advanced, bool all) {
    CInstance* self = SelfInstance(selfObject);
    if (self == nullptr) return;
    bool changed = false;
    if (!Bounce_Test(self, self->i_x, self->i_y, all)) {
        self->SetPosition(self->i_xprevious, self->i_yprevious);
        changed = true;
    }
    const float x0 = self->i_x, y0 = self->i_y;
    if (!advanced) {
        const float hs = self->i_hspeed, vs = self->i_vspeed;
        const bool a = Bounce_Test(self, x0 + hs, y0, all);
        const bool b = Bounce_Test(self, x0, y0 + vs, all);
        const bool c = Bounce_Test(self, x0 + hs, y0 + vs, all);
        const bool reverseH = (!a && !b) || (a && b && !c) || (b && !a);
        const bool reverseV = (!a && !b) || (a && b && !c) || (a && !b);
        if (reverseH) self->SetHspeed(-self->i_hspeed);
        if (reverseV) self->SetVspeed(-self->i_vspeed);
        return;
    }
    const float d0 = RoundEven(self->i_direction / 10.0f) * 10.0f;
    const float s = self->i_speed;
    auto freeAt = [&](float angle) {
        const float r = Radians(angle);
        return Bounce_Test(self, x0 + std::cos(r) * s, y0 - std::sin(r) * s, all);
    };
    // The nearest free directions clockwise (g) and counter-clockwise (m).
    float g = d0 - 350.0f;
    for (int k = 1; k <= 35; ++k) {
        if (freeAt(d0 - 10.0f * (float)k)) {
            g = d0 - 10.0f * (float)k;
            break;
        }
        changed = true;
    }
    float m = d0 + 350.0f;
    for (int k = 1; k <= 35; ++k) {
        if (freeAt(d0 + 10.0f * (float)k)) {
            if (!changed) return;
            m = d0 + 10.0f * (float)k;
            break;
        }
        changed = true;
    }
    self->SetDirection(g + m + 180.0f - d0);
}

void Command_Wrap(OvObjectBase* selfObject, bool horizontal, bool vertical) {
    CInstance* self = SelfInstance(selfObject);
    if (self == nullptr || Run_Room == nullptr) return;
    int width = 0, height = 0;
    if (!g_RunnerDataServices.spriteSize(self->i_spriteindex, &width, &height)) width = height = 0;
    const float marginX = (float)width * self->i_imagescalex;
    const float marginY = (float)height * self->i_imagescaley;
    const float roomW = (float)Run_Room->m_width, roomH = (float)Run_Room->m_height;
    float x = self->i_x, y = self->i_y;
    if (horizontal) {
        if (self->i_hspeed < 0.0f && x < 0.0f)
            x = x + roomW + marginX;
        else if (self->i_hspeed > 0.0f && x >= roomW)
            x = x - roomW - marginX;
    }
    if (vertical) {
        if (self->i_vspeed < 0.0f && y < 0.0f)
            y = y + roomH + marginY;
        else if (self->i_vspeed > 0.0f && y >= roomH)
            y = y - roomH - marginY;
    }
    self->SetPosition(x, y);
}
