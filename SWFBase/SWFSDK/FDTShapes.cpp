/*
 * Serializes SWF shape definitions into an FSWFStream: fill and line styles, gradients, shape
 * records, the DefineShape and DefineMorphShape tags, and colour transforms. Each class writes its
 * own fields through WriteToSWFStream, and containers call their children in the order the format
 * lays them out. A definition tag collects styles first, closes them with FinishStyleArrays, then
 * accepts records, and it pushes the current style-index widths into each record as the record
 * arrives. Tags write into a private body stream so the byte length is known before AppendTag
 * emits the tag header. Objects own every pointer handed to them and delete it when they are
 * destroyed.
 */
#include "SWFBase/SWFSDK/FDTShapes.h"

#include <algorithm>
#include <cassert>

#include "SWFBase/SWFSDK/FSWFStream.h"
#include "SWFBase/SWFSDK/SWFTagCodes.h"

namespace {

// A missing colour is written as FColor(0, 0, 0), so the style keeps its colour field and later
// fields do not shift.
void WriteColor(FSWFStream* out, const FColor* c) {
    if (c != nullptr)
        c->WriteToSWFStream(out);
    else
        FColor(0, 0, 0).WriteToSWFStream(out);
}

// A null gradient still leaves the one header byte that the reader expects after the matrix.
void WriteGradient(FSWFStream* out, FGradient* g) {
    if (g != nullptr)
        g->WriteToSWFStream(out);
    else
        out->WriteByte(0);  // no modes, no records
}

// Width for signed values: MaxBitsNum combines up to four values and MinBits sizes the result,
// with 1 as its second argument where the style counts pass 0.
unsigned long SignedBits(long a, long b, long c = 0, long d = 0) {
    return FSWFStream::MinBits(FSWFStream::MaxBitsNum(a, b, c, d), 1);
}

// Fill type byte: 0x10 for a linear gradient, 0x12 for radial, and 0x13 for radial with a focal
// point, chosen only when the gradient was built with one. A null gradient falls back to 0x12.
unsigned char GradientType(int linear, const FGradient* g) {
    if (linear)
        return 0x10;
    return (g != nullptr && g->HasFocal()) ? 0x13 : 0x12;
}

// 16 flag bits shared by LINESTYLE2 and MORPHLINESTYLE2.
void WriteLineStyle2Flags(FSWFStream* out, int startCap, int join, bool hasFill, bool noH, bool noV, bool hinting,
                          bool noClose, int endCap) {
    // Layout is start cap 2 bits, join 2, has-fill, no-H-scale, no-V-scale, pixel hinting, 5
    // reserved zero bits, no-close, then end cap 2, for 16 bits in all. Each cap or join value is
    // masked to two bits, so 5 is written as 1.
    out->WriteBits(static_cast<unsigned long>(startCap) & 3, 2);
    out->WriteBits(static_cast<unsigned long>(join) & 3, 2);
    out->WriteBits(hasFill, 1);
    out->WriteBits(noH, 1);
    out->WriteBits(noV, 1);
    out->WriteBits(hinting, 1);
    out->WriteBits(0, 5);
    out->WriteBits(noClose, 1);
    out->WriteBits(static_cast<unsigned long>(endCap) & 3, 2);
}

}  // namespace

// ---- fill styles and gradients ----

FAFillStyle::~FAFillStyle() = default;
void FMorphFillStyle::WriteToSWFStream(FSWFStream*) {}
FAGradRecord::~FAGradRecord() = default;

FGradRecord::FGradRecord(unsigned long ratio, FColor* color) : m_ratio(ratio), m_color(color) {}
FGradRecord::~FGradRecord() { delete m_color; }
void FGradRecord::WriteToSWFStream(FSWFStream* out) {
    // The ratio field is one byte, so only the low byte is kept: 300 is written as 44.
    out->WriteByte(m_ratio & 0xFF);
    WriteColor(out, m_color);
}

FMorphGradRecord::FMorphGradRecord(unsigned long startRatio, FColor* start, unsigned long endRatio, FColor* end)
    : m_startRatio(startRatio), m_start(start), m_endRatio(endRatio), m_end(end) {}
FMorphGradRecord::~FMorphGradRecord() {
    delete m_start;
    delete m_end;
}
void FMorphGradRecord::WriteToSWFStream(FSWFStream* out) {
    // A morph record interleaves the two ends: start ratio, start colour, end ratio, end colour.
    out->WriteByte(m_startRatio & 0xFF);
    WriteColor(out, m_start);
    out->WriteByte(m_endRatio & 0xFF);
    WriteColor(out, m_end);
}

FGradient::FGradient() = default;
FGradient::FGradient(int spread, int interpolation)
    : m_hasModes(true), m_spread(spread), m_interpolation(interpolation) {}
FGradient::FGradient(int spread, int interpolation, short focalPoint)
    : m_hasModes(true), m_spread(spread), m_interpolation(interpolation), m_hasFocal(true), m_focal(focalPoint) {}
