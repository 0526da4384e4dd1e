/*
 * Tests CProjectFile by building project files in scratch folders and checking the written bytes
 * from outside. The table test sets the name, version and folder, adds documents and class files,
 * calls CreateProjectFile and compares FilePath with the file expected in the folder. It then runs
 * xmllint for well-formedness and a Python XPath script for content. Other tests cover rejected
 * input, replacement of an existing file with a single byte-order mark, URL conversion of paths
 * and names full of markup characters.
 */
#include "FLAConvert/FlaLib/FLAProjectFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KMCommon/MacCommon/FileUtil.h"
#include "Platform/testsupport/TestSupport.h"
#include "SWFBase/SWFParse/SWFBitmapTestTools_test.h"

namespace {

// One row of the XPath table; the first entry of documents also serves as the project name passed
// to SetParam.
struct ProjectCase {
    const char* label;
    int version;
    std::vector<std::string> documents;
    std::vector<std::string> classes;
    const char* fileName;
    // XPath, expected result; "{F}" stands for the folder.
    std::vector<std::pair<std::string, std::string>> checks;
};

std::string WithFolder(std::string text, const std::string& folder)
{
    for (size_t at; (at = text.find("{F}")) != std::string::npos;) text.replace(at, 3, folder);
    return text;
}

// Marks the test skipped when xmllint or the Python lxml module is absent, since the checks below
// need both.
void RequireXmlTools()
{
    if (!vex::test::HaveTool("xmllint", "--version")) GTEST_SKIP() << "xmllint not installed";
    if (!vex::test::RunTool({"/usr/bin/python3", "-c", "import lxml"})) GTEST_SKIP() << "python3-lxml not installed";
}

TEST(ProjectFile, FormatsReadBackWithXPath)
{
    RequireXmlTools();
    // Where an XPath selects several nodes, the expected text joins their values with "|" in
    // document order, as in the three paths of the first case.
    const std::vector<ProjectCase> cases = {
        {"flp", 8, {"movie"}, {"./com/a/B", "./Main"}, "movie.flp",
         {{"name(/*)", "flash_project"},
          {"string(/flash_project/@name)", "movie"},
          {"string(/flash_project/@version)", "1"},
          {"/flash_project/project_file/@path", "./movie.fla|./com/a/B.as|./Main.as"},
          {"/flash_project/project_file/@filetype", "fla|as|as"},
          {"/flash_project/project_file[@def_file='true']/@path", "./movie.fla"},
          {"count(/flash_project/project_file[1]/@profile)", "1"}}},
        {"flp two documents", 9, {"one", "two"}, {"./C"}, "one.flp",
         {{"/flash_project/project_file[@filetype='fla']/@path", "./one.fla|./two.fla"},
          {"count(//@def_file)", "1"},
          {"string(//project_file[@def_file]/@path)", "./one.fla"}}},
        {"properties", 10, {"movie"}, {"./com/a/B", "./Main"}, ".flashProjectProperties",
         {{"name(/*)", "projectDescription"},
          {"string(/projectDescription/id)", "1238637846607"},
          {"string(/projectDescription/name)", "movie"},
          {"string(/projectDescription/asVersion)", "0"},
          {"string(/projectDescription/classPath)", "."},
          {"string(/projectDescription/rootURI)", "{F}"},
          {"/projectDescription/*/@editable", "false|false|false|false|false|false"},
          {"/projectDescription/compileList/uri/@label", "movie.fla"},
          {"/projectDescription/compileList/uri", "file://{F}/movie.fla"},
          {"string(/projectDescription/defaultApp)", "file://{F}/movie.fla"},
          {"/projectDescription/recentFiles/uri/@label", "B.as|Main.as"},
          {"/projectDescription/recentFiles/uri", "file://{F}/com/a/B.as|file://{F}/Main.as"},
          {"starts-with(/projectDescription/boundTemplate, 'file:///')", "True"},
          {"count(/projectDescription/flexSDK/node())", "0"}}},
        {"properties for the XFL document", 11, {"doc"}, {}, ".flashProjectProperties",
         {{"string(/projectDescription/name)", "doc"}, {"count(/projectDescription/recentFiles/uri)", "0"}}},
    };
    for (const ProjectCase& c : cases) {
        SCOPED_TRACE(c.label);
        vex::test::ScratchDir dir;
        // Drops the last character of the scratch path so the folder has no trailing slash, which
        // the expected "{F}/movie.fla" URLs rely on.
        const std::string folder = dir.path().substr(0, dir.path().size() - 1);
        // Built empty and then filled by SetParam, so the values used are those of SetParam, not
        // the constructor's.
        CProjectFile project("", 0, "");
        project.SetParam(c.documents.front(), c.version, folder);
        for (const auto& d : c.documents) project.AddFLAFile(d.c_str());
        for (const auto& a : c.classes) project.AddASFile(a.c_str());
        // ASSERT stops the whole test at the first case that cannot be written, since no file
        // would exist to check.
        ASSERT_TRUE(project.CreateProjectFile());
        const std::string file = dir.file(c.fileName);
        EXPECT_EQ(project.FilePath(), file);
        EXPECT_TRUE(vex::test::RunTool({"xmllint", "--noout", file}));
        // Each XPath and its expected text follow the file as argument pairs; the script's output
        // goes to a report that is printed only on failure.
        std::vector<std::string> args = {"/usr/bin/python3", vex::test::SourceDir() + "/FLAConvert/FlaLib/testdata/xpath_check.py",
                                         file};
        for (const auto& [xpath, expected] : c.checks) {
            args.push_back(xpath);
            args.push_back(WithFolder(expected, folder));
        }
        const std::string report = dir.file("xpath.txt");
        const bool ok = vex::test::RunTool(args, report);
        const std::vector<uint8_t> said = vex::test::ReadFile(report);
        EXPECT_TRUE(ok) << std::string(said.begin(), said.end());
    }
}

// Version 6, an empty name, version 12 and version 0 must all be rejected, and neither file name
// may appear in the folder.
TEST(ProjectFile, NoFileWithoutNameOrKnownVersion)
{
    struct Case {
        const char* name;
        int version;
    } cases[] = {{"movie", 6}, {"", 8}, {"movie", 12}, {"movie", 0}};
    for (const Case& c : cases) {
        vex::test::ScratchDir dir;
        CProjectFile project(c.name, c.version, dir.path().substr(0, dir.path().size() - 1));
        project.AddFLAFile("movie");
        project.AddASFile("./Main");
        EXPECT_FALSE(project.CreateProjectFile()) << c.name << " " << c.version;
        EXPECT_FALSE(UA_PathFileExists(dir.file("movie.flp")));
        EXPECT_FALSE(UA_PathFileExists(dir.file(".flashProjectProperties")));
    }
    // With an empty folder there is nowhere to look for a file, so only the return value is
    // checked.
    CProjectFile noFolder("movie", 8, "");
    EXPECT_FALSE(noFolder.CreateProjectFile());
}

// The 5000-byte filler checks that the old file is replaced: a result shorter than 5000 bytes
// shows it was truncated. A fourth byte other than EF shows the two builds left one mark, not two.
TEST(ProjectFile, ExistingFileIsReplacedAndStartsWithMark)
{
    vex::test::ScratchDir dir;
    const std::string folder = dir.path().substr(0, dir.path().size() - 1);
    ASSERT_EQ(UA_WriteFile(dir.file("movie.flp"), std::string(5000, 'x'), false), 1);
    CProjectFile project("movie", 7, folder);
    project.AddFLAFile("movie");
    project.AddASFile("./Main");
    ASSERT_TRUE(project.CreateProjectFile());
    // A second build writes the mark once again, not twice.
    ASSERT_TRUE(project.CreateProjectFile());
    const std::vector<uint8_t> bytes = vex::test::ReadFile(dir.file("movie.flp"));
    ASSERT_GT(bytes.size(), 6u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 3), "\xEF\xBB\xBF");
    EXPECT_NE(bytes[3], 0xEF);
    EXPECT_LT(bytes.size(), 5000u);
}

