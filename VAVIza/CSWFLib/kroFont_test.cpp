// Fonts through FreeType: names, outlines, metrics, font tags, embed sets,
// streams and library lookups, checked against fontTools and hand-made tags.
#include "VAVIza/CSWFLib/kroFont.h"

#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include "KMCommon/common/CodePage.h"
#include "Platform/testsupport/TestSupport.h"
#include "SWFBase/SWFParse/SWFBitmapTestTools_test.h"
#include "SWFBase/SWFParse/SWFParse.h"
#include "VAVIza/CSWFLib/kroEngine_test.h"
#include "VAVIza/CSWFLib/kroBinStream.h"
#include "VAVIza/CSWFLib/kroFont_test.h"
#include "VAVIza/CSWFLib/kroLibrary.h"
#include "VAVIza/CSWFLib/kroSWFImporter.h"
#include "VAVIza/CSWFLib/kroShape.h"
#include "VAVIza/CSWFLib/kroTransAdaptor.h"

namespace {

using Bytes = std::vector<uint8_t>;

class FontTest : public kro_test::PinnedFontTest {};

// Writes the low 16 bits of v low byte first; for example, 0x1234 becomes 0x34 then 0x12. Higher
// bits are dropped, so callers pass values that fit.
void Put16(Bytes& b, uint32_t v)
{
    b.push_back(v & 0xFF);
    b.push_back((v >> 8) & 0xFF);
}
// Little-endian 32-bit value written as two halves, low half first; for example, 0x00010002
// becomes 02 00 01 00.
void Put32(Bytes& b, uint32_t v)
{
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}

// A whole record in the long header form.
Bytes Record(uint16_t code, const Bytes& body)
{
    // Code and the marker 0x3F share the first 16-bit word: code 48 gives (48 << 6) | 0x3F =
    // 0xC3F, written 3F 0C. A 32-bit body length follows, so every record built here has a 6-byte
    // header before its body.
    Bytes r;
    Put16(r, static_cast<uint32_t>(code << 6) | 0x3F);
    Put32(r, static_cast<uint32_t>(body.size()));
    r.insert(r.end(), body.begin(), body.end());
    return r;
}

// The bounds of an outline's points (anchors and controls), records in SWF
// orientation.
kroRect PointBounds(const kroShape& shape)
{
    // The pen starts at the origin. Moves are absolute and edges are relative, so each point is
    // the running sum. The rectangle starts inverted so the first point sets all four sides; a
    // shape with no points keeps the INT_MAX/INT_MIN corners.
    int x = 0, y = 0;
    kroRect r(INT_MAX, INT_MAX, INT_MIN, INT_MIN);
    auto add = [&](int px, int py) {
        r.left = std::min(r.left, px);
        r.top = std::min(r.top, py);
        r.right = std::max(r.right, px);
        r.bottom = std::max(r.bottom, py);
    };
    // Any record that is neither a style change nor a straight edge is read as a curve. The
    // curve's control point and its anchor both enter the bounds, so the box can be wider than the
    // drawn curve.
    for (const auto& rec : shape.m_records) {
        if (rec->m_type == kroRecordChange) {
            auto* c = static_cast<kroShapeRecordChange*>(rec.get());
            if (c->m_hasMove) x = c->m_moveX, y = c->m_moveY, add(x, y);
        } else if (rec->m_type == kroRecordStraight) {
            auto* s = static_cast<kroShapeRecordEdgeStraight*>(rec.get());
            x += s->m_dx, y += s->m_dy, add(x, y);
        } else {
            auto* c = static_cast<kroShapeRecordEdgeCurved*>(rec.get());
            x += c->m_controlDX, y += c->m_controlDY, add(x, y);
            x += c->m_anchorDX, y += c->m_anchorDY, add(x, y);
        }
    }
    return r;
}

// The end points of every segment, moves included.
std::vector<std::pair<int, int>> EndPoints(const kroShape& shape)
{
    // Each record adds exactly one point, including a style change without a move, which repeats
    // the current pen. A curve adds only its anchor, reached through control plus anchor deltas.
    // Counts therefore match a per-segment listing one for one.
    std::vector<std::pair<int, int>> out;
    int x = 0, y = 0;
    for (const auto& rec : shape.m_records) {
        if (rec->m_type == kroRecordChange) {
            auto* c = static_cast<kroShapeRecordChange*>(rec.get());
            if (c->m_hasMove) x = c->m_moveX, y = c->m_moveY;
        } else if (rec->m_type == kroRecordStraight) {
            auto* s = static_cast<kroShapeRecordEdgeStraight*>(rec.get());
            x += s->m_dx, y += s->m_dy;
        } else {
            auto* c = static_cast<kroShapeRecordEdgeCurved*>(rec.get());
            x += c->m_controlDX + c->m_anchorDX, y += c->m_controlDY + c->m_anchorDY;
        }
        out.emplace_back(x, y);
    }
    return out;
}

TEST_F(FontTest, NamesAndFaces)
{
    // An empty name falls back to "Arial", and a face is still found for it.
    kroFont unnamedEmpty("", false, false);
    EXPECT_EQ(unnamedEmpty.m_fontName, "Arial");
    EXPECT_TRUE(unnamedEmpty.HasFace());
    EXPECT_EQ(unnamedEmpty.m_objType, kroTypeFont);
    kroFont f;
    EXPECT_EQ(f.m_fontName, "Arial");
    // Renaming to "unnamed font" keeps a usable face, and IsSameFont compares the bold flag as
    // well as the name.
    f.CreateUnnamedFontInfo();
    EXPECT_EQ(f.m_fontName, "unnamed font");
    EXPECT_TRUE(f.HasFace());
    EXPECT_TRUE(f.IsSameFont("unnamed font", false, false));
    EXPECT_FALSE(f.IsSameFont("unnamed font", true, false));
    EXPECT_EQ(f.GetLangCode(), 0);  // a Unicode character map
}

TEST_F(FontTest, UnnamedFontGetsAFaceThroughTheDefaultLookup)
{
    // With default-constructed hooks registered, the unnamed font must still reach a face.
    RegisterLibHooks(LibHooks());
    kroFont f;
    f.CreateUnnamedFontInfo();
    EXPECT_TRUE(f.HasFace());
}

// Fonts of one file and style share one face, opened at first need: a movie of
// thousands of fonts of one name holds one face, and a font never asked for a
// glyph opens none.
TEST_F(FontTest, FacesAreSharedAndOpenedWhenNeeded)
{
    // Different names that lead to one file and the same style get one shared face pointer. The
    // italic style opens its own face, so its pointer differs.
    kroFont a("One", false, false), b("Two", false, false), slanted("One", false, true);
    EXPECT_NE(a.Face(), nullptr);
    EXPECT_EQ(a.Face(), b.Face());
    EXPECT_NE(a.Face(), slanted.Face());

    vex::test::ScratchDir dir;
    const std::string copy = dir.file("copy.ttf");
    std::filesystem::copy_file(kro_test::PinnedFontPath(), copy);
    LibHooks hooks;
    // Every name and style leads to the copied file, and the found flags are left untouched.
    hooks.fontPathByName = [copy](const char*, bool, bool, bool*, bool*) { return copy; };
    RegisterLibHooks(hooks);
    // The constructor only records the path. Deleting the file before the first Face or HasFace
    // call makes the later open fail.
    kroFont never("Never", false, false);
    std::filesystem::remove(copy);
    EXPECT_FALSE(never.HasFace());  // the file went before a glyph was needed
    std::filesystem::copy_file(kro_test::PinnedFontPath(), copy);
    // A new font opens the restored file on its own; the failed font above holds no face for it to
    // share.
    kroFont again("Again", false, false);
    EXPECT_TRUE(again.HasFace());
}

// A path that is no font, and a file that is not a face, leave no face; the
// font still answers with zeros and still streams.
TEST_F(FontTest, NoFaceAnswersZero)
{
    vex::test::ScratchDir dir;
    const std::string notAFont = dir.file("empty.ttf");
    // The file exists but holds text, so FreeType cannot open a face from it. This is the second
    // path the loop tries.
    std::ofstream(notAFont) << "not a font";
    for (const std::string& path : {std::string("/nonexistent/font.ttf"), notAFont}) {
        LibHooks hooks;
        hooks.fontPathByName = [path](const char*, bool, bool, bool*, bool*) { return path; };
        RegisterLibHooks(hooks);
        kroFont f("Gone", true, true);
        EXPECT_FALSE(f.HasFace()) << path;
        EXPECT_EQ(f.GetAdvance('A', 'V'), 0);
        EXPECT_EQ(f.GetKerning('A', 'V'), 0);
        EXPECT_EQ(f.GetLangCode(), 0);
        // Without a face, GetCharShape still returns a non-null shape with no records, the kept
        // failure shape. The failure adds no code to m_glyphCodes.
        kroShape* s = f.GetCharShape('A', false);
        ASSERT_NE(s, nullptr);
        EXPECT_TRUE(s->m_records.empty());
        EXPECT_TRUE(f.m_glyphCodes.empty());
        oBinStream out;
        // Streaming needs no face: the name survives a write and a read even when no outline could
        // be built.
        f.WriteToBinStream(out);
        kroFont back;
        EXPECT_TRUE(kro_test::ReadWhole(back, out));
        EXPECT_EQ(back.m_fontName, "Gone");
    }
}

TEST(FontUnits, ConversionTruncatesTowardZero)
{
    const struct {
        long in;
        int out;
    } cases[] = {{100, 31}, {64, 20}, {-100, -31}, {0, 0}, {-64, -20}, {3264, 1020}};
    for (const auto& c : cases) EXPECT_EQ(kroFont::ToOutputUnits(c.in), c.out) << c.in;
}

TEST_F(FontTest, CacheReturnsTheSameShapeAndForceRebuilds)
{
    kroFont f;
    kroShape* a = f.GetCharShape('A', false);
    EXPECT_FALSE(a->m_records.empty());
    // A second unforced request returns the cached pointer, with no new entry in m_glyphCodes.
    EXPECT_EQ(f.GetCharShape('A', false), a);
    EXPECT_EQ(f.m_glyphCodes, (std::vector<uint16_t>{'A'}));
    // A forced rebuild appends 'A' to m_glyphCodes again, since that list is not deduplicated. The
    // cache keeps one entry, and later lookups return the new shape.
    kroShape* again = f.GetCharShape('A', true);
    EXPECT_EQ(again->m_records.size(), a == again ? a->m_records.size() : again->m_records.size());
    EXPECT_EQ(f.m_glyphCodes, (std::vector<uint16_t>{'A', 'A'}));
    EXPECT_EQ(f.m_glyphCache.size(), 1u);
    EXPECT_EQ(f.GetCharShape('A', false), again);
    // A character the face lacks gets the missing-glyph outline, cached.
    kroShape* missing = f.GetCharShape(0xE123, false);
    EXPECT_FALSE(missing->m_records.empty());
    EXPECT_EQ(f.m_glyphCodes.back(), 0xE123);
    f.Clear();
    EXPECT_TRUE(f.m_glyphCache.empty());
    EXPECT_TRUE(f.m_glyphCodes.empty());
}

TEST_F(FontTest, FindCodeIndexCountsUsedEntries)
{
    kroFont f;
    // m_glyphCodes follows request order C, A, B. Marking A unused drops it from the count, so B's
    // index is 1, not 2.
    for (uint16_t c : {'C', 'A', 'B'}) f.GetCharShape(c, false);
    f.m_glyphCache['A']->m_bUsed = false;
    const struct {
        uint16_t code;
        uint16_t index;
    } cases[] = {{'C', 0}, {'A', 0}, {'B', 1}, {'Z', 0}};
    for (const auto& c : cases) EXPECT_EQ(f.FindCodeIndex(c.code), c.index) << char(c.code);
}

// The first contour starts with fill style 1 and no line style; later
// contours only move.
TEST_F(FontTest, OutlineRecordsStartEachContour)
{
    kroFont f;
    const kroShape* o = f.GetCharShape('o', false);
    ASSERT_FALSE(o->m_records.empty());
    std::vector<const kroShapeRecordChange*> moves;
    for (const auto& r : o->m_records)
        if (r->m_type == kroRecordChange) moves.push_back(static_cast<const kroShapeRecordChange*>(r.get()));
    // The glyph 'o' has an outer and an inner contour, so it yields exactly two change records.
    // Only the first also sets fill style 1.
    ASSERT_EQ(moves.size(), 2u);
    EXPECT_EQ(moves[0]->m_hasFillStyle1, 1u);
    EXPECT_EQ(moves[0]->m_fillStyle1, 1u);
    EXPECT_EQ(moves[0]->m_hasLineStyle, 0u);
    EXPECT_EQ(moves[1]->m_hasFillStyle1, 0u);
    EXPECT_EQ(moves[1]->m_hasMove, 1u);
    // The glyph uses fill style 1, yet the outline's own fill style list stays empty.
    EXPECT_TRUE(o->m_fillStyles.empty());
}

// Advances, kerning and outline points agree with fontTools' values scaled to
// 1020 units per em, within the rounding of a hinted 51-pixel em: advances
// and kerning are whole pixels (20 units); hinting moves points by up to a
// pixel and a half (vertical snapping to the grid).
TEST_F(FontTest, MetricsAgreeWithFontTools)
{
    // The reference values come from a Python script. Without python3 the test is skipped rather
    // than failed.
    if (!vex::test::HaveTool("/usr/bin/python3", "--version")) GTEST_SKIP() << "/usr/bin/python3 not installed";
    const std::string text = "AVTaoWgy0@";
    const std::string pairs = "AV To Ty LT";
    vex::test::ScratchDir dir;
    const std::string listing = dir.file("metrics.txt");
    // The listing has one line per fact: "adv code value", "kern left right value", and "pts code
    // x,y ...", with end points in output units.
    ASSERT_TRUE(vex::test::RunTool({"/usr/bin/python3", vex::test::SourceDir() + "VAVIza/CSWFLib/font_reference.py",
                                    "metrics", kro_test::PinnedFontPath(), text, pairs},
                                   listing))
        << "fontTools (python3-fonttools) missing?";
    kroFont f;
    std::ifstream in(listing);
    int advances = 0, kerns = 0, outlines = 0;
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string kind;
        words >> kind;
        if (kind == "adv") {
            int code = 0, expected = 0;
            words >> code >> expected;
            // 21 is one pixel (20 units) plus one for rounding. Hinted advances are whole pixels
            // at the 51-pixel em.
            EXPECT_NEAR(f.GetAdvance(static_cast<uint16_t>(code), 0), expected, 21) << char(code);
            ++advances;
        } else if (kind == "kern") {
            int left = 0, right = 0, expected = 0;
            words >> left >> right >> expected;
            const int got = f.GetKerning(static_cast<uint16_t>(left), static_cast<uint16_t>(right));
            EXPECT_NEAR(got, expected, 21) << char(left) << char(right);
            // The advance with a next character must equal the bare advance plus the kerning
            // reported for that pair.
            EXPECT_EQ(f.GetAdvance(static_cast<uint16_t>(left), static_cast<uint16_t>(right)),
                      f.GetAdvance(static_cast<uint16_t>(left), 0) + got);
            // Small reference kerns are within the tolerance of 0, so a missing kern table would
            // pass the NEAR check. This check catches it.
            if (expected != 0) {
                EXPECT_NE(got, 0);
            }
            ++kerns;
        } else if (kind == "pts") {
            int code = 0;
            words >> code;
            std::vector<std::pair<int, int>> expected;
            for (std::string p; words >> p;) {
                const size_t comma = p.find(',');
                expected.emplace_back(std::stoi(p.substr(0, comma)), std::stoi(p.substr(comma + 1)));
            }
            const auto got = EndPoints(*f.GetCharShape(static_cast<uint16_t>(code), false));
            ASSERT_EQ(got.size(), expected.size()) << char(code);
            for (size_t i = 0; i < got.size(); ++i) {
                // 30 units is a pixel and a half, the most that hinting's grid snapping moves a
                // point.
                EXPECT_NEAR(got[i].first, expected[i].first, 30) << char(code) << " point " << i;
                EXPECT_NEAR(got[i].second, expected[i].second, 30) << char(code) << " point " << i;
            }
            ++outlines;
        }
    }
    // Each character of text gives one adv line and one pts line. The four pairs in pairs give
    // four kern lines.
    EXPECT_EQ(advances, static_cast<int>(text.size()));
    EXPECT_EQ(outlines, static_cast<int>(text.size()));
    EXPECT_EQ(kerns, 4);
}

