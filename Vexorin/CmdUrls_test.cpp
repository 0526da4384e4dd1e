/*
 * Builds tiny movies byte by byte in scratch folders and runs the urls command through Cli,
 * checking the exit status, standard output, the error text and whether an output file appears.
 * Cat, Str and Push assemble script bytes: Push wraps Str's zero-terminated string in a one-string
 * push, and a block is a run of pushes joined by Cat. The cases cover listing in file order,
 * mapping into a new file or over the movie itself, refused and unmatched maps, usage errors,
 * escaping of control bytes, and ActionScript 3 string-pool entries that name namespaces.
 */
#include <gtest/gtest.h>

#include <string>

#include "KMCommon/MacCommon/FileUtil.h"
#include "Platform/testsupport/SwfBytes.h"
#include "Platform/testsupport/TestSupport.h"
#include "SWFBase/ASDecompile/AS3abcCodeSegment.h"
#include "SWFBase/SWFParse/SWFParse.h"
#include "Vexorin/CliRun_test.h"

namespace {

using vex::test::Bytes;
using vex::test::Cli;

// Joins the parts in order into one byte vector; an empty list gives an empty vector.
Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The bytes of s followed by one zero byte, so "ab" becomes {'a','b',0}.
Bytes Str(const std::string& s)
{
    Bytes out(s.begin(), s.end());
    out.push_back(0);
    return out;
}

// A push of one string: code, length, type 0, the string.
Bytes Push(const std::string& s)
{
    // For "x" the body is {0,'x',0}, three bytes; the size is cast to one byte, so the body must
    // stay under 256 bytes for the length to be right.
    const Bytes body = Cat({{0}, Str(s)});
    return Cat({{0x96, static_cast<uint8_t>(body.size()), 0}, body});
}

void Write(const std::string& path, const Bytes& bytes) { ASSERT_TRUE(WriteFileAtomic(path, bytes.data(), bytes.size())); }
void Write(const std::string& path, const std::string& text) { ASSERT_TRUE(WriteFileAtomic(path, text.data(), text.size())); }

}  // namespace

