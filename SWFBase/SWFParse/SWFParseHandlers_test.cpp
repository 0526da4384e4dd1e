// Tag handlers over small hand-built movies, and the whole fixture corpus.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "KMCommon/common/CodePage.h"
#include "Platform/testsupport/SwfBytes.h"
#include "Platform/testsupport/TestSupport.h"
#include "SWFBase/ASDecompile/SWFActionSegment.h"
#include "SWFBase/SWFParse/SWFFilter.h"
#include "SWFBase/SWFParse/SWFParse.h"
#include "SWFBase/SWFParse/SWFParseTestMovie_test.h"
#include "SWFBase/SWFParse/SWFTag.h"

using namespace swftest;

namespace {

// Owns a scratch directory and a parser for one test. The constructor writes the tag bytes as a
// movie of the given version (10 by default) and parses it once, and ok holds the result. Pointers
// from root() and node() point into p, so they stay valid only while this object lives.
struct Parsed {
    vex::test::ScratchDir dir;
    CSWFParse p;
    bool ok = false;
    Parsed(const Bytes& tags, int version = 10)
    {
        std::string path = Write(dir, "t.swf", Movie(tags, version));
        p.m_strFileName = "t.swf";
        ok = p.ParseFileStructure(path.c_str(), false);
    }
    // The CSWFParse constructor makes the root a main-movie sprite, so this cast matches the
    // root's real type.
    CSWFSpriteTag* root() { return static_cast<CSWFSpriteTag*>(p.m_pRootTag); }
    CSWFTag* node(unsigned short id) { return p.m_pRootTag->FindTag(id, false); }
};

// DefineShape (code 2) with bounds and no styles.
Bytes Shape(unsigned short id, int32_t xmax, int32_t ymax, int code = 2)
{
    Bytes b;
    U16(b, id);
    Append(b, Rect(0, xmax, 0, ymax));
    U8(b, 0);     // fills
    U8(b, 0);     // lines
    U8(b, 0x00);  // index widths
    U8(b, 0x00);  // end record
    // The code parameter lets the same minimal body go out under another shape tag code.
    return Tag(code, b);
}

// Builds a PlaceObject2 body. The id is written only when flag 0x02 is set, and the translate
// matrix only when 0x04 is set. So flags 0x06 places a new character, and flags 0x05 writes only
// depth and matrix, which moves whatever is already at that depth. The tail is appended raw, and
// tests use it for clip-event bytes.
Bytes Place2(uint8_t flags, unsigned short depth, unsigned short id, int32_t tx = 0,
             int32_t ty = 0, const Bytes& tail = {})
{
    Bytes b;
    U8(b, flags);
    U16(b, depth);
    if (flags & 0x02)
        U16(b, id);
    if (flags & 0x04)
        Append(b, Matrix(tx, ty));
    Append(b, tail);
    return Tag(26, b);
}

Bytes ShowFrame() { return Tag(1, {}); }
Bytes End() { return Tag(0, {}); }

// The declared frame count is always 1. ParseTags skips that word and counts the ShowFrame tags it
// meets, so tests see the real count, for example "3" in SpriteTimelineBoundsAndDependencies.
Bytes Sprite(unsigned short id, const Bytes& inner)
{
    Bytes b;
    U16(b, id);
    U16(b, 1);
    Append(b, inner);
    return Tag(39, b, true);
}

// Font glyph shapes: one byte of index widths and an end record each.
Bytes Font2(unsigned short id, const std::string& name, const std::vector<unsigned>& codes,
            bool wide, int code = 48, uint8_t extraFlags = 0)
{
    // The offset table holds n glyph offsets plus a code-table offset, each 2 bytes, so the first
    // glyph starts at (n+1)*2. Each glyph is 2 bytes. For n = 5 the offsets are 12, 14, 16, 18,
    // 20, and the code table sits at 22. Flag 0x04 makes the code table 16 bits per entry.
    Bytes b;
    U16(b, id);
    U8(b, (wide ? 0x04 : 0) | extraFlags);
    U8(b, 1);  // language
    U8(b, static_cast<uint32_t>(name.size()));
    b.insert(b.end(), name.begin(), name.end());
    unsigned n = static_cast<unsigned>(codes.size());
    U16(b, n);
    for (unsigned i = 0; i < n; ++i)
        U16(b, (n + 1) * 2 + 2 * i);
    U16(b, (n + 1) * 2 + 2 * n);
    for (unsigned i = 0; i < n; ++i)
        U8(b, 0x10), U8(b, 0x00);
    for (unsigned c : codes)
        wide ? U16(b, c) : U8(b, c);
    return Tag(code, b, true);
}


}  // namespace

