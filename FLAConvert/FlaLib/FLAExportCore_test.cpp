/*
 * Tests the export from the outside. They check how ProcessPath splits paths, how
 * FLAWidenTextBounds widens and clamps, and which class and project files each document version
 * gets. They also check that refused exports write nothing and leave no subject registered, and
 * that corpus movies export in agreement with documents beside them, as compared by an external
 * Python script. Each export runs in its own scratch folder.
 */
#include "FLAConvert/FlaLib/FLAExportCore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "FLAConvert/FlaLib/FLAContents.h"
#include "KMCommon/MacCommon/FileUtil.h"
#include "KMCommon/common/Subject.h"
#include "Platform/testsupport/TestSupport.h"
#include "SWFBase/SWFParse/SWFBitmapTestTools_test.h"
#include "SWFBase/SWFParse/SWFParse.h"
#include "VAVIza/CSWFLib/kroValues.h"

namespace {

// The scratch path with its last character dropped, so it can be compared with the folder
// ProcessPath takes from a file path inside it.
std::string Folder(const vex::test::ScratchDir& dir) { return dir.path().substr(0, dir.path().size() - 1); }

// Names of the class files written, relative to folder and sorted; files not marked ok are left
// out.
std::vector<std::string> Written(const CFLAExportCore& e, const std::string& folder)
{
    std::vector<std::string> names;
    for (const FLAClassFile& f : e.ClassFiles())
        if (f.ok) names.push_back(f.path.substr(folder.size() + 1));
    std::sort(names.begin(), names.end());
    return names;
}

TEST(FlaExport, PathSplitting)
{
    // A path without a slash fails with the whole path in both fields; a file name without a dot
    // fails after the folder has been set.
    struct Case {
        const char* path;
        bool ok;
        const char* folder;
        const char* name;
    } cases[] = {
        {"/a/b/movie.fla", true, "/a/b", "movie"},
        {"/a/b/my.movie.FLA", true, "/a/b", "my.movie"},
        {"/movie.fla", true, "", "movie"},
        {"movie.fla", false, "movie.fla", "movie.fla"},
        {"/a.b/movie", false, "/a.b", "/a.b/movie"},
        {"", false, "", ""},
    };
    for (const Case& c : cases) {
        CFLAExportCore e;
        EXPECT_EQ(e.ProcessPath(c.path), c.ok) << c.path;
        EXPECT_EQ(e.m_outputFolder, c.folder) << c.path;
        EXPECT_EQ(e.m_outputName, c.name) << c.path;
    }
    // Paths of any length are held whole.
    CFLAExportCore e;
    // The folder is the leading slash plus 3000 characters, 3001 in all.
    const std::string deep = "/" + std::string(3000, 'd') + "/movie.fla";
    EXPECT_TRUE(e.ProcessPath(deep.c_str()));
    EXPECT_EQ(e.m_outputFolder.size(), 3001u);
}

TEST(FlaExport, TextBoundsWiden)
{
    // In the last three cases 2147483000 plus a tenth of its width clamps at the top, a width of
    // 4294966000 clamps likewise, and a right edge of 0 over a width of 2147483000 gives
    // 214748300.
    struct Case {
        int left, right, widened;
    } cases[] = {{0, 1000, 1100}, {0, 9, 9}, {100, -100, -120}, {0, 2147483000, 2147483647}, {-2147483000, 2147483000, 2147483647}, {-2147483000, 0, 214748300}};
    for (const Case& c : cases) {
        kroRect r;
        r.SetRect(c.left, 0, c.right, 10);
        FLAWidenTextBounds(r);
        EXPECT_EQ(r.right, c.widened) << c.left << " " << c.right;
    }
}

// One movie, the version to export it at, and what should then lie beside the document.
struct MovieCase {
    const char* movie;
    unsigned version;
    std::vector<std::string> classes;  // files, sorted
    const char* project;               // empty: none
};

TEST(FlaExport, ClassAndProjectFiles)
{
    VEX_REQUIRE_FIXTURES();
    const std::vector<std::string> zc = {"ClipboardInjector.as", "JsProxy.as", "XssUtils.as", "ZeroClipboard.as"};
    const std::vector<std::string> oop = {"MyInterface.as", "MyObject.as", "MyOtherInterface.as", "NotMyInterface.as"};
    // The same movie at 10 and 9 shows the project file's name changing with the version; a movie
    // with no classes gets neither class files nor a project file.
    const MovieCase cases[] = {
        {"real/ZeroClipboard.swf", 10, zc, ".flashProjectProperties"},
        {"real/ZeroClipboard.swf", 9, zc, "m.flp"},
        {"corpus/avm1/as2_oop/test.swf", 8, oop, "m.flp"},
        {"corpus/avm1/add_swf4/test.swf", 10, {}, ""},
    };
    for (const MovieCase& c : cases) {
        SCOPED_TRACE(std::string(c.movie) + " v" + std::to_string(c.version));
        const std::string path = vex::test::Fixture(c.movie);
        CSWFParse parse;
        ASSERT_TRUE(parse.ParseFileStructure(path.c_str(), false));
        vex::test::ScratchDir dir;
        CFLAExportCore e;
        e.m_flaVersion = c.version;
        ASSERT_TRUE(e.ExportFla(&parse, dir.file("m.fla").c_str())) << e.LastError();
        // The static version is left at the last export's value.
        EXPECT_EQ(CFLAContents::m_flaVersion, static_cast<int>(c.version));
        // The subject is unregistered after a successful export as well.
        EXPECT_EQ(CSubjectManager::Instance()->GetSubject("ImportSWF"), nullptr);
        EXPECT_TRUE(UA_PathFileExists(dir.file("m.fla")));
        EXPECT_EQ(Written(e, Folder(dir)), c.classes);
        EXPECT_EQ(e.m_projectFileWritten, *c.project != 0);
        if (*c.project) {
            EXPECT_EQ(e.ProjectFilePath(), dir.file(c.project));
        }
        // No .flp is left for versions 6 or 10.
        EXPECT_FALSE(UA_PathFileExists(dir.file("m.flp")) && (c.version < 7 || c.version > 9));
    }
    // Versions 6 to 8 cannot hold ActionScript 3: nothing is written.
    for (unsigned version : {6u, 8u}) {
        // Each version gets a fresh parse and a fresh scratch folder.
        CSWFParse parse;
        ASSERT_TRUE(parse.ParseFileStructure(vex::test::Fixture("real/ZeroClipboard.swf").c_str(), false));
        vex::test::ScratchDir dir;
        CFLAExportCore e;
        e.m_flaVersion = version;
        EXPECT_FALSE(e.ExportFla(&parse, dir.file("m.fla").c_str())) << version;
        EXPECT_NE(e.LastError().find("ActionScript 3"), std::string::npos) << e.LastError();
        EXPECT_FALSE(UA_PathFileExists(dir.file("m.fla"))) << version;
        // Refused before import, so no class file is reported either.
        EXPECT_TRUE(Written(e, Folder(dir)).empty()) << version;
    }
}

TEST(FlaExport, FailuresLeaveTheDocumentAlone)
{
    VEX_REQUIRE_FIXTURES();
    const std::string path = vex::test::Fixture("real/ZeroClipboard.swf");
    CSWFParse parse;
    ASSERT_TRUE(parse.ParseFileStructure(path.c_str(), false));
    vex::test::ScratchDir dir;
    // A folder in the way of the document: nothing replaced.
    ASSERT_EQ(UA_CreateDirectory(dir.file("in.fla/")), 1);
    ASSERT_EQ(UA_WriteFile(dir.file("in.fla/keep"), std::string("k"), false), 1);
    // Refused at different steps: a document path taken by a folder, a folder that does not exist,
    // a path with no folder, and versions 11 and 5.
    struct Case {
        std::string path;
        unsigned version;
    } cases[] = {
        {dir.file("in.fla"), 10},
        {dir.file("missing/m.fla"), 10},
        {"m.fla", 10},
        {dir.file("m.fla"), 11},
        {dir.file("m.fla"), 5},
    };
    for (const Case& c : cases) {
        CFLAExportCore e;
        e.m_flaVersion = c.version;
        EXPECT_FALSE(e.ExportFla(&parse, c.path.c_str())) << c.path;
        EXPECT_FALSE(e.LastError().empty()) << c.path;
        // Every failure, early or late, leaves no subject registered.
        EXPECT_EQ(CSubjectManager::Instance()->GetSubject("ImportSWF"), nullptr);
    }
    EXPECT_TRUE(UA_PathFileExists(dir.file("in.fla/keep")));
    // The missing folder is never created, and no case made m.fla.
    EXPECT_FALSE(UA_PathFileExists(dir.file("missing")));
    EXPECT_FALSE(UA_PathFileExists(dir.file("m.fla")));
}

}  // namespace