TEST(UrlsCommand, ListsAndReplacesScriptAddresses)
{
    vex::test::ScratchHome home;
    vex::test::ScratchDir dir;
    // Three pushes in one block: two addresses and "x", which the list case shows is not taken as
    // an address; the final zero closes the block.
    const Bytes block = Cat({Push("https://b.example/"), Push("http://a.example/"), Push("x"), {0}});
    Bytes tags = vex::test::TagRecord(12, block);
    vex::test::AppendTag(tags, 1, {});
    tags.insert(tags.end(), {0, 0});
    const Bytes rect{0x78, 0x00, 0x05, 0x5F, 0x00, 0x00, 0x0F, 0xA0, 0x00};
    // movie and inPlace are built from the same tags; inPlace is later both the input and --out.
    const std::string movie = dir.file("m.swf"), out = dir.file("out.swf"), inPlace = dir.file("same.swf");
    Write(movie, vex::test::MovieFile(tags, 8, rect, 12 << 8, 1, true));
    Write(inPlace, vex::test::MovieFile(tags, 8, rect, 12 << 8, 1));
    Write(dir.file("notswf"), std::string("plain text"));
    // map changes only the second address; nomatch differs from it in case only, bad leaves the
    // new string unquoted, and long's new string of 70,000 bytes would push its script past 65,535
    // bytes.
    Write(dir.file("map"), std::string("\"http://a.example/\" \"http://a.example/x\"\n"));
    Write(dir.file("nomatch"), std::string("\"HTTP://A.EXAMPLE/\" \"y\"\n"));
    Write(dir.file("bad"), std::string("\"http://a.example/\" y\n"));
    Write(dir.file("long"), "\"http://a.example/\" \"" + std::string(70000, 'x') + "\"\n");

    const struct {
        const char* name;
        std::vector<std::string> args;
        int status;
        const char* out;      // standard output, for status 0
        const char* message;  // part of the error line otherwise
        bool written;         // whether OUT exists afterwards
    } cases[] = {
        {"list", {"urls", movie}, 0, "https://b.example/\nhttp://a.example/\n", "", false},
        {"nothing matches", {"urls", movie, "--map", dir.file("nomatch"), "--out", out}, 1, "", "matches", false},
        {"an over-long replacement", {"urls", movie, "--map", dir.file("long"), "--out", out}, 1, "",
         "1 replacement(s) refused", false},
        {"a malformed map", {"urls", movie, "--map", dir.file("bad"), "--out", out}, 1, "", "quoted", false},
        {"a missing map", {"urls", movie, "--map", dir.file("none"), "--out", out}, 1, "", "quoted", false},
        {"not a movie", {"urls", dir.file("notswf")}, 1, "", "notswf", false},
        {"--map without --out", {"urls", movie, "--map", dir.file("map")}, 2, "", "together", false},
        {"--out without --map", {"urls", movie, "--out", out}, 2, "", "together", false},
        {"two movies", {"urls", movie, movie}, 2, "", "one movie", false},
        {"replaced", {"urls", movie, "--map", dir.file("map"), "--out", out}, 0, "", "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const vex::test::CliResult r = Cli(c.args);
        EXPECT_EQ(r.status, c.status) << r.err;
        if (c.status == 0)
            EXPECT_EQ(r.out, c.out);
        else
            EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // Every failing case must leave OUT absent, so the one case that writes OUT has to come
        // last.
        EXPECT_EQ(PathFileExists(out), c.written);
    }
    // The written movie lists the addresses in their old order, with only the mapped one changed.
    EXPECT_EQ(Cli({"urls", out}).out, "https://b.example/\nhttp://a.example/x\n");

    // The output may be the movie itself.
    EXPECT_EQ(Cli({"urls", inPlace, "--map", dir.file("map"), "--out", inPlace}).status, 0);
    // Reading the file back shows the replacement landed in the movie itself.
    EXPECT_EQ(Cli({"urls", inPlace}).out, "https://b.example/\nhttp://a.example/x\n");
}

// An address holding a line break, a tab, other control bytes or a backslash
// still takes one line, written as the item paths write them.
TEST(UrlsCommand, EscapesControlBytesInListedAddresses)
{
    vex::test::ScratchHome home;
    vex::test::ScratchDir dir;
    // The last case escapes the two bytes \xc2\x85 but keeps the two bytes of é as they are, so a
    // byte above 0x7f is not escaped for that alone.
    const struct {
        const char* raw;
        const char* listed;
    } cases[] = {
        {"http://a.example/\n", "http://a.example/\\n"},
        {"http://a.example/\r\nb", "http://a.example/\\r\\nb"},
        {"http://a.example/\tc\x01\x7f", "http://a.example/\\tc\\x01\\x7f"},
        {"http://a.example/\\d", "http://a.example/\\\\d"},
        {"https://a.example/\xc2\x85" "f\xc3\xa9", "https://a.example/\\xc2\\x85f\xc3\xa9"},
    };
    Bytes block;
    std::string want;
    // Each raw address becomes one push in a single block, and its escaped form one line of want,
    // in the same order.
    for (const auto& c : cases) {
        block = Cat({block, Push(c.raw)});
        want += std::string(c.listed) + "\n";
    }
    block.push_back(0);
    Bytes tags = vex::test::TagRecord(12, block);
    tags.insert(tags.end(), {0, 0});
    const Bytes rect{0x78, 0x00, 0x05, 0x5F, 0x00, 0x00, 0x0F, 0xA0, 0x00};
    const std::string movie = dir.file("m.swf");
    Write(movie, vex::test::MovieFile(tags, 8, rect, 12 << 8, 1));
    const vex::test::CliResult r = Cli({"urls", movie});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, want);
}

