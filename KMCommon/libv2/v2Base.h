// Numeric helpers and process-wide tolerances of the planar geometry library.
//
// Coordinates are signed 32-bit twips with y growing downward. Every integer
// result of the library is exact for coordinates of magnitude below 2^29
// (v2::kExactLimit): products that could leave 32 bits are taken in 64 bits,
// and products of products in 128 bits. Callers that take coordinates from
// files clamp them to that range. Beyond it nothing is undefined, but results
// stop being exact.
#pragma once

// Plain globals, read and written from one thread at a time (the thread that
// owns the document model); no lock guards them.
extern double v2LinearizeError2;  // squared flattening tolerance, twips^2; 1600
extern double v2LinearizeError;   // flattening tolerance, twips; 40
extern double v2SnapError;        // snap and hit distance, twips; 60
extern double v2SnapError2;       // its square; 3600

namespace v2 {

__extension__ typedef __int128 Int128;

inline constexpr int kExactLimit = 1 << 29;

// Halves go away from zero; the result is a double holding an integer.
double v2_round(double x);
// Absolute tolerance of 1e-6, strict.
bool v2_equalf(double a, double b);
bool v2_is_zerof(double x);
// Truncation toward zero into the int range; NaN becomes 0.
int v2_to_int(double x);

}  // namespace v2