FGradient::~FGradient() {
    for (FAGradRecord* r : m_records)
        delete r;
}

void FGradient::Add(FAGradRecord* record) {
    if (record != nullptr)
        m_records.push_back(record);
}

void FGradient::WriteHead(FSWFStream* out) {
    // Writes spread in 2 bits, interpolation in 2, record count in 4, then each record. Gradients
    // built without modes write zero for both modes.
    out->WriteBits(m_hasModes ? (static_cast<unsigned long>(m_spread) & 3) : 0, 2);
    out->WriteBits(m_hasModes ? (static_cast<unsigned long>(m_interpolation) & 3) : 0, 2);
    // The count field is four bits wide, so it holds at most 15 records.
    out->WriteBits(m_records.size(), 4);
    for (FAGradRecord* r : m_records)
        r->WriteToSWFStream(out);
}

void FGradient::WriteToSWFStream(FSWFStream* out) {
    WriteHead(out);
    // The focal-point word follows the records only for gradients built with the three-argument
    // constructor. This matches the 0x13 type that GradientType picks for them.
    if (m_hasFocal)
        out->WriteWord(static_cast<unsigned short>(m_focal));
}

FMorphGradient::FMorphGradient(int spread, int interpolation, short startFocal, short endFocal)
    : FGradient(spread, interpolation, startFocal), m_endFocal(endFocal) {}

void FMorphGradient::WriteToSWFStream(FSWFStream* out) {
    // Always writes two focal words after the records, whatever m_hasFocal is: the start value
    // from the base class's m_focal, then m_endFocal.
    WriteHead(out);
    out->WriteWord(static_cast<unsigned short>(m_focal));
    out->WriteWord(static_cast<unsigned short>(m_endFocal));
}

FFillStyleSolid::FFillStyleSolid(FColor* color) : m_color(color) {}
FFillStyleSolid::~FFillStyleSolid() { delete m_color; }
void FFillStyleSolid::WriteToSWFStream(FSWFStream* out) {
    // Type 0x00 marks a solid fill; the colour follows.
    out->WriteByte(0x00);
    WriteColor(out, m_color);
}

FFillStyleGradient::FFillStyleGradient(int linear, FMatrix* matrix, FGradient* gradient)
    : m_linear(linear), m_matrix(matrix), m_gradient(gradient) {}
FFillStyleGradient::~FFillStyleGradient() {
    delete m_matrix;
    delete m_gradient;
}
void FFillStyleGradient::WriteToSWFStream(FSWFStream* out) {
    // Order is type byte, matrix, then gradient.
    out->WriteByte(GradientType(m_linear, m_gradient));
    FMatrix::WriteOrIdentity(out, m_matrix);
    WriteGradient(out, m_gradient);
}

FFillStyleBitmap::FFillStyleBitmap(int repeating, unsigned short bitmapId, FMatrix* matrix)
    : m_repeating(repeating), m_bitmapId(bitmapId), m_matrix(matrix) {}
FFillStyleBitmap::~FFillStyleBitmap() { delete m_matrix; }
void FFillStyleBitmap::WriteToSWFStream(FSWFStream* out) {
    // 0x40 is a repeating bitmap fill and 0x41 a clipped one. Any nonzero m_repeating selects
    // 0x40.
    out->WriteByte(m_repeating ? 0x40 : 0x41);
    out->WriteWord(m_bitmapId);
    FMatrix::WriteOrIdentity(out, m_matrix);
}

FMorphFillStyleSolid::FMorphFillStyleSolid(FColor* start, FColor* end) : m_start(start), m_end(end) {}
FMorphFillStyleSolid::~FMorphFillStyleSolid() {
    delete m_start;
    delete m_end;
}
void FMorphFillStyleSolid::WriteToSWFStream(FSWFStream* out) {
    // Uses the same type byte as a plain solid fill, followed by the start and end colours.
    out->WriteByte(0x00);
    WriteColor(out, m_start);
    WriteColor(out, m_end);
}

FMorphFillStyleGradient::FMorphFillStyleGradient(int linear, FMatrix* start, FMatrix* end, FGradient* gradient)
    : m_linear(linear), m_start(start), m_end(end), m_gradient(gradient) {}
FMorphFillStyleGradient::~FMorphFillStyleGradient() {
    delete m_start;
    delete m_end;
    delete m_gradient;
}
void FMorphFillStyleGradient::WriteToSWFStream(FSWFStream* out) {
    // One type byte, the start matrix, the end matrix, then a single gradient whose records carry
    // both ends.
    out->WriteByte(GradientType(m_linear, m_gradient));
    FMatrix::WriteOrIdentity(out, m_start);
    FMatrix::WriteOrIdentity(out, m_end);
    WriteGradient(out, m_gradient);
}

FMorphFillStyleBitmap::FMorphFillStyleBitmap(int repeating, unsigned short bitmapId, FMatrix* start, FMatrix* end)
    : m_repeating(repeating), m_bitmapId(bitmapId), m_start(start), m_end(end) {}
