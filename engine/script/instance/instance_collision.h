// Instance collision tests: the separating-axis geometry of rotated mask boxes
// and its standalone forms. The tests themselves are CInstance members
// (Collision_Point, Collision_Rectangle, Collision_Ellipse, Collision_Line,
// Collision_Instance, Collision_Skeleton), defined in instance_collision.cpp.
//
// Main thread only: the runner's collision phase, the collision-query builtins
// and the motion-planning grid call them.
//
// Every test narrows in stages: the bounding box i_bbox; for a mask sprite of
// collision kind "rotated rectangle" the separating-axis test on the rotated
// mask box; with precision asked and a precise mask, the sprite's pixel test
// or the skeleton's polygon test.
//
// Edge allowance e, added to a box's right and bottom edges before the
// exclusive comparisons:
//   compatibility mode                              1 (stored edges are the last pixel)
//   points, ellipses, lines, skeleton test          -0.00001 (right edge exclusive)
//   rectangles, instance pairs                      0
// Destroyed instances (flag 0x1 or 0x100000) collide with nothing.
#pragma once

#include "engine/script/instance/instance.h"

// A point of a corner set or an axis.
struct OvSAPoint {
    float x;
    float y;
};

// The corners p0..p3 of a box; its axes are the unit normals of p0->p1 and p1->p2.
struct OvSACorners {
    OvSAPoint p[4];
};

// A segment (x1, y1) - (x2, y2).
struct OvSALine {
    float x1;
    float y1;
    float x2;
    float y2;
};

// [min, max] of a projection onto an axis.
struct OvSAProjection {
    float min;
    float max;
};

// The corner set of the instance's rotated mask box (mask sprite required).
void getPoints(CInstance* instance, OvSACorners& corners);
void getPointsLine(float x1, float y1, float x2, float y2, OvSALine& line);

// The two axes of a corner set: unit normals (-dy, dx) / length of p0->p1 and p1->p2.
void sa_getAxes(const OvSACorners& corners, OvSAPoint axes[2]);
OvSAProjection sa_getProjection(const OvSACorners& corners, OvSAPoint axis);
// The unit normal of the segment.
void sa_getAxisLine(const OvSALine& line, OvSAPoint& axis);
OvSAProjection sa_getProjectionLine(const OvSALine& line, OvSAPoint axis);

// Two boxes, tested on the axes of a then of b; touching boxes are apart.
bool sa_checkCollision(const OvSACorners& a, const OvSACorners& b);
// Strictly inside on both axes of the box: a point on an edge is outside.
bool sa_checkCollisionPoint(const OvSACorners& corners, OvSAPoint point);
// The box's two axes, then the segment's normal (the box must straddle it).
bool sa_checkCollisionLine(const OvSACorners& corners, const OvSALine& line);
// The ellipse becomes a circle of radius |ry| by scaling x by |ry / rx|; the
// corner set is changed in place. Only the box's axes are tested.
bool sa_checkCollisionEllipse(OvSACorners& corners, OvSAPoint centre, float rx, float ry);

// Standalone forms of the rotated-box stage, with the same rules as inside the
// tests. Each needs the instance's mask sprite; without one the answer is false.
bool SeparatingAxisCollision(CInstance* a, CInstance* b);
bool SeparatingAxisCollisionPoint(CInstance* instance, float x, float y);
bool SeparatingAxisCollisionLine(CInstance* instance, float x1, float y1, float x2, float y2);
// Ellipse inscribed in (x1, y1)-(x2, y2). A zero radius makes it a flat shape,
// which is tested as the box (the circle scaling would divide by zero).
bool SeparatingAxisCollisionEllipse(CInstance* instance, float x1, float y1, float x2, float y2);
// Corners (x1, y1), (x2, y1), (x1, y2), (x2, y2) in this order, as the
// rectangle test passes them: the axes are the rectangle's y axis and the
// normal of its diagonal; the x separation is the bounding-box stage's.
bool SeparatingAxisCollisionBox(CInstance* instance, float x1, float y1, float x2, float y2);

// Poses the instance's skeleton animation (none: false) with its frame,
// position, scales and angle and, when the skeleton has a box, takes it into
// i_bbox, clears the stale flag and sets the precise flag; true then.
bool Instance_PoseSkeletonBox(CInstance* instance);
// Frames of the instance's mask sprite (its sprite when no mask is set); -1
// when that sprite does not exist.
int Instance_MaskFrames(const CInstance* instance);

// True when ((x - cx) / rx)^2 + ((y - cy) / ry)^2 <= 1 for the ellipse inscribed
// in the rectangle (centre and radii in single precision, the sum in double).
bool InEll(const OvBBox& rectangle, double x, double y);
