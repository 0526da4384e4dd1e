/*
 * Compares, floors and rounds unreduced fractions with 128-bit terms, clamping integer results to
 * int. Compare splits each value into a truncated whole part and a remainder, so the cross
 * products it needs are of remainders, which are smaller than the denominators; only on overflow
 * does it fall back to long double quotients.
 */
#include "KMCommon/libv2/v2Fraction.h"

#include <climits>

namespace v2 {

namespace {

// Saturates: a value beyond int becomes INT_MAX or INT_MIN.
int ClampToInt(Int128 v)
{
    if (v > INT_MAX)
        return INT_MAX;
    if (v < INT_MIN)
        return INT_MIN;
    return int(v);
}

}  // namespace

Fraction::Fraction(Int128 numerator, Int128 denominator) : m_num(numerator), m_den(denominator)
{
    Normalize();
}

void Fraction::Normalize()
{
    // Only the sign moves; no common factor is removed.
    if (m_den < 0) {
        m_num = -m_num;
        m_den = -m_den;
    }
}

int Fraction::Compare(const Fraction& o) const
{
    // Whole parts first: they settle most comparisons without a product.
    Int128 qa = m_num / m_den, qb = o.m_num / o.m_den;
    if (qa != qb)
        return qa < qb ? -1 : 1;
    Int128 ra = m_num % m_den, rb = o.m_num % o.m_den;
    Int128 left, right;
    // Cross products are valid because both denominators are positive. For 7/3 against 5/2 the
    // whole parts are both 2, the remainders 1 and 1, and 1*2 < 1*3 gives -1.
    if (__builtin_mul_overflow(ra, o.m_den, &left) || __builtin_mul_overflow(rb, m_den, &right)) {
        // Only terms far outside the exact coordinate range get here.
        long double fa = (long double)ra / (long double)m_den;
        long double fb = (long double)rb / (long double)o.m_den;
        return fa < fb ? -1 : (fa > fb ? 1 : 0);
    }
    return left < right ? -1 : (left > right ? 1 : 0);
}

bool Fraction::operator<(const Fraction& o) const { return Compare(o) < 0; }

bool Fraction::operator<=(const Fraction& o) const { return Compare(o) <= 0; }

int Fraction::LBound() const
{
    Int128 q = m_num / m_den;
    // Division truncates toward zero: -7/3 gives q -2 and remainder -1, so the floor becomes -3.
    if (m_num % m_den < 0)
        --q;
    return ClampToInt(q);
}

int Fraction::Round() const
{
    Int128 q = m_num / m_den, r = m_num % m_den;
    // Twice the remainder against the denominator, without doubling.
    if (r < 0) {
        // For -5/2, r is -1 and 1 >= 2 - 1, so q goes from -2 to -3. For -7/3, 1 < 3 - 1, so q
        // stays -2.
        if (-r >= m_den + r)
            --q;
    } else if (r >= m_den - r) {
        ++q;
    }
    return ClampToInt(q);
}

// Divided in long double, then narrowed to double.
Fraction::operator double() const { return double((long double)m_num / (long double)m_den); }

}  // namespace v2
