// Paths: the polyline of a path (straight or smoothed by quadratic pieces),
// positions along it, drawing, the path table and the PATH chunk reader.
#include "engine/world/path.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "engine/graphics/draw_primitives.h"
#include "engine/graphics/gl/device.h"
#include "engine/graphics/gl/vertex_batcher.h"
#include "engine/graphics/world_transform.h"
#include "engine/runner/load/game_data.h"
#include "engine/script/code/ov_error.h"
#include "engine/world/path_load.h"
#include "engine/world/world_lifecycle.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

CPathPoint Mid(const CPathPoint& a, const CPathPoint& b) {
    return {(a.x + b.x) / 2.0f, (a.y + b.y) / 2.0f, (a.speed + b.speed) / 2.0f};
}

float Dist2(const CPathPoint& a, const CPathPoint& b) {
    const float dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy;
}

} // namespace

// --- CPath --------------------------------------------------------------------------------------

CPathPoint CPath::GetPoint(int index) const {
    if (index < 0 || index >= GetCount()) return {0.0f, 0.0f, 1.0f};
    return m_points[(size_t)index];
}

void CPath::SetKind(int kind) {
    m_kind = kind == 1 ? 1 : 0;
    Compute();
}

void CPath::SetClosed(bool closed) {
    m_closed = closed;
    Compute();
}

void CPath::SetPrecision(int precision) {
    m_precision = std::clamp(precision, 0, 8);
    Compute();
}

void CPath::AddPoint(float x, float y, float speed) {
    m_points.push_back({x, y, speed});
    if (m_kind == 1) {
        Compute();
        return;
    }
    // A straight polyline only gains the point (before the closing one), so
    // paths built point by point stay linear in their length.
    if (m_closed && !m_internal.empty()) m_internal.pop_back();
    AddInternal(x, y, speed);
    if (m_closed) AddInternal(m_points[0].x, m_points[0].y, m_points[0].speed);
    m_length = m_internal.back().distance;
}

void CPath::InsertPoint(int index, float x, float y, float speed) {
    if (index < 0 || index > GetCount()) return;
    m_points.insert(m_points.begin() + index, CPathPoint{x, y, speed});
    Compute();
}

void CPath::ChangePoint(int index, float x, float y, float speed) {
    if (index < 0 || index >= GetCount()) return;
    m_points[(size_t)index] = {x, y, speed};
    Compute();
}

void CPath::DeletePoint(int index) {
    if (index < 0 || index >= GetCount()) return;
    m_points.erase(m_points.begin() + index);
    Compute();
}

void CPath::Clear() {
    m_points.clear();
    Compute();
}

void CPath::Reverse() {
    if (m_points.size() < 2) return;
    std::reverse(m_points.begin(), m_points.end());
    Compute();
}

void CPath::Shift(float dx, float dy) {
    for (CPathPoint& p : m_points) {
        p.x += dx;
        p.y += dy;
    }
    Compute();
}

void CPath::Centre(float& cx, float& cy) const {
    if (m_points.empty()) {
        cx = cy = 0.0f;
        return;
    }
    float minX = m_points[0].x, maxX = minX, minY = m_points[0].y, maxY = minY;
    for (const CPathPoint& p : m_points) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    cx = (minX + maxX) / 2.0f;
    cy = (minY + maxY) / 2.0f;
}

void CPath::Mirror() {
    float cx, cy;
    Centre(cx, cy);
    Reflect(&CPathPoint::x, cx);
}

void CPath::Flip() {
    float cx, cy;
    Centre(cx, cy);
    Reflect(&CPathPoint::y, cy);
}

void CPath::Reflect(float CPathPoint::*axis, float centre) {
    for (CPathPoint& p : m_points)
        p.*axis = 2.0f * centre - p.*axis;
    Compute();
}

void CPath::Rotate(float angle) {
    float cx, cy;
    Centre(cx, cy);
    const double a = angle * kPi / 180.0;
    const double c = std::cos(a), s = std::sin(a);
    for (CPathPoint& p : m_points) {
        const double x = p.x - cx, y = p.y - cy;
        p.x = (float)(cx + x * c + y * s);
        p.y = (float)(cy + y * c - x * s);
    }
    Compute();
}

