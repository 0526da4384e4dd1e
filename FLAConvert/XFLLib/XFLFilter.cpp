/*
 * Turns a placement's display filters into XFL filter elements. BuildFilter appends one "filters"
 * list and, for each filter whose class it recognises, one child element whose attributes come
 * from the per-kind writers in the anonymous namespace. Those writers share small converters:
 * 16.16 fixed-point fields become two-decimal text, pass counts become an optional quality
 * attribute, and flag bits become booleans and a bevel type. Every angle goes through AngleDegree,
 * so written angles are always whole degrees.
 */
#include "FLAConvert/XFLLib/XFLFilter.h"

#include <cmath>
#include <cstdint>
#include <string>

#include "FLAConvert/XFLLib/XFLValues.h"
#include "SWFBase/SWFParse/SWFFilter.h"

namespace {

constexpr float kFixed = 1.52587890625e-05f;  // 1 / 65536

enum : uint8_t {
    kInner = 0x80,
    kKnockout = 0x40,
    kKindBits = 0xB0,  // inner, composite source, on top
};

// Reads the field as signed 16.16 fixed point: 0x50000 gives 5.0, written "5.00", and 0x18000
// gives "1.50".
std::string Length(uint32_t field)
{
    return GetString(static_cast<int32_t>(field) * kFixed, 2);
}

// Shifting left by 8 before the 16.16 scale makes this field/256: 0x0100 gives "1.00" and 0x0080
// gives "0.50".
std::string Strength(uint16_t field)
{
    return GetString((static_cast<uint32_t>(field) << 8) * kFixed, 2);
}

std::string Angle(uint32_t field)
{
    return GetString(XFLFilter::AngleDegree(static_cast<int32_t>(field)), 2);
}

const char* Bool(bool value)
{
    return value ? "true" : "false";
}

// The pass count, written when it is not the single pass.
void Quality(XFLElement& e, unsigned passes)
{
    // A single pass is left implicit, so the attribute appears for every other count, zero
    // included.
    if (passes != 1)
        e->setAttribute("quality", GetString(static_cast<int>(passes)));
}

// "outer", "full" or "inner" from the flags; null for another combination.
const char* BevelType(uint8_t flags)
{
    // Only the bits in kKindBits decide. Flags 0x21 mask to 0x20 (outer), 0x31 to 0x30 (full) and
    // 0xE1 to 0xA0 (inner). 0x81 masks to 0x80, which has no name, so no type is written.
    switch (flags & kKindBits) {
    case 0x20: return "outer";
    case 0x30: return "full";
    case 0xA0: return "inner";
    default: return nullptr;
    }
}

void Type(XFLElement& e, uint8_t flags)
{
    if (const char* type = BevelType(flags))
        e->setAttribute("type", type);
}

void DropShadow(XFLElement& e, const CSWFFilterShadow& f)
{
    XFLSolidColor::AppendColorAttribute(e, "color", f.m_color);
    e->setAttribute("distance", Length(f.m_distance));
    e->setAttribute("blurX", Length(f.m_blurX));
    e->setAttribute("blurY", Length(f.m_blurY));
    e->setAttribute("angle", Angle(f.m_angle));
    e->setAttribute("inner", Bool(f.m_flags & kInner));
    e->setAttribute("knockout", Bool(f.m_flags & kKnockout));
    e->setAttribute("strength", Strength(f.m_strength));
    // The low five bits hold the pass count: 0x21 gives 1 pass and no attribute, while 0xC3 gives
    // quality 3 and also sets inner and knockout.
    Quality(e, f.m_flags & 0x1F);
}

void Blur(XFLElement& e, const CSWFFilterBlur& f)
{
    e->setAttribute("blurX", Length(f.m_blurX));
    e->setAttribute("blurY", Length(f.m_blurY));
    // The blur keeps its pass count above the low three bits of m_passes, so 3 << 3 reads back as
    // 3.
    Quality(e, f.m_passes >> 3);
}

void Glow(XFLElement& e, const CSWFFilterGlow& f)
{
    e->setAttribute("blurX", Length(f.m_blurX));
    e->setAttribute("blurY", Length(f.m_blurY));
    XFLSolidColor::AppendColorAttribute(e, "color", f.m_color);
    e->setAttribute("strength", Strength(f.m_strength));
    e->setAttribute("inner", Bool(f.m_flags & kInner));
    e->setAttribute("knockout", Bool(f.m_flags & kKnockout));
    Quality(e, f.m_flags & 0x1F);
}

void Bevel(XFLElement& e, const CSWFFilterBevel& f)
{
    e->setAttribute("blurX", Length(f.m_blurX));
    e->setAttribute("blurY", Length(f.m_blurY));
    e->setAttribute("distance", Length(f.m_distance));
    XFLSolidColor::AppendColorAttribute(e, "shadowColor", f.m_color2);
    XFLSolidColor::AppendColorAttribute(e, "highlightColor", f.m_color1);
    e->setAttribute("angle", Angle(f.m_angle));
    e->setAttribute("strength", Strength(f.m_strength));
    e->setAttribute("knockout", Bool(f.m_flags & kKnockout));
    Type(e, f.m_flags);
    // Bevels take only the low four bits as passes, because 0x10 belongs to kKindBits and marks
    // the full type.
    Quality(e, f.m_flags & 0x0F);
}

void Gradient(XFLElement& e, XFLDocument& doc, const CSWFFilterGradientGlow& f)
{
    e->setAttribute("blurX", Length(f.m_blurX));
    e->setAttribute("blurY", Length(f.m_blurY));
    e->setAttribute("distance", Length(f.m_distance));
    e->setAttribute("strength", Strength(f.m_strength));
    e->setAttribute("knockout", Bool(f.m_flags & kKnockout));
    e->setAttribute("angle", Angle(f.m_angle));
    // The arrays, not the count byte, say how many entries there are.
    const size_t count = std::min({static_cast<size_t>(f.m_numColors), f.m_colors.size(), f.m_ratios.size()});
    for (size_t i = 0; i < count; ++i) {
        XFLElement entry = XFLAppend(e, doc, "GradientEntry");
        // Ratios run from 0 to 255 and are written as fractions: 255 gives "1.00000000".
        entry->setAttribute("ratio", GetString(static_cast<float>(f.m_ratios[i] / 255.0), 8));
        XFLSolidColor::AppendColorAttribute(entry, "color", f.m_colors[i]);
    }
    Type(e, f.m_flags);
    Quality(e, f.m_flags & 0x0F);
}

void AdjustColor(XFLElement& e, const CSWFFilterAdjustColor& f)
{
    CColorMatrix matrix;
    matrix.Set5x4MatrixData(f.m_matrix);
    float brightness = 0, contrast = 0, saturation = 0, hue = 0;
    // XFL stores brightness, contrast, saturation and hue rather than the matrix, so they are
    // recovered from the 5x4 matrix.
    matrix.GetBCSH(brightness, contrast, saturation, hue);
    e->setAttribute("brightness", GetString(brightness, 8));
    e->setAttribute("contrast", GetString(contrast, 8));
    e->setAttribute("saturation", GetString(saturation, 8));
    e->setAttribute("hue", GetString(hue, 8));
}

}  // namespace

