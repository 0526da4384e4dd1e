// Shapes as JSON: style objects in the words of SVG paint properties and the
// outlines as SVG path data, grouped and chained as the SVG writer does.
#include <cstdio>

#include "HTML5Lib/SWF2HTML5Lib/SWF2HTML5.h"
#include "HTML5Lib/SWF2HTML5Lib/JsonText.h"
#include "KMFormat/SWF2SVG/Base64.h"
#include "SWFBase/SWFParse/SWFTag.h"
#include "VAVIza/CSWFLib/kroImage.h"
#include "VAVIza/CSWFLib/kroMorphShape.h"
#include "VAVIza/CSWFLib/kroShape.h"
#include "VAVIza/CSWFLib/kroStyles.h"
#include "VAVIza/CSWFLib/kroTransAdaptor.h"

namespace {

// 819.2 pixels: half the side of the gradient square (16384 twips).
constexpr double kGradientHalf = 819.2;

// Modes 0, 1 and 2 index the table; any other mode, 3 included, falls back to "pad".
const char* SpreadName(uint8_t mode)
{
    static const char* const kNames[] = {"pad", "reflect", "repeat"};
    return mode < 3 ? kNames[mode] : "pad";
}

// Returns nullptr for a cap past the three known ones, so the caller leaves the key out.
const char* CapName(uint8_t cap)
{
    static const char* const kNames[] = {"round", "butt", "square"};
    return cap < 3 ? kNames[cap] : nullptr;
}

// Returns nullptr for a join past the three known ones, so the caller leaves the key out.
const char* JoinName(uint8_t join)
{
    static const char* const kNames[] = {"round", "bevel", "miter"};
    return join < 3 ? kNames[join] : nullptr;
}

// Any other image type gives an empty subtype, so the data URI then reads "data:image/;base64,".
const char* ImageKind(uint32_t kind)
{
    switch (kind) {
    case gimageJPEG: return "jpeg";
    case gimagePNG: return "png";
    case gimageBMP: return "bmp";
    default: return "";
    }
}

// The SVG writer's own matrix text, for example "matrix(1, 0, 0, 1, 0, 0)" for the identity.
std::string MatrixText(const kroMatrix& m)
{
    std::ostringstream s = SvgStream();
    CSWF2SVG::WriteMatrix(m, s);
    return s.str();
}

}  // namespace

// Alpha is never printed; hex form gives upper-case pairs such as #01ABFF, the other form decimal
// rgb(r,g,b).
std::string CSWF2HTML5::get_json_kroColor(const kroColor& c, bool hex)
{
    char buf[40];
    if (hex)
        std::snprintf(buf, sizeof buf, "#%02X%02X%02X", c.red, c.green, c.blue);
    else
        std::snprintf(buf, sizeof buf, "rgb(%d,%d,%d)", c.red, c.green, c.blue);
    return buf;
}

std::string CSWF2HTML5::get_json_kroColor(unsigned long value)
{
    char buf[24];
    // Masked to 32 bits and padded to at least six hex digits, so 0x12AB prints as #0012AB and a
    // value above 0xFFFFFF gives more digits.
    std::snprintf(buf, sizeof buf, "#%06lX", value & 0xFFFFFFFFul);
    return buf;
}

// Red is the lowest byte and alpha the top one; each channel becomes 0 to 1, for example 0x80
// gives 128 / 255.
Json::Value CSWF2HTML5::get_json_kroColor2(unsigned long value)
{
    Json::Value c(Json::objectValue);
    c["r"] = (value & 0xFF) / 255.0;
    c["g"] = ((value >> 8) & 0xFF) / 255.0;
    c["b"] = ((value >> 16) & 0xFF) / 255.0;
    c["a"] = ((value >> 24) & 0xFF) / 255.0;
    return c;
}

std::string CSWF2HTML5::get_json_matrix(const MATRIX& m)
{
    kroMatrix k;
    kroTransAdaptor::FMX2GMX(m, k);
    std::ostringstream s = SvgStream();
    // The four scale and skew terms go through SvgNum; the translation is turned from twips to
    // pixels, so 31 becomes 1.55.
    s << SvgNum(k.m_e11) << "," << SvgNum(k.m_e12) << "," << SvgNum(k.m_e21) << "," << SvgNum(k.m_e22) << ","
      << k.m_x / 20.0 << "," << k.m_y / 20.0;
    return s.str();
}

