/*
 * Keeps motion-guide paths as circular doubly linked lists of C-allocated points behind a
 * sentinel, alternating anchors and control points, and measures, searches, splits and rebuilds
 * them. SegmentWalk turns a run of points into quadratic segments, stepping over type 1 and 2
 * points. It serves the whole-line length, the nearest-point search, the straightness test and
 * Flatten. The point-to-point length works on a clone, turning both points into anchors by
 * splitting segments before flattening between them. Even spacing interpolates along a flattened
 * polyline's cumulative lengths, and fitting rebuilds a line from samples through the cubic fitter
 * and its quadratic conversion.
 */
#include "KMCommon/Geometry/GuideLine.h"

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

#include "KMCommon/Geometry/CurveFit.h"

namespace {

constexpr double kNearPath = 20.0;       // farther from the path is not on it
constexpr int32_t kAnchorReach = 60;     // an anchor this close stands for a point
constexpr int32_t kStraightLimit = 60;   // control point offset that bends a segment

tPoint At(const tGuidPoint* p) { return {p->x, p->y}; }

bool Stepped(const tGuidPoint* p) { return p->type == 1 || p->type == 2; }

// calloc zeroes the links; a null result is passed back, and every caller here checks it.
tGuidPoint* NewPoint(int32_t x, int32_t y, int32_t type)
{
    auto* p = static_cast<tGuidPoint*>(std::calloc(1, sizeof(tGuidPoint)));
    if (p) {
        p->x = x;
        p->y = y;
        p->type = type;
    }
    return p;
}

// False both when there is no sentinel and when the sentinel links only to itself.
bool HasPoints(const tGuidLine& line) { return line.head && line.head->next != line.head; }

// Walks the segments of a line in one direction. Points of type 1 and 2 are
// stepped over; the walk ends at `stop` (when given) or at the line's last
// point in the direction, so it never runs through the sentinel.
class SegmentWalk {
public:
    SegmentWalk(const tGuidLine& line, const tGuidPoint* from, const tGuidPoint* stop, bool forward)
        : m_head(line.head), m_stop(stop), m_forward(forward), m_cur(const_cast<tGuidPoint*>(from))
    {
        // A segment cannot start at the last point in the walk's direction, so Open closes there.
        m_last = forward ? m_head->prev : m_head->next;
    }

    // The next segment and the anchor it starts at; false at the end.
    bool Next(tQBezier& curve, tGuidPoint*& start)
    {
        while (Open() && Stepped(m_cur))
            m_cur = Step(m_cur);
        if (!Open())
            return false;
        tGuidPoint* control = Step(m_cur);
        tGuidPoint* end = Step(control);
        // A control point that is the line's last point leaves no end anchor, so there is no whole
        // segment.
        if (end == m_head)
            return false;
        curve = {At(m_cur), At(control), At(end)};
        start = m_cur;
        // The end anchor starts the next segment, so consecutive segments share it.
        m_cur = end;
        return true;
    }

private:
    // Reaching stop ends the walk, so the segment that ends at stop is the last one returned.
    bool Open() const { return m_cur && m_cur != m_head && m_cur != m_last && m_cur != m_stop; }
    tGuidPoint* Step(tGuidPoint* p) const { return m_forward ? p->next : p->prev; }

    tGuidPoint* m_head;
    const tGuidPoint* m_stop;
    bool m_forward;
    tGuidPoint* m_cur;
    tGuidPoint* m_last = nullptr;
};

// Flattens the segments from `from` to `stop` (or the line's end) into one polyline.
void Flatten(const tGuidLine& line, const tGuidPoint* from, const tGuidPoint* stop, bool forward,
             tPolyline& polyline)
{
    if (!line.head || !from)
        return;
    SegmentWalk walk(line, from, stop, forward);
    tQBezier curve;
    tGuidPoint* start = nullptr;
    while (walk.Next(curve, start))
        tQBezierToPolyline(curve, polyline);
}

// The anchor of a working copy that stands for point p: an anchor within reach
// of p, or else a new anchor split in at p's nearest path point.
tGuidPoint* AnchorFor(tGuidLine& copy, const tPoint& p)
{
    // Both coordinates must be within 60, a square rather than a circle; if the first point found
    // is a control point it does not count, being off the path, and the nearest path point is used
    // instead.
    tGuidPoint* q = tGuidLineQuery(copy, p.x, p.y, kAnchorReach);
    if (q != copy.head && q->type != kGuidPointControl)
        return q;
    tGuidPoint* start = nullptr;
    tPoint nearest;
    // With no whole segment to measure there is no anchor.
    if (tGuidLineNearestPoint(copy, p, start, nearest) >= kGuidLineNoDistance)
        return nullptr;
    // The split inserts control, new anchor and control after start, so the new anchor is two
    // steps on.
    if (tGuidLineSplit(copy, start, nearest))
        return start->next->next;
    // The nearest point did not split the segment (it sits at an end): take
    // the segment's end anchor nearer to it.
    tGuidPoint* end = start->next->next;
    return tPointDistance(nearest, At(end)) < tPointDistance(nearest, At(start)) ? end : start;
}

}  // namespace