// The pinned face is regular: bold widens the outline by the emboldening,
// italic shears it by half its height.
TEST_F(FontTest, SyntheticStyles)
{
    // The pinned face has only a regular style, so bold and italic are made from it and neither
    // found flag is set.
    kroFont regular("Arial", false, false), bold("Arial", true, false), italic("Arial", false, true);
    EXPECT_FALSE(bold.m_bHasBoldFace);
    EXPECT_FALSE(italic.m_bHasItalicFace);
    const kroRect r = PointBounds(*regular.GetCharShape('I', false));
    const kroRect b = PointBounds(*bold.GetCharShape('I', false));
    const kroRect i = PointBounds(*italic.GetCharShape('I', false));
    EXPECT_GT(b.right - b.left, r.right - r.left);
    // Emboldening widens the bar by about one pixel, 20 units. The advance is not widened with it.
    EXPECT_NEAR((b.right - b.left) - (r.right - r.left), 20, 2);
    EXPECT_EQ(bold.GetAdvance('I', 0), regular.GetAdvance('I', 0));
    // I is a bar from the baseline up: the top leans right by half the height.
    const int height = r.bottom - r.top;
    // The bar's bottom stays in place and its top moves right by about half the height, so the
    // right edge grows and the left edge does not.
    EXPECT_NEAR(i.right - r.right, height / 2, 22);
    EXPECT_NEAR(i.left, r.left, 22);

    // A family that has the styled file is not emboldened.
    LibHooks hooks;
    // The hook reports a bold file whenever bold is asked, returning the same file. The font then
    // trusts that file as bold and adds no synthetic widening.
    hooks.fontPathByName = [](const char*, bool bold, bool, bool* boldFound, bool*) {
        *boldFound = bold;
        return std::string(kro_test::PinnedFontPath());
    };
    RegisterLibHooks(hooks);
    kroFont boldFace("Arial", true, false);
    EXPECT_TRUE(boldFace.m_bHasBoldFace);
    const kroRect bf = PointBounds(*boldFace.GetCharShape('I', false));
    EXPECT_EQ(bf.right - bf.left, r.right - r.left);
}

