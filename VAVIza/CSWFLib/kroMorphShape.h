// A morph shape (DefineMorphShape, DefineMorphShape2): a start shape and an
// end shape with parallel styles, from which the player interpolates. The
// raw bytes are the tag body after the character id; they are written back
// as they are, after UpdateMorphShapeData has renumbered their bitmap ids.
#pragma once

#include <memory>

#include "VAVIza/CSWFLib/kroShape.h"

class kroMorphShape : public kroObj {
public:
    kroMorphShape();
    ~kroMorphShape() override;

    // The object part, then the start and the end shape (the version is not streamed).
    void WriteToBinStream(oBinStream& s) const override;
    bool ReadFromBinStream(iBinStream& s) override;
    // Appends the shapes' styles and records to the target's.
    int Copy(kroObj* target) const override;
    kroObj* Clone() const override;
    // The images of the start shape's bitmap fills.
    void GetUsedObjs(std::list<kroObj*>& used) const override;

    // 1 after the end record of the end edges; 0 when the bytes end first
    // or the end-edges offset lies outside them (what was read stays).
    int ParseMorphShape();
    // Writes the current ids of the bitmap fills' images into the raw bytes.
    // The walk reads exactly as the parser does; when it fails the bytes
    // stay untouched (false).
    bool UpdateMorphShapeData();

    uint8_t m_version = 1;  // 1 DefineMorphShape, 2 DefineMorphShape2
    std::unique_ptr<kroShape> m_startShape;
    std::unique_ptr<kroShape> m_endShape;

private:
    uint8_t Byte();
    uint16_t Word();
    // Start bounds to the fill style count; false when the bytes end first.
    bool ReadHeader(uint32_t& endEdges, uint32_t& fillCount);
    bool ParseFillStyle(uint8_t type, kroFillStyle* start, kroFillStyle* end);
    bool ParseLineStyle(kroLineStyle* start, kroLineStyle* end);
};