FMorphFillStyleBitmap::~FMorphFillStyleBitmap() {
    delete m_start;
    delete m_end;
}
void FMorphFillStyleBitmap::WriteToSWFStream(FSWFStream* out) {
    // The bitmap id sits between the type byte and the two matrices, as in the static form.
    out->WriteByte(m_repeating ? 0x40 : 0x41);
    out->WriteWord(m_bitmapId);
    FMatrix::WriteOrIdentity(out, m_start);
    FMatrix::WriteOrIdentity(out, m_end);
}

// ---- line styles ----

FALineStyle::~FALineStyle() = default;

FLineStyle::FLineStyle(unsigned long width, FColor* color) : m_width(width), m_color(color) {}
FLineStyle::~FLineStyle() { delete m_color; }
void FLineStyle::WriteToSWFStream(FSWFStream* out) {
    // LINESTYLE is a 16-bit width followed by the colour.
    out->WriteWord(m_width);
    WriteColor(out, m_color);
}

FLineStyle2::FLineStyle2(unsigned short width, int startCap, int join, bool noHScale, bool noVScale,
                         bool pixelHinting, bool noClose, int endCap, short miterLimit, FColor* color,
                         FFillStyle* fill)
    : m_width(width), m_startCap(startCap), m_join(join), m_noHScale(noHScale), m_noVScale(noVScale),
      m_pixelHinting(pixelHinting), m_noClose(noClose), m_endCap(endCap), m_miterLimit(miterLimit),
      m_color(color), m_fill(fill) {
    // Debug builds stop when neither a colour nor a fill is given. In release such a style reaches
    // WriteColor with null and writes black.
    assert((color != nullptr || fill != nullptr) && "color != NULL || _fillStyle != NULL");
}
FLineStyle2::~FLineStyle2() {
    delete m_color;
    delete m_fill;
}
void FLineStyle2::WriteToSWFStream(FSWFStream* out) {
    out->WriteWord(m_width);
    WriteLineStyle2Flags(out, m_startCap, m_join, m_fill != nullptr, m_noHScale, m_noVScale, m_pixelHinting,
                         m_noClose, m_endCap);
    // Join value 2 is the miter join, and only then is the miter-limit word present. Writing it
    // for any other join would shift every field that follows.
    if (m_join == 2)
        out->WriteWord(static_cast<unsigned short>(m_miterLimit));
    // When a fill is present it replaces the colour, as the has-fill flag above told the reader. A
    // colour given alongside a fill is not written.
    if (m_fill != nullptr)
        m_fill->WriteToSWFStream(out);
    else
        WriteColor(out, m_color);
}

FMorphLineStyle::FMorphLineStyle(unsigned long startWidth, unsigned long endWidth, FColor* start, FColor* end)
    : m_startWidth(startWidth), m_endWidth(endWidth), m_start(start), m_end(end) {}
FMorphLineStyle::~FMorphLineStyle() {
    delete m_start;
    delete m_end;
}
void FMorphLineStyle::WriteToSWFStream(FSWFStream* out) {
    // Both widths come before both colours.
    out->WriteWord(m_startWidth);
    out->WriteWord(m_endWidth);
    WriteColor(out, m_start);
    WriteColor(out, m_end);
}

FMorphLineStyle2::FMorphLineStyle2(unsigned long startWidth, unsigned long endWidth, FColor* start, FColor* end,
                                   int startCap, int join, bool noHScale, bool noVScale, bool pixelHinting,
                                   bool noClose, int endCap, short miterLimit, FMorphFillStyle* fill)
    : FMorphLineStyle(startWidth, endWidth, start, end), m_startCap(startCap), m_join(join),
      m_noHScale(noHScale), m_noVScale(noVScale), m_pixelHinting(pixelHinting), m_noClose(noClose),
      m_endCap(endCap), m_miterLimit(miterLimit), m_fill(fill) {}
FMorphLineStyle2::~FMorphLineStyle2() { delete m_fill; }
void FMorphLineStyle2::WriteToSWFStream(FSWFStream* out) {
    // Same layout as FLineStyle2::WriteToSWFStream, except there are two widths up front and, when
    // there is no fill, two colours in place of one.
    out->WriteWord(m_startWidth);
    out->WriteWord(m_endWidth);
    WriteLineStyle2Flags(out, m_startCap, m_join, m_fill != nullptr, m_noHScale, m_noVScale, m_pixelHinting,
                         m_noClose, m_endCap);
    if (m_join == 2)
        out->WriteWord(static_cast<unsigned short>(m_miterLimit));
    if (m_fill != nullptr) {
        m_fill->WriteToSWFStream(out);
    } else {
        WriteColor(out, m_start);
        WriteColor(out, m_end);
    }
}

// ---- style arrays ----