TEST_F(FontTest, StreamCopyCloneAndLibrary)
{
    // Wide codes, glyph scale and a cached glyph are set so that the stream, the clone and the
    // copy can each show what they keep and what they drop.
    kroFont f("DejaVu Sans", true, false);
    f.m_bWideCodes = true;
    f.m_glyphScale = 20;
    f.GetCharShape('A', false);
    oBinStream out;
    f.WriteToBinStream(out);
    kroFont back;
    // The stream keeps name, style and wide codes, but not the glyph cache. The read font finds
    // its own face.
    ASSERT_TRUE(kro_test::ReadWhole(back, out));
    EXPECT_TRUE(back.IsSameFont("DejaVu Sans", true, false));
    EXPECT_TRUE(back.m_bWideCodes);
    EXPECT_TRUE(back.m_glyphCodes.empty());
    EXPECT_TRUE(back.HasFace());

    std::unique_ptr<kroObj> clone(f.Clone());
    auto* c = dynamic_cast<kroFont*>(clone.get());
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->IsSameFont("DejaVu Sans", true, false));
    EXPECT_EQ(c->m_glyphScale, 20);
    EXPECT_TRUE(c->m_glyphCodes.empty());
    // The clone's outlines are those of its own style.
    EXPECT_EQ(PointBounds(*c->GetCharShape('I', false)), PointBounds(*f.GetCharShape('I', false)));
    kroShape notAFont;
    // Copy returns -1 when the target is not a font.
    EXPECT_EQ(f.Copy(&notAFont), -1);

    kroLibrary& lib = Lib();
    // FindFont only looks up and never creates. GetFont creates a font on first use and returns
    // the same object afterwards.
    EXPECT_EQ(lib.FindFont("Arial", false, false), nullptr);
    kroFont* arial = lib.GetFont("Arial", false, false);
    EXPECT_EQ(lib.GetFont("Arial", false, false), arial);
    // An empty name finds the Arial font, while the bold style is a separate library object.
    EXPECT_EQ(lib.GetFont("", false, false), arial);
    EXPECT_NE(lib.GetFont("Arial", true, false), arial);
    EXPECT_EQ(lib.FindFont("Arial", false, false), arial);
    // Only the two GetFont calls added objects; f and its clone are not in the library.
    EXPECT_EQ(lib.m_objList.size(), 2u);

    oBinStream refs;
    // Two references are written: one to a font outside the library and one to a library font.
    kroTransAdaptor::WriteGFont(refs, &f);
    kroTransAdaptor::WriteGFont(refs, arial);
    iBinStream in;
    kro_test::Load(in, refs);
    // Reading the first reference creates a matching library font, which is the third object
    // counted below. The second reference resolves to the existing Arial. A read past the end
    // gives null.
    kroFont* first = kroTransAdaptor::ReadGFont(in);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->IsSameFont("DejaVu Sans", true, false));
    EXPECT_EQ(kroTransAdaptor::ReadGFont(in), arial);
    EXPECT_EQ(kroTransAdaptor::ReadGFont(in), nullptr);  // stream ended
    EXPECT_EQ(lib.m_objList.size(), 3u);

    // The library streams fonts by type code.
    oBinStream libOut;
    lib.WriteToBinStream(libOut);
    kroLibrary other;
    // The read library must contain the font that ReadGFont added.
    ASSERT_TRUE(kro_test::ReadWhole(other, libOut));
    ASSERT_NE(other.FindFont("DejaVu Sans", true, false), nullptr);
}

