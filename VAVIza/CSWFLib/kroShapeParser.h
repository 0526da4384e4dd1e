// Turns the bytes of one DefineShape..DefineShape4 record, or the SHAPE of a
// font glyph, into a kroShape. Every read is bounded by the bytes given; data
// that runs out ends the parse with 0 and keeps what was read.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "VAVIza/CSWFLib/kroBitReader.h"
#include "VAVIza/CSWFLib/kroShape.h"

class kroShapeParser {
public:
    enum : int {
        kParsed = 1,       // read up to the end record
        kRanOut = 0,       // the data ended first
        kBadData = -2,     // no data, no readable header, or the tag ends past the data
        kNotAShape = -6,   // the tag code is not a DefineShape
    };

    kroShapeParser() = default;
    virtual ~kroShapeParser() = default;

    // One whole tag record (header included) at the start of data.
    int Parse(const unsigned char* data, unsigned long length, kroShape* shape);
    // Glyph SHAPE bytes: index bit counts, then records.
    int ParseFontShape(const unsigned char* data, unsigned long length, kroShape* shape);
    // The edges of a morph shape at pos: index bit counts, then records up to
    // the end record or the end of the bytes. Morph edges carry no new styles,
    // so the new-styles flag is not interpreted.
    int ParseMorphEdges(const unsigned char* data, uint32_t length, uint32_t pos, kroShape* shape);

    int ParseDefineShape(int version, kroShape* shape);
    int ParseFillStyles(int version, std::vector<std::unique_ptr<kroFillStyle>>* list);
    int ParseFillStyle(int version, unsigned char type, kroFillStyle* fill);
    int ParseLineStyles(int version, std::vector<std::unique_ptr<kroLineStyle>>* list);
    int ParseShapeRecord(int version, kroShape* shape);

    // Character ids the caller resolves before the current library (not owned).
    std::map<uint32_t, kroObj*> m_idMap;

private:
    // Byte reads start at a byte boundary.
    uint8_t Byte()
    {
        m_in.InitBits();
        return m_in.GetByte();
    }
    uint16_t Word()
    {
        m_in.InitBits();
        return m_in.GetWord();
    }
    void Color(kroColor& c, bool alpha);
    bool RanOut() const { return m_in.Failed(); }
    kroObj* FindImage(uint32_t id) const;

    kroBitReader m_in;
    uint32_t m_version = 0;
    uint32_t m_fillBits = 0;
    uint32_t m_lineBits = 0;
    bool m_morph = false;
};
