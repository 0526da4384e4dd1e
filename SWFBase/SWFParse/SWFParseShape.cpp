// Shape and morph-shape tags: nodes with bounds and the bitmaps their fills
// use. The geometry is read again later by whoever converts the shape.
#include <algorithm>

#include "SWFBase/SWFParse/SWFParse.h"
#include "SWFBase/SWFParse/SWFTag.h"
#include "SWFBase/SWFSDK/SWFTagCodes.h"

namespace {

// Only a position strictly beyond m_nTagEnd counts as past the end. Sitting exactly on it is still
// inside.
bool PastEnd(const CSWFBaseParse& p)
{
    return p.m_nPos > p.m_nTagEnd;
}

// A count byte of 0xFF is an escape: the real count follows as a word. A byte 3 gives 3, while
// 0xFF followed by the word 300 gives 300.
unsigned CountWithEscape(CSWFBaseParse& p)
{
    unsigned n = p.GetByte();
    return n == 0xFF ? p.GetWord() : n;
}

}  // namespace

void CSWFParse::AddBitmapDependency(CSWFTag* tag, unsigned short bitmapID)
{
    // A bitmap ID of 0 records no dependency at all.
    if (!tag || bitmapID == 0)
        return;
    // The used ID is recorded even when no bitmap node exists for it.
    tag->AddUsedID(bitmapID);
    CSWFTag* bitmap = m_pRootTag->FindTag(bitmapID, true);
    // A missing bitmap, the root, or the tag itself gets no back link and is not nested.
    if (!bitmap || bitmap == m_pRootTag || bitmap == tag)
        return;
    bitmap->AddUserID(tag->m_tagPair.id);
    // The check keeps the same bitmap node from being nested twice under one tag when several
    // fills use it.
    if (!tag->FindTag(bitmapID, false))
        tag->AddTag(bitmap);
}

void CSWFParse::ParseDefineShape(char* indent, unsigned char version)
{
    // The table is indexed by version. Versions 0 and 1 both give DefineShape, and versions above
    // 4 are clamped to the last entry.
    static const unsigned short codes[5] = {kTagDefineShape, kTagDefineShape, kTagDefineShape2,
                                            kTagDefineShape3, kTagDefineShape4};
    unsigned short id = GetWord();
    // The node number is one below m_nShapeCount.
    auto* node = new CSWFTag(id, codes[std::min<unsigned>(version, 4)],
                             static_cast<unsigned short>(m_nShapeCount - 1), m_nTagOffset,
                             m_nTagSize);
    // m_pCurShape tells ParseFillStyle which node the bitmap fills belong to. It is left pointing
    // at this shape afterwards.
    m_pCurShape = node;
    m_pRootTag->AddTag(node);
    GetRect(&node->m_tagPair.rect);
    // Version 4 carries a second rectangle and a flags byte; both are read only to skip them.
    if (version == 4) {
        SRECT edges;
        GetRect(&edges);
        GetByte();
    }
    ParseShapeStyle(indent, version);
    // The bit reader is reset so the two 4-bit index widths start fresh after the byte-read style
    // arrays.
    InitBits();
    m_nFillBits = GetBits(4);
    m_nLineBits = GetBits(4);
    int x = 0, y = 0;
    // Records are read until ParseShapeRecord reports the end record or the tag end. The pen
    // position is tracked but then discarded.
    while (!ParseShapeRecord(indent, x, y, version)) {
    }
}

void CSWFParse::ParseShapeStyle(char* indent, unsigned char version)
{
    // Fill styles come first and line styles second. Running past the tag during the fills returns
    // before any line style is read.
    unsigned fills = CountWithEscape(*this);
    for (unsigned i = 0; i < fills; ++i) {
        if (PastEnd(*this))
            return;
        unsigned char type = GetByte();
        ParseFillStyle(indent, type, version);
    }
    unsigned lines = CountWithEscape(*this);
    for (unsigned i = 0; i < lines; ++i) {
        if (PastEnd(*this))
            return;
        GetWord();  // width
        // Before version 4, a line style is a width and a colour, with alpha from version 3 on.
        if (version < 4) {
            GetColor(version >= 3);
            continue;
        }
        // Version 4 has two flag bytes. Bit 0x20 of the first adds a word, and bit 0x08 replaces
        // the colour with a full fill style.
        unsigned char f1 = GetByte();
        GetByte();
        if (f1 & 0x20)
            GetWord();  // miter limit
        if (f1 & 0x08) {
            unsigned char type = GetByte();
            ParseFillStyle(indent, type, version);
        } else {
            GetColor(true);
        }
    }
}