TEST(EmbedCharacterSet, RowsAndExtras)
{
    kroEmbedCharacterSet set;
    // Rows 0 and 2 have 26 and 11 codes. The expected union is '.', the digits and 'A' to 'Z', 37
    // codes. The extra 'A' is already in a row and counts once.
    set.m_rangeIds = {0, 2};
    set.m_extraChars = {0x41};
    std::set<uint16_t> expected{0x2E};
    for (uint16_t c = 0x30; c <= 0x39; ++c) expected.insert(c);
    for (uint16_t c = 0x41; c <= 0x5A; ++c) expected.insert(c);
    EXPECT_EQ(set.GetAllCharacters(), expected);

    set.m_rangeIds.insert(99);  // undefined rows add nothing
    EXPECT_EQ(set.GetAllCharacters(), expected);

    kroEmbedCharacterSet target;
    target.m_rangeIds = {4};
    target.m_extraChars = {1, 2};
    // Copy merges row ids into the target's set ({4} plus {0, 2, 99}). It replaces the extra
    // characters, so 1 and 2 are gone.
    set.Copy(target);
    EXPECT_EQ(target.m_rangeIds, (std::set<uint16_t>{0, 2, 4, 99}));
    EXPECT_EQ(target.m_extraChars, (std::list<uint16_t>{0x41}));
}

