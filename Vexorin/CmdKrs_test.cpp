// vexorin krs: a shape with its images into a krs file, and the listing of one.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "KMCommon/MacCommon/FileUtil.h"
#include "Platform/testsupport/TestSupport.h"
#include "SWFBase/SWFParse/SWFBitmapTestTools_test.h"
#include "SWFBase/SWFParse/SWFParseTestMovie_test.h"
#include "Vexorin/CliRun_test.h"

namespace {

using swftest::BitWriter;
using swftest::Bytes;
using vex::test::Cli;
using vex::test::CliResult;

// Builds a tag of code 36 for a 3x2 image with format byte 5; its 3*2*4 = 24 pixel bytes, all 200,
// are stored compressed.
Bytes Lossless2(uint16_t id)
{
    Bytes body;
    swftest::U16(body, id);
    body.push_back(5);
    swftest::U16(body, 3);
    swftest::U16(body, 2);
    swftest::Append(body, vex::test::Compress(Bytes(3 * 2 * 4, 200)));
    return swftest::Tag(36, body);
}

// Shape 3 with one bitmap fill of image 1; the end record only.
Bytes Shape()
{
    // Tag code 2 with id 3 and bounds, then one fill style of type 0x41 pointing at bitmap 1, a
    // matrix, and a line style count of 0.
    Bytes body;
    swftest::U16(body, 3);
    swftest::Append(body, swftest::Rect(0, 200, 0, 200));
    body.insert(body.end(), {1, 0x41, 1, 0});
    swftest::Append(body, swftest::Matrix());
    body.push_back(0);
    BitWriter w;
    // One fill-index bit and zero line-index bits, then six zero bits that form the end-of-shape
    // record.
    w.Bits(1, 4);
    w.Bits(0, 4);
    w.Bits(0, 6);
    swftest::Append(body, w.Finish());
    return swftest::Tag(2, body);
}

struct Movie {
    vex::test::ScratchDir dir;
    std::string path;
    std::string out;
    Movie()
    {
        // The movie holds the image, the shape, tag 1 and the closing tag 0; the output folder is
        // made up front.
        Bytes tags = Lossless2(1);
        swftest::Append(tags, Shape());
        swftest::Append(tags, swftest::Tag(1, {}));
        swftest::Append(tags, swftest::Tag(0, {}));
        path = swftest::Write(dir, "m.swf", swftest::Movie(tags));
        out = dir.file("out");
        ::mkdir(out.c_str(), 0700);
    }
};

TEST(KrsCommand, WritesAndListsAShapeWithItsImage)
{
    Movie m;
    CliResult tree = Cli({"tree", m.path});
    ASSERT_EQ(tree.status, 0) << tree.err;
    // The name "../../up" points outside the output folder; the check below expects the written
    // file to stay under it.
    CliResult w = Cli({"krs", m.path, "--item", "Shape/shape 3", "--out", m.out, "--name", "../../up"});
    ASSERT_EQ(w.status, 0) << w.err << tree.out;
    ASSERT_FALSE(w.out.empty());
    // Strips the one newline the command prints after the path.
    const std::string written = w.out.substr(0, w.out.size() - 1);
    EXPECT_TRUE(IsPathUnder(m.out, written)) << written;
    const Bytes image = Lossless2(1), shape = Shape();
    CliResult r = Cli({"krs", "--read", written});
    ASSERT_EQ(r.status, 0) << r.err;
    // Version 2 and two records, the image before the shape; each record's length equals the whole
    // tag as built for the movie.
    EXPECT_EQ(r.out, "krs 2 2\n"
                     "record 36 1 " + std::to_string(image.size()) + "\n"
                     "record 2 3 " + std::to_string(shape.size()) + "\n"
                     "image 1 png 3x2\n"
                     "shape 3 fills=1 lines=0 records=0\n");
    // Without a name the file takes the item's name.
    CliResult plain = Cli({"krs", m.path, "--item", "Shape/shape 3", "--out", m.out});
    ASSERT_EQ(plain.status, 0) << plain.err;
    // A different path shows that the default name is not the one given by --name.
    EXPECT_NE(plain.out, w.out);
}

TEST(KrsCommand, RefusalsAndUsage)
{
    Movie m;
    // Two short files beginning "KRS2" that --read must refuse; bad also serves as an --out that
    // is a file, not a folder.
    const std::string bad = swftest::Write(m.dir, "bad.krs", Bytes{'K', 'R', 'S', '2', 11, 0, 0, 0, 0, 0});
    const std::string huge = swftest::Write(m.dir, "huge.krs", Bytes{'K', 'R', 'S', '2', 10, 0, 0, 0, 5, 0});
    struct Case {
        std::vector<std::string> args;
        int status;
    } cases[] = {
        {{"krs", m.path, "--item", "Image/image 1", "--out", m.out}, 1},
        {{"krs", m.path, "--item", "Shape/nothing", "--out", m.out}, 1},
        {{"krs", m.path, "--item", "Shape/shape 3", "--out", m.dir.file("missing/deeper")}, 0},
        {{"krs", m.path, "--item", "Shape/shape 3", "--out", bad}, 1},
        {{"krs", "--read", bad}, 1},
        {{"krs", "--read", huge}, 1},
        {{"krs", "--read", m.dir.file("none.krs")}, 1},
        {{"krs", m.path, "--item", "Shape/shape 3"}, 2},
        {{"krs", "--read", bad, m.path}, 2},
        {{"krs"}, 2},
    };
    for (const Case& c : cases) {
        CliResult r = Cli(c.args);
        // The last argument printed with the error identifies which case failed.
        EXPECT_EQ(r.status, c.status) << c.args.back() << ": " << r.err;
        if (r.status == 1) {
            EXPECT_FALSE(r.err.empty());
        }
    }
    // A missing output folder is created, as export and batch do.
    EXPECT_TRUE(PathIsDirectory(m.dir.file("missing/deeper"))) << m.dir.path();
}

}  // namespace
