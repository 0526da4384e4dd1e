/*
 * Checks the style text and definitions the converter writes, and the base64 encoder it uses for
 * embedded images. The definition counter is shared by the whole process, so tests read ids back
 * from the output with Number, or use the counter itself as a base, instead of expecting fixed
 * numbers. Each test makes its own converter, so Document() holds only what that test wrote. The
 * base64 cases cover padding, null and empty input, decoding across line breaks, and agreement
 * with the base64 tool.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "KMFormat/SWF2SVG/Base64.h"
#include "KMFormat/SWF2SVG/SWF2SVG.h"
#include "KMFormat/SWF2SVG/SvgTestShapes_test.h"
#include "Platform/testsupport/Regex_test.h"
#include "Platform/testsupport/TestSupport.h"
#include "SWFBase/SWFSDK/FWriterTestUtil_test.h"
#include "VAVIza/CSWFLib/kroImage.h"

using namespace svgtest;

namespace {

std::unique_ptr<kroFillStyle> Gradient(FILLSTYLETYPE type, uint8_t spread)
{
    // Two stops, opaque red at ratio 0 and half-transparent blue at 255; the 2000, 1000 twip
    // translation is written as 100, 50.
    auto f = std::make_unique<kroFillStyle>(type);
    f->m_gradient = std::make_unique<kroGradient>();
    f->m_gradient->m_spreadMode = spread;
    f->m_gradient->AddGradRecord(new kroGradientRecord(0, kroColor(255, 0, 0)));
    f->m_gradient->AddGradRecord(new kroGradientRecord(255, kroColor(0, 0, 255, 128)));
    f->m_gradientMatrix = kroMatrix(0.5f, 0.5f, 0, 0, 2000, 1000);
    return f;
}

int Number(const std::string& text, const std::string& prefix)
{
    std::smatch m;
    // Yields the first run of digits after prefix, or -1 when there is none; prefix is used as a
    // regular expression unchanged.
    const std::regex re(prefix + "([0-9]+)");
    return std::regex_search(text, m, re) ? std::stoi(m[1]) : -1;
}

TEST(SvgStyle, FillTexts)
{
    CSWF2SVG conv;
    std::string s;
    auto red = Solid(255, 0, 0, 128);
    conv.get_fill_style(red.get(), &s);
    EXPECT_EQ(s, "fill:#FF0000;fill-opacity:0.501961");
    // A solid fill writes nothing into the document.
    EXPECT_EQ(conv.Document(), "");

    // Type 0: the solid text of its colour bytes; the definition counter advances.
    auto none = Solid(1, 2, 3);
    none->m_type = fillNone;
    const int before = CSWF2SVG::DefinitionCounter();
    s.clear();
    conv.get_fill_style(none.get(), &s);
    EXPECT_EQ(s, "fill:#010203;fill-opacity:1");
    // Two numbers since before: one taken by DefineFillStyle for the fillNone style and one by
    // this call.
    EXPECT_EQ(CSWF2SVG::DefinitionCounter(), before + 2);

    // A bitmap fill without its image: a reference, but no pattern.
    kroFillStyle bitmap(fillClippedBitmap);
    s.clear();
    conv.get_fill_style(&bitmap, &s);
    // The counter call above took before + 2, so the bitmap gets before + 3.
    EXPECT_EQ(s, "fill:url(#PatternID_" + std::to_string(before + 3) + ") ");
    EXPECT_EQ(conv.Document(), "");
}

TEST(SvgStyle, LineTexts)
{
    CSWF2SVG conv;
    // Cap 0 and join 2 give round and miter, and 30 twips give width 1.5.
    auto line = Stroke(30, kroColor(0x12, 0x34, 0x56), 0, 2);
    line->m_miterLimit = 3 * 256;
    std::string s;
    conv.get_line_style(line.get(), &s);
    EXPECT_EQ(s, "stroke-width:1.5;stroke-linecap:round;stroke-linejoin:miter;stroke-miterlimit:3;stroke:#123456;"
                 "stroke-opacity:1");
    // Cap and join 9 are out of range and give empty values; width 0 takes the hairline form.
    auto odd = Stroke(0, kroColor(0, 0, 0, 0), 9, 9);
    s.clear();
    conv.get_line_style(odd.get(), &s);
    // A hairline stays one pixel wide at any scale.
    EXPECT_EQ(s, "stroke-width:1;vector-effect:non-scaling-stroke;stroke-linecap:;stroke-linejoin:;"
                 "stroke-miterlimit:3;stroke:#000000;stroke-opacity:0");
    // A gradient stroke refers to its definition.
    odd->m_fillStyle = Gradient(fillLinearGradient, 0);
    s.clear();
    conv.get_line_style(odd.get(), &s);
    EXPECT_NE(s.find("stroke:url(#LinearGradID_"), std::string::npos) << s;
    EXPECT_NE(conv.Document().find("<linearGradient"), std::string::npos);
}

TEST(SvgStyle, GradientDefinitions)
{
    CSWF2SVG conv;
    auto linear = Gradient(fillLinearGradient, 7);
    std::string a, b;
    conv.get_fill_style(linear.get(), &a);
    // The same fill twice yields two definitions with consecutive ids.
    conv.get_fill_style(linear.get(), &b);
    const int first = Number(a, "LinearGradID_");
    EXPECT_EQ(Number(b, "LinearGradID_"), first + 1);
    const std::string id = "LinearGradID_" + std::to_string(first);
    EXPECT_EQ(a, "fill:url(#" + id + ") ");
    // Spread 7 falls back to pad.
    const std::string expected =
        "<linearGradient\nid=\"" + id +
        "\" gradientUnits=\"userSpaceOnUse\" gradientTransform=\"matrix(0.5, 0, 0, 0.5, 100, 50)\" "
        "spreadMethod =\"pad\" x1=\"-819.2\" y1=\"0\" x2=\"819.2\" y2=\"0\" >\n"
        "<stop  offset=\"0\" style=\"stop-color:#FF0000;stop-opacity:1\" />\n"
        "<stop  offset=\"1\" style=\"stop-color:#0000FF;stop-opacity:0.501961\" />\n"
        "</linearGradient>\n";
    // Only the start is compared, since the second definition follows it.
    EXPECT_EQ(conv.Document().substr(0, expected.size()), expected);

    CSWF2SVG conv2;
    auto radial = Gradient(fillRadialGradient, 1);
    radial->m_gradient->m_focalPoint = 0xFF80;  // -0.5
    std::string r;
    conv2.get_fill_style(radial.get(), &r);
    const std::string doc = conv2.Document();
    // 0xFF80 is -128 as a signed 16-bit value, and -128 * 819.2 / 255 truncates to -411.
    EXPECT_NE(doc.find("spreadMethod =\"reflect\" cx=\"0\" cy=\"0\" r=\"819.2\" fx=\"-411\" fy=\"0\" >\n"),
              std::string::npos)
        << doc;
    EXPECT_NE(doc.find("<stop  offset=\"0\"  style=\"stop-color:#FF0000"), std::string::npos) << doc;
}

TEST(SvgStyle, BitmapPattern)
{
    kroImage image;
    image.m_gimgType = gimagePNG;
    image.m_imageData = {'a', 'b', 'c', 'd'};
    image.m_width = 3;
    image.m_height = 2;
    kroFillStyle fill(fillRepeatBitmap);
    fill.m_image = &image;
    fill.m_bitmapMatrix = kroMatrix(20, 20, 0, 0, 40, 60);
    CSWF2SVG conv;
    std::string s;
    conv.get_fill_style(&fill, &s);
    const int n = Number(s, "PatternID_");
    const std::string expected = "<pattern \nid=\"PatternID_" + std::to_string(n) +
                                 "\" patternUnits=\"userSpaceOnUse\" overflow=\"visible\" width=\"3\" height=\"2\" "
                                 "viewBox=\"0 0 3 2\" patternTransform=\"matrix(1, 0, 0, 1, 2, 3)\"\n"
                                 ">\n<image \nwidth=\"3\" height=\"2\"\n"
                                 "xlink:href=\"data:image/png;base64,\nYWJjZA==\"\n>\n</image>\n</pattern>\n";
    // The document is exactly the pattern, since get_fill_style puts the reference only in s.
    EXPECT_EQ(conv.Document(), expected);
}

TEST(SvgBase64, Encode)
{
    EXPECT_EQ(CBase64::Encode("abc"), "YWJj");
    EXPECT_EQ(CBase64::Encode("ab"), "YWI=");
    EXPECT_EQ(CBase64::Encode("a"), "YQ==");
    EXPECT_EQ(CBase64::Encode(static_cast<const char*>(nullptr)), "");
    EXPECT_EQ(CBase64::Encode(std::string()), "");
    int n = 0;
    // The CR LF pair is skipped: six input characters decode to three bytes.
    EXPECT_EQ(CBase64::Decode("YW\r\nJj", 6, n), "abc");
    EXPECT_EQ(n, 3);
    EXPECT_EQ(CBase64::Decode("YQ==", 4, n), "a");
    // Three characters, short of a group of four, decode to an empty string.
    EXPECT_EQ(CBase64::Decode("YWI", 3, n), "");
}

// Every byte value at lengths around the group size, read back by coreutils.
TEST(SvgBase64, AgreesWithCoreutils)
{
    using vex::swfsdk::test::RunCapture;
    vex::test::ScratchDir dir;
    for (size_t length : {1u, 2u, 3u, 4u, 5u, 255u, 256u, 257u, 1000u}) {
        std::string data;
        for (size_t i = 0; i < length; ++i)
            data += static_cast<char>((i * 7 + length) & 0xFF);
        const std::string file = dir.file("b" + std::to_string(length));
        std::ofstream(file, std::ios::binary) << data;
        std::string out;
        // -w 0 turns off line wrapping, so the tool writes one line as Encode does.
        ASSERT_EQ(RunCapture({"base64", "-w", "0", file}, &out), 0);
        EXPECT_EQ(CBase64::Encode(data), out) << length;
        int n = 0;
        // Decoding the tool's text must give back the original bytes.
        EXPECT_EQ(CBase64::Decode(out.data(), static_cast<int>(out.size()), n), data);
    }
}

}  // namespace
