/*
 * Exercises the guide-line list through gtest: a ring of points hung on a sentinel head, where an
 * anchor, a control point and the next anchor make one quadratic segment. The Line wrapper creates
 * the list on construction, appends calloc'ed points before the sentinel so they land at the end,
 * and destroys the list along with the wrapper. At and Points read the ring by walking next from
 * the sentinel, so each test can check the contents after a call. The cases cover cloning and
 * clearing, insertion and lookup, hit tolerance, segment queries, lengths, nearest points,
 * splitting, fitting samples and the straightness limit, with far offsets to check precision.
 */
#include "KMCommon/Geometry/GuideLine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <vector>

namespace {

// One point as the tables write it, coordinates and kind; used both to build lines and to read
// them back for comparison.
struct P {
    int x, y, type;
};

// A line that frees itself.
struct Line {
    // The wrapped list; its head is the sentinel, whose next is the first point and whose prev is
    // the last.
    tGuidLine l;
    Line() { tGuidLineCreate(l); }
    explicit Line(std::initializer_list<P> points) : Line()
    {
        for (const P& p : points)
            Append(p.x, p.y, p.type);
    }
    ~Line() { tGuidLineDestroy(l); }
    Line(const Line&) = delete;
    Line& operator=(const Line&) = delete;
    // calloc leaves every field not set here zeroed; the point then belongs to the list and goes
    // with it in tGuidLineDestroy.
    tGuidPoint* Append(int x, int y, int type)
    {
        auto* p = static_cast<tGuidPoint*>(std::calloc(1, sizeof(tGuidPoint)));
        p->x = x;
        p->y = y;
        p->type = type;
        // Inserting before the sentinel appends: the new point becomes head->prev, the last of the
        // ring.
        tGuidLineInsertPointBefore(l, p, l.head);
        return p;
    }
    // Index 0 is the first point; there is no bounds check, so an index equal to the count lands
    // on the sentinel and larger ones wrap round the ring.
    tGuidPoint* At(int index) const
    {
        tGuidPoint* p = l.head->next;
        while (index-- > 0)
            p = p->next;
        return p;
    }
    std::vector<P> Points() const
    {
        std::vector<P> v;
        // Stops on coming back to the sentinel, which itself is never reported.
        for (tGuidPoint* p = l.head->next; p != l.head; p = p->next)
            v.push_back({p->x, p->y, p->type});
        return v;
    }
};

// Short names for the two kinds, so the tables below read as rows of x, y, kind.
constexpr int A = kGuidPointAnchor, C = kGuidPointControl;

// One straight segment of length 400, optionally moved far out.
Line Straight400(int dx = 0, int dy = 0)
{
    // The control point sits at the midpoint of its anchors, so the quadratic is a straight run of
    // exactly 400.
    return Line{{dx, dy, A}, {dx + 200, dy, C}, {dx + 400, dy, A}};
}

TEST(GuideLine, CreateCloneClear)
{
    Line to{{1, 1, A}, {2, 2, C}};
    Line from{{10, 10, A}, {20, 20, C}, {30, 30, A}};
    // Cloning does not empty the target: copies of from's three points go ahead of to's two,
    // giving x 10, 20, 30, 1, 2 and a count of 5.
    tGuidLineClone(to.l, from.l);
    EXPECT_EQ(to.l.count, 5);
    std::vector<P> pts = to.Points();
    ASSERT_EQ(pts.size(), 5u);
    int wantX[] = {10, 20, 30, 1, 2};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(pts[size_t(i)].x, wantX[i]);
    EXPECT_EQ(pts[1].type, C);

    // Into itself: each point copied once, copies first.
    tGuidLineClone(from.l, from.l);
    // Three originals plus three copies; the copies lead, so index 3 is the original first point,
    // x 10.
    EXPECT_EQ(from.l.count, 6);
    EXPECT_EQ(from.Points()[3].x, 10);

    tGuidLineClear(to.l);
    EXPECT_TRUE(tGuidLineEmpty(to.l));
    EXPECT_EQ(to.l.count, 0);
    tGuidLineCreate(from.l);  // an existing line is emptied, not leaked
    EXPECT_TRUE(tGuidLineEmpty(from.l));
}

TEST(GuideLine, InsertRemoveIndex)
{
    Line line{{0, 0, A}, {5, 5, C}, {10, 0, A}};
    tGuidPoint* mid = line.At(1);
    // The sentinel and points of another list both answer -1.
    EXPECT_EQ(tGuidPointIndex(line.l, mid), 1);
    EXPECT_EQ(tGuidPointIndex(line.l, line.l.head), -1);
    Line other{{0, 0, A}};
    EXPECT_EQ(tGuidPointIndex(line.l, other.At(0)), -1);

    tGuidLineRemovePoint(line.l, mid);
    EXPECT_EQ(line.l.count, 2);
    EXPECT_EQ(tGuidPointIndex(line.l, mid), -1);
    // A removed point can be put back; placed after the first point it is index 1 again.
    tGuidLineInsertPointAfter(line.l, mid, line.At(0));
    EXPECT_EQ(tGuidPointIndex(line.l, mid), 1);
    tGuidLineRemovePoint(line.l, line.l.head);  // the sentinel stays
    EXPECT_EQ(line.l.count, 3);
}

TEST(GuideLine, QueryTolerance)
{
    // Hits are decided per axis with a strict bound: (59, 59) lies about 83 from the first point
    // yet hits, while 60 on either axis misses and returns the sentinel.
    Line line{{0, 0, A}, {1000, 0, C}, {2000, 0, A}};
    struct Case {
        int x, y;
        int index;  // -1: the sentinel
    } cases[] = {{59, 59, 0},    {-59, -59, 0},   {60, 0, -1},    {0, 60, -1},
                 {1059, -59, 1}, {1941, 59, 2},   {1060, 0, -1}};
    for (const Case& k : cases) {
        tGuidPoint* p = tGuidLineQuery(line.l, k.x, k.y, 60);
        if (k.index < 0)
            EXPECT_EQ(p, line.l.head) << k.x << "," << k.y;
        else
            EXPECT_EQ(p, line.At(k.index)) << k.x << "," << k.y;
    }
    // Far coordinates do not overflow the comparison.
    Line far{{INT32_MAX, INT32_MIN, A}};
    // The coordinate differences here reach about 2^32, beyond the int32 range.
    EXPECT_EQ(tGuidLineQuery(far.l, INT32_MIN, INT32_MAX, 60), far.l.head);
    // 59 inward on each axis from the far point still hits.
    EXPECT_EQ(tGuidLineQuery(far.l, INT32_MAX - 59, INT32_MIN + 59, 60), far.At(0));
}

TEST(GuideLine, QueryQBezierStopsAtTheEnds)
{
    Line line{{0, 0, A}, {5, 5, C}, {10, 0, A}};
    tQBezier c;
    // Direction 0 reads the segment forward from an anchor: control at x 5, end at x 10.
    ASSERT_TRUE(tGuidLineQueryQBezier(line.l, line.At(0), c, 0));
    EXPECT_EQ(c.control.x, 5);
    EXPECT_EQ(c.end.x, 10);
    // Direction 1 reads backward from the last anchor, so the end is the first anchor at x 0.
    ASSERT_TRUE(tGuidLineQueryQBezier(line.l, line.At(2), c, 1));
    EXPECT_EQ(c.end.x, 0);
    // A control point starts no segment, and nothing lies before the first anchor.
    EXPECT_FALSE(tGuidLineQueryQBezier(line.l, line.At(1), c, 0));
    EXPECT_FALSE(tGuidLineQueryQBezier(line.l, line.At(0), c, 1));
}

TEST(GuideLine, LengthAndNearestPoint)
{
    // Offsets in the millions check that precision holds far from the origin.
    struct Case {
        int dx, dy;
    } offsets[] = {{0, 0}, {100000, 250000}, {-2000000, 40000}};
    for (const Case& o : offsets) {
        Line line = Straight400(o.dx, o.dy);
        EXPECT_NEAR(tGuidLineLength(line.l), 400, 1e-9);
        tGuidPoint* start = nullptr;
        tPoint nearest;
        // The query point is 100 along and 30 below the run, so the distance is 30 and the nearest
        // point is (100, 0) relative, within truncation in x; start is the anchor opening the
        // segment.
        EXPECT_NEAR(tGuidLineNearestPoint(line.l, {o.dx + 100, o.dy - 30}, start, nearest), 30, 1e-6);
        EXPECT_EQ(start, line.At(0));
        EXPECT_NEAR(nearest.x, o.dx + 100, 1);
        EXPECT_EQ(nearest.y, o.dy);
    }
    // Of two segments the nearer one wins.
    Line two{{0, 0, A}, {50, 0, C}, {100, 0, A}, {100, 50, C}, {100, 100, A}};
    tGuidPoint* start = nullptr;
    tPoint nearest;
    // (90, 60) is 10 from the second segment, on the line x = 100, and 60 from the first, so start
    // is At(2), the anchor opening the second segment.
    EXPECT_NEAR(tGuidLineNearestPoint(two.l, {90, 60}, start, nearest), 10, 1e-6);
    EXPECT_EQ(start, two.At(2));
    // Each of the two legs is 100 long.
    EXPECT_NEAR(tGuidLineLength(two.l), 200, 1e-9);
}

TEST(GuideLine, LinesWithoutASegment)
{
    // None of these lines holds a full anchor, control, anchor triple, so every measure answers
    // its empty value.
    Line empty;
    Line single{{5, 5, A}};
    Line half{{5, 5, A}, {9, 9, C}};
    for (Line* line : {&empty, &single, &half}) {
        EXPECT_EQ(tGuidLineLength(line->l), 0);
        tGuidPoint* start = nullptr;
        tPoint nearest;
        // With no segment the distance is the no-distance constant and start is left at the
        // sentinel.
        EXPECT_EQ(tGuidLineNearestPoint(line->l, {5, 5}, start, nearest), kGuidLineNoDistance);
        EXPECT_EQ(start, line->l.head);
        EXPECT_EQ(tGuidLineLength(line->l, {5, 5}, {9, 9}), 0);
        EXPECT_TRUE(tGuidLineStraight(line->l));
        tPoint out[3];
        // From the first to the last point there is no segment to split, even when both are the
        // sentinel.
        EXPECT_FALSE(tGuidLineSplit(line->l, line->l.head->next, line->l.head->prev, 3, 0, out));
    }
    tGuidLine none;  // never created
    EXPECT_TRUE(tGuidLineEmpty(none));
    EXPECT_EQ(tGuidLineLength(none), 0);
}

TEST(GuideLine, SplitAtAPathPointKeepsTheShape)
{
    Line line{{0, 0, A}, {100, 200, C}, {200, 0, A}};
    const tQBezier before{{0, 0}, {100, 200}, {200, 0}};
    // (100, 100) is the curve's point at t = 0.5, since B = 0.25*S + 0.5*C + 0.25*E; the new
    // controls lie halfway along S to C and C to E, at (50, 100) and (150, 100).
    ASSERT_TRUE(tGuidLineSplit(line.l, line.At(0), {100, 100}));
    EXPECT_EQ(line.l.count, 5);
    std::vector<P> pts = line.Points();
    const P want[] = {{0, 0, A}, {50, 100, C}, {100, 100, A}, {150, 100, C}, {200, 0, A}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(pts[size_t(i)].x, want[i].x) << i;
        EXPECT_EQ(pts[size_t(i)].y, want[i].y) << i;
        EXPECT_EQ(pts[size_t(i)].type, want[i].type) << i;
    }
    // Each of 21 samples of the old curve lies within 1.5 of the new line, allowing for truncation
    // of the new points.
    for (int i = 0; i <= 20; ++i) {
        tPoint on;
        tQBezierPoint(before, i / 20.0, on);
        tGuidPoint* start;
        tPoint nearest;
        EXPECT_LT(tGuidLineNearestPoint(line.l, on, start, nearest), 1.5) << i;
    }
    EXPECT_FALSE(tGuidLineSplit(line.l, line.At(0), {500, 500}));  // off the segment
    // (25, 43) lies on the curve (t = 0.125, truncated); the split is refused only because the
    // first point is no longer an anchor.
    line.At(0)->type = 1;
    EXPECT_FALSE(tGuidLineSplit(line.l, line.At(0), {25, 43}));
    EXPECT_FALSE(tGuidLineSplit(line.l, line.At(4), {200, 0}));  // no segment after the end
    // Failed splits leave the line as it was.
    EXPECT_EQ(line.l.count, 5);
}

TEST(GuideLine, LengthBetweenTwoPoints)
{
    // Two straight segments, 0 to 400 and 400 to 800 along x.
    Line line{{0, 0, A}, {200, 0, C}, {400, 0, A}, {600, 0, C}, {800, 0, A}};
    struct Case {
        tPoint a, b;
        double length;
    } cases[] = {
        {{0, 0}, {800, 0}, 800},
        {{800, 0}, {0, 0}, 800},     // b before a: the same stretch
        {{10, 5}, {30, -5}, 0},      // both stand for the first anchor
        {{0, 21}, {800, 0}, 0},      // 21 off the path
        {{0, 0}, {300, 20}, 300},    // within 20 of the path, split in at 300
        {{100, 0}, {700, 0}, 600},
        {{700, 0}, {100, 0}, 600},
    };
    // As the cases show, an end more than 20 off the path yields a length of 0 rather than a
    // failure.
    for (const Case& k : cases)
        EXPECT_NEAR(tGuidLineLength(line.l, k.a, k.b), k.length, 1e-9) << k.a.x << " to " << k.b.x;
    EXPECT_EQ(line.l.count, 5);  // measured on a copy

    // The same measure far from the origin.
    Line far = Straight400(40000, 40000);
    EXPECT_NEAR(tGuidLineLength(far.l, {40000, 40000}, {40300, 40000}), 300, 1e-9);
}

TEST(GuideLine, EvenlySpacedPoints)
{
    Line line = Straight400();
    tPoint out[5];
    // With direction 0 and n = 5 the points include both ends: 0, 100, 200, 300, 400.
    ASSERT_TRUE(tGuidLineSplit(line.l, line.At(0), line.At(2), 5, 0, out));
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(out[k].x, 100 * k) << k;
        EXPECT_EQ(out[k].y, 0);
    }
    tPoint two[2];
    // Direction 1 walks backward from the last anchor to the first.
    ASSERT_TRUE(tGuidLineSplit(line.l, line.At(2), line.At(0), 2, 1, two));
    EXPECT_EQ(two[0].x, 400);
    EXPECT_EQ(two[1].x, 0);

