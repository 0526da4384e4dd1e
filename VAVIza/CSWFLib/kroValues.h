// Value types of the movie model: an RGBA colour, a colour transform with
// float multipliers and integer addends, an affine matrix with float terms
// and a translation in whole twips, and an integer rectangle. Conversions
// from float to integer truncate toward zero.
#pragma once

#include <cstdint>

class oBinStream;
class iBinStream;

// Float to integer toward zero; NaN gives 0 and values beyond the range
// saturate instead of overflowing.
int32_t kroTruncate(float v);

class kroColor {
public:
    kroColor() = default;
    kroColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) : red(r), green(g), blue(b), alpha(a) {}
    bool operator==(const kroColor& o) const = default;

    // red, green, blue, alpha: one byte each.
    void WriteToBinStream(oBinStream& s) const;
    bool ReadFromBinStream(iBinStream& s);

    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    uint8_t alpha = 255;
};

// A channel value c becomes c * multiplier + addend.
class kroCxform {
public:
    kroCxform() = default;
    // NaN multipliers are never equal.
    bool operator==(const kroCxform& o) const;
    bool operator!=(const kroCxform& o) const { return !(*this == o); }
    // This transform followed by o; addends clamped to -255..255.
    kroCxform operator*(const kroCxform& o) const;
    bool IsIdentity() const { return *this == kroCxform(); }

    // ra, ga, ba, aa as floats, then rb, gb, bb, ab as 32-bit integers.
    void WriteToBinStream(oBinStream& s) const;
    bool ReadFromBinStream(iBinStream& s);

    float aa = 1.0f;
    int32_t ab = 0;
    float ra = 1.0f;
    int32_t rb = 0;
    float ga = 1.0f;
    int32_t gb = 0;
    float ba = 1.0f;
    int32_t bb = 0;
};

class kroRect;

// (x, y) maps to (x*e11 + y*e21 + m_x, x*e12 + y*e22 + m_y).
class kroMatrix {
public:
    kroMatrix() = default;
    kroMatrix(float e11, float e22, float e12, float e21, int32_t x, int32_t y)
        : m_e11(e11), m_e22(e22), m_e12(e12), m_e21(e21), m_x(x), m_y(y) {}
    bool operator==(const kroMatrix& o) const;
    bool operator!=(const kroMatrix& o) const { return !(*this == o); }
    // This transform followed by o.
    kroMatrix operator*(const kroMatrix& o) const;
    // The inverse; the identity for a singular matrix.
    kroMatrix invert() const;
    // Translation so that (x, y) maps to `target` horizontally / vertically.
    void SetTX(long x, long y, long target);
    void SetTY(long x, long y, long target);
    // r becomes the bounds of its four mapped corners.
    void TransformRect(kroRect& r) const;

    // e11, e12, e21, e22 as floats, then x, y as 32-bit integers.
    void WriteToBinStream(oBinStream& s) const;
    bool ReadFromBinStream(iBinStream& s);

    float m_e11 = 1.0f;
    float m_e22 = 1.0f;
    float m_e12 = 0.0f;
    float m_e21 = 0.0f;
    int32_t m_x = 0;
    int32_t m_y = 0;
};

class kroRect {
public:
    kroRect() = default;
    kroRect(int l, int t, int r, int b) : left(l), top(t), right(r), bottom(b) {}
    bool operator==(const kroRect& o) const = default;

    void SetRectEmpty() { left = top = right = bottom = 0; }
    void SetRect(int l, int t, int r, int b) { left = l; top = t; right = r; bottom = b; }
    // Swaps left/right and top/bottom where they are reversed.
    void NormalizeRect();
    // Both normalise the rectangle first.
    int Width();
    int Height();

    // left, top, right, bottom as 32-bit integers.
    void WriteToBinStream(oBinStream& s) const;
    bool ReadFromBinStream(iBinStream& s);

    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};