// ActionScript 3: a string-pool entry that names a namespace is no address
// to list or map; the plain string beside it is.
TEST(UrlsCommand, NamespaceNamesAreNotAddresses)
{
    vex::test::ScratchHome home;
    vex::test::ScratchDir dir;
    // ns names the namespace; plain sits in the same string pool but belongs to no namespace.
    const std::string ns = "http://adobe.com/AS3/2006/builtin", plain = "http://a.example/";
    Bytes abc = {16, 0, 46, 0, 0, 0, 0, 3, static_cast<uint8_t>(ns.size())};
    abc.insert(abc.end(), ns.begin(), ns.end());
    abc.push_back(static_cast<uint8_t>(plain.size()));
    abc.insert(abc.end(), plain.begin(), plain.end());
    // One namespace named by string 1; no sets, names, methods, classes or scripts.
    abc.insert(abc.end(), {2, 0x08, 1, 0, 0, 0, 0, 0, 0, 0});
    Bytes tags = vex::test::TagRecord(69, {0x08, 0, 0, 0});
    vex::test::AppendTag(tags, 82, Cat({{1, 0, 0, 0, 0}, abc}));
    vex::test::AppendTag(tags, 1, {});
    tags.insert(tags.end(), {0, 0});
    const Bytes rect{0x78, 0x00, 0x05, 0x5F, 0x00, 0x00, 0x0F, 0xA0, 0x00};
    const std::string movie = dir.file("m.swf");
    Write(movie, vex::test::MovieFile(tags, 10, rect, 12 << 8, 1));
    // Only plain is listed, though ns also starts with http.
    EXPECT_EQ(Cli({"urls", movie}).out, plain + "\n");
    Write(dir.file("map"), "\"" + ns + "\" \"http://b.example/\"\n");
    // A map whose only key is the namespace name matches nothing, so the run fails with status 1
    // and writes no file.
    EXPECT_EQ(Cli({"urls", movie, "--map", dir.file("map"), "--out", dir.file("o.swf")}).status, 1);
    EXPECT_FALSE(PathFileExists(dir.file("o.swf")));
}

// ActionScript 3: an entry that names a namespace and is pushed as a string
// too is listed; mapped, the pushed string gets the new text in an entry of
// its own and the namespace keeps the old.
TEST(UrlsCommand, NamespaceNameThatIsAlsoAStringIsSplit)
{
    vex::test::ScratchHome home;
    vex::test::ScratchDir dir;
    const std::string ns = "http://a.example/ns", mapped = "http://b.example/ns";
    Bytes abc = {16, 0, 46, 0, 0, 0, 0, 2, static_cast<uint8_t>(ns.size())};
    abc.insert(abc.end(), ns.begin(), ns.end());
    // One namespace named by string 1; no sets or names; one method, one
    // script, and the method's body: pushstring 1, pop, returnvoid.
    abc.insert(abc.end(), {2, 0x08, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0,
                           1, 0, 1, 1, 0, 1, 4, 0x2C, 1, 0x29, 0x47, 0, 0});
    Bytes tags = vex::test::TagRecord(69, {0x08, 0, 0, 0});
    vex::test::AppendTag(tags, 82, Cat({{1, 0, 0, 0, 0}, abc}));
    vex::test::AppendTag(tags, 1, {});
    tags.insert(tags.end(), {0, 0});
    const Bytes rect{0x78, 0x00, 0x05, 0x5F, 0x00, 0x00, 0x0F, 0xA0, 0x00};
    const std::string movie = dir.file("m.swf"), out = dir.file("o.swf");
    Write(movie, vex::test::MovieFile(tags, 10, rect, 12 << 8, 1));
    // Here ns is both a namespace name and the operand of a pushstring, so it is listed.
    EXPECT_EQ(Cli({"urls", movie}).out, ns + "\n");
    Write(dir.file("map"), "\"" + ns + "\" \"" + mapped + "\"\n");
    const auto r = Cli({"urls", movie, "--map", dir.file("map"), "--out", out});
    ASSERT_EQ(r.status, 0) << r.err;
    // After mapping, only the new text is listed; the namespace's copy does not count as an
    // address.
    EXPECT_EQ(Cli({"urls", out}).out, mapped + "\n");

    CSWFParse written;
    ASSERT_TRUE(written.ParseFileStructure(out.c_str(), false));
    ASSERT_EQ(written.m_abcSegments.size(), 1u);
    AS3abcCodeSegment& block = *written.m_abcSegments[0];
    block.ParseStructure(false);
    const AS3ConstantPool& pool = block.GetConstantPool();
    ASSERT_EQ(pool.GetNamespaceCount(), 2u);
    EXPECT_EQ(pool.GetNamespaceName(1), ns);
    ASSERT_EQ(block.GetMethodBodies().size(), 1u);
    const std::vector<uint8_t>& code = block.GetMethodBodies()[0].m_code;
    // The body is still pushstring, its operand, pop and returnvoid; code[1] is the operand, an
    // index into the string pool.
    ASSERT_EQ(code.size(), 4u);
    // The operand now points at an entry holding mapped while namespace 1 keeps ns, so the one old
    // entry became two.
    EXPECT_EQ(pool.GetString(code[1]), mapped);
}
