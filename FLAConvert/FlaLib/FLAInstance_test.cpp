/*
 * Checks the bytes of instance records written through CFLAFrame::WriteCKey under each version.
 * The fixture places objects on a one-frame clip, writes a key under a VersionScope and strips the
 * class header. The tests compare hex of the body at fixed offsets, or at offsets counted from the
 * end where the common record's length changes with version. FLAText builds a kroText from lines
 * of blocks and walks its version 8 runs to recover their unit counts.
 */
#include "FLAConvert/FlaLib/FLAInstance.h"

#include <gtest/gtest.h>

#include "FLAConvert/FlaLib/FLAPage.h"
#include "FLAConvert/FlaLib/FlaTest_test.h"
#include "SWFBase/SWFParse/SWFFilter.h"
#include "VAVIza/CSWFLib/kroButton.h"
#include "VAVIza/CSWFLib/kroFont.h"
#include "VAVIza/CSWFLib/kroModel_test.h"
#include "VAVIza/CSWFLib/kroMovieClip.h"
#include "VAVIza/CSWFLib/kroParagraph.h"
#include "VAVIza/CSWFLib/kroShape.h"
#include "VAVIza/CSWFLib/kroText.h"
#include "VAVIza/CSWFLib/kroTextFormat.h"
#include "VAVIza/CSWFLib/kroVideo.h"

using namespace fla_test;

namespace {

class FLAInstance : public kro_test::ModelTest {
protected:
    kroCharacterKey* Place(kroObj& obj, const kroMatrix& m = kroMatrix(), const kroCxform& c = kroCxform())
    {
        return m_fc.AddCharacter(&obj, m, c, 0, nullptr);
    }
    // The record's body after its class tag (a new class: 7 bytes and the name).
    std::vector<uint8_t> Body(kroCharacterKey* key, int version, bool textAsSymbol = false)
    {
        VersionScope v(version);
        oFLABinStream os;
        CFLAPageStorage st(&os);
        st.m_textAsSymbol = textAsSymbol;
        // On failure the bytes come back without stripping, since no header was written.
        if (CFLAFrame::WriteCKey(key, st) < 0) return Written(os);
        const auto b = Written(os);
        // The class name's length is read from the two bytes at offset 4 to find where the body
        // starts.
        return std::vector<uint8_t>(b.begin() + 7 + U16At(b, 4), b.end());
    }

