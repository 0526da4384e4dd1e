/*
 * Checks XmlEscape on plain, special, control, multi-byte and ill-formed input. It checks that
 * output_text writes each placed glyph as a group with consecutive ids, a transform in pixels less
 * the stage offset, and a fill colour and opacity taken from the colour transform. It also checks
 * that output_font writes a font's glyphs as an SVG font, leaving out characters XML does not
 * allow, and writes nothing for an unknown font id.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "KMCommon/common/XmlText.h"
#include "KMFormat/SWF2SVG/SWF2SVG.h"
#include "KMFormat/SWF2SVG/SvgTestShapes_test.h"
#include "Platform/testsupport/Regex_test.h"
#include "Platform/testsupport/TestSupport.h"
#include "SWFBase/SWFSDK/FWriterTestUtil_test.h"
#include "VAVIza/CSWFLib/kroDataKeeper.h"
#include "VAVIza/CSWFLib/kroFont.h"
#include "VAVIza/CSWFLib/kroFrameClip.h"
#include "VAVIza/CSWFLib/kroLibrary.h"
#include "VAVIza/CSWFLib/kroMovieClip.h"

using namespace svgtest;

namespace {

TEST(SvgXml, Escape)
{
    struct Case {
        std::string in, out;
    };
    // The nine-byte case keeps tab, line feed and carriage return as character references and
    // drops the other control bytes; valid multi-byte text passes through unchanged.
    const std::vector<Case> cases = {
        {"plain", "plain"},
        {"<&>\"'", "&lt;&amp;&gt;&quot;&apos;"},
        {std::string("a\x01\x1F\tb\nc\rd", 9), "a&#9;b&#10;c&#13;d"},
        {"\xC3\xA9\xE2\x84\xA2\xF0\x9F\x98\x80", "\xC3\xA9\xE2\x84\xA2\xF0\x9F\x98\x80"},
        {"\xED\xA0\x80x\xEF\xBF\xBEy\xFFz\xC3", "xyz"},  // surrogate, U+FFFE, bad bytes
        {"\xC0\xAF", ""},                                // overlong
    };
    for (const Case& c : cases)
        EXPECT_EQ(XmlEscape(c.in), c.out) << c.in;
}

// Two red glyphs of a static text: consecutive path ids, the colour and the
// opacity from the colour transform's addends.
TEST(SvgText, GlyphTimeline)
{
    auto glyph = MakeShape({Move(0, 0, 0, 1, 0), Line(100, 0), Curve(20, 20, -20, 20), Line(-100, -40)}, 1, 0);
    kroMovieClip clip;
    auto* layer = new kroLayer("Layer 1", 1);
    clip.AddLayer(layer);
    kroFrameClip* fc = layer->GetFrameClip(0);
    ASSERT_NE(fc, nullptr);
    // With the multipliers at zero, only the addends count: red 255 and alpha 204, and 204 / 255 =
    // 0.8 gives the fill-opacity.
    kroCxform red;
    red.ra = red.ga = red.ba = 0;
    red.rb = 255;
    red.ab = 204;
    fc->AddCharacter(glyph.get(), kroMatrix(1, 1, 0, 0, 40, 60), red, 0, nullptr);
    fc->AddCharacter(glyph.get(), kroMatrix(1, 1, 0, 0, 240, 60), red, 0, nullptr);

    CSWF2SVG conv;
    // Both stage offsets are 20 twips, one pixel, which is taken off each translation: 40 / 20 − 1
    // = 1, 60 / 20 − 1 = 2 and 240 / 20 − 1 = 11.
    conv.m_stageRect[0] = 20;
    conv.m_stageRect[2] = 20;
    conv.output_text(&clip);
    const std::string doc = conv.Document();
    const std::regex two(
        "<g id=\"PathID_([0-9]+)\" transform=\"matrix\\(1, 0, 0, 1, 1, 2\\)\">\n"
        "<path style=\"fill:#FF0000;fill-opacity:0.8\" d=\"M0 0l5 0q1 1 0 2l-5 -2\" />\n</g>\n"
        "<g id=\"PathID_([0-9]+)\" transform=\"matrix\\(1, 0, 0, 1, 11, 2\\)\">\n"
        "<path style=\"fill:#FF0000;fill-opacity:0.8\" d=\"M0 0l5 0q1 1 0 2l-5 -2\" />\n</g>\n");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(doc, m, two)) << doc;
    // The second group's id is one above the first.
    EXPECT_EQ(std::stoi(m[2]), std::stoi(m[1]) + 1);
    fc->m_keys.clear();
}

// A font's glyphs become an SVG font; "&" and friends are character
// references, characters XML does not allow are left out.
TEST(SvgText, Font)
{
    kroConversionGuard guard;
    // Starts from a fresh keeper with an empty library, so font 7 is the only object.
    kroDataKeeper::ReleaseInstance();
    kroDataKeeper::Instance()->SetLibrary(std::make_unique<kroLibrary>());
    auto* font = new kroFont();
    font->m_id = 7;
    // Only 'A', '&' and 0x2122 (written as &#8482;) reach the output; 0x01 and 0xD800 are not
    // allowed in XML.
    const uint16_t codes[] = {'A', 38, 0x01, 0xD800, 0x2122};
    for (uint16_t c : codes) {
        font->m_swfCodes.push_back(c);
        font->m_swfGlyphs.push_back(std::make_unique<FontShape>(
            MakeShape({Move(0, -200), Line(100, 0), Curve(0, 100, 0, 100)}, 0, 0), false, true));
    }
    kroDataKeeper::Instance()->GetLibrary()->AddObj(font, false);
    CSWF2SVG conv;
    conv.output_font(7);
    conv.output_font(8);  // no such font: nothing
    kroDataKeeper::ReleaseInstance();
    // Twips become pixels with y turned over: the move to y -200 is written as 10, the edge of 100
    // as l5 -0, and the curve of 100 down as q0 -5 0 -10.
    const std::string glyph = "<glyph d=\"M0 10l5 -0q0 -5 0 -10\" ";
    EXPECT_EQ(conv.Document(),
              "<font id=\"f7\" horiz-adv-x=\"1024\" >\n"
              "<font-face font-family=\"f7\" line-height=\"1.15\" units-per-em=\"1024\" font-weight=\"bold\">"
              "</font-face>\n" +
                  glyph + "unicode=\"A\" ></glyph>\n" + glyph + "unicode=\"&#38;\" ></glyph>\n" + glyph +
                  "unicode=\"&#8482;\" ></glyph>\n</font>\n");
}

}  // namespace