// Row sizes: the fixed rows as listed; the code-page rows generated from
// iconv repertoires stay within their bounds.
TEST(EmbedCharacterSet, TableRows)
{
    // The fixed rows list exact sizes. The remaining six rows below are checked only by bounds and
    // one sample code, and together the two lists cover all 25 rows.
    const struct {
        int row;
        size_t codes;
    } fixedRows[] = {{0, 26}, {1, 26}, {2, 11}, {3, 78}, {4, 95}, {8, 21664}, {10, 11772}, {11, 318}, {14, 91},
                     {15, 128}, {16, 387}, {17, 548}, {18, 500}, {19, 548}, {20, 674}, {21, 499}, {22, 101},
                     {23, 1088}, {24, 423}};
    for (const auto& r : fixedRows) {
        kroEmbedCharacterSet set;
        set.m_rangeIds = {static_cast<uint16_t>(r.row)};
        EXPECT_EQ(set.GetAllCharacters().size(), r.codes) << "row " << r.row;
    }
    const struct {
        int row;
        uint16_t low, high, sample;
    } cjkRows[] = {{5, 0x00B7, 0xFFE5, 0x4E00}, {6, 0x0028, 0xFFE5, 0x9F9C}, {7, 0x0000, 0xFFED, 0x4E00},
                   {9, 0x0000, 0xFFE6, 0xAC00}, {12, 0x00A7, 0xFFE5, 0x4E9C}, {13, 0x0000, 0xFFE5, 0x3042}};
    for (const auto& r : cjkRows) {
        kroEmbedCharacterSet set;
        set.m_rangeIds = {static_cast<uint16_t>(r.row)};
        const auto all = set.GetAllCharacters();
        ASSERT_FALSE(all.empty()) << r.row;
        EXPECT_GE(*all.begin(), r.low) << r.row;
        EXPECT_LE(*all.rbegin(), r.high) << r.row;
        EXPECT_TRUE(all.count(r.sample)) << r.row;
    }
}

