#include "Vexorin/Commands.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace vex::app;

namespace {

struct CliRun {
    int status;
    std::string out, err;
};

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
        EXPECT_EQ(!r.err.empty(), c.toErr) << ::testing::PrintToString(c.args);
    }
    EXPECT_NE(Cli({"--help"}).out.find("Usage: vexorin COMMAND"), std::string::npos);
}

TEST(CommandLine, ParsesOptionsAndFlags)
{
    CommandInfo cmd{"x", "x MOVIE", "", "item out", "html raw", nullptr};
    CommandArgs a;
    std::string error;
    ASSERT_TRUE(ParseCommandArgs(cmd, {"m.swf", "--item", "a/b", "--out=f.swf", "--html", "--", "--raw"},
                                 a, error));
    EXPECT_EQ(a.positional, (std::vector<std::string>{"m.swf", "--raw"}));
    EXPECT_EQ(a.Option("item"), "a/b");
    EXPECT_EQ(a.Option("out"), "f.swf");
    EXPECT_TRUE(a.HasFlag("html"));
    EXPECT_FALSE(a.HasFlag("raw"));

    CommandArgs b;
    EXPECT_FALSE(ParseCommandArgs(cmd, {"--item"}, b, error));
    EXPECT_EQ(error, "option --item needs a value");
    EXPECT_FALSE(ParseCommandArgs(cmd, {"--bogus"}, b, error));
    EXPECT_FALSE(ParseCommandArgs(cmd, {"--html=1"}, b, error));
}
