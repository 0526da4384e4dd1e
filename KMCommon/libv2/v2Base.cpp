/*
 * Defines the library's tolerance globals and its rounding and comparison helpers. Each squared
 * value is the square of its partner (40² = 1600, 60² = 3600), so change the two together.
 */
#include "KMCommon/libv2/v2Base.h"

#include <cmath>

#include "KMCommon/Geometry/QBezier.h"

double v2LinearizeError2 = 1600.0;
double v2LinearizeError = 40.0;
double v2SnapError = 60.0;
double v2SnapError2 = 3600.0;

namespace v2 {

double v2_round(double x) { return x < 0 ? std::ceil(x - 0.5) : std::floor(x + 0.5); }

bool v2_equalf(double a, double b) { return 1e-6 > std::fabs(a - b); }

bool v2_is_zerof(double x) { return v2_equalf(x, 0.0); }

int v2_to_int(double x) { return tTruncateToInt(x); }

}  // namespace v2
