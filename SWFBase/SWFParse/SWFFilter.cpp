#include "SWFBase/SWFParse/SWFFilter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>

const float DELTA_INDEX[101] = {
    0,    0.01f, 0.02f, 0.04f, 0.05f, 0.06f, 0.07f, 0.08f, 0.1f,  0.11f, 0.12f, 0.14f, 0.15f,
    0.16f, 0.17f, 0.18f, 0.2f, 0.21f, 0.22f, 0.24f, 0.25f, 0.27f, 0.28f, 0.3f,  0.32f, 0.34f,
    0.36f, 0.38f, 0.4f, 0.42f, 0.44f, 0.46f, 0.48f, 0.5f,  0.53f, 0.56f, 0.59f, 0.62f, 0.65f,
    0.68f, 0.71f, 0.74f, 0.77f, 0.8f, 0.83f, 0.86f, 0.89f, 0.92f, 0.95f, 0.98f, 1,     1.06f,
    1.12f, 1.18f, 1.24f, 1.3f, 1.36f, 1.42f, 1.48f, 1.54f, 1.6f,  1.66f, 1.72f, 1.78f, 1.84f,
    1.9f,  1.96f, 2,    2.12f, 2.25f, 2.37f, 2.5f,  2.62f, 2.75f, 2.87f, 3,     3.2f,  3.4f,
    3.6f,  3.8f,  4,    4.3f, 4.7f,  4.9f,  5,     5.5f,  6,     6.5f,  6.8f,  7,     7.3f,
    7.5f,  7.8f,  8,    8.4f, 8.7f,  9,     9.4f,  9.6f,  9.8f,  10,
};

namespace {

// Byte-wise difference of two colour words; each byte wraps on its own.
uint32_t ColorDelta(uint32_t p, uint32_t q)
{
    uint32_t r = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        uint32_t b = (((p >> shift) & 0xFF) - ((q >> shift) & 0xFF)) & 0xFF;
        r |= b << shift;
    }
    return r;
}

}  // namespace

CSWFFilter* CSWFFilter::Clone()
{
    return new CSWFFilter(m_nFilterID);
}

CSWFFilter* CSWFFilter::Delta(CSWFFilter* other)
{
    if (!other || other->m_nFilterID != m_nFilterID)
        return nullptr;
    return new CSWFFilter(m_nFilterID);
}

CSWFFilter* CSWFFilterShadow::Clone()
{
    return new CSWFFilterShadow(*this);
}

CSWFFilter* CSWFFilterShadow::Delta(CSWFFilter* other)
{
    auto* o = dynamic_cast<CSWFFilterShadow*>(other);
    if (!o || o->m_nFilterID != m_nFilterID || o->m_flags != m_flags)
        return nullptr;
    auto* d = new CSWFFilterShadow();
    d->m_color = ColorDelta(m_color, o->m_color);
    d->m_blurX = m_blurX - o->m_blurX;
    d->m_blurY = m_blurY - o->m_blurY;
    d->m_angle = m_angle - o->m_angle;
    d->m_distance = m_distance - o->m_distance;
    d->m_strength = static_cast<uint16_t>(m_strength - o->m_strength);
    return d;
}

CSWFFilter* CSWFFilterBlur::Clone()
{
    return new CSWFFilterBlur(*this);
}

CSWFFilter* CSWFFilterBlur::Delta(CSWFFilter* other)
{
    auto* o = dynamic_cast<CSWFFilterBlur*>(other);
    if (!o || o->m_nFilterID != m_nFilterID || o->m_passes != m_passes)
        return nullptr;
    auto* d = new CSWFFilterBlur();
    d->m_blurX = m_blurX - o->m_blurX;
    d->m_blurY = m_blurY - o->m_blurY;
    return d;
}

CSWFFilter* CSWFFilterGlow::Clone()
{
    return new CSWFFilterGlow(*this);
}

CSWFFilter* CSWFFilterGlow::Delta(CSWFFilter* other)
{
    auto* o = dynamic_cast<CSWFFilterGlow*>(other);
    if (!o || o->m_nFilterID != m_nFilterID || o->m_flags != m_flags)
        return nullptr;
    auto* d = new CSWFFilterGlow();
    d->m_color = ColorDelta(m_color, o->m_color);
    d->m_blurX = m_blurX - o->m_blurX;
    d->m_blurY = m_blurY - o->m_blurY;
    d->m_strength = static_cast<uint16_t>(m_strength - o->m_strength);
    return d;
}

