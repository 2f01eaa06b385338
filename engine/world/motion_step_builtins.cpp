// Linear and potential-field motion steps and paths, and their builtins.
#include <algorithm>
#include <cmath>

#include "engine/runner/collision/collision_queries.h"
#include "engine/script/code/builtin_args.h"
#include "engine/script/code/function_table.h"
#include "engine/script/code/ov_error.h"
#include "engine/script/instance/instance.h"
#include "engine/world/motion_step.h"
#include "engine/world/path.h"
#include "engine/world/world_builtins.h"

namespace Motion_Potential {
float Pot_Maxrot = 30.0f;
float Pot_Step = 10.0f;
float Pot_Ahead = 3.0f;
bool Pot_OnSpot = true;
} // namespace Motion_Potential

using namespace Motion_Potential;

namespace {

constexpr double kRadToDeg = 180.0 / 3.14159265358979323846;
constexpr int kAllInstances = -3;
constexpr int kMaxStalledSteps = 100;

bool TestFree(CInstance* inst, float x, float y, int obj, bool checkall) {
    if (obj != kAllInstances) return !Command_IsMeeting(inst, obj, x, y);
    if (checkall) return Command_IsEmpty(inst, x, y, kAllInstances);
    return Command_IsFree(inst, x, y);
}

// Into [0, 360): 0 and below gain a turn, 360 and above lose one.
float Wrap(float d) {
    d = std::fmod(d, 360.0f);
    if (d <= 0.0f) d += 360.0f;
    if (d >= 360.0f) d -= 360.0f;
    return d;
}

void MoveTowards(CInstance* inst, float x, float y) {
    inst->SetDirection(ComputeDir(inst->i_x, inst->i_y, x, y));
    inst->SetPosition(x, y);
}

// Remembers an instance's position and direction and puts them back on leaving.
class KeepPlace {
public:
    explicit KeepPlace(CInstance* inst)
        : m_inst(inst), m_x(inst->i_x), m_y(inst->i_y), m_dir(inst->i_direction) {}
    ~KeepPlace() {
        m_inst->SetPosition(m_x, m_y);
        m_inst->SetDirection(m_dir);
    }
    KeepPlace(const KeepPlace&) = delete;
    KeepPlace& operator=(const KeepPlace&) = delete;
    float x() const { return m_x; }
    float y() const { return m_y; }

private:
    CInstance* m_inst;
    float m_x, m_y, m_dir;
};

// The path emptied, straight and open, for a computed route.
CPath* FreshPath(int path) {
    CPath* p = Path_Data(path);
    if (p == nullptr) return nullptr;
    p->Clear();
    p->SetKind(0);
    p->SetClosed(false);
    return p;
}

} // namespace

float ComputeDir(float x1, float y1, float x2, float y2) {
    const float dx = x2 - x1, dy = y2 - y1;
    if (dx != 0.0f) {
        const float a = (float)(std::atan2(dy, dx) * kRadToDeg);
        return a <= 0.0f ? -a : 360.0f - a;
    }
    if (dy > 0.0f) return 270.0f;
    if (dy < 0.0f) return 90.0f;
    return 0.0f;
}

bool Motion_Linear_Step(CInstance* inst, float xgoal, float ygoal, float stepsize, int obj, bool checkall) {
    if (inst->i_x == xgoal && inst->i_y == ygoal) return true;
    const float dx = xgoal - inst->i_x, dy = ygoal - inst->i_y;
    const float d = std::sqrt(dx * dx + dy * dy);
    const bool reaches = stepsize >= d;
    const float x = reaches ? xgoal : inst->i_x + dx * stepsize / d;
    const float y = reaches ? ygoal : inst->i_y + dy * stepsize / d;
    if (TestFree(inst, x, y, obj, checkall)) MoveTowards(inst, x, y);
    return reaches;
}

