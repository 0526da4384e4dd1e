// The value objects of the document model: a colour, a colour transform and
// a 2-D affine matrix. They are written inline in the body of the object that
// holds them, without type code or identity.
//
// Numeric conventions every user relies on: arithmetic in single precision;
// points map with rounding half away from zero; float-to-integer conversions
// saturate at the 32-bit range and NaN gives 0.
#pragma once

#include <cstdint>

#include "KroData/kroObj.h"
#include "KroData/kroRect.h"

namespace kroData {

// Float to a 32-bit integer toward zero, saturating; NaN gives 0.
int32_t kroTruncToInt(double v);
// Half away from zero in single precision (2.5 -> 3, -2.5 -> -3, -0.4 -> 0),
// saturating; NaN gives 0.
int32_t kroRoundToInt(float v);
// Toward positive infinity, saturating; NaN gives 0.
int32_t kroCeilToInt(double v);

class kroColor : public kroObj {
public:
    kroColor() = default;
    kroColor(unsigned char r, unsigned char g, unsigned char b, unsigned char a = 255)
        : red(r), green(g), blue(b), alpha(a)
    {
    }
    // From 0xAARRGGBB.
    explicit kroColor(long packed);
    kroColor(const kroColor&) = default;
    kroColor& operator=(const kroColor&) = default;

    // 0xAARRGGBB.
    operator long() const;
    bool operator==(const kroColor& o) const
    {
        return red == o.red && green == o.green && blue == o.blue && alpha == o.alpha;
    }

    // u8 red, green, blue, alpha.
    void WriteToBinStream(oBinStream& out) override;
    void ReadFromBinStream(iBinStream& in) override;
    int Copy(kroObj* source) override;
    kroObj* Clone() override { return new kroColor(*this); }
    uint32_t GetGObjType() override { return kroTypeColor; }

    unsigned char red = 0;
    unsigned char green = 0;
    unsigned char blue = 0;
    unsigned char alpha = 255;
};

// channel' = channel * multiplier + addition.
class kroCxform : public kroObj {
public:
    kroCxform() = default;
    kroCxform(const kroCxform&) = default;
    kroCxform& operator=(const kroCxform&) = default;

    // This transform first, `other` second. Additions are limited to
    // -255 ... 255; multipliers are not limited.
    kroCxform operator*(const kroCxform& other) const;
    // Exact float equality: a NaN field is never equal.
    bool operator==(const kroCxform& o) const;
    bool operator!=(const kroCxform& o) const { return !(*this == o); }

    // f32 red, green, blue, alpha multipliers, then i32 red, green, blue,
    // alpha additions (not the order in memory).
    void WriteToBinStream(oBinStream& out) override;
    void ReadFromBinStream(iBinStream& in) override;
    int Copy(kroObj* source) override;
    kroObj* Clone() override { return new kroCxform(*this); }
    uint32_t GetGObjType() override { return kroTypeCxform; }

    float alphaMul = 1.0f;
    int32_t alphaAdd = 0;
    float redMul = 1.0f;
    int32_t redAdd = 0;
    float greenMul = 1.0f;
    int32_t greenAdd = 0;
    float blueMul = 1.0f;
    int32_t blueAdd = 0;
};

// x' = m_e11 x + m_e21 y + m_x, y' = m_e12 x + m_e22 y + m_y (twips, y down).
class kroMatrix : public kroObj {
public:
    kroMatrix() = default;
    kroMatrix(float m11, float m22, float m12, float m21, long tx, long ty);
    kroMatrix(const kroMatrix&) = default;
    kroMatrix& operator=(const kroMatrix&) = default;

    void Transform(CPoint& p) const;
    void Transform(CPoint* points, int count) const;
    // The smallest rectangle around the four mapped corners.
    CRect Transform(const CRect& r) const;
    // This matrix first, `other` second.
    kroMatrix operator*(const kroMatrix& other) const;
    // The inverse; the identity for a singular matrix (|det| below 1e-12).
    kroMatrix invert() const;
    // Scale, rotation and skew (degrees) about (cx, cy).
    void Create(float sx, float sy, float rotation, float skew, int cx, int cy);
    void CreateRotateMatrix(int degrees, int cx, int cy);
    void CreateScaleMatrix(float sx, float sy, int cx, int cy);
    // The translation that maps (x, y) to x' horizontally / y' vertically.
    void SetTX(long x, long y, long xTo);
    void SetTY(long x, long y, long yTo);
    bool IsIdentity() const { return *this == kroMatrix(); }

    // Exact float equality: a NaN field is never equal.
    bool operator==(const kroMatrix& o) const;
    bool operator!=(const kroMatrix& o) const { return !(*this == o); }

    // f32 m_e11, m_e12, m_e21, m_e22, then i32 m_x, m_y (not the order in
    // memory).
    void WriteToBinStream(oBinStream& out) override;
    void ReadFromBinStream(iBinStream& in) override;
    int Copy(kroObj* source) override;
    kroObj* Clone() override { return new kroMatrix(*this); }
    uint32_t GetGObjType() override { return kroTypeMatrix; }

    float m_e11 = 1.0f;
    float m_e22 = 1.0f;
    float m_e12 = 0.0f;
    float m_e21 = 0.0f;
    int32_t m_x = 0;
    int32_t m_y = 0;
};

}  // namespace kroData