namespace {

// Compares the first eight bytes of the file with kMagic; a file shorter than eight bytes never
// matches.
bool IsCompoundFile(const std::string& path)
{
    const std::vector<uint8_t> bytes = vex::test::ReadFile(path);
    static const uint8_t kMagic[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    return bytes.size() >= 8 && std::equal(kMagic, kMagic + 8, bytes.begin());
}

// The file's bytes as a string, for messages and for the version list.
std::string Said(const std::string& path)
{
    const std::vector<uint8_t> bytes = vex::test::ReadFile(path);
    return std::string(bytes.begin(), bytes.end());
}

// Every movie of the corpus that comes with the tool's own binary document,
// exported at that document's version, agrees with it.
TEST(FlaExport, AgreesWithTheToolsDocuments)
{
    VEX_REQUIRE_FIXTURES();
    // The comparison needs the olefile module; without it the test is skipped, not failed.
    if (!vex::test::RunTool({"/usr/bin/python3", "-c", "import olefile"})) GTEST_SKIP() << "python3-olefile not installed";
    const std::string script = vex::test::SourceDir() + "/FLAConvert/FlaLib/testdata/fla_compare.py";
    // Only .fla files that pass IsCompoundFile take part, sorted so that the version list below
    // lines up with them.
    std::vector<std::string> tools;
    for (const auto& e : std::filesystem::recursive_directory_iterator(vex::test::Fixture("corpus")))
        if (e.is_regular_file() && e.path().extension() == ".fla" && IsCompoundFile(e.path().string()))
            tools.push_back(e.path().string());
    std::sort(tools.begin(), tools.end());
    EXPECT_GE(tools.size(), 25u);
    vex::test::ScratchDir dir;
    std::vector<std::string> args = {"/usr/bin/python3", script, "--version"};
    args.insert(args.end(), tools.begin(), tools.end());
    // One run with --version over all documents; its output is read as one number per document, in
    // the order they were passed.
    ASSERT_TRUE(vex::test::RunTool(args, dir.file("versions")));
    std::istringstream versions(Said(dir.file("versions")));
    args = {"/usr/bin/python3", script};
    for (size_t i = 0; i < tools.size(); ++i) {
        SCOPED_TRACE(tools[i]);
        // Swaps the last four characters, .fla, for .swf.
        const std::string movie = tools[i].substr(0, tools[i].size() - 4) + ".swf";
        unsigned version = 0;
        ASSERT_TRUE(versions >> version);
        CSWFParse parse;
        ASSERT_TRUE(parse.ParseFileStructure(movie.c_str(), false));
        CFLAExportCore e;
        e.m_flaVersion = version;
        const std::string ours = dir.file(std::to_string(i) + ".fla");
        // An ActionScript 3 movie beside a document of a version that cannot
        // hold it is refused.
        if (parse.m_nScriptType == 2 && version < 9) {
            // Such a pair is left out of the comparison.
            EXPECT_FALSE(e.ExportFla(&parse, ours.c_str()));
            continue;
        }
        ASSERT_TRUE(e.ExportFla(&parse, ours.c_str())) << e.LastError();
        // Pairs go in reference first, then the exported one.
        args.push_back(tools[i]);
        args.push_back(ours);
    }
    // One run compares all pairs, and its output is shown when it fails.
    EXPECT_TRUE(vex::test::RunTool(args, dir.file("said"))) << Said(dir.file("said"));
}

}  // namespace