// Serves linear and radial gradients alike; without a gradient the object is left as it was.
void CSWF2HTML5::get_json_radial_gradient(Json::Value& out, kroFillStyle* fill, int type)
{
    if (!fill || !fill->m_gradient)
        return;
    const kroGradient& g = *fill->m_gradient;
    out["gradientUnits"] = "userSpaceOnUse";
    out["gradientTransform"] = MatrixText(fill->m_gradientMatrix);
    out["spreadMethod"] = SpreadName(g.m_spreadMode);
    if (type == fillRadialGradient) {
        // The focal point is a signed 8.8 value.
        const int focal = static_cast<int16_t>(g.m_focalPoint & 0xFFFF);
        out["cx"] = 0;
        out["cy"] = 0;
        out["r"] = kGradientHalf;
        out["fx"] = focal * kGradientHalf / 255.0;
        out["fy"] = 0;
    } else {
        out["x1"] = -kGradientHalf;
        out["y1"] = 0;
        out["x2"] = kGradientHalf;
        out["y2"] = 0;
    }
    // The stop array is written even when it ends up empty; null records are skipped.
    Json::Value& stops = out["sp"] = Json::Value(Json::arrayValue);
    for (const auto& r : g.m_records) {
        if (!r)
            continue;
        Json::Value stop(Json::objectValue);
        // A ratio of 255 gives offset 1.0; opacity is written only for alpha below 255, for
        // example 51 gives 0.2.
        stop["offset"] = r->m_ratio / 255.0;
        stop["stop-color"] = get_json_kroColor(r->m_color, false);
        if (r->m_color.alpha != 255)
            stop["stop-opacity"] = r->m_color.alpha / 255.0;
        stops.append(std::move(stop));
    }
}

// Does nothing without an image, and only then leaves the shape's bitmap flag untouched.
void CSWF2HTML5::get_json_bitmap_fill(Json::Value& out, kroFillStyle* fill)
{
    if (!fill || !fill->m_image)
        return;
    const kroImage& image = *fill->m_image;
    const unsigned w = image.m_width, h = image.m_height;
    const kroMatrix& m = fill->m_bitmapMatrix;
    out["patternUnits"] = "userSpaceOnUse";
    out["overflow"] = "visible";
    out["width"] = w;
    out["height"] = h;
    out["viewBox"] = "0 0 " + std::to_string(w) + " " + std::to_string(h);
    std::ostringstream t = SvgStream();
    // The four matrix terms are divided by 20 along with the translation, so a term of 20 prints
    // as 1.
    t << "matrix(" << SvgNum(m.m_e11 / 20.0) << ", " << SvgNum(m.m_e12 / 20.0) << ", " << SvgNum(m.m_e21 / 20.0)
      << ", " << SvgNum(m.m_e22 / 20.0) << ", " << m.m_x / 20.0 << ", " << m.m_y / 20.0 << ")";
    out["patternTransform"] = t.str();
    Json::Value img(Json::objectValue);
    img["width"] = w;
    img["height"] = h;
    // The stored raw bytes are encoded whole, with the subtype taken from the image type.
    img["xlink:href"] = std::string("data:image/") + ImageKind(image.m_gimgType) + ";base64," +
                        CBase64::Encode(reinterpret_cast<const char*>(image.GetRawData()),
                                        static_cast<long>(image.GetRawDataLen()));
    out["image"] = std::move(img);
    // Marks the shape being converted as using a bitmap.
    m_shapeHasBitmap = true;
}

Json::Value CSWF2HTML5::get_json_fill_style(kroFillStyle* fill)
{
    Json::Value out(Json::objectValue);
    // A null fill gives an empty object with no "tp"; types that are neither solid, gradient nor
    // bitmap get only "tp".
    if (!fill)
        return out;
    out["tp"] = static_cast<int>(fill->m_type);
    if (fill->m_type == fillSolid) {
        out["c"] = get_json_kroColor(fill->m_color, false);
        if (fill->m_color.alpha != 255)
            out["fill-opacity"] = fill->m_color.alpha / 255.0;
    } else if (fill->IsGradient()) {
        get_json_radial_gradient(out, fill, fill->m_type);
    } else if (fill->IsBitmap()) {
        get_json_bitmap_fill(out, fill);
    }
    return out;
}

Json::Value CSWF2HTML5::get_json_line_style(kroLineStyle* line)
{
    Json::Value out(Json::objectValue);
    if (!line)
        return out;
    // Twips to pixels with a floor of 0.7, so 0 twips gives 0.7 and 17 twips gives 0.85.
    const double width = line->m_width / 20.0;
    out["stroke-width"] = width < 0.7 ? 0.7 : width;
    if (const char* cap = CapName(line->m_cap))
        out["stroke-linecap"] = cap;
    if (const char* join = JoinName(line->m_join))
        out["stroke-linejoin"] = join;
    out["stroke-miterlimit"] = line->m_miterLimit / 256;
    // A line with its own fill gets a nested "fi" with the type plus gradient or bitmap data and
    // no "stroke" key; a solid line fill in this branch carries no colour.
    if (line->m_fillStyle) {
        kroFillStyle* fill = line->m_fillStyle.get();
        Json::Value f(Json::objectValue);
        f["tp"] = static_cast<int>(fill->m_type);
        if (fill->IsGradient())
            get_json_radial_gradient(f, fill, fill->m_type);
        else if (fill->IsBitmap())
            get_json_bitmap_fill(f, fill);
        out["fi"] = std::move(f);
    } else {
        out["stroke"] = get_json_kroColor(line->m_color, false);
        if (line->m_color.alpha != 255)
            out["stroke-opacity"] = line->m_color.alpha / 255.0;
    }
    return out;
}