bool Motion_Linear_Path(CInstance* inst, int path, float xgoal, float ygoal, float stepsize, int obj,
                        bool checkall) {
    if (Path_Data(path) == nullptr || !(stepsize > 0.0f)) return false;
    KeepPlace keep(inst);
    CPath* p = FreshPath(path);
    for (;;) {
        p->AddPoint(inst->i_x, inst->i_y, 100.0f);
        const float x = inst->i_x, y = inst->i_y;
        if (Motion_Linear_Step(inst, xgoal, ygoal, stepsize, obj, checkall)) {
            p->AddPoint(xgoal, ygoal, 100.0f);
            return true;
        }
        if (inst->i_x == x && inst->i_y == y) return false;
    }
}

void Motion_Potential_Settings(float maxrot, float rotstep, float ahead, bool onspot) {
    Pot_Maxrot = std::max(1.0f, maxrot);
    Pot_Step = std::max(1.0f, rotstep);
    Pot_Ahead = std::max(1.0f, ahead);
    Pot_OnSpot = onspot;
}

bool TryDir(float direction, CInstance* inst, float speed, int obj, bool checkall) {
    const float h = Wrap(direction);
    float diff = std::fabs(h - Wrap(inst->i_direction));
    if (diff > 180.0f) diff = 360.0f - diff;
    if (!(diff <= Pot_Maxrot)) return false;
    const double r = h / kRadToDeg;
    const float c = (float)std::cos(r), s = (float)std::sin(r);
    if (!TestFree(inst, inst->i_x + Pot_Ahead * speed * c, inst->i_y - Pot_Ahead * speed * s, obj, checkall))
        return false;
    const float x = inst->i_x + speed * c, y = inst->i_y - speed * s;
    if (!TestFree(inst, x, y, obj, checkall)) return false;
    inst->SetDirection(direction);
    inst->SetPosition(x, y);
    return true;
}

bool Motion_Potential_Step(CInstance* inst, float xgoal, float ygoal, float stepsize, int obj,
                           bool checkall) {
    if (inst->i_x == xgoal && inst->i_y == ygoal) return true;
    const float dx = xgoal - inst->i_x, dy = ygoal - inst->i_y;
    if (stepsize >= std::sqrt(dx * dx + dy * dy)) {
        if (TestFree(inst, xgoal, ygoal, obj, checkall)) MoveTowards(inst, xgoal, ygoal);
        return true;
    }
    const float h = ComputeDir(inst->i_x, inst->i_y, xgoal, ygoal);
    for (float s = 0.0f; s < 180.0f; s += Pot_Step) {
        if (TryDir(h - s, inst, stepsize, obj, checkall)) return false;
        if (TryDir(h + s, inst, stepsize, obj, checkall)) return false;
    }
    if (Pot_OnSpot) inst->SetDirection(inst->i_direction + Pot_Maxrot);
    return false;
}

bool Motion_Potential_Path(CInstance* inst, int path, float xgoal, float ygoal, float stepsize, float factor,
                           int obj, bool checkall) {
    if (Path_Data(path) == nullptr || !(factor >= 1.0f) || !(stepsize > 0.0f)) return false;
    KeepPlace keep(inst);
    CPath* p = FreshPath(path);
    p->AddPoint(inst->i_x, inst->i_y, 100.0f);
    const float dx = xgoal - keep.x(), dy = ygoal - keep.y();
    const float limit = factor * std::sqrt(dx * dx + dy * dy);
    float previous = p->GetPathLength();
    int stalled = 0;
    for (;;) {
        if (Motion_Potential_Step(inst, xgoal, ygoal, stepsize, obj, checkall)) {
            p->AddPoint(xgoal, ygoal, 100.0f);
            return true;
        }
        p->AddPoint(inst->i_x, inst->i_y, 100.0f);
        const float length = p->GetPathLength();
        if (length > limit) return false;
        if (length == previous) {
            if (++stalled > kMaxStalledSteps) return false;
        } else {
            stalled = 0;
        }
        previous = length;
    }
}

// --- builtins -------------------------------------------------------------------------------------