void tGuidLineCreate(tGuidLine& line)
{
    if (line.head) {
        tGuidLineClear(line);
        return;
    }
    line.count = 0;
    // If calloc fails, head stays null, which the functions below check for.
    line.head = NewPoint(0, 0, 0);
    if (line.head)
        line.head->next = line.head->prev = line.head;
}

bool tGuidLineEmpty(const tGuidLine& line) { return !HasPoints(line); }

void tGuidLineClear(tGuidLine& line)
{
    line.count = 0;
    if (!line.head)
        return;
    // Every point but the sentinel is freed and the sentinel is relinked to itself; points
    // unlinked earlier with tGuidLineRemovePoint are no longer in the ring and stay the caller's.
    tGuidPoint* p = line.head->next;
    while (p != line.head) {
        tGuidPoint* next = p->next;
        std::free(p);
        p = next;
    }
    line.head->next = line.head->prev = line.head;
}

void tGuidLineDestroy(tGuidLine& line)
{
    tGuidLineClear(line);
    std::free(line.head);
    line.head = nullptr;
    line.count = 0;
}

void tGuidLineClone(tGuidLine& to, const tGuidLine& from)
{
    if (!to.head)
        tGuidLineCreate(to);
    if (!to.head || !from.head)
        return;
    // Each copy goes after the previous one, starting at the sentinel, which keeps from's order; a
    // failed allocation stops with the copies made so far.
    tGuidPoint* at = to.head;
    // The first point is taken before any copy goes in, so cloning a line
    // into itself copies each point once.
    for (tGuidPoint* p = from.head->next; p != from.head; p = p->next) {
        tGuidPoint* copy = NewPoint(p->x, p->y, p->type);
        if (!copy)
            return;
        tGuidLineInsertPointAfter(to, copy, at);
        at = copy;
    }
}

void tGuidLineInsertPointBefore(tGuidLine& line, tGuidPoint* point, tGuidPoint* at)
{
    if (!point || !at || !line.head)
        return;
    // Inserting before at is inserting after at's predecessor, so at = head appends at the end.
    tGuidLineInsertPointAfter(line, point, at->prev);
}

void tGuidLineInsertPointAfter(tGuidLine& line, tGuidPoint* point, tGuidPoint* at)
{
    if (!point || !at || !line.head)
        return;
    point->prev = at;
    point->next = at->next;
    // at->next->prev must be set before at->next is overwritten, or the old successor would be
    // lost.
    at->next->prev = point;
    at->next = point;
    ++line.count;
}

void tGuidLineRemovePoint(tGuidLine& line, tGuidPoint* point)
{
    if (!point || point == line.head || !point->next || !point->prev)
        return;
    point->prev->next = point->next;
    point->next->prev = point->prev;
    // Nulled links make a second removal of the same point a no-op.
    point->next = point->prev = nullptr;
    --line.count;
}

tGuidPoint* tGuidLineQuery(const tGuidLine& line, int32_t x, int32_t y, int32_t tolerance)
{
    if (!line.head)
        return nullptr;
    for (tGuidPoint* p = line.head->next; p != line.head; p = p->next) {
        // 64-bit differences cannot overflow, even for opposite extremes of int32_t. The test is
        // strict, so tolerance 60 accepts a difference of 59, and the first match in list order
        // wins, not the nearest.
        int64_t dx = std::abs(int64_t(p->x) - x), dy = std::abs(int64_t(p->y) - y);
        if (dx < tolerance && dy < tolerance)
            return p;
    }
    return line.head;
}

int tGuidPointIndex(const tGuidLine& line, const tGuidPoint* point)
{
    if (!line.head || !point)
        return -1;
    int index = 0;
    for (const tGuidPoint* p = line.head->next; p != line.head; p = p->next, ++index)
        if (p == point)
            return index;
    return -1;
}