CSWFFilter* CSWFFilterBevel::Clone()
{
    return new CSWFFilterBevel(*this);
}

CSWFFilter* CSWFFilterBevel::Delta(CSWFFilter* other)
{
    auto* o = dynamic_cast<CSWFFilterBevel*>(other);
    if (!o || o->m_nFilterID != m_nFilterID || o->m_flags != m_flags)
        return nullptr;
    auto* d = new CSWFFilterBevel();
    d->m_color1 = ColorDelta(m_color1, o->m_color1);
    d->m_color2 = ColorDelta(m_color2, o->m_color2);
    d->m_blurX = m_blurX - o->m_blurX;
    d->m_blurY = m_blurY - o->m_blurY;
    d->m_angle = m_angle - o->m_angle;
    d->m_distance = m_distance - o->m_distance;
    d->m_strength = static_cast<uint16_t>(m_strength - o->m_strength);
    return d;
}

CSWFFilterGradientGlow::CSWFFilterGradientGlow(unsigned char id)
    : CSWFFilter(id), m_colors{0x00FFFFFF, 0xFF000000}, m_ratios{0, 255}
{
}

CSWFFilterGradientBevel::CSWFFilterGradientBevel(unsigned char id) : CSWFFilterGradientGlow(id)
{
    m_numColors = 3;
    m_colors = {0xFFFFFFFF, 0x000000FF, 0xFF000000};
    m_ratios = {0, 128, 255};
    m_flags = 0xA1;
}

CSWFFilterGradientGlow* CSWFFilterGradientGlow::NewSame() const
{
    if (dynamic_cast<const CSWFFilterGradientBevel*>(this))
        return new CSWFFilterGradientBevel(m_nFilterID);
    return new CSWFFilterGradientGlow(m_nFilterID);
}

CSWFFilter* CSWFFilterGradientGlow::Clone()
{
    CSWFFilterGradientGlow* c = NewSame();
    c->m_numColors = m_numColors;
    c->m_colors = m_colors;
    c->m_ratios = m_ratios;
    c->m_blurX = m_blurX;
    c->m_blurY = m_blurY;
    c->m_angle = m_angle;
    c->m_distance = m_distance;
    c->m_strength = m_strength;
    c->m_flags = m_flags;
    return c;
}

CSWFFilter* CSWFFilterGradientGlow::Delta(CSWFFilter* other)
{
    auto* o = dynamic_cast<CSWFFilterGradientGlow*>(other);
    if (!o || o->m_nFilterID != m_nFilterID || o->m_flags != m_flags ||
        o->m_numColors != m_numColors)
        return nullptr;
    CSWFFilterGradientGlow* d = NewSame();
    size_t n = std::min({static_cast<size_t>(m_numColors), m_colors.size(), m_ratios.size(),
                         o->m_colors.size(), o->m_ratios.size()});
    d->m_numColors = static_cast<uint8_t>(n);
    d->m_colors.assign(n, 0);
    d->m_ratios.assign(n, 0);
    for (size_t i = 0; i < n; ++i) {
        d->m_colors[i] = ColorDelta(m_colors[i], o->m_colors[i]);
        d->m_ratios[i] = static_cast<uint8_t>(m_ratios[i] - o->m_ratios[i]);
    }
    d->m_blurX = m_blurX - o->m_blurX;
    d->m_blurY = m_blurY - o->m_blurY;
    d->m_angle = m_angle - o->m_angle;
    d->m_distance = m_distance - o->m_distance;
    d->m_strength = static_cast<uint16_t>(m_strength - o->m_strength);
    return d;
}

CSWFFilter* CSWFConvolutionFilter::Clone()
{
    return new CSWFConvolutionFilter(*this);
}

CSWFFilterAdjustColor::CSWFFilterAdjustColor() : CSWFFilter(6)
{
    std::fill(std::begin(m_matrix), std::end(m_matrix), 0.0f);
    for (int r = 0; r < 4; ++r)
        m_matrix[r * 5 + r] = 1.0f;
}

CSWFFilter* CSWFFilterAdjustColor::Clone()
{
    return new CSWFFilterAdjustColor(*this);
}

