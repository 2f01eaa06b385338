// CPath: a path asset (points with speed factors, open or closed) and its
// geometry: length and the point at a position along it; and the path table.
// Paths are straight segments between their points here; smooth paths are
// the world subsystem's. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

struct CPathPoint {
    float x;
    float y;
    float speed; // speed factor in percent, 100 normal
};

class CPath {
public:
    // Appends a point and recomputes the length.
    void AddPoint(float x, float y, float speed);
    // A closed path returns from its last point to its first.
    void SetClosed(bool closed);
    // Draws the path in the draw colour: where it lies when absolute, else
    // moved so that it starts at (x, y).
    void Draw(float x, float y, bool absolute);

    // Length in pixels (0 for fewer than two points).
    float GetPathLength() const { return m_length; }
    // The point and speed factor at position 0..1 (clamped) along the path.
    void GetPosition(float position, float& x, float& y, float& speed) const;
    float XPosition(float position) const;
    float YPosition(float position) const;

    std::vector<CPathPoint> m_points;
    bool m_closed = false;

private:
    void ComputeLength();
    float m_length = 0.0f;
};

// Adds a path (the table takes ownership) and returns its index.
int Path_Add(CPath* path);
// The path of an index, or null.
CPath* Path_Data(int index);
// Deletes every path and empties the table.
void Path_FreeAll();
