/*
 * Pins down the conventions of the point, size and rectangle classes with GoogleTest. The layouts
 * must match the plain structures, operators that would do nothing must fail to compile, and the
 * geometry answers are checked against worked numbers; Is prints the actual coordinates on a
 * mismatch.
 */
#include "KroData/kroRect.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstddef>
#include <type_traits>

namespace {

using namespace kroData;

::testing::AssertionResult Is(const CRect& r, int l, int t, int rr, int b)
{
    if (r == CRect(l, t, rr, b)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom
                                         << ")";
}

TEST(KroRect, LayoutsAreThePlainStructures)
{
    // Casts between CRect and tagRECT pointers rely on these sizes and offsets: four 32-bit fields
    // with no padding, and the derived classes adding no data.
    static_assert(sizeof(tagPOINT) == 8 && sizeof(tagSIZE) == 8 && sizeof(tagRECT) == 16);
    static_assert(sizeof(CPoint) == sizeof(tagPOINT) && sizeof(CSize) == sizeof(tagSIZE) &&
                  sizeof(CRect) == sizeof(tagRECT));
    static_assert(std::is_standard_layout_v<CRect> && std::is_trivially_copyable_v<CRect>);
    static_assert(offsetof(tagRECT, left) == 0 && offsetof(tagRECT, top) == 4 && offsetof(tagRECT, right) == 8 &&
                  offsetof(tagRECT, bottom) == 12);
    CRect r(1, 2, 3, 4);
    tagRECT* raw = r;
    EXPECT_EQ(raw->bottom, 4);
}

// The operators that would do nothing are not there to be called.
template <class R, class A>
concept CanAddAssign = requires(R r, A a) { r += a; };
template <class R, class A>
concept CanSubtract = requires(R r, A a) { r - a; };
template <class R, class A>
concept CanAnd = requires(R r, A a) { r & a; };
// Each concept is false when the expression cannot be formed, as the deleted overloads ensure;
// CRect converts to a tagRECT pointer, so += with a rectangle selects the union.
static_assert(!CanAddAssign<CRect, CPoint> && !CanAddAssign<CRect, CSize>);
static_assert(!CanSubtract<CRect, CPoint> && !CanSubtract<CRect, CSize> && !CanSubtract<CRect, CRect>);
static_assert(!CanAnd<CRect, CRect>);
static_assert(CanAddAssign<CRect, CRect>);  // the union

TEST(KroRect, PtInRectIsStrict)
{
    const CRect r(10, 10, 20, 20);
    struct Case {
        CPoint p;
        bool in;
    } cases[] = {{{10, 15}, false}, {{20, 15}, false}, {{15, 10}, false}, {{15, 20}, false}, {{11, 11}, true},
                 {{19, 19}, true}};
    for (const Case& c : cases) EXPECT_EQ(r.PtInRect(c.p), c.in) << c.p.x << "," << c.p.y;
    EXPECT_FALSE(CRect(20, 20, 10, 10).PtInRect(CPoint(15, 15)));  // inverted holds nothing
}

TEST(KroRect, EmptyAndNull)
{
    EXPECT_TRUE(CRect(5, 5, 5, 9).IsRectEmpty());
    // An inverted rectangle has nonzero width and height, here -4 and 4, so it is not empty.
    EXPECT_FALSE(CRect(9, 5, 5, 9).IsRectEmpty());
    EXPECT_TRUE(CRect(3, 1, 9, 1).IsRectEmpty());
    EXPECT_TRUE(CRect().IsRectNull());
    EXPECT_FALSE(CRect(0, 0, 0, 1).IsRectNull());
    EXPECT_EQ(CRect(9, 5, 5, 9).Width(), -4);
}

TEST(KroRect, Construction)
{
    // A negative cx is taken by absolute value: half-extents 10 and 20 around (100, 100) give
    // 90..110 and 80..120.
    EXPECT_TRUE(Is(CRect(CPoint(100, 100), CSize(-10, 20)), 90, 80, 110, 120));
    EXPECT_TRUE(Is(CRect(CPoint(30, 40), CPoint(10, 20)), 30, 40, 10, 20));  // not reordered
    EXPECT_TRUE(Is(CRect(static_cast<tagRECT*>(nullptr)), 0, 0, 0, 0));
    const tagRECT raw{1, 2, 3, 4};
    EXPECT_TRUE(Is(CRect(&raw), 1, 2, 3, 4));
    EXPECT_EQ(CPoint(CSize(3, 4)), CPoint(3, 4));
    EXPECT_EQ(CSize(CPoint(3, 4)), CSize(3, 4));
}

TEST(KroRect, CenterTruncatesTowardZero)
{
    struct Case {
        CRect r;
        CPoint c;
    } cases[] = {{{-3, -3, 0, 0}, {-1, -1}}, {{1, 1, 4, 4}, {2, 2}}, {{INT_MAX, INT_MAX, INT_MAX, INT_MAX}, {INT_MAX, INT_MAX}}};
    for (const Case& c : cases) EXPECT_EQ(c.r.CenterPoint(), c.c);
}

TEST(KroRect, IntersectAndUnionNeverSkip)
{
    CRect r;
    const CRect a(0, 0, 10, 10), b(20, 20, 30, 30);
    // Disjoint boxes still answer 1: the larger left 20 and the smaller right 10 give the inverted
    // (20, 20, 10, 10).
    EXPECT_EQ(r.IntersectRect(a, b), 1);
    EXPECT_TRUE(Is(r, 20, 20, 10, 10));
    // The null rectangle is not skipped, so the union reaches back to the origin.
    EXPECT_EQ(r.UnionRect(CRect(), CRect(10, 10, 20, 20)), 1);
    EXPECT_TRUE(Is(r, 0, 0, 20, 20));
    // Either argument may be the rectangle itself.
    r = CRect(0, 0, 10, 10);
    // Passing r as an input works because the result is built in a temporary before r is
    // overwritten.
    r.IntersectRect(r, CRect(5, -5, 15, 5));
    EXPECT_TRUE(Is(r, 5, 0, 10, 5));
    r += CRect(-1, -1, 0, 0);
    EXPECT_TRUE(Is(r, -1, -1, 10, 5));
    const CRect u = r + CRect(0, 0, 20, 1);
    EXPECT_TRUE(Is(u, -1, -1, 20, 5));
    EXPECT_TRUE(Is(r, -1, -1, 10, 5));
}

TEST(KroRect, Changes)
{
    CRect r(10, 20, 0, 5);
    r.NormalizeRect();
    EXPECT_TRUE(Is(r, 0, 5, 10, 20));
    r = CRect(0, 0, 30, 40);
    r.MoveToXY(100, 200);
    EXPECT_TRUE(Is(r, 100, 200, 130, 240));
    r.InflateRect(1, 2);
    EXPECT_TRUE(Is(r, 99, 198, 131, 242));
    r.DeflateRect(1, 2);
    EXPECT_TRUE(Is(r, 100, 200, 130, 240));
    r.InflateRect(1, 2, 3, 4);
    EXPECT_TRUE(Is(r, 99, 198, 133, 244));
    r.DeflateRect(CRect(1, 2, 3, 4));
    EXPECT_TRUE(Is(r, 100, 200, 130, 240));
    r.OffsetRect(CPoint(-100, -200));
    EXPECT_TRUE(Is(r, 0, 0, 30, 40));
    r.SwapLeftRight();
    EXPECT_TRUE(Is(r, 30, 0, 0, 40));
    EXPECT_EQ(r.SubtractRect(r, r), 0);
    CPoint p(1, 2);
    p += CSize(1, 1);
    p -= CPoint(5, 5);
    EXPECT_EQ(p, CPoint(-3, -2));
    EXPECT_EQ(-p, CPoint(3, 2));
    // Arithmetic wraps like 32-bit integers instead of overflowing.
    CPoint big(INT_MAX, INT_MIN);
    // INT_MAX + 1 wraps to INT_MIN and INT_MIN - 1 to INT_MAX, through unsigned arithmetic.
    big.Offset(1, -1);
    EXPECT_EQ(big, CPoint(INT_MIN, INT_MAX));
    EXPECT_EQ(CRect(INT_MIN, 0, INT_MAX, 0).Width(), -1);
}

}  // namespace