void CSWF2HTML5::json_output_svgshape(kroShape* shape, Json::Value& entry, int id, bool)
{
    if (!shape)
        return;
    // An explicit nonzero id decides clip membership, otherwise the shape's own id; clip shapes
    // keep their outlines but drop every style.
    const bool clip = m_clipIds.count(id ? id : shape->m_id) != 0;
    std::vector<std::unique_ptr<_SVG_>> groups;
    convert_shape(shape, groups);
    for (auto& g : groups)
        json_draw_shape(entry, clip, g.get());
}

void CSWF2HTML5::json_draw_shape(Json::Value& entry, bool clip, _SVG_* group)
{
    if (!group)
        return;
    // draw_path writes into m_doc, so the stream's text and error flags are reset before each path
    // and the text is taken right after.
    auto pathData = [this](const _path_* path, bool close) {
        m_doc.str(std::string());
        m_doc.clear();
        draw_path(path);
        if (close)
            m_doc << "z";
        return m_doc.str();
    };
    // A path whose style index lies outside its group's table is skipped,
    // as the SVG writer skips it.
    for (auto& [index, path] : group->fill_paths) {
        const size_t i = static_cast<size_t>(path->fill_id);
        // Style ids count from 1, and 0 means no style, so id i reads entry i - 1.
        if (i == 0 || i > group->fill_styles.size() || !group->fill_styles[i - 1])
            continue;
        Json::Value p(Json::objectValue);
        if (!clip) {
            Json::Value& fills = entry["Fs"];
            // Each path appends its own copy of its style, even a repeated one, and "fi" holds
            // that copy's index in "Fs".
            fills.append(get_json_fill_style(group->fill_styles[i - 1]));
            p["fi"] = fills.size() - 1;
        }
        p["da"] = pathData(path.get(), false);
        entry["pt"].append(std::move(p));
    }
    if (!clip) {
        for (auto& [index, path] : group->line_paths) {
            const size_t i = static_cast<size_t>(path->line_id);
            if (i == 0 || i > group->line_styles.size() || !group->line_styles[i - 1])
                continue;
            Json::Value p(Json::objectValue);
            Json::Value& lines = entry["Ls"];
            lines.append(get_json_line_style(group->line_styles[i - 1]));
            p["ln"] = lines.size() - 1;
            const auto chains = path->chains();
            // A stroke is closed with "z" only when the first chain starts where the last chain
            // ends.
            const bool meets = !chains.empty() && chains.front()->head().x == chains.back()->tail().x &&
                               chains.front()->head().y == chains.back()->tail().y;
            p["da"] = pathData(path.get(), meets);
            entry["pt"].append(std::move(p));
        }
    }
    // The groups are emptied after writing, so a second call on the same group writes nothing.
    group->fill_paths.clear();
    group->line_paths.clear();
}

void CSWF2HTML5::json_get_morphshape(Json::Value& entry, CSWFParse*, CSWFTag* tag)
{
    if (!tag)
        return;
    auto* morph = dynamic_cast<kroMorphShape*>(get_obj_by_id(tag->ID()));
    if (!morph || !morph->m_startShape)
        return;
    // Only the start shape is written here, under the tag's id; the morph is kept in m_morphShapes
    // by id for placements that need it later.
    json_output_svgshape(morph->m_startShape.get(), entry, tag->ID());
    m_morphShapes[tag->ID()] = morph;
}

bool CSWF2HTML5::get_json_path_from_morphshape(Json::Value& entry, int tp, int id)
{
    // Returns false when the id does not name a morph; a missing start or end shape leaves that
    // side as an empty object.
    auto* morph = dynamic_cast<kroMorphShape*>(get_obj_by_id(id));
    if (!morph)
        return false;
    entry["id"] = id;
    entry["tp"] = tp;
    Json::Value start(Json::objectValue), end(Json::objectValue);
    json_output_svgshape(morph->m_startShape.get(), start, id);
    json_output_svgshape(morph->m_endShape.get(), end, id);
    entry["StartShape"] = std::move(start);
    entry["EndShape"] = std::move(end);
    return true;
}

void CSWF2HTML5::get_json_path_from_shape(Json::Value& entry, CSWFParse*, CSWFTag* tag)
{
    // An object that is not a shape is skipped; id 0 lets the shape's own id decide clip
    // membership.
    if (tag)
        json_output_svgshape(dynamic_cast<kroShape*>(get_obj_by_id(tag->ID())), entry, 0);
}
