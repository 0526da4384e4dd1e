// The drawn shape of a frame ("CPicShape"): fill and line styles and the
// edges packed as variable-width edge records.
#pragma once

#include <cstdint>

#include "FLAConvert/FlaLib/FLAPageStorage.h"

class kroFillStyle;
class kroShape;
class oFLABinStream;

class CFLAShape : public CFLAEntry {
public:
    CFLAShape(kroShape* shape, bool borrowed) : CFLAEntry("CPicShape"), m_shape(shape), m_borrowed(borrowed) {}
    ~CFLAShape() override;
    CFLAShape(const CFLAShape&) = delete;
    CFLAShape& operator=(const CFLAShape&) = delete;
    int64_t Write(CFLAPageStorage& storage) override;

    kroShape* m_shape;
    bool m_borrowed;
};

// One edge record: a style part, then move, control and anchor pairs, each
// sized by its code (0 = absent).
struct CFLAShapeRecord {
    uint8_t m_flags = 0;
    uint16_t m_line = 0, m_fill0 = 0, m_fill1 = 0;
    int64_t m_moveX = 0, m_moveY = 0;
    int64_t m_controlX = 0, m_controlY = 0;
    int64_t m_anchorX = 0, m_anchorY = 0;

    // Nothing when the flags byte is 0.
    void WriteToStream(oFLABinStream& os) const;
};

// Size codes of a pair: 1, 3 or 2 (move), 4, 12 or 8 (control), 16, 48 or 32
// (anchor) for pairs within 127, within 16383 and beyond.
uint8_t FLAMoveSize(int64_t x, int64_t y);
uint8_t FLAControlSize(int64_t x, int64_t y);
uint8_t FLAAnchorSize(int64_t x, int64_t y);

// The kind-specific part of a fill style.
void FLAWriteFillStyle(CFLAPageStorage& storage, const kroFillStyle* fill);