namespace {
void WriteStyleCount(FSWFStream* out, unsigned long count) {
    // Style counts are byte aligned, so pending bits are flushed first. Counts below 255 take one
    // byte. Counts of 255 and above write the escape byte 0xFF and then a 16-bit count, so 300
    // becomes 0xFF followed by the word 300.
    out->FlushBits();
    if (count < 255) {
        out->WriteByte(count);
    } else {
        out->WriteByte(0xFF);
        out->WriteWord(count);
    }
}
}  // namespace

FFillStyleArray::~FFillStyleArray() {
    for (FAFillStyle* s : m_styles)
        delete s;
}
// Returns the size after appending, which is the new style's 1-based index. A null style is not
// stored, and the current size is returned.
unsigned long FFillStyleArray::Add(FAFillStyle* style) {
    if (style != nullptr)
        m_styles.push_back(style);
    return Size();
}
void FFillStyleArray::WriteToSWFStream(FSWFStream* out) {
    WriteStyleCount(out, Size());
    for (FAFillStyle* s : m_styles)
        s->WriteToSWFStream(out);
}

FLineStyleArray::~FLineStyleArray() {
    for (FALineStyle* s : m_styles)
        delete s;
}
unsigned long FLineStyleArray::Add(FALineStyle* style) {
    if (style != nullptr)
        m_styles.push_back(style);
    return Size();
}
void FLineStyleArray::WriteToSWFStream(FSWFStream* out) {
    WriteStyleCount(out, Size());
    for (FALineStyle* s : m_styles)
        s->WriteToSWFStream(out);
}

// ---- shape records ----

FShapeRec::~FShapeRec() = default;
// The default hooks ignore the index widths; only FShapeRecChange stores them.
void FShapeRec::IncludeNFillBitInfo(unsigned long) {}
void FShapeRec::IncludeNLineBitInfo(unsigned long) {}

// The move width is computed once here from both coordinates. The style-index widths are not known
// yet and arrive later through the Include hooks.
FShapeRecChange::FShapeRecChange(unsigned long newStyles, unsigned long lineStyle, unsigned long fillStyle1,
                                 unsigned long fillStyle0, unsigned long moveTo, long moveX, long moveY,
                                 unsigned long fill0, unsigned long fill1, unsigned long line,
                                 FFillStyleArray* fills, FLineStyleArray* lines)
    : FShapeRec(kStyleChange), m_newStyles(newStyles), m_lineStyle(lineStyle), m_fillStyle1(fillStyle1),
      m_fillStyle0(fillStyle0), m_moveTo(moveTo), m_moveX(moveX), m_moveY(moveY),
      m_moveBits(SignedBits(moveX, moveY)), m_fill0(fill0), m_fill1(fill1), m_line(line), m_fills(fills),
      m_lines(lines) {}

FShapeRecChange::~FShapeRecChange() {
    delete m_fills;
    delete m_lines;
}

unsigned long FShapeRecChange::NewFillBits() const {
    // Width of the indices into this record's new fill array, from its size with MinBits in the
    // count form. It is capped at 15 because the field has 4 bits, and a missing array counts as
    // size 0.
    return std::min<unsigned long>(FSWFStream::MinBits(m_fills ? m_fills->Size() : 0, 0), 15);
}

unsigned long FShapeRecChange::NewLineBits() const {
    return std::min<unsigned long>(FSWFStream::MinBits(m_lines ? m_lines->Size() : 0, 0), 15);
}

void FShapeRecChange::WriteToSWFStream(FSWFStream* out) {
    // The leading 0 marks a non-edge record. The five flags follow in the order new styles, line,
    // fill 1, fill 0, move. With all five zero these six bits equal an end record.
    out->WriteBits(0, 1);
    out->WriteBits(m_newStyles ? 1 : 0, 1);
    out->WriteBits(m_lineStyle ? 1 : 0, 1);
    out->WriteBits(m_fillStyle1 ? 1 : 0, 1);
    out->WriteBits(m_fillStyle0 ? 1 : 0, 1);
    out->WriteBits(m_moveTo ? 1 : 0, 1);
    if (m_moveTo) {
        // The move-width field is 5 bits, so the width is capped at 31.
        const unsigned long bits = std::min<unsigned long>(m_moveBits, 31);
        out->WriteBits(bits, 5);
        out->WriteBits(static_cast<unsigned long>(m_moveX), bits);
        out->WriteBits(static_cast<unsigned long>(m_moveY), bits);
    }
    // The fill 0, fill 1 and line indices use the widths last passed in through
    // IncludeNFillBitInfo and IncludeNLineBitInfo, which default to 0.
    if (m_fillStyle0)
        out->WriteBits(m_fill0, m_fillBits);
    if (m_fillStyle1)
        out->WriteBits(m_fill1, m_fillBits);
    if (m_lineStyle)
        out->WriteBits(m_line, m_lineBits);
    // New style arrays come after the indices. A missing array is written as an empty one so its
    // count byte is still present. The 4-bit widths that later records use come last.
    if (m_newStyles) {
        if (m_fills != nullptr) {
            m_fills->WriteToSWFStream(out);
        } else {
            FFillStyleArray empty;
            empty.WriteToSWFStream(out);
        }
        if (m_lines != nullptr) {
            m_lines->WriteToSWFStream(out);
        } else {
            FLineStyleArray empty;
            empty.WriteToSWFStream(out);
        }
        out->WriteBits(NewFillBits(), 4);
        out->WriteBits(NewLineBits(), 4);
    }
}

