// Points and rectangles of the planar geometry library.
#pragma once

#include <cfloat>
#include <climits>

#include "KMCommon/libv2/v2Base.h"
#include "KMCommon/libv2/v2Fraction.h"

namespace v2 {

// Points are ordered y first, then x: the event order of every sweep.
template <class T>
struct PointT {
    T x{};
    T y{};

    PointT() = default;
    PointT(const T& x_, const T& y_) : x(x_), y(y_) {}

    bool operator<(const PointT& q) const { return y < q.y || (!(q.y < y) && x < q.x); }
    bool operator>(const PointT& q) const { return q.y < y || (!(y < q.y) && q.x < x); }
    bool operator>=(const PointT& q) const { return !(*this < q); }
    bool operator<=(const PointT& q) const { return !(*this > q); }
};

// Integer point in twips. The arithmetic operators wrap like 32-bit
// integers; the distances are exact in 64 bits for coordinates below 2^29.
template <>
struct PointT<int> {
    int x = 0;
    int y = 0;

    PointT() = default;
    PointT(const int& x_, const int& y_) : x(x_), y(y_) {}

    PointT operator+(const PointT& q) const { return {int((long long)x + q.x), int((long long)y + q.y)}; }
    PointT operator-(const PointT& q) const { return {int((long long)x - q.x), int((long long)y - q.y)}; }
    PointT operator*(const int& k) const { return {int((long long)x * k), int((long long)y * k)}; }

    // (x - q.x)^2 + (y - q.y)^2; saturates at the largest 64-bit value, which
    // only points more than 2^31 apart reach.
    long long Distance2(const PointT& q) const;
    double Distance(const PointT& q) const;

    bool operator<(const PointT& q) const { return y < q.y || (y == q.y && x < q.x); }
    bool operator>(const PointT& q) const { return y > q.y || (y == q.y && x > q.x); }
    bool operator<=(const PointT& q) const { return !(*this > q); }
    bool operator>=(const PointT& q) const { return !(*this < q); }
    bool operator==(const PointT& q) const { return x == q.x && y == q.y; }
    bool operator!=(const PointT& q) const { return !(*this == q); }
};

// Truncating midpoint: mid_point((0, 0), (-1, -1)) is (0, 0).
PointT<int> mid_point(const PointT<int>& p, const PointT<int>& q);

template <class T>
struct RTrait;
template <>
struct RTrait<int> {
    static constexpr int MAX = INT_MAX;
    static constexpr int MIN = INT_MIN;
};
template <>
struct RTrait<float> {
    static constexpr float MAX = FLT_MAX;
    static constexpr float MIN = -FLT_MAX;
};

// Bounds computed by the library include their extremes; Encode and
// PtInRect treat right and bottom as outside. The empty rectangle unites
// with any rectangle to that rectangle.
template <class T>
struct RectT {
    T left = RTrait<T>::MAX;
    T top = RTrait<T>::MAX;
    T right = RTrait<T>::MIN;
    T bottom = RTrait<T>::MIN;

    RectT() = default;
    RectT(const T& l, const T& t, const T& r, const T& b) : left(l), top(t), right(r), bottom(b)
    {
        NormalizeRect();
    }
    RectT(const PointT<T>& p, const PointT<T>& q) : RectT(p.x, p.y, q.x, q.y) {}

    void SetRectEmpty() { *this = RectT(); }
    void NormalizeRect()
    {
        if (left > right) {
            T t = left;
            left = right;
            right = t;
        }
        if (top > bottom) {
            T t = top;
            top = bottom;
            bottom = t;
        }
    }
    RectT UnionRect(const RectT& r) const
    {
        RectT u;
        u.left = r.left < left ? r.left : left;
        u.top = r.top < top ? r.top : top;
        u.right = r.right > right ? r.right : right;
        u.bottom = r.bottom > bottom ? r.bottom : bottom;
        return u;
    }
    void InflateRect(const T& dx, const T& dy)
    {
        left -= dx;
        top -= dy;
        right += dx;
        bottom += dy;
    }
    bool PtInRect(const PointT<T>& p) const { return Encode(p) == 0; }
    // Outcode: 1 left of, 2 at or right of right, 4 above, 8 at or below bottom.
    int Encode(const PointT<T>& p) const
    {
        int code = 0;
        if (p.x < left)
            code += 1;
        else if (p.x >= right)
            code += 2;
        if (p.y < top)
            code += 4;
        else if (p.y >= bottom)
            code += 8;
        return code;
    }
    // Strict: rectangles that only touch do not intersect.
    bool Intersectant(const RectT& r) const
    {
        return left < r.right && right > r.left && top < r.bottom && bottom > r.top;
    }
    bool operator==(const RectT& r) const
    {
        return left == r.left && top == r.top && right == r.right && bottom == r.bottom;
    }
};

using Rect = RectT<int>;

}  // namespace v2
