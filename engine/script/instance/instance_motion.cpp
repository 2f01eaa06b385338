// CInstance motion: the two forms of the motion vector kept in step,
// friction and gravity, and following a path.
//
// Everything is computed in single precision, as stored: values within
// 0.0001 of a whole number snap to it so that, say, direction 90 gives an
// hspeed of exactly 0 rather than cos's -4.4e-8.
#include <cmath>

#include "engine/script/instance/instance.h"
#include "engine/world/path.h"

namespace {

constexpr float kPi = 3.1415927f;

float ToRadians(float degrees) {
    return degrees * kPi / 180.0f;
}

float Snap(float v) {
    float r = std::nearbyint(v);
    return std::fabs(v - r) < 0.0001f ? r : v;
}

// Clamps to [0, 1]; NaN reads as 0 so that a bad position never reaches the path.
float Clamp01(float v) {
    if (v > 1.0f) return 1.0f;
    if (!(v > 0.0f)) return 0.0f;
    return v;
}

// Rule A: direction and speed from the components.
void SpeedFromComponents(CInstance* inst) {
    const float h = inst->i_hspeed, v = inst->i_vspeed;
    float c;
    if (h != 0.0f) {
        c = std::atan2(v, h) * 180.0f / kPi;
        c = c <= 0.0f ? -c : 360.0f - c;
    } else {
        c = v > 0.0f ? 270.0f : (v < 0.0f ? 90.0f : 0.0f);
    }
    inst->i_direction = std::fmod(Snap(c), 360.0f);
    inst->i_speed = Snap(std::sqrt(h * h + v * v));
}

// Rule B: components from direction and speed.
void ComponentsFromSpeed(CInstance* inst) {
    const float d = ToRadians(inst->i_direction), s = inst->i_speed;
    inst->i_hspeed = Snap(std::cos(d) * s);
    inst->i_vspeed = Snap(-std::sin(d) * s);
}

} // namespace

void CInstance::Compute_Speed1() {
    SpeedFromComponents(this);
    MarkBBoxStale();
}

void CInstance::Compute_Speed2() {
    ComponentsFromSpeed(this);
    MarkBBoxStale();
}

void CInstance::SetDirection(float direction) {
    float d = std::fmod(direction, 360.0f);
    if (d < 0.0f) d += 360.0f;
    i_direction = d;
    Compute_Speed2();
}

void CInstance::SetSpeed(float speed) {
    if (speed == i_speed) return;
    i_speed = speed;
    Compute_Speed2();
}

void CInstance::SetHspeed(float hspeed) {
    if (hspeed == i_hspeed) return;
    i_hspeed = hspeed;
    Compute_Speed1();
}

void CInstance::SetVspeed(float vspeed) {
    if (vspeed == i_vspeed) return;
    i_vspeed = vspeed;
    Compute_Speed1();
}

void CInstance::AddTo_Speed(float direction, float amount) {
    const float d = ToRadians(direction);
    i_hspeed += std::cos(d) * amount;
    i_vspeed -= std::sin(d) * amount;
    Compute_Speed1();
}

void CInstance::Adapt_Speed() {
    const float f = i_friction, s = i_speed;
    if (f != 0.0f && s != 0.0f) {
        const float n = s > 0.0f ? s - f : s + f;
        // Friction stops the instance; it never turns it round.
        if ((s > 0.0f && n < 0.0f) || (s < 0.0f && n > 0.0f))
            SetSpeed(0.0f);
        else if (n != s)
            SetSpeed(n);
    }
    if (i_gravity != 0.0f) AddTo_Speed(i_gravitydir, i_gravity);
}

// ---------------------------------------------------------------------------
// Paths

void CInstance::SetPathPosition(float position) {
    GetPathRecord()->i_pathposition = Clamp01(position);
}

void CInstance::SetPathPositionPrevious(float position) {
    GetPathRecord()->i_pathpositionprevious = Clamp01(position);
}

