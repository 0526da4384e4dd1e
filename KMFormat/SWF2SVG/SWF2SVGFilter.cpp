// Display filters of placed objects as SVG filter elements built from
// standard primitives.
#include <algorithm>
#include <atomic>
#include <cmath>

#include "KMFormat/SWF2SVG/SWF2SVG.h"
#include "SWFBase/SWFParse/SWFFilter.h"
#include "SWFBase/SWFParse/SWFTag.h"
#include "VAVIza/CSWFLib/kroTransAdaptor.h"
#include "VAVIza/CSWFLib/kroValues.h"

namespace {

// Process-wide and never reset, so every number FilterCounter hands out differs from all earlier
// ones. The first is 1, which keeps 0 free to mean the source graphic.
std::atomic<int> s_filterCounter{0};

// Bits of a filter's m_flags; kCompositeSource is tested only for shadows and kOnTop only for
// bevels.
enum : uint8_t { kInner = 0x80, kKnockout = 0x40, kCompositeSource = 0x20, kOnTop = 0x10 };

// Angles and distances are signed 16.16 values, blurs unsigned ones.
double Fixed16(uint32_t v) { return static_cast<int32_t>(v) / 65536.0; }
// For example 4 * 65536 gives 4, while Fixed16 of 0xFFFF0000 gives -1 because the word is read as
// signed.
double Blur16(uint32_t v) { return v / 65536.0; }

// The low byte goes to rgb[0], the next two to rgb[1] and rgb[2], and the top byte is dropped.
void ColorBytes(uint32_t word, unsigned char rgb[3])
{
    rgb[0] = static_cast<unsigned char>(word & 0xFF);
    rgb[1] = static_cast<unsigned char>((word >> 8) & 0xFF);
    rgb[2] = static_cast<unsigned char>((word >> 16) & 0xFF);
}

// Only names its result "black"; no flood colour or opacity is given.
void Flood(std::ostream& out) { out << "<feFlood result=\"black\"></feFlood>" << '\n'; }

// The arithmetic composite that keeps the inner part of a shadow or glow.
void InnerCut(std::ostream& out) { CSWF2SVG::filter_fecomposite(out, nullptr, "black", "arithmetic", -1, 1, 0); }

// Result names start with a letter: renderers read them as identifiers.
void Input(std::ostream& out, const char* name, int value)
{
    // 0 maps to the source graphic, and any other value to the result r<value> named by the
    // counter.
    if (value == 0)
        out << " " << name << "=\"SourceGraphic\"";
    else
        out << " " << name << "=\"r" << value << "\"";
}

}  // namespace

// Pre-increments, so the values start at 1.
int CSWF2SVG::FilterCounter() { return ++s_filterCounter; }

// Slope 0 zeroes the three colour channels and leaves alpha, giving a black silhouette of the
// input that a later intercept stage colours.
void CSWF2SVG::filter_feComponentTransfer_slope(std::ostream& out, int in)
{
    if (in == 0)
        out << "<feComponentTransfer in=\"SourceGraphic\">" << '\n';
    else
        out << "<feComponentTransfer in=\"r" << in << "\">" << '\n';
    for (const char* channel : {"R", "G", "B"})
        out << "\t<feFunc" << channel << " type=\"linear\" slope=\"0\"/>" << '\n';
    out << "</feComponentTransfer>" << '\n';
}

// With no in attribute it blurs the previous primitive's result. Each deviation is the 16.16 blur
// divided by 5, so 5 << 16 gives 1. The last parameter is unused.
void CSWF2SVG::filter_feGaussianBlur(std::ostream& out, long bx, long by, unsigned char)
{
    out << "<feGaussianBlur stdDeviation=\"" << Blur16(static_cast<uint32_t>(bx)) / 5 << " "
        << Blur16(static_cast<uint32_t>(by)) / 5 << "\" />" << '\n';
}

// sign flips the direction, and the bevel draws one copy with -1 and one with 1. Distance 4 << 16
// at angle 0 with sign -1 gives dx -4 and dy -0. A result of 0 leaves the output unnamed.
void CSWF2SVG::filter_offset(std::ostream& out, long distance, long angle, int sign, int result)
{
    const double a = Fixed16(static_cast<uint32_t>(angle));
    const double d = Fixed16(static_cast<uint32_t>(distance));
    const double dx = SvgNum(std::cos(a) * sign * d), dy = SvgNum(std::sin(a) * sign * d);
    if (result == 0)
        out << "<feOffset dx=\"" << dx << "\" dy=\"" << dy << "\"/>" << '\n';
    else
        out << "<feOffset result=\"r" << result << "\" dx=\"" << dx << "\" dy=\"" << dy << "\"/>" << '\n';
}