    // A forward walk that never meets `to` stops at the end of the line.
    ASSERT_TRUE(tGuidLineSplit(line.l, line.At(0), line.At(1), 3, 0, out));
    EXPECT_EQ(out[2].x, 400);
    // From the last anchor forward there is nothing to walk: the call fails, and the slots checked
    // hold 400 afterward.
    EXPECT_FALSE(tGuidLineSplit(line.l, line.At(2), line.At(0), 3, 0, out));
    EXPECT_EQ(out[0].x, 400);
    EXPECT_EQ(out[2].x, 400);

    Line other = Straight400();
    out[0] = {-7, -7};
    // Points from another line and a count of 0 are both refused before out is written, so its -7
    // stays.
    EXPECT_FALSE(tGuidLineSplit(line.l, other.At(0), other.At(2), 5, 0, out));
    EXPECT_FALSE(tGuidLineSplit(line.l, line.At(0), line.At(2), 0, 0, out));
    EXPECT_EQ(out[0].x, -7);

    Line curve{{0, 0, A}, {100, 200, C}, {200, 0, A}};
    tPoint five[5];
    // On a curve the points are spaced by length along the path: the four gaps agree to within 3.
    ASSERT_TRUE(tGuidLineSplit(curve.l, curve.At(0), curve.At(2), 5, 0, five));
    double gaps[4];
    for (int k = 0; k < 4; ++k)
        gaps[k] = std::hypot(five[k + 1].x - five[k].x, five[k + 1].y - five[k].y);
    for (int k = 1; k < 4; ++k)
        EXPECT_NEAR(gaps[k], gaps[0], 3.0);
}

