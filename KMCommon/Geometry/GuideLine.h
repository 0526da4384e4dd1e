// Motion-guide lines: paths of quadratic segments in twips, kept as a circular
// doubly linked list of points behind a sentinel.
#pragma once

#include <cstdint>

#include "KMCommon/Geometry/QBezier.h"

enum : int32_t {
    kGuidPointAnchor = 3,   // a point on the path
    kGuidPointControl = 4,  // a segment's control point
};

// One heap block (C allocator) per point; a linked point belongs to its line.
// Types 1 and 2 mark other points, which segment walks step over.
struct tGuidPoint {
    int32_t x = 0;
    int32_t y = 0;
    int32_t type = 0;
    tGuidPoint* next = nullptr;
    tGuidPoint* prev = nullptr;
};

// Points alternate anchor, control, anchor, ...; each anchor, the control
// point after it and the anchor after that form one segment.
struct tGuidLine {
    int32_t count = 0;           // points, the sentinel not counted
    tGuidPoint* head = nullptr;  // the sentinel; its coordinates mean nothing
};

// 0 walks forward (next), any other value backward (prev).
using tGuidLineDirection = int;

// Distance answered when a line holds no whole segment to measure.
inline constexpr double kGuidLineNoDistance = 1.0e300;

// A line whose sentinel exists is cleared instead of leaked.
void tGuidLineCreate(tGuidLine& line);
bool tGuidLineEmpty(const tGuidLine& line);
void tGuidLineClear(tGuidLine& line);
void tGuidLineDestroy(tGuidLine& line);
// Copies of from's points, in order, go in front of to's own points.
void tGuidLineClone(tGuidLine& to, const tGuidLine& from);
void tGuidLineInsertPointBefore(tGuidLine& line, tGuidPoint* point, tGuidPoint* at);
void tGuidLineInsertPointAfter(tGuidLine& line, tGuidPoint* point, tGuidPoint* at);
// Unlinks the point; the caller frees it. The sentinel is never unlinked.
void tGuidLineRemovePoint(tGuidLine& line, tGuidPoint* point);

// First point with both coordinates nearer than tolerance; the sentinel when none.
tGuidPoint* tGuidLineQuery(const tGuidLine& line, int32_t x, int32_t y, int32_t tolerance);
// Position counted from 0 at the front; -1 when the point is not in the line.
int tGuidPointIndex(const tGuidLine& line, const tGuidPoint* point);
// The segment that starts at `point` in the direction; false when the line
// ends before the segment does.
bool tGuidLineQueryQBezier(const tGuidLine& line, const tGuidPoint* point, tQBezier& curve,
                           tGuidLineDirection direction);

double tGuidLineLength(const tGuidLine& line);
// Distance from p to the path; start receives the first anchor of the nearest
// segment, nearest the nearest path point. Without a whole segment: the
// answer is kGuidLineNoDistance, start the sentinel and nearest p.
double tGuidLineNearestPoint(const tGuidLine& line, const tPoint& p, tGuidPoint*& start, tPoint& nearest);
// Splits the segment that begins at anchor `start` at path point p; false
// when nothing changed.
bool tGuidLineSplit(tGuidLine& line, tGuidPoint* start, const tPoint& p);
// Path length between the points nearest to a and b, in either order; 0 when
// they meet the same anchor or either lies farther than 20 from the path.
double tGuidLineLength(const tGuidLine& line, const tPoint& a, const tPoint& b);
// n points (out holds n) evenly spaced by arc length along the path from
// `from` to `to` in the direction; a walk that never meets `to` stops at the
// line's end. False, with every point at `from`, when there is no path to
// measure; false and nothing written when n < 1 or `from` is not in the line.
bool tGuidLineSplit(const tGuidLine& line, const tGuidPoint* from, const tGuidPoint* to, int n,
                    tGuidLineDirection direction, tPoint out[]);
// Rebuilds the line (cleared first) from sample points by curve fitting;
// false, leaving it empty, for fewer than 2 points.
bool tGuidLineFix(const tPoint* points, int32_t count, tGuidLine& line, double error);
// True when every control point lies less than 60 from the line through its
// segment's anchors.
bool tGuidLineStraight(const tGuidLine& line);
