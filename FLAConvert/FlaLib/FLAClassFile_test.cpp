/*
 * Exercises class-file naming and writing in scratch folders. Unsafe and overlong names must stay
 * under the folder and be reported, clashing names get numbers, and a link or file in place of a
 * package folder stops the write. Legacy text is converted, an unwritable folder leaves the
 * project without a listing, and #initclip markers are cut. The last test writes the ActionScript
 * 3 classes of corpus movies in the fixture share and checks that each declared class written lies
 * at its package path and in the project file. When xmllint is available it then lints those
 * project files.
 */
#include "FLAConvert/FlaLib/FLAClassFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>

#include "FLAConvert/FlaLib/FLAProjectFile.h"
#include "KMCommon/MacCommon/FileUtil.h"
#include "Platform/testsupport/FixtureShare_test.h"
#include "Platform/testsupport/Regex_test.h"
#include "Platform/testsupport/TestSupport.h"
#include "SWFBase/SWFParse/SWFBitmapTestTools_test.h"
#include "SWFBase/SWFParse/SWFParse.h"

namespace {

// This drops the closing '/' of the scratch path, since the functions take a folder without one.
std::string Folder(const vex::test::ScratchDir& dir) { return dir.path().substr(0, dir.path().size() - 1); }

std::string Read(const std::string& path)
{
    const std::vector<uint8_t> bytes = vex::test::ReadFile(path);
    return std::string(bytes.begin(), bytes.end());
}

TEST(ClassFile, NamesBecomeFilesUnderTheFolder)
{
    const std::string longSegment(300, 'q');
    struct Case {
        std::string name;
        std::string relative;  // empty: only "inside the folder" is checked
        bool renamed;
    } cases[] = {
        {"a.b.C", "a/b/C.as", false},
        {"C", "C.as", false},
        {"com.example.\xC3\xA9t\xC3\xA9", "com/example/\xC3\xA9t\xC3\xA9.as", false},
        {"../x", "_/_/_x.as", true},
        {"a/b", "a_b.as", true},
        {std::string("x\0y", 3), "x_y.as", true},
        {"..", "_/_/_.as", true},
        {"p." + longSegment + ".C", "", true},
        {"\xFF\xFEname", "", true},
    };
    // The expected paths follow from splitting at dots: "../x" gives the segments "", "" and "/x",
    // and ".." gives three empty ones, each made a safe component. The long segment and the
    // invalid UTF-8 name are only checked to stay under the folder.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vex::test::ScratchDir dir;
        CProjectFile project("movie", 8, Folder(dir));
        std::ostringstream console;
        const FLAClassFile f = FLAWriteClassFile(Folder(dir), c.name, "class X {}\r\n", &project, &console);
        ASSERT_TRUE(f.ok);
        EXPECT_TRUE(IsPathUnder(Folder(dir), f.path));
        if (!c.relative.empty()) {
            EXPECT_EQ(f.path, dir.file(c.relative));
        }
        EXPECT_EQ(Read(f.path), "\xEF\xBB\xBF" "class X {}\r\n");
        EXPECT_EQ(project.GetASFileCount(), 1);
        // The console has text exactly when the name had to change.
        EXPECT_EQ(console.str().empty(), !c.renamed) << console.str();
        // The project lists the name as written.
        ASSERT_TRUE(project.CreateProjectFile());
        // f.path minus the scratch path is the relative file. With "./" in front and ".as" cut off
        // it is the listed name, which the project file holds with ".as" added back.
        std::string listed = "./" + f.path.substr(dir.path().size());
        listed.resize(listed.size() - 3);
        EXPECT_NE(Read(dir.file("movie.flp")).find("path=\"" + listed + ".as\""), std::string::npos) << listed;
    }
}

// Names that reduce to one file are numbered, so no class's code is lost.
TEST(ClassFile, NamesOfOneFileAreNumbered)
{
    vex::test::ScratchDir dir;
    FLAClassFileNames taken;
    // a<b, a>b and a_b all reduce to a_b.as in the root and are numbered in turn. p.a<b lands in
    // another folder, so its numbering starts over.
    const std::pair<std::string, std::string> cases[] = {
        {"a<b", "a_b.as"}, {"a>b", "a_b#2.as"}, {"a_b", "a_b#3.as"}, {"p.a<b", "p/a_b.as"}, {"p.a_b", "p/a_b#2.as"},
    };
    for (const auto& [name, relative] : cases) {
        std::ostringstream console;
        // Each file's text is its own class name, so the reads at the end show that no class
        // overwrote another.
        const FLAClassFile f = FLAWriteClassFile(Folder(dir), name, name, nullptr, &console, &taken);
        ASSERT_TRUE(f.ok) << name;
        EXPECT_EQ(f.path, dir.file(relative));
    }
    for (const auto& [name, relative] : cases) EXPECT_EQ(Read(dir.file(relative)), "\xEF\xBB\xBF" + name);
}

