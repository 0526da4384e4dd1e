// Exact rational coordinates of the crossing point of two integer lines.
#pragma once

#include "KMCommon/libv2/v2Base.h"

namespace v2 {

// Never reduced: 1/2 and 3/6 are stored as given and compare equal. The
// denominator is kept positive; a zero denominator is never built (lines are
// only intersected when their determinant is non-zero). The terms are 128-bit
// so that crossings of lines with coordinates below 2^29 are exact.
class Fraction {
public:
    Fraction() = default;
    Fraction(int v) : m_num(v), m_den(1) {}
    Fraction(Int128 numerator, Int128 denominator);

    void Normalize();

    bool operator<(const Fraction& o) const;
    bool operator<=(const Fraction& o) const;
    bool operator>(const Fraction& o) const { return !(*this <= o); }

    // Largest integer not above the value.
    int LBound() const;
    // Nearest integer, halves away from zero.
    int Round() const;
    explicit operator double() const;

    Int128 Numerator() const { return m_num; }
    Int128 Denominator() const { return m_den; }

private:
    // Sign of this minus o: -1, 0 or 1.
    int Compare(const Fraction& o) const;

    Int128 m_num = 0;
    Int128 m_den = 1;
};

}  // namespace v2
