// CPath: a path asset — control points with speed factors, straight or
// smoothed, open or closed — turned into a polyline of internal points with
// running distances, so that the point at any fraction of its length can be
// read; and the path table. Main thread only.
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
    // The control point of an index; (0, 0, speed 1) outside 0..count-1.
    CPathPoint GetPoint(int index) const;

    // 0 straight, 1 smooth; any other value sets 0.
    void SetKind(int kind);
    void SetClosed(bool closed);
    // Smoothing depth, kept within 0..8.
    void SetPrecision(int precision);

    void AddPoint(float x, float y, float speed);
    // Before index, for 0..count (count appends); other indices are ignored.
    void InsertPoint(int index, float x, float y, float speed);
    void ChangePoint(int index, float x, float y, float speed);
    void DeletePoint(int index);
    void Clear();
    void Reverse();
    void Shift(float dx, float dy);
    // Mirror, flip, rotate (degrees, counter-clockwise on screen) and scale
    // about the middle of the control points' bounding box.
    void Mirror();
    void Flip();
    void Rotate(float angle);
    void Scale(float xscale, float yscale);
    // Adds copies of other's points; keeps this path's kind, closed flag and precision.
    void Append(const CPath* other);
    // Becomes a copy of other's kind, closed flag, precision and points.
    void Assign(const CPath* other);

    // The point and speed factor at fraction t (kept within 0..1) of the length.
    void GetPosition(float t, float& x, float& y, float& speed) const;
    float XPosition(float t) const;
    float YPosition(float t) const;
    float Speed(float t) const;
    // Draws the polyline as a line strip in the drawing colour; absolute
    // offsets every point by (x, y), else the first point lands on (x, y).
    void Draw(float x, float y, bool absolute) const;

    float GetPathLength() const { return m_length; }
    int GetCount() const { return (int)m_points.size(); }
    int GetKind() const { return m_kind; }
    bool GetClosed() const { return m_closed; }
    int GetPrecision() const { return m_precision; }
    // The polyline (tests and drawing).
    int GetInternalCount() const { return (int)m_internal.size(); }

    // Clears and deletes the path.
    void Free();

    // A path from stored fields, kind and precision taken as stored (a kind
    // other than 1 is drawn straight); the data-file reader makes its paths so.
    static CPath* FromStored(int kind, bool closed, int precision, std::vector<CPathPoint> points);

private:
    struct InternalPoint {
        float x, y, speed, distance;
    };
    void Compute();
    void ComputeStraight();
    void ComputeSmooth();
    void HandlePiece(int levels, const CPathPoint& start, const CPathPoint& control, const CPathPoint& end);
    void AddInternal(float x, float y, float speed);
    void Centre(float& cx, float& cy) const;
    void Reflect(float CPathPoint::*axis, float centre);

    std::vector<CPathPoint> m_points;
    std::vector<InternalPoint> m_internal;
    int m_kind = 0;
    bool m_closed = true;
    int m_precision = 4;
    float m_length = 0.0f;
};

// --- the path table -----------------------------------------------------------------------------
int Path_Number();
bool Path_Exists(int index);
CPath* Path_Data(int index);
// Its name, or "<undefined>" for an index without a path.
const char* Path_Name(int index);
// The first existing path of exactly this name, else -1.
int Path_Find(const char* name);
// Appends a new empty path named "__newpath<index>" and returns its index.
int Path_Add();
// Appends a copy of the path; -1 when the index holds no path.
int Path_Duplicate(int index);
// Makes target a copy of source (creating it in an empty slot); false when
// either index is outside the table or the source is missing. Target equal
// to source raises a script error.
bool Path_Assign(int target, int source);
// Frees the path and its name; true when something was deleted.
bool Path_Delete(int index);
// The number of slots holding a path.
int CountPaths();
// Frees every path and name; the table is empty.
void Path_FreeAll();