CSWFFilter* CSWFFilterAdjustColor::Delta(CSWFFilter* other)
{
    auto* o = dynamic_cast<CSWFFilterAdjustColor*>(other);
    if (!o || o->m_nFilterID != m_nFilterID)
        return nullptr;
    CColorMatrix a, b;
    a.Set5x4MatrixData(m_matrix);
    b.Set5x4MatrixData(o->m_matrix);
    float b1, c1, s1, h1, b2, c2, s2, h2;
    a.GetBCSH(b1, c1, s1, h1);
    b.GetBCSH(b2, c2, s2, h2);
    CColorMatrix m;
    m.AdjustColor(b1 - b2, c1 - c2, s1 - s2, h1 - h2);
    auto* d = new CSWFFilterAdjustColor();
    std::copy(m.m_matrix, m.m_matrix + 20, d->m_matrix);
    return d;
}

// ------------------------------------------------------------ CColorMatrix

float _round(float value, int digits)
{
    int p = 1;
    for (int i = 0; i < digits; ++i)
        p *= 10;
    float x = value * p + (value > 0 ? 0.5f : -0.5f);
    // The integer part is taken as 32 bits; keep it inside that range.
    x = std::clamp(x, -2147483520.0f, 2147483520.0f);
    return static_cast<float>(static_cast<int32_t>(x)) / p;
}

CColorMatrix::CColorMatrix()
{
    Reset();
}

void CColorMatrix::Reset()
{
    std::fill(std::begin(m_matrix), std::end(m_matrix), 0.0f);
    for (int i = 0; i < 5; ++i)
        m_matrix[i * 5 + i] = 1.0f;
}

void CColorMatrix::Set5x4MatrixData(const float* values)
{
    std::copy(values, values + 20, m_matrix);
    const float last[5] = {0, 0, 0, 0, 1};
    std::copy(last, last + 5, m_matrix + 20);
}

void CColorMatrix::MultiplyMatrix(float (*m)[5])
{
    float result[25];
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 5; ++c) {
            float sum = 0;
            for (int k = 0; k < 5; ++k)
                sum += m_matrix[r * 5 + k] * m[k][c];
            result[r * 5 + c] = sum;
        }
    std::copy(result, result + 25, m_matrix);
}

float CColorMatrix::CleanValue(float value, float limit)
{
    return std::min(limit, std::max(-limit, value));
}

void CColorMatrix::AdjustBrightness(float v)
{
    v = CleanValue(v, 100);
    if (std::fabs(v) < 1e-6f)
        return;
    float m[5][5] = {{1, 0, 0, 0, v}, {0, 1, 0, 0, v}, {0, 0, 1, 0, v}, {0, 0, 0, 1, 0},
                     {0, 0, 0, 0, 1}};
    MultiplyMatrix(m);
}

void CColorMatrix::AdjustContrast(float v)
{
    v = CleanValue(v, 100);
    if (std::fabs(v) < 1e-6f)
        return;
    float x;
    if (v < 0) {
        x = v / 100;
    } else {
        int i = static_cast<int>(v);
        float f = v - i;
        if (f < 1e-6f || i >= 100)
            x = DELTA_INDEX[i];
        else
            x = DELTA_INDEX[i] * (1 - f) + DELTA_INDEX[i + 1] * f;
    }
    x = x * 127 + 127;
    float d = x / 127, o = (127 - x) * 0.5f;
    float m[5][5] = {{d, 0, 0, 0, o}, {0, d, 0, 0, o}, {0, 0, d, 0, o}, {0, 0, 0, 1, 0},
                     {0, 0, 0, 0, 1}};
    MultiplyMatrix(m);
}

void CColorMatrix::AdjustSaturation(float v)
{
    v = CleanValue(v, 100);
    if (std::fabs(v) < 1e-6f)
        return;
    float x = 1 + (v > 0 ? 3 * v : v) / 100;
    float i = 1 - x;
    const float r = 0.3086f, g = 0.6094f, b = 0.082f;
    float m[5][5] = {{r * i + x, g * i, b * i, 0, 0},
                     {r * i, g * i + x, b * i, 0, 0},
                     {r * i, g * i, b * i + x, 0, 0},
                     {0, 0, 0, 1, 0},
                     {0, 0, 0, 0, 1}};
    MultiplyMatrix(m);
}

