// Static and edit texts rewritten through the composite replacer and read
// back: by the movie reader, by the record readers, and by a Python decode of
// the texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <map>
#include <set>
#include <string>

#include "KMCommon/MacCommon/FileUtil.h"
#include "KMCommon/common/UTF8.h"
#include "Platform/testsupport/SwfBytes.h"
#include "Platform/testsupport/TestSupport.h"
#include "SWFBase/SWFParse/SWFBitmapTestTools_test.h"
#include "SWFBase/SWFParse/SWFParse.h"
#include "SWFBase/SWFParse/SWFTag.h"
#include "SWFBase/SWFSDK/FCT.h"
#include "SWFBase/SWFSDK/FObj.h"
#include "VAVIza/CSWFLib/kroFont.h"
#include "VAVIza/CSWFLib/kroSWFEngine.h"
#include "VAVIza/CSWFLib/kroText.h"
#include "VAVIza/SWFReplace/CSWFTagReplacer.h"
#include "VAVIza/SWFReplace/CompositeReplacer.h"
#include "VAVIza/SWFReplace/DefineEditTextModifier.h"
#include "VAVIza/SWFReplace/DefineFontTagModifier.h"
#include "VAVIza/SWFReplace/DefineTextModifier.h"
#include "VAVIza/SWFReplace/ReplaceTestMovie_test.h"
#include "VAVIza/SWFReplace/SWFModifier.h"
#include "VAVIza/SWFReplace/TextSettings.h"

namespace {

using vex::test::Bytes;

// The face name given to every text request whose settings kind is not 3, and to the fonts the
// project's writer builds here; the edit-text test expects a new font named after it with "(M1)"
// appended.
const char kFace[] = "DejaVu Sans";

using Movie = vex::test::ReplaceTestMovie;

// Static texts are matched by both codes 11 and 33, while the regeneration test expects every
// rewritten static text to come back as code 33.
bool IsStatic(unsigned short code)
{
    return code == 11 || code == 33;
}
bool IsEdit(unsigned short code)
{
    return code == 37;
}
bool IsFont2(unsigned short code)
{
    return code == 48;
}

// The id, bounds and matrix bytes of a static text body.
Bytes Placement(const Bytes& body)
{
    CSWFBufferModifier r;
    r.SetBuffer(body.data(), static_cast<uint32_t>(body.size()), false);
    // The id word is skipped, and GetRect and GetMatrix advance by their bit-packed lengths, so
    // Position() afterwards is the length of the fixed prefix; the tests compare this prefix
    // before and after a rewrite to show that id, bounds and matrix are kept byte for byte.
    r.GetWord();
    SRECT rect;
    r.GetRect(rect);
    MATRIX m;
    r.GetMatrix(m);
    return Bytes(body.begin(), body.begin() + r.Position());
}

// The style changes of a static text body: flags, font id, colour (as read,
// 0xAARRGGBB), y.
struct Change {
    // The record's flags byte as read; only the font bit (8), colour bit (4) and the two offset
    // bits (1, 2) are acted on below.
    int flags = 0;
    // Stays -1 when the record has no font bit.
    int font = -1;
    uint32_t color = 0;
    // The number of bit-packed glyph entries that follow the change fields.
    int glyphs = 0;
};
std::vector<Change> Changes(const Bytes& body, bool alpha)
{
    CSWFBufferModifier r;
    r.SetBuffer(body.data(), static_cast<uint32_t>(body.size()), false);
    r.GetWord();
    SRECT rect;
    r.GetRect(rect);
    MATRIX m;
    r.GetMatrix(m);
    // These two header widths size each glyph index and each advance in every record.
    const int glyphBits = r.GetByte(), advanceBits = r.GetByte();
    std::vector<Change> out;
    // Records end at a zero flags byte; the loop also stops on a read failure or at 100 records,
    // so a malformed body gives a bounded result.
    for (int flags = r.GetByte(); flags && !r.ReadFailed() && out.size() < 100; flags = r.GetByte()) {
        Change c;
        c.flags = flags;
        // Fields are read in record order: font id, colour, x offset (bit 1), y offset (bit 2),
        // then height (bit 8 again); only the font and the colour are kept.
        if (flags & 8)
            c.font = r.GetWord();
        // `alpha` selects a four-byte colour instead of a three-byte one, and a wrong choice
        // shifts every later field; OneRecordRegeneration passes true only for code 33.
        if (flags & 4)
            c.color = r.GetColor(alpha);
        if (flags & 1)
            r.GetWord();
        if (flags & 2)
            r.GetWord();
        if (flags & 8)
            r.GetWord();
        c.glyphs = r.GetByte();
        // InitBits makes the entries start on a whole byte, and the second call realigns after
        // them; for example, 3 glyphs with 10-bit indices and 8-bit advances take 54 bits and are
        // padded to 7 bytes.
        r.InitBits();
        for (int i = 0; i < c.glyphs; ++i) {
            r.GetBits(glyphBits);
            r.GetBits(advanceBits);
        }
        r.InitBits();
        out.push_back(c);
    }
    // A read failure is reported without stopping the caller, so the records read up to that point
    // are still returned.
    EXPECT_FALSE(r.ReadFailed());
    return out;
}

// Codes of a DefineFont2 body.
std::vector<uint16_t> FontCodes(const Bytes& body)
{
    // The body is parsed as a version-2 font, and the codes are listed in table order, so
    // comparing them with a sorted list also checks that the table is ascending.
    DefineFontTagModifier font;
    font.SetBuffer(body.data(), static_cast<uint32_t>(body.size()), false);
    font.ParseDefineFont(2);
    std::vector<uint16_t> codes;
    for (const CodeAdvPair& p : font.m_codeTable)
        codes.push_back(p.code);
    return codes;
}

// The codes a text is drawn with: line breaks and line feeds take none.
std::vector<uint16_t> DrawnCodes(const std::string& text)
{
    std::vector<uint16_t> codes;
    // UTF-8 is widened to characters first, so each multi-byte character gives one code; "ab\ncd"
    // gives four codes, matching the four glyphs in the "a line feed is dropped" case.
    for (wchar_t c : CUTF8::UTF2WSTR(text))
        if (c != 10 && c != 13)
            codes.push_back(static_cast<uint16_t>(c));
    return codes;
}

// "static OFFSET VERSION codes..." lines of the Python text decoder, by offset.
std::map<size_t, std::vector<uint32_t>> PythonStatics(const std::string& movie)
{
    // The reference decoder writes its listing into a scratch file that is read back line by line.
    vex::test::ScratchDir dir;
    const std::string listing = dir.file("texts.txt");
    EXPECT_TRUE(vex::test::RunTool(
        {"/usr/bin/python3", vex::test::SourceDir() + "VAVIza/CSWFLib/text_reference.py", movie}, listing));
    std::map<size_t, std::vector<uint32_t>> statics;
    std::ifstream in(listing);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string kind;
        size_t offset = 0;
        int version = 0;
        // Each line starts with kind, offset and version; a line missing them leaves `kind` empty
        // and is skipped.
        words >> kind >> offset >> version;
        if (kind != "static")
            continue;
        // The remaining numbers are appended under the offset, which the test matches with the
        // tag's file offset in the rewritten movie.
        for (uint32_t c; words >> c;)
            statics[offset].push_back(c);
    }
    return statics;
}

