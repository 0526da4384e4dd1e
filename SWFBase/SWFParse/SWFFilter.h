// Surface filters of PlaceObject3 tags and button records, and the colour
// matrix that converts brightness, contrast, saturation and hue.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <vector>

class CSWFFilter {
public:
    explicit CSWFFilter(uint8_t id) : m_nFilterID(id) {}
    virtual ~CSWFFilter() = default;
    // A new filter of the same class with equal fields and its own arrays.
    virtual CSWFFilter* Clone();
    // A new filter holding this filter's values minus the other's, or null
    // when the two cannot be compared.
    virtual CSWFFilter* Delta(CSWFFilter* other);

    uint8_t m_nFilterID;
};

// Colours are the file's RGBA bytes as one little-endian word (red low, alpha high).
class CSWFFilterShadow : public CSWFFilter {
public:
    CSWFFilterShadow() : CSWFFilter(0) {}
    CSWFFilter* Clone() override;
    CSWFFilter* Delta(CSWFFilter* other) override;
    uint32_t m_color = 0xFF000000;
    uint32_t m_blurX = 0x50000, m_blurY = 0x50000;
    uint32_t m_angle = 51472;
    uint32_t m_distance = 0x50000;
    uint16_t m_strength = 256;
    uint8_t m_flags = 0x21;
};

class CSWFFilterBlur : public CSWFFilter {
public:
    CSWFFilterBlur() : CSWFFilter(1) {}
    CSWFFilter* Clone() override;
    CSWFFilter* Delta(CSWFFilter* other) override;
    uint32_t m_blurX = 0x50000, m_blurY = 0x50000;
    uint8_t m_passes = 8;
};

class CSWFFilterGlow : public CSWFFilter {
public:
    CSWFFilterGlow() : CSWFFilter(2) {}
    CSWFFilter* Clone() override;
    CSWFFilter* Delta(CSWFFilter* other) override;
    uint32_t m_color = 0xFF000000;
    uint32_t m_blurX = 0x50000, m_blurY = 0x50000;
    uint16_t m_strength = 256;
    uint8_t m_flags = 0x21;
};

class CSWFFilterBevel : public CSWFFilter {
public:
    CSWFFilterBevel() : CSWFFilter(3) {}
    CSWFFilter* Clone() override;
    CSWFFilter* Delta(CSWFFilter* other) override;
    uint32_t m_color1 = 0xFFFFFFFF;
    uint32_t m_color2 = 0xFF000000;
    uint32_t m_blurX = 0x50000, m_blurY = 0x50000;
    uint32_t m_angle = 51472;
    uint32_t m_distance = 0x50000;
    uint16_t m_strength = 256;
    uint8_t m_flags = 0x21;
};

// Gradient glow (ID 4); the gradient bevel (ID 7) shares its layout.
class CSWFFilterGradientGlow : public CSWFFilter {
public:
    explicit CSWFFilterGradientGlow(unsigned char id = 4);
    CSWFFilter* Clone() override;
    CSWFFilter* Delta(CSWFFilter* other) override;
    uint8_t m_numColors = 2;
    std::vector<uint32_t> m_colors;
    std::vector<uint8_t> m_ratios;
    uint32_t m_blurX = 0x50000, m_blurY = 0x50000;
    uint32_t m_angle = 51472;
    uint32_t m_distance = 0x50000;
    uint16_t m_strength = 256;
    uint8_t m_flags = 0x21;

protected:
    CSWFFilterGradientGlow* NewSame() const;
};

class CSWFFilterGradientBevel : public CSWFFilterGradientGlow {
public:
    explicit CSWFFilterGradientBevel(unsigned char id = 7);
};

class CSWFConvolutionFilter : public CSWFFilter {
public:
    CSWFConvolutionFilter() : CSWFFilter(5) {}
    CSWFFilter* Clone() override;
    CSWFFilter* Delta(CSWFFilter*) override { return nullptr; }
    uint8_t m_matrixX = 0, m_matrixY = 0;
    std::vector<float> m_matrix;  // matrixX * matrixY values, row by row
    float m_divisor = 0, m_bias = 0;
    uint32_t m_defaultColor = 0;
    uint8_t m_flags = 0;
};

class CSWFFilterAdjustColor : public CSWFFilter {
public:
    CSWFFilterAdjustColor();
    CSWFFilter* Clone() override;
    CSWFFilter* Delta(CSWFFilter* other) override;
    float m_matrix[20];  // four rows of five
};

// Value rounded half away from zero to `digits` decimals.
float _round(float value, int digits);

// 5 x 5 colour matrix, row by row; rows 0-3 give red, green, blue, alpha.
class CColorMatrix {
public:
    CColorMatrix();
    void Reset();
    void Set5x4MatrixData(const float* values);
    void MultiplyMatrix(float (*m)[5]);
    static float CleanValue(float value, float limit);
    void AdjustBrightness(float v);
    void AdjustContrast(float v);
    void AdjustSaturation(float v);
    void AdjustHue(float v);
    // Identity, then hue, contrast, brightness, saturation.
    void AdjustColor(float brightness, float contrast, float saturation, float hue);
    void GetBCSH(float& brightness, float& contrast, float& saturation, float& hue) const;
    void PrintMatrix(std::ostringstream& out) const;

    float m_matrix[25];
};

extern const float DELTA_INDEX[101];