void CColorMatrix::AdjustHue(float v)
{
    v = CleanValue(v, 180);
    float a = v / 180 * 3.1415927f;
    if (std::fabs(a) < 1e-6f)
        return;
    float c = std::cos(a), s = std::sin(a);
    float m[5][5] = {
        {0.213f + 0.787f * c - 0.213f * s, 0.715f - 0.715f * c - 0.715f * s,
         0.072f - 0.072f * c + 0.928f * s, 0, 0},
        {0.213f - 0.213f * c + 0.143f * s, 0.715f + 0.285f * c + 0.140f * s,
         0.072f - 0.072f * c - 0.283f * s, 0, 0},
        {0.213f - 0.213f * c - 0.787f * s, 0.715f - 0.715f * c + 0.715f * s,
         0.072f + 0.928f * c + 0.072f * s, 0, 0},
        {0, 0, 0, 1, 0},
        {0, 0, 0, 0, 1}};
    MultiplyMatrix(m);
}

void CColorMatrix::AdjustColor(float brightness, float contrast, float saturation, float hue)
{
    Reset();
    AdjustHue(hue);
    AdjustContrast(contrast);
    AdjustBrightness(brightness);
    AdjustSaturation(saturation);
}

void CColorMatrix::GetBCSH(float& brightness, float& contrast, float& saturation,
                           float& hue) const
{
    auto M = [this](int r, int c) { return m_matrix[r * 5 + c]; };
    float s = 127 * (M(0, 0) + M(0, 1) + M(0, 2));
    if (std::fabs(s) < 1e-5f) {
        brightness = 0;
        contrast = -100;
        saturation = 0;
        hue = 0;
        return;
    }
    brightness = ((127 - s) * (-0.5f) + M(0, 4)) * 127 / s;
    if (s < 127) {
        contrast = (s - 127) * 100 / 127;
    } else {
        float q = (s - 127) / 127;
        contrast = 0;
        bool found = false;
        for (int k = 1; k <= 100; ++k)
            if (std::fabs(q - DELTA_INDEX[k]) < 1e-5f) {
                contrast = static_cast<float>(k);
                found = true;
                break;
            }
        // Beyond the table's last entry the contrast is at its limit.
        if (!found && q > DELTA_INDEX[100])
            contrast = 100;
        else if (!found)
            for (int k = 1; k <= 100; ++k)
                if (DELTA_INDEX[k] > q) {
                    contrast = (k - 1) + (q - DELTA_INDEX[k - 1]) /
                                             (DELTA_INDEX[k] - DELTA_INDEX[k - 1]);
                    break;
                }
    }
    float t = 127 / s;
    float p = M(0, 2) * t - 0.082f, a = M(0, 0) * t - 0.3086f;
    float g = M(2, 0) * t - 0.3086f, k = M(2, 2) * t - 0.082f;
    float f = 0;
    hue = 0;
    if (!(std::fabs(p) < 1e-5f && std::fabs(a) < 1e-5f && std::fabs(g) < 1e-5f &&
          std::fabs(k) < 1e-5f)) {
        float u1 = g - 0.213f * g + 0.213f * a;
        float u2 = 0.072f * p - k + 0.072f * k;
        float u3 = a - 0.213f * g - 0.213f * a;
        float u4 = 0.072f * k + (p - 0.072f * p);
        float u5 = 0.3086f * (g - a) + 0.213f * (a - g);
        float u6 = 0.082f * (p - k) + 0.072f * (k - p);
        float x = (u3 * u6 - u2 * u5) / (u4 * u3 - u2 * u1);
        float y = (u6 * u1 - u5 * u4) / (u2 * u1 - u4 * u3);
        double angle = (std::fabs(1 + x) < 1e-5f && std::fabs(y) < 1e-5f)
                           ? std::atan2(static_cast<double>(-y), static_cast<double>(x))
                           : std::atan2(static_cast<double>(y), static_cast<double>(x));
        hue = static_cast<float>(angle * 180 / 3.1415927410125732);
        f = a / (0.787f * x - 0.09560001f - 0.213f * y);
    }
    if (std::fabs(f) < 1e-5f)
        saturation = -100;
    else
        saturation = f >= 1 ? (f - 1) * 100 / 3 : (f - 1) * 100;
    float* values[4] = {&brightness, &contrast, &saturation, &hue};
    for (float* v : values) {
        if (!std::isfinite(*v))
            *v = 0;
        *v = _round(*v, 3);
        if (std::fabs(*v) < 0.0001f)
            *v = 0;
    }
}

void CColorMatrix::PrintMatrix(std::ostringstream& out) const
{
    char line[256];
    for (int r = 0; r < 4; ++r) {
        const float* row = m_matrix + r * 5;
        snprintf(line, sizeof line, "%f, %f, %f, %f, %f\r\n", row[0], row[1], row[2], row[3],
                 row[4]);
        out << line;
    }
}