bool tGuidLineQueryQBezier(const tGuidLine& line, const tGuidPoint* point, tQBezier& curve,
                           tGuidLineDirection direction)
{
    if (!line.head || !point || point == line.head)
        return false;
    // Unlike SegmentWalk, this neither checks point types nor steps over type 1 and 2 points.
    const tGuidPoint* control = direction == 0 ? point->next : point->prev;
    if (control == line.head)
        return false;
    const tGuidPoint* end = direction == 0 ? control->next : control->prev;
    if (end == line.head)
        return false;
    curve = {At(point), At(control), At(end)};
    return true;
}

double tGuidLineLength(const tGuidLine& line)
{
    if (!HasPoints(line))
        return 0;
    tPolyline polyline;
    Flatten(line, line.head->next, nullptr, true, polyline);
    double length = tPolylineLength(polyline);
    tPolylineDestroy(polyline);
    return length;
}

double tGuidLineNearestPoint(const tGuidLine& line, const tPoint& p, tGuidPoint*& start, tPoint& nearest)
{
    start = line.head;
    nearest = p;
    if (!HasPoints(line))
        return kGuidLineNoDistance;
    SegmentWalk walk(line, line.head->next, nullptr, true);
    tQBezier curve, bestCurve;
    tGuidPoint* segStart = nullptr;
    double best = kGuidLineNoDistance, bestT = 0;
    bool found = false;
    while (walk.Next(curve, segStart)) {
        double t = 0;
        double d = tPointDistance(p, curve, t);
        // The first segment is always taken; after that, strict < keeps the earlier of equally
        // near segments.
        if (!found || d < best) {
            found = true;
            best = d;
            bestT = t;
            bestCurve = curve;
            start = segStart;
        }
    }
    if (found)
        tQBezierPoint(bestCurve, bestT, nearest);
    return best;
}

bool tGuidLineSplit(tGuidLine& line, tGuidPoint* start, const tPoint& p)
{
    if (!line.head || !start || start == line.head || Stepped(start))
        return false;
    tQBezier curve;
    if (!tGuidLineQueryQBezier(line, start, curve, 0))
        return false;
    // If tQBezierSplit fails, nothing has been allocated yet.
    tPoint c1, c2;
    if (!tQBezierSplit(curve, p, c1, c2))
        return false;
    tGuidPoint* first = NewPoint(c1.x, c1.y, kGuidPointControl);
    tGuidPoint* middle = NewPoint(p.x, p.y, kGuidPointAnchor);
    tGuidPoint* second = NewPoint(c2.x, c2.y, kGuidPointControl);
    // free(nullptr) is harmless, so all three are released whichever allocation failed, and the
    // line is unchanged.
    if (!first || !middle || !second) {
        std::free(first);
        std::free(middle);
        std::free(second);
        return false;
    }
    // The old control is saved before the insertions change start->next; the three new points
    // replace it, a net gain of two points.
    tGuidPoint* oldControl = start->next;
    tGuidLineInsertPointAfter(line, first, start);
    tGuidLineInsertPointAfter(line, middle, first);
    tGuidLineInsertPointAfter(line, second, middle);
    tGuidLineRemovePoint(line, oldControl);
    std::free(oldControl);
    return true;
}

double tGuidLineLength(const tGuidLine& line, const tPoint& a, const tPoint& b)
{
    tGuidPoint* start = nullptr;
    tPoint nearest;
    // Both points must be within kNearPath of the original path; the start found here is not used.
    if (tGuidLineNearestPoint(line, a, start, nearest) > kNearPath ||
        tGuidLineNearestPoint(line, b, start, nearest) > kNearPath)
        return 0;

    // The work happens on a copy, so the splits below never change the caller's line.
    tGuidLine copy;
    tGuidLineCreate(copy);
    tGuidLineClone(copy, line);
    double length = 0;
    tGuidPoint* anchorA = AnchorFor(copy, a);
    tGuidPoint* anchorB = AnchorFor(copy, b);
    // Splitting for b frees a control point; an anchor found for a in a
    // malformed line may have been that point, so both are looked up again.
    int indexA = tGuidPointIndex(copy, anchorA);
    int indexB = tGuidPointIndex(copy, anchorB);
    // Equal indices mean both points resolved to one anchor, giving length 0.
    if (indexA >= 0 && indexB >= 0 && indexA != indexB) {
        // The length between two points does not depend on their order.
        if (indexA > indexB)
            std::swap(anchorA, anchorB);
        tPolyline polyline;
        // anchorB lies later in the list, so the forward walk from anchorA reaches it and stops
        // there.
        Flatten(copy, anchorA, anchorB, true, polyline);
        length = tPolylineLength(polyline);
        tPolylineDestroy(polyline);
    }
    tGuidLineDestroy(copy);
    return length;
}