void CSWFParse::ParseFillStyle(char*, unsigned char fillType, unsigned char version)
{
    // Colours carry alpha from version 3 on.
    bool alpha = version > 2;
    // Types with bit 0x10 set are gradients: a matrix, a count in the low 4 bits, and a ratio byte
    // plus a colour per entry. Type 0x13 has one more word, read and dropped.
    if (fillType & 0x10) {
        MATRIX m;
        GetMatrix(&m);
        unsigned count = GetByte() & 0x0F;
        for (unsigned i = 0; i < count; ++i) {
            if (PastEnd(*this))
                return;
            GetByte();
            GetColor(alpha);
        }
        if (fillType == 0x13)
            GetWord();
    } else if (fillType & 0x43) {
        unsigned short bitmap = GetWord();
        MATRIX m;
        GetMatrix(&m);
        AddBitmapDependency(m_pCurShape, bitmap);
    } else {
        GetColor(alpha);
    }
}

bool CSWFParse::ParseShapeRecord(char* indent, int& x, int& y, unsigned char version)
{
    // The end is reached when the position is past the tag end, or exactly at it with m_nBitPos
    // zero. Returning true stops the caller's loop.
    if (m_nPos > m_nTagEnd || (m_nPos == m_nTagEnd && m_nBitPos == 0))
        return true;
    // A leading 1 bit marks an edge record, and a leading 0 marks a style-change or end record.
    if (GetBits(1)) {
        bool straight = GetBits(1) != 0;
        // The coordinate width is the 4-bit field plus 2, so it ranges from 2 to 17 bits.
        long n = static_cast<long>(GetBits(4)) + 2;
        if (!straight) {
            int cx = GetSBits(n), cy = GetSBits(n), ax = GetSBits(n), ay = GetSBits(n);
            // A curve moves the pen by the control delta plus the anchor delta.
            x += cx + ax;
            y += cy + ay;
        } else if (GetBits(1)) {
            x += GetSBits(n);
            y += GetSBits(n);
        } else if (GetBits(1)) {
            y += GetSBits(n);
        } else {
            x += GetSBits(n);
        }
        return false;
    }
    // The five flags are read together; all zero is the end record.
    unsigned flags = GetBits(5);
    if (flags == 0)
        return true;
    // Flag 0x01 is an absolute move whose width comes from its own 5-bit field.
    if (flags & 0x01) {
        long n = static_cast<long>(GetBits(5));
        x = GetSBits(n);
        y = GetSBits(n);
    }
    // Fill and line indices are read at the current widths only to stay aligned; their values are
    // discarded.
    if (flags & 0x02)
        GetBits(static_cast<long>(m_nFillBits));
    if (flags & 0x04)
        GetBits(static_cast<long>(m_nFillBits));
    if (flags & 0x08)
        GetBits(static_cast<long>(m_nLineBits));
    // New style arrays replace the old ones. After them the bit reader is reset and fresh index
    // widths are read, which later records use.
    if (flags & 0x10) {
        ParseShapeStyle(indent, version);
        InitBits();
        m_nFillBits = GetBits(4);
        m_nLineBits = GetBits(4);
    }
    return false;
}

