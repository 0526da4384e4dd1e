/*
 * Checks that the reader's one-resource writers (SaveSimpleMovie, SaveSimpleFrame,
 * SaveSpriteFrame, ExportBinaryData) produce well-formed files, plus a few small helpers.
 * WalkMovie checks each output apart from CSWFParse, using only the test-support tag walker, and
 * FirstOfCode picks the source tag out of a parsed movie. Each writer test parses a fixture or a
 * hand-built movie, saves one resource, walks the result, and usually parses it again with a fresh
 * CSWFParse.
 */
#include "SWFBase/SWFParse/SWFSimpleMovie.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "Platform/testsupport/SwfBytes.h"
#include "Platform/testsupport/TestSupport.h"
#include "SWFBase/SWFParse/SWFParse.h"
#include "SWFBase/SWFParse/SWFTag.h"

namespace {

// Tag codes of an uncompressed movie, read without our reader.
struct Walk {
    bool ok = false;
    int version = 0;
    int headerFrames = 0;
    std::vector<int> codes;
    // Code 1 is ShowFrame in these tests, so Count(1) is the number of frames the file really
    // shows.
    int Count(int code) const { return static_cast<int>(std::count(codes.begin(), codes.end(), code)); }
};

Walk WalkMovie(const std::string& path)
{
    Walk w;
    std::vector<uint8_t> b = vex::test::ReadFile(path);
    // Files under 21 bytes, or not starting with "FWS" (compressed outputs included), leave ok
    // false.
    if (b.size() < 21 || b[0] != 'F' || b[1] != 'W' || b[2] != 'S')
        return w;
    // Little-endian length at bytes 4 to 7; b[7] is widened first so a high byte shifted by 24
    // does not overflow int.
    uint32_t length = b[4] | (b[5] << 8) | (b[6] << 16) | (uint32_t(b[7]) << 24);
    // A truncated or padded file fails here, because the stored length must equal the real size.
    if (length != b.size())
        return w;
    w.version = b[3];
    const size_t first = vex::test::FirstTagOffset(b);
    if (first > b.size())
        return w;
    // The frame count is the last header field, the two little-endian bytes just before the first
    // tag.
    w.headerFrames = b[first - 2] | (b[first - 1] << 8);
    const vex::test::TagWalk walk = vex::test::WalkTags(b, first);
    for (const vex::test::TagRef& tag : walk.tags)
        w.codes.push_back(tag.code);
    // ok also needs an End tag that finishes exactly at the last byte, so trailing bytes count as
    // a failure.
    w.ok = walk.ended && walk.end == b.size();
    return w;
}

// The first tag of that code; for sprites the first with frames.
CSWFTag* FirstOfCode(CSWFParse& movie, int code)
{
    // Only the root's direct children are searched; tags nested in sprites are never returned.
    for (CSWFTag* t : movie.m_pRootTag->m_childList) {
        if (!t || t->Code() != code)
            continue;
        auto* sprite = dynamic_cast<CSWFSpriteTag*>(t);
        // A frameless sprite is skipped so the frame-count checks have a timeline to compare with.
        if (code == 39 && sprite && sprite->m_frameList.empty())
            continue;
        return t;
    }
    return nullptr;
}

}  // namespace