// A package folder on the way that is a link or a file: nothing is made through
// it and the class is reported as not written.
TEST(ClassFile, PackageFoldersAreNeverMadeThroughLinks)
{
    vex::test::ScratchDir outside;
    for (const bool asLink : {true, false}) {
        vex::test::ScratchDir dir;
        // The name "a" is taken first by a link to an outside folder and then by a plain file.
        if (asLink)
            ASSERT_EQ(::symlink(Folder(outside).c_str(), dir.file("a").c_str()), 0);
        else
            ASSERT_EQ(UA_WriteFile(dir.file("a"), std::string("x"), false), 1);
        const FLAClassFile f = FLAWriteClassFile(Folder(dir), "a.b.C", "class C {}", nullptr, nullptr);
        EXPECT_FALSE(f.ok);
        EXPECT_NE(f.error.find(dir.file("a") + " is in the way"), std::string::npos) << f.error;
        EXPECT_TRUE(std::filesystem::is_empty(outside.path()));
    }
}

TEST(ClassFile, ExistingFileIsReplacedAndLegacyTextConverted)
{
    vex::test::ScratchDir dir;
    ASSERT_EQ(UA_CreateDirectory(dir.file("a/")), 1);
    ASSERT_EQ(UA_WriteFile(dir.file("a/C.as"), std::string(100, 'x'), false), 1);
    // The last byte 0xE9 starts a three-byte sequence with nothing after it, so IsUtf8 fails and
    // the text goes through GetUTF8FromANSI.
    const FLAClassFile f = FLAWriteClassFile(Folder(dir), "a.C", "caf\xE9", nullptr, nullptr);
    ASSERT_TRUE(f.ok);
    const std::string text = Read(dir.file("a/C.as"));
    // Not UTF-8: taken as legacy text and converted, so the file is valid UTF-8.
    EXPECT_EQ(text.substr(0, 6), "\xEF\xBB\xBF" "caf");
    // The file now starts with the mark and "caf", so the old 100 bytes were replaced, and its
    // length shows the last character was kept.
    EXPECT_GT(text.size(), 7u);
    EXPECT_NE(text.find("caf\xC3"), std::string::npos);
}

TEST(ClassFile, LinkOutOfTheFolderIsNotFollowed)
{
    vex::test::ScratchDir outside;
    vex::test::ScratchDir dir;
    ASSERT_EQ(symlink(Folder(outside).c_str(), dir.file("pkg").c_str()), 0);
    // pkg is a link, which lstat does not report as a directory, so the write stops before Evil.as
    // could be made on the far side.
    const FLAClassFile f = FLAWriteClassFile(Folder(dir), "pkg.Evil", "x", nullptr, nullptr);
    EXPECT_FALSE(f.ok);
    EXPECT_FALSE(UA_PathFileExists(outside.file("Evil.as")));
}

TEST(ClassFile, UnwritableFolderIsReportedNotListed)
{
    if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
    vex::test::ScratchDir dir;
    // With read and execute only, the class file cannot be created in the folder.
    ASSERT_EQ(chmod(Folder(dir).c_str(), 0500), 0);
    CProjectFile project("movie", 8, Folder(dir));
    const FLAClassFile f = FLAWriteClassFile(Folder(dir), "C", "x", &project, nullptr);
    // Write permission is restored before the checks, so the folder is writable again whatever
    // they find.
    chmod(Folder(dir).c_str(), 0700);
    EXPECT_FALSE(f.ok);
    EXPECT_EQ(project.GetASFileCount(), 0);
}

