/*
 * Checks that each drawable glyph record of a text becomes one solid shape at the expected place,
 * and that TextConvert writes a document an XML checker accepts. It also checks that the timeline
 * walk finds texts and shapes inside sprites once each, even when a sprite places itself, and
 * writes shapes as glyphs. Finally, SWF2KRS must give -1 for a missing file and a positive count
 * for the sample movie.
 */
#include <gtest/gtest.h>

#include <string>

#include "KMFormat/SWF2SVG/SWF2SVG.h"
#include "KMFormat/SWF2SVG/SvgTestShapes_test.h"
#include "Platform/testsupport/TestSupport.h"
#include "SWFBase/SWFSDK/FWriterTestUtil_test.h"
#include "VAVIza/CSWFLib/kroFont.h"
#include "VAVIza/CSWFLib/kroFrameClip.h"
#include "VAVIza/CSWFLib/kroMovieClip.h"
#include "VAVIza/CSWFLib/kroText.h"

using namespace svgtest;

namespace {

// A font whose "A" and "B" are movie glyphs (twips at 1024 units).
std::unique_ptr<kroFont> TwoGlyphFont()
{
    // Both codes get the same three-record outline: a move and two straight edges.
    auto font = std::make_unique<kroFont>();
    for (uint16_t c : {uint16_t('A'), uint16_t('B')}) {
        font->m_swfCodes.push_back(c);
        font->m_swfGlyphs.push_back(
            std::make_unique<FontShape>(MakeShape({Move(0, -200, 0, 1), Line(100, 0), Line(0, 100)}, 0, 0), false, true));
    }
    return font;
}

void Append(kroText& text, kroFont* font, uint16_t code, int x, kroColor color)
{
    auto rec = std::make_unique<kroTextGlyphRecord>();
    rec->m_nCode = code;
    rec->m_pFont = font;
    rec->m_x = x;
    rec->m_y = 400;
    // This height divided by 1020 gives a glyph scale of 20 when the divisor stays 1.
    rec->m_nHeight = 20 * 1020;
    rec->m_color = color;
    text.m_glyphRecords.push_back(std::move(rec));
}

// Spaces, control codes and glyphs left of the origin give no shape; the rest
// get one solid fill of their colour and the glyph matrix then the text's.
TEST(SvgTextShapes, BreakApart)
{
    auto font = TwoGlyphFont();
    kroText text;
    text.m_textType = gtextStatic;
    text.m_matrix = kroMatrix(1, 1, 0, 0, 1000, 2000);
    Append(text, font.get(), 'A', 0, kroColor(255, 0, 0));
    Append(text, font.get(), ' ', 100, kroColor(0, 0, 0));
    // An x of -5 is left of the origin, so this record gives no shape.
    Append(text, font.get(), 'B', -5, kroColor(0, 0, 0));
    Append(text, font.get(), 'B', 300, kroColor(0, 0, 255, 128));
    Append(text, font.get(), 'C', 600, kroColor(0, 0, 0));  // no outline anywhere
    CSWF2SVG::ShapeList glyphs;
    kroMatrix shift(1, 1, 0, 0, 7, 9);
    CSWF2SVG::BreakApartTextToShapes(&text, &shift, &glyphs);
    // Only the "A" at 0 and the "B" at 300 must give shapes; the space and the "B" at -5 never do.
    ASSERT_GE(glyphs.size(), 2u);
    ASSERT_LE(glyphs.size(), 3u);  // "C" only when an installed face has it
    struct Want {
        kroColor color;
        int32_t x;
    };
    // The expected x is the record x plus the text's 1000 plus the caller's 7: 1007 and 1307.
    const Want want[] = {{kroColor(255, 0, 0), 0 + 1000 + 7}, {kroColor(0, 0, 255, 128), 300 + 1000 + 7}};
    for (size_t i = 0; i < 2; ++i) {
        const auto& [shape, m] = glyphs[i];
        ASSERT_EQ(shape->m_fillStyles.size(), 1u);
        EXPECT_EQ(shape->m_fillStyles[0]->m_type, fillSolid);
        EXPECT_EQ(shape->m_fillStyles[0]->m_color, want[i].color);
        // The three outline records are cloned into each shape.
        EXPECT_EQ(shape->m_records.size(), 3u);
        EXPECT_EQ(m.m_x, want[i].x);
        // Every glyph has a y of 400, plus 2000 from the text and 9 from the caller: 2409.
        EXPECT_EQ(m.m_y, 400 + 2000 + 9);
    }

    vex::test::ScratchDir dir;
    CSWF2SVG conv;
    const std::string path = dir.file("t.svg");
    // A null matrix places the glyphs by the text's matrix alone.
    ASSERT_TRUE(conv.TextConvert(&text, path, nullptr, true));
    const std::vector<uint8_t> bytes = vex::test::ReadFile(path);
    const std::string doc(bytes.begin(), bytes.end());
    size_t paths = 0;
    for (size_t at = doc.find("<path "); at != std::string::npos; at = doc.find("<path ", at + 1))
        ++paths;
    EXPECT_GE(paths, 2u);
    // The XML check runs only where xmllint is installed.
    if (vex::swfsdk::test::HaveProgram("xmllint")) {
        EXPECT_EQ(vex::swfsdk::test::RunCapture({"xmllint", "--noout", path}, nullptr), 0) << doc;
    }
}

// The walk goes into sprites, once each, even when a sprite places itself.
TEST(SvgTextShapes, WalkCollectsTextsAndShapesOnce)
{
    auto shape = MakeShape({Move(0, 0, 0, 1), Line(100, 0)}, 1, 0);
    shape->m_id = 3;
    kroText text;
    text.m_id = 4;
    kroSprite sprite;
    sprite.m_id = 5;
    auto* inner = new kroLayer("Layer 1", 1);
    sprite.m_pMovieClip->AddLayer(inner);
    inner->GetFrameClip(0)->AddCharacter(&text, kroMatrix(1, 1, 0, 0, 20, 40), kroCxform(), 0, nullptr);
    // The sprite places itself, and the walk must not enter it a second time.
    inner->GetFrameClip(0)->AddCharacter(&sprite, kroMatrix(), kroCxform(), 0, nullptr);

    kroMovieClip clip;
    auto* layer = new kroLayer("Layer 1", 1);
    clip.AddLayer(layer);
    layer->GetFrameClip(0)->AddCharacter(shape.get(), kroMatrix(1, 1, 0, 0, 60, 80), kroCxform(), 0, nullptr);
    layer->GetFrameClip(0)->AddCharacter(&sprite, kroMatrix(), kroCxform(), 0, nullptr);

    CSWF2SVG::ObjList found;
    CSWF2SVG::GetAllKroTexts(&clip, &found);
    // The shape comes first, then the text from inside the sprite. Each appears once, though the
    // sprite is placed twice.
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].first, shape.get());
    EXPECT_EQ(found[0].second.m_x, 60);
    EXPECT_EQ(found[1].first, &text);
    EXPECT_EQ(found[1].second.m_y, 40);

    CSWF2SVG conv;
    std::map<int, kroObj*> objects;
    std::map<int, kroCharacter*> keys;
    conv.GetAllKroTexts2(&clip, &objects, &keys);
    EXPECT_EQ(objects.size(), 2u);
    EXPECT_EQ(keys.size(), 2u);
    // The shape is written through WriteGlyphKey, whose group id carries this prefix.
    EXPECT_NE(conv.Document().find("PathID_"), std::string::npos);  // the shape, as a glyph
    // The key lists of both frame clips are emptied before the test's text, shape and sprite go
    // out of scope.
    layer->GetFrameClip(0)->m_keys.clear();
    inner->GetFrameClip(0)->m_keys.clear();
}

TEST(SvgTextShapes, MovieLookUp)
{
    vex::test::ScratchDir dir;
    EXPECT_EQ(CSWF2SVG::SWF2KRS(dir.file("missing.swf"), ""), -1);
    const std::string sample = vex::test::SourceDir() + "samples/sample.swf";
    // The count is positive only when some listed tag was imported.
    EXPECT_GT(CSWF2SVG::SWF2KRS(sample, ""), 0);
}

}  // namespace