    kroFrameClip m_fc{0, 1};
};

TEST_F(FLAInstance, CommonRecordOfASymbol)
{
    kroShape shape;
    shape.m_id = 0x1234;
    kroCxform tinted;
    tinted.rb = 10;
    kroCharacterKey* plain = Place(shape, kroMatrix(1, 1, 0, 0, 100, -20));
    plain->m_ptAnchor = {5, 6};
    plain->m_bCacheAsBitmap = 1;
    // Anchor (5, 6) through the matrix gives 105 and -14 (69000000, F2FFFFFF), and character id
    // 0x1234 appears as 3412.
    EXPECT_EQ(Hex(Body(plain, 8)),
              Norm("00 0000 69000000 F2FFFFFF 00 01 13"
                   "00000100 00000000 00000000 00000100 64000000 ECFFFFFF 00000000 01"
                   "0001 0000 0001 0000 0001 0000 0001 0000 0000 0000 FFFFFFFF FFFEFF00 3412 0000 00000000 01 0000"));
    // Version 7: no cache byte, no filters, u8 0 u16 0 at the end.
    EXPECT_EQ(Hex(Body(plain, 7), 11, 1), "0E");
    // Version 7 ends with the 32-bit id and the u8 0, u16 0 pair; version 6 ends right after the
    // id.
    EXPECT_EQ(Hex(Body(plain, 7), Body(plain, 7).size() - 7), Norm("3412 0000 00 0000"));
    EXPECT_EQ(Hex(Body(plain, 6), 11, 1), "0A");
    EXPECT_EQ(Hex(Body(plain, 6), Body(plain, 6).size() - 4), Norm("3412 0000"));

    // Blend 0 comes out as 1 and 3 as itself; only the tinted transform sets flag 3 at offset 59,
    // and the blend byte is at offset 79.
    const struct {
        kroCxform cx;
        uint8_t blend;
        const char* flag;
        uint8_t writtenBlend;
    } cases[] = {{kroCxform(), 0, "0000", 1}, {tinted, 3, "0300", 3}, {kroCxform(), 1, "0000", 1}};
    for (const auto& c : cases) {
        kroCharacterKey* key = Place(shape, kroMatrix(), c.cx);
        key->m_blendMode = c.blend;
        const auto b = Body(key, 8);
        EXPECT_EQ(Hex(b, 59, 2), Norm(c.flag));
        EXPECT_EQ(b[79], c.writtenBlend);
    }
}

TEST_F(FLAInstance, FiltersOnAVersion8Instance)
{
    kroShape shape;
    kroCharacterKey* key = Place(shape);
    // Any filter takes the filter path; the expected bytes begin with the 0x01000000 marker at
    // offset 75.
    key->GetCharacter(0)->m_filters.emplace_back(new CSWFConvolutionFilter);
    const auto b = Body(key, 8);
    EXPECT_EQ(Hex(b, 75), Norm("00000001 01000000 05 01 0000"));
}

TEST_F(FLAInstance, KeysWithoutPlacementsWriteNothing)
{
    kroShape shape;
    kroCharacterKey* key = Place(shape);
    // With its placements cleared the key has no first character, so the write returns -1 and the
    // stream stays empty.
    key->ClearCList();
    VersionScope v(8);
    oFLABinStream os;
    CFLAPageStorage st(&os);
    EXPECT_EQ(CFLAFrame::WriteCKey(key, st), -1);
    EXPECT_EQ(os.m_size, 0u);
}

TEST_F(FLAInstance, SpritesAndButtons)
{
    kroSprite sprite;
    sprite.m_id = 3;
    kroCharacterKey* key = Place(sprite);
    key->m_name = "mc";
    const auto b = Body(key, 8);
    // common record (82), 8, empty action, name, 2, no parameters, 1 0 1, 1 0 ""
    EXPECT_EQ(Hex(b, 82), Norm("08 04000000 01000000 FFFF000000000000 FFFEFF00 FFFEFF02 6D006300 02 00000000"
                               "01000000 00000000 01000000 01000000 00 FFFEFF00"));
    // Version 6 is read from the end because its common record is shorter; the name is narrow
    // there.
    const auto b6 = Body(key, 6);
    EXPECT_EQ(Hex(b6, b6.size() - 38),
              Norm("06 01000000 01000000 FFFF000000000000 00 02 6D63 02 00000000 01000000 00000000 01000000"));

    kroButton button;
    kroCharacterKey* bk = Place(button);
    // A version 7 button: tag 0B, the action, a zero byte, the empty name and a zero word.
    const auto bb = Body(bk, 7);
    EXPECT_EQ(Hex(bb, bb.size() - 30), Norm("0B 04000000 01000000 FFFF000000000000 FFFEFF00 00 FFFEFF00 00000000"));
}

TEST_F(FLAInstance, VideoSize)
{
    kroVideo video;
    video.m_width = 320;
    video.m_height = 240;
    video.m_id = 9;
    // 320 x 240 times 20 gives 0x1900 and 0x12C0; id 9 is written in 16 bits.
    const auto b = Body(Place(video), 8);
    EXPECT_EQ(Hex(b, 38), Norm("00000000 00190000 00000000 C0120000 0000 FFFEFF00 01000000 0900"));
}

// A text of the given lines; each line is one or more blocks.
class FLAText : public FLAInstance {
protected:
    // head marks the first line of a paragraph, so the line before it gets a trailing \r; every
    // block uses the same Arial format at size 240.
    void Line(std::vector<std::wstring> blocks, bool head = true, uint32_t align = 0)
    {
        auto line = std::make_unique<CParagraph>(nullptr, head ? 1 : 0, align, 0, 0, 0, 0);
        for (auto& t : blocks)
            line->m_TextBlockList.push_back(std::make_unique<CTextBlock>(
                CTextFormat(L"Arial", 240, 0x0000FF, 0, 0, 0, CTextFormat::locNormal, L"", L""), t));
        m_text.m_lines.push_back(std::move(line));
    }
    // Character counts of the runs of a version 8 static text.
    std::vector<int> Counts()
    {
        const auto b = Body(Place(m_text), 8);
        std::vector<int> counts;
        // Runs start at offset 66 of a version 8 static text body.
        size_t at = 66;
        // Run strings carry a one-byte length and two bytes per unit.
        auto skipString = [&] { at += 1 + 2 * b.at(at); };
        while (true) {
            const int n = U16At(b, at);
            if (n == 0) break;
            counts.push_back(n);
            // Each step skips a field group in the order WriteRun writes them, so these sums must
            // follow any change to that layout.
            at += 2 + 1 + 2;
            skipString();  // face
            at += 4 + 2 + 4 + 1 + 1 + 10;
            skipString();  // URL
            at += 2 + 1 + 1;
            skipString();  // target
            at += 1 + 1 + 4 + 4;
            skipString();  // target again
            at += 2 * size_t(n);
        }
        // After the zero terminator exactly 23 tail bytes must remain; otherwise the walk lost its
        // place.
        EXPECT_EQ(at + 2 + 23, b.size()) << "runs end before the tail";
        return counts;
    }