// A null input is left out, and the string "0" means the source graphic. k2 and k3 are written
// only when both are nonzero. The opening tag ends in a space and each input adds another, giving
// the double space the tests match.
void CSWF2SVG::filter_fecomposite(std::ostream& out, const char* in, const char* in2, const char* op, int k2, int k3,
                                  int result)
{
    if (result == 0)
        out << "<feComposite ";
    else
        out << "<feComposite result=\"r" << result << "\" ";
    auto input = [&out](const char* name, const char* value) {
        if (!value)
            return;
        if (std::string_view(value) == "0")
            out << " " << name << "=\"SourceGraphic\"";
        else
            out << " " << name << "=\"" << value << "\"";
    };
    input("in", in);
    input("in2", in2);
    out << " operator=\"" << op << "\"";
    if (k2 != 0 && k3 != 0)
        out << " k2=\"" << k2 << "\" k3=\"" << k3 << "\"";
    out << "/>" << '\n';
}

// Same output as filter_fecomposite, but the inputs are counter numbers, mapped by Input.
void CSWF2SVG::filter_fecompositeex(std::ostream& out, int in, int in2, const char* op, int k2, int k3, int result)
{
    if (result == 0)
        out << "<feComposite ";
    else
        out << "<feComposite result=\"r" << result << "\" ";
    Input(out, "in", in);
    Input(out, "in2", in2);
    out << " operator=\"" << op << "\"";
    if (k2 != 0 && k3 != 0)
        out << " k2=\"" << k2 << "\" k3=\"" << k3 << "\"";
    out << "/>" << '\n';
}

// With no slope attribute, each colour channel keeps the default slope of 1. After the slope-0
// stage it therefore becomes just its intercept, the byte over 255, so 51 gives 0.2. Alpha is
// scaled by strength over 256, so 384 gives 1.5.
void CSWF2SVG::filter_feComponentTransfer_intercept(std::ostream& out, const unsigned char* rgb,
                                                    const unsigned short& strength, int result)
{
    if (result == 0)
        out << "<feComponentTransfer >" << '\n';
    else
        out << "<feComponentTransfer result=\"r" << result << "\">" << '\n';
    const char* const channels[] = {"R", "G", "B"};
    for (int i = 0; i < 3; ++i)
        out << "\t<feFunc" << channels[i] << " type=\"linear\" Ue=\"0\" intercept=\"" << rgb[i] / 255.0 << "\"/>"
            << '\n';
    // Strength is 8.8 fixed point.
    out << "\t<feFuncA type=\"linear\" xh=\"0\" slope=\"" << strength / 256.0 << "\"/>" << '\n';
    out << "</feComponentTransfer>" << '\n';
}

