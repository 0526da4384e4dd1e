// Paint of path elements: inline solid colours, and gradient and bitmap
// definitions written just before the path that refers to them.
#include <atomic>
#include <cstdio>

#include "KMFormat/SWF2SVG/Base64.h"
#include "KMFormat/SWF2SVG/SWF2SVG.h"
#include "VAVIza/CSWFLib/kroImage.h"
#include "VAVIza/CSWFLib/kroShape.h"
#include "VAVIza/CSWFLib/kroStyles.h"

namespace {

// Shared by every converter in the process, so definition ids stay distinct across instances.
std::atomic<int> s_definitionCounter{0};

// 819.2 pixels: half the side of the gradient square (16384 twips).
constexpr double kGradientHalf = 819.2;

std::string Hex(const kroColor& c)
{
    // Six uppercase hex digits with no '#' and no alpha: (0x12, 0x34, 0x56) gives "123456".
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02X%02X%02X", c.red, c.green, c.blue);
    return buf;
}

const char* SpreadName(uint8_t mode)
{
    static const char* const kNames[] = {"pad", "reflect", "repeat"};
    // 0 is pad, 1 reflect, 2 repeat; any other value falls back to pad.
    return mode < 3 ? kNames[mode] : "pad";
}

const char* CapName(uint8_t cap)
{
    static const char* const kNames[] = {"round", "butt", "square"};
    // An unknown cap yields an empty name, leaving the property value empty in the style text.
    return cap < 3 ? kNames[cap] : "";
}

const char* JoinName(uint8_t join)
{
    static const char* const kNames[] = {"round", "bevel", "miter"};
    // An unknown join likewise yields an empty value.
    return join < 3 ? kNames[join] : "";
}

const char* ImageKind(uint32_t kind)
{
    switch (kind) {
    case gimageJPEG: return "jpeg";
    case gimagePNG: return "png";
    case gimageBMP: return "bmp";
    // Any other image type leaves the subtype of the data URI empty.
    default: return "";
    }
}

}  // namespace

// Pre-increments, so the first number is 1 and every call, from any caller, uses one up.
int CSWF2SVG::DefinitionCounter() { return ++s_definitionCounter; }

void CSWF2SVG::DefineSolidFill(const kroColor& color, std::ostream& out)
{
    // Alpha is scaled to 0..1; 128 gives 0.501961 in the tested output.
    out << "fill:#" << Hex(color) << ";" << "fill-opacity:" << color.alpha / 255.0;
}

void CSWF2SVG::DefineSolidFill(kroFillStyle* fill)
{
    if (!fill)
        return;
    // Writes a whole style attribute with a trailing space straight into the document, not into a
    // string.
    m_doc << "style=\"";
    DefineSolidFill(fill->m_color, m_doc);
    m_doc << "\" ";
}

void CSWF2SVG::get_fill_style(kroFillStyle* fill, std::string* out)
{
    if (!fill || !out)
        return;
    std::string id;
    // Non-solid types go through DefineFillStyle, which writes the definition into the document
    // first; a type it does not define, such as fillNone, still uses a counter number but leaves
    // id empty, so the solid colour text is used.
    if (fill->m_type != fillSolid)
        DefineFillStyle(fill, id);
    // The result is appended to *out, which is not cleared.
    std::ostringstream s = SvgStream();
    if (!id.empty())
        s << "fill:url(#" << id << ") ";
    else
        DefineSolidFill(fill->m_color, s);
    *out += s.str();
}

// A line 0 wide is a hairline, which players draw one pixel wide whatever the
// scale.
static void StrokeWidth(uint32_t twips, std::ostream& s)
{
    if (twips == 0)
        s << "stroke-width:1;vector-effect:non-scaling-stroke;";
    else
        s << "stroke-width:" << twips / 20.0 << ";";
}

void CSWF2SVG::get_line_style(kroLineStyle* line, std::string* out)
{
    if (!line || !out)
        return;
    std::string id;
    // Only a non-solid nested fill becomes a definition; otherwise the stroke colour is the line's
    // own m_color, not the nested fill's.
    if (line->m_fillStyle && line->m_fillStyle->m_type != fillSolid)
        DefineFillStyle(line->m_fillStyle.get(), id);
    std::ostringstream s = SvgStream();
    StrokeWidth(line->m_width, s);
    s << "stroke-linecap:" << CapName(line->m_cap) << ";";
    s << "stroke-linejoin:" << JoinName(line->m_join) << ";";
    // The limit is divided by 256: 768 writes 3.
    s << "stroke-miterlimit:" << line->m_miterLimit / 256 << ";";
    if (!id.empty())
        s << "stroke:url(#" << id << ") ";
    else
        s << "stroke:#" << Hex(line->m_color) << ";" << "stroke-opacity:" << line->m_color.alpha / 255.0;
    *out += s.str();
}

void CSWF2SVG::GetLineStyle(kroLineStyle* line, std::string* out)
{
    // A short form used as a whole attribute: fill none, width and solid colour only, with no cap,
    // join, miter limit or gradient.
    if (!line || !out)
        return;
    std::ostringstream s = SvgStream();
    s << "style=\"fill:none;";
    StrokeWidth(line->m_width, s);
    s << "stroke:#" << Hex(line->m_color)
      << ";stroke-opacity:" << line->m_color.alpha / 255.0 << "\" ";
    *out += s.str();
}

void CSWF2SVG::GetLineStyle(kroShape* shape, const int& index, kroLineStyle*& out)
{
    // The index is 1-based; out keeps its old value when the shape is null or the index is out of
    // range, so callers must set it first.
    if (shape && index > 0 && index <= shape->GetLineStyleCount())
        out = shape->GetLineStyle(index - 1);
}