struct TextRun {
    std::string out;
    // -1 until the replacer's return value is stored.
    int result = -1;
};

// Every request through one run of the replacer.
TextRun Replace(Movie& movie, const std::vector<CompositeRep>& requests, const std::string& out)
{
    // A new replacer is built for each call, and its ReplaceCompositeList result is what the tests
    // compare with 0 or kTextFailed.
    CompositeReplacer replacer;
    return {out, replacer.ReplaceCompositeList(&movie.parse, requests, out.c_str())};
}

CompositeRep TextRequest(CSWFTag* tag, const std::string& text)
{
    CompositeRep r;
    r.tag = tag;
    r.kind = kRepText;
    // The settings are first filled from the tag itself, so only the text and, for kinds other
    // than 3, the font name override what the tag already has.
    InitFontSettingsFromTag(r.fontSettings, tag);
    r.fontSettings.text = text;
    if (r.fontSettings.kind != 3)
        r.fontSettings.fontName = kFace;
    return r;
}

// Each test needs the fixture corpus, and `dir` supplies scratch paths for the output movies.
class TextModifiers : public ::testing::Test {
protected:
    void SetUp() override { VEX_REQUIRE_FIXTURES(); }
    vex::test::ScratchDir dir;
};

// Every static text of two corpus movies gets one text; each rewritten text must keep its
// placement, become code 33, name a new DefineFont2 defined before it that holds exactly the
// text's codes, and decode in Python to the drawn codes.
TEST_F(TextModifiers, StaticTextsOfFixturesAreRegenerated)
{
    const std::string text = "Vexorin \xC3\x84\xC3\x96 123";
    for (const char* fixture : {"corpus/avm2/statictext_text/test.swf", "corpus/avm1/textsnapshot_text_order/test.swf"}) {
        SCOPED_TRACE(fixture);
        Movie movie(vex::test::Fixture(fixture));
        ASSERT_TRUE(movie.ok);
        std::vector<CompositeRep> requests;
        for (CSWFTag* tag : movie.All(IsStatic))
            requests.push_back(TextRequest(tag, text));
        ASSERT_FALSE(requests.empty());
        const std::string out = dir.file("static.swf");
        ASSERT_EQ(Replace(movie, requests, out).result, 0);

        Movie back(out);
        ASSERT_TRUE(back.ok);
        // Repeated characters are reduced to one code for the font check: the text's two spaces
        // become a single space code, because a font lists each code once and in ascending order.
        std::vector<uint16_t> codes = DrawnCodes(text);
        std::sort(codes.begin(), codes.end());
        codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
        const auto python = PythonStatics(out);
        for (const CompositeRep& r : requests) {
            // The rewritten text is found under the original id, since the replacement keeps ids.
            CSWFTag* tag = back.ById(r.tag->ID(), IsStatic);
            ASSERT_NE(tag, nullptr);
            EXPECT_EQ(tag->m_tagPair.type, 33);
            const Bytes body = back.Body(tag);
            EXPECT_EQ(Placement(body), Placement(movie.Body(r.tag)));
            EXPECT_EQ(tag->GetProperty("Text String"), text);
            // Its font: new, before it, holding exactly the text's codes.
            const auto changes = Changes(body, true);
            ASSERT_FALSE(changes.empty());
            CSWFTag* font = back.ById(changes[0].font, IsFont2);
            ASSERT_NE(font, nullptr);
            // The font id must not occur anywhere in the source movie, which shows it was newly
            // allocated.
            EXPECT_EQ(movie.ById(changes[0].font, [](unsigned short) { return true; }), nullptr);
            // Offsets are file positions, so the font has to come before the text that names it.
            EXPECT_LT(font->m_tagPair.offset, tag->m_tagPair.offset);
            EXPECT_EQ(FontCodes(back.Body(font)), codes);
            const auto decoded = python.find(tag->m_tagPair.offset);
            ASSERT_NE(decoded, python.end());
            // The Python decode lists one code per glyph, so it is compared with the unsorted
            // codes, repeats included.
            const std::vector<uint16_t> drawn = DrawnCodes(text);
            EXPECT_EQ(decoded->second, std::vector<uint32_t>(drawn.begin(), drawn.end()));
        }
    }
}