void CPath::Scale(float xscale, float yscale) {
    float cx, cy;
    Centre(cx, cy);
    for (CPathPoint& p : m_points) {
        p.x = cx + (p.x - cx) * xscale;
        p.y = cy + (p.y - cy) * yscale;
    }
    Compute();
}

void CPath::Append(const CPath* other) {
    if (other == nullptr || other->m_points.empty()) return;
    // A copy first: other may be this path.
    const std::vector<CPathPoint> added = other->m_points;
    m_points.insert(m_points.end(), added.begin(), added.end());
    Compute();
}

void CPath::Assign(const CPath* other) {
    if (other == nullptr || other == this) return;
    m_kind = other->m_kind;
    m_closed = other->m_closed;
    m_precision = other->m_precision;
    m_points = other->m_points;
    Compute();
}

CPath* CPath::FromStored(int kind, bool closed, int precision, std::vector<CPathPoint> points) {
    auto* path = new CPath();
    path->m_kind = kind;
    path->m_closed = closed;
    path->m_precision = precision;
    path->m_points = std::move(points);
    path->Compute();
    return path;
}

void CPath::Free() {
    Clear();
    delete this;
}

void CPath::AddInternal(float x, float y, float speed) {
    float distance = 0.0f;
    if (!m_internal.empty()) {
        const InternalPoint& last = m_internal.back();
        const float dx = x - last.x, dy = y - last.y;
        distance = last.distance + std::sqrt(dx * dx + dy * dy);
    }
    m_internal.push_back({x, y, speed, distance});
}

void CPath::HandlePiece(int levels, const CPathPoint& start, const CPathPoint& control,
                        const CPathPoint& end) {
    CPathPoint s = start, c = control;
    while (levels > 0) {
        const CPathPoint m{(s.x + 2.0f * c.x + end.x) / 4.0f, (s.y + 2.0f * c.y + end.y) / 4.0f,
                           (s.speed + 2.0f * c.speed + end.speed) / 4.0f};
        if (Dist2(s, c) > 16.0f) HandlePiece(levels - 1, s, Mid(s, c), m);
        AddInternal(m.x, m.y, m.speed);
        if (!(Dist2(c, end) > 16.0f)) break;
        s = m;
        c = Mid(c, end);
        --levels;
    }
}

void CPath::ComputeStraight() {
    for (const CPathPoint& p : m_points)
        AddInternal(p.x, p.y, p.speed);
    if (m_closed && !m_points.empty()) AddInternal(m_points[0].x, m_points[0].y, m_points[0].speed);
}

void CPath::ComputeSmooth() {
    const int n = GetCount();
    if (n == 0) return;
    const auto at = [&](int i) -> const CPathPoint& { return m_points[(size_t)(i % n)]; };
    if (!m_closed) AddInternal(m_points[0].x, m_points[0].y, m_points[0].speed);
    const int pieces = m_closed ? n : n - 2;
    // A stored precision outside 0..8 smooths at the nearest of them: deeper
    // subdivision of far-off or infinite points would not end in time.
    const int depth = std::clamp(m_precision, 0, 8);
    for (int i = 0; i < pieces; ++i)
        HandlePiece(depth, Mid(at(i), at(i + 1)), at(i + 1), Mid(at(i + 1), at(i + 2)));
    if (m_closed) {
        if (!m_internal.empty()) {
            const InternalPoint first = m_internal[0];
            AddInternal(first.x, first.y, first.speed);
        }
    } else {
        const CPathPoint& last = m_points.back();
        AddInternal(last.x, last.y, last.speed);
    }
}

void CPath::Compute() {
    m_internal.clear();
    if (m_kind == 1)
        ComputeSmooth();
    else
        ComputeStraight();
    m_length = m_internal.empty() ? 0.0f : m_internal.back().distance;
}