// A drive path turns backslashes into slashes and the colon into '|'. A POSIX path percent-encodes
// space, '%', each non-ASCII byte and <&>"#?. A relative path answers an empty string.
TEST(ProjectFile, UrlsOfPaths)
{
    const std::pair<const char*, const char*> cases[] = {
        {"C:\\proj\\movie.fla", "file:///C|/proj/movie.fla"},
        {"/home/u/movie.fla", "file:///home/u/movie.fla"},
        {"/tmp/a b/100%/\xC3\xA9.fla", "file:///tmp/a%20b/100%25/%C3%A9.fla"},
        {"/x/<&>\"#?.fla", "file:///x/%3C%26%3E%22%23%3F.fla"},
        {"relative/movie.fla", ""},
    };
    for (const auto& [path, url] : cases) EXPECT_EQ(CProjectFile::ConvertToURLPath(path), url) << path;
    EXPECT_EQ(CProjectFile::GetFileNameFromPathName("/a/b/C.as"), "C.as");
    EXPECT_EQ(CProjectFile::GetFileNameFromPathName("C.as"), "C.as");
}

// Only well-formedness is checked for a name with markup characters, a control byte, a 0xFF byte
// and a CDATA terminator.
TEST(ProjectFile, HostileNamesStayWellFormed)
{
    RequireXmlTools();
    vex::test::ScratchDir dir;
    const std::string folder = dir.path().substr(0, dir.path().size() - 1);
    CProjectFile project("m<&>\"'\x01\xFF", 10, folder);
    project.AddFLAFile("m<&>\"'\x01\xFF");
    project.AddASFile("./a]]>b");
    ASSERT_TRUE(project.CreateProjectFile());
    EXPECT_TRUE(vex::test::RunTool({"xmllint", "--noout", project.FilePath()}));
}

}  // namespace
