/*
 * Tests that the engine's texts and fonts come out as the right SWF tags. Each test writes a
 * collection to bytes through Written, splits the bytes into tags, and picks one record by its tag
 * code: 33 for DefineText2, 48 for DefineFont2 and 37 for DefineEditText. Records are checked two
 * ways: by small byte readers kept apart from the model, and by reading them back through kroFont
 * and kroText. Fonts come from the shared Lib(), so a test resets any state it depends on, such as
 * m_id.
 */
#include <map>

#include "SWFBase/SWFSDK/FObj.h"
#include "SWFBase/SWFSDK/FSWFStream.h"
#include "SWFBase/SWFSDK/FWriterTestUtil_test.h"
#include "VAVIza/CSWFLib/kroEngine_test.h"
#include "VAVIza/CSWFLib/kroSWFEngine.h"
#include "VAVIza/CSWFLib/kroText_test.h"

namespace {

using Bytes = std::vector<uint8_t>;
using vex::swfsdk::test::Written;

class TextEngineTest : public kro_test::PinnedFontTest {
protected:
    Bytes Tags(FObjCollection& col)
    {
        // The whole collection goes into the bytes, the tags in the order they were added.
        return Written([&](FSWFStream* s) { col.WriteToSWFStream(s); });
    }
    // The record (header and body) of the first tag with that code.
    static Bytes Record(const Bytes& tags, uint16_t code)
    {
        // The first match is returned, or an empty vector when no tag has that code, which callers
        // assert against.
        for (const auto& span : kro_test::SplitTags(tags))
            if (span.code == code) return Bytes(tags.begin() + span.offset, tags.begin() + span.offset + span.length);
        return {};
    }
};

// A text record as written: its flag byte and glyph count.
struct WrittenRecord {
    int flags;
    int glyphs;
};

// Decodes the text records of a DefineText2 record (header included),
// separately from the model's reader.
std::vector<WrittenRecord> TextRecords(const Bytes& rec)
{
    // A value of 0x3F in the low six bits of the tag header marks the long form, which has a
    // 4-byte length after the 2-byte header.
    size_t p = (rec[0] & 0x3F) == 0x3F ? 6 : 2;
    p += 2;                             // id
    // The top five bits give the bit width of each of the four fields. For example, a width of 14
    // gives 5 + 56 = 61 bits, which is 8 bytes.
    const int rectBits = rec[p] >> 3;   // RECT: 5 + 4n bits
    p += (5 + 4 * rectBits + 7) / 8;
    p += 1;                             // identity MATRIX: 0, 0, 5 bits of 0 -> one byte
    const int glyphBits = rec[p++], advanceBits = rec[p++];
    std::vector<WrittenRecord> out;
    // A zero flag byte ends the record list.
    while (p < rec.size() && rec[p] != 0) {
        const int flags = rec[p++];
        // The fields follow the SWF order: font id, color (4 bytes with alpha), x, y and then
        // height. The font id and the height share one flag.
        if (flags & 0x08) p += 2;
        if (flags & 0x04) p += 4;
        if (flags & 0x01) p += 2;
        if (flags & 0x02) p += 2;
        if (flags & 0x08) p += 2;
        const int count = rec[p++];
        // Glyph entries are packed as bits and padded to whole bytes. For example, 2 entries of 10
        // + 10 bits take 40 bits, which is 5 bytes.
        p += (static_cast<size_t>(count) * (glyphBits + advanceBits) + 7) / 8;
        out.push_back({flags, count});
    }
    return out;
}

TEST_F(TextEngineTest, StaticTextRecords)
{
    // Going by the comment below, 'A' starts at x 10 with advance 100. At 110 both glyphs share
    // one record, flagged 0x8F (all four fields); at 130 a second record sets only x, flagged
    // 0x81.
    struct Case {
        int secondX;
        std::vector<int> flags;  // of the written records
        std::vector<int> glyphs;
    };
    // The second character starts where the first ends, or 20 twips later.
    const Case cases[] = {{110, {0x8F}, {2}}, {130, {0x8F, 0x81}, {1, 1}}};
    for (const Case& c : cases) {
        kroFont* font = Lib().GetFont("Arial", false, false);
        // The font is shared across iterations, so its id is cleared to make CreateText generate
        // it again and set it.
        font->m_id = 0;
        kroText text;
        text.AppendChar('A', font, kroColor(1, 2, 3), 10, 300, 240, 100);
        text.AppendChar('B', font, kroColor(1, 2, 3), c.secondX, 300, 240, 0);
        text.BuildGlyphRecords();
        FObjCollection col;
        kroSWFEngine engine;
        ASSERT_NE(engine.CreateText(&col, &text), 0);
        EXPECT_NE(font->m_id, 0);
        const Bytes tags = Tags(col);
        const auto records = TextRecords(Record(tags, 33));
        ASSERT_EQ(records.size(), c.flags.size());
        for (size_t i = 0; i < records.size(); ++i) {
            EXPECT_EQ(records[i].flags, c.flags[i]) << i;
            EXPECT_EQ(records[i].glyphs, c.glyphs[i]) << i;
        }
    }
}

TEST_F(TextEngineTest, FontHoldsTheUsedGlyphsSorted)
{
    kroFont* font = Lib().GetFont("Arial", false, false);
    // The glyphs are cached out of order, B, A and then C, and C is then marked unused.
    font->GetCharShape(0x42, false);
    font->GetCharShape(0x41, false);
    font->GetCharShape(0x43, false);
    font->m_glyphCache[0x43]->m_bUsed = false;
    FObjCollection col;
    const unsigned short id = kroSWFEngine().CreateSWFFont2(&col, font);
    ASSERT_NE(id, 0);
    // The sort keeps the unused code in the list; only the written codes below leave it out.
    EXPECT_EQ(font->m_glyphCodes, (std::vector<uint16_t>{0x41, 0x42, 0x43}));
    const Bytes rec = Record(Tags(col), 48);
    ASSERT_FALSE(rec.empty());
    kroFont back;
    back.SetData(rec.data(), static_cast<uint32_t>(rec.size()));
    ASSERT_TRUE(back.ParseFont(true));
    EXPECT_EQ(back.m_swfCodes, (std::vector<uint16_t>{0x41, 0x42}));
    EXPECT_EQ(back.m_fontName, "Arial");

    // Read apart from the model: codes are 16-bit although all are below
    // 256, and ascent and descent are both sizes (positive).
    size_t p = (rec[0] & 0x3F) == 0x3F ? 6 : 2;
    const uint8_t flags = rec[p + 2];
    EXPECT_EQ(flags & 0x04, 0x04) << "wide codes";
    const bool wideOffsets = flags & 0x08;
    p += 4;                // id, flags, language
    p += 1 + rec[p];       // name
    const size_t glyphs = rec[p] | rec[p + 1] << 8;
    p += 2;
    ASSERT_EQ(glyphs, 2u);
    const size_t table = p;
    const size_t w = wideOffsets ? 4 : 2;
    // The code table offset follows the glyph offset table. With wide codes, ascent and descent
    // start 2 * glyphs bytes after the code table.
    size_t codeOffset = rec[p + w * glyphs] | rec[p + w * glyphs + 1] << 8;
    if (wideOffsets) codeOffset |= size_t{rec[p + w * glyphs + 2]} << 16;
    p = table + codeOffset + 2 * glyphs;
    ASSERT_LE(p + 4, rec.size());
    const auto ascent = static_cast<int16_t>(rec[p] | rec[p + 1] << 8);
    const auto descent = static_cast<int16_t>(rec[p + 2] | rec[p + 3] << 8);
    EXPECT_GT(ascent, 0);
    EXPECT_GT(descent, 0);
}

TEST_F(TextEngineTest, DynamicTexts)
{
    kroText text;
    text.m_textType = gtextDynamic;
    kroDynaTextInfo& d = text.m_dynaInfo;
    d.m_font = Lib().GetFont("Verdana", false, false);
    d.SetHasFontFlag(true);
    d.SetHasTextFlag(true);
    d.SetIsReadOnlyFlag(true);
    d.SetCanSelectFlag(false);
    d.SetUseOutlineFlag(true);
    d.m_nFontHeight = 240;
    d.m_strVariableName = L"v\u00e9";
    d.m_strInitialText = L"x\U0001F600";
    text.m_bounds = kroRect(0, 0, 2000, 400);
    // The lines use a second font.
    text.m_lines.push_back(std::make_unique<CParagraph>(&text.m_edit, 1, 0, 0, 0, 0, 0));
    text.m_lines[0]->Append(
        new CTextBlock(CTextFormat(L"Arial", 240, 0, 1, 0, 0, CTextFormat::locNormal, L"", L""), L"ab"));
    FObjCollection col;
    const unsigned short id = kroSWFEngine().CreateText(&col, &text);
    ASSERT_NE(id, 0);
    const Bytes tags = Tags(col);
    // The engine is not set to a whole movie, so no export tag joins the two fonts and the text.
    EXPECT_EQ(kro_test::SplitTags(tags).size(), 3u);  // two fonts and the text
    EXPECT_NE(Lib().GetFont("Arial", true, false)->m_id, 0);
    const Bytes rec = Record(tags, 37);
    ASSERT_FALSE(rec.empty());
    // Read back through the model's reader.
    kroText back;
    back.SetData(rec.data(), static_cast<uint32_t>(rec.size()));
    ASSERT_TRUE(back.ParseText(true, nullptr));
    // The bottom set at 400 comes back 100 twips lower.
    EXPECT_EQ(back.m_bounds.bottom, 500);
    EXPECT_EQ(back.m_dynaInfo.m_nFontHeight, 240);
    EXPECT_EQ(back.m_dynaInfo.m_strVariableName, L"v\u00e9");
    // A character outside the 16-bit range must survive the UTF-8 round trip.
    EXPECT_EQ(back.m_dynaInfo.m_strInitialText, L"x\U0001F600");
    EXPECT_TRUE(back.m_dynaInfo.IsReadOnly());
    EXPECT_FALSE(back.m_dynaInfo.CanSelect());
    EXPECT_TRUE(back.m_dynaInfo.UseOutline());
}

TEST_F(TextEngineTest, FailuresAddNoTextTag)
{
    FObjCollection col;
    kroSWFEngine engine;
    EXPECT_EQ(engine.CreateText(&col, nullptr), 0);
    kroText staticText;
    // The record has no font, so the static path returns 0 before any tag is added.
    staticText.AppendChar('A', nullptr, kroColor(), 0, 0, 240, 0);  // no font
    EXPECT_EQ(engine.CreateText(&col, &staticText), 0);
    // Each specific method refuses the other text type.
    EXPECT_EQ(engine.CreateDynamicText(&col, &staticText), 0);
    kroText dynamic;
    dynamic.m_textType = gtextDynamic;
    dynamic.m_dynaInfo.SetHasFontFlag(true);  // but no font
    EXPECT_EQ(engine.CreateText(&col, &dynamic), 0);
    EXPECT_EQ(engine.CreateStaticText(&col, &dynamic), 0);
    // No tag is written at all, not even a font.
    EXPECT_TRUE(kro_test::SplitTags(Tags(col)).empty());
}

// More glyphs than one written record can count are split over records.
TEST_F(TextEngineTest, LongRunsSplit)
{
    kroFont* font = Lib().GetFont("Arial", false, false);
    kroText text;
    // With x 0 and advance 0, every next x equals the expected x, so only the 127-entry limit
    // splits the run.
    for (int i = 0; i < 300; ++i) text.AppendChar('a', font, kroColor(), 0, 0, 240, 0);
    text.BuildGlyphRecords();
    FObjCollection col;
    ASSERT_NE(kroSWFEngine().CreateText(&col, &text), 0);
    const Bytes rec = Record(Tags(col), 33);
    kroText back;
    back.SetData(rec.data(), static_cast<uint32_t>(rec.size()));
    ASSERT_TRUE(back.ParseText(true, nullptr));
    ASSERT_EQ(back.m_glyphRecords.size(), 300u);
    for (const auto& r : back.m_glyphRecords) EXPECT_EQ(r->m_nCode, 'a');
}

}  // namespace