namespace {
// NumBits is stored as width minus 2 in 4 bits, so widths are clamped to 2..17. A width of 1
// becomes 2 and is written as 0; a width of 20 becomes 17 and is written as 15.
unsigned long EdgeBits(unsigned long bits) { return std::clamp<unsigned long>(bits, 2, 17); }
}  // namespace

FShapeRecEdgeStraight::FShapeRecEdgeStraight(long dx, long dy) : FShapeRec(kEdge), m_dx(dx), m_dy(dy) {
    // For axis-aligned lines the width covers only the nonzero delta. When both deltas are zero,
    // dy is sized together with 0.
    if (dx != 0 && dy != 0)
        m_bits = SignedBits(dx, dy);
    else if (dx != 0)
        m_bits = SignedBits(dx, 0);
    else
        m_bits = SignedBits(dy, 0);
}

void FShapeRecEdgeStraight::WriteToSWFStream(FSWFStream* out) {
    // The clamped width is stored back, so MinBits reports it after the first write.
    m_bits = EdgeBits(m_bits);
    // Edge flag 1, then straight flag 1.
    out->WriteBits(1, 1);
    out->WriteBits(1, 1);
    out->WriteBits(m_bits - 2, 4);
    // A general line carries both deltas; otherwise a vertical flag picks which single delta
    // follows. A zero-length edge goes out as vertical with dy 0.
    const bool general = m_dx != 0 && m_dy != 0;
    out->WriteBits(general ? 1 : 0, 1);
    if (general) {
        out->WriteBits(static_cast<unsigned long>(m_dx), m_bits);
        out->WriteBits(static_cast<unsigned long>(m_dy), m_bits);
        return;
    }
    const bool vertical = m_dx == 0;
    out->WriteBits(vertical ? 1 : 0, 1);
    out->WriteBits(static_cast<unsigned long>(vertical ? m_dy : m_dx), m_bits);
}

FShapeRecEdgeCurved::FShapeRecEdgeCurved(long controlDx, long controlDy, long anchorDx, long anchorDy)
    : FShapeRec(kEdge), m_cdx(controlDx), m_cdy(controlDy), m_adx(anchorDx), m_ady(anchorDy),
      m_bits(SignedBits(controlDx, controlDy, anchorDx, anchorDy)) {}

void FShapeRecEdgeCurved::WriteToSWFStream(FSWFStream* out) {
    m_bits = EdgeBits(m_bits);
    out->WriteBits(1, 1);
    // Edge flag 1, then 0 for a curved edge.
    out->WriteBits(0, 1);
    out->WriteBits(m_bits - 2, 4);
    // The control deltas come before the anchor deltas, and all four share one width.
    for (long v : {m_cdx, m_cdy, m_adx, m_ady})
        out->WriteBits(static_cast<unsigned long>(v), m_bits);
}

void FShapeRecEnd::WriteToSWFStream(FSWFStream* out) {
    // Six zero bits: the non-edge marker plus five clear flags. The flush pads the record stream
    // to a byte boundary.
    out->WriteBits(0, 6);
    out->FlushBits();
}

// ---- shapes ----

FShapeWStyle::FShapeWStyle(FFillStyleArray* fills, FLineStyleArray* lines)
    : m_fills(fills ? fills : new FFillStyleArray), m_lines(lines ? lines : new FLineStyleArray),
      m_fillBits(FSWFStream::MinBits(m_fills->Size(), 0)), m_lineBits(FSWFStream::MinBits(m_lines->Size(), 0)) {}

// Owns both arrays, including any empty ones the constructor created, and every added record.
FShapeWStyle::~FShapeWStyle() {
    delete m_fills;
    delete m_lines;
    for (FShapeRec* r : m_records)
        delete r;
}

void FShapeWStyle::AddShapeRec(FShapeRec* rec) {
    // Null records are dropped.
    if (rec != nullptr)
        m_records.push_back(rec);
}

// Writes the style arrays, then the 4-bit widths capped at 15, then the records as given. Records
// are not handed widths here; FDTDefineShape::AddShapeRec did that when each one was added.
void FShapeWStyle::WriteToSWFStream(FSWFStream* out) {
    m_fills->WriteToSWFStream(out);
    m_lines->WriteToSWFStream(out);
    out->WriteBits(std::min<unsigned long>(m_fillBits, 15), 4);
    out->WriteBits(std::min<unsigned long>(m_lineBits, 15), 4);
    for (FShapeRec* r : m_records)
        r->WriteToSWFStream(out);
    out->FlushBits();
}

FShape::~FShape() {
    for (FShapeRec* r : m_records)
        delete r;
}

void FShape::AddShapeRec(FShapeRec* rec) {
    if (rec != nullptr)
        m_records.push_back(rec);
}