// Builds the primitives in a local stream and appends one <filter> to m_doc only when some filter
// wrote something, returning its number or 0. last carries each filter's output into the next one,
// starting from the source graphic.
int CSWF2SVG::output_filter(const std::vector<CSWFFilter*>* filters, long width, long height)
{
    if (!filters)
        return 0;
    std::ostringstream p = SvgStream();
    int last = 0;
    double maxOffX = 0, maxOffY = 0, maxBlurX = 0, maxBlurY = 0;
    // Blur maxima are the 16.16 values divided by 255 twice, and by 255 once more in the region
    // below.
    auto blurs = [&](uint32_t bx, uint32_t by) {
        maxBlurX = std::max(maxBlurX, bx / 255.0 / 255.0);
        maxBlurY = std::max(maxBlurY, by / 255.0 / 255.0);
    };
    auto offsets = [&](uint32_t distance, uint32_t angle) {
        // In pixels, so that divided by the object's size they are fractions of it.
        const double a = Fixed16(angle), d = Fixed16(distance);
        maxOffX = std::max(maxOffX, d * std::cos(a));
        maxOffY = std::max(maxOffY, d * std::sin(a));
    };
    for (const CSWFFilter* f : *filters) {
        if (!f)
            continue;
        switch (f->m_nFilterID) {
        case 0: {
            const auto& s = static_cast<const CSWFFilterShadow&>(*f);
            const bool inner = s.m_flags & kInner, knockout = s.m_flags & kKnockout;
            if (inner)
                Flood(p);
            filter_feComponentTransfer_slope(p, last);
            filter_feGaussianBlur(p, s.m_blurX, s.m_blurY, 0);
            filter_offset(p, s.m_distance, s.m_angle, 1, 0);
            // InnerCut's arithmetic takes the blurred, offset silhouette as its in, giving black -
            // in by the SVG arithmetic formula.
            if (inner)
                InnerCut(p);
            unsigned char rgb[3];
            ColorBytes(s.m_color, rgb);
            // a names the coloured shadow, and b names the composite that joins it with last.
            const int a = FilterCounter();
            filter_feComponentTransfer_intercept(p, rgb, s.m_strength, a);
            const int b = FilterCounter();
            // Without composite source, only inner or knockout writes a composite: "in" keeps the
            // shadow inside the input and "out" keeps it outside.
            if (!(s.m_flags & kCompositeSource)) {
                if (inner)
                    filter_fecompositeex(p, a, last, "in", 0, 0, b);
                else if (knockout)
                    filter_fecompositeex(p, a, last, "out", 0, 0, b);
            } else if (!knockout) {
                if (inner)
                    filter_fecompositeex(p, a, last, "atop", 0, 0, b);
                else
                    filter_fecompositeex(p, last, a, "over", 0, 0, b);
            } else {
                filter_fecompositeex(p, a, last, inner ? "in" : "out", 0, 0, b);
            }
            blurs(s.m_blurX, s.m_blurY);
            offsets(s.m_distance, s.m_angle);
            break;
        }
        case 1: {
            const auto& s = static_cast<const CSWFFilterBlur&>(*f);
            const int b = FilterCounter();
            // The blur reads last directly and names its own result b.
            if (last == 0)
                p << "<feGaussianBlur in=\"SourceGraphic\" stdDeviation=\"";
            else
                p << "<feGaussianBlur in=\"r" << last << "\" stdDeviation=\"";
            p << Blur16(s.m_blurX) / 5 << " " << Blur16(s.m_blurY) / 5 << "\" result=\"r" << b << "\"/>" << '\n';
            blurs(s.m_blurX, s.m_blurY);
            break;
        }
        case 2: {
            const auto& s = static_cast<const CSWFFilterGlow&>(*f);
            const bool inner = s.m_flags & kInner, knockout = s.m_flags & kKnockout;
            if (inner)
                Flood(p);
            filter_feComponentTransfer_slope(p, last);
            filter_feGaussianBlur(p, s.m_blurX, s.m_blurY, 0);
            if (inner)
                InnerCut(p);
            unsigned char rgb[3];
            ColorBytes(s.m_color, rgb);
            const int a = FilterCounter();
            filter_feComponentTransfer_intercept(p, rgb, s.m_strength, a);
            const int b = FilterCounter();
            // Glow builds the same chain as the shadow but without an offset. Knockout wins over
            // inner, and in the plain case the input goes over the glow.
            if (knockout)
                filter_fecompositeex(p, a, last, inner ? "in" : "out", 0, 0, b);
            else if (inner)
                filter_fecompositeex(p, a, last, "atop", 0, 0, b);
            else
                filter_fecompositeex(p, last, a, "over", 0, 0, b);
            blurs(s.m_blurX, s.m_blurY);
            break;
        }
        case 3: {
            const auto& s = static_cast<const CSWFFilterBevel&>(*f);
            const bool inner = s.m_flags & kInner, knockout = s.m_flags & kKnockout, onTop = s.m_flags & kOnTop;
            // Two blurred silhouettes offset in opposite directions: pr with -1 and q with +1.
            filter_feComponentTransfer_slope(p, last);
            filter_feGaussianBlur(p, s.m_blurX, s.m_blurY, 0);
            const int pr = FilterCounter();
            filter_offset(p, s.m_distance, s.m_angle, -1, pr);
            filter_feComponentTransfer_slope(p, last);
            filter_feGaussianBlur(p, s.m_blurX, s.m_blurY, 0);
            const int q = FilterCounter();
            filter_offset(p, s.m_distance, s.m_angle, 1, q);
            // Arithmetic with k2 1 and k3 -1 gives pr - q, which is coloured with m_color1; the
            // second composite gives q - pr, coloured with m_color2.
            filter_fecompositeex(p, pr, q, "arithmetic", 1, -1, 0);
            unsigned char rgb[3];
            ColorBytes(s.m_color1, rgb);
            const int c = FilterCounter();
            filter_feComponentTransfer_intercept(p, rgb, s.m_strength, c);
            filter_fecompositeex(p, q, pr, "arithmetic", 1, -1, 0);
            ColorBytes(s.m_color2, rgb);
            const int d = FilterCounter();
            filter_feComponentTransfer_intercept(p, rgb, s.m_strength, d);
            const int e = FilterCounter();
            // e = c + d joins both coloured halves.
            filter_fecompositeex(p, c, d, "arithmetic", 1, 1, e);
            // Without knockout, inner puts the bevel atop the input; otherwise the input goes over
            // the bevel, or the bevel over the input when onTop is set.
            if (!knockout) {
                const int fr = FilterCounter();
                if (inner)
                    filter_fecompositeex(p, e, last, "atop", 0, 0, fr);
                else if (!onTop)
                    filter_fecompositeex(p, last, e, "over", 0, 0, fr);
                else
                    filter_fecompositeex(p, e, last, "over", 0, 0, fr);
            } else if (!onTop) {
                const int fr = FilterCounter();
                filter_fecompositeex(p, e, last, inner ? "in" : "out", 0, 0, fr);
            }
            blurs(s.m_blurX, s.m_blurY);
            offsets(s.m_distance, s.m_angle);
            break;
        }
        // Unhandled kinds skip the update of last below, so the chain continues from the previous
        // output.
        default:
            continue;
        }
        // The newest number the counter has handed out becomes the input of the next filter.
        last = s_filterCounter.load();
    }
    const std::string primitives = p.str();
    if (primitives.empty())
        return 0;
    // An object without extent still gets a finite region.
    const double w = width != 0 ? static_cast<double>(width) : 1.0;
    const double h = height != 0 ? static_cast<double>(height) : 1.0;
    // The region is in fractions of the object's size. For example, a blur of 4 * 65536 gives
    // maxBlurX = 262144 / 65025 ≈ 4.03137, so x = -0.01 - 0.01581 - 0.5 ≈ -0.52581 and the width =
    // 2 * 0.01581 + 2.2 ≈ 2.23162.
    const double x = (maxOffX < 0 ? maxOffX / w : -0.01) - maxBlurX / 255 - 0.5;
    const double y = (maxOffY < 0 ? maxOffY / h : -0.01) - maxBlurY / 255 - 0.5;
    const double rw = 2 * std::fabs(maxBlurX / 255) + std::fabs(maxOffX) / w + 2.2;
    const double rh = 2 * std::fabs(maxBlurY / 255) + std::fabs(maxOffY) / h + 2.2;
    // Drawn after all primitives, so the filter's number is higher than any of its result numbers.
    const int n = FilterCounter();
    m_doc << "<filter " << "id=\"" << "filter" << n << "\" x=\"" << SvgNum(x) << "\" y=\"" << SvgNum(y)
          << "\" width=\"" << SvgNum(rw) << "\" height=\"" << SvgNum(rh) << "\" >" << '\n'
          << primitives << "</filter>" << '\n';
    return n;
}

// Uses the first character with this id across the frames in order, converting its matrix and
// writing its filters. The size is divided by 20 and truncated, so 2000 gives 100. With no match,
// matrix and filter stay as the caller set them.
void CSWF2SVG::get_character_matrix_by_id(CSWFSpriteTag* sprite, int id, kroMatrix* matrix, int& filter, long width,
                                          long height)
{
    if (!sprite)
        return;
    for (CSWFFrame* frame : sprite->m_frameList) {
        if (!frame)
            continue;
        for (CSWFCharacter* ch : frame->m_displayList) {
            if (!ch || !ch->m_pVal || ch->m_pVal->m_nID != id)
                continue;
            if (matrix)
                kroTransAdaptor::FMX2GMX(ch->m_pVal->m_matrix, *matrix);
            filter = output_filter(&ch->m_pVal->m_filters, static_cast<long>(width / 20.0),
                                   static_cast<long>(height / 20.0));
            return;
        }
    }
}