// Frame 0 places shape 1 with translateX 20. Frame 1 moves it twice, and the last move (60) wins.
// Frame 2 changes nothing. The move must copy rather than edit the value frame 0 holds, so v0 and
// v1 differ, while frame 2 reuses frame 1's value without owning it.
TEST(DisplayList, MoveCopiesOnWriteAcrossFrames)
{
    Bytes t = Shape(1, 400, 400);
    Append(t, Place2(0x06, 1, 1, 20, 0));
    Append(t, ShowFrame());
    Append(t, Place2(0x05, 1, 0, 40, 0));  // Move + HasMatrix
    Append(t, Place2(0x05, 1, 0, 60, 0));  // a second move in the same frame
    Append(t, ShowFrame());
    Append(t, ShowFrame());
    Append(t, End());
    Parsed m(t);
    ASSERT_TRUE(m.ok);
    auto& frames = m.root()->m_frameList;
    ASSERT_EQ(frames.size(), 3u);
    ASSERT_EQ(frames[0]->m_displayList.size(), 1u);
    CSWFCharacterVal* v0 = frames[0]->m_displayList[0]->m_pVal;
    CSWFCharacterVal* v1 = frames[1]->m_displayList[0]->m_pVal;
    CSWFCharacterVal* v2 = frames[2]->m_displayList[0]->m_pVal;
    EXPECT_EQ(v0->m_matrix.translateX, 20);
    EXPECT_EQ(v1->m_matrix.translateX, 60);
    EXPECT_NE(v0, v1);
    EXPECT_EQ(v1, v2);  // unchanged values are shared
    EXPECT_TRUE(frames[1]->m_displayList[0]->m_bModified);
    EXPECT_FALSE(frames[2]->m_displayList[0]->OwnsValue());
}

// Character 99 never appears as a defined or imported id, so each ShowFrame drops the entry from
// its frame. The value then passes to the replacement slot entry, so the later move and the
// removal still act on a live value. No frame ends up with a display entry.
TEST(DisplayList, UndefinedCharacterMovesOwnershipInsteadOfFreeing)
{
    Bytes t = Place2(0x06, 1, 99, 20, 0);  // character 99 is never defined
    Append(t, ShowFrame());
    Append(t, ShowFrame());
    Append(t, Place2(0x05, 1, 0, 40, 0));
    Append(t, ShowFrame());
    Append(t, Tag(28, {1, 0}));  // RemoveObject2 depth 1
    Append(t, End());
    Parsed m(t);
    ASSERT_TRUE(m.ok);
    ASSERT_EQ(m.root()->m_frameList.size(), 4u);  // the removal after the last ShowFrame is a frame too
    for (CSWFFrame* f : m.root()->m_frameList)
        EXPECT_TRUE(f->m_displayList.empty());
}

// The sprite places shape 1 at (100,100) across three frames. Its rect is derived from the placed
// shape's bounds and placement. The shape is linked as the sprite's child, and its user set holds
// 0, not the sprite's id 2. The main timeline has no ShowFrame and no trailing control tags, so it
// gets no frame.
TEST(DisplayList, SpriteTimelineBoundsAndDependencies)
{
    Bytes inner = Place2(0x06, 1, 1, 100, 100);
    Append(inner, ShowFrame());
    Append(inner, ShowFrame());
    Append(inner, ShowFrame());
    Append(inner, End());
    Bytes t = Shape(1, 810, 410);
    Append(t, Sprite(2, inner));
    Append(t, End());
    Parsed m(t);
    ASSERT_TRUE(m.ok);
    auto* sprite = dynamic_cast<CSWFSpriteTag*>(m.node(2));
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->GetProperty("Frame Count"), "3");
    EXPECT_EQ(sprite->m_frameList.size(), 3u);
    const SRECT& r = sprite->m_tagPair.rect;
    EXPECT_EQ(r.xmin, 0);
    EXPECT_EQ(r.xmax, 900);
    EXPECT_EQ(r.ymin, 0);
    EXPECT_EQ(r.ymax, 500);
    EXPECT_EQ(sprite->FindTag(1, false), m.node(1));
    EXPECT_EQ(m.node(1)->UserIDs().count(0), 1u);
    EXPECT_TRUE(m.root()->m_frameList.empty());
}

// Builds 200 nested sprites with ids 1 (innermost) to 200 (outermost). Nesting past
// kMaxSpriteDepth keeps the character and skips its timeline, so parsing still succeeds and the
// outermost sprite exists.
TEST(DisplayList, DeepSpriteNestingIsBounded)
{
    Bytes inner = End();
    for (int i = 0; i < 200; ++i) {
        Bytes wrapped = Sprite(static_cast<unsigned short>(i + 1), inner);
        Append(wrapped, End());
        inner = wrapped;
    }
    Parsed m(inner);
    EXPECT_TRUE(m.ok);
    EXPECT_NE(m.node(200), nullptr);
}