void FShape::WriteToSWFStream(FSWFStream* out) {
    out->WriteBits(std::min<unsigned long>(m_fillBits, 15), 4);
    out->WriteBits(std::min<unsigned long>(m_lineBits, 15), 4);
    // Widths go into every record just before it is written, so the same widths apply to the whole
    // record list.
    for (FShapeRec* r : m_records) {
        r->IncludeNFillBitInfo(m_fillBits);
        r->IncludeNLineBitInfo(m_lineBits);
        r->WriteToSWFStream(out);
    }
}

// ---- shape definitions ----

FDTDefineShape::FDTDefineShape(FRect* bounds) : FDTDefineShape(bounds, 2, false) {}

// The id comes from FObjCollection::Increment at construction. The code picks the tag: 2 for this
// class, and 22, 32 and 83 for the subclasses. withAlpha decides whether colours added through the
// colour helpers carry alpha.
FDTDefineShape::FDTDefineShape(FRect* bounds, unsigned short code, bool withAlpha)
    : m_id(FObjCollection::Increment()), m_code(code), m_withAlpha(withAlpha), m_bounds(bounds),
      m_fills(new FFillStyleArray), m_lines(new FLineStyleArray) {}

// After FinishStyleArrays the arrays belong to m_shape and these members are null, so each array
// is deleted once.
FDTDefineShape::~FDTDefineShape() {
    delete m_bounds;
    delete m_fills;
    delete m_lines;
    delete m_shape;
}

// Returns the style's 1-based index. Once the arrays are closed, debug builds assert; otherwise
// the style is deleted and 0 is returned, which names no style.
unsigned long FDTDefineShape::AddFillStyle(FFillStyle* style) {
    assert(!m_finished && "!styleArraysFinished");
    if (m_finished) {
        delete style;
        return 0;
    }
    return m_fills->Add(style);
}

unsigned long FDTDefineShape::AddSolidFillStyle(FColor* color) {
    // Sets the colour's alpha flag to match the tag before wrapping it. DefineShape3 and 4
    // therefore write colours with alpha, and the older tags without.
    if (color != nullptr)
        color->AlphaChannel(m_withAlpha);
    return AddFillStyle(new FFillStyleSolid(color));
}

unsigned long FDTDefineShape::AddLineStyle(unsigned long width, FColor* color) {
    assert(!m_finished && "!styleArraysFinished");
    if (m_finished) {
        delete color;
        return 0;
    }
    if (color != nullptr)
        color->AlphaChannel(m_withAlpha);
    return m_lines->Add(new FLineStyle(width, color));
}

unsigned long FDTDefineShape::AddLineStyle(FALineStyle* style) {
    // The closed state is read from m_lines being null, which FinishStyleArrays sets. This
    // overload does not touch the alpha flags of the style's colours.
    if (m_lines == nullptr) {  // the arrays are closed
        delete style;
        return 0;
    }
    return m_lines->Add(style);
}

// Moves both arrays into a new FShapeWStyle and takes its starting widths. A second call does
// nothing.
void FDTDefineShape::FinishStyleArrays() {
    if (m_finished)
        return;
    m_shape = new FShapeWStyle(m_fills, m_lines);
    m_fills = nullptr;
    m_lines = nullptr;
    m_fillBits = m_shape->NumFillBits();
    m_lineBits = m_shape->NumLineBits();
    m_finished = true;
}

void FDTDefineShape::AddShapeRec(FShapeRec* rec) {
    assert(m_finished && "styleArraysFinished");
    // Records are accepted only after the arrays are closed. Otherwise, and for null, the record
    // is deleted in release builds.
    if (!m_finished || rec == nullptr) {
        delete rec;
        return;
    }
    // The record gets the widths in force before it, so a style change's own indices use the old
    // widths. Only after it is stored do its new arrays change the widths for records added next.
    // For example, with 3 fill styles and then a change record carrying 5 new ones, that record's
    // fill indices use the width for 3 and later records use the width for 5.
    rec->IncludeNFillBitInfo(m_fillBits);
    rec->IncludeNLineBitInfo(m_lineBits);
    m_shape->AddShapeRec(rec);
    if (rec->Kind() == FShapeRec::kStyleChange) {
        // Kind identifies the record as an FShapeRecChange, which is what makes the static_cast
        // valid.
        auto* change = static_cast<FShapeRecChange*>(rec);
        if (change->HasNewStyles()) {
            m_fillBits = change->NewFillBits();
            m_lineBits = change->NewLineBits();
        }
    }
}

void FDTDefineShape::WriteShapeBody(FSWFStream* body) {
    // Closes the arrays if the caller never did, so a shape without records still writes its
    // styles.
    if (!m_finished)
        FinishStyleArrays();
    m_shape->WriteToSWFStream(body);
}

