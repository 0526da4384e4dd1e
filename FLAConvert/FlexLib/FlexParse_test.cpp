// Recognition and rebuilding on whole movies: the small Flex movies the test
// generator writes, and every movie of the shared fixtures.
#include "FLAConvert/FlexLib/FlexParse.h"

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "FLAConvert/FlexLib/FlexExport.h"
#include "FLAConvert/FlexLib/FlexMethodCode.h"
#include "FLAConvert/FlexLib/FlexTreeDump_test.h"
#include "FLAConvert/FlexLib/VovoruParse.h"
#include "Platform/testsupport/TestSupport.h"
#include "SWFBase/ASDecompile/AS3Class.h"
#include "SWFBase/ASDecompile/AS3abcCodeSegment.h"
#include "SWFBase/SWFParse/SWFParse.h"

// The environment handed to the spawned generator.
extern char** environ;

namespace {

// Runs the generator into a folder; false when python3 or the script failed.
bool Generate(const std::string& folder)
{
    const std::string script = std::string(FLEX_TESTDATA_DIR) + "/make_flex_movies.py";
    std::vector<std::string> words = {"python3", script, folder};
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawnp searches PATH for python3; a spawn failure counts as a failed generation.
    if (posix_spawnp(&pid, "python3", nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return false;
    // Success needs a normal exit with status zero; a signal or a non-zero exit fails.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The generator's expectation: the command's lines, then each class's tree.
struct Expected {
    std::vector<std::string> lines;
    std::map<std::string, std::string> trees;
};

Expected ReadExpected(const std::string& path)
{
    Expected e;
    std::ifstream in(path);
    std::string line, tree;
    while (std::getline(in, line)) {
        // Lines before the first "tree NAME" line form the expected listing; each later line joins
        // the tree of the last NAME and ends with a newline.
        if (line.rfind("tree ", 0) == 0)
            tree = line.substr(5);
        else if (!tree.empty())
            e.trees[tree] += line + "\n";
        else
            e.lines.push_back(line);
    }
    return e;
}

std::vector<std::string> Lines(CFlexParse& flex)
{
    std::vector<std::string> out;
    // The application comes first, then the components sorted by name, because the map is ordered
    // by class pointer.
    if (flex.m_pAppClass != nullptr)
        out.push_back("application " + flex.m_szAppClassName);
    std::vector<std::string> components;
    for (const auto& [cls, name] : flex.m_mapComponent)
        components.push_back("component " + name);
    std::sort(components.begin(), components.end());
    out.insert(out.end(), components.begin(), components.end());
    return out;
}

AS3Class* ClassNamed(CFlexParse& flex, const std::string& name)
{
    // Looks only among the classes that ParseFlexSWF recorded; null for any other name.
    if (flex.m_szAppClassName == name)
        return flex.m_pAppClass;
    for (const auto& [cls, n] : flex.m_mapComponent)
        if (n == name)
            return cls;
    return nullptr;
}

class GeneratedMovies : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The generator runs once for the whole suite into one scratch folder, which
        // TearDownTestSuite deletes.
        s_dir = new vex::test::ScratchDir();
        s_ok = Generate(s_dir->path());
    }
    static void TearDownTestSuite()
    {
        delete s_dir;
        s_dir = nullptr;
    }
    void SetUp() override
    {
        // Each test skips rather than fails when generation failed.
        if (!s_ok)
            GTEST_SKIP() << "python3 could not run the movie generator";
    }
    std::string Movie(const std::string& name) const { return s_dir->file(name + ".swf"); }
    Expected ExpectedOf(const std::string& name) const { return ReadExpected(s_dir->file(name + ".expected")); }

    static vex::test::ScratchDir* s_dir;
    static bool s_ok;
};

vex::test::ScratchDir* GeneratedMovies::s_dir = nullptr;
bool GeneratedMovies::s_ok = false;

TEST_F(GeneratedMovies, ApplicationAndComponentsAreRebuilt)
{
    CSWFParse movie;
    ASSERT_TRUE(movie.ParseFileStructure(Movie("flex_app").c_str(), false));
    CFlexParse flex;
    ASSERT_TRUE(flex.ParseFlexSWF(&movie));
    const Expected want = ExpectedOf("flex_app");
    EXPECT_EQ(Lines(flex), want.lines);
    ASSERT_FALSE(want.trees.empty());
    // Each class named in the expectation file is rebuilt in turn, and its element tree is
    // compared with the dump.
    for (const auto& [name, tree] : want.trees) {
        AS3Class* cls = ClassNamed(flex, name);
        ASSERT_NE(cls, nullptr) << name;
        ASSERT_TRUE(flex.ParseFlexClass(cls)) << name;
        EXPECT_EQ(flextest::DumpTree(flex.GetFlexElements()), tree) << name;
    }

    // The application's members: generated ones gone, creators read back.
    ASSERT_TRUE(flex.ParseFlexClass(flex.m_pAppClass));
    CVovoruParse* parse = flex.Strategy();
    std::ostringstream vars;
    // Each line gives the declaration, name, type, value and flag of a member variable kept for
    // the script block.
    for (const auto& v : parse->m_listMemberVar)
        vars << v.m_szDecl << v.m_szName << ":" << v.m_szType << "=" << v.m_szValue << " (" << v.m_nFlag << ")\n";
    EXPECT_EQ(vars.str(), "public var title:String=\"Demo\" (1)\n"
                          "public var colours:Array=[\"red\", \"green\"] (1)\n"
                          "public var greeting:String=\"Welcome\" (1)\n"
                          "public static const VERSION:String=\"1.0\" (2)\n");
    std::ostringstream funcs;
    // Names and flags of member functions, in the order the strategy keeps them.
    for (const auto& f : parse->m_listMemberFunc)
        funcs << f.m_szName << " " << f.m_nFlag << "\n";
    EXPECT_EQ(funcs.str(), "___Main_Button1_click 33\n___Main_Button1_mouseOver 33\n"
                           "___Main_Application1_creationComplete 32\ncounter 27\ncounter 28\n"
                           "_Main_Array1_c 25\n_Main_String1_c 25\n_Main_XMLList1_c 25\n"
                           "_Main_NumberValidator1_i 30\nrefresh 20\n");
    // One XMLList block is expected, with id menuItems and its inner XML.
    ASSERT_EQ(flex.GetFlexXMLObjects().size(), 1u);
    EXPECT_EQ(flex.GetFlexXMLObjects().front().m_szID, "menuItems");
    EXPECT_EQ(flex.GetFlexXMLObjects().front().m_szXML, "<item>one</item>");
    EXPECT_TRUE(flex.HasXMLObjects());
    EXPECT_FALSE(flex.HasStyle());

    // A class that builds no descriptors is refused and the results stay.
    for (AS3Class& cls : movie.m_abcSegments.front()->GetClasses()) {
        if (CFlexParse::GetClassName(&cls) == "Helper") {
            EXPECT_FALSE(flex.ParseFlexClass(&cls));
            // The refused call leaves the application's tree from the previous parse in place.
            EXPECT_EQ(flex.GetFlexElements()->m_szName, "Application");
        }
    }
}

TEST_F(GeneratedMovies, TheLaterOfTwoApplicationsWins)
{
    CSWFParse movie;
    ASSERT_TRUE(movie.ParseFileStructure(Movie("flex_two_apps").c_str(), false));
    CFlexParse flex;
    // Only the later application class is kept, and the earlier one is not listed as a component
    // either.
    ASSERT_TRUE(flex.ParseFlexSWF(&movie));
    EXPECT_EQ(Lines(flex), ExpectedOf("flex_two_apps").lines);
    EXPECT_TRUE(flex.m_mapComponent.empty());
}

TEST_F(GeneratedMovies, ComponentsWithoutAnApplicationAreNoFlexApplication)
{
    CSWFParse movie;
    ASSERT_TRUE(movie.ParseFileStructure(Movie("flex_components_only").c_str(), false));
    ASSERT_TRUE(movie.IsFlex(true));  // the ProductInfo record makes the guess
    CFlexParse flex;
    // Without an application, ParseFlexSWF clears the movie's Flex flag, though both components
    // were still recorded.
    EXPECT_FALSE(flex.ParseFlexSWF(&movie));
    EXPECT_FALSE(movie.IsFlex(true));
    EXPECT_EQ(Lines(flex), (std::vector<std::string>{"component PartA", "component PartB"}));
}

TEST_F(GeneratedMovies, FacadesNumberThemselves)
{
    CFlexParse a;
    CFlexParse b;
    // b is built right after a on this thread, so its serial is one higher.
    EXPECT_EQ(b.m_nRef, a.m_nRef + 1);
    // No movie has been stored yet, so symbol parsing is refused.
    EXPECT_FALSE(a.ParseSymbolClass());
    EXPECT_FALSE(a.ParseFlexSWF(nullptr));
}

std::vector<std::pair<int, int>> g_reports;

// Progress hook: logs each report as a flag and value pair.
long* Record(ExportProgressFlags flag, int value)
{
    g_reports.emplace_back(flag, value);
    return nullptr;
}

std::vector<std::pair<int, int>> Steps(std::vector<int> positions)
{
    // Every export starts with the same five reports and ends with flag 2 and value 0; the
    // positions in between depend on the component count.
    std::vector<std::pair<int, int>> out = {{0, 100}, {1, 5}, {1, 10}, {1, 50}, {1, 60}};
    for (int p : positions)
        out.emplace_back(1, p);
    out.emplace_back(2, 0);
    return out;
}

TEST_F(GeneratedMovies, ExportReportsProgressAndWritesEveryDocument)
{
    std::vector<int> fifty;
    // Positions from 61 rise by one per component and stop at 100: i = 39 gives 100, and every
    // later one stays at 100.
    for (int i = 0; i < 50; ++i)
        fifty.push_back(std::min(61 + i, 100));
    const struct {
        const char* movie;
        std::vector<std::pair<int, int>> reports;
    } cases[] = {
        {"flex_two_apps", Steps({})},
        {"flex_components_3", Steps({70, 80, 90})},
        {"flex_components_50", Steps(fifty)},
    };
    for (const auto& c : cases) {
        // Each movie is exported with and without a hook; without one, no report may be recorded.
        for (bool withHook : {true, false}) {
            CSWFParse movie;
            ASSERT_TRUE(movie.ParseFileStructure(Movie(c.movie).c_str(), false));
            CFlexParse flex;
            ASSERT_TRUE(flex.ParseFlexSWF(&movie));
            vex::test::ScratchDir out;
            CFlexExport writer;
            g_reports.clear();
            // The writer takes the output folder and the project name "P" as unsigned char
            // strings.
            ASSERT_TRUE(writer.ExportFlexProject(&flex, reinterpret_cast<const unsigned char*>(out.path().c_str()),
                                                 reinterpret_cast<const unsigned char*>("P"),
                                                 withHook ? Record : nullptr, 3, false));
            const std::vector<std::pair<int, int>> none;
            EXPECT_EQ(g_reports, withHook ? c.reports : none) << c.movie;
            size_t documents = 0;
            // One .mxml per application and component must land in P/src, matching the number of
            // expected listing lines.
            for (const auto& e : std::filesystem::directory_iterator(out.file("P/src")))
                documents += e.path().extension() == ".mxml";
            EXPECT_EQ(documents, ExpectedOf(c.movie).lines.size()) << c.movie;
        }
    }
}

TEST_F(GeneratedMovies, ScriptBlockHoldsOnlyTheClassesOwnMembers)
{
    CSWFParse movie;
    ASSERT_TRUE(movie.ParseFileStructure(Movie("flex_app").c_str(), false));
    CFlexParse flex;
    ASSERT_TRUE(flex.ParseFlexSWF(&movie));
    ASSERT_TRUE(flex.ParseFlexClass(flex.m_pAppClass));
    const std::string script = flex.GetFlexScript();
    // The script begins with CRLF and ends with four spaces.
    EXPECT_EQ(script.rfind("\r\n", 0), 0u);
    EXPECT_NE(script.find("public var  title:String = \"Demo\";"), std::string::npos) << script;
    EXPECT_NE(script.find("public static const  VERSION:String = \"1.0\";"), std::string::npos) << script;
    EXPECT_NE(script.find("\r\n        public function refresh()"), std::string::npos) << script;
    // Generated members and constructor code must not appear in the script.
    for (const char* generated : {"counter", "_Main_Array1_c", "___Main_Button1_click", "initialize", "_documentDescriptor_"})
        EXPECT_EQ(script.find(generated), std::string::npos) << generated << "\n" << script;
    EXPECT_EQ(script.substr(script.size() - 4), "    ");
}

// Every shared movie answers "not a Flex application"; none decodes a
// constructor to learn it, and the movie's Flex flag ends cleared.
TEST(FlexFixtures, NoSharedMovieIsAFlexApplication)
{
    VEX_REQUIRE_FIXTURES();
    namespace fs = std::filesystem;
    size_t movies = 0, as3 = 0;
    // Every .swf under the fixtures folder is tried; files that fail to parse are skipped and not
    // counted.
    for (const auto& entry : fs::recursive_directory_iterator(vex::test::FixturesDir())) {
        if (!entry.is_regular_file() || entry.path().extension() != ".swf")
            continue;
        CSWFParse movie;
        if (!movie.ParseFileStructure(entry.path().c_str(), false))
            continue;
        ++movies;
        as3 += movie.m_nScriptType == 2;
        FlexMethodSource counter;
        CFlexParse flex(&counter);
        EXPECT_FALSE(flex.ParseFlexSWF(&movie)) << entry.path();
        EXPECT_FALSE(movie.IsFlex(true)) << entry.path();
        EXPECT_EQ(counter.DecompileCount(), 0u) << entry.path();
    }
    // Keeps an empty or misplaced fixtures folder from passing vacuously: more than 100 movies,
    // and more than 10 of script type 2.
    EXPECT_GT(movies, 100u);
    EXPECT_GT(as3, 10u);
}

}  // namespace
