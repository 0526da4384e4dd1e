/*
 * Implements copying, comparison, alpha checks and binary streaming for gradient records,
 * gradients, fill styles and line styles. Gradients own their records through unique_ptr, fill
 * styles own their gradient and line styles own their fill style, so Clone and the fill copy
 * constructor copy those deeply while a bitmap fill's image pointer is shared. Each stream carries
 * only part of an object; for example, a line style writes just its colour and width. Reading a
 * bitmap fill resolves its image id through the library held by kroDataKeeper, so that library
 * must be set before styles are read.
 */
#include "VAVIza/CSWFLib/kroStyles.h"

#include "VAVIza/CSWFLib/kroBinStream.h"
#include "VAVIza/CSWFLib/kroDataKeeper.h"
#include "VAVIza/CSWFLib/kroImage.h"
#include "VAVIza/CSWFLib/kroLibrary.h"

namespace {

// Written in place of an image id when a bitmap fill has no image; reading it back skips the
// library lookup.
constexpr uint16_t kNoImage = 0xFFFF;
// Colour and ratio.
constexpr uint32_t kGradientRecordBytes = 5;

}  // namespace

// --- kroGradientRecord ---

void kroGradientRecord::WriteToBinStream(oBinStream& s) const
{
    m_color.WriteToBinStream(s);
    s << m_ratio;
}

bool kroGradientRecord::ReadFromBinStream(iBinStream& s)
{
    m_color.ReadFromBinStream(s);
    s >> m_ratio;
    return s.Good();
}

// --- kroGradient ---

void kroGradient::AddGradRecord(kroGradientRecord* record)
{
    // A null record is ignored; a non-null one becomes owned by the gradient.
    if (record) m_records.emplace_back(record);
}

bool kroGradient::HasAlpha() const
{
    // Returns true at the first record whose alpha is below 255; an empty gradient reports false.
    for (const auto& r : m_records)
        if (r->m_color.alpha < 255) return true;
    return false;
}

kroGradient* kroGradient::Clone() const
{
    auto* g = new kroGradient();
    for (const auto& r : m_records) g->m_records.emplace_back(r->Clone());
    g->m_matrix = m_matrix;
    g->m_spreadMode = m_spreadMode;
    g->m_interpolationMode = m_interpolationMode;
    g->m_focalPoint = m_focalPoint;
    return g;
}

// Because records are compared as pointers, a Clone with at least one record compares unequal to
// its source.
bool kroGradient::operator==(const kroGradient& o) const
{
    if (m_records.size() != o.m_records.size()) return false;
    for (size_t i = 0; i < m_records.size(); ++i)
        if (m_records[i] != o.m_records[i]) return false;
    return m_matrix == o.m_matrix && m_spreadMode == o.m_spreadMode && m_interpolationMode == o.m_interpolationMode &&
           m_focalPoint == o.m_focalPoint;
}

void kroGradient::WriteToBinStream(oBinStream& s) const
{
    s << static_cast<uint32_t>(m_records.size());
    for (const auto& r : m_records) r->WriteToBinStream(s);
    m_matrix.WriteToBinStream(s);
}

bool kroGradient::ReadFromBinStream(iBinStream& s)
{
    uint32_t count = 0;
    s >> count;
    // Old records are dropped before the count is checked. A read that fails partway keeps the
    // records already read and returns false.
    m_records.clear();
    if (!s.CheckCount(count, kGradientRecordBytes)) return false;
    for (uint32_t i = 0; i < count; ++i) {
        auto r = std::make_unique<kroGradientRecord>();
        if (!r->ReadFromBinStream(s)) return false;
        m_records.push_back(std::move(r));
    }
    m_matrix.ReadFromBinStream(s);
    return s.Good();
}

// --- kroFillStyle ---

kroFillStyle::kroFillStyle(const kroFillStyle& o)
    : m_type(o.m_type),
      m_swfType(o.m_swfType),
      m_color(o.m_color),
      m_gradient(o.m_gradient ? o.m_gradient->Clone() : nullptr),
      m_gradientMatrix(o.m_gradientMatrix),
      m_image(o.m_image),
      m_bitmapMatrix(o.m_bitmapMatrix)
{
}

kroFillStyle::~kroFillStyle() { Clean(); }

bool kroFillStyle::HasAlpha() const
{
    // Only solid and gradient fills can report alpha. A gradient type with no gradient object, a
    // bitmap fill and an empty fill all report false.
    if (m_type == fillSolid) return m_color.alpha < 255;
    if (IsGradient()) return m_gradient && m_gradient->HasAlpha();
    return false;
}

void kroFillStyle::Clean()
{
    m_type = fillNone;
    m_gradient.reset();
    // The image pointer is only cleared, never deleted, since the fill does not own it.
    m_image = nullptr;
}

kroFillStyle* kroFillStyle::Clone() const
{
    // Unlike the copy constructor, Clone leaves m_swfType at its default.
    auto* f = new kroFillStyle(m_type);
    f->m_color = m_color;
    f->m_gradientMatrix = m_gradientMatrix;
    f->m_bitmapMatrix = m_bitmapMatrix;
    f->m_image = m_image;
    if (m_gradient) f->m_gradient.reset(m_gradient->Clone());
    return f;
}