void FDTDefineShape::WriteToSWFStream(FSWFStream* out) {
    // The body is built in its own stream so its byte size is known when AppendTag writes the tag
    // header. It holds the id, the bounds, then the styles and records.
    FSWFStream body;
    body.WriteWord(m_id);
    m_bounds->WriteToSWFStream(&body);
    WriteShapeBody(&body);
    out->AppendTag(m_code, body.Size(), &body);
}

FDTDefineShape4::~FDTDefineShape4() { delete m_edgeBounds; }

void FDTDefineShape4::SetEdgeBounds(FRect* edgeBounds) {
    // Takes ownership of the rectangle. The same-pointer check keeps the object from being deleted
    // while it is being kept.
    if (edgeBounds == m_edgeBounds)
        return;
    delete m_edgeBounds;
    m_edgeBounds = edgeBounds;
}

void FDTDefineShape4::SetScalingStrokeFlags(bool usesNonScalingStrokes, bool usesScalingStrokes) {
    m_nonScaling = usesNonScalingStrokes;
    m_scaling = usesScalingStrokes;
}

void FDTDefineShape4::WriteToSWFStream(FSWFStream* out) {
    FSWFStream body;
    body.WriteWord(m_id);
    m_bounds->WriteToSWFStream(&body);
    // Without edge bounds of their own, the shape bounds stand for them.
    (m_edgeBounds ? m_edgeBounds : m_bounds)->WriteToSWFStream(&body);
    // Six reserved zero bits, then the non-scaling and scaling stroke flags, completing one byte
    // before the shape body.
    body.WriteBits(0, 6);
    body.WriteBits(m_nonScaling ? 1 : 0, 1);
    body.WriteBits(m_scaling ? 1 : 0, 1);
    WriteShapeBody(&body);
    out->AppendTag(m_code, body.Size(), &body);
}

// ---- morph shapes ----

FDTDefineMorphShape::FDTDefineMorphShape(FRect* startBounds, FRect* endBounds)
    : m_id(FObjCollection::Increment()), m_startBounds(startBounds), m_endBounds(endBounds),
      m_startEdges(new FShape), m_endEdges(new FShape), m_fills(new FFillStyleArray),
      m_lines(new FLineStyleArray) {}

FDTDefineMorphShape::~FDTDefineMorphShape() {
    delete m_startBounds;
    delete m_endBounds;
    delete m_startEdges;
    delete m_endEdges;
    delete m_fills;
    delete m_lines;
}

void FDTDefineMorphShape::AddFillStyle(FMorphFillStyle* style) {
    assert(!m_finished && "!styleArraysFinished");
    // Styles added after FinishStyleArrays are deleted in release builds.
    if (m_finished)
        delete style;
    else
        m_fills->Add(style);
}

void FDTDefineMorphShape::AddLineStyle(FMorphLineStyle* style) {
    assert(!m_finished && "!styleArraysFinished");
    if (m_finished)
        delete style;
    else
        m_lines->Add(style);
}

void FDTDefineMorphShape::AddLineStyle(unsigned long startWidth, FColor* start, unsigned long endWidth,
                                       FColor* end) {
    // Both colours get the alpha flag, since morph line styles added this way always carry alpha.
    if (start != nullptr)
        start->AlphaChannel(true);
    if (end != nullptr)
        end->AlphaChannel(true);
    AddLineStyle(new FMorphLineStyle(startWidth, endWidth, start, end));
}

void FDTDefineMorphShape::FinishStyleArrays() {
    // Unlike FDTDefineShape, the arrays stay with this object, and calling again recomputes the
    // widths. Only the start edges get the widths; the end edges keep 0 because their records
    // carry no style indices.
    m_fillBits = FSWFStream::MinBits(m_fills->Size(), 0);
    m_lineBits = FSWFStream::MinBits(m_lines->Size(), 0);
    m_startEdges->SetFillBits(m_fillBits);
    m_startEdges->SetLineBits(m_lineBits);
    m_finished = true;
}

void FDTDefineMorphShape::AddShapeRec_1(FShapeRec* rec) {
    assert(m_finished && "styleArraysFinished");
    // The record is stored as given, and FShape hands it the widths when it is written.
    // FShape::AddShapeRec drops null.
    m_startEdges->AddShapeRec(rec);
}

void FDTDefineMorphShape::AddEdgeRec_2(FShapeRec* rec) {
    assert(m_finished && "styleArraysFinished");
    if (rec == nullptr)
        return;
    // End-edge records are told width 0, matching the 0 widths that the end FShape writes.
    rec->IncludeNFillBitInfo(0);
    rec->IncludeNLineBitInfo(0);
    m_endEdges->AddShapeRec(rec);
}

void FDTDefineMorphShape::WriteMorphBody(FSWFStream* body) {
    // Styles and start edges go into a separate stream first, so their byte length can be written
    // as the 32-bit offset to the end edges. Flushing before taking the size makes it count a
    // partial last byte.
    FSWFStream second;
    m_fills->WriteToSWFStream(&second);
    m_lines->WriteToSWFStream(&second);
    m_startEdges->WriteToSWFStream(&second);
    second.FlushBits();
    body->WriteDWord(second.Size());
    body->Append(&second);
    // End edges follow directly and are flushed to a byte boundary to close the tag body.
    m_endEdges->WriteToSWFStream(body);
    body->FlushBits();
}

