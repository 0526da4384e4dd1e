/*
 * Tests the movie commands end to end through Cli, which runs one command line and returns its
 * exit status, stdout and stderr. A table of argument lists checks statuses and message fragments.
 * Each extractable item is written to its own movie, which must start with the uncompressed SWF
 * signature and open again with tree. The sample's tree is also read directly: group names and
 * sizes, a class node and a sprite's frames. A file with an LZMA header must make every loading
 * command fail with the same reason.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "Platform/testsupport/TestSupport.h"
#include "Vexorin/CocoaSWFParser.h"
#include "Vexorin/CliRun_test.h"
#include "Vexorin/Commands.h"

using namespace vex::app;

using vex::test::Cli;
using vex::test::CliResult;

namespace {

std::string Sample()
{
    // VEX_SAMPLES_DIR has to be a string literal, because it is joined to the file name by literal
    // concatenation.
    return VEX_SAMPLES_DIR "/sample.swf";
}

}  // namespace

TEST(MovieCommands, StatusesAndMessages)
{
    vex::test::ScratchDir dir;
    const std::string sample = Sample();
    // The scratch directory never gets this file, so a command fails to open it and its error is
    // expected to name the path.
    const std::string missing = dir.file("missing.swf");
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string inOut;  // expected in stdout
        std::string inErr;  // expected in stderr
    } cases[] = {
        {{"tree", sample}, kExitOk, "sample.swf\n  ", ""},
        {{"tree"}, kExitUsage, "", "usage: vexorin tree"},
        {{"tree", missing}, kExitFailed, "", missing},
        {{"code", sample}, kExitOk, "// ---- sample.swf/", ""},
        {{"code", sample, "--item", "Action/sample/ui/Greeter"}, kExitOk, "class Greeter", ""},
        {{"code", sample, "--item", "Action/sample/ui/Greeter", "--pcode"}, kExitOk, "// ---- ", ""},
        {{"code", sample, "--html"}, kExitOk, "<html>", ""},
        {{"code", sample, "--pcode", "--raw"}, kExitUsage, "", "exclude"},
        {{"code", sample, "--item", "Action/nothing"}, kExitFailed, "", "no item"},
        {{"code", sample, "--item", "Shape"}, kExitFailed, "", "no code"},
        {{"code", missing}, kExitFailed, "", missing},
        {{"extract", sample, "--item", "Shape/shape 1"}, kExitUsage, "", "--out"},
        {{"extract", sample, "--item", "Action/sample/ui/Greeter", "--out", dir.file("x.swf")},
         kExitFailed, "", "not a resource"},
        {{"extract", sample, "--item", "Shape/shape 1", "--out", dir.file("no/such/dir/x.swf")},
         kExitFailed, "", "could not be written"},
    };
    // An empty inOut or inErr always matches, since find("") returns 0; only the non-empty
    // fragments constrain a case.
    for (const Case& c : cases) {
        CliResult r = Cli(c.args);
        std::string what = ::testing::PrintToString(c.args);
        EXPECT_EQ(r.status, c.status) << what << "\n" << r.err;
        // Only the first 300 characters of stdout go into the failure message, because code
        // listings can be long.
        EXPECT_NE(r.out.find(c.inOut), std::string::npos) << what << "\n" << r.out.substr(0, 300);
        EXPECT_NE(r.err.find(c.inErr), std::string::npos) << what << "\n" << r.err;
        // A successful command must leave stderr completely empty, not just free of the expected
        // fragment.
        if (c.status == kExitOk) {
            EXPECT_EQ(r.err, "") << what;
        }
    }
}

TEST(MovieCommands, ExtractWritesAMovieOfTheItem)
{
    vex::test::ScratchDir dir;
    struct Case {
        std::string item;
        int minSize;
    } cases[] = {{"Shape/shape 1", 30}, {"Frame/frame 1", 30}, {"Sprite/sprite 7/frame 2", 30},
                 {"Font/font 4", 60}, {"Sound/sound 6", 100}, {"Image/image 3", 60},
                 {"Text/text 5", 60}, {"Sprite/sprite 7", 30}};
    // The counter gives each item its own output file, item1.swf through item8.swf, so no case
    // reads another case's output.
    int n = 0;
    for (const Case& c : cases) {
        std::string out = dir.file("item" + std::to_string(++n) + ".swf");
        CliResult r = Cli({"extract", Sample(), "--item", c.item, "--out", out});
        // ASSERT stops at the first failed extraction, because the checks after it read the
        // written file.
        ASSERT_EQ(r.status, kExitOk) << c.item << "\n" << r.err;
        std::vector<uint8_t> bytes = vex::test::ReadFile(out);
        // Every minSize is at least 30, so once this passes the three-byte signature slice below
        // stays inside the vector.
        ASSERT_GE(bytes.size(), static_cast<size_t>(c.minSize)) << c.item;
        EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 3), "FWS") << c.item;
        // Reading the new movie back with tree shows the extracted file is a complete movie, not
        // just a correct header.
        CliResult tree = Cli({"tree", out});
        EXPECT_EQ(tree.status, kExitOk) << c.item << "\n" << tree.err;
    }
}

TEST(MovieCommands, SampleMovieTree)
{
    std::string reason;
    // On failure OpenMovie returns null and leaves its explanation in reason, which the assertion
    // prints.
    std::unique_ptr<CCocoaSWFParser> movie = OpenMovie(Sample(), reason);
    ASSERT_NE(movie, nullptr) << reason;
    std::vector<std::string> groups;
    // Each entry is "name:count" in tree order, so the comparison checks group order as well as
    // child counts.
    for (auto& g : movie->m_pRoot->children)
        groups.push_back(g->groupName + ":" + std::to_string(g->children.size()));
    EXPECT_EQ(groups, (std::vector<std::string>{"Shape:2", "Image:1", "Sound:1", "Font:1", "Text:1",
                                                "Sprite:1", "Frame:3", "Action:1", "Misc Tags:2"}));
    EXPECT_TRUE(movie->IsAS3Parser());
    TREENAMES* greeter = FindItemByPath(movie->m_pRoot.get(), "Action/sample/ui/Greeter");
    ASSERT_NE(greeter, nullptr);
    EXPECT_EQ(greeter->Kind(), kItemClass);
    // at(0) throws rather than reading past the end if the sprite group is empty.
    TREENAMES* sprite = movie->m_pGroups[kGroupSprite]->children.at(0).get();
    ASSERT_EQ(sprite->children.size(), 2u);
    // Sprite frames are named from one, so the second child is "frame 2".
    EXPECT_EQ(sprite->children[1]->name, "frame 2");
    EXPECT_EQ(sprite->children[1]->Kind(), kItemSpriteFrame);
}

// One loader gives every command the same reason for a movie it cannot read.
TEST(MovieCommands, LzmaMovieOneReason)
{
    vex::test::ScratchDir dir;
    const std::string movie = dir.file("lzma.swf");
    // A ZWS header and some packed-looking bytes.
    std::vector<uint8_t> bytes = {'Z', 'W', 'S', 13, 60, 0, 0, 0, 5, 0, 0, 0, 0x5D, 0, 0, 0x10, 0};
    // Everything after the given header bytes is zero up to 60 bytes.
    bytes.resize(60, 0);
    FILE* f = fopen(movie.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
    // The list mixes commands that only read the movie with commands that also write an --out file
    // in the scratch directory; all must stop at loading.
    const std::vector<std::vector<std::string>> runs = {
        {"info", movie},
        {"tree", movie},
        {"svg", movie, "--out", dir.file("a.svg")},
        {"html5", movie, "--out", dir.file("a.html")},
        {"xfl", movie, "--out", dir.file("a")},
        {"fla", movie, "--out", dir.file("a.fla")},
        {"model", movie},
    };
    for (const auto& args : runs) {
        CliResult r = Cli(args);
        EXPECT_EQ(r.status, kExitFailed) << args[0];
        // The same text is expected from every command, which holds only if they all load through
        // one path.
        EXPECT_NE(r.err.find("unsupported compression (LZMA)"), std::string::npos) << args[0] << ": " << r.err;
    }
}