void CPath::GetPosition(float t, float& x, float& y, float& speed) const {
    if (m_internal.empty()) {
        x = y = 0.0f;
        speed = 100.0f;
        return;
    }
    const InternalPoint* p = &m_internal[0];
    // A NaN fraction reads as the start.
    if (!(t > 0.0f)) t = 0.0f;
    if (t > 1.0f) t = 1.0f;
    if (m_internal.size() == 1 || m_length == 0.0f || t == 0.0f) {
    } else if (t == 1.0f) {
        p = &m_internal.back();
    } else {
        const float d = t * m_length;
        size_t k = 1;
        while (k + 1 < m_internal.size() && !(m_internal[k].distance > d))
            ++k;
        const InternalPoint& a = m_internal[k - 1];
        const InternalPoint& b = m_internal[k];
        const float span = b.distance - a.distance;
        if (span != 0.0f) {
            const float f = (d - a.distance) / span;
            x = a.x + (b.x - a.x) * f;
            y = a.y + (b.y - a.y) * f;
            speed = a.speed + (b.speed - a.speed) * f;
            return;
        }
        p = &a;
    }
    x = p->x;
    y = p->y;
    speed = p->speed;
}

float CPath::XPosition(float t) const {
    float x, y, speed;
    GetPosition(t, x, y, speed);
    return x;
}

float CPath::YPosition(float t) const {
    float x, y, speed;
    GetPosition(t, x, y, speed);
    return y;
}

float CPath::Speed(float t) const {
    float x, y, speed;
    GetPosition(t, x, y, speed);
    return speed;
}

void CPath::Draw(float x, float y, bool absolute) const {
    const float quarter = m_length / 4.0f;
    if (!(quarter < 2.0e9f)) return; // an unmeasurable length draws nothing
    const int n = (int)std::lround(quarter);
    if (n <= 0) return;
    const int e = m_closed ? n + 1 : n;
    float dx = x, dy = y;
    if (!absolute) {
        dx = x - XPosition(0.0f);
        dy = y - YPosition(0.0f);
    }
    auto* v =
        static_cast<SVertex_Float*>(Graphics::AllocVerts(kPrimLineStrip, g_SolidWhiteTexturePtr, 24, e));
    if (v == nullptr) return;
    for (int k = 0; k < e; ++k) {
        float px, py, speed;
        GetPosition((float)k / (float)e, px, py, speed);
        v[k] = {px + dx, py + dy, GR_Depth, Draw_Color, 0.0f, 0.0f};
    }
}

// --- the path table -----------------------------------------------------------------------------

namespace Path_Main {
namespace {
struct Slot {
    CPath* path = nullptr;
    std::string name;
};
std::vector<Slot> slots;
} // namespace
} // namespace Path_Main

namespace {

using Path_Main::slots;

int AppendSlot(CPath* path) {
    const int index = (int)slots.size();
    slots.push_back({path, "__newpath" + std::to_string(index)});
    return index;
}

void FreeSlots(std::vector<Path_Main::Slot>& table) {
    for (Path_Main::Slot& s : table)
        if (s.path != nullptr) s.path->Free();
    table.clear();
}

} // namespace

int Path_Number() {
    return (int)slots.size();
}

CPath* Path_Data(int index) {
    if (index < 0 || index >= Path_Number()) return nullptr;
    return slots[(size_t)index].path;
}

bool Path_Exists(int index) {
    return Path_Data(index) != nullptr;
}

const char* Path_Name(int index) {
    if (!Path_Exists(index)) return "<undefined>";
    return slots[(size_t)index].name.c_str();
}

int Path_Find(const char* name) {
    if (name == nullptr) return -1;
    for (size_t i = 0; i < slots.size(); ++i)
        if (slots[i].path != nullptr && slots[i].name == name) return (int)i;
    return -1;
}

int Path_Add() {
    return AppendSlot(new CPath());
}

int Path_Duplicate(int index) {
    const CPath* source = Path_Data(index);
    if (source == nullptr) return -1;
    auto* copy = new CPath();
    copy->Assign(source);
    return AppendSlot(copy);
}