// For each resource kind, the first tag of its code is saved alone and the output's version, first
// tag, frame count and required tags are checked.
TEST(SimpleMovie, EveryKindReadsBack)
{
    VEX_REQUIRE_FIXTURES();
    struct Case {
        const char* kind;
        const char* movie;
        int code;
        int frames;             // ShowFrames expected; -1: at least one
        std::vector<int> tags;  // codes that must be in the movie
    } cases[] = {
        {"shape", "corpus/visual/blend_modes/invert/test.swf", 2, 1, {2, 26}},
        {"morph", "corpus/visual/cache_as_bitmap/morph/test.swf", 46, 25, {46, 26}},
        {"morph2", "corpus/avm2/place_and_lookup/swf10/test.swf", 84, 25, {84}},
        {"lossless image", "corpus/avm2/bitmap_constr/test.swf", 20, 1, {20, 2, 26}},
        {"lossless2 image", "corpus/avm2/bitmap_pixelsnapping/test.swf", 36, 1, {36, 2, 26}},
        {"jpeg image", "media/mjpeg-frames.swf", 21, 1, {21, 2, 26}},
        {"sound", "corpus/avm2/movieclip_soundtransform/test.swf", 14, 1, {14, 15}},
        {"stream", "media/flv1-mp3-stream.swf", 45, -1, {45, 19}},
        {"font2 sheet", "corpus/from_gnash/misc-ming.all/consecutive_goto_frame_test/test.swf", 48, -1,
         {48, 33}},
        {"font3 sheet", "corpus/visual/cache_as_bitmap/edittext_scroll/test.swf", 75, -1, {75, 33}},
        {"text", "corpus/avm2/statictext_text/test.swf", 11, 1, {11, 26}},
        {"edit text", "corpus/from_gnash/misc-ming.all/consecutive_goto_frame_test/test.swf", 37, 1,
         {37, 26}},
        {"sprite", "corpus/timeline/frame_script_cleanup3/test.swf", 39, -1, {}},
        {"button", "corpus/avm1/tab_ordering_properties/test.swf", 7, 1, {7, 26}},
        {"button2", "corpus/timeline/frame_script_cleanup3/test.swf", 34, 1, {34, 26}},
        {"video", "media/flv1-mp3-stream.swf", 60, 24, {60, 61, 26}},
    };
    // Every output of the loop goes into this one scratch directory, one file per kind.
    vex::test::ScratchDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        CSWFParse movie;
        ASSERT_TRUE(movie.ParseFileStructure(vex::test::Fixture(c.movie).c_str(), false));
        CSWFTag* tag = FirstOfCode(movie, c.code);
        if (!tag) {
            // Tags the reader keeps elsewhere until their handlers are in.
            ADD_FAILURE() << "no tag " << c.code << " in " << c.movie;
            continue;
        }
        std::string out = dir.file(std::string(c.kind) + ".swf");
        SRECT frame;
        ASSERT_TRUE(movie.SaveSimpleMovie(out.c_str(), tag, frame, true));
        Walk w = WalkMovie(out);
        ASSERT_TRUE(w.ok);
        EXPECT_EQ(w.version, movie.m_nSWFVersion);
        // The file attributes first from version 8 on, then the background.
        EXPECT_EQ(w.codes.front(), movie.m_nSWFVersion >= 8 ? 69 : 9);
        // The header's frame count must agree with the ShowFrame tags actually written.
        EXPECT_EQ(w.headerFrames, w.Count(1));
        // A sprite must keep all its frames; other kinds expect either a fixed count or, with -1,
        // at least one frame.
        if (auto* sprite = dynamic_cast<CSWFSpriteTag*>(tag); sprite && c.code == 39)
            EXPECT_EQ(w.Count(1), static_cast<int>(sprite->m_frameList.size()));
        else if (c.frames >= 0)
            EXPECT_EQ(w.Count(1), c.frames);
        else
            EXPECT_GE(w.Count(1), 1);
        for (int code : c.tags)
            EXPECT_GE(w.Count(code), 1) << "tag " << code;
        if (CSWFTag::GetKroType(static_cast<unsigned short>(c.code)) == 3) {
            // The image was measured: a rectangle of its pixels, in twips.
            EXPECT_GT(frame.xmax, 0);
            EXPECT_LT(frame.xmax, 400000);
            // Twips are 1/20 pixel, so a measured pixel width is a multiple of 20; the 400000
            // bound is 20000 pixels.
            EXPECT_EQ(frame.xmax % 20, 0);
            EXPECT_EQ(frame.xmin, 0);
        }

        // The reader must also accept the output, with its frame count matching the ShowFrames
        // counted by the walker.
        CSWFParse again;
        EXPECT_TRUE(again.ParseFileStructure(out.c_str(), false));
        EXPECT_EQ(again.m_nFrameCount, w.Count(1));
    }
}

// Saves one frame of the root timeline, then one frame of a sprite, and checks the files.
TEST(SimpleMovie, FramesReadBack)
{
    VEX_REQUIRE_FIXTURES();
    CSWFParse movie;
    ASSERT_TRUE(movie.ParseFileStructure(vex::test::Fixture("media/flv1-mp3-stream.swf").c_str(), false));
    auto* root = dynamic_cast<CSWFSpriteTag*>(movie.m_pRootTag);
    ASSERT_NE(root, nullptr);
    ASSERT_GE(root->m_frameList.size(), 2u);
    vex::test::ScratchDir dir;
    SRECT rect;
    ASSERT_TRUE(movie.SaveSimpleFrame(dir.file("f.swf").c_str(), root->m_frameList[1], rect, true));
    // The frame rectangle handed back has the movie's own stage width.
    EXPECT_EQ(rect.xmax, movie.m_rcFrame.xmax);
    Walk w = WalkMovie(dir.file("f.swf"));
    ASSERT_TRUE(w.ok);
    EXPECT_EQ(w.Count(1), 1);
    // Unlike the SaveSimpleMovie cases, this output is expected to open with the background tag
    // (9).
    EXPECT_EQ(w.codes.front(), 9);
    // The frame carries the stream's frames up to the one it shows.
    EXPECT_GE(w.Count(61), 1);

    // The sprite part runs only when the fixture has a sprite with frames; otherwise it is
    // silently skipped.
    CSWFTag* sprite = FirstOfCode(movie, 39);
    if (auto* s = dynamic_cast<CSWFSpriteTag*>(sprite); s && !s->m_frameList.empty()) {
        ASSERT_TRUE(movie.SaveSpriteFrame(dir.file("s.swf").c_str(), s, s->m_frameList[0], rect, true));
        EXPECT_TRUE(WalkMovie(dir.file("s.swf")).ok);
    }
}

