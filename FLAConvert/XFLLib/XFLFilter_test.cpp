/*
 * Checks what XFLFilter writes. It covers list handling, the attributes each filter kind produces
 * for given flags, angles and colours, gradient entries, and the two angle helpers. It also builds
 * the filters of two fixture movies and has a Python script compare them with each movie's
 * test.fla. Every document built through Build or Only must pass XmlLintProblem with no problem
 * reported. Expected attribute strings go through SortedAttributes before they are compared with
 * what Attributes reads back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "FLAConvert/XFLLib/XFLFilter.h"
#include "FLAConvert/XFLLib/XFLTest_test.h"
#include "SWFBase/SWFParse/SWFFilter.h"
#include "SWFBase/SWFParse/SWFParse.h"
#include "SWFBase/SWFParse/SWFTag.h"

using xfltest::Attributes;
using xfltest::Doc;
using xfltest::SortedAttributes;
using xfltest::XmlLintProblem;

namespace {

// Builds under a fresh document's root, checks the XML, and returns the whole text.
std::string Build(const std::vector<CSWFFilter*>& filters)
{
    Doc d;
    XFLFilter().BuildFilter(d.root, d.doc, filters);
    EXPECT_EQ(XmlLintProblem(d.Text()), "");
    return d.Text();
}

// Takes ownership of a filter made with new, builds it alone, and returns its element's
// attributes, so each case in Kinds frees its own filter here.
std::string Only(CSWFFilter* filter, const char* element)
{
    std::unique_ptr<CSWFFilter> owned(filter);
    Doc d;
    XFLFilter().BuildFilter(d.root, d.doc, {filter});
    EXPECT_EQ(XmlLintProblem(d.Text()), "");
    return Attributes(d.root, element);
}

TEST(XFLFilter, Lists)
{
    // A convolution filter and a plain filter of ID 9 match no branch, so they leave only an empty
    // "filters" element.
    EXPECT_EQ(Build({}), "<r/>\n");
    CSWFConvolutionFilter convolution;
    CSWFFilter unknown(9);
    EXPECT_EQ(Build({&convolution, &unknown}), "<r>\n\t<filters/>\n</r>\n");
    CSWFFilterBlur blur;
    CSWFFilterShadow shadow;
    CSWFFilterAdjustColor adjust;
    CSWFFilterGradientBevel bevel;
    const std::string text = Build({&blur, &convolution, &shadow, &adjust, &bevel});
    const size_t b = text.find("<BlurFilter"), s = text.find("<DropShadowFilter"), a = text.find("<AdjustColorFilter"),
                 g = text.find("<GradientBevelFilter");
    // The unwritten convolution between blur and shadow drops out, and the others keep their input
    // order.
    EXPECT_TRUE(b < s && s < a && a < g && g != std::string::npos) << text;
}

TEST(XFLFilter, Kinds)
{
    // Each maker returns a new filter for Only to own. Fields that are not set keep the values the
    // expected strings show: distance and blur 5.00, strength 1.00, angle 45.00 and a black
    // colour.
    auto shadow = [](uint8_t flags) {
        auto* f = new CSWFFilterShadow;
        f->m_flags = flags;
        return f;
    };
    auto glow = [](uint8_t flags, uint32_t color) {
        auto* f = new CSWFFilterGlow;
        f->m_flags = flags;
        f->m_color = color;
        return f;
    };
    auto bevel = [](uint8_t flags) {
        auto* f = new CSWFFilterBevel;
        f->m_flags = flags;
        // The expected output shows this shadow colour as black with alpha 0.50196081, which is
        // 128/255.
        f->m_color2 = 0x80000000;
        return f;
    };
    auto angled = [](int32_t angle) {
        auto* f = new CSWFFilterShadow;
        // The angle is stored unsigned; AngleDegree casts it back to int32, so negative angles
        // survive the round trip.
        f->m_angle = static_cast<uint32_t>(angle);
        return f;
    };
    struct Case {
        const char* what;
        CSWFFilter* filter;
        const char* element;
        std::string attributes;
    };
    const std::string shadowRest = "distance=\"5.00\" blurX=\"5.00\" blurY=\"5.00\" strength=\"1.00\" ";
    // Flags 0x21 give one pass and the outer type, 0xC3 gives inner, knockout and three passes,
    // and 0xE2 gives two passes. The fully opaque green glow writes no alpha attribute. The
    // hostile matrix holding NaN and 1e38 must still come out as four zeros.
    const std::vector<Case> cases = {
        {"default drop shadow", shadow(0x21), "DropShadowFilter",
         shadowRest + "color=\"#000000\" angle=\"45.00\" inner=\"false\" knockout=\"false\""},
        {"inner knockout shadow, 3 passes", shadow(0xC3), "DropShadowFilter",
         shadowRest + "color=\"#000000\" angle=\"45.00\" inner=\"true\" knockout=\"true\" quality=\"3\""},
        {"zero angle", angled(0), "DropShadowFilter",
         shadowRest + "color=\"#000000\" angle=\"0.00\" inner=\"false\" knockout=\"false\""},
        {"negative angle", angled(-34540), "DropShadowFilter",  // -30.2 degrees
         shadowRest + "color=\"#000000\" angle=\"-30.00\" inner=\"false\" knockout=\"false\""},
        {"just below 45", angled(51467), "DropShadowFilter",  // 44.996 degrees
         shadowRest + "color=\"#000000\" angle=\"45.00\" inner=\"false\" knockout=\"false\""},
        {"glow", glow(0x21, 0x800000FF), "GlowFilter",
         "blurX=\"5.00\" blurY=\"5.00\" color=\"#FF0000\" alpha=\"0.50196081\" strength=\"1.00\" inner=\"false\" knockout=\"false\""},
        {"inner knockout glow", glow(0xE2, 0xFF00FF00), "GlowFilter",
         "blurX=\"5.00\" blurY=\"5.00\" color=\"#00FF00\" strength=\"1.00\" inner=\"true\" knockout=\"true\" quality=\"2\""},
        {"outer bevel", bevel(0x21), "BevelFilter",
         "blurX=\"5.00\" blurY=\"5.00\" distance=\"5.00\" shadowColor=\"#000000\" alpha=\"0.50196081\" "
         "highlightColor=\"#FFFFFF\" angle=\"45.00\" strength=\"1.00\" knockout=\"false\" type=\"outer\""},
        {"full bevel", bevel(0x31), "BevelFilter",
         "blurX=\"5.00\" blurY=\"5.00\" distance=\"5.00\" shadowColor=\"#000000\" alpha=\"0.50196081\" "
         "highlightColor=\"#FFFFFF\" angle=\"45.00\" strength=\"1.00\" knockout=\"false\" type=\"full\""},
        {"inner knockout bevel", bevel(0xE1), "BevelFilter",
         "blurX=\"5.00\" blurY=\"5.00\" distance=\"5.00\" shadowColor=\"#000000\" alpha=\"0.50196081\" "
         "highlightColor=\"#FFFFFF\" angle=\"45.00\" strength=\"1.00\" knockout=\"true\" type=\"inner\""},
        {"bevel of no type", bevel(0x81), "BevelFilter",
         "blurX=\"5.00\" blurY=\"5.00\" distance=\"5.00\" shadowColor=\"#000000\" alpha=\"0.50196081\" "
         "highlightColor=\"#FFFFFF\" angle=\"45.00\" strength=\"1.00\" knockout=\"false\""},
        {"blur of 3 passes", [] { auto* f = new CSWFFilterBlur; f->m_blurX = 0x18000; f->m_passes = 3 << 3; return f; }(),
         "BlurFilter", "blurX=\"1.50\" blurY=\"5.00\" quality=\"3\""},
        {"identity adjust colour", new CSWFFilterAdjustColor, "AdjustColorFilter",
         "brightness=\"0.00000000\" contrast=\"0.00000000\" saturation=\"0.00000000\" hue=\"0.00000000\""},
        {"hostile adjust colour",
         [] { auto* f = new CSWFFilterAdjustColor; f->m_matrix[0] = NAN; f->m_matrix[4] = 1e38f; return f; }(),
         "AdjustColorFilter", "brightness=\"0.00000000\" contrast=\"0.00000000\" saturation=\"0.00000000\" hue=\"0.00000000\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Only(c.filter, c.element), SortedAttributes(c.attributes)) << c.what;
    CColorMatrix m;
    // A matrix built from known adjustments must come back as the same four numbers through
    // GetBCSH.
    m.AdjustColor(30, -20, 10, 90);
    auto* adjust = new CSWFFilterAdjustColor;
    // Only the 20 floats of the 5x4 matrix are copied.
    std::copy(m.m_matrix, m.m_matrix + 20, adjust->m_matrix);
    EXPECT_EQ(Only(adjust, "AdjustColorFilter"),
              SortedAttributes("brightness=\"30.00000000\" contrast=\"-20.00000000\" saturation=\"10.00000000\" hue=\"90.00000000\""));
}

TEST(XFLFilter, GradientEntries)
{
    CSWFFilterGradientGlow glow;
    glow.m_flags = 0x31;
    glow.m_numColors = 2;
    glow.m_colors = {0x00FFFFFF, 0xFFFF00FF};
    glow.m_ratios = {0, 255};
    Doc d;
    XFLFilter().BuildFilter(d.root, d.doc, {&glow});
    const std::string text = d.Text();
    EXPECT_EQ(Attributes(d.root, "GradientGlowFilter"),
              SortedAttributes("blurX=\"5.00\" blurY=\"5.00\" distance=\"5.00\" strength=\"1.00\" knockout=\"false\" "
                               "angle=\"45.00\" type=\"full\""));
    EXPECT_NE(text.find("<GradientEntry alpha=\"0.00000000\" color=\"#FFFFFF\" ratio=\"0.00000000\"/>"), std::string::npos)
        << text;
    EXPECT_NE(text.find("<GradientEntry color=\"#FF00FF\" ratio=\"1.00000000\"/>"), std::string::npos) << text;
    // A count beyond the arrays writes what the arrays hold.
    glow.m_numColors = 200;
    glow.m_ratios.pop_back();
    Doc e;
    XFLFilter().BuildFilter(e.root, e.doc, {&glow});
    EXPECT_EQ(e.Text().find("ratio=\"1.00000000\""), std::string::npos);
    // 51472 is about 45.0004 degrees, which truncates to exactly 45; in radians that is pi/4.
    EXPECT_EQ(XFLFilter::AngleDegree(51472), 45.0f);
    EXPECT_FLOAT_EQ(XFLFilter::AngleRound(51472), 3.1415927f / 4);
}

// Filter lists of every placement of the movie's timelines, in tag order.
void CollectFilters(const CSWFSpriteTag* sprite, std::vector<const std::vector<CSWFFilter*>*>& out, int depth = 0)
{
    // The depth cap of 8 bounds recursion through nested sprites.
    if (!sprite || depth > 8)
        return;
    // A null frame contributes an empty list, and placements with no value or no filters are left
    // out.
    for (const CSWFFrame* frame : sprite->m_frameList)
        for (const CSWFCharacter* c : frame ? frame->m_displayList : std::vector<CSWFCharacter*>())
            if (c && c->m_pVal && !c->m_pVal->m_filters.empty())
                out.push_back(&c->m_pVal->m_filters);
    for (const CSWFTag* child : sprite->m_childList)
        CollectFilters(dynamic_cast<const CSWFSpriteTag*>(child), out, depth + 1);
}

TEST(XFLFilter, AgainstTheToolsDocuments)
{
    VEX_REQUIRE_FIXTURES();
    const std::string script = vex::test::SourceDir() + "FLAConvert/XFLLib/xfl_edges.py";
    for (const char* name : {"avm2/glow_filter", "avm2/gradient_glow_filter"}) {
        const std::string folder = vex::test::Fixture(std::string("corpus/") + name + "/");
        CSWFParse parse;
        ASSERT_TRUE(parse.ParseFileStructure((folder + "test.swf").c_str(), false)) << name;
        std::vector<const std::vector<CSWFFilter*>*> lists;
        CollectFilters(dynamic_cast<const CSWFSpriteTag*>(parse.m_pRootTag), lists);
        ASSERT_FALSE(lists.empty()) << name;
        Doc d;
        for (const auto* list : lists)
            XFLFilter().BuildFilter(d.root, d.doc, *list);
        vex::test::ScratchDir dir;
        std::ofstream(dir.file("ours.xml"), std::ios::binary) << d.Text();
        std::string report;
        // The script's "filters" mode compares ours.xml with test.fla; a non-zero exit fails the
        // test and prints the captured report.
        EXPECT_EQ(vex::swfsdk::test::RunCapture(
                      {"/usr/bin/python3", script, "filters", folder + "test.fla", dir.file("ours.xml")}, &report),
                  0)
            << name << "\n" << report;
    }
}

}  // namespace