bool tGuidLineSplit(const tGuidLine& line, const tGuidPoint* from, const tGuidPoint* to, int n,
                    tGuidLineDirection direction, tPoint out[])
{
    // A point of another list would never lead the walk to this sentinel.
    if (n < 1 || !out || tGuidPointIndex(line, from) < 0)
        return false;
    tPolyline polyline;
    Flatten(line, from, to, direction == 0, polyline);
    // With fewer than two polyline points there is no length to spread the n points over.
    if (polyline.count < 2) {
        tPolylineDestroy(polyline);
        std::fill(out, out + n, At(from));
        return false;
    }

    const tPoint* pts = polyline.points;
    const int32_t m = polyline.count - 1;
    // cumulative[i] is the arc length from pts[0] to pts[i]; for (0,0), (10,0), (10,10) it is 0,
    // 10, 20.
    std::vector<double> cumulative(size_t(m) + 1, 0.0);
    for (int32_t i = 1; i <= m; ++i)
        cumulative[size_t(i)] = cumulative[size_t(i - 1)] + tPointDistance(pts[i - 1], pts[i]);
    const double total = cumulative.back();

    out[0] = pts[0];
    if (n >= 2)
        out[n - 1] = pts[m];
    for (int k = 1; k <= n - 2; ++k) {
        // With that polyline and n = 3, the target 10 finds i = 1 and f = 1, giving (10, 0).
        double target = k * total / (n - 1);
        // The search starts at index 1, so i - 1 is always valid; a target past the end through
        // rounding is clamped to the last point.
        auto it = std::lower_bound(cumulative.begin() + 1, cumulative.end(), target);
        int32_t i = it == cumulative.end() ? m : int32_t(it - cumulative.begin());
        double piece = cumulative[size_t(i)] - cumulative[size_t(i - 1)];
        // A near-zero step would divide by almost nothing, so its end point is used instead.
        if (piece > 0.0001) {
            double f = (target - cumulative[size_t(i - 1)]) / piece;
            out[k] = {tTruncateToInt(pts[i - 1].x + (double(pts[i].x) - pts[i - 1].x) * f),
                      tTruncateToInt(pts[i - 1].y + (double(pts[i].y) - pts[i - 1].y) * f)};
        } else {
            out[k] = pts[i];
        }
    }
    tPolylineDestroy(polyline);
    return true;
}

bool tGuidLineFix(const tPoint* points, int32_t count, tGuidLine& line, double error)
{
    // A line that already holds points is emptied, not leaked.
    tGuidLineCreate(line);
    if (!line.head || !points || count < 2)
        return false;

    // The fitter works on doubles and thins its array in place, so it gets a copy and the caller's
    // const points stay untouched.
    std::vector<Point2Struct> samples(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
        samples[size_t(i)] = {double(points[i].x), double(points[i].y)};
    PiecewiseCubicBezierStruct cubic, quad;
    fit_curves(samples.data(), count, error, cubic);
    piecewise_bezier_c_to_q(cubic, quad);
    // Once converted, the cubic array is no longer needed; both arrays are this function's to
    // free.
    std::free(cubic.points);

    // A fit that gave no pieces leaves nothing to build, so the result is false.
    bool built = quad.count > 0;
    // The quadratic layout is 1 + 2 * count points: even indices are anchors and odd ones
    // controls. Inserting before the sentinel appends, keeping path order, and coordinates are
    // truncated to integers.
    for (int32_t i = 0; built && i < 1 + 2 * quad.count; ++i) {
        const Point2Struct& q = quad.points[i];
        tGuidPoint* p = NewPoint(tTruncateToInt(q.x), tTruncateToInt(q.y),
                                 i % 2 == 0 ? kGuidPointAnchor : kGuidPointControl);
        if (!p)
            built = false;
        else
            tGuidLineInsertPointBefore(line, p, line.head);
    }
    std::free(quad.points);
    // One failed allocation discards the partial line, so a false result leaves it empty.
    if (!built)
        tGuidLineClear(line);
    return built;
}

bool tGuidLineStraight(const tGuidLine& line)
{
    if (!HasPoints(line))
        return true;
    SegmentWalk walk(line, line.head->next, nullptr, true);
    tQBezier curve;
    tGuidPoint* start = nullptr;
    while (walk.Next(curve, start)) {
        // The distance is truncated before the test, so 59.9 counts as straight; abs also accepts
        // a negative distance.
        int64_t d = tTruncateToInt(tPointDistance(curve.control, curve.start, curve.end));
        if (std::abs(d) >= kStraightLimit)
            return false;
    }
    return true;
}
