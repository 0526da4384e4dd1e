/*
 * Checks the command line end to end by calling RunCommandLine with string streams. Three areas
 * are covered: exit statuses and whether stderr is written, the split of words into positional
 * words, options and flags, and CheckFiles. For CheckFiles, each writing command is refused when
 * --out is the movie or a hard link to it, and each reading command is refused when an input is a
 * FIFO. In every refusal the movie's bytes stay the same, and the unused output file is never
 * created.
 */
#include "Vexorin/Commands.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <sstream>

#include "Platform/testsupport/TestSupport.h"
#include "Vexorin/MovieBytes_test.h"

using namespace vex::app;

namespace {

struct CliRun {
    int status;
    std::string out, err;
};

// Returns the exit status with everything written to out and err, so each case can check both.
CliRun Cli(std::vector<std::string> args)
{
    std::ostringstream out, err;
    int status = RunCommandLine(args, out, err);
    return {status, out.str(), err.str()};
}

}  // namespace

TEST(CommandLine, ExitStatuses)
{
    struct Case {
        std::vector<std::string> args;
        int status;
        bool toErr;
    } cases[] = {
        {{"--help"}, kExitOk, false},
        {{"--version"}, kExitOk, false},
        {{}, kExitUsage, true},
        {{"frobnicate"}, kExitUsage, true},
    };
    for (const Case& c : cases) {
        CliRun r = Cli(c.args);
        EXPECT_EQ(r.status, c.status) << ::testing::PrintToString(c.args);
        // toErr states only whether anything at all went to err, not what was written.
        EXPECT_EQ(!r.err.empty(), c.toErr) << ::testing::PrintToString(c.args);
    }
    EXPECT_NE(Cli({"--help"}).out.find("Usage: vexorin COMMAND"), std::string::npos);
}

TEST(CommandLine, ParsesOptionsAndFlags)
{
    // A command with the valued options item and out and the flags html and raw.
    CommandInfo cmd{"x", "x MOVIE", "", "item out", "html raw", nullptr};
    CommandArgs a;
    std::string error;
    // "--" ends option parsing, so the later "--raw" is kept as a positional word and not as a
    // flag.
    ASSERT_TRUE(ParseCommandArgs(cmd, {"m.swf", "--item", "a/b", "--out=f.swf", "--html", "--", "--raw"},
                                 a, error));
    EXPECT_EQ(a.positional, (std::vector<std::string>{"m.swf", "--raw"}));
    EXPECT_EQ(a.Option("item"), "a/b");
    EXPECT_EQ(a.Option("out"), "f.swf");
    EXPECT_TRUE(a.HasFlag("html"));
    EXPECT_FALSE(a.HasFlag("raw"));

    CommandArgs b;
    // b is reused; each failing parse stops at its first word, so earlier leftovers do not change
    // the result.
    EXPECT_FALSE(ParseCommandArgs(cmd, {"--item"}, b, error));
    EXPECT_EQ(error, "option --item needs a value");
    EXPECT_FALSE(ParseCommandArgs(cmd, {"--bogus"}, b, error));
    EXPECT_FALSE(ParseCommandArgs(cmd, {"--html=1"}, b, error));
}

// --out naming a file the command reads (by another name too) is refused
// before anything is written (replace and urls save over their movie on purpose); a FIFO as an input is refused, not waited on.
TEST(CommandLine, OutputNamingAnInputAndFifoInputsAreRefused)
{
    vex::test::ScratchDir dir;
    const std::string movie = dir.file("m.swf"), link = dir.file("link.swf"), fifo = dir.file("fifo");
    // A small valid movie whose bytes are saved to check that no refused run changed it.
    vex::test::MovieBytes().Tag(9, {1, 2, 3}).ShowFrame().Write(movie);
    const std::vector<uint8_t> original = vex::test::ReadFile(movie);
    ASSERT_EQ(::link(movie.c_str(), link.c_str()), 0);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // o is never created, so the check at the end shows that no refused command wrote output.
    const std::string o = dir.file("o");
    const std::vector<std::vector<std::string>> writers = {
        {"rebuild", movie, "--out", "@"},
        {"svg", movie, "--out", "@"},
        {"html5", movie, "--out", "@"},
        {"extract", movie, "--item", "x", "--out", "@"},
        {"fla", movie, "--out", "@"},
        {"xfl", movie, "--out", "@"},
        {"export", movie, "--out", "@"},
        {"batch", "--resources", "--out", "@", movie},
        {"flex", movie, "--out", "@"},
        {"krs", movie, "--item", "x", "--out", "@"},
        {"urls", movie, "--map", "@", "--out", "@"},
        {"replace", o, "--set", "x", movie, "--out", "@"},
    };
    // The hard link has its own name but the movie's inode, so only the device and inode
    // comparison catches it.
    for (const std::string& out : {movie, link})
        for (std::vector<std::string> args : writers) {
            // Every "@" word becomes the current output path. For urls, this makes --map name it
            // too.
            std::replace(args.begin(), args.end(), std::string("@"), out);
            CliRun r = Cli(args);
            EXPECT_EQ(r.status, kExitFailed) << args[0];
            EXPECT_NE(r.err.find("choose another output file"), std::string::npos) << args[0] << r.err;
            // Refused before any write, so the movie's bytes are unchanged after each run.
            EXPECT_EQ(vex::test::ReadFile(movie), original) << args[0];
        }
    // The FIFO appears as each kind of input that CheckFiles collects: positional, --map, --read
    // and a batch PATH.
    const std::vector<std::vector<std::string>> readers = {
        {"info", fifo},           {"tree", fifo},
        {"code", fifo},           {"model", fifo},
        {"probe", fifo},          {"svg", fifo, "--out", o},
        {"html5", fifo, "--out", o}, {"rebuild", fifo, "--out", o},
        {"krs", "--read", fifo},  {"urls", movie, "--map", fifo, "--out", o},
        {"batch", "--resources", "--out", o, fifo},
    };
    for (const auto& args : readers) {
        CliRun r = Cli(args);
        EXPECT_EQ(r.status, kExitFailed) << args[0];
        EXPECT_NE(r.err.find("fifo: is not a regular file"), std::string::npos) << args[0] << r.err;
    }
    struct stat st;
    // stat failing shows o still does not exist after every run above.
    EXPECT_NE(::stat(o.c_str(), &st), 0);
}
