// Closed-form real roots of polynomials up to degree four. Coefficients are
// in ascending order (c[0] the constant term); each finder writes the roots
// it finds to s and returns their count. Non-finite coefficients give none.
#pragma once

namespace v2 {

int v2_find_quadratic_roots(const double* c, double* s);  // at most 2
int v2_find_cubic_roots(const double* c, double* s);      // at most 3
int v2_find_quartic_roots(const double* c, double* s);    // at most 4
// Real cube root; 0 for 0.
double v2_cbrt(double x);

}  // namespace v2