TEST_F(TextModifiers, StaticTextRecords)
{
    // In each case, `flags` 0x8F means font, colour and both offsets, and 0x83 means offsets only;
    // a line break starts a second record, while a line feed is dropped.
    struct Case {
        const char* name;
        std::string text;
        int color;
        std::vector<int> flags;  // of the change records
        std::vector<int> glyphs;
        uint32_t firstColor;     // as read back, 0xAARRGGBB
    } cases[] = {
        {"one line", "abc", static_cast<int>(0xFF102030), {0x8F}, {3}, 0xFF102030},
        {"a line feed is dropped", "ab\ncd", static_cast<int>(0xFF102030), {0x8F}, {4}, 0xFF102030},
        {"two lines", "abc\rde", static_cast<int>(0xFF000000), {0x8F, 0x83}, {3, 2}, 0xFF000000},
        {"half-transparent red", "x", static_cast<int>(0x80FF0000), {0x8F}, {1}, 0x80FF0000},
        {"no text", "", -1, {}, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Movie movie(vex::test::Fixture("corpus/avm2/statictext_text/test.swf"));
        ASSERT_TRUE(movie.ok);
        CSWFTag* tag = movie.All(IsStatic).at(0);
        CompositeRep request = TextRequest(tag, c.text);
        // The colour is passed as an int holding 0xAARRGGBB, and the alpha byte survives:
        // 0x80FF0000 reads back unchanged.
        request.fontSettings.color = c.color;
        request.fontSettings.height = 20;
        // This is the first free id before the run, which the new font's id is expected to equal.
        const uint16_t firstFree = movie.parse.GetMinAvailableID();
        const std::string out = dir.file("records.swf");
        ASSERT_EQ(Replace(movie, {request}, out).result, 0);
        // Two ids taken: the font's and one held while it was read.
        EXPECT_GT(movie.parse.GetMinAvailableID(), firstFree + 1);

        Movie back(out);
        ASSERT_TRUE(back.ok);
        const auto changes = Changes(back.Body(back.ById(tag->ID(), IsStatic)), true);
        ASSERT_EQ(changes.size(), c.flags.size());
        for (size_t i = 0; i < changes.size(); ++i) {
            EXPECT_EQ(changes[i].flags, c.flags[i]) << i;
            EXPECT_EQ(changes[i].glyphs, c.glyphs[i]) << i;
        }
        // An empty text yields no records, so the font and colour checks only apply when there are
        // records.
        if (!changes.empty()) {
            EXPECT_EQ(changes[0].font, firstFree);
            EXPECT_EQ(changes[0].color, c.firstColor);
        }
    }
}

// Flags and values of an edit text body.
struct Edit {
    uint16_t flags = 0;
    // Stays -1 when flag 1 (font id) is absent.
    int font = -1;
    // Stays -1 when neither a font id nor a font class is present.
    int height = -1;
    uint32_t color = 0;
    std::string text;
};
Edit ReadEdit(const Bytes& body)
{
    CSWFBufferModifier r;
    r.SetBuffer(body.data(), static_cast<uint32_t>(body.size()), false);
    r.SetMovieVersion(8);
    Edit e;
    r.GetWord();
    SRECT rect;
    r.GetRect(rect);
    e.flags = r.GetWord();
    if (e.flags & 1)
        e.font = r.GetWord();
    std::string name;
    // The font class name (0x8000) is read into a scratch string and discarded.
    if (e.flags & 0x8000)
        r.GetAS12String(name);
    // The mask 0x8001 reads a height when either a font id or a font class is present.
    if (e.flags & 0x8001)
        e.height = r.GetWord();
    if (e.flags & 4)
        e.color = r.GetColor(true);
    if (e.flags & 2)
        r.GetWord();
    // Nine bytes are skipped when 0x2000 is set.
    if (e.flags & 0x2000)
        for (int i = 0; i < 9; ++i)
            r.GetByte();
    // The variable name is read for every record, into the same scratch string.
    r.GetAS12String(name);
    if (e.flags & 0x80)
        r.GetAS12String(e.text);
    EXPECT_FALSE(r.ReadFailed());
    // No bytes may remain, so an extra or missing field in a rewritten record fails the test.
    EXPECT_EQ(r.Remaining(), 0u);
    return e;
}

// The name of a DefineFont2 body.
std::string FontName(const Bytes& body)
{
    // The name length is byte 4 and the name starts at byte 5; with too few bytes the result is
    // empty, so a length of 3 needs at least 8 bytes.
    return body.size() > 5 && body.size() >= 5u + body[4] ? std::string(body.begin() + 5, body.begin() + 5 + body[4])
                                                         : std::string();
}

TEST_F(TextModifiers, EditTexts)
{
    struct Case {
        const char* name;
        const char* fixture;
        int id;
        int kind;
        bool editable, selectable;
        std::string text;
        // `set` must all be present in the rewritten flags, and `clear` must all be absent.
        uint16_t set, clear;  // flags the new record has and lacks
    } cases[] = {
        {"html", "corpus/avm1/edittext_html_swf6/test.swf", 2, 3, true, true, "<p>Vexorin \xC3\x84</p>",
         0x0200 | 0x0080, 0x2000 | 0x0100 | 0x4000 | 0x0008 | 0x1000},
        {"html, read only", "corpus/avm1/edittext_html_swf6/test.swf", 2, 3, false, false, "x",
         0x0200 | 0x0080 | 0x0008 | 0x1000, 0x2000 | 0x0100 | 0x4000},
        {"plain with outlines", "corpus/from_gnash/misc-ming.all/attachMovieTest/test.swf", 2, 2, true, true,
         "Vexorin \xC3\x84\xC3\x96 123", 0x0001 | 0x0080 | 0x0100 | 0x0004, 0x0200 | 0x0008 | 0x1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Movie movie(vex::test::Fixture(c.fixture));
        ASSERT_TRUE(movie.ok);
        CSWFTag* tag = movie.ById(c.id, IsEdit);
        ASSERT_NE(tag, nullptr);
        CompositeRep request = TextRequest(tag, c.text);
        // Settings read from the tag must give kind 3 for the html field and kind 2 for the plain
        // one.
        ASSERT_EQ(request.fontSettings.kind, c.kind);
        request.fontSettings.editable = c.editable;
        request.fontSettings.selectable = c.selectable;
        const Edit before = ReadEdit(movie.Body(tag));
        const uint16_t firstFree = movie.parse.GetMinAvailableID();
        const std::string out = dir.file("edit.swf");
        ASSERT_EQ(Replace(movie, {request}, out).result, 0);

        Movie back(out);
        ASSERT_TRUE(back.ok);
        CSWFTag* written = back.ById(c.id, IsEdit);
        ASSERT_NE(written, nullptr);
        const Edit after = ReadEdit(back.Body(written));
        EXPECT_EQ(after.flags & c.set, c.set);
        EXPECT_EQ(after.flags & c.clear, 0);
        EXPECT_EQ(after.text, c.text);
        EXPECT_EQ(written->GetProperty("Initial Text").empty(), c.text.empty());
        // Kind 3 keeps the field's font, height and colour; any other kind gets a new font under
        // the first free id, defined before the field and named after kFace.
        if (c.kind == 3) {
            // The field keeps its font and its own colour.
            EXPECT_EQ(after.font, before.font);
            EXPECT_EQ(after.height, before.height);
            EXPECT_EQ(after.flags & 4, before.flags & 4);
            EXPECT_EQ(after.color, before.color);
        } else {
            EXPECT_EQ(after.font, firstFree);
            CSWFTag* font = back.ById(after.font, IsFont2);
            ASSERT_NE(font, nullptr);
            EXPECT_LT(font->m_tagPair.offset, written->m_tagPair.offset);
            EXPECT_EQ(FontName(back.Body(font)), std::string(kFace) + "(M1)");
        }
    }
}

// Hand-made bodies: a field with a font class and no font, and a settings
// kind that does not fit its record.
TEST_F(TextModifiers, EditTextFieldsAreReadInOrder)
{
    Bytes body{5, 0, 0};  // id 5, an empty rectangle (5 bits of 0)
    // The flags are a font class, text and colour, with no font id; ReadEdit still reads the
    // height, because of the class bit.
    vex::test::PutU16(body, 0x8000 | 0x0080 | 0x0004);
    for (char ch : std::string("Cls"))
        body.push_back(static_cast<uint8_t>(ch));
    body.push_back(0);
    vex::test::PutU16(body, 240);                  // height
    body.insert(body.end(), {1, 2, 3, 4});         // colour
    // A variable name "v" is followed by the initial text "old".
    body.insert(body.end(), {'v', 0, 'o', 'l', 'd', 0});
    FONT_SETTINGS settings;
    settings.kind = 3;
    settings.text = "new";
    // g_CTX points at a context holding the new text while Modify runs the callback, and it is put
    // back right after Modify.
    void* context = &settings.text;
    void** saved = g_CTX;
    g_CTX = &context;
    // Kind 3 is given for a record that has only a font class; the height and colour must pass
    // through unchanged while the text is replaced.
    DefineEditTextModifier modifier(nullptr, nullptr, &settings, CompositeReplacer::StringContainedRepFuncCallBack);
    ASSERT_TRUE(modifier.SetBuffer(body.data(), static_cast<uint32_t>(body.size()), false));
    modifier.Modify();
    g_CTX = saved;
    ASSERT_TRUE(modifier.IsModified());
    const Edit e = ReadEdit(modifier.TakeOutput());
    EXPECT_EQ(e.height, 240);
    // The colour bytes 1, 2, 3, 4 read back as 0x04010203: the fourth byte becomes the top (alpha)
    // byte.
    EXPECT_EQ(e.color, 0x04010203u);
    EXPECT_EQ(e.text, "new");

    // Without settings only a supplied text changes the record.
    DefineEditTextModifier none(nullptr, nullptr, nullptr, nullptr);
    none.SetBuffer(body.data(), static_cast<uint32_t>(body.size()), false);
    none.Modify();
    EXPECT_FALSE(none.IsModified());
}

TEST_F(TextModifiers, UnfitRequestsEndTheRunWithNothingWritten)
{
    Movie movie(vex::test::Fixture("corpus/avm1/edittext_html_swf6/test.swf"));
    ASSERT_TRUE(movie.ok);
    CSWFTag* edit = movie.ById(2, IsEdit);
    ASSERT_NE(edit, nullptr);
    CompositeRep staticOnEdit = TextRequest(edit, "x");
    staticOnEdit.fontSettings.kind = 1;
    CompositeRep none = TextRequest(edit, "x");
    none.fontSettings.kind = 0;
    // The same movie is reused for both requests, since a failed run writes nothing.
    for (const CompositeRep& r : {staticOnEdit, none}) {
        const std::string out = dir.file("unfit.swf");
        EXPECT_EQ(Replace(movie, {r}, out).result, CompositeReplacer::kTextFailed);
        EXPECT_FALSE(PathFileExists(out));
        EXPECT_EQ(DefineFontTagModifier::CompositeReplaceFontCount(), 0);
    }
}

// The expectations show the string's alpha being replaced by 0xFF, and any truncated or non-hex
// text giving 0.
TEST(TextSettings, ColorsAreReadCarefully)
{
    const struct {
        const char* property;
        uint32_t color;
    } cases[] = {
        {"ARGB(80ff0010)", 0xFFFF0010u}, {"ARGB(ffABCDEF)", 0xFFABCDEFu}, {"ARGB(ff00", 0},
        {"ARGB(zz000000)", 0},           {"", 0},                         {"ARGB(ff0000g0)", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(static_cast<uint32_t>(FontSettingsColor(c.property)), c.color) << c.property;
}

// The one-record form: the text's characters in a row, in one change record.
TEST_F(TextModifiers, OneRecordRegeneration)
{
    Movie movie(vex::test::Fixture("corpus/avm2/statictext_text/test.swf"));
    ASSERT_TRUE(movie.ok);
    CSWFTag* tag = movie.All(IsStatic).at(0);
    FONT_SETTINGS settings;
    // Kind 1 is the one-record form, and ProcessDefineTextRegenerate is called directly rather
    // than through Modify.
    settings.kind = 1;
    settings.text = "ab\xC3\x84";
    settings.fontName = kFace;
    settings.height = 20;
    DefineTextModifier modifier(tag, &movie.parse);
    modifier.m_settings = &settings;
    const Bytes body = movie.Body(tag);
    ASSERT_TRUE(modifier.SetBuffer(body.data(), static_cast<uint32_t>(body.size()), false));
    const uint16_t firstFree = movie.parse.GetMinAvailableID();
    modifier.ProcessDefineTextRegenerate();
    ASSERT_TRUE(modifier.IsModified());
    const auto changes = Changes(modifier.TakeOutput(), tag->m_tagPair.type == 33);
    ASSERT_EQ(changes.size(), 1u);
    // Only the font, colour and 0x80 bits are checked; the offset bits are not.
    EXPECT_EQ(changes[0].flags & 0x8C, 0x8C);
    EXPECT_EQ(changes[0].font, firstFree);
    // There is one glyph per character of the text, not per UTF-8 byte.
    EXPECT_EQ(changes[0].glyphs, 3);
    // The composite font list is released so later tests, such as the one counting composite
    // fonts, start with none.
    DefineFontTagModifier::ReleaseCompositeFontList();
}

// --- strings of static texts replaced with glyphs the movie has ---

std::map<std::string, std::string>& Replacements()
{
    // This single table is shared by both string callbacks, and each case assigns its own entries
    // to it.
    static std::map<std::string, std::string> table;
    return table;
}

char* ReplaceFromTable(void**, int, char* text)
{
    // A null text is looked up as an empty string; the pointer returned points into the table's
    // own string, so the table must not change while it is in use.
    auto it = Replacements().find(text ? text : "");
    return it == Replacements().end() ? nullptr : it->second.data();
}

// A movie made by the project's writer: a DejaVu Sans font of `chars` and,
// with `lines`, a static text of those lines in it; then `extra` records
// (code, body with the id for codes that carry one).
std::string WriterMovie(const std::string& path, const std::wstring& chars, const std::vector<std::wstring>& lines,
                        const std::vector<std::pair<uint16_t, Bytes>>& extra = {})
{
    kroFont font(kFace, false, false);
    // Each character's shape is loaded so that the font written out holds it.
    for (wchar_t c : chars)
        font.GetCharShape(static_cast<uint16_t>(c), true);
    FObjCollection col;
    kroSWFEngine engine;
    // Without lines, only the font is written.
    if (lines.empty()) {
        engine.CreateSWFFont2(&col, &font);
    } else {
        kroText text;
        int y = 300;
        for (const std::wstring& line : lines) {
            int x = 0;
            for (wchar_t c : line) {
                // Advances are scaled from font units to height 240, so a glyph half an em wide
                // advances 120.
                const int advance = font.GetAdvance(static_cast<uint16_t>(c), 0) * 240 / kroFont::kUnitsPerEm;
                text.AppendChar(static_cast<uint16_t>(c), &font, kroColor(1, 2, 3), x, y, 240, advance);
                x += advance;
            }
            // Lines start at y 300 and each one sits 300 below the previous one.
            y += 300;
        }
        text.m_bounds = kroRect(0, 0, 100, 100);
        engine.CreateText(&col, &text);
    }
    for (const auto& [code, body] : extra)
        col.AddFObj(CSWFModifier::CreateBlockTag(code, body.data(), static_cast<uint32_t>(body.size()),
                                                 body.size() >= 2 ? static_cast<uint16_t>(body[0] | body[1] << 8) : 0));
    col.AddFObj(new FCTShowFrame());
    EXPECT_TRUE(col.CreateMovie(path.c_str(), 8000, 6000, 12.0f, 10, false));
    return path;
}

TEST_F(TextModifiers, StringsOfStaticTexts)
{
    // The default font: x, y, Ä.
    DefineFontTagModifier& fallback = DefineFontTagModifier::DefaultFont();
    // The default font holds only x, y and Ä, and id 500 makes the records that name it
    // recognisable.
    ASSERT_TRUE(fallback.LoadFont(WriterMovie(dir.file("default.swf"), L"xy\u00c4", {})));
    fallback.m_fontId = 500;
    struct Case {
        const char* name;
        int mode;
        std::map<std::string, std::string> table;
        std::vector<int> flags;  // of the change records
        std::vector<int> fonts;  // -1 the movie's font, 500 the default font, 0 none named
        // In the expected flags, 0x8E is font, colour and y; 0x8B is font, x and y; 0x83 is x and
        // y only.
        std::vector<int> glyphs;
    } cases[] = {
        {"the same strings", 0, {{"ab", "ab"}, {"c", "c"}}, {0x8E, 0x83}, {-1, 0}, {2, 1}},
        {"covered by the old font", 0, {{"ab", "ba"}}, {0x8E, 0x83}, {-1, 0}, {2, 1}},
        {"a character the old font lacks", 0, {{"ab", "x\u00c4"}}, {0x8E, 0x8B}, {500, -1}, {2, 1}},
        {"lacking characters are left out", 0, {{"ab", "a\u00c4"}}, {0x8E, 0x8B}, {500, -1}, {1, 1}},
        {"mixed", 1, {{"ab", "a\u00c4"}}, {0x8E, 0x8E, 0x8B}, {-1, 500, -1}, {1, 1, 1}},
        {"mixed, old font only", 1, {{"c", "cab"}}, {0x8E, 0x8B}, {-1, -1}, {2, 3}},
    };
    const std::string moviePath = WriterMovie(dir.file("text.swf"), L"abc", {L"ab", L"c"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Movie movie(moviePath);
        ASSERT_TRUE(movie.ok);
        CSWFTag* tag = movie.All(IsStatic).at(0);
        const int oldFont = Changes(movie.Body(tag), true).at(0).font;
        Replacements() = c.table;
        // The static string callback is swapped in only around Modify and then restored.
        StringReplaceFunc saved = CSWFBufferModifier::m_stringRepFunc;
        CSWFBufferModifier::m_stringRepFunc = ReplaceFromTable;
        DefineTextModifier modifier(tag, &movie.parse);
        modifier.m_textMode = c.mode;
        modifier.SetMovieVersion(movie.parse.m_nVersion);
        const Bytes body = movie.Body(tag);
        ASSERT_TRUE(modifier.SetBuffer(body.data(), static_cast<uint32_t>(body.size()), false));
        modifier.Modify();
        CSWFBufferModifier::m_stringRepFunc = saved;
        ASSERT_TRUE(modifier.IsModified());
        const Bytes out = modifier.TakeOutput();
        const auto changes = Changes(out, true);
        ASSERT_EQ(changes.size(), c.flags.size());
        for (size_t i = 0; i < changes.size(); ++i) {
            EXPECT_EQ(changes[i].flags, c.flags[i]) << i;
            // A negative entry expects the font the movie's first record named, 500 expects the
            // default font, and 0 expects no font field (-1).
            EXPECT_EQ(changes[i].font, c.fonts[i] < 0 ? oldFont : c.fonts[i] ? c.fonts[i] : -1) << i;
            EXPECT_EQ(changes[i].glyphs, c.glyphs[i]) << i;
        }
        // The modifier holds a replacement font exactly when some record names the default font.
        EXPECT_EQ(modifier.m_replacementFont != nullptr,
                  std::find(c.fonts.begin(), c.fonts.end(), 500) != c.fonts.end());
    }
    // Nothing replaced: nothing written.
    Movie movie(moviePath);
    CSWFTag* tag = movie.All(IsStatic).at(0);
    DefineTextModifier modifier(tag, &movie.parse);
    const Bytes body = movie.Body(tag);
    modifier.SetBuffer(body.data(), static_cast<uint32_t>(body.size()), false);
    modifier.Modify();
    EXPECT_FALSE(modifier.IsModified());
}

TEST(TextSegments, SplitByCodePoints)
{
    const struct {
        const char* font;
        const char* text;
        int result;
        std::vector<std::pair<int, std::string>> segments;
    } cases[] = {
        {"abc", "", -1, {}},
        {"ab\xC3\x84", "a\xC3\x84x", 3, {{1, "a\xC3\x84"}, {2, "x"}}},
        {"ab", "\xC3\x84\xC3\x96", 2, {{2, "\xC3\x84\xC3\x96"}}},
        // U+00C5 shares its first byte with U+00C4 but is another character.
        {"\xC3\x84", "\xC3\x85", 2, {{2, "\xC3\x85"}}},
        {"ab", "ab", 1, {{1, "ab"}}},
    };
    for (const auto& c : cases) {
        std::vector<DefineTextModifier::TextRecordSegment> segments;
        EXPECT_EQ(DefineTextModifier::EstablishTextRecordSegment(c.font, c.text, segments), c.result) << c.text;
        std::vector<std::pair<int, std::string>> got;
        for (const auto& s : segments)
            got.emplace_back(s.segmentKind, s.segmentText);
        EXPECT_EQ(got, c.segments) << c.text;
    }
}


// --- the string replacement driver's text part ---

int ContainedFromTable(void**, char* text, char** newText)
{
    // A missing entry returns 0 and leaves `newText` untouched.
    auto it = Replacements().find(text ? text : "");
    if (it == Replacements().end())
        return 0;
    *newText = new char[it->second.size() + 1]();
    std::copy(it->second.begin(), it->second.end(), *newText);
    return 1;
}

std::vector<uint16_t> DefaultFontCodes()
{
    std::vector<uint16_t> codes;
    for (const CodeAdvPair& p : DefineFontTagModifier::DefaultFont().m_codeTable)
        codes.push_back(p.code);
    return codes;
}

bool CopyFileTo(const std::string& from, const std::string& to)
{
    // Copy errors go into `ec`, so failure is returned as false instead of being thrown.
    std::error_code ec;
    return CheckPathAndCreate(to) &&
           std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, ec);
}

void WriteFile(const std::string& path, const std::string& text)
{
    CheckPathAndCreate(path);
    ASSERT_TRUE(WriteFileAtomic(path, text.data(), text.size()));
}

// The replacement font: the font table's movie for the name, else the
// configuration folder's fallback movie; read from the configuration folder.
TEST_F(TextModifiers, ReplacementFontFromTheFontTable)
{
    vex::test::ScratchHome home;
    const std::string named = WriterMovie(dir.file("named.swf"), L"xy", {});
    const std::string fallback = WriterMovie(dir.file("fallback.swf"), L"z", {});
    // Each table line holds a quoted name and a quoted path; "Gone" names a file that is never
    // written.
    const std::string table = "\"Named\" \"" + named + "\"\n\"Gone\" \"" + dir.file("gone.swf") + "\"\n";
    const struct {
        const char* name;
        const char* font;
        bool withTable;
        bool withFallback;
        bool ok;
        std::vector<uint16_t> codes;
    } cases[] = {
        {"nothing to read", "Named", false, false, false, {}},
        {"no table: the fallback", "Named", false, true, true, {'z'}},
        {"a name in the table", "Named", true, true, true, {'x', 'y'}},
        {"a name the table lacks: the fallback", "Other", true, true, true, {'z'}},
        {"a table entry whose movie is missing", "Gone", true, true, false, {}},
    };
    Movie movie(WriterMovie(dir.file("m.swf"), L"abc", {L"ab"}));
    ASSERT_TRUE(movie.ok);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both configuration files are removed, so each case starts only with what it writes
        // itself.
        std::remove(CSWFTagReplacer::FontTablePath().c_str());
        std::remove(CSWFTagReplacer::DefaultFontPath().c_str());
        if (c.withTable)
            WriteFile(CSWFTagReplacer::FontTablePath(), table);
        if (c.withFallback) {
            ASSERT_TRUE(CopyFileTo(fallback, CSWFTagReplacer::DefaultFontPath()));
        }
        CSWFTagReplacer replacer(&movie.parse);
        ASSERT_EQ(replacer.SetFontFile(c.font), c.ok);
        // Both table entries are counted even when one entry's movie is missing.
        EXPECT_EQ(replacer.FontTable().size(), c.withTable ? 2u : 0u);
        if (!c.ok)
            continue;
        EXPECT_EQ(DefaultFontCodes(), c.codes);
        // The loaded font takes the movie's first free id.
        EXPECT_EQ(DefineFontTagModifier::DefaultFont().m_fontId, movie.parse.GetMinAvailableID());
    }
    // Without a movie, the id is the fixed 0xF000.
    CSWFTagReplacer without(nullptr);
    ASSERT_TRUE(without.SetFontFile("Other"));
    EXPECT_EQ(DefineFontTagModifier::DefaultFont().m_fontId, 0xF000);
    // The default font is emptied and its id reset, so later tests do not inherit it.
    DefineFontTagModifier::DefaultFont().LoadFont("");
    DefineFontTagModifier::DefaultFont().m_fontId = 0;
}

// A DefineEditText body: id, bounds, flags (text only), no variable name, the text.
Bytes EditTextBody(uint16_t id, const std::string& text)
{
    // The id is stored little-endian in the first two bytes, and the text is followed by a
    // terminating zero, so a three-letter text fills the last four bytes.
    Bytes body{static_cast<uint8_t>(id), static_cast<uint8_t>(id >> 8), 0x78, 0x00, 0x05, 0x5F, 0x00, 0x00, 0x0F,
               0xA0, 0x00, 0x80, 0x00, 0x00};
    body.insert(body.end(), text.begin(), text.end());
    body.push_back(0);
    return body;
}

TEST_F(TextModifiers, DriverReplacesTheStringsOfTexts)
{
    vex::test::ScratchHome home;
    // The fallback font holds only x and Ä.
    ASSERT_TRUE(CopyFileTo(WriterMovie(dir.file("fallback.swf"), L"x\u00c4", {}), CSWFTagReplacer::DefaultFontPath()));
    const Bytes push{0x96, 11, 0, 0, 'h', 't', 't', 'p', ':', '/', '/', 'a', '/', 0, 0};
    // The extra records are a DoAction push and an edit text with id 40 whose text is "old".
    const std::string path = WriterMovie(dir.file("m.swf"), L"abc", {L"ab", L"c"},
                                         {{kTagDoAction, push}, {kTagDefineEditText, EditTextBody(40, "old")}});
    enum Rec { kAction, kStatic, kEdit, kFont };
    const struct {
        const char* name;
        int mode;
        std::map<std::string, std::string> table;
        std::vector<Rec> records;  // in the order the driver gives them
    } cases[] = {
        {"nothing replaced", 0, {}, {}},
        {"the old font holds the glyphs", 0, {{"ab", "ba"}}, {kStatic}},
        {"a glyph from the replacement font", 0, {{"ab", "x\u00c4"}}, {kStatic, kFont}},
        {"mixed fonts", 1, {{"ab", "a\u00c4"}}, {kStatic, kFont}},
        {"an edit text", 0, {{"old", "new"}}, {kEdit}},
        {"scripts first, then texts", 0, {{"old", "new"}, {"http://a/", "http://b/"}, {"c", "x"}},
         {kAction, kStatic, kEdit, kFont}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Movie movie(path);
        ASSERT_TRUE(movie.ok);
        Replacements() = c.table;
        CSWFTagReplacer replacer(&movie.parse);
        replacer.SetStringReplaceFun(ReplaceFromTable, ContainedFromTable);
        ASSERT_TRUE(replacer.SetFontFile("Any"));
        // The replacement font is expected under the first free id once SetFontFile has loaded it.
        const uint16_t fontId = movie.parse.GetMinAvailableID();
        std::vector<REP_TAG> reps;
        replacer.GetTextASTagList(reps, true, static_cast<TextReplaceMode>(c.mode));
        // The static callback is cleared after the list is built, so the rewrite below replaces
        // nothing further.
        CSWFBufferModifier::m_stringRepFunc = nullptr;
        std::vector<Rec> got;
        for (const REP_TAG& r : reps) {
            // Records for existing tags are classified by the tag's type; a record without a tag
            // is new and must carry the DefineFont2 code.
            const int code = r.tag ? r.tag->m_tagPair.type : r.code;
            got.push_back(code == kTagDoAction ? kAction : code == kTagDefineEditText ? kEdit
                          : code == kTagDefineFont2                                   ? kFont
                                                                                      : kStatic);
            EXPECT_EQ(r.code, r.tag ? -1 : kTagDefineFont2);
            if (!r.tag) {  // the font's record carries the id it was given
                // The new font's body starts with its id, little-endian.
                EXPECT_EQ(r.data.at(0) | r.data.at(1) << 8, fontId);
            }
        }
        ASSERT_EQ(got, c.records);
        if (reps.empty())
            continue;

        // The rewritten movie holds the replacement font under the id the text names.
        const std::string out = dir.file("out.swf");
        CSWFModifier rewriter;
        ASSERT_TRUE(rewriter.ModifyMovie(path.c_str(), out.c_str(), &reps));
        Movie back(out);
        ASSERT_TRUE(back.ok);
        // A replacement font is expected in the output exactly when the case lists a font record.
        const bool withFont = std::count(c.records.begin(), c.records.end(), kFont) > 0;
        EXPECT_EQ(back.ById(fontId, [](unsigned short code) { return code == kTagDefineFont2; }) != nullptr, withFont);
        std::set<int> named;
        for (const Change& ch : Changes(back.Body(back.First(IsStatic)), true))
            named.insert(ch.font);
        EXPECT_EQ(named.count(fontId) > 0, withFont);
        // An independent reader finds every font record whole, the replacement font among them when used.
        const std::string listing = dir.file("fonts.txt");
        ASSERT_TRUE(vex::test::RunTool(
            {"/usr/bin/python3", vex::test::SourceDir() + "VAVIza/SWFReplace/font_records.py", out}, listing));
        std::ifstream fonts(listing);
        int records = 0, replacement = 0;
        // Every line of the reader's listing must contain " ok ", and only lines ending in the
        // given suffix are counted as the replacement font.
        for (std::string line; std::getline(fonts, line); ++records) {
            EXPECT_NE(line.find(" ok "), std::string::npos) << line;
            replacement += line.size() > 8 && line.compare(line.size() - 8, 8, " 120 196") == 0;
        }
        EXPECT_EQ(records, withFont ? 2 : 1);
        EXPECT_EQ(replacement, withFont ? 1 : 0);
        const Bytes edit = back.Body(back.First([](unsigned short code) { return code == kTagDefineEditText; }));
        // The last four bytes are the three text bytes and the terminator, which works because
        // "old" and "new" are the same length.
        const std::string wantEdit = c.table.count("old") ? "new" : "old";
        EXPECT_EQ(std::string(edit.end() - 4, edit.end() - 1), wantEdit);
    }
    // The default font is reset so that later tests start without it.
    DefineFontTagModifier::DefaultFont().LoadFont("");
    DefineFontTagModifier::DefaultFont().m_fontId = 0;
}

}  // namespace
