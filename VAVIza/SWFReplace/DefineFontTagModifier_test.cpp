/*
 * Tests DefineFontTagModifier against synthetic bodies built by FontBody and against fixture
 * movies. The Font helper parses a body as DefineFont2 for code 48 and as DefineFont3 otherwise.
 * The tests cover advances with kerning, the twentieths of DefineFont3, damaged and truncated
 * bodies, loading from plain and compressed movie files and from memory, the shared composite font
 * list, and agreement of every fixture font with an external reader script.
 */
#include "VAVIza/SWFReplace/DefineFontTagModifier.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <fstream>
#include <map>
#include <sstream>

#include "KMCommon/MacCommon/FileUtil.h"
#include "Platform/testsupport/SwfBytes.h"
#include "Platform/testsupport/TestSupport.h"
#include "SWFBase/SWFParse/SWFBitmapTestTools_test.h"

namespace {

using vex::test::Bytes;
using vex::test::PutU16;

struct FontSpec {
    // Default flags 0x84 mean layout plus wide codes.
    uint8_t flags = 0x80 | 0x04;  // layout, wide codes
    std::vector<uint16_t> codes;
    std::vector<int16_t> advances;
    std::vector<KERNINGITEM> kerning;
};

// A DefineFont2/3 body: one-byte glyph shapes, then the code table and the layout.
Bytes FontBody(const FontSpec& f, uint16_t id = 3)
{
    Bytes b;
    PutU16(b, id);
    b.push_back(f.flags);
    b.push_back(0);  // language
    b.push_back(2);
    b.push_back('F');
    b.push_back('n');
    const uint16_t n = static_cast<uint16_t>(f.codes.size());
    PutU16(b, n);
    const bool wide = f.flags & 0x08;
    // Each glyph shape is one byte, so the offsets are table+i. For two glyphs with narrow
    // offsets: table is 6, the offsets are 6 and 7, and the code table sits at 8.
    const uint32_t table = (n + 1u) * (wide ? 4 : 2);
    for (uint32_t i = 0; i <= n; ++i)
        wide ? vex::test::PutU32(b, table + i) : PutU16(b, table + i);
    // The one-byte glyph shapes.
    for (uint16_t i = 0; i < n; ++i)
        b.push_back(0);
    for (uint16_t c : f.codes)
        (f.flags & 0x04) ? PutU16(b, c) : b.push_back(static_cast<uint8_t>(c));
    if (f.flags & 0x80) {
        // Ascent, descent and leading values are not checked by any test.
        PutU16(b, 900);
        PutU16(b, 200);
        PutU16(b, 0);
        for (int16_t a : f.advances)
            PutU16(b, static_cast<uint16_t>(a));
        for (uint16_t i = 0; i < n; ++i)
            b.push_back(0);  // empty bounds
        // Kerning codes are always written as words, so only fonts with the wide-codes flag are
        // given kerning entries.
        PutU16(b, static_cast<uint16_t>(f.kerning.size()));
        for (const KERNINGITEM& k : f.kerning) {
            PutU16(b, k.code1);
            PutU16(b, k.code2);
            PutU16(b, static_cast<uint16_t>(k.adjustment));
        }
    }
    return b;
}

struct Font : DefineFontTagModifier {
    Font(const Bytes& body, uint16_t code, uint32_t version = 7)
    {
        // The tag code and version are set before parsing because the parse reads the version.
        SetBuffer(body.data(), static_cast<uint32_t>(body.size()), false);
        m_tagCode = code;
        m_fontVersion = version;
        parsed = ParseDefineFont(code == 48 ? 2 : 3);
    }
    bool parsed = false;
};

TEST(FontRecords, AdvancesAndKerning)
{
    // Code 75 is DefineFont3, whose advances are divided by 20.
    Font font3(FontBody({0x84, {0x41, 0x42}, {20480, 300}, {}}), 75);
    ASSERT_TRUE(font3.parsed);
    EXPECT_EQ(font3.m_fontId, 3);
    EXPECT_EQ(font3.GetAdvance(0x41, 0), 1024);
    EXPECT_EQ(font3.GetAdvance(0x42, 0), 15);

    Font font2(FontBody({0x84, {'A', 'V'}, {600, 580}, {{'A', 'V', -40}}}), 48);
    ASSERT_TRUE(font2.parsed);
    struct Case {
        uint16_t code, next;
        int advance;
    } cases[] = {{'A', 0, 600}, {'A', 'V', 560}, {'V', 'A', 580}, {'Z', 0, 0}, {'Z', 'V', 0}};
    for (const Case& c : cases)
        EXPECT_EQ(font2.GetAdvance(c.code, c.next), c.advance) << c.code << " " << c.next;
    EXPECT_EQ(font2.GetKerning('A', 'V'), -40);

    Font narrow(FontBody({0x80 | 0x08, {'a', 'b'}, {10, 20}, {}}), 48);  // 8-bit codes, wide offsets
    ASSERT_TRUE(narrow.parsed);
    EXPECT_EQ(narrow.GetAdvance('b', 0), 20);

    // Version 6 skips the kerning table, so 'A' before 'V' keeps 600.
    Font v6(FontBody({0x84, {'A', 'V'}, {600, 580}, {{'A', 'V', -40}}}), 48, 6);
    ASSERT_TRUE(v6.parsed);
    EXPECT_EQ(v6.GetAdvance('A', 'V'), 600);
    EXPECT_TRUE(v6.m_kerningTable.empty());

    // Without layout the default font answers, and it has none here.
    Font plain(FontBody({0x04, {'A'}, {}, {}}), 48);
    ASSERT_TRUE(plain.parsed);
    EXPECT_EQ(plain.m_codeTable.size(), 1u);
    EXPECT_EQ(plain.GetAdvance('A', 0), 0);
}

TEST(FontRecords, DamagedFontsFailEmpty)
{
    const Bytes good = FontBody({0x84, {'A', 'B', 'C'}, {1, 2, 3}, {{'A', 'B', 5}}});
    // Byte positions: the glyph count follows the 7 bytes of id, flags, language and name; the
    // fourth offset is the code-table offset.
    const size_t glyphCount = 7, firstOffset = 9, codeOffset = 9 + 3 * 2;
    struct Case {
        const char* name;
        size_t at;
        uint16_t value;
    } cases[] = {
        {"glyph count beyond the body", glyphCount, 0xFFFF},
        {"glyph count past the offset table", glyphCount, 40},
        {"glyph offset beyond the body", firstOffset, 0x7000},
        {"code table offset beyond the body", codeOffset, 0x7000},
        {"code table offset at the end", codeOffset, static_cast<uint16_t>(good.size() - 9 - 2)},
    };
    for (const Case& c : cases) {
        Bytes bad = good;
        bad[c.at] = static_cast<uint8_t>(c.value);
        bad[c.at + 1] = static_cast<uint8_t>(c.value >> 8);
        Font f(bad, 48);
        EXPECT_FALSE(f.parsed) << c.name;
        EXPECT_TRUE(f.m_codeTable.empty()) << c.name;
        EXPECT_TRUE(f.m_kerningTable.empty()) << c.name;
        EXPECT_FALSE(f.m_hasLayout) << c.name;
    }
    // Every prefix at least eleven bytes short of the whole body is rejected.
    for (size_t cut = 0; cut + 10 < good.size(); ++cut) {
        Font f(Bytes(good.begin(), good.begin() + long(cut)), 48);
        EXPECT_FALSE(f.parsed) << "cut at " << cut;
    }
    // A kerning table that does not fit stays zeroed.
    Bytes shortKerning = good;
    // Two bytes short: the single kerning entry needs six bytes and only four remain.
    shortKerning.resize(shortKerning.size() - 2);
    Font f(shortKerning, 48);
    ASSERT_TRUE(f.parsed);
    ASSERT_EQ(f.m_kerningTable.size(), 1u);
    EXPECT_EQ(f.m_kerningTable[0].code1, 0);
}

TEST(FontRecords, LoadFontReadsPlainAndCompressedMoviesOnly)
{
    vex::test::ScratchDir dir;
    const Bytes body = FontBody({0x84, {'x', 'y'}, {5, 6}, {}}, 12);
    // A three-byte record of another code comes ahead of the font, so the walk must step over it.
    Bytes tags = vex::test::TagRecord(9, Bytes{0, 0, 0});
    vex::test::AppendTag(tags, 75, body);
    // End record.
    tags.push_back(0);
    tags.push_back(0);
    for (bool compressed : {false, true}) {
        // Movie version 8 is what m_fontVersion must report.
        const Bytes movie = vex::test::MovieFile(tags, 8, Bytes{0}, 0x0C00, 1, compressed);
        const std::string path = dir.file(compressed ? "c.swf" : "f.swf");
        WriteFileAtomic(path, movie.data(), movie.size());
        DefineFontTagModifier font;
        ASSERT_TRUE(font.LoadFont(path)) << compressed;
        EXPECT_EQ(font.m_tagCode, 75);
        EXPECT_EQ(font.m_fontId, 12);
        EXPECT_EQ(font.m_fontVersion, 8u);
        EXPECT_EQ(font.m_codeTable.size(), 2u);
    }
    // A movie whose records hold no font, a file that is not a movie, and a path that does not
    // exist must all fail with empty tables.
    Bytes noFont = vex::test::MovieFile(Bytes{0x43, 0, 0, 0, 0, 0, 0}, 8, Bytes{0}, 0x0C00, 1);
    WriteFileAtomic(dir.file("none.swf"), noFont.data(), noFont.size());
    Bytes text(40, 'a');
    WriteFileAtomic(dir.file("text.swf"), text.data(), text.size());
    for (const char* name : {"none.swf", "text.swf", "missing.swf"}) {
        DefineFontTagModifier font;
        EXPECT_FALSE(font.LoadFont(dir.file(name))) << name;
        EXPECT_TRUE(font.m_codeTable.empty()) << name;
    }
    DefineFontTagModifier fromMemory;
    ASSERT_TRUE(fromMemory.LoadFontFromMemory(tags.data(), static_cast<uint32_t>(tags.size())));
    EXPECT_EQ(fromMemory.m_fontId, 12);
    // Eight bytes cut the font record short.
    EXPECT_FALSE(fromMemory.LoadFontFromMemory(tags.data(), 8));
}

TEST(FontRecords, CompositeFontListCounts)
{
    // The list is shared process-wide; the test relies on it being empty at the start and empties
    // it again at the end.
    EXPECT_EQ(DefineFontTagModifier::AddCompositeFontToList(std::make_unique<DefineFontTagModifier>()), 1);
    EXPECT_EQ(DefineFontTagModifier::AddCompositeFontToList(std::make_unique<DefineFontTagModifier>()), 2);
    EXPECT_EQ(DefineFontTagModifier::GetCompositeReplaceFontList().size(), 2u);
    DefineFontTagModifier::ReleaseCompositeFontList();
    EXPECT_EQ(DefineFontTagModifier::CompositeReplaceFontCount(), 0);
}

std::vector<std::string> FontMovies()
{
    std::vector<std::string> out;
    const std::string root = vex::test::FixturesDir();
    for (const char* group : {"corpus/fonts", "corpus/avm2"}) {
        const std::string dir = root + "/" + group;
        DIR* d = opendir(dir.c_str());
        if (!d)
            continue;
        while (dirent* e = readdir(d)) {
            const std::string name = e->d_name;
            // Takes every movie from the fonts group, but only font- or edittext-named ones from
            // the avm2 group.
            const bool wanted = std::string(group) == "corpus/fonts" || name.rfind("font", 0) == 0 ||
                                name.rfind("edittext", 0) == 0;
            if (wanted && name[0] != '.' && PathFileExists(dir + "/" + name + "/test.swf"))
                out.push_back(dir + "/" + name + "/test.swf");
        }
        closedir(d);
    }
    // Fonts with kerning tables, and fonts without glyphs that end after their count.
    for (const char* extra : {"corpus/timeline/frame_script_cleanup3", "corpus/avm2/textfield_input_events",
                              "corpus/visual/cache_as_bitmap/edittext_scroll",
                              "corpus/avm2/movieclip_super_is_symbol"})
        if (PathFileExists(root + "/" + extra + "/test.swf"))
            out.push_back(root + "/" + extra + "/test.swf");
    return out;
}

// Glyph counts, codes and kerning counts of the fixture fonts as an
// independent reader sees them.
TEST(FontRecords, FixtureFontsMatchAnIndependentReader)
{
    VEX_REQUIRE_FIXTURES();
    const std::vector<std::string> movies = FontMovies();
    ASSERT_FALSE(movies.empty());
    vex::test::ScratchDir dir;
    // The external reader lists the same fonts independently for comparison.
    std::vector<std::string> args{"/usr/bin/python3", vex::test::SourceDir() + "VAVIza/SWFReplace/font_records.py"};
    args.insert(args.end(), movies.begin(), movies.end());
    const std::string listing = dir.file("fonts.txt");
    ASSERT_TRUE(vex::test::RunTool(args, listing));
    std::ifstream in(listing);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);

    std::vector<std::string> mine;
    for (const std::string& path : movies) {
        const Bytes m = vex::test::UncompressedMovie(vex::test::ReadFile(path));
        for (const auto& t : vex::test::WalkTags(m, vex::test::FirstTagOffset(m)).tags) {
            if (t.code != 48 && t.code != 75)
                continue;
            Font f(Bytes(m.begin() + long(t.body), m.begin() + long(t.End())), t.code);
            std::ostringstream line;
            // Each font record gives one line: its offset, then either "bad" or "ok" with glyph
            // count, kerning count and codes.
            line << "font " << t.offset;
            if (!f.parsed) {
                line << " bad";
            } else {
                line << " ok " << f.m_codeTable.size() << " " << f.m_kerningTable.size() << " ";
                for (size_t i = 0; i < f.m_codeTable.size(); ++i)
                    line << (i ? " " : "") << f.m_codeTable[i].code;
            }
            mine.push_back(line.str());
        }
    }
    // The fixture set must hold at least ten font records for the comparison to mean anything.
    EXPECT_GE(mine.size(), 10u);
    EXPECT_EQ(mine, lines);
}

}  // namespace
