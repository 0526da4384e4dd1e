// Integer points, sizes and rectangles in which every deliverable speaks of
// positions, extents and bounds (twips in the model, pixels on the canvas).
// Header only, so the application, the transform library and the canvas share
// these exact conventions:
//   - CRect(point, size) is centred on the point with half-extents |cx|, |cy|;
//   - PtInRect is strict: a point on a side is outside;
//   - IsRectEmpty means a zero width or height; an inverted rectangle is not
//     empty, and rectangles are never normalised behind the caller's back;
//   - IntersectRect and UnionRect always answer true and never skip empty
//     inputs.
// Arithmetic wraps like 32-bit two's-complement integers.
#pragma once

#include <cstdint>

namespace kroData {

struct tagPOINT {
    int32_t x;
    int32_t y;
};

struct tagSIZE {
    int32_t cx;
    int32_t cy;
};

struct tagRECT {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

namespace detail {
// Wrapping 32-bit sums and differences, without signed overflow.
inline int32_t Add32(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }
inline int32_t Sub32(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); }
inline int32_t Neg32(int32_t a) { return Sub32(0, a); }
inline int32_t Abs32(int32_t a) { return a < 0 ? Neg32(a) : a; }
inline int32_t Mid32(int32_t a, int32_t b) { return static_cast<int32_t>((static_cast<int64_t>(a) + b) / 2); }
}  // namespace detail

class CSize : public tagSIZE {
public:
    CSize() : tagSIZE{0, 0} {}
    CSize(int cx_, int cy_) : tagSIZE{cx_, cy_} {}
    CSize(tagSIZE s) : tagSIZE(s) {}
    CSize(tagPOINT p) : tagSIZE{p.x, p.y} {}

    void SetSize(int cx_, int cy_) { cx = cx_; cy = cy_; }
    bool operator==(tagSIZE s) const { return cx == s.cx && cy == s.cy; }
    bool operator!=(tagSIZE s) const { return !(*this == s); }
    void operator+=(tagSIZE s) { cx = detail::Add32(cx, s.cx); cy = detail::Add32(cy, s.cy); }
    void operator-=(tagSIZE s) { cx = detail::Sub32(cx, s.cx); cy = detail::Sub32(cy, s.cy); }
};

class CPoint : public tagPOINT {
public:
    CPoint() : tagPOINT{0, 0} {}
    CPoint(int x_, int y_) : tagPOINT{x_, y_} {}
    CPoint(tagPOINT p) : tagPOINT(p) {}
    CPoint(tagSIZE s) : tagPOINT{s.cx, s.cy} {}

    void Offset(int dx, int dy) { x = detail::Add32(x, dx); y = detail::Add32(y, dy); }
    void Offset(tagPOINT p) { Offset(p.x, p.y); }
    void Offset(tagSIZE s) { Offset(s.cx, s.cy); }
    void SetPoint(int x_, int y_) { x = x_; y = y_; }

    bool operator==(tagPOINT p) const { return x == p.x && y == p.y; }
    bool operator!=(tagPOINT p) const { return !(*this == p); }

    void operator+=(tagSIZE s) { Offset(s); }
    void operator-=(tagSIZE s) { Offset(detail::Neg32(s.cx), detail::Neg32(s.cy)); }
    void operator+=(tagPOINT p) { Offset(p); }
    void operator-=(tagPOINT p) { Offset(detail::Neg32(p.x), detail::Neg32(p.y)); }
    CPoint operator+(tagSIZE s) const { CPoint r(*this); r += s; return r; }
    CPoint operator-(tagSIZE s) const { CPoint r(*this); r -= s; return r; }
    CPoint operator+(tagPOINT p) const { CPoint r(*this); r += p; return r; }
    CPoint operator-(tagPOINT p) const { CPoint r(*this); r -= p; return r; }
    CPoint operator-() const { return CPoint(detail::Neg32(x), detail::Neg32(y)); }
};

class CRect : public tagRECT {
public:
    CRect() : tagRECT{0, 0, 0, 0} {}
    CRect(int l, int t, int r, int b) : tagRECT{l, t, r, b} {}
    CRect(const tagRECT& r) : tagRECT(r) {}
    CRect(const tagRECT* r) : tagRECT(r ? *r : tagRECT{0, 0, 0, 0}) {}
    // Centred on p, half-extents |s.cx| and |s.cy|.
    CRect(tagPOINT p, tagSIZE s)
        : tagRECT{detail::Sub32(p.x, detail::Abs32(s.cx)), detail::Sub32(p.y, detail::Abs32(s.cy)),
                  detail::Add32(p.x, detail::Abs32(s.cx)), detail::Add32(p.y, detail::Abs32(s.cy))}
    {
    }
    // The two corners as given, not reordered.
    CRect(tagPOINT topLeft, tagPOINT bottomRight) : tagRECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y} {}

    operator tagRECT*() { return this; }
    operator const tagRECT*() const { return this; }

    int Width() const { return detail::Sub32(right, left); }
    int Height() const { return detail::Sub32(bottom, top); }
    CSize Size() const { return CSize(Width(), Height()); }
    CPoint TopLeft() const { return CPoint(left, top); }
    CPoint BottomRight() const { return CPoint(right, bottom); }
    // Each coordinate truncated toward zero: (-3, -3, 0, 0) gives (-1, -1).
    CPoint CenterPoint() const { return CPoint(detail::Mid32(left, right), detail::Mid32(top, bottom)); }
    bool IsRectEmpty() const { return left == right || top == bottom; }
    bool IsRectNull() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
    bool PtInRect(tagPOINT p) const { return left < p.x && p.x < right && top < p.y && p.y < bottom; }
    bool EqualRect(const tagRECT* r) const { return r && *this == *r; }
    bool operator==(const tagRECT& r) const
    {
        return left == r.left && top == r.top && right == r.right && bottom == r.bottom;
    }
    bool operator!=(const tagRECT& r) const { return !(*this == r); }

