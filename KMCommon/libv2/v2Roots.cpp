/*
 * Closed-form real root finders for polynomials of degree two to four. Each degree divides by its
 * leading coefficient, shifts out the next term to get a depressed form, and falls back to the
 * lower degree when the leading coefficient is near zero. The quartic takes one root of a
 * resolvent cubic and splits into two quadratics. Every finder rejects non-finite coefficients up
 * front and, at the end, compacts s so that the returned count covers only finite roots.
 */
#include "KMCommon/libv2/v2Roots.h"

#include <cmath>

#include "KMCommon/libv2/v2Base.h"

namespace v2 {

namespace {

bool AllFinite(const double* c, int n)
{
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(c[i]))
            return false;
    return true;
}

// Coefficients far apart in magnitude can overflow on the way; such roots
// are dropped rather than handed on.
int KeepFinite(double* s, int n)
{
    // Compacts in place and keeps the order of the roots that survive.
    int kept = 0;
    for (int i = 0; i < n; ++i)
        if (std::isfinite(s[i]))
            s[kept++] = s[i];
    return kept;
}

// Near-zero becomes 0, a positive value its square root; false for a
// negative value, which ends the quartic's search.
bool SquareRootOrZero(double& v)
{
    if (v2_is_zerof(v))
        v = 0;
    else if (v > 0)
        v = std::sqrt(v);
    else
        return false;
    return true;
}

}  // namespace

double v2_cbrt(double x)
{
    // std::pow gives NaN for a negative base with a fractional exponent, so the sign is taken out
    // and put back.
    if (x > 0)
        return std::pow(x, 1.0 / 3.0);
    if (x < 0)
        return -std::pow(-x, 1.0 / 3.0);
    return 0;
}

int v2_find_quadratic_roots(const double* c, double* s)
{
    if (!AllFinite(c, 3))
        return 0;
    // A near-zero leading term leaves the linear c[1] x + c[0]; if c[1] is near zero as well, no
    // root is reported.
    if (v2_is_zerof(c[2])) {
        if (v2_is_zerof(c[1]))
            return 0;
        s[0] = -c[0] / c[1];
        return KeepFinite(s, 1);
    }
    // The roots are -p ± sqrt(p² - c0/c2). For x² - 3x + 2 this gives p = -1.5 and d = 0.25, so
    // the roots are 2 and 1.
    double p = c[1] / (2 * c[2]);
    double d = p * p - c[0] / c[2];
    if (v2_is_zerof(d)) {
        s[0] = -p;
        return KeepFinite(s, 1);
    }
    if (d < 0)
        return 0;
    double root = std::sqrt(d);
    s[0] = root - p;
    s[1] = -root - p;
    return KeepFinite(s, 2);
}

// Cardano's method, with the trigonometric form for three real roots.
int v2_find_cubic_roots(const double* c, double* s)
{
    if (!AllFinite(c, 4))
        return 0;
    if (v2_is_zerof(c[3]))
        return v2_find_quadratic_roots(c, s);
    double a = c[2] / c[3], b = c[1] / c[3], k = c[0] / c[3];
    double sqA = a * a;
    double p = (-0.3333333333333333 * sqA + b) * 0.3333333333333333;
    double q = (0.07407407407407407 * a * sqA - 0.3333333333333333 * a * b + k) * 0.5;
    double cbP = p * p * p;
    // The sign of d picks the case: near zero gives a repeated root, negative gives three real
    // roots, and positive gives one.
    double d = q * q + cbP;
    int n;
    if (v2_is_zerof(d)) {
        if (v2_is_zerof(q)) {
            s[0] = 0;
            n = 1;
        } else {
            double u = v2_cbrt(-q);
            s[0] = 2 * u;
            s[1] = -u;
            n = 2;
        }
    } else if (d < 0) {
        // Rounding can carry the cosine a hair past 1; acos would give NaN.
        double cosine = -q / std::sqrt(-cbP);
        cosine = cosine > 1 ? 1 : (cosine < -1 ? -1 : cosine);
        double phi = std::acos(cosine) / 3;
        double t = 2 * std::sqrt(-p);
        s[0] = t * std::cos(phi);
        s[1] = -t * std::cos(phi + 1.0471975511965976);
        s[2] = -t * std::cos(phi - 1.0471975511965976);
        n = 3;
    } else {
        double root = std::sqrt(d);
        s[0] = v2_cbrt(root - q) - v2_cbrt(root + q);
        n = 1;
    }
    // Moves the depressed roots back. For x³ - 6x² + 11x - 6, a = -6, so the shift is -2 and the
    // depressed roots 1, 0, -1 become 3, 2, 1.
    double shift = a / 3;
    for (int i = 0; i < n; ++i)
        s[i] -= shift;
    return KeepFinite(s, n);
}

// Ferrari's method through a resolvent cubic.
int v2_find_quartic_roots(const double* c, double* s)
{
    if (!AllFinite(c, 5))
        return 0;
    if (v2_is_zerof(c[4]))
        return v2_find_cubic_roots(c, s);
    double a = c[3] / c[4], b = c[2] / c[4], k = c[1] / c[4], e = c[0] / c[4];
    double sqA = a * a;
    double p = -0.375 * sqA + b;
    double q = 0.125 * sqA * a - 0.5 * a * b + k;
    double r = -0.01171875 * sqA * sqA + 0.0625 * sqA * b - 0.25 * a * k + e;
    int n;
    // With r near zero, the depressed quartic t⁴ + p t² + q t is t times the cubic t³ + p t + q,
    // so 0 is added to that cubic's roots.
    if (v2_is_zerof(r)) {
        double cubic[4] = {q, p, 0, 1};
        n = v2_find_cubic_roots(cubic, s);
        s[n++] = 0;
    } else {
        double resolvent[4] = {0.5 * r * p - 0.125 * q * q, -r, -0.5 * p, 1};
        if (v2_find_cubic_roots(resolvent, s) == 0)
            return 0;
        // Only the first root of the resolvent is used. It gives u = sqrt(z² - r) and v = sqrt(2z
        // - p) for the factors t² ± v t + (z ∓ u).
        double z = s[0];
        double u = z * z - r, v = 2 * z - p;
        // If either radicand is negative, the quartic reports no roots at all.
        if (!SquareRootOrZero(u) || !SquareRootOrZero(v))
            return 0;
        // The sign of v in each factor follows the sign of q.
        double first[3] = {z - u, q < 0 ? -v : v, 1};
        double second[3] = {z + u, q < 0 ? v : -v, 1};
        n = v2_find_quadratic_roots(first, s);
        // The second quadratic writes after the first one's roots, so s needs room for four.
        n += v2_find_quadratic_roots(second, s + n);
    }
    double shift = a / 4;
    for (int i = 0; i < n; ++i)
        s[i] -= shift;
    return KeepFinite(s, n);
}

}  // namespace v2
