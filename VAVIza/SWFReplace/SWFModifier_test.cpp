/*
 * Checks whole rewrites end to end. Source writes the records as a movie file and notes each
 * record's header offset, including records one level inside sprites. Node aims CSWFTag objects at
 * those offsets, and Rewrite runs a fresh CSWFModifier. Results are compared as code-and-body
 * lists read back from the output. End records are left out and compressed movies are uncompressed
 * first, so only the record sequence and the bodies matter.
 */
#include "VAVIza/SWFReplace/SWFModifier.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "KMCommon/MacCommon/FileUtil.h"
#include "Platform/testsupport/SwfBytes.h"
#include "Platform/testsupport/TestSupport.h"
#include "SWFBase/SWFParse/SWFTag.h"
#include "VAVIza/SWFReplace/DefineFontTagModifier.h"

namespace {

using vex::test::Bytes;
using vex::test::TagRecord;

// Defaulted equality lets EXPECT_EQ compare whole record lists; the stream operator prints bodies
// as numbers in failure messages.
struct Rec {
    uint16_t code;
    Bytes body;
    bool operator==(const Rec&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Rec& r)
{
    os << "{" << r.code << ":";
    for (uint8_t b : r.body)
        os << " " << int(b);
    return os << "}";
}

// The records of a timeline, End left out.
std::vector<Rec> Records(const uint8_t* data, size_t pos, size_t limit)
{
    std::vector<Rec> out;
    for (const vex::test::TagRef& t : vex::test::WalkTags(data, pos, limit).tags)
        if (t.code != 0)
            out.push_back({t.code, Bytes(data + t.body, data + t.End())});
    return out;
}

std::vector<Rec> MainRecords(const Bytes& file)
{
    // Compressed files are uncompressed first, so both forms compare alike.
    const Bytes m = vex::test::UncompressedMovie(file);
    return Records(m.data(), vex::test::FirstTagOffset(m), m.size());
}

// The records inside a sprite body (after its id and frame count).
std::vector<Rec> SpriteRecords(const Bytes& body)
{
    return Records(body.data(), 4, body.size());
}

Bytes Body(std::initializer_list<uint8_t> b)
{
    return Bytes(b);
}

// 15-bit frame rectangle (0, 11000, 0, 8000).
const Bytes kRect{0x78, 0x00, 0x05, 0x5F, 0x00, 0x00, 0x0F, 0xA0, 0x00};

Bytes Tags(const std::vector<Bytes>& records)
{
    Bytes out;
    for (const Bytes& r : records)
        out.insert(out.end(), r.begin(), r.end());
    // Two zero bytes form an End record: code 0, length 0.
    out.push_back(0);
    out.push_back(0);
    return out;
}

Bytes Sprite(uint16_t id, const std::vector<Bytes>& records)
{
    Bytes body;
    vex::test::PutU16(body, id);
    // The frame count is always 1, whatever the records, so a sprite without a ShowFrame still
    // claims one frame.
    vex::test::PutU16(body, 1);
    const Bytes inner = Tags(records);
    body.insert(body.end(), inner.begin(), inner.end());
    return TagRecord(39, body);
}

// A source movie on disk, its records' offsets, and tag nodes to aim at them.
struct Source {
    vex::test::ScratchDir dir;
    std::string path = dir.file("in.swf");
    std::string out = dir.file("out.swf");
    Bytes file;
    std::vector<size_t> offsets;  // of the records, sprites' records included, in file order
    std::vector<std::unique_ptr<CSWFTag>> nodes;