void CSWF2SVG::DefineFillStyle(kroFillStyle* fill, std::string& id)
{
    if (!fill)
        return;
    // A solid fill writes a style attribute into the document and leaves id empty.
    if (fill->m_type == fillSolid) {
        DefineSolidFill(fill);
        return;
    }
    // A new number is taken on every call, so one fill defined twice gets two ids. id is set
    // before the definition is written, so it is returned even when the writer writes nothing.
    const int n = DefinitionCounter();
    if (fill->IsBitmap()) {
        id = "PatternID_" + std::to_string(n);
        DefineBitmapFill(fill, id);
    } else if (fill->m_type == fillRadialGradient) {
        id = "RadialGradID_" + std::to_string(n);
        DefineRadialGradient(fill, id);
    } else if (fill->m_type == fillLinearGradient) {
        id = "LinearGradID_" + std::to_string(n);
        DefineLinearGradient(fill, id);
    }
}

namespace {

void GradientHead(std::ostream& out, const kroFillStyle& fill, const std::string& id)
{
    out << "id=\"" << id << "\" " << "gradientUnits=\"userSpaceOnUse\" " << "gradientTransform=\"";
    CSWF2SVG::WriteMatrix(fill.m_gradientMatrix, out);
    // The name is written as "spreadMethod =" with a space, and the tests expect that text.
    // Callers check m_gradient before calling.
    out << "\" " << "spreadMethod =\"" << SpreadName(fill.m_gradient->m_spreadMode) << "\" ";
}

void GradientStops(std::ostream& out, const kroGradient& g, const char* styleWord)
{
    for (const auto& r : g.m_records) {
        // Ratio 0..255 maps to offset 0..1; styleWord goes in as given, so the radial form's
        // leading space puts two spaces before style.
        out << "<stop " << " offset=\"" << r->m_ratio / 255.0 << "\" " << styleWord << "stop-color:#"
            << Hex(r->m_color) << ";" << "stop-opacity:" << r->m_color.alpha / 255.0 << "\" " << "/>" << '\n';
    }
}

}  // namespace

void CSWF2SVG::DefineLinearGradient(kroFillStyle* fill, const std::string& id)
{
    if (!fill || !fill->m_gradient)
        return;
    m_doc << "<linearGradient" << '\n';
    GradientHead(m_doc, *fill, id);
    // Gradient space spans -819.2 to 819.2 along x and is placed by gradientTransform.
    m_doc << "x1=\"" << -kGradientHalf << "\" " << "y1=\"" << 0 << "\" " << "x2=\"" << kGradientHalf << "\" "
          << "y2=\"" << 0 << "\" " << ">" << '\n';
    GradientStops(m_doc, *fill->m_gradient, "style=\"");
    m_doc << "</linearGradient>" << '\n';
}

void CSWF2SVG::DefineRadialGradient(kroFillStyle* fill, const std::string& id)
{
    if (!fill || !fill->m_gradient)
        return;
    // The focal point is a signed 8.8 value.
    const int focal = static_cast<int16_t>(fill->m_gradient->m_focalPoint & 0xFFFF);
    m_doc << "<radialGradient" << '\n';
    GradientHead(m_doc, *fill, id);
    // fx is the focal value times 819.2 / 255, truncated toward zero: 0xFF80 is -128, and -128 *
    // 819.2 / 255 = -411.2 writes -411.
    m_doc << "cx=\"" << 0 << "\" " << "cy=\"" << 0 << "\" " << "r=\"" << kGradientHalf << "\" " << "fx=\""
          << static_cast<int>(focal * kGradientHalf / 255) << "\" " << "fy=\"" << 0 << "\" " << ">" << '\n';
    GradientStops(m_doc, *fill->m_gradient, " style=\"");
    m_doc << "</radialGradient>" << '\n';
}

void CSWF2SVG::DefineBitmapFill(kroFillStyle* fill, const std::string& id)
{
    if (!fill || !fill->m_image)
        return;
    const kroImage& image = *fill->m_image;
    const unsigned w = image.m_width, h = image.m_height;
    const kroMatrix& m = fill->m_bitmapMatrix;
    m_doc << "<pattern " << '\n';
    // The tile is the image's pixel size, and all six matrix terms are divided by 20, so the
    // matrix built as kroMatrix(20, 20, 0, 0, 40, 60) writes matrix(1, 0, 0, 1, 2, 3).
    m_doc << "id=\"" << id << "\" " << "patternUnits=\"userSpaceOnUse\" " << "overflow=\"visible\" " << "width=\""
          << w << "\" " << "height=\"" << h << "\" " << "viewBox=\"0 0 " << w << " " << h << "\" "
          << "patternTransform=\"matrix(" << SvgNum(m.m_e11 / 20.0) << ", " << SvgNum(m.m_e12 / 20.0) << ", "
          << SvgNum(m.m_e21 / 20.0) << ", " << SvgNum(m.m_e22 / 20.0) << ", " << m.m_x / 20.0 << ", "
          << m.m_y / 20.0 << ")\"" << '\n';
    m_doc << ">" << '\n' << "<image " << '\n' << "width=\"" << w << "\" " << "height=\"" << h << "\"" << '\n';
    m_doc << "xlink:href=\"" << "data:image/" << ImageKind(image.m_gimgType) << ";base64," << '\n';
    // The raw image bytes are base64-encoded after a line break that follows the data URI header.
    m_doc << CBase64::Encode(reinterpret_cast<const char*>(image.GetRawData()),
                             static_cast<long>(image.GetRawDataLen()))
          << "\"" << '\n'
          << ">" << '\n'
          << "</image>" << '\n'
          << "</pattern>" << '\n';
}