TEST(DisplayList, ClipEventsKeyPressAndOversizeRecord)
{
    // Version 6: 32-bit event flags.
    Bytes clip;
    // Header: a 2-byte reserved word, then a 4-byte all-events mask. So the first record's flags
    // begin at offset 6 of the action bytes.
    U16(clip, 0);
    U32(clip, 0x20001);
    U32(clip, 0x20000);  // KeyPress alone: a key code byte
    // The record size 3 covers the key code byte 65 plus the two action bytes that follow.
    U32(clip, 3);
    U8(clip, 65);
    U8(clip, 0x07), U8(clip, 0);
    U32(clip, 0x20001);  // KeyPress with Load: no key code
    U32(clip, 1);
    U8(clip, 0);
    U32(clip, 0x1);      // oversize: ends the scan
    U32(clip, 1000);
    U8(clip, 0);
    Bytes t = Shape(1, 100, 100);
    // Flags 0x82 mean character id plus clip actions, with no matrix.
    Append(t, Place2(0x82, 1, 1, 0, 0, clip));
    Append(t, ShowFrame());
    Append(t, End());
    Parsed m(t, 6);
    ASSERT_TRUE(m.ok);
    auto& frames = m.root()->m_frameList;
    ASSERT_EQ(frames.size(), 1u);
    ASSERT_EQ(frames[0]->m_displayList.size(), 1u);
    CSWFCharacterVal* v = frames[0]->m_displayList[0]->m_pVal;
    EXPECT_EQ(v->m_nActionLength, clip.size());
    ASSERT_NE(v->m_pActions, nullptr);
    EXPECT_EQ(v->m_pActions[6], 0x00);  // the first record's flags start after the header
    // The two well-sized records each give a segment. The 1000-byte record is larger than what
    // remains, so it gives none.
    EXPECT_EQ(m.root()->m_actionList.size(), 2u);
}

TEST(DisplayList, PlaceObject3CacheByteByVersionAndFilters)
{
    struct Case {
        int version;
        bool cacheByte;
    };
    for (Case c : {Case{9, false}, Case{10, true}}) {
        SCOPED_TRACE(c.version);
        Bytes b;
        // The cache byte is written only in the version-10 case, matching a reader that looks for
        // it only from version 10. Both versions expect m_nCacheAsBitmap to be 1.
        U16(b, 0x0002 | 0x0080 | 0x0100 | 0x0200 | 0x0400 | 0x0800);  // char, clip, filters, blend, cache, class
        U16(b, 1);
        Str(b, "Hero");
        U16(b, 1);
        // FILTERLIST: count 2, an unknown ID 9 (nothing read), then a blur.
        U8(b, 2);
        U8(b, 9);
        U8(b, 1);
        // Blur: blurX 0x20000, blurY 0x30000, then a passes byte of 16, which the test expects to
        // be stored as 16. Only this filter reaches m_filters, because ID 9 yields none.
        U32(b, 0x20000), U32(b, 0x30000), U8(b, 16);
        U8(b, 3);  // blend mode
        if (c.cacheByte)
            U8(b, 1);
        Bytes clip;
        // Version 9 and later use 32-bit event flags: reserved word, all-events mask, one record
        // (events 1, size 1, one action byte 0), then a zero terminator.
        U16(clip, 0);
        U32(clip, 1);
        U32(clip, 1);
        U32(clip, 1);
        U8(clip, 0);
        U32(clip, 0);
        Append(b, clip);
        Bytes t = Shape(1, 100, 100);
        Append(t, Tag(70, b));
        Append(t, ShowFrame());
        Append(t, End());
        Parsed m(t, c.version);
        ASSERT_TRUE(m.ok);
        auto& frames = m.root()->m_frameList;
        ASSERT_EQ(frames.size(), 1u);
        // The shape definition is not a control tag, so the PlaceObject3 node is the frame's first
        // control tag.
        auto* node = dynamic_cast<CSWFPlaceObjTag*>(frames[0]->m_controlTags[0]);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->m_strClassName, "Hero");
        CSWFCharacterVal* v = frames[0]->m_displayList.at(0)->m_pVal;
        EXPECT_EQ(v->m_nBlendMode, 3);
        EXPECT_EQ(v->m_nCacheAsBitmap, 1);
        ASSERT_EQ(v->m_filters.size(), 1u);
        auto* blur = dynamic_cast<CSWFFilterBlur*>(v->m_filters[0]);
        ASSERT_NE(blur, nullptr);
        EXPECT_EQ(blur->m_blurY, 0x30000u);
        EXPECT_EQ(blur->m_passes, 16);
        EXPECT_EQ(v->m_nActionLength, clip.size());
        EXPECT_EQ(m.root()->m_actionList.size(), 1u);
    }
}