namespace {

// Goal, step size and the last argument of a step builtin: obj and checkall.
struct StepArgs {
    float x, y, step;
    int obj;
    bool checkall;
};

StepArgs ReadStep(int argc, RValue* args, int first, bool objectForm) {
    BuiltinArgs<6> a(argc, args, first + 4);
    StepArgs s{OvGetFloat(a.get(), first), OvGetFloat(a.get(), first + 1), OvGetFloat(a.get(), first + 2),
               kAllInstances, true};
    if (objectForm)
        s.obj = OvGetInt32(a.get(), first + 3);
    else
        s.checkall = OvGetBool(a.get(), first + 3);
    return s;
}

template <bool kObject>
void F_LinearStep(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    InitReal(result, 0.0);
    if (self == nullptr) return;
    const StepArgs s = ReadStep(argc, args, 0, kObject);
    InitReal(result, Motion_Linear_Step(self, s.x, s.y, s.step, s.obj, s.checkall) ? 1.0 : 0.0);
}

template <bool kObject>
void F_PotentialStep(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    InitReal(result, 0.0);
    if (self == nullptr) return;
    const StepArgs s = ReadStep(argc, args, 0, kObject);
    InitReal(result, Motion_Potential_Step(self, s.x, s.y, s.step, s.obj, s.checkall) ? 1.0 : 0.0);
}

// The path of argument 0; false after the error when it names none.
bool PathArg(int argc, RValue* args, int& path) {
    path = argc > 0 ? OvGetInt32(args, 0) : -1;
    if (Path_Exists(path)) return true;
    OvError("Trying to assign to a non-existing path.");
    return false;
}

template <bool kObject>
void F_LinearPath(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    InitReal(result, 0.0);
    int path;
    if (!PathArg(argc, args, path) || self == nullptr) return;
    const StepArgs s = ReadStep(argc, args, 1, kObject);
    InitReal(result, Motion_Linear_Path(self, path, s.x, s.y, s.step, s.obj, s.checkall) ? 1.0 : 0.0);
}

template <bool kObject>
void F_PotentialPath(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    InitReal(result, 0.0);
    int path;
    if (!PathArg(argc, args, path) || self == nullptr) return;
    // path, x, y, step, factor, last: read the factor apart and the rest as a step.
    BuiltinArgs<6> a(argc, args, 6);
    const float factor = OvGetFloat(a.get(), 4);
    StepArgs s{OvGetFloat(a.get(), 1), OvGetFloat(a.get(), 2), OvGetFloat(a.get(), 3), kAllInstances, true};
    if (kObject)
        s.obj = OvGetInt32(a.get(), 5);
    else
        s.checkall = OvGetBool(a.get(), 5);
    InitReal(result,
             Motion_Potential_Path(self, path, s.x, s.y, s.step, factor, s.obj, s.checkall) ? 1.0 : 0.0);
}

void F_PotentialSettings(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    BuiltinArgs<4> a(argc, args, 4);
    Motion_Potential_Settings(OvGetFloat(a.get(), 0), OvGetFloat(a.get(), 1), OvGetFloat(a.get(), 2),
                              OvGetBool(a.get(), 3));
}

} // namespace

void RegisterMotionStepBuiltins() {
    Function_Add("mp_linear_step", F_LinearStep<false>, 4, true);
    Function_Add("mp_linear_step_object", F_LinearStep<true>, 4, true);
    Function_Add("mp_potential_settings", F_PotentialSettings, 4, true);
    Function_Add("mp_potential_step", F_PotentialStep<false>, 4, true);
    Function_Add("mp_potential_step_object", F_PotentialStep<true>, 4, true);
    Function_Add("mp_linear_path", F_LinearPath<false>, 5, true);
    Function_Add("mp_linear_path_object", F_LinearPath<true>, 5, true);
    Function_Add("mp_potential_path", F_PotentialPath<false>, 6, true);
    Function_Add("mp_potential_path_object", F_PotentialPath<true>, 6, true);
}