bool Path_Assign(int target, int source) {
    if (target < 0 || target >= Path_Number() || !Path_Exists(source)) return false;
    if (target == source) {
        OvError("ERROR: Can not assign a path to itself!");
        return false;
    }
    Path_Main::Slot& slot = slots[(size_t)target];
    if (slot.path == nullptr) {
        slot.path = new CPath();
        slot.name = "__newpath" + std::to_string(target);
    }
    slot.path->Assign(slots[(size_t)source].path);
    return true;
}

bool Path_Delete(int index) {
    if (!Path_Exists(index)) return false;
    Path_Main::Slot& slot = slots[(size_t)index];
    slot.path->Free();
    slot.path = nullptr;
    slot.name.clear();
    return true;
}

int CountPaths() {
    int n = 0;
    for (const Path_Main::Slot& s : slots)
        if (s.path != nullptr) ++n;
    return n;
}

void Path_FreeAll() {
    FreeSlots(slots);
}

void INITIALIZE_Path() {
    Path_FreeAll();
}

void Path_Init() {
    Path_FreeAll();
}

void Path_Quit() {
    Path_FreeAll();
}

// --- the PATH chunk -----------------------------------------------------------------------------

namespace {

constexpr uint32_t kRecordHead = 20; // name, kind, closed, precision, point count
constexpr uint32_t kPointSize = 12;  // f32 x, y, speed

float ReadF32(const unsigned char* p) {
    const uint32_t bits = Wad_ReadU32(p);
    float f;
    static_assert(sizeof f == sizeof bits);
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// Reads one record into slot; false (with the chunk reported corrupt) when
// any part of it lies outside the file.
bool LoadRecord(Path_Main::Slot& slot, uint32_t offset, const unsigned char* image, uint32_t imageSize) {
    if (!Wad_InRange(imageSize, offset, kRecordHead)) {
        Wad_ReportCorrupt("PATH", offset, "path record outside the file");
        return false;
    }
    const unsigned char* r = image + offset;
    const char* name = Wad_String(image, imageSize, Wad_ReadU32(r));
    if (name == nullptr) {
        Wad_ReportCorrupt("PATH", offset, "path name outside the file");
        return false;
    }
    const uint32_t count = Wad_ReadU32(r + 16);
    if (!Wad_InRange(imageSize, (uint64_t)offset + kRecordHead, (uint64_t)count * kPointSize)) {
        Wad_ReportCorrupt("PATH", offset, "path points run past the end of the file");
        return false;
    }
    std::vector<CPathPoint> points;
    points.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        const unsigned char* p = r + kRecordHead + (size_t)i * kPointSize;
        points.push_back({ReadF32(p), ReadF32(p + 4), ReadF32(p + 8)});
    }
    slot.path = CPath::FromStored((int32_t)Wad_ReadU32(r + 4), Wad_ReadU32(r + 8) != 0,
                                  (int32_t)Wad_ReadU32(r + 12), std::move(points));
    slot.name = name;
    return true;
}

} // namespace

bool Path_Load(const unsigned char* body, uint32_t length, const unsigned char* image, uint32_t imageSize) {
    const uint32_t chunkAt = (uint32_t)(body - image);
    if (length < 4) {
        Wad_ReportCorrupt("PATH", chunkAt, "no path count");
        return false;
    }
    const uint32_t count = Wad_ReadU32(body);
    if (count > (length - 4) / 4) {
        Wad_ReportCorrupt("PATH", chunkAt, "path count does not fit in the chunk");
        return false;
    }
    std::vector<Path_Main::Slot> loaded(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t offset = Wad_ReadU32(body + 4 + 4 * (size_t)i);
        if (offset == 0) continue; // the slot stays empty
        if (!LoadRecord(loaded[i], offset, image, imageSize)) {
            FreeSlots(loaded);
            return false;
        }
    }
    Path_FreeAll();
    slots = std::move(loaded);
    return true;
}