TEST(Shapes, BitmapFillsAndMorphBounds)
{
    // ImportAssets (57): source URL, count 2, then id and name pairs.
    Bytes imp;  // ImportAssets defines IDs 5 and 6 as nodes
    Str(imp, "lib.swf");
    U16(imp, 2);
    U16(imp, 5), Str(imp, "a");
    U16(imp, 6), Str(imp, "b");
    Bytes shape;
    U16(shape, 7);
    Append(shape, Rect(0, 100, 0, 100));
    // Three bitmap fills (type 0x41) name ids 5, 5 and 0. The expected used set {5} shows that
    // duplicates collapse and id 0 is not recorded.
    U8(shape, 3);
    for (unsigned id : {5u, 5u, 0u}) {
        U8(shape, 0x41);
        U16(shape, id);
        Append(shape, Matrix());
    }
    // Zero line styles, then zero index widths and the end record.
    U8(shape, 0);
    U8(shape, 0x00);
    U8(shape, 0x00);
    Bytes morph;
    U16(morph, 8);
    Append(morph, Rect(0, 100, 0, 100));
    // The end bounds differ from the start bounds. The node's rect is their union: xmin min(0,-50)
    // = -50, xmax max(100,50) = 100, ymin min(0,20) = 0, ymax max(100,200) = 200.
    Append(morph, Rect(-50, 50, 20, 200));
    U32(morph, 0);
    U8(morph, 1);
    U8(morph, 0x41);
    // DependencyFixup finds no node for 9, so it stays in UsedIDs but the morph gets no child.
    U16(morph, 9);  // not defined: the used-ID set only
    Append(morph, Matrix());
    Append(morph, Matrix());
    U8(morph, 0);
    Bytes t = Tag(57, imp);
    Append(t, Tag(32, shape));
    Append(t, Tag(46, morph));
    Append(t, End());
    Parsed m(t);
    ASSERT_TRUE(m.ok);
    CSWFTag* s = m.node(7);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->UsedIDs(), (std::set<unsigned short>{5}));
    ASSERT_EQ(s->m_childList.size(), 1u);
    EXPECT_EQ(s->m_childList[0], m.node(5));
    EXPECT_EQ(m.node(5)->UserIDs().count(7), 1u);
    CSWFTag* ms = m.node(8);
    ASSERT_NE(ms, nullptr);
    EXPECT_EQ(ms->m_tagPair.rect.xmin, -50);
    EXPECT_EQ(ms->m_tagPair.rect.xmax, 100);
    EXPECT_EQ(ms->m_tagPair.rect.ymin, 0);
    EXPECT_EQ(ms->m_tagPair.rect.ymax, 200);
    EXPECT_EQ(ms->UsedIDs().count(9), 1u);
    EXPECT_TRUE(ms->m_childList.empty());
}

TEST(Fonts, CodeTablesNarrowAndWide)
{
    struct Case {
        bool wide;
        int version;
        const char* table;
    };
    // Codes C A B Z A are unsorted with a duplicate. The table shows sorted runs: A to C merge
    // into one range, and Z stands alone. The duplicate A appears once in the table, but codes
    // keeps all 5 entries. Wide fonts print four hex digits.
    const Case cases[] = {
        {false, 8, "[0x41-0x43, 'A'-'C'] [0x5a, 'Z'] "},
        {true, 8, "[0x0041-0x0043, 'A'-'C'] [0x005a, 'Z'] "},
    };
    for (const Case& c : cases) {
        Bytes t = Font2(1, "Arial", {0x43, 0x41, 0x42, 0x5A, 0x41}, c.wide);
        Append(t, End());
        Parsed m(t, c.version);
        ASSERT_TRUE(m.ok);
        CSWFTag* font = m.node(1);
        ASSERT_NE(font, nullptr);
        EXPECT_EQ(font->GetProperty("Font Name"), "Arial");
        EXPECT_EQ(font->GetProperty("Glyphs Count"), "5");
        EXPECT_EQ(font->GetProperty("Language Code"), "1(Latin)");
        EXPECT_EQ(font->GetProperty("Code Table"), c.table);
        ASSERT_EQ(m.p.m_fontCodeTables.count(1), 1u);
        EXPECT_EQ(m.p.m_fontCodeTables[1]->codes.size(), 5u);
    }
}