TEST(ClassFile, InitClipMarkersCutOnlyWherePresent)
{
    const std::pair<std::string, std::string> cases[] = {
        {"#initclip 1\r\nclass A\r\n{\r\n}\r\n#endinitclip\r\n", "class A\r\n{\r\n}\r\n"},
        {"class A\r\n{\r\n}\r\n", "class A\r\n{\r\n}\r\n"},
        {"#initclip 1\r\nclass A {}\r\n", "class A {}\r\n"},
        {"class A {}\r\n#endinitclip\r\n", "class A {}\r\n"},
        {"#initclip 1", ""},
        {"ab", "ab"},
        {"", ""},
    };
    // Only a text starting with "#initclip" loses its first line, and only one ending in
    // "#endinitclip" plus CRLF loses that. "#initclip 1" with no CRLF leaves nothing.
    for (const auto& [source, text] : cases) EXPECT_EQ(FLAAS2ClassText(source), text) << source;
}

}  // namespace

namespace {

// Public classes that the ActionScript 3 sources under `folder` declare, as
// package-qualified names.
std::set<std::string> DeclaredClasses(const std::filesystem::path& folder)
{
    static const std::regex kPackage(R"(\bpackage\s+([A-Za-z0-9_.]*)\s*\{)");
    static const std::regex kClass(R"(\bpublic\s+(?:(?:final|dynamic)\s+)*class\s+([A-Za-z0-9_]+))");
    std::set<std::string> names;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder)) {
        if (!e.is_regular_file() || e.path().extension() != ".as") continue;
        const std::string text = Read(e.path().string());
        std::smatch package, cls;
        // Only the first package block and the first public class after it count, one class per
        // file, and a file without both adds nothing.
        if (!std::regex_search(text, package, kPackage)) continue;
        const std::string rest = package.suffix();
        if (!std::regex_search(rest, cls, kClass)) continue;
        // An empty package name gives the bare class name.
        names.insert(package[1].str().empty() ? cls[1].str() : package[1].str() + "." + cls[1].str());
    }
    return names;
}

// The classes declared by the sources beside the corpus movies (those of the
// fixture share): each one the movie holds is written at its package path and
// listed.
TEST(ClassFile, SourcesBesideTheMoviesGetTheirFiles)
{
    VEX_REQUIRE_FIXTURES();
    vex::test::ScratchDir dir;
    size_t checked = 0, movies = 0;
    std::vector<std::string> projects;
    for (const auto& e : std::filesystem::recursive_directory_iterator(vex::test::Fixture("corpus"))) {
        if (!e.is_regular_file() || e.path().filename() != "test.swf") continue;
        // Only movies in the fixture share are used, which is why the bound below divides by the
        // share.
        if (!vex::test::InFixtureShare(e.path().string())) continue;
        const std::set<std::string> declared = DeclaredClasses(e.path().parent_path());
        if (declared.empty()) continue;
        CSWFParse parse;
        // Movies that fail to parse, or whose script type is not 2, are skipped.
        if (!parse.ParseFileStructure(e.path().c_str(), false) || parse.m_nScriptType != 2) continue;
        const std::string folder = dir.path() + std::to_string(movies);
        ASSERT_EQ(UA_CreateDirectory(folder + "/"), 1);
        // The second argument alternates between 10 and 8 from one movie to the next.
        CProjectFile project("movie", movies % 2 ? 8 : 10, folder);
        project.AddFLAFile("movie");
        std::set<std::string> written;
        for (const FLAClassFile& f : FLAWriteAS3ClassFiles(parse, folder, &project, nullptr))
            if (f.ok) written.insert(f.className);
        ++movies;
        const bool listed = project.GetASFileCount() > 0 && project.CreateProjectFile();
        if (listed) projects.push_back(project.FilePath());
        for (const std::string& name : declared) {
            // Declared classes the movie did not yield as written files are skipped; only the rest
            // are counted and checked.
            if (!written.count(name)) continue;
            ++checked;
            std::string relative = name;
            std::replace(relative.begin(), relative.end(), '.', '/');
            EXPECT_TRUE(UA_PathFileExists(folder + "/" + relative + ".as")) << e.path() << " " << name;
            EXPECT_NE(Read(project.FilePath()).find(relative + ".as"), std::string::npos) << name;
        }
    }
    // Most declared classes are compiled into their movies.
    EXPECT_GE(checked, 150u / vex::test::FixtureShare()) << movies << " movies";
    std::vector<std::string> lint = {"xmllint", "--noout"};
    lint.insert(lint.end(), projects.begin(), projects.end());
    // The project files are linted only when xmllint answers to --version.
    if (vex::test::HaveTool("xmllint", "--version")) {
        EXPECT_TRUE(vex::test::RunTool(lint));
    }
}

}  // namespace