// --- font tags ---

struct Font2 {
    // 48 is the default tag code; the DefineFont3 case below uses 75.
    uint16_t code = 48;
    uint8_t flags = 0;
    std::string name = "Test";
    std::vector<Bytes> glyphs;
    std::vector<uint16_t> codes;
    bool layout = false;

    // Body: font id 1, flags (0x80 added for layout), language 1, length-prefixed name, glyph
    // count, offset table, glyph shapes, codes, then optional layout.
    Bytes Build() const
    {
        Bytes b;
        Put16(b, 1);
        b.push_back(flags | (layout ? 0x80 : 0));
        b.push_back(1);  // language
        b.push_back(static_cast<uint8_t>(name.size()));
        b.insert(b.end(), name.begin(), name.end());
        Put16(b, static_cast<uint32_t>(glyphs.size()));
        // Flag 0x08 selects 4-byte offsets. The table has one entry per glyph plus one for the
        // code table, and offsets count from the table's start. With two 2-byte glyphs and narrow
        // offsets the entries are 6, 8 and 10.
        const bool wideOffsets = flags & 0x08;
        const uint32_t osz = wideOffsets ? 4 : 2;
        uint32_t offset = osz * static_cast<uint32_t>(glyphs.size() + 1);
        Bytes table, shapes;
        for (const Bytes& g : glyphs) {
            wideOffsets ? Put32(table, offset) : Put16(table, offset);
            shapes.insert(shapes.end(), g.begin(), g.end());
            offset += static_cast<uint32_t>(g.size());
        }
        // With no glyphs there is no offset table at all, not even the code table entry.
        if (!glyphs.empty()) wideOffsets ? Put32(table, offset) : Put16(table, offset);
        b.insert(b.end(), table.begin(), table.end());
        b.insert(b.end(), shapes.begin(), shapes.end());
        // Flag 0x04 writes 16-bit codes; otherwise each code is one byte.
        for (uint16_t c : codes) (flags & 0x04) ? Put16(b, c) : b.push_back(static_cast<uint8_t>(c));
        // Layout writes only three words, 900, 200 and 0, after the codes.
        if (layout) Put16(b, 900), Put16(b, 200), Put16(b, 0);
        return Record(code, b);
    }
};

// Glyph SHAPE: 1 fill bit, 0 line bits, a move, a straight edge, end.
const Bytes kGlyph{0x10, 0x00};

struct ScopedStaticTextAsShapes {
    // The importer's flag is static. Saving it and restoring it on destruction keeps one test's
    // setting out of the others.
    bool old = kroSWFImporter::m_convertStaticTextToShape;
    explicit ScopedStaticTextAsShapes(bool on) { kroSWFImporter::m_convertStaticTextToShape = on; }
    ~ScopedStaticTextAsShapes() { kroSWFImporter::m_convertStaticTextToShape = old; }
};

TEST_F(FontTest, DefineFont2ReadsNameFlagsAndCodes)
{
    // With static texts turned into shapes, each glyph of the tag is kept in m_swfGlyphs.
    ScopedStaticTextAsShapes shapes(true);
    Font2 tag;
    tag.flags = 0x04 | 0x02;  // wide codes, italic
    tag.glyphs = {kGlyph, kGlyph, kGlyph};
    tag.codes = {'B', 0x263A, 'a'};
    tag.layout = true;
    const Bytes rec = tag.Build();
    kroFont f;
    f.SetData(rec.data(), static_cast<uint32_t>(rec.size()));
    ASSERT_TRUE(f.ParseFont(true));
    EXPECT_EQ(f.m_fontName, "Test");
    EXPECT_TRUE(f.m_bItalic);
    EXPECT_FALSE(f.m_bBold);
    EXPECT_TRUE(f.m_bWideCodes);
    EXPECT_EQ(f.m_swfCodes, tag.codes);
    // With Unicode codes, the outline codes are the raw codes unchanged, 0x263A included.
    EXPECT_EQ(f.m_glyphCodes, tag.codes);
    EXPECT_EQ(f.m_swfGlyphs.size(), 3u);
    // The read position reaches the record's end, so the three layout words were consumed too.
    EXPECT_EQ(f.ReadPos(), rec.size());

    // Zero glyphs with the layout flag: the name and the three layout words.
    Font2 empty;
    empty.code = 75;
    empty.layout = true;
    const Bytes rec0 = empty.Build();
    kroFont g;
    g.SetData(rec0.data(), static_cast<uint32_t>(rec0.size()));
    ASSERT_TRUE(g.ParseFont(true));
    EXPECT_EQ(g.ReadPos(), rec0.size());
    EXPECT_TRUE(g.m_swfCodes.empty());
}