void CInstance::Assign_Path(int path, float speed, float scale, float orientation, bool relative,
                            int endAction) {
    CPathAndTimeline* rec = GetPathRecord();
    rec->i_pathindex = path;
    if (path < 0) return;
    CPath* p = Path_Data(path);
    if (p == nullptr || !(p->GetPathLength() > 0.0f)) {
        rec->i_pathindex = -1;
        return;
    }
    rec->i_pathspeed = speed;
    rec->i_pathposition = rec->i_pathpositionprevious = speed < 0.0f ? 1.0f : 0.0f;
    rec->i_pathscale = scale;
    if (scale < 0.0f) {
        rec->i_pathindex = -1;
        return;
    }
    rec->i_pathorientation = orientation;
    rec->i_pathend = endAction;
    if (relative) {
        rec->i_pathxstart = i_x;
        rec->i_pathystart = i_y;
    } else {
        const float at = speed < 0.0f ? 1.0f : 0.0f;
        SetPosition(p->XPosition(at), p->YPosition(at));
        rec->i_pathxstart = p->XPosition(0.0f);
        rec->i_pathystart = p->YPosition(0.0f);
    }
}

bool CInstance::Adapt_Path() {
    CPathAndTimeline* rec = pPath;
    if (rec == nullptr) return false;
    CPath* path = Path_Data(rec->i_pathindex);
    if (path == nullptr) return false;
    const float length = path->GetPathLength();
    if (!(length > 0.0f)) return false;

    float px, py, factor;
    path->GetPosition(rec->i_pathposition, px, py, factor);
    // A scale of 0 shrinks the path to a point: a moving instance reaches
    // the end at once (the step is infinite), and a still one (speed or
    // speed factor 0) gives 0/0, which must not become the position.
    float step = (factor / (rec->i_pathscale * 100.0f)) * rec->i_pathspeed / length;
    if (std::isnan(step)) step = 0.0f;
    float position = Clamp01(rec->i_pathposition + step);
    rec->i_pathposition = position;

    const float sn = std::sin(ToRadians(rec->i_pathorientation));
    const float cs = std::cos(ToRadians(rec->i_pathorientation));
    const float scale = rec->i_pathscale;
    const float x0 = path->XPosition(0.0f), y0 = path->YPosition(0.0f);

    bool answer = false;
    if (!(position > 0.0f && position < 1.0f)) {
        answer = rec->i_pathspeed != 0.0f;
        const bool atStart = position == 0.0f && rec->i_pathspeed < 0.0f;
        const bool atEnd = position == 1.0f && rec->i_pathspeed > 0.0f;
        if (atStart || atEnd) {
            switch (rec->i_pathend) {
            case 0: // stop
                rec->i_pathindex = -1;
                rec->i_pathposition = atStart ? 0.0f : 1.0f;
                break;
            case 1: // restart
                rec->i_pathposition = atStart ? 1.0f : 0.0f;
                break;
            case 2: { // continue: shift the path by its own start-to-end vector
                const float rx = path->XPosition(1.0f) - x0, ry = path->YPosition(1.0f) - y0;
                const float dx = (cs * rx + sn * ry) * scale, dy = (cs * ry - sn * rx) * scale;
                if (atStart) {
                    rec->i_pathxstart -= dx;
                    rec->i_pathystart -= dy;
                    rec->i_pathposition = 1.0f;
                } else {
                    rec->i_pathxstart += dx;
                    rec->i_pathystart += dy;
                    rec->i_pathposition = 0.0f;
                }
                break;
            }
            case 3: // reverse
                rec->i_pathspeed = atStart ? std::fabs(rec->i_pathspeed) : -std::fabs(rec->i_pathspeed);
                rec->i_pathposition = atStart ? 0.0f : 1.0f;
                break;
            default:
                rec->i_pathindex = -1;
                rec->i_pathposition = 1.0f;
                break;
            }
        }
    }

    path->GetPosition(rec->i_pathposition, px, py, factor);
    const float rx = px - x0, ry = py - y0;
    const float nx = (cs * rx + sn * ry) * scale + rec->i_pathxstart;
    const float ny = (cs * ry - sn * rx) * scale + rec->i_pathystart;

    // The components point the way the instance moves along the path; the
    // speed is then zeroed so the runner's own move adds nothing.
    SetHspeed(nx - i_x);
    SetVspeed(ny - i_y);
    if (i_speed != 0.0f) SetSpeed(0.0f);
    SetPosition(nx, ny);
    return answer;
}