void FDTDefineMorphShape::WriteToSWFStream(FSWFStream* out) {
    FSWFStream body;
    // Tag body: id, start bounds, end bounds, then the offset, the styles and both edge lists.
    body.WriteWord(m_id);
    m_startBounds->WriteToSWFStream(&body);
    m_endBounds->WriteToSWFStream(&body);
    WriteMorphBody(&body);
    out->AppendTag(kTagDefineMorphShape, body.Size(), &body);
}

FDTDefineMorphShape2::FDTDefineMorphShape2(FRect* startBounds, FRect* endBounds, FRect* startEdgeBounds,
                                           FRect* endEdgeBounds, bool usesNonScalingStrokes,
                                           bool usesScalingStrokes)
    : FDTDefineMorphShape(startBounds, endBounds), m_startEdgeBounds(startEdgeBounds),
      m_endEdgeBounds(endEdgeBounds), m_nonScaling(usesNonScalingStrokes), m_scaling(usesScalingStrokes) {}

FDTDefineMorphShape2::~FDTDefineMorphShape2() {
    delete m_startEdgeBounds;
    delete m_endEdgeBounds;
}

void FDTDefineMorphShape2::WriteToSWFStream(FSWFStream* out) {
    FSWFStream body;
    body.WriteWord(m_id);
    m_startBounds->WriteToSWFStream(&body);
    m_endBounds->WriteToSWFStream(&body);
    (m_startEdgeBounds ? m_startEdgeBounds : m_startBounds)->WriteToSWFStream(&body);
    (m_endEdgeBounds ? m_endEdgeBounds : m_endBounds)->WriteToSWFStream(&body);
    body.WriteBits(0, 6);
    body.WriteBits(m_nonScaling ? 1 : 0, 1);
    body.WriteBits(m_scaling ? 1 : 0, 1);
    WriteMorphBody(&body);
    out->AppendTag(kTagDefineMorphShape2, body.Size(), &body);
}

// ---- colour transforms ----

FACXForm::~FACXForm() = default;

namespace {
// CXFORM and CXFORMWITHALPHA: flags, width, then the used terms.
void WriteCXForm(FSWFStream* out, unsigned long hasAdd, unsigned long hasMult, unsigned long& bits,
                 const long* mult, const long* add, int terms) {
    // Nbits is a 4-bit field, so the width is capped at 15. The capped value is written back
    // through bits, which leaves the object's stored width clamped after the first write.
    bits = std::min<unsigned long>(bits, 15);
    // The add flag comes before the multiply flag, but multiply terms are written before add
    // terms.
    out->WriteBits(hasAdd ? 1 : 0, 1);
    out->WriteBits(hasMult ? 1 : 0, 1);
    out->WriteBits(bits, 4);
    if (hasMult)
        for (int i = 0; i < terms; ++i)
            out->WriteBits(static_cast<unsigned long>(mult[i]), bits);
    if (hasAdd)
        for (int i = 0; i < terms; ++i)
            out->WriteBits(static_cast<unsigned long>(add[i]), bits);
    // CXFORM records end on a byte boundary.
    out->FlushBits();
}
}  // namespace

// The width covers all six terms, even those whose flag is off. MaxBitsNum takes four values, so
// the terms are split over two calls and the larger result is kept.
FCXForm::FCXForm(unsigned long hasAdd, unsigned long hasMult, long multR, long multG, long multB, long addR,
                 long addG, long addB)
    : m_hasAdd(hasAdd), m_hasMult(hasMult), m_mult{multR, multG, multB}, m_add{addR, addG, addB},
      m_bits(FSWFStream::MinBits(std::max(FSWFStream::MaxBitsNum(multR, multG, multB, addR),
                                          FSWFStream::MaxBitsNum(addG, addB, 0, 0)),
                                 1)) {}

void FCXForm::WriteToSWFStream(FSWFStream* out) { WriteCXForm(out, m_hasAdd, m_hasMult, m_bits, m_mult, m_add, 3); }

// Eight terms in two groups of four, sized together into one width.
FCXFormWAlpha::FCXFormWAlpha(unsigned long hasAdd, unsigned long hasMult, long multR, long multG, long multB,
                             long multA, long addR, long addG, long addB, long addA)
    : m_hasAdd(hasAdd), m_hasMult(hasMult), m_mult{multR, multG, multB, multA}, m_add{addR, addG, addB, addA},
      m_bits(FSWFStream::MinBits(std::max(FSWFStream::MaxBitsNum(multR, multG, multB, multA),
                                          FSWFStream::MaxBitsNum(addR, addG, addB, addA)),
                                 1)) {}

void FCXFormWAlpha::WriteToSWFStream(FSWFStream* out) {
    WriteCXForm(out, m_hasAdd, m_hasMult, m_bits, m_mult, m_add, 4);
}