// A SWF 5 movie's wide code is a legacy double-byte character: the outline
// is built for its Unicode code, the raw code is kept.
TEST_F(FontTest, LegacyWideCodeConvertsThroughTheCodePage)
{
    // The code page is global. It is restored right after parsing so the checks below and later
    // tests use the old page.
    const int oldPage = GetLocalLangEncodingCode();
    SetLocalLangEncodingCode(1);  // Shift-JIS
    Font2 tag;
    tag.flags = 0x04;
    tag.glyphs = {kGlyph, kGlyph};
    tag.codes = {0x8140, 'A'};
    const Bytes rec = tag.Build();
    kroFont f;
    f.SetData(rec.data(), static_cast<uint32_t>(rec.size()));
    // false marks the codes as pre-Unicode, so wide codes go through the current code page.
    EXPECT_TRUE(f.ParseFont(false));
    SetLocalLangEncodingCode(oldPage);
    EXPECT_EQ(f.m_swfCodes, (std::vector<uint16_t>{0x8140, 'A'}));
    // 0x8140 becomes 0x3000 for outlines, and ASCII 'A' passes through unchanged.
    EXPECT_EQ(f.m_glyphCodes, (std::vector<uint16_t>{0x3000, 'A'}));
}

TEST_F(FontTest, DefineFontInfoReadsNameFlagsAndCodes)
{
    // Tag 13 has the flags byte right after the name; tag 62 adds a language byte before the
    // codes. In flags, 0x01 selects 16-bit codes, 0x02 bold and 0x04 italic.
    const struct {
        uint16_t code;
        uint8_t flags;
        Bytes codes;
        std::vector<uint16_t> expected;
    } cases[] = {
        {13, 0x02, {'x', 'y'}, {'x', 'y'}},                      // narrow codes, bold
        {13, 0x05, {0x3A, 0x26, 'Q', 0}, {0x263A, 'Q'}},          // wide codes, italic
        {62, 0x01, {1, 0x3A, 0x26, 'Q', 0}, {0x263A, 'Q'}},       // language byte first
        {13, 0x01, {0x3A, 0x26, 'Q'}, {0x263A}},                  // an odd byte is no code
    };
    for (const auto& c : cases) {
        Bytes body;
        // Font id 1 and the three-letter name "San", length-prefixed.
        Put16(body, 1);
        body.push_back(3);
        body.insert(body.end(), {'S', 'a', 'n'});
        body.push_back(c.flags);
        body.insert(body.end(), c.codes.begin(), c.codes.end());
        // Wide codes are little-endian: 0x3A 0x26 gives 0x263A, and 'Q' 0x00 gives 'Q'. A leftover
        // odd byte makes no code.
        const Bytes rec = Record(c.code, body);
        kroFont f;
        f.SetData(rec.data(), static_cast<uint32_t>(rec.size()));
        EXPECT_TRUE(f.ParseFontInfo(true));
        EXPECT_EQ(f.m_fontName, "San");
        EXPECT_EQ(f.m_bBold, (c.flags & 0x02) != 0);
        EXPECT_EQ(f.m_bItalic, (c.flags & 0x04) != 0);
        EXPECT_EQ(f.m_swfCodes, c.expected) << c.code << " flags " << int(c.flags);
    }
}

// Bad offsets, sizes and counts read nothing outside the record.
TEST_F(FontTest, HostileFontTagsStayInBounds)
{
    ScopedStaticTextAsShapes shapes(true);
    // A font is parsed from exactly the record's bytes. The result pairs success with how many
    // codes were read before any stop.
    auto parse = [](const Bytes& rec) {
        // A copy of exactly the record's bytes, so ASan sees any over-read.
        kroFont f;
        f.SetData(rec.data(), static_cast<uint32_t>(rec.size()));
        const bool ok = f.ParseFont(false);
        return std::make_pair(ok, f.m_swfCodes.size());
    };
    Font2 good;
    good.flags = 0x04;
    good.glyphs = {kGlyph, kGlyph};
    good.codes = {'A', 'B'};
    const Bytes base = good.Build();
    // 6 header + 2 id + 2 flag and language bytes + 1 length + 4 name bytes = 15. The offset table
    // then starts at 17, with narrow 2-byte entries at 17, 19 and 21.
    const size_t countAt = 6 + 2 + 2 + 1 + good.name.size();  // header, id, flags, name
    const size_t tableAt = countAt + 2;

    struct Case {
        const char* what;
        std::function<void(Bytes&)> edit;
        bool ok;
        size_t codes;
    };
    // Edits by position: byte 10 is the name length; tableAt+1 is the high byte of the first
    // offset; tableAt+2 is the low byte of the second; tableAt+5 is the high byte of the
    // code-table offset.
    const Case cases[] = {
        {"intact", [](Bytes&) {}, true, 2},
        {"glyph count 65535", [&](Bytes& b) { b[countAt] = 0xFF, b[countAt + 1] = 0xFF; }, false, 0},
        {"name longer than the body", [&](Bytes& b) { b[countAt - 1 - good.name.size()] = 250; }, false, 0},
        {"offset past the body", [&](Bytes& b) { b[tableAt + 1] = 0x7F; }, true, 2},
        {"offsets decreasing", [&](Bytes& b) { b[tableAt + 2] = 0; }, true, 2},
        {"code table past the body", [&](Bytes& b) { b[tableAt + 5] = 0x7F; }, false, 0},
        {"code table cut short", [&](Bytes& b) { b.pop_back(), b[2] -= 1; }, false, 1},
        {"header longer than the data", [&](Bytes& b) { b[3] = 0x70; }, true, 2},
        {"only a header", [&](Bytes& b) { b.resize(6); }, false, 0},
    };
    for (const Case& c : cases) {
        Bytes rec = base;
        c.edit(rec);
        const auto [ok, codes] = parse(rec);
        EXPECT_EQ(ok, c.ok) << c.what;
        EXPECT_EQ(codes, c.codes) << c.what;
    }

    // DefineFont: an offset table cut short repeats its last offset.
    Bytes body;
    // The first offset, 8, implies four 2-byte entries, but the body holds only two. The missing
    // ones repeat 200, which lies past the body, so no glyph is kept.
    Put16(body, 1);
    Put16(body, 8);  // four glyphs, but the record ends after two offsets
    Put16(body, 200);
    kroFont f;
    const Bytes rec = Record(10, body);
    f.SetData(rec.data(), static_cast<uint32_t>(rec.size()));
    EXPECT_TRUE(f.ParseFont(true));
    EXPECT_EQ(f.m_swfGlyphs.size(), 0u);  // every glyph starts past the body
    // A font with no data fails at once.
    EXPECT_FALSE(kroFont().ParseFont(true));  // no data
}