    kroText m_text;
};

TEST_F(FLAText, RunsOfAtMost512Units)
{
    const struct {
        const char* what;
        std::vector<std::vector<std::wstring>> lines;
        std::vector<int> counts;
    } cases[] = {
        {"1300 characters", {{std::wstring(1300, L'a')}}, {512, 512, 276}},
        {"a pair is not cut", {{std::wstring(511, L'a') + L"\U0001F600b"}}, {511, 3}},
        {"a break before the next paragraph", {{L"ab", L"c"}, {L"d"}}, {2, 2, 1}},
        {"empty blocks give no run", {{L"", L"x"}}, {1}},
    };
    for (const auto& c : cases) {
        m_text.m_lines.clear();
        for (const auto& l : c.lines) Line(l);
        EXPECT_EQ(Counts(), c.counts) << c.what;
    }
}

TEST_F(FLAText, EmptyStaticText)
{
    Line({L""});
    m_text.m_bounds = kroRect(1, 2, 3, 4);
    const auto b = Body(Place(m_text), 8);
    // Static bounds go out as 1, 3, 2, 4 (left, right, top, bottom), then flag 0x4000 as 0040.
    EXPECT_EQ(Hex(b, 38, 28), Norm("01000000 03000000 02000000 04000000 0000 0040 00 00 0000 FFFEFF00"));
    EXPECT_EQ(b[66], 12);  // the run starts without a count
    // A text without lines gets the same single run.
    m_text.m_lines.clear();
    // The difference is the five UTF-16 units of Arial, since the default block has an empty face.
    EXPECT_EQ(Body(Place(m_text), 8).size(), b.size() - 10);  // no face name
}

TEST_F(FLAText, RunFormat)
{
    // Alignment 1 must come out as 2; the anti-alias type only appears from version 8, so version
    // 7 leaves it out.
    Line({L"hi"}, true, 1);
    m_text.m_nAntiAliasType = 2;
    const auto b7 = Body(Place(m_text), 7);
    // count, 10, size, face, colour, 18, bold, italic, 0, 0, position, alignment (centre = 2), five i16,
    // URL, 0, 0, 0, target, characters
    EXPECT_EQ(Hex(b7, 64, 50), Norm("0200 0A F000 05 4100 7200 6900 6100 6C00 FF0000FF 1200 00 00 00 00 00 02"
                                    "0000 0000 0000 0000 0000 00 0000 00 00 00 6800 6900 0000"));
}

TEST_F(FLAText, EditTextFields)
{
    Line({L"x"});
    m_text.m_textType = gtextDynamic;
    m_text.m_bounds = kroRect(0, 0, 2000, 400);
    auto& info = m_text.m_dynaInfo;
    info.m_wFlags = 0;
    info.SetIsPasswordFlag(true);
    info.SetHasBorderFlag(true);
    info.SetIsHTMLFlag(true);
    info.SetHasMaxLengthFlag(true);
    info.SetMaxLength(12);
    info.SetVariableName(L"v");
    m_text.m_pEmbedChars->m_extraChars = {'b', 'a'};
    kroCharacterKey* key = Place(m_text);
    key->m_name = "field";
    const auto b = Body(key, 8);
    // Bounds inset by 40; flags 0xA145 from password 5, border 0x40, extras 0x2100 and HTML
    // 0x8000, then maximum length 12 and variable name v.
    EXPECT_EQ(Hex(b, 38, 18), Norm("28000000 A8070000 28000000 68010000 0000"));
    EXPECT_EQ(Hex(b, 56, 12), Norm("45A1 00 00 0C00 FFFEFF01 7600"));
    EXPECT_EQ(Hex(b, 68, 8), Norm("FFFEFF02 6100 6200"));
}

}  // namespace