void CSWFParse::ParseDefineMorphShape(char* indent, unsigned char version)
{
    unsigned short id = GetWord();
    auto* node = new CSWFTag(id, version == 2 ? kTagDefineMorphShape2 : kTagDefineMorphShape,
                             static_cast<unsigned short>(m_nMorphShapeCount - 1), m_nTagOffset,
                             m_nTagSize);
    // The node holds the union of the start and end bounds.
    m_pRootTag->AddTag(node);
    SRECT start, end;
    GetRect(&start);
    GetRect(&end);
    // Version 2 adds two more rectangles and a flags byte, all skipped.
    if (version == 2) {
        SRECT edges;
        GetRect(&edges);
        GetRect(&edges);
        GetByte();
    }
    SRECT& r = node->m_tagPair.rect;
    // For example, start (0,0)-(100,50) and end (-20,10)-(80,90) give (-20,0)-(100,90).
    r.xmin = std::min(start.xmin, end.xmin);
    r.ymin = std::min(start.ymin, end.ymin);
    r.xmax = std::max(start.xmax, end.xmax);
    r.ymax = std::max(start.ymax, end.ymax);

    uint32_t offset = GetDWord();
    // The offset counts from just after the offset field, and the 64-bit sum cannot wrap. Position
    // 40 with an offset of 200 gives 240.
    uint64_t endEdges = static_cast<uint64_t>(m_nPos) + offset;

    unsigned fills = CountWithEscape(*this);
    // Here a past-end check only ends its own loop, so the line-style count is still read
    // afterwards.
    for (unsigned i = 0; i < fills && !PastEnd(*this); ++i) {
        unsigned char type = GetByte();
        ParseMorphShapeFillStyle(indent, type, node);
    }
    unsigned lines = CountWithEscape(*this);
    for (unsigned i = 0; i < lines && !PastEnd(*this); ++i) {
        // Start and end widths.
        GetWord();
        GetWord();
        bool hasFill = false;
        if (version == 2) {
            unsigned char f1 = GetByte();
            GetByte();
            if (f1 & 0x20)
                GetWord();
            if (f1 & 0x08) {
                hasFill = true;
                unsigned char type = GetByte();
                ParseMorphShapeFillStyle(indent, type, node);
            }
        }
        // Without a fill style, a line has a start and an end RGBA colour.
        if (!hasFill) {
            GetColor(true);
            GetColor(true);
        }
    }
    // Style records inside the edges use the version 1 rules, and their
    // bitmap fills belong to this morph shape.
    CSWFTag* savedShape = m_pCurShape;
    m_pCurShape = node;
    InitBits();
    m_nFillBits = GetBits(4);
    m_nLineBits = GetBits(4);
    int x = 0, y = 0;
    // The first run of records is the start edges.
    while (!ParseShapeRecord(indent, x, y, 1)) {
    }
    // The end edges are read only when the start edges stop exactly at the offset position.
    // Otherwise they are skipped.
    if (m_nPos == endEdges) {
        InitBits();
        m_nFillBits = GetBits(4);
        m_nLineBits = GetBits(4);
        x = y = 0;
        while (!ParseShapeRecord(indent, x, y, 1)) {
        }
    }
    // The previous current shape is restored so the caller's context is unchanged.
    m_pCurShape = savedShape;
}

void CSWFParse::ParseMorphShapeFillStyle(char*, unsigned char fillType, CSWFTag* tag)
{
    // Each gradient entry has a start ratio and colour, then an end ratio and colour. Both
    // matrices are read and dropped.
    if (fillType & 0x10) {
        MATRIX m;
        GetMatrix(&m);
        GetMatrix(&m);
        unsigned count = GetByte() & 0x0F;
        for (unsigned i = 0; i < count && !PastEnd(*this); ++i) {
            GetByte();
            GetColor(true);
            GetByte();
            GetColor(true);
        }
        // Type 0x13 carries a start word and an end word.
        if (fillType == 0x13) {
            GetWord();
            GetWord();
        }
    } else if (fillType & 0x43) {
        unsigned short bitmap = GetWord();
        MATRIX m;
        GetMatrix(&m);
        GetMatrix(&m);
        // Bitmap fills link to the morph node passed in, not to m_pCurShape.
        AddBitmapDependency(tag, bitmap);
    } else {
        GetColor(true);
        GetColor(true);
    }
}