TEST(GuideLine, FixAndStraightness)
{
    std::vector<tPoint> run;
    // 41 samples along a straight run from (100000, 50000) to (101000, 50400).
    for (int i = 0; i <= 40; ++i)
        run.push_back({100000 + i * 25, 50000 + i * 10});
    Line line{{1, 1, A}};  // already holds a point: it is cleared, not leaked
    ASSERT_TRUE(tGuidLineFix(run.data(), int32_t(run.size()), line.l, 4.0));
    std::vector<P> pts = line.Points();
    // The fit comes in groups of four segments, one point plus 8 per group, with anchors at even
    // places and controls at odd ones.
    ASSERT_EQ(pts.size() % 8, 1u);
    EXPECT_EQ(line.l.count, int(pts.size()));
    EXPECT_EQ(pts.front().x, 100000);
    EXPECT_EQ(pts.back().x, 101000);
    for (size_t i = 0; i < pts.size(); ++i)
        EXPECT_EQ(pts[i].type, i % 2 == 0 ? A : C);
    EXPECT_TRUE(tGuidLineStraight(line.l));
    // The run's length is hypot(1000, 400), about 1077, met within the fit tolerance of 4.
    EXPECT_NEAR(tGuidLineLength(line.l), std::hypot(1000.0, 400.0), 4.0);

    std::vector<tPoint> wave;
    // A sine wave of amplitude 100 over 600 along x, which needs more than one group of segments.
    for (int i = 0; i <= 60; ++i)
        wave.push_back({i * 10, int(std::lround(100 * std::sin(i / 4.0)))});
    ASSERT_TRUE(tGuidLineFix(wave.data(), int32_t(wave.size()), line.l, 4.0));
    EXPECT_GT(line.l.count, 9);
    EXPECT_EQ((line.l.count - 1) % 8, 0);
    for (const tPoint& w : wave) {
        tGuidPoint* start;
        tPoint nearest;
        // Each sample lies within the tolerance of the fitted line.
        EXPECT_LT(tGuidLineNearestPoint(line.l, w, start, nearest), 4.0) << w.x;
    }

    // Fewer than two samples fail, and the line is still emptied.
    EXPECT_FALSE(tGuidLineFix(run.data(), 1, line.l, 4.0));
    EXPECT_TRUE(tGuidLineEmpty(line.l));
}