// Compares only the fields the type uses. Solid fills compare their colour. Gradients compare the
// matrix and the gradient contents. All other types, bitmaps and fillNone included, compare the
// image pointer and the bitmap matrix.
bool kroFillStyle::operator==(const kroFillStyle& o) const
{
    if (m_type != o.m_type) return false;
    if (m_type == fillSolid) return m_color == o.m_color;
    if (IsGradient()) {
        // When exactly one side lacks a gradient the pointer test is false. When both lack one,
        // only the matrices decide.
        if (!m_gradient || !o.m_gradient) return m_gradient == o.m_gradient && m_gradientMatrix == o.m_gradientMatrix;
        return *m_gradient == *o.m_gradient && m_gradientMatrix == o.m_gradientMatrix;
    }
    return m_image == o.m_image && m_bitmapMatrix == o.m_bitmapMatrix;
}

void kroFillStyle::WriteToBinStream(oBinStream& s) const
{
    s << static_cast<int>(m_type);
    if (m_type == fillSolid) {
        m_color.WriteToBinStream(s);
    } else if (IsGradient()) {
        m_gradientMatrix.WriteToBinStream(s);
        // A gradient fill without a gradient object writes an empty one, a count of 0 and a
        // default matrix. This keeps the stream aligned for the reader, which always reads a
        // gradient after the matrix.
        if (m_gradient) m_gradient->WriteToBinStream(s);
        else kroGradient().WriteToBinStream(s);
    } else if (IsBitmap()) {
        m_bitmapMatrix.WriteToBinStream(s);
        const kroObj* image = m_image;
        s << static_cast<unsigned short>(image ? image->m_id : kNoImage);
    }
}

bool kroFillStyle::ReadFromBinStream(iBinStream& s)
{
    // Cleaning first means a fill that held a gradient or image before starts empty, whatever type
    // follows.
    Clean();
    int type = 0;
    s >> type;
    m_type = static_cast<FILLSTYLETYPE>(type);
    if (m_type == fillSolid) {
        m_color.ReadFromBinStream(s);
    } else if (IsGradient()) {
        m_gradientMatrix.ReadFromBinStream(s);
        m_gradient = std::make_unique<kroGradient>();
        if (!m_gradient->ReadFromBinStream(s)) return false;
    } else if (IsBitmap()) {
        m_bitmapMatrix.ReadFromBinStream(s);
        unsigned short id = kNoImage;
        s >> id;
        kroObj* obj = nullptr;
        if (id != kNoImage)
            if (kroLibrary* lib = kroDataKeeper::Instance()->GetLibrary()) obj = lib->FindObjByID(id);
        if (obj && obj->IsGObjInstanceOf(kroTypeImage)) m_image = static_cast<kroImage*>(obj);
        else m_type = fillSolid;
    }
    return s.Good();
}

// --- kroLineStyle ---

kroLineStyle::~kroLineStyle() = default;

kroLineStyle* kroLineStyle::Clone() const
{
    auto* l = new kroLineStyle();
    l->m_width = m_width;
    l->m_color = m_color;
    l->m_cap = m_cap;
    l->m_join = m_join;
    l->m_miterLimit = m_miterLimit;
    l->m_pixelHinting = m_pixelHinting;
    l->m_scaleFlags = m_scaleFlags;
    // The fill style is cloned deeply; the original and the clone never share it.
    if (m_fillStyle) l->m_fillStyle.reset(m_fillStyle->Clone());
    return l;
}

bool kroLineStyle::operator==(const kroLineStyle& o) const
{
    if (m_cap != o.m_cap || m_join != o.m_join || m_width != o.m_width || m_pixelHinting != o.m_pixelHinting ||
        m_scaleFlags != o.m_scaleFlags)
        return false;
    if (!m_fillStyle && !o.m_fillStyle) {
        if (m_color != o.m_color) return false;
    } else if (m_fillStyle && o.m_fillStyle) {
        if (!(*m_fillStyle == *o.m_fillStyle)) return false;
    } else {
        // When only one side has a fill style, the two are equal only if that fill is solid and
        // its colour matches the other side's plain colour. A solid fill style and a bare colour
        // therefore count as the same line.
        const kroFillStyle& fill = m_fillStyle ? *m_fillStyle : *o.m_fillStyle;
        const kroColor& color = m_fillStyle ? o.m_color : m_color;
        if (fill.m_type != fillSolid || fill.m_color != color) return false;
    }
    // The miter limit matters only for miter joins (code 2); other joins ignore it.
    return m_join != 2 || m_miterLimit == o.m_miterLimit;
}

void kroLineStyle::WriteToBinStream(oBinStream& s) const
{
    m_color.WriteToBinStream(s);
    s << m_width;
}

bool kroLineStyle::ReadFromBinStream(iBinStream& s)
{
    m_color.ReadFromBinStream(s);
    s >> m_width;
    return s.Good();
}