// Feeds malformed records through the writers and expects refusals or trimmed copies rather than
// bad files.
TEST(SimpleMovie, HandMadeRecords)
{
    // A font two glyphs short of the last ID, a binary-data tag shorter than
    // its own header, a sprite whose inner tag claims more than the sprite.
    using vex::test::AppendTag;
    using vex::test::PutU16;
    std::vector<uint8_t> body;
    std::vector<uint8_t> font;
    PutU16(font, 65534);
    font.insert(font.end(), {0, 0, 0});
    PutU16(font, 401);  // glyph count: two pages, IDs 65535 and 65536
    AppendTag(body, 48, font, true);
    AppendTag(body, 87, {7, 0, 0}, true);
    // ExportBinaryData skips the six bytes before the payload, so only "abc" should reach the
    // file.
    AppendTag(body, 87, {8, 0, 0, 0, 0, 0, 'a', 'b', 'c'}, true);
    std::vector<uint8_t> sprite;
    PutU16(sprite, 9);
    PutU16(sprite, 1);
    // Code 26 with length field 0x3F, the marker for a 32-bit length that follows.
    PutU16(sprite, (26 << 6) | 0x3F);
    sprite.insert(sprite.end(), {0xFF, 0xFF, 0, 0});  // 65535 bytes claimed
    AppendTag(body, 39, sprite, true);
    AppendTag(body, 1, {});
    AppendTag(body, 0, {});
    const std::vector<uint8_t> movieBytes =
        vex::test::MovieFile(body, 10, {0x78, 0x00, 0x03, 0xE8, 0x00, 0x00, 0x0B, 0xB8, 0x00}, 12 << 8, 1);
    vex::test::ScratchDir dir;
    std::string path = dir.file("m.swf");
    {
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(movieBytes.data(), 1, movieBytes.size(), f);
        std::fclose(f);
    }
    CSWFParse movie;
    ASSERT_TRUE(movie.ParseFileStructure(path.c_str(), false));
    SRECT frame;
    // The check is skipped if the reader does not keep the font as a root child.
    if (CSWFTag* f = FirstOfCode(movie, 48)) {
        // With 400 glyphs a page, 401 glyphs take two pages, and the second page would need ID
        // 65536, past 16 bits, so the save must fail.
        EXPECT_FALSE(movie.SaveSimpleMovie(dir.file("font.swf").c_str(), f, frame, true));
    }
    std::vector<CSWFTag*> binaries;
    for (CSWFTag* t : movie.m_pRootTag->m_childList)
        if (t && t->Code() == 87)
            binaries.push_back(t);
    ASSERT_EQ(binaries.size(), 2u);
    EXPECT_FALSE(movie.ExportBinaryData(dir.file("short").c_str(), binaries[0]));
    // A refused export must not leave partial data behind.
    EXPECT_TRUE(vex::test::ReadFile(dir.file("short")).empty());
    ASSERT_TRUE(movie.ExportBinaryData(dir.file("bin").c_str(), binaries[1]));
    EXPECT_EQ(vex::test::ReadFile(dir.file("bin")), (std::vector<uint8_t>{'a', 'b', 'c'}));
    // A sprite is not a binary-data tag, so exporting it is refused.
    EXPECT_FALSE(movie.ExportBinaryData(dir.file("x").c_str(), FirstOfCode(movie, 39)));
    if (CSWFTag* s = FirstOfCode(movie, 39)) {
        ASSERT_TRUE(movie.SaveSimpleMovie(dir.file("sprite.swf").c_str(), s, frame, true));
        Walk w = WalkMovie(dir.file("sprite.swf"));
        EXPECT_TRUE(w.ok);
        EXPECT_EQ(w.Count(26), 0);  // the overlong inner tag is not copied
    }
}