    void SetRect(int l, int t, int r, int b) { left = l; top = t; right = r; bottom = b; }
    void SetRect(tagPOINT topLeft, tagPOINT bottomRight) { SetRect(topLeft.x, topLeft.y, bottomRight.x, bottomRight.y); }
    void SetRectEmpty() { SetRect(0, 0, 0, 0); }
    void CopyRect(const tagRECT* source)
    {
        if (source) *static_cast<tagRECT*>(this) = *source;
    }
    CRect& operator=(const tagRECT& r)
    {
        *static_cast<tagRECT*>(this) = r;
        return *this;
    }
    void SwapLeftRight()
    {
        const int32_t t = left;
        left = right;
        right = t;
    }

    void InflateRect(int dx, int dy) { InflateRect(dx, dy, dx, dy); }
    void InflateRect(tagSIZE s) { InflateRect(s.cx, s.cy); }
    void InflateRect(int l, int t, int r, int b)
    {
        left = detail::Sub32(left, l);
        top = detail::Sub32(top, t);
        right = detail::Add32(right, r);
        bottom = detail::Add32(bottom, b);
    }
    void InflateRect(const tagRECT* r)
    {
        if (r) InflateRect(r->left, r->top, r->right, r->bottom);
    }
    void DeflateRect(int dx, int dy) { DeflateRect(dx, dy, dx, dy); }
    void DeflateRect(tagSIZE s) { DeflateRect(s.cx, s.cy); }
    void DeflateRect(int l, int t, int r, int b)
    {
        left = detail::Add32(left, l);
        top = detail::Add32(top, t);
        right = detail::Sub32(right, r);
        bottom = detail::Sub32(bottom, b);
    }
    void DeflateRect(const tagRECT* r)
    {
        if (r) DeflateRect(r->left, r->top, r->right, r->bottom);
    }
    void OffsetRect(int dx, int dy)
    {
        left = detail::Add32(left, dx);
        right = detail::Add32(right, dx);
        top = detail::Add32(top, dy);
        bottom = detail::Add32(bottom, dy);
    }
    void OffsetRect(tagSIZE s) { OffsetRect(s.cx, s.cy); }
    void OffsetRect(tagPOINT p) { OffsetRect(p.x, p.y); }
    void NormalizeRect()
    {
        if (left > right) SwapLeftRight();
        if (top > bottom) {
            const int32_t t = top;
            top = bottom;
            bottom = t;
        }
    }
    // The width and height stay.
    void MoveToX(int x)
    {
        right = detail::Add32(right, detail::Sub32(x, left));
        left = x;
    }
    void MoveToY(int y)
    {
        bottom = detail::Add32(bottom, detail::Sub32(y, top));
        top = y;
    }
    void MoveToXY(int x, int y) { MoveToX(x); MoveToY(y); }
    void MoveToXY(tagPOINT p) { MoveToXY(p.x, p.y); }

    // Disjoint inputs give an inverted rectangle; the caller tests Width()
    // and Height(). Either argument may be this rectangle.
    int IntersectRect(const tagRECT* a, const tagRECT* b)
    {
        if (!a || !b) return 0;
        const tagRECT r{a->left > b->left ? a->left : b->left, a->top > b->top ? a->top : b->top,
                        a->right < b->right ? a->right : b->right, a->bottom < b->bottom ? a->bottom : b->bottom};
        *this = r;
        return 1;
    }
    // An empty or null input is not skipped: (0, 0, 0, 0) pulls the union
    // out to the origin.
    int UnionRect(const tagRECT* a, const tagRECT* b)
    {
        if (!a || !b) return 0;
        const tagRECT r{a->left < b->left ? a->left : b->left, a->top < b->top ? a->top : b->top,
                        a->right > b->right ? a->right : b->right, a->bottom > b->bottom ? a->bottom : b->bottom};
        *this = r;
        return 1;
    }
    // Not offered: it computes nothing.
    int SubtractRect(const tagRECT*, const tagRECT*) { return 0; }

    void operator+=(const tagRECT* r) { UnionRect(this, r); }
    CRect operator+(const tagRECT* r) const
    {
        CRect u;
        u.UnionRect(this, r);
        return u;
    }

    // Operators that would only do nothing are not offered, so no code can
    // come to rely on them.
    void operator+=(tagPOINT) = delete;
    void operator+=(tagSIZE) = delete;
    void operator-=(tagPOINT) = delete;
    void operator-=(tagSIZE) = delete;
    void operator-=(const tagRECT*) = delete;
    void operator&=(const tagRECT&) = delete;
    void operator|=(const tagRECT&) = delete;
    CRect operator+(tagPOINT) const = delete;
    CRect operator+(tagSIZE) const = delete;
    CRect operator-(tagPOINT) const = delete;
    CRect operator-(tagSIZE) const = delete;
    CRect operator-(const tagRECT*) const = delete;
    CRect operator&(const tagRECT&) const = delete;
    CRect operator|(const tagRECT&) const = delete;
};

}  // namespace kroData
