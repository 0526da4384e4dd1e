/*
 * Checks the exact SVG that output_filter and the primitive writers produce. The cases cover the
 * region numbers and chaining of one blur, the last composite of a knockout shadow, and silence
 * for unhandled kinds. They also check finite numbers and unique result names over every flag
 * combination, and each primitive writer alone. Filtered runs one output_filter call on a fresh
 * converter, and the uniqueness checks rest on the process-wide counter.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "KMFormat/SWF2SVG/SWF2SVG.h"
#include "Platform/testsupport/Regex_test.h"
#include "SWFBase/SWFParse/SWFFilter.h"

namespace {

// Takes ownership of the filters, deleting them after output; it stores the filter's number in
// number when one is given and returns the document.
std::string Filtered(std::vector<CSWFFilter*> filters, long w, long h, int* number = nullptr)
{
    CSWF2SVG conv;
    const int n = conv.output_filter(&filters, w, h);
    if (number)
        *number = n;
    for (CSWFFilter* f : filters)
        delete f;
    return conv.Document();
}

// Text of the last primitive, from the last "<fe" before the closing tag up to that tag, newline
// included.
std::string LastPrimitive(const std::string& doc)
{
    const size_t end = doc.rfind("</filter>");
    const size_t start = doc.rfind("<fe", end);
    return doc.substr(start, end - start);
}

TEST(SvgFilter, SingleBlur)
{
    auto* blur = new CSWFFilterBlur();
    blur->m_blurX = blur->m_blurY = 4 * 65536;
    int n = 0;
    const std::string doc = Filtered({blur}, 100, 50, &n);
    ASSERT_GT(n, 0);
    // Traced through output_filter: 4 * 65536 / 65025 / 255 ≈ 0.01581, so x = -0.01 - 0.01581 -
    // 0.5 and width = 2 * 0.01581 + 2.2; the deviation is 4 / 5 = 0.8.
    const std::regex head("^<filter id=\"filter" + std::to_string(n) +
                          "\" x=\"-0.52581\" y=\"-0.52581\" width=\"2.23162\" height=\"2.23162\" >\n"
                          "<feGaussianBlur in=\"SourceGraphic\" stdDeviation=\"0.8 0.8\" result=\"r([0-9]+)\"/>\n"
                          "</filter>\n$");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(doc, m, head)) << doc;
    // The blur's result number is drawn just before the filter's own number.
    EXPECT_EQ(std::stoi(m[1]), n - 1);
}

TEST(SvgFilter, KnockoutShadowCutsTheSourceOut)
{
    auto* shadow = new CSWFFilterShadow();
    // Knockout with composite source and without inner gives "out"; as the first filter, last is
    // 0, so in2 is the source graphic.
    shadow->m_flags = 0x40 | 0x20;
    const std::string doc = Filtered({shadow}, 10, 10);
    const std::regex last("<feComposite result=\"r[0-9]+\"  in=\"r[0-9]+\" in2=\"SourceGraphic\" operator=\"out\"/>\n");
    EXPECT_TRUE(std::regex_match(LastPrimitive(doc), last)) << doc;
    // The shadow's colour and strength.
    EXPECT_NE(doc.find("\t<feFuncA type=\"linear\" xh=\"0\" slope=\"1\"/>"), std::string::npos) << doc;
    EXPECT_NE(doc.find("\t<feFuncR type=\"linear\" Ue=\"0\" intercept=\"0\"/>"), std::string::npos) << doc;
}

TEST(SvgFilter, UnhandledKindsWriteNothing)
{
    int n = -1;
    // Both kinds fall into the default case, so no primitive is written and no number is drawn.
    EXPECT_EQ(Filtered({new CSWFConvolutionFilter(), new CSWFFilterAdjustColor()}, 10, 10, &n), "");
    EXPECT_EQ(n, 0);
}

// Each kind with each flag combination: numbers are finite (also for an
// object without extent) and no result name repeats.
TEST(SvgFilter, EveryKindAndFlags)
{
    std::set<std::string> results;
    std::set<int> numbers;
    // Steps of 0x10 cover all 16 combinations of the four flag bits, and size 0 exercises the
    // fallback to 1.
    for (int flags = 0; flags < 256; flags += 0x10) {
        for (long size : {0L, 30L}) {
            auto* shadow = new CSWFFilterShadow();
            auto* glow = new CSWFFilterGlow();
            auto* bevel = new CSWFFilterBevel();
            shadow->m_flags = glow->m_flags = bevel->m_flags = static_cast<uint8_t>(flags);
            shadow->m_angle = bevel->m_angle = 0xFFFF0000u;  // -1 radian
            int n = 0;
            const std::string doc = Filtered({shadow, new CSWFFilterBlur(), glow, bevel}, size, size, &n);
            // The sets span all iterations, so uniqueness rests on the counter never being reset.
            EXPECT_TRUE(numbers.insert(n).second);
            EXPECT_EQ(doc.find("nan"), std::string::npos) << doc;
            EXPECT_EQ(doc.find("inf"), std::string::npos) << doc;
            static const std::regex result("result=\"(r[0-9]+)\"");
            for (auto it = std::sregex_iterator(doc.begin(), doc.end(), result); it != std::sregex_iterator(); ++it)
                EXPECT_TRUE(results.insert((*it)[1]).second) << (*it)[1];
        }
    }
}

TEST(SvgFilter, Primitives)
{
    struct Case {
        std::function<void(std::ostream&)> write;
        const char* expected;
    };
    const unsigned char rgb[3] = {255, 0, 51};
    const unsigned short strength = 384;
    // Strength 384 in 8.8 gives 1.5, and byte 51 gives 0.2. The offset with sign -1 at angle 0
    // writes dy as "-0". k2 1 with k3 0 writes no k attributes.
    const std::vector<Case> cases = {
        {[](std::ostream& o) { CSWF2SVG::filter_feComponentTransfer_slope(o, 0); },
         "<feComponentTransfer in=\"SourceGraphic\">\n\t<feFuncR type=\"linear\" slope=\"0\"/>\n"
         "\t<feFuncG type=\"linear\" slope=\"0\"/>\n\t<feFuncB type=\"linear\" slope=\"0\"/>\n"
         "</feComponentTransfer>\n"},
        {[](std::ostream& o) { CSWF2SVG::filter_feGaussianBlur(o, 5 << 16, 10 << 16, 1); },
         "<feGaussianBlur stdDeviation=\"1 2\" />\n"},
        {[](std::ostream& o) { CSWF2SVG::filter_offset(o, 4 << 16, 0, -1, 0); }, "<feOffset dx=\"-4\" dy=\"-0\"/>\n"},
        {[](std::ostream& o) { CSWF2SVG::filter_offset(o, 4 << 16, 0, 1, 9); },
         "<feOffset result=\"r9\" dx=\"4\" dy=\"0\"/>\n"},
        {[](std::ostream& o) { CSWF2SVG::filter_fecomposite(o, nullptr, "black", "arithmetic", -1, 1, 0); },
         "<feComposite  in2=\"black\" operator=\"arithmetic\" k2=\"-1\" k3=\"1\"/>\n"},
        {[](std::ostream& o) { CSWF2SVG::filter_fecompositeex(o, 0, 7, "over", 1, 0, 8); },
         "<feComposite result=\"r8\"  in=\"SourceGraphic\" in2=\"r7\" operator=\"over\"/>\n"},
        {[&](std::ostream& o) { CSWF2SVG::filter_feComponentTransfer_intercept(o, rgb, strength, 3); },
         "<feComponentTransfer result=\"r3\">\n\t<feFuncR type=\"linear\" Ue=\"0\" intercept=\"1\"/>\n"
         "\t<feFuncG type=\"linear\" Ue=\"0\" intercept=\"0\"/>\n\t<feFuncB type=\"linear\" Ue=\"0\" intercept=\"0.2\"/>\n"
         "\t<feFuncA type=\"linear\" xh=\"0\" slope=\"1.5\"/>\n</feComponentTransfer>\n"},
    };
    for (const Case& c : cases) {
        std::ostringstream s = SvgStream();
        c.write(s);
        EXPECT_EQ(s.str(), c.expected);
    }
}

}  // namespace