TEST(SimpleMovie, SmallServices)
{
    struct Case {
        MATRIX m;
        bool illegal;
    } cases[] = {
        {{0, 0, 0, 0x10000, 0, 0}, true},              // scale 0 in x
        {{}, false},                                   // identity
        {{0x10000, 0x10000, 0x10000, 0x10000, 0, 0}, true},  // (1, 1) with skews (1, 1)
        {{0x20000, 0, 0, 0x8000, 100, 100}, false},
    };
    // With 0x10000 as 1.0, a matrix is illegal when scaleX times scaleY minus the product of the
    // skews is zero: 1·1−1·1 = 0 is illegal, while 2·0.5−0 = 1 is not.
    for (Case& c : cases)
        EXPECT_EQ(isIllegalMatrix(c.m), c.illegal);

    // These codes are expected to carry their own character ID, while ShowFrame, End, place tags
    // and stream blocks are not.
    for (unsigned short code : {2, 6, 39, 46, 60, 84, 87, 90, 91})
        EXPECT_TRUE(CSWFParse::HasTagId(code)) << code;
    for (unsigned short code : {0, 1, 8, 12, 18, 19, 26, 45, 61, 82})
        EXPECT_FALSE(CSWFParse::HasTagId(code)) << code;

    CSWFParse movie;
    movie.m_bProductInfo = 1;
    // With no flag set, IsFlex returns its argument when product info is present.
    EXPECT_TRUE(movie.IsFlex(true));
    EXPECT_FALSE(movie.IsFlex(false));
    // Once SetFlexFlag has been called, its value wins over the argument in either direction.
    movie.SetFlexFlag(false);
    EXPECT_FALSE(movie.IsFlex(true));
    movie.SetFlexFlag(true);
    EXPECT_TRUE(movie.IsFlex(false));
}

// Saving an image alone must renumber it, add a shape filled with it, and report the image's size.
TEST(SimpleMovie, LosslessImageGetsNewIdsAndItsSize)
{
    // DefineBitsLossless 100 x 50 with ID 40, then the shape's bitmap fill.
    std::vector<uint8_t> image = {40, 0, 3, 100, 0, 50, 0, 0, 0x78, 0x9C, 0x03, 0, 0, 0, 0, 1};
    std::vector<uint8_t> tags = vex::test::TagRecord(20, image);
    tags.insert(tags.end(), {0x40, 0x00, 0x00, 0x00});
    const std::vector<uint8_t> movieBytes =
        vex::test::MovieFile(tags, 10, {0x78, 0x00, 0x03, 0xE8, 0x00, 0x00, 0x0B, 0xB8, 0x00}, 12 << 8, 1);
    vex::test::ScratchDir dir;
    std::string path = dir.file("m.swf");
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(movieBytes.data(), 1, movieBytes.size(), f);
    std::fclose(f);

    CSWFParse movie;
    ASSERT_TRUE(movie.ParseFileStructure(path.c_str(), false));
    CSWFTag* tag = FirstOfCode(movie, 20);
    ASSERT_NE(tag, nullptr);
    SRECT frame;
    ASSERT_TRUE(movie.SaveSimpleMovie(dir.file("i.swf").c_str(), tag, frame, true));
    EXPECT_EQ(frame.xmin, 0);
    // 100 pixels × 20 = 2000 twips wide, and 50 × 20 = 1000 twips high.
    EXPECT_EQ(frame.xmax, 2000);
    EXPECT_EQ(frame.ymin, 0);
    EXPECT_EQ(frame.ymax, 1000);
    Walk w = WalkMovie(dir.file("i.swf"));
    ASSERT_TRUE(w.ok);
    // Version 10 puts file attributes first, then background, the image, its rectangle shape, the
    // place tag, ShowFrame and End.
    EXPECT_EQ(w.codes, (std::vector<int>{69, 9, 20, 2, 26, 1, 0}));
    // The copy is character 1 and the rectangle shape character 2.
    CSWFParse again;
    ASSERT_TRUE(again.ParseFileStructure(dir.file("i.swf").c_str(), false));
    CSWFTag* copy = FirstOfCode(again, 20);
    CSWFTag* shape = FirstOfCode(again, 2);
    ASSERT_TRUE(copy && shape);
    // The image's ID 40 becomes 1 in the copy, so the new shape can take 2.
    EXPECT_EQ(copy->ID(), 1);
    EXPECT_EQ(shape->ID(), 2);
}