    Source(const std::vector<Bytes>& records, uint8_t version = 8, bool compressed = false)
    {
        file = vex::test::MovieFile(Tags(records), version, kRect, 0x1880, 1, compressed);
        WriteFileAtomic(path, file.data(), file.size());
        const Bytes m = vex::test::UncompressedMovie(file);
        // Only one level of sprite children is indexed.
        for (const auto& t : vex::test::WalkTags(m, vex::test::FirstTagOffset(m)).tags) {
            offsets.push_back(t.offset);
            if (t.code == 39)
                for (const auto& c : vex::test::WalkTags(m.data(), t.body + 4, t.End()).tags)
                    offsets.push_back(c.offset);
        }
    }
    // A node standing for the record at `index` of `offsets`.
    CSWFTag* Node(size_t index, unsigned short code)
    {
        // The offset given here is what GetReplaceTag matches against a record's header offset.
        nodes.push_back(std::make_unique<CSWFTag>(0, code, 0, offsets.at(index), 0));
        return nodes.back().get();
    }
    bool Rewrite(std::vector<REP_TAG>& reps)
    {
        // A fresh modifier per call means replaced-text ids and font flags never carry over
        // between rewrites; reps is emptied when it goes.
        CSWFModifier m;
        return m.ModifyMovie(path.c_str(), out.c_str(), &reps);
    }
    Bytes Output() const { return vex::test::ReadFile(out); }
};

REP_TAG Rep(CSWFTag* tag, int code, Bytes data)
{
    // A code of -1 keeps the stored record's code.
    REP_TAG r;
    r.tag = tag;
    r.code = code;
    r.data = std::move(data);
    return r;
}

const Bytes kFileAttributes = TagRecord(69, Body({0x08, 0, 0, 0}));
const Bytes kBackground = TagRecord(9, Body({1, 2, 3}));
const Bytes kShowFrame = TagRecord(1, {});

TEST(MovieRewriter, NoReplacementsWriteTheSameRecordsUncompressed)
{
    // A plain and a compressed source must both give uncompressed output with the source's
    // version.
    for (bool compressed : {false, true}) {
        // The second sprite's header says one frame, though it shows none.
        Source src({kFileAttributes, kBackground, TagRecord(2, Body({4, 0, 9, 9})),
                    Sprite(7, {TagRecord(26, Body({6, 1, 0})), kShowFrame}), Sprite(8, {TagRecord(26, Body({6, 1, 0}))}),
                    kShowFrame, kShowFrame},
                   10, compressed);
        std::vector<REP_TAG> none;
        ASSERT_TRUE(src.Rewrite(none));
        const Bytes out = src.Output();
        ASSERT_GE(out.size(), 8u + kRect.size() + 4);
        EXPECT_EQ(Bytes(out.begin(), out.begin() + 4), (Bytes{'F', 'W', 'S', 10})) << compressed;
        // Rectangle and rate as stored.
        const Bytes in = vex::test::UncompressedMovie(src.file);
        // This span covers the 8-byte header, the rectangle and the 2-byte rate.
        const long head = 8 + long(kRect.size()) + 2;
        EXPECT_EQ(Bytes(out.begin() + 8, out.begin() + head), Bytes(in.begin() + 8, in.begin() + head));
        // This is the low byte of the frame count; the ShowFrame inside the first sprite is not
        // counted.
        EXPECT_EQ(out[8 + kRect.size() + 2], 2) << "two ShowFrames on the main timeline";
        EXPECT_EQ(MainRecords(out), MainRecords(src.file));
    }
}

TEST(MovieRewriter, ReplacementsKeepTheIdAndTheSpriteAroundThem)
{
    Source src({kBackground, TagRecord(11, Body({5, 0, 1, 1})),
                Sprite(7, {TagRecord(14, Body({8, 0, 0x22, 1, 0, 0, 0})), kShowFrame}), kShowFrame});
    // Records: 0 background, 1 text, 2 sprite, 3 sound in the sprite, 4 its ShowFrame, ...
    std::vector<REP_TAG> reps;
    // The sound in the sprite keeps its id 8, so {0xAA, 0xBB, 7, 7} becomes {8, 0, 7, 7}.
    reps.push_back(Rep(src.Node(3, 14), -1, Body({0xAA, 0xBB, 7, 7})));
    // The text's id 5 takes the first two bytes under the new code 33, giving {5, 0, 9}.
    reps.push_back(Rep(src.Node(1, 11), 33, Body({0, 0, 9})));
    reps.push_back(Rep(src.Node(1, 11), 33, Body({0, 0, 1, 2, 3})));  // a second one for the same record
    // The background has no id, so its body is written as given.
    reps.push_back(Rep(src.Node(0, 9), -1, Body({4, 5, 6})));
    // Offset 3 lies inside the first record's header, so no record starts there.
    CSWFTag stray(0, 2, 0, 3, 0);
    reps.push_back(Rep(&stray, -1, Body({1, 2})));  // matches no record
    ASSERT_TRUE(src.Rewrite(reps));
    const std::vector<Rec> main = MainRecords(src.Output());
    // The duplicate and the stray add nothing, leaving background, text, sprite and ShowFrame.
    ASSERT_EQ(main.size(), 4u);
    EXPECT_EQ(main[0], (Rec{9, Body({4, 5, 6})}));
    EXPECT_EQ(main[1], (Rec{33, Body({5, 0, 9})}));
    ASSERT_EQ(main[2].code, 39);
    // This is the low byte of the sprite id, kept as stored.
    EXPECT_EQ(main[2].body[0], 7);
    EXPECT_EQ(SpriteRecords(main[2].body), (std::vector<Rec>{{14, Body({8, 0, 7, 7})}, {1, {}}}));
}

TEST(MovieRewriter, SettingsOfReplacedTextsAreDroppedInThatRewriteOnly)
{
    // Text 5 (code 11) and text 6 (code 37) are each followed by a code 74 settings record for
    // their id.
    const std::vector<Bytes> records{TagRecord(11, Body({5, 0, 1})), TagRecord(14, Body({9, 0, 1})),
                                     TagRecord(74, Body({5, 0, 0x40})), TagRecord(37, Body({6, 0, 2})),
                                     TagRecord(74, Body({6, 0, 0x40})), kShowFrame};
    Source src(records);
    {
        // Another record replaced between the text and its settings.
        std::vector<REP_TAG> reps;
        // Replacing text 5 marks its id, so its settings disappear. Text 6 is not replaced and
        // keeps its settings.
        reps.push_back(Rep(src.Node(0, 11), 33, Body({0, 0, 3})));
        reps.push_back(Rep(src.Node(1, 14), -1, Body({0, 0, 4})));
        ASSERT_TRUE(src.Rewrite(reps));
        const std::vector<Rec> main = MainRecords(src.Output());
        EXPECT_EQ(main, (std::vector<Rec>{{33, Body({5, 0, 3})}, {14, Body({9, 0, 4})}, {37, Body({6, 0, 2})},
                                          {74, Body({6, 0, 0x40})}, {1, {}}}));
    }
    {
        // A later rewrite that replaces no text keeps every setting.
        std::vector<REP_TAG> reps;
        reps.push_back(Rep(src.Node(1, 14), -1, Body({0, 0, 4})));
        ASSERT_TRUE(src.Rewrite(reps));
        // A new modifier starts with no marked ids, and record 1 is not a text, so all six records
        // stay.
        EXPECT_EQ(MainRecords(src.Output()).size(), records.size());
    }
}

TEST(MovieRewriter, NewRecordsComeFirstOrRightAfterFileAttributes)
{
    struct Case {
        const char* name;
        std::vector<Bytes> records;
        size_t at;
    } cases[] = {
        {"without FileAttributes", {kBackground, kShowFrame}, 0},
        {"with FileAttributes", {kFileAttributes, kBackground, kShowFrame}, 1},
        {"FileAttributes only", {kFileAttributes}, 1},
        {"empty", {}, 0},
    };
    for (const Case& c : cases) {
        Source src(c.records);
        std::vector<REP_TAG> reps;
        // Without a tag, this is a new record on the main timeline.
        reps.push_back(Rep(nullptr, 36, Body({30, 0, 5, 1, 0, 1, 0})));
        reps.push_back(Rep(nullptr, 2, Body({1})));  // too short for its id: left out
        ASSERT_TRUE(src.Rewrite(reps)) << c.name;
        std::vector<Rec> expected = MainRecords(src.file);
        // The new record is inserted at index `at`. With FileAttributes only, or no records, the
        // call after the loop places it.
        expected.insert(expected.begin() + long(c.at), Rec{36, Body({30, 0, 5, 1, 0, 1, 0})});
        EXPECT_EQ(MainRecords(src.Output()), expected) << c.name;
    }
}

TEST(MovieRewriter, CompositeFontsGoOnceBeforeTheFirstReplacedText)
{
    Source src({kBackground, TagRecord(11, Body({5, 0, 1})), TagRecord(33, Body({6, 0, 1})), kShowFrame});
    // The composite list is shared state: the font is added here and released after the rewrite.
    auto font = std::make_unique<DefineFontTagModifier>();
    // The first two bytes are the id slot; CreateBlockTag drops them and writes m_fontId 40,
    // giving {40, 0, ...} under code 48.
    const Bytes fontBody{0, 0, 0, 0, 0, 0, 0, 2, 0};
    font->SetBuffer(fontBody.data(), static_cast<uint32_t>(fontBody.size()), false);
    font->m_fontId = 40;
    font->m_tagCode = 48;
    EXPECT_EQ(DefineFontTagModifier::AddCompositeFontToList(std::move(font)), 1);
    std::vector<REP_TAG> reps;
    reps.push_back(Rep(src.Node(1, 11), 33, Body({0, 0, 3})));
    reps.push_back(Rep(src.Node(2, 33), -1, Body({0, 0, 4})));
    const bool ok = src.Rewrite(reps);
    // The list is released before any assertion, so a failure cannot leave it filled for later
    // tests.
    DefineFontTagModifier::ReleaseCompositeFontList();
    ASSERT_TRUE(ok);
    EXPECT_EQ(DefineFontTagModifier::CompositeReplaceFontCount(), 0);
    // The background comes first, then the font once, before the first replaced text, even though
    // the second replacement is a text too.
    EXPECT_EQ(MainRecords(src.Output()),
              (std::vector<Rec>{{9, Body({1, 2, 3})}, {48, Body({40, 0, 0, 0, 0, 0, 0, 2, 0})},
                                {33, Body({5, 0, 3})}, {33, Body({6, 0, 4})}, {1, {}}}));
}

TEST(MovieRewriter, BodiesTooShortForAnIdAreCopiedAsTheyAre)
{
    // The first body, one byte long, cannot hold an id; the second can.
    Source src({TagRecord(2, Body({7})), TagRecord(2, Body({8, 0, 1})), kShowFrame});
    std::vector<REP_TAG> reps;
    reps.push_back(Rep(src.Node(0, 2), -1, Body({0, 0, 5})));  // the record cannot give an id
    reps.push_back(Rep(src.Node(1, 2), -1, Body({5})));        // the body cannot take one
    ASSERT_TRUE(src.Rewrite(reps));
    // Both replacements fall back to the stored records, so the output equals the source.
    EXPECT_EQ(MainRecords(src.Output()), MainRecords(src.file));
}

TEST(MovieRewriter, DeepSpritesAndChildrenPastTheirSpriteStayBounded)
{
    // Sprites nested 60 deep: the deepest are copied as stored.
    Bytes nested = Sprite(100, {kShowFrame});
    for (uint16_t id = 99; id > 40; --id)
        nested = Sprite(id, {nested, kShowFrame});
    // A sprite whose second child claims more bytes than the sprite holds.
    Bytes spriteBody{7, 0, 1, 0};
    const Bytes place = TagRecord(26, Body({6, 1, 0}));
    spriteBody.insert(spriteBody.end(), place.begin(), place.end());
    spriteBody.insert(spriteBody.end(), {0x05, 0x03, 1, 2});  // code 12, 5 bytes stated, 2 there
    Source src({nested, TagRecord(39, spriteBody), kShowFrame});
    std::vector<REP_TAG> none;
    ASSERT_TRUE(src.Rewrite(none));
    const std::vector<Rec> main = MainRecords(src.Output());
    ASSERT_EQ(main.size(), 3u);
    // The nested chain comes out unchanged, with the levels past the depth bound copied whole.
    EXPECT_EQ(main[0], MainRecords(src.file)[0]);
    // The overrunning child ends the sprite's walk and is dropped; the writer still appends End.
    EXPECT_EQ(SpriteRecords(main[1].body), (std::vector<Rec>{{26, Body({6, 1, 0})}}));
    EXPECT_EQ(main[1].body[2], 1) << "the cut sprite's frame count as stored";
}

TEST(MovieRewriter, FailuresLeaveNoOutput)
{
    // One reps list serves three failures: a missing file, a file that is not a movie, and an
    // output folder that does not exist.
    Source src({kBackground, kShowFrame});
    std::vector<REP_TAG> reps;
    CSWFModifier missing;
    EXPECT_FALSE(missing.ModifyMovie(src.dir.file("none.swf").c_str(), src.out.c_str(), &reps));
    EXPECT_FALSE(PathFileExists(src.out));
    const Bytes text{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '\n'};
    WriteFileAtomic(src.dir.file("text.swf"), text.data(), text.size());
    CSWFModifier notMovie;
    EXPECT_FALSE(notMovie.ModifyMovie(src.dir.file("text.swf").c_str(), src.out.c_str(), &reps));
    EXPECT_FALSE(PathFileExists(src.out));
    CSWFModifier unwritable;
    const std::string out = src.dir.file("no/such/folder/out.swf");
    EXPECT_FALSE(unwritable.ModifyMovie(src.path.c_str(), out.c_str(), &reps));
    EXPECT_FALSE(PathFileExists(out));
}

}  // namespace