TEST(GuideLine, StraightnessLimit)
{
    struct Case {
        int offset;
        bool straight;
    } cases[] = {{0, true}, {59, true}, {-59, true}, {60, false}, {-60, false}};
    for (const Case& k : cases) {
        // The second segment's control sits off its chord (200, 0) to (400, 0); an offset of 59 on
        // either side counts as straight, 60 does not.
        Line line{{0, 0, A}, {100, 0, C}, {200, 0, A}, {300, k.offset, C}, {400, 0, A}};
        EXPECT_EQ(tGuidLineStraight(line.l), k.straight) << k.offset;
    }
    // Points of the other kinds are stepped over.
    Line marked{{0, 0, 1}, {0, 0, A}, {100, 70, C}, {200, 0, A}};
    // Once the marked point is skipped, the triple's control lies 70 off its chord, past the
    // limit.
    EXPECT_FALSE(tGuidLineStraight(marked.l));
    // A segment whose anchors meet measures the control point's distance.
    Line loop{{0, 0, A}, {30, 40, C}, {0, 0, A}};
    // (30, 40) is 50 from the shared anchor, within the limit; moved to (60, 40) it is about 72
    // away.
    EXPECT_TRUE(tGuidLineStraight(loop.l));
    loop.At(1)->x = 60;
    EXPECT_FALSE(tGuidLineStraight(loop.l));
}

}  // namespace
