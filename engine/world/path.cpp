// Path geometry over straight segments, and the path table.
#include "engine/world/path.h"

#include <cmath>

#include "engine/support/memory/memory_manager.h"

namespace {
CPath** g_pPaths = nullptr;
int g_numPaths = 0;

float SegmentLength(const CPathPoint& a, const CPathPoint& b) {
    float dx = b.x - a.x;
    float dy = b.y - a.y;
    return std::sqrt(dx * dx + dy * dy);
}
} // namespace

void CPath::AddPoint(float x, float y, float speed) {
    m_points.push_back({x, y, speed});
    ComputeLength();
}

void CPath::SetClosed(bool closed) {
    m_closed = closed;
    ComputeLength();
}

void CPath::ComputeLength() {
    m_length = 0.0f;
    size_t n = m_points.size();
    if (n < 2) return;
    for (size_t i = 1; i < n; ++i)
        m_length += SegmentLength(m_points[i - 1], m_points[i]);
    if (m_closed) m_length += SegmentLength(m_points[n - 1], m_points[0]);
}

void CPath::GetPosition(float position, float& x, float& y, float& speed) const {
    size_t n = m_points.size();
    if (n == 0) {
        x = y = 0.0f;
        speed = 100.0f;
        return;
    }
    if (n == 1 || m_length <= 0.0f) {
        x = m_points[0].x;
        y = m_points[0].y;
        speed = m_points[0].speed;
        return;
    }
    // Clamp; a NaN position reads as the start.
    if (!(position > 0.0f)) position = 0.0f;
    if (position > 1.0f) position = 1.0f;
    float distance = position * m_length;
    size_t segments = m_closed ? n : n - 1;
    for (size_t i = 0; i < segments; ++i) {
        const CPathPoint& a = m_points[i];
        const CPathPoint& b = m_points[(i + 1) % n];
        float len = SegmentLength(a, b);
        if (distance <= len || i + 1 == segments) {
            float t = len > 0.0f ? distance / len : 0.0f;
            if (t > 1.0f) t = 1.0f;
            x = a.x + (b.x - a.x) * t;
            y = a.y + (b.y - a.y) * t;
            speed = a.speed + (b.speed - a.speed) * t;
            return;
        }
        distance -= len;
    }
}

float CPath::XPosition(float position) const {
    float x, y, speed;
    GetPosition(position, x, y, speed);
    return x;
}

float CPath::YPosition(float position) const {
    float x, y, speed;
    GetPosition(position, x, y, speed);
    return y;
}

int Path_Add(CPath* path) {
    g_pPaths = static_cast<CPath**>(MemoryManager::ReAlloc(
        g_pPaths, sizeof(CPath*) * (size_t)(g_numPaths + 1), __FILE__, __LINE__, false));
    g_pPaths[g_numPaths] = path;
    return g_numPaths++;
}

CPath* Path_Data(int index) {
    if (index < 0 || index >= g_numPaths) return nullptr;
    return g_pPaths[index];
}

void Path_FreeAll() {
    for (int i = 0; i < g_numPaths; ++i)
        delete g_pPaths[i];
    MemoryManager::Free(g_pPaths);
    g_pPaths = nullptr;
    g_numPaths = 0;
}