namespace {

// A and B are only cached, and E's text excludes its glyphs, so none of them should be marked. C
// comes from the static text, and D from the outline text's extra characters.
TEST_F(TextEngineTest, RefreshMarksTheGlyphsTextsNeed)
{
    kroFont* f = Lib().GetFont("Arial", false, false);
    kroFont* g = Lib().GetFont("Verdana", false, false);
    f->GetCharShape('A', false);
    g->GetCharShape('B', false);
    auto* stat = new kroText();
    stat->AppendChar('C', f, kroColor(), 0, 0, 240, 0);
    Lib().AddObj(stat, true);
    auto* excluded = new kroText();
    excluded->AppendChar('E', f, kroColor(), 0, 0, 240, 0);
    excluded->m_bExcludeGlyphs = true;
    Lib().AddObj(excluded, true);
    auto* dyn = new kroText();
    dyn->m_textType = gtextDynamic;
    dyn->m_dynaInfo.m_font = g;
    dyn->m_dynaInfo.SetUseOutlineFlag(true);
    dyn->m_pEmbedChars->m_extraChars = {'D'};
    Lib().AddObj(dyn, true);
    Lib().RefreshFontCharacters();
    auto used = [](kroFont* font) {
        std::string out;
        for (const auto& [code, glyph] : font->m_glyphCache)
            if (glyph->m_bUsed) out += static_cast<char>(code);
        return out;
    };
    EXPECT_EQ(used(f), "C");
    EXPECT_EQ(used(g), "D");
}

}  // namespace
