// A vector shape in the SWF drawing model: fill styles, line styles and the
// ordered shape records of a DefineShape tag, a font glyph or a morph shape's
// key shape. Style changes move the pen to an absolute position; edges are
// deltas in twips; style indices are 1-based (0 = none).
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <vector>

#include "VAVIza/CSWFLib/kroObj.h"
#include "VAVIza/CSWFLib/kroStyles.h"

enum : uint32_t {
    kroRecordChange = 1,
    kroRecordStraight = 2,
    kroRecordCurved = 3,
};

class kroShapeRecord {
public:
    explicit kroShapeRecord(uint32_t type) : m_type(type) {}
    virtual ~kroShapeRecord() = default;
    kroShapeRecord(const kroShapeRecord&) = delete;
    kroShapeRecord& operator=(const kroShapeRecord&) = delete;
    virtual kroShapeRecord* Clone() const = 0;
    virtual void WriteToBinStream(oBinStream& s) const {}
    virtual bool ReadFromBinStream(iBinStream& s) { return true; }

    uint32_t m_type;
};

class kroShapeRecordChange : public kroShapeRecord {
public:
    kroShapeRecordChange() : kroShapeRecord(kroRecordChange) {}
    kroShapeRecord* Clone() const override;
    void WriteToBinStream(oBinStream& s) const override;
    bool ReadFromBinStream(iBinStream& s) override;

    uint32_t m_newStyles = 0;
    uint32_t m_hasLineStyle = 0;
    uint32_t m_hasFillStyle0 = 0;
    uint32_t m_hasFillStyle1 = 0;
    uint32_t m_hasMove = 0;
    int32_t m_moveX = 0;  // absolute, twips
    int32_t m_moveY = 0;
    uint32_t m_fillStyle0 = 0;
    uint32_t m_fillStyle1 = 0;
    uint32_t m_lineStyle = 0;
    std::vector<std::unique_ptr<kroFillStyle>> m_fillStyles;
    std::vector<std::unique_ptr<kroLineStyle>> m_lineStyles;
};

class kroShapeRecordEdgeStraight : public kroShapeRecord {
public:
    kroShapeRecordEdgeStraight(int32_t dx = 0, int32_t dy = 0) : kroShapeRecord(kroRecordStraight), m_dx(dx), m_dy(dy) {}
    kroShapeRecord* Clone() const override { return new kroShapeRecordEdgeStraight(m_dx, m_dy); }
    void WriteToBinStream(oBinStream& s) const override;
    bool ReadFromBinStream(iBinStream& s) override;

    int32_t m_dx;
    int32_t m_dy;
};

class kroShapeRecordEdgeCurved : public kroShapeRecord {
public:
    kroShapeRecordEdgeCurved(int32_t cx = 0, int32_t cy = 0, int32_t ax = 0, int32_t ay = 0)
        : kroShapeRecord(kroRecordCurved), m_controlDX(cx), m_controlDY(cy), m_anchorDX(ax), m_anchorDY(ay) {}
    kroShapeRecord* Clone() const override;
    // Anchor first, then control.
    void WriteToBinStream(oBinStream& s) const override;
    bool ReadFromBinStream(iBinStream& s) override;

    int32_t m_controlDX;  // from the pen
    int32_t m_controlDY;
    int32_t m_anchorDX;  // from the control point
    int32_t m_anchorDY;
};

class kroShape : public kroObj {
public:
    kroShape() { m_objType = kroTypeShape; }
    ~kroShape() override;

    void WriteToBinStream(oBinStream& s) const override;
    // A record type other than 1, 2 or 3 ends the records; the morph flag
    // is still read.
    bool ReadFromBinStream(iBinStream& s) override;
    // Appends clones of the styles and records to the target's.
    int Copy(kroObj* target) const override;
    kroObj* Clone() const override { return kroCloneAs<kroShape>(*this); }
    // The images of the bitmap fills, each once.
    void GetUsedObjs(std::list<kroObj*>& used) const override;

    // Null past the count.
    kroFillStyle* GetFillStyle(int i) const
    {
        return i >= 0 && static_cast<size_t>(i) < m_fillStyles.size() ? m_fillStyles[static_cast<size_t>(i)].get() : nullptr;
    }
    int GetFillStyleCount() const { return static_cast<int>(m_fillStyles.size()); }
    kroLineStyle* GetLineStyle(int i) const
    {
        return i >= 0 && static_cast<size_t>(i) < m_lineStyles.size() ? m_lineStyles[static_cast<size_t>(i)].get() : nullptr;
    }
    int GetLineStyleCount() const { return static_cast<int>(m_lineStyles.size()); }
    // The DefineShape version (1 to 4) the shape needs.
    int GetShapeType() const;
    void ClearFillStyles() { m_fillStyles.clear(); }
    void Clear();

    std::vector<std::unique_ptr<kroFillStyle>> m_fillStyles;  // SWF index n + 1 at n
    std::vector<std::unique_ptr<kroLineStyle>> m_lineStyles;
    std::vector<std::unique_ptr<kroShapeRecord>> m_records;   // no end record
    bool m_bMorphPart = false;
};
