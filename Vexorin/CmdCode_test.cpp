// What `code` and `tree` print: one page for every item, LF line ends, item
// lines and movie text that cannot break out of the page or the line, and a
// word for script blocks that could not be read.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "Platform/testsupport/TestSupport.h"
#include "Vexorin/Commands.h"
#include "Vexorin/CliRun_test.h"
#include "Vexorin/MovieBytes_test.h"

using vex::test::MovieBytes;
using Bytes = std::vector<uint8_t>;

using vex::test::Cli;
using vex::test::CliResult;

namespace {

// Counts overlapping matches, because each search restarts one character past the last hit, so
// "aa" is found twice in "aaa".
size_t Occurrences(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// Two frames with a DoAction each (stop, play).
void TwoFrameScript(const std::string& path)
{
    MovieBytes m(6);
    m.Tag(12, {0x07, 0x00}).ShowFrame().Tag(12, {0x06, 0x00}).ShowFrame();
    m.Write(path);
}

}  // namespace

TEST(CodeCommand, OnePageForEveryItemAndLineFeedsOnly)
{
    vex::test::ScratchDir dir;
    // The movie's file name holds HTML markup, so the HTML pages must escape it wherever the name
    // is printed.
    const std::string movie = dir.file("<img src=x onerror=alert(1)>.swf");
    TwoFrameScript(movie);
    CliResult plain = Cli({"code", movie});
    ASSERT_EQ(plain.status, vex::app::kExitOk) << plain.err;
    // Each frame's script is its own item, so the plain listing has two "// ---- " headers.
    EXPECT_EQ(Occurrences(plain.out, "// ---- "), 2u) << plain.out;
    EXPECT_EQ(plain.out.find('\r'), std::string::npos);
    // The listing ends with a line feed.
    EXPECT_EQ(plain.out.back(), '\n');
    // The plain listing prints the name as it is, markup included.
    EXPECT_NE(plain.out.find("// ---- <img src=x onerror=alert(1)>.swf/"), std::string::npos)
        << plain.out;

    // The empty mode stands for the default code form, so the loop covers all three forms with
    // --html.
    for (const char* mode : {"", "--pcode", "--raw"}) {
        std::vector<std::string> args = {"code", movie, "--html"};
        // An empty mode adds no argument, and the command runs with --html alone.
        if (*mode)
            args.push_back(mode);
        CliResult page = Cli(args);
        ASSERT_EQ(page.status, vex::app::kExitOk) << mode << page.err;
        EXPECT_EQ(Occurrences(page.out, "<html>"), 1u) << mode << page.out;
        EXPECT_EQ(Occurrences(page.out, "</html>"), 1u) << mode;
        // "</html>\n" is 8 characters, so this holds only when the page ends with exactly one
        // closing tag and one LF.
        EXPECT_EQ(page.out.rfind("</html>\n"), page.out.size() - 8) << mode;
        // The check covers the whole page, so no raw "<img" may appear anywhere, not only in the
        // headers.
        EXPECT_EQ(page.out.find("<img"), std::string::npos) << mode << page.out;
        // Both item headers sit inside the single page, with the name escaped.
        EXPECT_EQ(Occurrences(page.out, "// ---- &lt;img src=x onerror=alert(1)&gt;.swf/"), 2u)
            << mode << page.out;
        EXPECT_EQ(page.out.find('\r'), std::string::npos) << mode;
    }
}

TEST(CodeCommand, UnreadableScriptBlockIsSaid)
{
    vex::test::ScratchDir dir;
    MovieBytes m(10);
    // A constant pool that claims 0x0FFFFFFF integers with no bytes behind them.
    m.Tag(69, {0x08, 0, 0, 0})
        .Tag(82, {1, 0, 0, 0, 0, 16, 0, 46, 0, 0xFF, 0xFF, 0xFF, 0x7F})
        .ShowFrame();
    const std::string movie = dir.file("m.swf");
    m.Write(movie);
    // Runs once as plain text and once as HTML.
    for (const char* html : {"", "--html"}) {
        std::vector<std::string> args = {"code", movie};
        if (*html)
            args.push_back(html);
        CliResult r = Cli(args);
        // An unreadable block does not fail the command; it is reported and the run still exits
        // with kExitOk.
        EXPECT_EQ(r.status, vex::app::kExitOk) << r.err;
        EXPECT_NE(r.out.find("// this ActionScript 3 block could not be read: "), std::string::npos)
            << r.out;
        EXPECT_NE(r.err.find("warning"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("this ActionScript 3 block could not be read: "), std::string::npos);
        // The warning takes exactly one line on stderr in each mode.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
}

TEST(CodeCommand, MovieTextStaysOnItsLine)
{
    vex::test::ScratchDir dir;
    MovieBytes m(6);
    // A sprite exported under a name with a newline and a terminal colour code.
    m.Tag(39, {3, 0, 1, 0, 0x40, 0x00, 0x00, 0x00});
    Bytes exported = {1, 0, 3, 0};
    // The name's bytes are copied as they are, and the NUL pushed after them ends the string.
    for (char c : std::string("evil\nname\x1b[31m"))
        exported.push_back(static_cast<uint8_t>(c));
    exported.push_back(0);
    m.Tag(56, exported).ShowFrame();
    const std::string movie = dir.file("m.swf");
    m.Write(movie);
    CliResult tree = Cli({"tree", movie});
    ASSERT_EQ(tree.status, vex::app::kExitOk) << tree.err;
    // `tree` writes control characters as escapes, so no raw ESC reaches the terminal and the
    // newline does not split the line.
    EXPECT_EQ(tree.out.find('\x1b'), std::string::npos) << tree.out;
    EXPECT_EQ(tree.out.find("evil\n"), std::string::npos) << tree.out;
    EXPECT_NE(tree.out.find("evil\\nname\\x1b[31m"), std::string::npos) << tree.out;

    // Error lines: one line, whatever the names hold.
    CliResult error = Cli({"code", movie, "--item", "Sprite/no\nsuch\x1b[2J"});
    // An unknown item path makes the command fail.
    EXPECT_EQ(error.status, vex::app::kExitFailed);
    // The error is one line, with the controls from the path escaped.
    EXPECT_EQ(std::count(error.err.begin(), error.err.end(), '\n'), 1) << error.err;
    EXPECT_NE(error.err.find("no\\nsuch\\x1b[2J"), std::string::npos) << error.err;
}

TEST(CodeCommand, HelpDescribesItemPaths)
{
    CliResult help = Cli({"--help"});
    // Help must show the item-path forms "#2" and "\/" in quotes.
    EXPECT_NE(help.out.find("\"#2\""), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("\"\\/\""), std::string::npos) << help.out;
}
