// One-resource movies of small hand-made movies, each showing one way a copy
// can go wrong, read back by the independent structure check.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "Platform/testsupport/MovieCheck.h"
#include "Platform/testsupport/TestSupport.h"
#include "SWFBase/SWFParse/SWFBitmapTestTools_test.h"
#include "Vexorin/Commands.h"
#include "Vexorin/CliRun_test.h"
#include "Vexorin/MovieBytes_test.h"

using vex::test::MovieBytes;
using vex::test::MovieSummary;
using vex::test::MovieTag;
using vex::test::TagRecord;
using Bytes = std::vector<uint8_t>;

using vex::test::Cli;
using vex::test::CliResult;

namespace {

// Takes a by value and appends b to that copy, so nested calls such as Cat({0x02}, Cat(x, y))
// build a new body without changing either argument.
Bytes Cat(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// 0..8000 x 0..6000 twips, 15 bits a field.
const Bytes kRect = {0x78, 0x00, 0x03, 0xE8, 0x00, 0x00, 0x0B, 0xB8, 0x00};

// Appends a tag of code 2, which the expectations count as the shape definition: the given id with
// five zero bytes after it. It returns m so calls chain.
MovieBytes& Shape(MovieBytes& m, uint16_t id)
{
    return m.Tag(2, MovieBytes::Id(id, {0x00, 0x00, 0x00, 0x00, 0x00}));
}
// Places character id at depth with a tag of code 26: one flag byte, then depth, then id.
// PlaceWithRatio and MoveRatio write the same code with other flag bytes and fields.
MovieBytes& Place(MovieBytes& m, uint16_t depth, uint16_t id)
{
    return m.Tag(26, Cat({0x02}, Cat(MovieBytes::Id(depth), MovieBytes::Id(id))));
}
MovieBytes& PlaceWithRatio(MovieBytes& m, uint16_t depth, uint16_t id, uint16_t ratio)
{
    return m.Tag(26, Cat({0x12}, Cat(MovieBytes::Id(depth), Cat(MovieBytes::Id(id),
                                                              MovieBytes::Id(ratio)))));
}
// Names a depth and a ratio but no character. The video case uses it for its second frame, where
// depth 1 already holds the stream.
MovieBytes& MoveRatio(MovieBytes& m, uint16_t depth, uint16_t ratio)
{
    return m.Tag(26, Cat({0x11}, Cat(MovieBytes::Id(depth), MovieBytes::Id(ratio))));
}
// A sprite showing character `placed` in one frame.
MovieBytes& Sprite(MovieBytes& m, uint16_t id, uint16_t placed)
{
    // The sprite's timeline is built by hand inside its body: one placement of `placed` at depth
    // 1, then the frame end and closing record the trailing comment names.
    Bytes body = MovieBytes::Id(id, {1, 0});
    Bytes inner = Cat({0x02}, Cat(MovieBytes::Id(1), MovieBytes::Id(placed)));
    // TagRecord frames the placement as a whole tag record, because the sprite tag holds complete
    // records rather than bare placement fields.
    body = Cat(body, TagRecord(26, inner));
    body = Cat(body, {0x40, 0x00, 0x00, 0x00});  // ShowFrame, End
    return m.Tag(39, body);
}
MovieBytes& Font(MovieBytes& m, uint16_t id)
{
    // DefineFont2 "A" without glyphs: flags, language, name, count, code table offset.
    return m.Tag(48, MovieBytes::Id(id, {0x00, 0x00, 1, 'A', 0, 0, 2, 0}));
}
MovieBytes& Text(MovieBytes& m, uint16_t id, uint16_t font)
{
    // Empty bounds and matrix, no glyph bits; one style record naming the font.
    return m.Tag(11, MovieBytes::Id(id, Cat({0x00, 0x00, 0, 0, 0x88},
                                            Cat(MovieBytes::Id(font), {240, 0, 0, 0}))));
}

// Counts the tags of one code in a summarized copy, so a case can check that a definition was
// copied exactly once, at most once or not at all.
size_t Count(const MovieSummary& s, uint16_t code)
{
    return static_cast<size_t>(std::count_if(s.tags.begin(), s.tags.end(),
                                             [code](const MovieTag& t) { return t.code == code; }));
}
// Index of the first tag of that code; the tag count when there is none.
size_t IndexOf(const MovieSummary& s, uint16_t code)
{
    for (size_t i = 0; i < s.tags.size(); ++i)
        if (s.tags[i].code == code)
            return i;
    // Returning the size makes a missing tag compare after every present one in the EXPECT_LT
    // checks. With 5 tags and no code 88, IndexOf gives 5.
    return s.tags.size();
}

}  // namespace

// Each case builds a small movie of its version and extracts every path in `items` from it. Each
// copy must pass CheckMovieStructure with no complaints before `expect` looks at its tags.
TEST(ExtractMovies, EachCopyPassesTheIndependentCheck)
{
    vex::test::ScratchDir dir;
    struct Case {
        const char* what;
        std::function<void(MovieBytes&)> build;
        uint8_t version;
        std::vector<const char*> items;
        std::function<void(const MovieSummary&)> expect;
    } cases[] = {
        {"a sprite keeps one End",
         [](MovieBytes& m) { Sprite(Shape(m, 1), 3, 1); Place(m, 1, 3).ShowFrame(); }, 6,
         {"Sprite/sprite 3", "Sprite/sprite 3/frame 1", "Frame/frame 1"},
         [](const MovieSummary& s) { EXPECT_LE(Count(s, 39), 1u); }},
        {"font names and text settings follow their character",
         [](MovieBytes& m) {
             Font(m, 1).Tag(88, {1, 0, 'A', 0, 0});
             Text(m, 2, 1).Tag(74, MovieBytes::Id(2, Bytes(10, 0)));
             Place(m, 1, 2).ShowFrame();
         },
         6, {"Text/text 2", "Frame/frame 1", "Font/font 1"},
         [](const MovieSummary& s) {
             // The font definition (code 48) must come before the code-88 tag that follows it in
             // the input.
             EXPECT_LT(IndexOf(s, 48), IndexOf(s, 88));
         }},
        {"a character placed twice is defined once",
         [](MovieBytes& m) { Place(Place(Shape(m, 1), 1, 1), 2, 1).ShowFrame(); }, 6,
         {"Frame/frame 1"}, [](const MovieSummary& s) { EXPECT_EQ(Count(s, 2), 1u); }},
        {"a frame carries the video frames it shows",
         [](MovieBytes& m) {
             m.Tag(60, MovieBytes::Id(5, {2, 0, 16, 0, 16, 0, 0x00, 2}));
             PlaceWithRatio(m, 1, 5, 0).Tag(61, MovieBytes::Id(5, {0, 0, 0x00, 0x00, 0x84, 0x00}));
             m.ShowFrame();
             MoveRatio(m, 1, 1).Tag(61, MovieBytes::Id(5, {1, 0, 0x00, 0x00, 0x86, 0x00}));
             m.ShowFrame();
         },
         7, {"Frame/frame 2"},
         [](const MovieSummary& s) {
             // Frame 2 shows both video frames, so extracting it must carry both tags of code 61,
             // after the stream definition of code 60.
             EXPECT_EQ(Count(s, 61), 2u);
             EXPECT_LT(IndexOf(s, 60), IndexOf(s, 61));
         }},
        {"character 0 keeps its ID in its placements",
         [](MovieBytes& m) {
             Shape(m, 0);
             Place(m, 1, 0).ShowFrame();
         },
         6, {"Shape/shape 0", "Frame/frame 1"},
         [](const MovieSummary& s) {
             ASSERT_LT(IndexOf(s, 2), s.tags.size());
             // The copy's shape body must begin with 0, the id the case gave the shape, rather
             // than a renumbered id.
             EXPECT_EQ(s.tags[IndexOf(s, 2)].body[0], 0);
         }},
        {"a video stream 0 keeps its frames",
         [](MovieBytes& m) {
             m.Tag(60, MovieBytes::Id(0, {1, 0, 16, 0, 16, 0, 0x00, 2}));
             PlaceWithRatio(m, 1, 0, 0).Tag(61, MovieBytes::Id(0, {0, 0, 0x00, 0x00, 0x84, 0x00}));
             m.ShowFrame();
         },
         7, {"Frame/frame 1", "Video/streamvideo 0"},
         [](const MovieSummary& s) { EXPECT_EQ(Count(s, 61), 1u); }},
        {"file attributes first from version 8, flags copied, metadata flag off",
         [](MovieBytes& m) {
             m.Tag(69, {0x19, 0, 0, 0});
             Place(Shape(m, 1), 1, 1).ShowFrame();
         },
         10, {"Shape/shape 1", "Frame/frame 1"},
         [](const MovieSummary& s) {
             ASSERT_FALSE(s.tags.empty());
             EXPECT_EQ(s.tags[0].code, 69);
             // The input flags 0x19 come back as 0x09, so only bit 0x10, the one the case names
             // the metadata flag, is cleared. The tag must also be first in the copy.
             EXPECT_EQ(s.tags[0].body, (Bytes{0x09, 0, 0, 0}));
         }},
        {"no file attributes before version 8",
         [](MovieBytes& m) { Place(Shape(m, 1), 1, 1).ShowFrame(); }, 7, {"Shape/shape 1"},
         [](const MovieSummary& s) { EXPECT_EQ(Count(s, 69), 0u); }},
        {"scaling grids of buttons and sprites are kept",
         [](MovieBytes& m) {
             Shape(m, 1);
             // DefineButton2: flags, no actions, one record (all states, shape 1 at depth 1).
             m.Tag(34, MovieBytes::Id(4, {0x00, 0, 0, 0x0F, 1, 0, 1, 0, 0x00, 0x00, 0x00}));
             // A tag of code 78 names button 4 with the rectangle kRect, and the sprite gets one
             // too. Extracting the button must keep one after the button's definition.
             m.Tag(78, Cat(MovieBytes::Id(4), kRect));
             Sprite(m, 3, 1).Tag(78, Cat(MovieBytes::Id(3), kRect));
             Place(Place(m, 1, 4), 2, 3).ShowFrame();
         },
         8, {"Button/button 4", "Frame/frame 1"},
         [](const MovieSummary& s) {
             ASSERT_GE(Count(s, 78), 1u);
             EXPECT_LT(IndexOf(s, 34), IndexOf(s, 78));
         }},
        {"a frame keeps its event sounds",
         [](MovieBytes& m) {
             m.Tag(14, MovieBytes::Id(7, {0x00, 4, 0, 0, 0, 0x80, 0x80, 0x80, 0x80}));
             // Code 14 defines sound 7 and code 15 refers to it in the frame. Extracting frame 1
             // must copy the definition once and before that use.
             m.Tag(15, MovieBytes::Id(7, {0x00}));
             Place(Shape(m, 1), 1, 1).ShowFrame();
         },
         6, {"Frame/frame 1"},
         [](const MovieSummary& s) {
             EXPECT_EQ(Count(s, 14), 1u);
             EXPECT_LT(IndexOf(s, 14), IndexOf(s, 15));
         }},
    };
    // n numbers the input files, so each case writes its own m1.swf, m2.swf and so on.
    int n = 0;
    for (const Case& c : cases) {
        MovieBytes m(c.version);
        c.build(m);
        const std::string movie = dir.file("m" + std::to_string(++n) + ".swf");
        m.Write(movie);
        for (const char* item : c.items) {
            // Every item writes to the same out.swf, and each run replaces the previous copy
            // before it is read.
            const std::string out = dir.file("out.swf");
            CliResult r = Cli({"extract", movie, "--item", item, "--out", out});
            // ASSERT stops the whole test at the first failed extract, since the checks after it
            // would read a missing or earlier copy.
            ASSERT_EQ(r.status, vex::app::kExitOk) << c.what << ": " << item << "\n" << r.err;
            const Bytes bytes = vex::test::ReadFile(out);
            EXPECT_EQ(vex::test::CheckMovieStructure(bytes), std::vector<std::string>{})
                << c.what << ": " << item;
            // The trace is set after the structure check, which prints the case and item itself,
            // so that `expect` failures carry them too.
            SCOPED_TRACE(std::string(c.what) + ": " + item);
            c.expect(vex::test::SummarizeMovie(bytes));
        }
    }
}

// Extracts one font from the sample movie and demands a copy with no structure complaints that
// holds at least one tag of code 33.
TEST(ExtractMovies, GlyphSheetsOfTheSampleEndTheirTextRecords)
{
    vex::test::ScratchDir dir;
    const std::string sample = VEX_SAMPLES_DIR "/sample.swf";
    CliResult r = Cli({"extract", sample, "--item", "Font/font 4", "--out", dir.file("f.swf")});
    ASSERT_EQ(r.status, vex::app::kExitOk) << r.err;
    const Bytes bytes = vex::test::ReadFile(dir.file("f.swf"));
    EXPECT_EQ(vex::test::CheckMovieStructure(bytes), std::vector<std::string>{});
    EXPECT_GE(Count(vex::test::SummarizeMovie(bytes), 33), 1u);
}

// Each PNG and GIF picture of 7 by 5 pixels is stored twice, under code 21 as id 1 and under code
// 90 as id 2. Extracting either image must give a stage of 140 by 100 twips, 20 twips per pixel.
TEST(ExtractMovies, StageOfPicturesInsideTheJpegForms)
{
    if (!vex::test::HaveTool("convert", "-version"))
        GTEST_SKIP() << "ImageMagick missing";
    vex::test::ScratchDir dir;
    for (const char* format : {"png", "gif"}) {
        const std::string picture = dir.file(std::string("p.") + format);
        ASSERT_TRUE(vex::test::RunTool({"convert", "-size", "7x5", "xc:red", picture}));
        const Bytes data = vex::test::ReadFile(picture);
        Bytes jpeg4 = MovieBytes::Id(2);
        // Appends data.size() as four bytes, low byte first: a 300-byte picture gives 0x2C, 0x01,
        // 0, 0.
        for (int i = 0; i < 4; ++i)
            jpeg4.push_back(static_cast<uint8_t>(data.size() >> (8 * i)));
        jpeg4 = Cat(Cat(jpeg4, {0, 0}), data);
        MovieBytes m(10);
        m.Tag(21, Cat(MovieBytes::Id(1), data)).Tag(90, jpeg4).ShowFrame();
        const std::string movie = dir.file("m.swf");
        m.Write(movie);
        for (const char* item : {"Image/image 1", "Image/image 2"}) {
            CliResult r = Cli({"extract", movie, "--item", item, "--out", dir.file("o.swf")});
            ASSERT_EQ(r.status, vex::app::kExitOk) << format << " " << item << "\n" << r.err;
            MovieSummary s = vex::test::SummarizeMovie(vex::test::ReadFile(dir.file("o.swf")));
            EXPECT_EQ(s.xmax - s.xmin, 7 * 20) << format << " " << item;
            EXPECT_EQ(s.ymax - s.ymin, 5 * 20) << format << " " << item;
        }
    }
}

// One movie holds a shape, a code-87 tag with id 9 and two identical script blocks. Every refusal
// below must exit kExitFailed with one error line and leave the movie unchanged.
TEST(ExtractMovies, RefusalsAndTheOutputFile)
{
    vex::test::ScratchDir dir;
    MovieBytes m(10);
    m.Tag(69, {0x08, 0, 0, 0});
    Shape(m, 1);
    m.Tag(87, MovieBytes::Id(9, {0, 0, 0, 0, 'd', 'a', 't', 'a'}));
    // Two script blocks without classes: two items of one name.
    const Bytes abc = {1, 0, 0, 0, 0, 16, 0, 46, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    m.Tag(82, abc).Tag(82, abc);
    Place(m, 1, 1).ShowFrame();
    const std::string movie = dir.file("m.swf");
    m.Write(movie);
    const Bytes original = vex::test::ReadFile(movie);
    // The hard link gives the movie a second name. The second case can only be refused if the
    // output is recognised as the input file itself rather than by its path string.
    ASSERT_EQ(::link(movie.c_str(), dir.file("same.swf").c_str()), 0);

    // out is the --out path, item the --item path, and inErr a piece the error text must contain.
    struct Case {
        std::string out;
        std::string item;
        std::string inErr;
    } cases[] = {
        {movie, "Shape/shape 1", "is the movie being read"},
        {dir.file("same.swf"), "Shape/shape 1", "is the movie being read"},
        {dir.file("o.swf"), "Misc Tags/DoABC 0#3", "no item"},
        // Items without a picture or sound: refused, naming the item (the
        // second of two equal names with its number), never the output file.
        {dir.file("o.swf"), "Misc Tags/DefineBinaryData 9", "/DefineBinaryData 9: "},
        {dir.file("o.swf"), "Misc Tags/DoABC 0", "/DoABC 0: "},
        {dir.file("o.swf"), "Misc Tags/DoABC 0#2", "/DoABC 0#2: "},
    };
    for (const Case& c : cases) {
        CliResult r = Cli({"extract", movie, "--item", c.item, "--out", c.out});
        EXPECT_EQ(r.status, vex::app::kExitFailed) << c.item;
        EXPECT_NE(r.err.find(c.inErr), std::string::npos) << r.err;
        // Exactly one newline: each refusal is a single line on the error stream.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        // Only the runs aimed at o.swf check this. The first two cases are refused because of
        // their output path, so their message may name it.
        if (c.out == dir.file("o.swf")) {
            EXPECT_EQ(r.err.find("o.swf"), std::string::npos) << r.err;
        }
    }
    // No refused run changed the movie, not even through its hard link, and none left bytes in
    // o.swf.
    EXPECT_EQ(vex::test::ReadFile(movie), original);
    EXPECT_TRUE(vex::test::ReadFile(dir.file("o.swf")).empty());

    // An output file that is replaced keeps its permission bits.
    const std::string out = dir.file("kept.swf");
    // A default MovieBytes movie is written first, so the run replaces an existing file whose mode
    // it must keep.
    vex::test::MovieBytes().Write(out);
    ASSERT_EQ(::chmod(out.c_str(), 0640), 0);
    CliResult r = Cli({"extract", movie, "--item", "Shape/shape 1", "--out", out});
    ASSERT_EQ(r.status, vex::app::kExitOk) << r.err;
    struct stat st;
    ASSERT_EQ(::stat(out.c_str(), &st), 0);
    // Masking with 07777 drops the file-type bits, so only the permission, setuid, setgid and
    // sticky bits are compared.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    // More than 30 bytes shows that the file now holds the extracted shape rather than the default
    // movie written before.
    EXPECT_GT(vex::test::ReadFile(out).size(), 30u);
}