float XFLFilter::AngleDegree(long angle)
{
    const float d = static_cast<int32_t>(angle) * kFixed * 180.0f / 3.1415927f;
    // A nudge of 0.005 degrees away from zero, counted in thousandths, lets a value just under a
    // whole degree reach it: 44.996 degrees becomes 45001 and -30.2 becomes -30205.
    const float nudged = d > 0 ? d * 1000 + 5 : d * 1000 - 5;
    const int64_t t = std::isfinite(nudged) ? static_cast<int64_t>(nudged) : 0;
    // Integer division truncates toward zero to whole degrees: 45001 gives 45 and -30205 gives
    // -30.
    return static_cast<float>(t / 1000);
}

float XFLFilter::AngleRound(long angle)
{
    return AngleDegree(angle) / 180.0f * 3.1415927f;
}

void XFLFilter::BuildFilter(XFLElement& parent, XFLDocument& doc, const std::vector<CSWFFilter*>& filters) const
{
    // An empty list writes nothing, not even an empty "filters" element.
    if (filters.empty())
        return;
    // The list is made before any kind is known, so a list holding only unwritten kinds still
    // leaves an empty "filters".
    XFLElement list = XFLAppend(parent, doc, "filters");
    for (const CSWFFilter* filter : filters) {
        if (!filter)
            continue;
        // The first matching cast wins. A filter of no listed class, such as a convolution, is
        // skipped, and the written elements keep the input order.
        if (const auto* f = dynamic_cast<const CSWFFilterShadow*>(filter)) {
            XFLElement e = XFLAppend(list, doc, "DropShadowFilter");
            DropShadow(e, *f);
        } else if (const auto* f = dynamic_cast<const CSWFFilterBlur*>(filter)) {
            XFLElement e = XFLAppend(list, doc, "BlurFilter");
            Blur(e, *f);
        } else if (const auto* f = dynamic_cast<const CSWFFilterGlow*>(filter)) {
            XFLElement e = XFLAppend(list, doc, "GlowFilter");
            Glow(e, *f);
        } else if (const auto* f = dynamic_cast<const CSWFFilterBevel*>(filter)) {
            XFLElement e = XFLAppend(list, doc, "BevelFilter");
            Bevel(e, *f);
        } else if (const auto* f = dynamic_cast<const CSWFFilterGradientGlow*>(filter)) {
            // The gradient bevel shares the gradient glow's layout.
            const bool bevel = filter->m_nFilterID == 7;
            // Filter ID 7 gets the bevel name; any other filter reaching this branch is written as
            // a glow.
            XFLElement e = XFLAppend(list, doc, bevel ? "GradientBevelFilter" : "GradientGlowFilter");
            Gradient(e, doc, *f);
        } else if (const auto* f = dynamic_cast<const CSWFFilterAdjustColor*>(filter)) {
            XFLElement e = XFLAppend(list, doc, "AdjustColorFilter");
            AdjustColor(e, *f);
        }
    }
}
