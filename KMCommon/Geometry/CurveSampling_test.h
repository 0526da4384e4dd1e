// Distances measured in the tests of curve code, independently of it.
#pragma once

#include <cmath>

// Distance from (x, y) to the segment (ax, ay)-(bx, by).
inline double DistanceToSegment(double x, double y, double ax, double ay, double bx, double by)
{
    double dx = bx - ax, dy = by - ay;
    double len2 = dx * dx + dy * dy;
    double f = len2 > 0 ? ((x - ax) * dx + (y - ay) * dy) / len2 : 0;
    f = std::fmax(0, std::fmin(1, f));
    return std::hypot(x - (ax + f * dx), y - (ay + f * dy));
}
