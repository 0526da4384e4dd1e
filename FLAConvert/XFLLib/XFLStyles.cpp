/*
 * Turns the model's fill and line styles into XFL shape elements. XFLFillStyle picks an element by
 * fill type: a solid color, a gradient with its matrix and one entry per record, or a bitmap fill
 * that points at the image item's library path. XFLLineStyle writes a solid stroke whose fill
 * reuses XFLFillStyle or falls back to the line's plain color. Both hold const pointers to model
 * styles, which must stay alive while they build.
 */
#include "FLAConvert/XFLLib/XFLStyles.h"

#include "FLAConvert/XFLLib/XFLLibrary.h"
#include "FLAConvert/XFLLib/XFLValues.h"
#include "VAVIza/CSWFLib/kroImage.h"
#include "VAVIza/CSWFLib/kroStyles.h"

namespace {

// Byte ratios and alphas, divided in single precision.
std::string ByteFraction(uint8_t value)
{
    // Divides by 255 in float and writes 8 decimals, so 255 gives 1.00000000 and 0 gives
    // 0.00000000.
    return GetString(value / 255.0f, 8);
}

}  // namespace

void XFLFillStyle::BuildAppend(XFLElement& parent, XFLDocument& doc, int index) const
{
    XFLElement e = XFLAppend(parent, doc, "FillStyle");
    e->setAttribute("index", GetString(index));
    BuildAppend(e, doc);
}

void XFLFillStyle::BuildAppend(XFLElement& parent, XFLDocument& doc) const
{
    // Other fill types add nothing, which leaves an indexed "FillStyle" empty.
    switch (m_pFill->m_type) {
    case fillSolid: XFLSolidColor(&m_pFill->m_color).BuildColor(parent, doc); break;
    case fillLinearGradient: BuildGradient(parent, doc, true); break;
    case fillRadialGradient: BuildGradient(parent, doc, false); break;
    case fillRepeatBitmap:
    case fillClippedBitmap:
    case fillRepeatBitmapHard:
    case fillClippedBitmapHard: BuildBitmap(parent, doc); break;
    default: break;
    }
}

void XFLFillStyle::BuildGradient(XFLElement& parent, XFLDocument& doc, bool linear) const
{
    XFLElement e = XFLAppend(parent, doc, linear ? "LinearGradient" : "RadialGradient");
    // The matrix is written before the null check, so a gradient fill without gradient data still
    // gets its matrix.
    XFLMatrix(&m_pFill->m_gradientMatrix).BuildMatrix(e, doc);
    const kroGradient* gradient = m_pFill->m_gradient.get();
    if (!gradient)
        return;
    // Spread and interpolation are only written for linear gradients; spread codes other than 1
    // and 2 leave the attribute out.
    if (linear) {
        if (gradient->m_spreadMode == 1)
            e->setAttribute("spreadMethod", "reflect");
        else if (gradient->m_spreadMode == 2)
            e->setAttribute("spreadMethod", "repeat");
        if (gradient->m_interpolationMode)
            e->setAttribute("interpolationMethod", "linearRGB");
    }
    for (const auto& record : gradient->m_records) {
        XFLElement entry = XFLAppend(e, doc, "GradientEntry");
        const kroColor& c = record->m_color;
        // Packs the channels as 0xRRGGBB: red 0x12, green 0x34 and blue 0x56 give 0x123456.
        entry->setAttribute("color", GetColorString((c.red << 16) | (c.green << 8) | c.blue));
        // Alpha is omitted when opaque, while the ratio is always written, with 0..255 mapped to
        // 0..1.
        if (c.alpha != 255)
            entry->setAttribute("alpha", ByteFraction(c.alpha));
        entry->setAttribute("ratio", ByteFraction(record->m_ratio));
    }
}

void XFLFillStyle::BuildBitmap(XFLElement& parent, XFLDocument& doc) const
{
    XFLElement e = XFLAppend(parent, doc, "BitmapFill");
    const XFLLibrary::Folders& folders = XFLLibrary::folders();
    // A fill without an image gets id 0 in its path.
    const int id = m_pFill->m_image ? m_pFill->m_image->m_id : 0;
    std::string path = XFLObject::GetTypeIDName("image", id);
    if (folders.CREATEFOLDER)
        path = folders.IMAGE_FOLDER + "/" + path;
    e->setAttribute("bitmapPath", path);
    // Only the two clipped kinds count as clipped; both repeat kinds write false.
    const bool clipped = m_pFill->m_type == fillClippedBitmap || m_pFill->m_type == fillClippedBitmapHard;
    e->setAttribute("bitmapIsClipped", clipped ? "true" : "false");
    XFLMatrix(&m_pFill->m_bitmapMatrix).BuildMatrix(e, doc);
}

void XFLLineStyle::BuildAppend(XFLElement& parent, XFLDocument& doc, int index) const
{
    XFLElement strokes = XFLAppend(parent, doc, "strokes");
    XFLElement style = XFLAppend(strokes, doc, "StrokeStyle");
    style->setAttribute("index", GetString(index));
    XFLElement stroke = XFLAppend(style, doc, "SolidStroke");
    const kroLineStyle& line = *m_pLine;
    stroke->setAttribute("scaleMode", "normal");
    // Widths are twips. A width of 1 twip or less is a hairline, but its weight is still written
    // (1 gives "0.05"); 40 gives "2.00".
    if (line.m_width <= 1)
        stroke->setAttribute("solidStyle", "hairline");
    stroke->setAttribute("weight", GetString(static_cast<float>(line.m_width / 20.0), 2));
    // Cap codes other than 1 and 2 write no caps attribute; join codes other than 1 and 2 likewise
    // write no joints.
    if (line.m_cap == 1)
        stroke->setAttribute("caps", "none");
    else if (line.m_cap == 2)
        stroke->setAttribute("caps", "square");
    if (line.m_join == 1)
        stroke->setAttribute("joints", "bevel");
    else if (line.m_join == 2) {
        stroke->setAttribute("joints", "miter");
        // The miter limit carries 8 fractional bits, so 512 gives "2.000".
        stroke->setAttribute("miterLimit", GetString(line.m_miterLimit / 256.0f, 3));
    }
    XFLElement fill = XFLAppend(stroke, doc, "fill");
    // A fill style on the line takes precedence over its plain color.
    if (line.m_fillStyle)
        XFLFillStyle(line.m_fillStyle.get()).BuildAppend(fill, doc);
    else
        XFLSolidColor(&line.m_color).BuildColor(fill, doc);
}
