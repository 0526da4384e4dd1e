/*
 * Checks that Fraction keeps a positive denominator without reducing, that equal values compare
 * equal, floor and rounding on both signs, the y-first ordering of fraction points, and exact
 * comparison of terms near 2^91. Order builds a three-way result from the strict operators.
 */
#include "KMCommon/libv2/v2Fraction.h"

#include <gtest/gtest.h>

#include "KMCommon/libv2/v2Point.h"

namespace {

using v2::Fraction;
using v2::Int128;

// -1, 0 or 1 from the two strict operators alone.
int Order(const Fraction& a, const Fraction& b)
{
    bool less = a < b, greater = a > b;
    // Both strict orders holding at once fails the test.
    EXPECT_FALSE(less && greater);
    EXPECT_EQ(a <= b, !greater);
    return less ? -1 : (greater ? 1 : 0);
}

TEST(Fraction, StoresUnreducedWithPositiveDenominator)
{
    // 3/-6 is stored as -3/6, not reduced to -1/2.
    Fraction f(3, -6);
    EXPECT_EQ(f.Numerator(), Int128(-3));
    EXPECT_EQ(f.Denominator(), Int128(6));
    EXPECT_EQ(Order(f, Fraction(-1, 2)), 0);
    EXPECT_EQ(Order(Fraction(0, 5), Fraction(0)), 0);
    EXPECT_EQ(double(Fraction(-7, 2)), -3.5);
}

TEST(Fraction, Compares)
{
    struct Case {
        Fraction a, b;
        int order;
    } cases[] = {
        {{-1, 2}, {-1, 3}, -1},
        {{1, 2}, {2, 4}, 0},
        {{7, 3}, {5, 2}, -1},
        {{-7, 3}, {-5, 2}, 1},
        {{5, 1}, {9, 2}, 1},
        {{-1, 1000000}, {0, 1}, -1},
        {{3}, {6, 2}, 0},
    };
    // Each case also runs reversed, so the order must flip sign.
    for (const Case& c : cases) {
        EXPECT_EQ(Order(c.a, c.b), c.order) << double(c.a) << " vs " << double(c.b);
        EXPECT_EQ(Order(c.b, c.a), -c.order);
    }
}

TEST(Fraction, LBoundAndRound)
{
    struct Case {
        Int128 num, den;
        int lbound, round;
    } cases[] = {
        {0, 5, 0, 0},    {-1, 2, -1, -1}, {-2, 2, -1, -1}, {5, 3, 1, 2},   {1, 2, 0, 1},
        {5, 2, 2, 3},    {-5, 2, -3, -3}, {-3, 2, -2, -2}, {7, 3, 2, 2},   {-7, 3, -3, -2},
        {10, -4, -3, -3},
    };
    for (const Case& c : cases) {
        // {10, -4} normalizes to -10/4, or -2.5: floor -3, and the half rounds away from zero to
        // -3.
        Fraction f(c.num, c.den);
        EXPECT_EQ(f.LBound(), c.lbound) << double(f);
        EXPECT_EQ(f.Round(), c.round) << double(f);
    }
}

TEST(Fraction, PointsOrderYFirst)
{
    using P = v2::PointT<Fraction>;
    // a has the smaller y, 1 against 2, so it orders first despite its larger x.
    P a(Fraction(1, 2), Fraction(1)), b(Fraction(0), Fraction(2));
    EXPECT_TRUE(a < b);
    EXPECT_FALSE(a > b);
    // Coordinates equal as values but stored differently: neither point is before the other.
    P c(Fraction(1, 2), Fraction(3)), d(Fraction(2, 4), Fraction(6, 2));
    EXPECT_FALSE(c < d);
    EXPECT_FALSE(c > d);
    P e(Fraction(1, 3), Fraction(3)), f(Fraction(1, 2), Fraction(3));
    EXPECT_TRUE(e < f);
    EXPECT_TRUE(f > e);
    P zero;
    EXPECT_EQ(zero.x.Denominator(), Int128(1));
    EXPECT_EQ(zero.y.Numerator(), Int128(0));
}

// Terms of crossings at the edge of the exact range: numerators near 2^91
// over determinants near 2^61, compared against long double quotients where
// those can tell them apart.
TEST(Fraction, WideTermsCompareExactly)
{
    // A value near 2^29 with a denominator near 2^61.
    Int128 den = (Int128(1) << 61) - 1;
    Int128 num = (Int128(1) << 90) + 12345;
    // d is a with both terms doubled and must compare equal.
    Fraction a(num, den), b(num + 1, den), c(-num, den), d(num * 2, den * 2);
    EXPECT_EQ(Order(a, b), -1);
    EXPECT_EQ(Order(c, a), -1);
    EXPECT_EQ(Order(a, d), 0);
    // Same whole part, fractional parts one unit apart in the numerator over
    // different denominators.
    Fraction e(num, den), f(num * 3 + 1, den * 3);
    // f exceeds e by 1/(3den), far below long double resolution at a value near 2^29, so only the
    // exact cross products tell them apart.
    EXPECT_EQ(Order(e, f), -1);
    // The value is positive and fits int, so the truncated long double quotient is its floor.
    EXPECT_EQ(a.LBound(), int((long double)num / (long double)den));
}

}  // namespace