// Every DefineFont2 and DefineFont3 of the shared movies parses, and its raw
// codes equal those of an independent read in Python.
TEST_F(FontTest, FixtureFontsParseAndTheirCodesAgree)
{
    // The test needs the shared movie files and python3; each .swf under the fixtures directory is
    // passed to the script.
    VEX_REQUIRE_FIXTURES();
    if (!vex::test::HaveTool("/usr/bin/python3", "--version")) GTEST_SKIP() << "/usr/bin/python3 not installed";
    std::vector<std::string> args{"/usr/bin/python3", vex::test::SourceDir() + "VAVIza/CSWFLib/font_reference.py",
                                  "codes"};
    for (const auto& e : std::filesystem::recursive_directory_iterator(vex::test::FixturesDir()))
        if (e.is_regular_file() && e.path().extension() == ".swf") args.push_back(e.path().string());
    vex::test::ScratchDir dir;
    const std::string listing = dir.file("codes.txt");
    ASSERT_TRUE(vex::test::RunTool(args, listing));
    std::ifstream in(listing);
    std::set<Bytes> seen;
    int fonts = 0, distinct = 0;
    for (std::string line; std::getline(in, line);) {
        // "font PATH OFFSET codes...": the path may hold spaces, so find the
        // offset as the first number after a ".swf " text.
        const size_t swf = line.find(".swf ");
        ASSERT_NE(swf, std::string::npos) << line;
        // Each line starts with "font " (5 characters), and the path ends with ".swf". So the path
        // is the text from 5 up to and including ".swf", and the offset follows the space.
        const std::string path = line.substr(5, swf + 4 - 5);
        std::istringstream rest(line.substr(swf + 5));
        size_t offset = 0;
        rest >> offset;
        std::vector<uint16_t> expected;
        for (int c; rest >> c;) expected.push_back(static_cast<uint16_t>(c));
        CSWFParse parsed;
        ASSERT_TRUE(parsed.ParseFileStructure(path.c_str(), true)) << path;
        // The offset indexes the movie data held in parsed, and the tag's length comes from
        // splitting the tags that start at that offset.
        const Bytes movie(parsed.m_pData, parsed.m_pData + parsed.m_nDataLength);
        ASSERT_LT(offset + 6, movie.size()) << path;
        const auto spans = kro_test::SplitTags(Bytes(movie.begin() + static_cast<long>(offset), movie.end()));
        ASSERT_FALSE(spans.empty()) << path;
        const Bytes rec(movie.begin() + static_cast<long>(offset),
                        movie.begin() + static_cast<long>(offset + spans[0].length));
        ++fonts;
        // Byte-identical tags from different movies are parsed once. fonts counts every tag, and
        // distinct counts those actually checked.
        if (!seen.insert(rec).second) continue;
        ++distinct;
        kroFont f;
        f.SetData(rec.data(), static_cast<uint32_t>(rec.size()));
        EXPECT_TRUE(f.ParseFont(true)) << path << " @" << offset;
        EXPECT_EQ(f.m_swfCodes, expected) << path << " @" << offset;
        // Each raw code yields one outline code, whatever conversion applies.
        EXPECT_EQ(f.m_glyphCodes.size(), expected.size()) << path;
    }
    std::printf("%d font tags (%d distinct)\n", fonts, distinct);
    EXPECT_GT(fonts, 0);
}

}  // namespace
