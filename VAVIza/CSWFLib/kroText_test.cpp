/*
 * Tests kroText. Static and edit-text tags are parsed into glyph records or dynamic-field
 * settings, CSM settings are read, and a static text is broken apart into glyph shapes in a frame
 * clip. Stream writing, copying and cloning are checked too. Tags are built with the kro_test and
 * swftest helpers, wrapped by TextOf and read with ParseText, and many cases cut or patch those
 * bytes to show that parsing ends inside the tag. Fonts live in the pinned-font fixture's library,
 * and old document versions are set through kroDocVersionScope.
 */
#include "VAVIza/CSWFLib/kroText.h"

#include <cstring>

#include "KMCommon/common/CodePage.h"
#include "VAVIza/CSWFLib/kroFrameClip.h"
#include "VAVIza/CSWFLib/kroShape.h"
#include "VAVIza/CSWFLib/kroText_test.h"

namespace {

using kro_test::AddFont;
using kro_test::EditText;
using kro_test::EditTextTag;
using kro_test::StaticTextTag;
using kro_test::TextOf;
using kro_test::TextRecord;
using swftest::Bytes;

class TextObjectTest : public kro_test::PinnedFontTest {};

std::vector<int> Xs(const kroText& t)
{
    std::vector<int> xs;
    // Collects the x position of each glyph record, in order.
    for (const auto& r : t.m_glyphRecords) xs.push_back(r->m_x);
    return xs;
}

std::wstring Codes(const kroText& t)
{
    std::wstring s;
    // Each code is cast to wchar_t so the records compare as one string.
    for (const auto& r : t.m_glyphRecords) s += static_cast<wchar_t>(r->m_nCode);
    return s;
}

TEST(DynaTextInfo, FlagsAndMultilineTypes)
{
    kroDynaTextInfo info;
    // A fresh info has only the read-only flag and can still be selected.
    EXPECT_EQ(info.m_wFlags, kroDynaTextInfo::flagReadOnly);
    EXPECT_TRUE(info.IsReadOnly());
    EXPECT_TRUE(info.CanSelect());
    EXPECT_FALSE(info.HasFont() || info.HasText() || info.IsHTML() || info.UseOutline() || info.HasBorder());

    info.SetCanSelectFlag(false);
    // Forbidding selection sets bit 0x1000, and allowing it again clears that bit.
    EXPECT_EQ(info.m_wFlags & 0x1000, 0x1000);
    info.SetCanSelectFlag(true);
    EXPECT_EQ(info.m_wFlags & 0x1000, 0);
    EXPECT_TRUE(info.CanSelect());

    struct Case {
        uint16_t bits;  // password 0x10, multiline 0x20, word wrap 0x40
        int type;
    };
    // Only password 0x10, multiline 0x20 and word wrap 0x40 decide the type. 0x8009 is set around
    // them to show that other bits don't matter, and the combinations 0x30, 0x40, 0x50 and 0x70
    // all give 4.
    const Case cases[] = {{0, 0}, {0x60, 1}, {0x20, 2}, {0x10, 3}, {0x30, 4}, {0x40, 4}, {0x70, 4}, {0x50, 4}};
    for (const Case& c : cases) {
        kroDynaTextInfo i;
        i.m_wFlags = static_cast<uint16_t>(0x8009 | c.bits);
        EXPECT_EQ(i.GetMultilineType(), c.type) << std::hex << c.bits;
    }
    const uint16_t setBits[] = {0, 0x60, 0x20, 0x10};
    for (int t = 0; t < 4; ++t) {
        kroDynaTextInfo i;
        i.m_wFlags = 0xFFFF;
        i.SetMultilineType(t);
        // SetMultilineType clears 0x70, then sets the bits of the given type and leaves every
        // other bit alone.
        EXPECT_EQ(i.m_wFlags, (0xFFFF & ~0x70) | setBits[t]) << t;
        EXPECT_EQ(i.GetMultilineType(), t);
    }
    kroDynaTextInfo i;
    i.m_wFlags = 0x30;
    // A type outside 0 to 3 leaves the flags untouched.
    i.SetMultilineType(5);
    EXPECT_EQ(i.m_wFlags, 0x30);
}

TEST_F(TextObjectTest, StaticTextRecordsFollowThePen)
{
    AddFont(Lib(), 3, "Arial", {'A', 'B', 'C'});
    TextRecord rec;
    rec.fontId = 3;
    rec.height = 240;
    rec.hasColor = true;
    rec.r = 10, rec.g = 20, rec.b = 30, rec.a = 40;
    rec.x = 40;
    rec.y = 300;
    rec.glyphs = {{0, 100}, {1, 120}, {7, 90}};  // index 7 lies outside the code list
    // Both tag codes 11 and 33 are read. Only 33 keeps the record's alpha of 40, while 11 gets
    // 255.
    for (int code : {11, 33}) {
        auto text = TextOf(StaticTextTag(code, {rec}));
        ASSERT_TRUE(text->ParseText(true, nullptr)) << code;
        EXPECT_EQ(text->m_textType, gtextStatic);
        // The pen starts at x 40 and each advance moves it: 40 + 100 = 140, 140 + 120 = 260, and
        // the final 260 + 90 = 350 ends up in m_nCurX.
        EXPECT_EQ(Xs(*text), (std::vector<int>{40, 140, 260}));
        EXPECT_EQ(text->m_nCurX, 350);
        // Index 7 has no entry in the code list and is kept as code 7.
        EXPECT_EQ(Codes(*text), std::wstring(L"AB\x07"));
        for (const auto& r : text->m_glyphRecords) {
            EXPECT_EQ(r->m_nAdvance, 0);
            EXPECT_EQ(r->m_y, 300);
            EXPECT_EQ(r->m_nHeight, 240);
            EXPECT_EQ(r->m_pFont->m_id, 3);
            EXPECT_EQ(r->m_color, kroColor(10, 20, 30, code == 33 ? 40 : 255));
        }
        // The bounds come from the rectangle that StaticTextTag writes, whose right edge is 2000.
        EXPECT_EQ(text->m_bounds.right, 2000);
    }
}

TEST_F(TextObjectTest, FontIdsThatAreNoFontsFallBackToArial)
{
    auto* shape = new kroShape();
    shape->m_id = 4;
    // Id 4 now names a shape in the library, not a font.
    Lib().AddObj(shape, false);
    TextRecord a;
    a.fontId = 4;  // a shape
    a.height = 200;
    a.glyphs = {{65, 10}};
    TextRecord b;
    b.fontId = 99;  // nothing
    b.height = 200;
    b.glyphs = {{66, 10}};
    auto text = TextOf(StaticTextTag(33, {a, b}));
    ASSERT_TRUE(text->ParseText(true, nullptr));
    ASSERT_EQ(text->m_glyphRecords.size(), 2u);
    for (const auto& r : text->m_glyphRecords) {
        ASSERT_NE(r->m_pFont, nullptr);
        EXPECT_EQ(r->m_pFont->m_fontName, "Arial");
    }
    // With the Arial fallback, glyph indices 65 and 66 are taken as the codes A and B.
    EXPECT_EQ(Codes(*text), L"AB");
}

TEST_F(TextObjectTest, EditTextFields)
{
    kroFont* font = AddFont(Lib(), 2, "Verdana", {});
    // The SWF code list holds 'x' twice, but the extra characters keep each code once, in order.
    font->m_swfCodes = {'x', 'y', 'x'};
    EditText e;
    e.flags = kroDynaTextInfo::flagUseOutlines | kroDynaTextInfo::flagHTML | kroDynaTextInfo::flagWordWrap;
    e.fontId = 2;
    e.height = 280;
    e.hasColor = true;
    e.r = 1, e.g = 2, e.b = 3, e.a = 4;
    e.maxLength = 12;
    e.hasLayout = true;
    e.align = 2;
    e.left = 5, e.right = 6, e.indent = 7, e.leading = 0xFFFE;
    // The variable name and the text are UTF-8 and are decoded to wide strings.
    e.variable = "v\xC3\xA9";
    e.hasText = true;
    e.text = "<p>\xE2\x82\xAC</p>";
    auto text = TextOf(EditTextTag(e));
    ASSERT_TRUE(text->ParseText(true, nullptr));
    const kroDynaTextInfo& d = text->m_dynaInfo;
    EXPECT_EQ(text->m_textType, gtextDynamic);
    EXPECT_EQ(d.m_font, font);
    EXPECT_EQ(d.m_nFontHeight, 280);
    EXPECT_EQ(d.m_color, kroColor(1, 2, 3, 4));
    EXPECT_EQ(d.m_nMaxLength, 12);
    EXPECT_EQ(d.m_nAlign, 2);
    EXPECT_EQ(d.m_nLeftMargin, 5);
    EXPECT_EQ(d.m_nRightMargin, 6);
    EXPECT_EQ(d.m_nIndent, 7);
    EXPECT_EQ(d.m_nLeading, 0xFFFE);
    EXPECT_TRUE(d.IsHTML() && d.UseOutline() && d.HasWordWarp() && d.HasText());
    EXPECT_EQ(d.m_strVariableName, L"v\u00e9");
    EXPECT_EQ(d.m_strInitialText, L"<p>\u20ac</p>");
    EXPECT_EQ(text->m_pEmbedChars->m_extraChars, (std::list<uint16_t>{'x', 'y'}));
    // The left bound of -40 comes from the rectangle that EditTextTag writes.
    EXPECT_EQ(text->m_bounds.left, -40);

    // Without a font: "Arial" of height 0.
    EditText plain;
    plain.variable = "name";
    auto t2 = TextOf(EditTextTag(plain));
    ASSERT_TRUE(t2->ParseText(true, nullptr));
    ASSERT_NE(t2->m_dynaInfo.m_font, nullptr);
    EXPECT_EQ(t2->m_dynaInfo.m_font->m_fontName, "Arial");
    // Without a font the height stays 0, but a font is still set.
    EXPECT_EQ(t2->m_dynaInfo.m_nFontHeight, 0);
    EXPECT_EQ(t2->m_dynaInfo.m_strVariableName, L"name");
}

TEST_F(TextObjectTest, EditTextWithFontClassKeepsItsFields)
{
    EditText e;
    e.flags = kroDynaTextInfo::flagHasFontClass;
    e.hasText = true;
    e.text = "abc";
    Bytes body = kro_test::EditTextBody(e);
    // Class name and height sit after the flags.
    const size_t at = 2 + swftest::Rect(-40, 2040, -40, 440).size() + 2;
    // The font class goes after the 2-byte id, the rectangle and the 2-byte flags. It is the
    // NUL-terminated name "Fo" followed by the height bytes 0x18 0x01, which read as 0x118.
    const Bytes fontClass = {'F', 'o', 0, 0x18, 0x01};
    body.insert(body.begin() + static_cast<long>(at), fontClass.begin(), fontClass.end());
    auto text = TextOf(swftest::Tag(37, body));
    ASSERT_TRUE(text->ParseText(true, nullptr));
    EXPECT_EQ(text->m_dynaInfo.m_nFontHeight, 0x118);
    EXPECT_EQ(text->m_dynaInfo.m_strInitialText, L"abc");
}

TEST_F(TextObjectTest, LegacyStringsOfOldMoviesAndNonUtf8Strings)
{
    EditText e;
    e.hasText = true;
    // A lone byte 0xE9 is not valid UTF-8, yet the string still decodes and keeps its ASCII
    // prefix.
    e.text = "caf\xE9";  // not UTF-8
    auto text = TextOf(EditTextTag(e));
    ASSERT_TRUE(text->ParseText(true, nullptr));
    EXPECT_FALSE(text->m_dynaInfo.m_strInitialText.empty());
    EXPECT_EQ(text->m_dynaInfo.m_strInitialText.substr(0, 3), L"caf");
}

TEST_F(TextObjectTest, CSMTextSettings)
{
    struct Case {
        uint8_t gridFit;
        float thickness, sharpness;
        uint32_t length;
        int before, after;
    };
    const Case cases[] = {
        {1, 0.0f, 0.0f, 10, 0, 1},   // grid fitting
        {2, 1.5f, -2.0f, 10, 0, 2},  // with thickness and sharpness
        {1, 1.5f, 0.0f, 10, 0, 1},   // sharpness 0
        {0, 1.5f, 2.0f, 10, 2, 2},   // no grid fit: the type stays
        {1, 1.5f, 2.0f, 9, 0, 0},    // short body: ignored
    };
    for (const Case& c : cases) {
        Bytes body(10, 0);
        // Byte 0 holds 0x40 and the grid fit shifted left by 3. Thickness and sharpness follow as
        // 4-byte floats at offsets 1 and 5.
        body[0] = static_cast<uint8_t>(0x40 | (c.gridFit << 3));
        std::memcpy(&body[1], &c.thickness, 4);
        std::memcpy(&body[5], &c.sharpness, 4);
        kroText text;
        text.m_nAntiAliasType = static_cast<uint8_t>(c.before);
        text.ParseCSMTextSettings(body.data(), c.length);
        // A non-zero grid fit becomes the anti-alias type. With grid fit 0, or with a body shorter
        // than 10 bytes, the type keeps its starting value.
        EXPECT_EQ(text.m_nAntiAliasType, c.after) << int(c.gridFit) << " " << c.length;
        // Thickness and sharpness are checked only for full bodies.
        if (c.length >= 10) {
            EXPECT_EQ(text.m_fThickness, c.thickness);
            EXPECT_EQ(text.m_fSharpness, c.sharpness);
        }
    }
}

TEST_F(TextObjectTest, BreakingApartPlacesGlyphsButSkipsSpaces)
{
    kroFont* font = AddFont(Lib(), 3, "Arial", {'A', ' ', 'B'});
    for (int i = 0; i < 3; ++i)
        font->m_swfGlyphs.push_back(std::make_unique<FontShape>(std::make_unique<kroShape>(), true, true));
    font->m_glyphScale = 20;
    TextRecord rec;
    rec.fontId = 3;
    rec.height = 1020;
    rec.hasColor = true;
    rec.r = 255;
    rec.x = 100;
    rec.y = 200;
    rec.glyphs = {{0, 50}, {1, 60}, {2, 70}, {9, 10}};  // index 9: no outline
    auto text = TextOf(StaticTextTag(33, {rec}, 8, 16, swftest::Matrix(1000, 2000)));
    kroFrameClip clip(0, 1);
    ASSERT_TRUE(text->ParseText(true, &clip));
    EXPECT_EQ(text->m_glyphRecords.size(), 4u);
    // All four records exist, but only A and B get keys: the space is skipped and index 9 has no
    // outline.
    ASSERT_EQ(clip.m_keys.size(), 2u);
    auto it = clip.m_keys.begin();
    const kroCharacter* first = (*it)->GetCharacter(0);
    EXPECT_EQ((*it)->m_obj, font->m_swfGlyphs[0]->m_pShape.get());
    EXPECT_FLOAT_EQ(first->m_matrix.m_e11, 0.05f);
    // x is the matrix's 1000 plus the record's 100, and y is the matrix's 2000 plus the record's
    // 200.
    EXPECT_EQ(first->m_matrix.m_x, 1100);
    EXPECT_EQ(first->m_matrix.m_y, 2200);
    EXPECT_EQ(first->m_cxform.rb, 255);
    EXPECT_EQ(first->m_cxform.ab, 255);
    ++it;
    EXPECT_EQ((*it)->m_obj, font->m_swfGlyphs[2]->m_pShape.get());
    // B sits after the advances of A and the space: 1000 + 100 + 50 + 60 = 1210.
    EXPECT_EQ((*it)->GetCharacter(0)->m_matrix.m_x, 1210);
}

// Cut-off and malformed tags end with what was read; nothing reads past the tag.
TEST_F(TextObjectTest, HostileTags)
{
    AddFont(Lib(), 3, "Arial", {'A', 'B'});
    TextRecord rec;
    rec.fontId = 3;
    rec.height = 200;
    rec.x = 0;
    rec.glyphs = {{0, 100}, {1, 100}, {0, 100}};
    const Bytes good = StaticTextTag(33, {rec});
    EditText e;
    e.fontId = 3;
    e.height = 200;
    e.hasText = true;
    e.variable = "var";
    e.text = "some text";
    const Bytes edit = EditTextTag(e);
    for (const Bytes* tag : {&good, &edit}) {
        // Every prefix of a valid tag must fail to parse and must never give more than the three
        // records it holds.
        for (size_t cut = 0; cut < tag->size(); ++cut) {
            // The header claims the whole body; the data ends early.
            Bytes part(tag->begin(), tag->begin() + static_cast<long>(cut));
            auto text = TextOf(part);
            EXPECT_FALSE(text->ParseText(true, nullptr)) << cut;
            EXPECT_LE(text->m_glyphRecords.size(), 3u);
        }
    }

    struct Case {
        const char* what;
        int glyphBits, advanceBits;
        size_t records;
    };
    // Glyph bits above 32 or advance bits of 255 stop parsing with no records, while 32 bits each
    // still read all three.
    const Case cases[] = {{"glyph bits 33", 33, 8, 0}, {"advance bits 255", 8, 255, 0}, {"32 bits", 32, 32, 3}};
    for (const Case& c : cases) {
        auto text = TextOf(StaticTextTag(33, {rec}, c.glyphBits <= 32 ? c.glyphBits : 8,
                                         c.advanceBits <= 32 ? c.advanceBits : 8));
        // Patch the width bytes in place.
        const size_t at = 2 + 2 + swftest::Rect(0, 2000, 0, 400).size() + swftest::Matrix().size();
        text->m_pData[at] = static_cast<uint8_t>(c.glyphBits);
        text->m_pData[at + 1] = static_cast<uint8_t>(c.advanceBits);
        EXPECT_EQ(text->ParseText(true, nullptr), c.records > 0) << c.what;
        EXPECT_EQ(text->m_glyphRecords.size(), c.records) << c.what;
    }

    // A record list without an end record stops at the tag's end.
    Bytes body;
    swftest::U16(body, 7);
    swftest::Append(body, swftest::Rect(0, 10, 0, 10));
    swftest::Append(body, swftest::Matrix());
    swftest::U8(body, 8);
    swftest::U8(body, 8);
    // The records are encoded without an end record, yet parsing succeeds with all three.
    swftest::Append(body, kro_test::EncodeRecords({rec}, 8, 8, true, false));
    auto text = TextOf(swftest::Tag(33, body));
    EXPECT_TRUE(text->ParseText(true, nullptr));
    EXPECT_EQ(text->m_glyphRecords.size(), 3u);

    // Glyphs of no bits cost nothing: the number of records is bounded.
    Bytes zero;
    swftest::U16(zero, 7);
    swftest::Append(zero, swftest::Rect(0, 10, 0, 10));
    swftest::Append(zero, swftest::Matrix());
    swftest::U8(zero, 0);
    swftest::U8(zero, 0);
    // Each pair is a record header and a count of 255 glyphs of zero bits, so the data is small
    // but the claimed glyphs are many. Parsing fails and keeps at most 65536 records.
    for (int i = 0; i < 200000; ++i) {
        swftest::U8(zero, 0x80);
        swftest::U8(zero, 255);
    }
    auto many = TextOf(swftest::Tag(33, zero));
    EXPECT_FALSE(many->ParseText(true, nullptr));
    EXPECT_LE(many->m_glyphRecords.size(), 65536u);

    // A tag that is not a text reads nothing.
    auto other = TextOf(swftest::Tag(2, Bytes(20, 0)));
    EXPECT_FALSE(other->ParseText(true, nullptr));
    EXPECT_TRUE(other->m_glyphRecords.empty());
}

TEST_F(TextObjectTest, StreamCopyAndClone)
{
    kroText text;
    text.AppendChar('A', Lib().GetFont("Arial", false, false), kroColor(1, 2, 3, 4), 10, 20, 240, 0);
    oBinStream base;
    text.kroObj::WriteToBinStream(base);
    oBinStream whole;
    text.WriteToBinStream(whole);
    const std::vector<uint8_t> bytes = whole.ToBytes();
    // A static text: the type is followed by the record count.
    const size_t at = base.Size();
    ASSERT_GE(bytes.size(), at + 8);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(at + 8)),
              (std::vector<uint8_t>{1, 0, 0, 0, 1, 0, 0, 0}));

    // Copy returns -1 for null or a non-text target. On a text it appends the records after the
    // existing ones, copies the anti-alias type and returns 1.
    EXPECT_EQ(text.Copy(nullptr), -1);
    kroShape shape;
    EXPECT_EQ(text.Copy(&shape), -1);
    kroText copy;
    copy.AppendChar('Z', nullptr, kroColor(), 0, 0, 0, 0);
    text.m_nAntiAliasType = 2;
    ASSERT_EQ(text.Copy(&copy), 1);
    EXPECT_EQ(Codes(copy), L"ZA");
    EXPECT_EQ(copy.m_nAntiAliasType, 2);

    // Characters above U+FFFF and outside any legacy code page survive a
    // clone, also while an old document is being read.
    const std::wstring wide = L"\U0001F600 \u4E2D\u0416\u00e9 \U00010348";
    kroText dyn;
    dyn.m_textType = gtextDynamic;
    dyn.m_dynaInfo.m_font = Lib().GetFont("Arial", true, false);
    dyn.m_dynaInfo.m_strInitialText = wide;
    dyn.m_dynaInfo.m_strVariableName = L"\U0001F600";
    dyn.m_dynaInfo.m_wFlags = 0x2385;
    dyn.m_pEmbedChars->m_rangeIds = {3, 1};
    dyn.m_pEmbedChars->m_extraChars = {9, 7};
    dyn.m_rcRegion = tagRECT{1, 2, 300, 400};
    auto line = std::make_unique<CParagraph>(&dyn.m_edit, 1, 1, 20, 30, 40, 50);
    CTextFormat fmt(L"Arial", 240, 0x112233, 1, 0, 0, CTextFormat::locNormal, L"http://a?b=1&c=\"", L"_blank");
    line->Append(new CTextBlock(fmt, wide));
    dyn.m_lines.push_back(std::move(line));
    oBinStream original;
    dyn.WriteToBinStream(original);
    // Clone runs while the version is set to 1.0, and wide characters must still come through
    // unchanged.
    kroDocVersionScope old(kroDocVer_1_0);
    std::unique_ptr<kroObj> clone(dyn.Clone());
    ASSERT_NE(clone, nullptr);
    auto* t = dynamic_cast<kroText*>(clone.get());
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->m_dynaInfo.m_strInitialText, wide);
    ASSERT_EQ(t->m_lines.size(), 1u);
    EXPECT_EQ(t->m_lines[0]->GetText(), wide);
    // The cloned line points at the clone's own editor, not at the source's.
    EXPECT_EQ(t->m_lines[0]->m_pEdit, &t->m_edit);
    oBinStream again;
    t->WriteToBinStream(again);
    // Writing the clone gives the same bytes as writing the source.
    EXPECT_EQ(again.ToBytes(), original.ToBytes());
}

TEST_F(TextObjectTest, GlyphRecordCodesOfOldDocuments)
{
    // The global legacy code page is saved and restored around the cases.
    const int saved = GetLocalLangEncodingCode();
    SetLocalLangEncodingCode(1);  // Shift-JIS
    struct Case {
        kroDocVersion version;
        uint16_t written, read;
    };
    // Version 2.02 reads codes through the Shift-JIS code page, so 0x82A0 becomes U+3042 and ASCII
    // 0x41 stays. The current version keeps 0x82A0 as written.
    const Case cases[] = {{kroDocVer_2_02, 0x41, 0x41}, {kroDocVer_2_02, 0x82A0, 0x3042}, {kroDocVer_Current, 0x82A0, 0x82A0}};
    for (const Case& c : cases) {
        kroTextGlyphRecord r;
        r.m_nCode = c.written;
        oBinStream s;
        r.WriteToBinStream(s);
        kroDocVersionScope version(c.version);
        kroTextGlyphRecord back;
        EXPECT_TRUE(kro_test::ReadWhole(back, s));
        EXPECT_EQ(back.m_nCode, c.read) << std::hex << c.written;
    }
    SetLocalLangEncodingCode(saved);
}

}  // namespace
