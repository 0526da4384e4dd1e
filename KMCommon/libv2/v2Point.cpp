/*
 * Distances and the midpoint of integer points, computed in widened integers so that coordinate
 * differences and sums never wrap.
 */
#include "KMCommon/libv2/v2Point.h"

#include <climits>
#include <cmath>

namespace v2 {

long long PointT<int>::Distance2(const PointT& q) const
{
    Int128 dx = Int128(x) - q.x, dy = Int128(y) - q.y;
    Int128 d2 = dx * dx + dy * dy;
    return d2 > LLONG_MAX ? LLONG_MAX : (long long)d2;
}

double PointT<int>::Distance(const PointT& q) const
{
    return std::sqrt(double(Distance2(q)));
}

PointT<int> mid_point(const PointT<int>& p, const PointT<int>& q)
{
    // Summing in 64 bits keeps INT_MAX + INT_MAX from wrapping before the halving, which truncates
    // toward zero.
    return {int(((long long)p.x + q.x) / 2), int(((long long)p.y + q.y) / 2)};
}

}  // namespace v2
