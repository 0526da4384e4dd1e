// Fill styles, line styles and gradients of shapes and their style change
// records, in the SWF drawing model.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "VAVIza/CSWFLib/kroValues.h"

class kroImage;
class oBinStream;
class iBinStream;

enum FILLSTYLETYPE : uint32_t {
    fillNone = 0,
    fillSolid = 1,
    fillLinearGradient = 2,
    fillRadialGradient = 3,
    fillRepeatBitmap = 4,
    fillClippedBitmap = 5,
    fillRepeatBitmapHard = 6,  // not smoothed
    fillClippedBitmapHard = 7,
};

class kroGradientRecord {
public:
    kroGradientRecord() = default;
    kroGradientRecord(uint8_t ratio, const kroColor& color) : m_ratio(ratio), m_color(color) {}
    virtual ~kroGradientRecord() = default;
    kroGradientRecord* Clone() const { return new kroGradientRecord(m_ratio, m_color); }
    // Colour, then the ratio byte.
    virtual void WriteToBinStream(oBinStream& s) const;
    virtual bool ReadFromBinStream(iBinStream& s);

    uint8_t m_ratio = 0;
    kroColor m_color;
};

class kroGradient {
public:
    kroGradient() = default;
    virtual ~kroGradient() = default;
    kroGradient(const kroGradient&) = delete;
    kroGradient& operator=(const kroGradient&) = delete;

    void AddGradRecord(kroGradientRecord* record);
    bool HasAlpha() const;
    kroGradient* Clone() const;
    // The same record objects in the same order, equal matrices and modes.
    bool operator==(const kroGradient& o) const;
    // Record count, records, matrix (the modes and the focal point are not streamed).
    virtual void WriteToBinStream(oBinStream& s) const;
    virtual bool ReadFromBinStream(iBinStream& s);

    std::vector<std::unique_ptr<kroGradientRecord>> m_records;
    kroMatrix m_matrix;
    uint8_t m_spreadMode = 0;
    uint8_t m_interpolationMode = 0;
    uint32_t m_focalPoint = 0;  // raw 16-bit 8.8 value
};

class kroFillStyle {
public:
    kroFillStyle() = default;
    explicit kroFillStyle(FILLSTYLETYPE type) : m_type(type) {}
    // A deep copy (its own gradient); the image reference is shared.
    kroFillStyle(const kroFillStyle& o);
    kroFillStyle& operator=(const kroFillStyle&) = delete;
    virtual ~kroFillStyle();

    bool IsGradient() const { return m_type == fillLinearGradient || m_type == fillRadialGradient; }
    bool IsBitmap() const { return m_type >= fillRepeatBitmap && m_type <= fillClippedBitmapHard; }
    bool HasAlpha() const;
    // Type 0, no gradient, no image.
    void Clean();
    kroFillStyle* Clone() const;
    bool operator==(const kroFillStyle& o) const;
    // int type; solid: colour; gradient: matrix and gradient; bitmap: matrix
    // and the image's u16 id (0xFFFF for none).
    virtual void WriteToBinStream(oBinStream& s) const;
    // A bitmap whose image is not in the current library becomes a solid fill.
    virtual bool ReadFromBinStream(iBinStream& s);

    FILLSTYLETYPE m_type = fillNone;
    uint8_t m_swfType = 0;  // the tag's fill type byte (parser only)
    kroColor m_color;
    std::unique_ptr<kroGradient> m_gradient;  // gradient fills only
    kroMatrix m_gradientMatrix;
    kroImage* m_image = nullptr;  // not owned
    kroMatrix m_bitmapMatrix;
};

class kroLineStyle {
public:
    kroLineStyle() = default;
    virtual ~kroLineStyle();
    kroLineStyle(const kroLineStyle&) = delete;
    kroLineStyle& operator=(const kroLineStyle&) = delete;

    bool HasAlpha() const { return m_color.alpha < 255; }
    kroLineStyle* Clone() const;
    bool operator==(const kroLineStyle& o) const;
    // Colour and width only.
    virtual void WriteToBinStream(oBinStream& s) const;
    virtual bool ReadFromBinStream(iBinStream& s);

    uint32_t m_width = 0;
    kroColor m_color;
    uint8_t m_cap = 1;   // SWF codes: 0 round, 1 none, 2 square
    uint8_t m_join = 1;  // 0 round, 1 bevel, 2 miter
    uint16_t m_miterLimit = 768;
    std::unique_ptr<kroFillStyle> m_fillStyle;
    uint8_t m_pixelHinting = 0;
    uint8_t m_scaleFlags = 0;  // bit 0 no vertical, bit 1 no horizontal scaling
};