TEST(Texts, StaticTextRebuiltThroughCodeTable)
{
    struct Case {
        int version;
        bool wide;
        std::vector<unsigned> codes;
        std::string text;
    };
    // Version 5 keeps the 16-bit code 0x82A0 as its two legacy bytes. Version 8 encodes 0x65E5 as
    // three UTF-8 bytes.
    const Case cases[] = {
        {8, false, {'H', 'e', 'y'}, "Hey"},
        {5, true, {0x82A0, 0x41, 0x42}, "\x82\xA0" "AB"},  // legacy bytes kept as they are
        {8, true, {0x65E5, 'e', 'y'}, "\xE6\x97\xA5" "ey"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Bytes text;
        U16(text, 2);
        Append(text, Rect(0, 100, 0, 100));
        Append(text, Matrix());
        // Glyph and advance fields are 8 bits each, so each glyph entry below takes two bytes:
        // index, then advance.
        U8(text, 8), U8(text, 8);
        // The first record sets font 1, colour FF0000 and height 240, and has 2 glyphs with
        // indices 0 and 1.
        U8(text, 0x8C);  // font and colour
        U16(text, 1);
        U8(text, 0xFF), U8(text, 0), U8(text, 0);
        U16(text, 240);
        U8(text, 2);
        U8(text, 0), U8(text, 10), U8(text, 1), U8(text, 10);
        // The second record has no style flags and 2 glyphs. Index 2 maps to the third code, while
        // index 9 finds no entry and adds nothing. So the text is built from codes 0, 1 and 2.
        U8(text, 0x80);
        U8(text, 2);
        U8(text, 2), U8(text, 10), U8(text, 9), U8(text, 10);  // index 9 is beyond the table
        U8(text, 0);
        Bytes t = Font2(1, "Arial", c.codes, c.wide);
        Append(t, Tag(11, text));
        Append(t, End());
        Parsed m(t, c.version);
        ASSERT_TRUE(m.ok);
        CSWFTag* node = m.node(2);
        ASSERT_NE(node, nullptr);
        const auto& names = node->PropertyNames();
        ASSERT_EQ(names.size(), 4u);
        EXPECT_EQ(names[0], "Using Font");
        EXPECT_EQ(node->GetProperty("Using Font"), "Arial");
        // The RGB colour read from the record is shown with an alpha of ff.
        EXPECT_EQ(node->GetProperty("Text Color"), "ARGB(ffff0000)");
        EXPECT_EQ(node->GetProperty("Using Font Height"), "240");
        EXPECT_EQ(node->GetProperty("Text String"), c.text);
        EXPECT_EQ(node->FindTag(1, false), m.node(1));
        EXPECT_EQ(m.node(1)->UserIDs().count(2), 1u);
    }
}

TEST(Texts, EditTextHtmlFontLinks)
{
    Bytes name;
    U16(name, 3);
    Str(name, "Arial");
    Str(name, "(c)");
    Bytes edit;
    U16(edit, 4);
    Append(edit, Rect(0, 100, 0, 100));
    // These flags make the body an align byte, four layout words (leading last, 0xFFFE), the
    // variable name, and then the initial HTML text. No font id field is present.
    U16(edit, 0x0080 | 0x0200 | 0x2000);
    U8(edit, 1);
    U16(edit, 0), U16(edit, 0), U16(edit, 0), U16(edit, 0xFFFE);
    Str(edit, "v");
    // The only font reference is the HTML face "Arial". The expected used set {1, 3} shows it
    // links both the font defined with that name and the font renamed to it.
    Str(edit, "<p><font face=\"Arial\">x</font></p>");
    Bytes t = Font2(1, "Arial", {'x'}, false);
    Append(t, Font2(3, "Other", {'x'}, false));
    Append(t, Tag(88, name));
    Append(t, Tag(37, edit));
    Append(t, End());
    Parsed m(t);
    ASSERT_TRUE(m.ok);
    CSWFTag* node = m.node(4);
    ASSERT_NE(node, nullptr);
    // Leading is shown as an unsigned number: 0xFFFE is 65534.
    EXPECT_EQ(node->GetProperty("Leading"), "65534");
    EXPECT_EQ(node->GetProperty("Is HTML"), "yes");
    EXPECT_EQ(node->GetProperty("Veriable Name"), "v");
    EXPECT_NE(node->FindTag(1, false), nullptr);
    EXPECT_NE(node->FindTag(3, false), nullptr);
    EXPECT_EQ(node->UsedIDs(), (std::set<unsigned short>{1, 3}));
}

TEST(ControlTags, PropertiesTable)
{
    Bytes sym;
    U16(sym, 2);
    U16(sym, 0), Str(sym, "Main");
    U16(sym, 5), Str(sym, "Icon");
    // The FileAttributes byte 0x19 gives the three "yes"/network properties checked below. The
    // frame has two labels, "st" and then "u".
    Bytes t = Tag(69, {0x19, 0, 0, 0});
    Append(t, Tag(76, sym));
    Append(t, Tag(43, {'s', 't', 0}));
    Append(t, Tag(43, {'u', 0}));
    Append(t, ShowFrame());
    Append(t, Tag(38, {1, 2}));
    Append(t, Tag(73, {1, 2}));
    Append(t, End());
    Parsed m(t);
    ASSERT_TRUE(m.ok);
    auto& kids = m.p.m_pRootTag->m_childList;
    // Frame labels do not become children of the root, and code 73 adds no node, so three children
    // remain.
    ASSERT_EQ(kids.size(), 3u);  // FileAttributes, SymbolClass, code 38; no align zones
    EXPECT_EQ(kids[0]->GetProperty("Access"), "network only");
    EXPECT_EQ(kids[0]->GetProperty("Has Metadata"), "yes");
    EXPECT_EQ(kids[0]->GetProperty("Using Action Script 3.0"), "yes");
    EXPECT_EQ(kids[1]->PropertyNames(),
              (std::vector<std::string>{"Symbols Count", "Main", "Icon"}));
    EXPECT_EQ(kids[1]->GetProperty("Icon"), "5");
    EXPECT_EQ(kids[2]->m_tagPair.type, 38);
    // Both labels are recorded in m_labelFrames, but the frame's label name is the first one,
    // "st".
    EXPECT_EQ(m.p.m_labelFrames.size(), 2u);
    EXPECT_STREQ(m.root()->m_frameList.at(0)->GetLabelName(), "st");
}

// --- corpus: every movie parses; script segments agree with a count of their tags ---

namespace {

// Clip-event records of one PlaceObject2/3 body, read with a reader of its own.
unsigned CountClipEvents(const uint8_t* b, size_t n, bool v3, int version)
{
    // An independent little-endian reader over one place body. byte() resets bit alignment. A read
    // past n returns 0 but still advances pos, so the size checks below see the overrun. bits(k)
    // reads most significant bit first and starts a new byte whenever the bit count is 0.
    size_t pos = 0, bit = 0;
    auto byte = [&]() -> uint32_t { bit = 0; return pos < n ? b[pos++] : (pos++, 0u); };
    auto u16 = [&] { uint32_t lo = byte(); return lo | byte() << 8; };
    auto u32 = [&] { uint32_t lo = u16(); return lo | u16() << 16; };
    auto bits = [&](int k) {
        uint32_t v = 0;
        while (k-- > 0) {
            if (bit == 0) {
                bit = 8;
                ++pos;
            }
            --bit;
            uint32_t cur = pos - 1 < n ? b[pos - 1] : 0;
            v = (v << 1) | ((cur >> bit) & 1);
        }
        return v;
    };
    auto str = [&] { while (pos < n && b[pos] != 0) ++pos; ++pos; bit = 0; };
    // PlaceObject3 has a 16-bit flags word and PlaceObject2 an 8-bit one. Both are followed by the
    // 16-bit depth.
    uint32_t flags = v3 ? u16() : byte();
    u16();
    if (v3 && (flags & 0x800))
        str();
    if (flags & 0x02)
        u16();
    // Matrix: optional scale and rotate pairs, each with a 5-bit size, then the translate pair. It
    // is byte-aligned before and after.
    if (flags & 0x04) {
        bit = 0;
        if (bits(1)) { int k = bits(5); bits(2 * k); }
        if (bits(1)) { int k = bits(5); bits(2 * k); }
        int k = bits(5);
        bits(2 * k);
        bit = 0;
    }
    // Colour transform: the add and multiply flags pick which groups of four fields are present,
    // each field k bits wide.
    if (flags & 0x08) {
        bit = 0;
        int add = bits(1), mult = bits(1), k = bits(4);
        bits(k * 4 * (add + mult));
        bit = 0;
    }
    if (flags & 0x10) u16();
    if (flags & 0x20) str();
    if (flags & 0x40) u16();
    if (v3) {
        if (flags & 0x100) {
            unsigned count = byte();
            // Bytes to skip after the filter id byte for each filter id. Ids marked -1 are sized
            // from their own fields. Ids above 7 skip nothing, as in
            // PlaceObject3CacheByteByVersionAndFilters with id 9.
            static const int fixed[8] = {23, 9, 15, 27, -1, -1, 80, -1};
            for (unsigned i = 0; i < count && pos <= n; ++i) {
                unsigned id = byte();
                if (id > 7) continue;
                if (fixed[id] >= 0) { pos += fixed[id]; continue; }
                if (id == 5) { unsigned x = byte(), y = byte(); pos += 8 + 4 * x * y + 5; continue; }
                unsigned c = byte();
                pos += 5 * c + 19;
            }
        }
        if (flags & 0x200) byte();
        // The cache byte is read only from version 10, matching
        // PlaceObject3CacheByteByVersionAndFilters.
        if ((flags & 0x400) && version >= 10) byte();
    }
    if (!(flags & 0x80) || pos >= n)
        return 0;
    bool wide = version > 5;
    // Reserved word, then the all-events mask. The mask is 32 bits from version 6, as are the
    // per-record event flags.
    u16();
    wide ? u32() : u16();
    unsigned records = 0;
    // A zero event word ends the list. A size past the remaining bytes stops the scan, and a size
    // of 0 is skipped uncounted. In ClipEventsKeyPressAndOversizeRecord, sizes 3 and 1 are counted
    // and 1000 stops the scan, giving 2.
    while (pos < n) {
        uint32_t events = wide ? u32() : u16();
        if (events == 0) break;
        uint32_t size = u32();
        if (pos > n || size > n - pos) break;
        if (size == 0) continue;
        ++records;
        pos += size;
    }
    return records;
}

// The sprite set is filled after each sprite's body has been walked. So a DoInitAction counts only
// when its sprite's definition came earlier in the file. DoABC is counted only on the main
// timeline.
struct TagCounts {
    unsigned doAction = 0, doABC = 0, doInitAction = 0, clipEvents = 0;
    int version = 0;
    std::set<unsigned> sprites;  // sprites whose definition is complete
};

void CountTags(const Bytes& data, size_t pos, size_t end, TagCounts& c, int depth)
{
    for (const vex::test::TagRef& tag : vex::test::WalkTags(data.data(), pos, end).tags) {
        // The reader drops a record that reaches the end of the data.
        if (tag.code == 0 || tag.End() >= data.size())
            return;
        const size_t start = tag.body, len = tag.length;
        const unsigned code = tag.code;
        if (code == 12)
            ++c.doAction;
        if ((code == 72 || code == 82) && depth == 0)
            ++c.doABC;
        // The first two body bytes as a little-endian id, or 0 for shorter bodies.
        unsigned id = len >= 2 ? data[start] | data[start + 1] << 8 : 0;
        if (code == 26 || code == 70)
            c.clipEvents += CountClipEvents(data.data() + start, len, code == 70, c.version);
        if (code == 59 && len >= 2 && c.sprites.count(id))
            ++c.doInitAction;
        // Recursion stops at depth 32. It starts 4 bytes into the body, past the sprite id and
        // frame count.
        if (code == 39 && depth < 32)
            CountTags(data, start + 4, start + len, c, depth + 1);
        if (code == 39)
            c.sprites.insert(id);
    }
}

// Adds this sprite's per-frame action counts to n. Segments with block type 4 go to init and type
// 3 to clips, which the corpus test compares with the DoInitAction and clip-event counts.
void CountFrameActions(CSWFSpriteTag* s, unsigned& n, unsigned& init, unsigned& clips)
{
    for (CSWFFrame* f : s->m_frameList)
        n += static_cast<unsigned>(f->m_actions.size());
    for (CSWFActionSegment* a : s->m_actionList) {
        init += a->m_blockType == 4;
        clips += a->m_blockType == 3;
    }
}

}  // namespace

// Each fixture that parses has its script segments compared with independent tag counts. Files
// that fail to parse are skipped. The final checks require more than 100 parsed files, with some
// clip-event and init segments, so the comparison cannot pass with nothing checked.
TEST(SWFCorpus, ScriptSegmentsAgreeWithTagCounts)
{
    VEX_REQUIRE_FIXTURES();
    int checked = 0;
    unsigned totalClips = 0, totalInit = 0;
    for (auto& e : std::filesystem::recursive_directory_iterator(vex::test::FixturesDir())) {
        if (!e.is_regular_file() || e.path().extension() != ".swf")
            continue;
        std::string path = e.path().string();
        SCOPED_TRACE(path);
        CSWFParse p;
        p.m_strFileName = e.path().filename().string();
        if (!p.ParseFileStructure(path.c_str(), false))
            continue;
        // The counter walks the parser's data buffer from m_nTagsStart, so both read the same
        // bytes.
        Bytes data(p.m_pData, p.m_pData + p.m_nDataLength);
        TagCounts c;
        c.version = p.m_nSWFVersion;
        CountTags(data, p.m_nTagsStart, data.size(), c, 0);
        EXPECT_EQ(p.m_abcSegments.size(), c.doABC);
        unsigned actions = 0, init = 0, clips = 0;
        CountFrameActions(static_cast<CSWFSpriteTag*>(p.m_pRootTag), actions, init, clips);
        // Every sprite node, nested or not, is a child of the root, so this loop covers all
        // timelines.
        for (CSWFTag* t : p.m_pRootTag->m_childList)
            if (auto* s = dynamic_cast<CSWFSpriteTag*>(t))
                CountFrameActions(s, actions, init, clips);
        EXPECT_EQ(actions, c.doAction);
        EXPECT_EQ(init, c.doInitAction);
        EXPECT_EQ(clips, c.clipEvents);
        totalClips += clips;
        totalInit += init;
        ++checked;
    }
    EXPECT_GT(checked, 100);
    EXPECT_GT(totalClips, 0u);
    EXPECT_GT(totalInit, 0u);
}

// Sprite 12 has two frames closed by its length. Sprite 14 has only End, so it has 0 frames. Init
// actions for 12, 14 and 99 get ordinals 0, 1 and 2 in tag order.
TEST(Timelines, SpriteWithoutEndInitActionsAndExports)
{
    Bytes inner = ShowFrame();
    Append(inner, ShowFrame());  // no End: the declared length closes the sprite
    Bytes t = Shape(1, 100, 100);
    Append(t, Sprite(12, inner));
    Append(t, Sprite(14, End()));
    for (unsigned id : {12u, 14u, 99u}) {
        Bytes init;
        U16(init, id);
        U8(init, 0x07);  // Stop
        U8(init, 0);
        Append(t, Tag(59, init));
    }
    Bytes exp;
    U16(exp, 1);
    U16(exp, 14), Str(exp, "Widget");
    Append(t, Tag(56, exp));
    Append(t, Tag(43, {'m', 0}));
    Append(t, End());
    Parsed m(t, 6);
    ASSERT_TRUE(m.ok);
    auto* s12 = dynamic_cast<CSWFSpriteTag*>(m.node(12));
    auto* s14 = dynamic_cast<CSWFSpriteTag*>(m.node(14));
    ASSERT_NE(s12, nullptr);
    ASSERT_NE(s14, nullptr);
    EXPECT_EQ(s12->GetProperty("Frame Count"), "2");
    EXPECT_EQ(s14->GetProperty("Frame Count"), "0");
    ASSERT_EQ(s12->m_actionList.size(), 1u);
    ASSERT_EQ(s14->m_actionList.size(), 1u);
    EXPECT_EQ(s12->m_actionList[0]->GetDoInitActionNum(), 0);
    EXPECT_EQ(s14->m_actionList[0]->GetDoInitActionNum(), 1);
    EXPECT_EQ(s14->m_actionList[0]->m_spriteId, 14);
    // The init action naming an undefined sprite keeps its node without a segment.
    unsigned initNodes = 0;
    for (CSWFTag* c : m.p.m_pRootTag->m_childList)
        initNodes += c->m_tagPair.type == 59;
    EXPECT_EQ(initNodes, 3u);
    // Exported in frame 0 and used by no tag: "Export in first frame" is true.
    CSWFTag* exportNode = m.p.m_pRootTag->FindTag(0, 56, false);
    ASSERT_NE(exportNode, nullptr);
    EXPECT_EQ(exportNode->m_tagPair.num, 14);
    EXPECT_EQ(exportNode->GetProperty("Export in first frame"), "true");
    EXPECT_EQ(s14->Desc(), "Widget");
    EXPECT_EQ(exportNode->GetProperty("Export"), "sprite14 as \"Widget\"");
    // The label after the sprites ends the main timeline as its last frame.
    ASSERT_EQ(m.root()->m_frameList.size(), 1u);
    EXPECT_STREQ(m.root()->m_frameList[0]->GetLabelName(), "m");
}

TEST(Strings, LegacyCodePageBelowVersion6)
{
    struct Case {
        int version;
        Bytes bytes;
        std::string label;
    };
    const Case cases[] = {
        {5, {0x82, 0xA0, 0}, "\xE3\x81\x82"},        // Shift-JIS 82 A0 becomes UTF-8
        {6, {0xE3, 0x81, 0x82, 0}, "\xE3\x81\x82"},  // from version 6 UTF-8 is kept
        {6, {0x82, 0xA0, 0}, "\xE3\x81\x82"},        // and bytes that are not UTF-8 are legacy text
    };
    int saved = GetLocalLangEncodingCode();
    SetLocalLangEncodingCode(1);
    for (const Case& c : cases) {
        Bytes t = Tag(43, c.bytes);
        Append(t, End());
        Parsed m(t, c.version);
        ASSERT_TRUE(m.ok);
        ASSERT_EQ(m.root()->m_frameList.size(), 1u);
        EXPECT_EQ(std::string(m.root()->m_frameList[0]->GetLabelName()), c.label) << c.version;
    }
    SetLocalLangEncodingCode(saved);
}
