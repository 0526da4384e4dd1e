// Golden bytes of the font, font-information and text tags.
#include <gtest/gtest.h>

#include <string>

#include "SWFBase/SWFSDK/FDTFonts.h"
#include "SWFBase/SWFSDK/FDTShapes.h"
#include "SWFBase/SWFSDK/FSWFStream.h"
#include "SWFBase/SWFSDK/FWriterTestUtil_test.h"

using vex::swfsdk::test::Hex;
using vex::swfsdk::test::Written;

namespace {

// Hex of one tag written alone, tag header included.
std::string Bytes(FObj& tag) {
    return Hex(Written([&](FSWFStream* s) { tag.WriteToSWFStream(s); }));
}

// A glyph holding only the end record; with fill and line widths 1 and 0 it writes as 10 00.
FShape* EmptyGlyph() {
    auto* g = new FShape;
    g->AddShapeRec(new FShapeRecEnd);
    return g;
}

}  // namespace

class FontWriters : public ::testing::Test {
protected:
    // Resets the character ID counter so each test's first tag gets ID 1, the 01 00 after its
    // header.
    void SetUp() override { FObjCollection::ResetCharacterID(); }
};

TEST_F(FontWriters, DefineFont2WithoutGlyphs) {
    FDTDefineFont2 font("A", 3, 0, 1, 0);
    // id, flags (ANSI, bold), language 0, name "A", count 0, code-table offset 2
    EXPECT_EQ(Bytes(font), "0a0c" "0100" "11" "00" "0141" "0000" "0200");
    // No glyphs, so no index bits.
    EXPECT_EQ(font.nIndexBits(), 0u);
}

TEST_F(FontWriters, DefineFont2CodesWidenTogether) {
    struct Row { unsigned short second; const char* hex; };
    // Code 65 beside 'A' keeps one-byte codes (41 41, flags 00). Code 256 sets flag 04 and widens
    // both codes to 41 00 00 01. Offsets 6 and 8 point at the glyphs and 10 at the code table.
    for (Row r : {Row{65, "xxxx" "0100" "00" "00" "00" "0200" "0600" "0800" "0a00" "1000" "1000" "4141"},
                  Row{256, "xxxx" "0100" "04" "00" "00" "0200" "0600" "0800" "0a00" "1000" "1000" "41000001"}}) {
        // Reset for each row so both fonts get ID 1.
        FObjCollection::ResetCharacterID();
        FDTDefineFont2 font("", 0, 0, 0, 0);
        font.AddShapeGlyph(EmptyGlyph(), 'A', 0, nullptr);
        font.AddShapeGlyph(EmptyGlyph(), r.second, 0, nullptr);
        std::string hex = Bytes(font);
        // The first four hex digits, the tag header, are skipped because its length differs
        // between rows.
        EXPECT_EQ(hex.substr(4), std::string(r.hex).substr(4)) << r.second;
        EXPECT_EQ(font.nIndexBits(), 1u);
    }
}

TEST_F(FontWriters, KerningNeedsLayoutAndFollowsWideCodes) {
    FDTDefineFont2 plain("", 0, 0, 0, 0);
    auto* pair = new FKerningRec('A', 'V', -20);
    plain.AddKerningRec(pair);
    EXPECT_EQ(plain.KerningCount(), 0u);
    delete pair;  // not taken by a font without layout

    FDTDefineFont2 laid("", 0, 0, 0, 10, 2, 0, 0);
    // Code 300 needs 16 bits, so the font writes wide codes and the kerning pair follows them.
    laid.AddShapeGlyph(EmptyGlyph(), 300, 500, new FRect(0, 0, 0, 0));
    laid.AddKerningRec(new FKerningRec('A', 'V', -20));
    const std::string hex = Bytes(laid);
    // ...ascent 10, descent 2, leading 0, advance 500, empty bounds, one wide pair
    EXPECT_EQ(hex.substr(hex.size() - 36), "0a000200" "0000" "f401" "0800" "0100" "41005600" "ecff");
}

TEST_F(FontWriters, DefineFontOffsetsAndFontInfo) {
    FDTDefineFont font;
    font.AddShapeGlyph(EmptyGlyph());
    font.AddShapeGlyph(EmptyGlyph());
    // offsets 4 and 6; each glyph is widths 1/0 and the end record
    EXPECT_EQ(Bytes(font), "8a02" "0100" "0400" "0600" "1000" "1000");

    FDTDefineFontInfo info("Ab", 1, 1, 1, 0);
    info.AddCode('x');
    info.AddCode('y');
    EXPECT_EQ(Bytes(info), "4803" "0100" "02" "4162" "14" "7879");
    // Written once: the codes are gone.
    EXPECT_EQ(Bytes(info), "4603" "0100" "02" "4162" "14");
}

TEST_F(FontWriters, TextBitWidths) {
    FDTDefineText2 text(new FRect(0, 0, 0, 0), new FMatrix, 0);
    text.AddTextRecord(new FTextChangeRecord(1, 1, 0, 0, 1, 240, new FColor(1, 2, 3, 4), 0, 0, true));
    auto* run = new FTextGlyphRecord;
    run->AddGlyphEntry(0, 960);
    run->AddGlyphEntry(1, 960);
    // Indices 0 and 1 fit in one bit; 960 needs ten bits plus a sign bit, so 11.
    EXPECT_EQ(run->MinCodeBits(), 1u);
    EXPECT_EQ(run->MinAdvanceBits(), 11u);
    text.AddTextRecord(run);
    // id, rect, matrix, GlyphBits 1, AdvanceBits 11, style (font, colour), run of 2, end
    EXPECT_EQ(Bytes(text), "5508" "0100" "0800" "00" "01" "0b" "8c" "0100" "01020304" "f000" "02" "3c0bc0" "00");

    FObjCollection::ResetCharacterID();
    // A null matrix still writes the 00 byte seen for a default FMatrix.
    FDTDefineText styleOnly(new FRect(0, 0, 0, 0), nullptr, 0);
    styleOnly.AddTextRecord(new FTextChangeRecord(0, 0, 1, 1, 0, 0, nullptr, 20, -20, false));
    // Flags 83 select the X and Y offsets, 20 and -20, written as 14 00 and ec ff. There is no
    // glyph run, so both widths are 00.
    EXPECT_EQ(Bytes(styleOnly), "cd02" "0100" "0800" "00" "00" "00" "83" "1400" "ecff" "00");
}

TEST_F(FontWriters, EditTextWithoutInitialText) {
    // hasText is 0, so "ignored" never reaches the output.
    FDTDefineEditText edit(new FRect(0, 0, 0, 0), 1, 0, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 2, 240,
                           new FColor(0, 0, 255), 0, 0, 0, 0, 0, 0, new FString("v"), new FString("ignored"));
    // flags: has-text-colour, has-font; HTML; font 2 height 240; RGBA; name "v"
    EXPECT_EQ(Bytes(edit), "5009" "0100" "0800" "0502" "0200" "f000" "0000ffff" "7600");
}
