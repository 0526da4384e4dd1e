/*
 * Runs the fla command through the test CLI and checks its exit codes and printed lines. Bad
 * options give status 2 and create no document, while a good run prints the document, its class
 * files and the project file, in that order. Each failure gives status 1 with one error line
 * naming the file at fault. A file of the user's where a class file would go stops the export and
 * is left untouched. The published player is read back from the document's Contents stream with
 * Python's olefile module.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "KMCommon/MacCommon/FileUtil.h"
#include "Platform/testsupport/TestSupport.h"
#include "SWFBase/SWFParse/SWFBitmapTestTools_test.h"
#include "Vexorin/CliRun_test.h"
#include "Vexorin/MovieBytes_test.h"

namespace {

TEST(CmdFla, UsageErrors)
{
    VEX_REQUIRE_FIXTURES();
    const std::string movie = vex::test::Fixture("real/ZeroClipboard.swf");
    vex::test::ScratchDir dir;
    const std::string out = dir.file("m.fla");
    // Each line lacks the movie or --out, names a non-.fla output, gives a version outside 6 to 10
    // or not a number, gives a motion precision outside 0 to 10, or adds an unknown option. None
    // may create m.fla.
    const std::vector<std::vector<std::string>> lines = {
        {"fla", movie},
        {"fla", "--out", out},
        {"fla", movie, "--out", dir.file("m.xfl")},
        {"fla", movie, "--out", out, "--version", "5"},
        {"fla", movie, "--out", out, "--version", "11"},
        {"fla", movie, "--out", out, "--version", "x"},
        {"fla", movie, "--out", out, "--motion-precision", "11"},
        {"fla", movie, "--out", out, "--motion-precision", "-1"},
        {"fla", movie, "--out", out, "--bogus"},
    };
    for (const auto& args : lines) {
        const auto r = vex::test::Cli(args);
        EXPECT_EQ(r.status, 2) << args.back();
        EXPECT_TRUE(r.out.empty());
    }
    EXPECT_FALSE(UA_PathFileExists(out));
}

TEST(CmdFla, PrintsTheFilesWritten)
{
    VEX_REQUIRE_FIXTURES();
    vex::test::ScratchDir dir;
    // The upper-case "Doc.FLA" is accepted because the extension test ignores case.
    const auto r = vex::test::Cli({"fla", vex::test::Fixture("corpus/avm1/as2_oop/test.swf"), "--out",
                                   dir.file("Doc.FLA"), "--version", "8", "--no-guides", "--no-folders",
                                   "--motion-precision", "0"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Document first, then the class files, then the project file.
    EXPECT_EQ(r.out.substr(0, r.out.find('\n')), dir.file("Doc.FLA"));
    EXPECT_NE(r.out.find(dir.file("MyObject.as") + "\n"), std::string::npos);
    // rfind from size()-2 skips the final newline and lands on the one before the last line, which
    // must be Doc.flp.
    EXPECT_EQ(r.out.substr(r.out.rfind('\n', r.out.size() - 2) + 1), dir.file("Doc.flp") + "\n");
    std::istringstream lines(r.out);
    int count = 0;
    for (std::string line; std::getline(lines, line); ++count) EXPECT_TRUE(UA_PathFileExists(line)) << line;
    // This fixture gives six lines, and each must be an existing file.
    EXPECT_EQ(count, 6);
}

TEST(CmdFla, FailuresNameTheFile)
{
    VEX_REQUIRE_FIXTURES();
    vex::test::ScratchDir dir;
    ASSERT_EQ(UA_WriteFile(dir.file("junk.swf"), std::string("not a movie"), false), 1);
    ASSERT_EQ(UA_CreateDirectory(dir.file("taken.fla/")), 1);
    const std::string movie = vex::test::Fixture("real/ZeroClipboard.swf");
    // movie is the input, out the --out path, and named the path the error line must contain. The
    // unreadable and absent movies name themselves, while the missing folder and the existing
    // directory taken.fla name the output.
    struct Case {
        std::string movie, out, named;
    } cases[] = {
        {dir.file("junk.swf"), dir.file("a.fla"), dir.file("junk.swf")},
        {dir.file("absent.swf"), dir.file("a.fla"), dir.file("absent.swf")},
        {movie, dir.file("no/such/a.fla"), dir.file("no/such/a.fla")},
        {movie, dir.file("taken.fla"), dir.file("taken.fla")},
    };
    for (const Case& c : cases) {
        const auto r = vex::test::Cli({"fla", c.movie, "--out", c.out});
        EXPECT_EQ(r.status, 1) << c.out;
        EXPECT_TRUE(r.out.empty());
        EXPECT_NE(r.err.find(c.named), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
    // None of the failed runs created the document.
    EXPECT_FALSE(UA_PathFileExists(dir.file("a.fla")));
}

// A file of the user's where a class file goes stops the export, named, before
// it writes; the class files of an earlier export are replaced.
TEST(CmdFla, ReplacesOnlyFilesAnExportWrote)
{
    VEX_REQUIRE_FIXTURES();
    const std::string movie = vex::test::Fixture("corpus/avm1/as2_oop/test.swf");
    vex::test::ScratchDir dir;
    ASSERT_EQ(UA_WriteFile(dir.file("MyObject.as"), std::string("mine"), false), 1);
    auto r = vex::test::Cli({"fla", movie, "--out", dir.file("Doc.fla")});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(dir.file("MyObject.as") + ": is in the way"), std::string::npos) << r.err;
    EXPECT_EQ(vex::test::ReadFile(dir.file("MyObject.as")), (std::vector<uint8_t>{'m', 'i', 'n', 'e'}));
    EXPECT_FALSE(UA_PathFileExists(dir.file("Doc.fla")));
    ASSERT_EQ(DeleteFile(dir.file("MyObject.as")), 0);
    // Two runs in a row both succeed, so the second replaces the class files the first one wrote.
    for (int run = 0; run < 2; ++run) {
        r = vex::test::Cli({"fla", movie, "--out", dir.file("Doc.fla")});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_GT(vex::test::ReadFile(dir.file("MyObject.as")).size(), 10u);
    }
}

}  // namespace

namespace {

// The player a document publishes for, as olefile reads its Contents stream.
std::string PublishedPlayer(const vex::test::ScratchDir& dir, const std::string& doc)
{
    // The Python snippet tries the stream as Latin-1 and as UTF-16 at both byte alignments, and
    // prints the digits after the first "Flash Player" it finds. The answer is "?" when the tool
    // run fails.
    const std::string said = dir.file("player.txt");
    if (!vex::test::RunTool({"/usr/bin/python3", "-c",
                             "import olefile, re, sys\n"
                             "d = olefile.OleFileIO(sys.argv[1]).openstream('Contents').read()\n"
                             "for t in (d.decode('latin-1'), d.decode('utf-16-le', 'replace'),\n"
                             "          d[1:].decode('utf-16-le', 'replace')):\n"
                             "    m = re.search(r'Flash Player (\\d+)', t)\n"
                             "    if m:\n"
                             "        print(m.group(1), end='')\n"
                             "        break\n",
                             doc},
                            said))
        return "?";
    const std::vector<uint8_t> bytes = vex::test::ReadFile(said);
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace

// The document publishes for the movie's player where its version can target
// it; an ActionScript 3 movie needs a document of version 9 or 10.
TEST(CmdFla, PlayerVersionAndScriptLanguage)
{
    if (!vex::test::RunTool({"/usr/bin/python3", "-c", "import olefile"})) GTEST_SKIP() << "python3-olefile not installed";
    // swf is the movie's version, doc the --version given, status the exit code and player the
    // expected published player. For the successful cases, player is the smaller of swf and doc: 8
    // as 7 gives 7, and 15 as 10 gives 10.
    struct Case {
        uint8_t swf;
        bool as3;
        const char* doc;
        int status;
        const char* player;
    } cases[] = {
        {5, false, "6", 0, "5"},   {8, false, "7", 0, "7"},  {7, false, "10", 0, "7"},
        {15, false, "10", 0, "10"}, {9, true, "8", 1, ""},    {9, true, "6", 1, ""},
        {9, true, "9", 0, "9"},     {11, true, "10", 0, "10"},
    };
    for (const Case& c : cases) {
        // A fresh directory for each case keeps one case's m.fla from being seen by the next.
        vex::test::ScratchDir dir;
        vex::test::MovieBytes movie(c.swf);
        if (c.as3) {
            movie.Tag(69, {0x08, 0x00, 0x00, 0x00});
            // DoABC: flags, empty name, an empty block of version 46.16.
            movie.Tag(82, {0x01, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x2E, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
        }
        movie.ShowFrame();
        movie.Write(dir.file("m.swf"));
        const auto r = vex::test::Cli({"fla", dir.file("m.swf"), "--out", dir.file("m.fla"), "--version", c.doc});
        const std::string what = std::to_string(c.swf) + (c.as3 ? " as3" : "") + " as " + c.doc;
        ASSERT_EQ(r.status, c.status) << what << ": " << r.err;
        // An ActionScript 3 movie asked for as version 6 or 8 is refused in one line and writes no
        // document.
        if (c.status != 0) {
            EXPECT_NE(r.err.find("ActionScript 3"), std::string::npos) << r.err;
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
            EXPECT_FALSE(UA_PathFileExists(dir.file("m.fla")));
            continue;
        }
        EXPECT_EQ(PublishedPlayer(dir, dir.file("m.fla")), c.player) << what;
    }
    const auto usage = vex::test::Cli({"help"});
    // The help text must state the ActionScript 3 rule as well.
    EXPECT_NE((usage.out + usage.err).find("ActionScript 3 needs 9 or 10"), std::string::npos);
}
