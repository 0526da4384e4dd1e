// Recompiling edited scripts through outside compilers, with a fake compiler
// that records its arguments and writes fixed bytes.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "KMCommon/MacCommon/FileUtil.h"
#include "SWFBase/ASDecompile/SWFActionSegment.h"
#include "SWFBase/SWFParse/SWFTag.h"
#include "VAVIza/SWFReplace/CSWFTagReplacer.h"
#include "VAVIza/SWFReplace/OutsideCompiler.h"
#include "VAVIza/SWFReplace/ScriptReplace_test.h"

namespace {

using namespace scripttest;
using vex::test::ScopedEnv;
using vex::test::TagRecord;
namespace fs = std::filesystem;

// Reads a whole file as bytes. A file that cannot be opened yields an empty string, which is how a
// missing call log reads as no calls.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Creates any missing parent folders, then writes atomically; a failed write aborts the calling
// test through the assertion.
void WriteText(const std::string& path, const std::string& text)
{
    CheckPathAndCreate(path);
    ASSERT_TRUE(WriteFileAtomic(path, text.data(), text.size()));
}

// The fake's recorded calls: each its name and arguments.
std::vector<std::vector<std::string>> Calls(const std::string& log)
{
    // Starts with one open call so the first lines have a place to go. Each blank line closes the
    // current call and opens the next, so a log whose calls each end in a blank line leaves an
    // empty call last, dropped below. Example: "AS12C\n2\ns.as\ns.bytecode\n\n" gives
    // [[AS12C,2,s.as,s.bytecode],[]], then one call; an empty or missing log gives [[]], then
    // none.
    std::vector<std::vector<std::string>> calls(1);
    std::istringstream in(ReadAll(log));
    for (std::string line; std::getline(in, line);) {
        if (line.empty())
            calls.emplace_back();
        else
            calls.back().push_back(line);
    }
    calls.pop_back();
    return calls;
}

// Appends a marker to every source it is given.
int EditEverySource(void**, char* text, char** newText)
{
    // A null text counts as empty, so every block still gets the marker and so counts as changed.
    const std::string edited = std::string(text ? text : "") + "// edited\n";
    *newText = new char[edited.size() + 1]();
    std::copy(edited.begin(), edited.end(), *newText);
    // Non-zero reports a replacement, which is what makes a block's source count as edited.
    return 1;
}

// Returning 0 leaves every source as it was, so no block needs compiling.
int KeepEverySource(void**, char*, char**) { return 0; }

// Null keeps every candidate string, so only the contained-text function changes anything.
char* NoString(void**, int, char*) { return nullptr; }

// A scratch setting: the configuration folder with a table, the fake
// compiler as "AS12C" in a folder and as "mxmlc" on the search path.
struct Compilers {
    // Gives the test its own configuration folder, the one ConfTablePath points into when Table
    // writes the table.
    vex::test::ScratchHome home;
    vex::test::ScratchDir dir;
    // The temp root named as ASTempPath; work folders are made under it.
    std::string work = dir.file("temp");
    // Holds both copies of the fake, named as AS12CompilePath and put on the search path.
    std::string bin = dir.file("bin");
    std::string log = dir.file("calls.log");
    // Puts bin first on PATH so the lookup of "mxmlc" finds the fake before any installed one;
    // when PATH is unset a minimal system path follows bin.
    ScopedEnv path{"PATH", (bin + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin")).c_str()};
    ScopedEnv fakeLog{"FAKE_LOG", log.c_str()};

    Compilers()
    {
        // One script serves as both compilers; copy errors land in `ec` instead of throwing, and
        // chmod makes each copy executable.
        for (const char* name : {"AS12C", "mxmlc"}) {
            const std::string to = bin + "/" + name;
            CheckPathAndCreate(to);
            std::error_code ec;
            fs::copy_file(vex::test::SourceDir() + "VAVIza/SWFReplace/fake_compiler.sh", to, ec);
            chmod(to.c_str(), 0755);
        }
    }
    // Rewrites the whole table per case; `extra` comes after the two base keys, and the cases that
    // blank a key rely on that later line being the one that counts.
    void Table(const std::string& extra)
    {
        WriteText(CSWFTagReplacer::ConfTablePath(),
                  "\"ASTempPath\" \"" + work + "\"\n\"AS12CompilePath\" \"" + bin + "\"\n" + extra);
    }
};

}  // namespace

TEST(RecompileTest, ArgumentVectorsAndWorkFiles)
{
    namespace oc = outside_compiler;
    // Block kinds 1 to 5 each have a code; the unknown kinds 0 and 9 map to 0.
    const struct {
        int kind;
        int code;
    } kinds[] = {{1, 2}, {2, 3}, {3, 1}, {4, 1}, {5, 4}, {0, 0}, {9, 0}};
    for (const auto& k : kinds)
        EXPECT_EQ(oc::AS12KindCode(k.kind), k.code) << k.kind;
    EXPECT_EQ(oc::AS12Arguments("/c", 2, "/w/s.as", "/w/s.bytecode", ""),
              (std::vector<std::string>{"/c/AS12C", "2", "/w/s.as", "/w/s.bytecode"}));
    // A trailing '/' on the folder is not doubled, and blanks and quotes stay inside single
    // arguments because no shell splits them.
    EXPECT_EQ(oc::AS12Arguments("/c/", 3, "a b", "c\"d", "/cp x"),
              (std::vector<std::string>{"/c/AS12C", "3", "a b", "c\"d", "/cp x"}));
    // With no compiler folder the vector is empty, meaning nothing to run.
    EXPECT_TRUE(oc::AS12Arguments("", 2, "s", "o", "").empty());
    // Options split at runs of blanks and tabs with empty pieces dropped; the work folder loses
    // its trailing '/' in -source-path, and each class gets its own -includes+= before the main
    // source.
    EXPECT_EQ(oc::MxmlcArguments(" -a  -b=1\t", "/w/m/", {"c.D", "E"}, "/w/m/com/example/Main.as"),
              (std::vector<std::string>{"mxmlc", "-a", "-b=1", "-source-path+=/w/m", "-includes+=c.D", "-includes+=E",
                                        "/w/m/com/example/Main.as"}));

    // The bare name is the file name without folder or ".swf"; a blank inside it stays.
    EXPECT_EQ(oc::WorkFolder("/t/", "/movies/My Movie.swf"), "/t/My Movie/");
    // Backslashes also separate folders, so the bare name is "..swf" less ".swf", that is "."; not
    // being a safe component it becomes "_", and the root gains its '/'.
    EXPECT_EQ(oc::WorkFolder("/t", "C:\\x\\..swf"), "/t/_/");
    EXPECT_EQ(oc::WorkFolder("", "/m.swf"), "");
    EXPECT_EQ(oc::WorkFolder("relative", "/m.swf"), "");
    // Quotes and both slashes inside a piece become '_' while blanks and ';' stay; any empty
    // piece, from a leading, trailing or doubled dot, refuses the whole name, which is also what
    // refuses "a/../..\\b.C".
    const struct {
        const char* name;
        const char* file;  // under /w/, "" when refused
    } classes[] = {
        {"com.example.Main", "com/example/Main.as"},
        {"Main", "Main.as"},
        {"a\";touch x;\".B", "a_;touch x;_/B.as"},
        {"a/b\\c.D", "a_b_c/D.as"},
        {"a/../..\\b.C", ""},
        {"..hidden.C", ""},
        {"a..B", ""},
        {"a.B.", ""},
        {".B", ""},
        {"", ""},
        {"a...", ""},
    };
    for (const auto& c : classes)
        EXPECT_EQ(oc::ClassSourceFile("/w/", c.name), *c.file ? std::string("/w/") + c.file : "") << c.name;

    vex::test::ScratchDir dir;
    // A normal exit passes its status through unchanged.
    EXPECT_EQ(oc::Run({"/bin/sh", "-c", "exit 3"}, false), 3);
    EXPECT_EQ(oc::Run({"sh", "-c", "exit 0"}, true), 0);
    // Without the search path argv[0] must be a path, so a bare name cannot start.
    EXPECT_EQ(oc::Run({"sh", "-c", "exit 0"}, false), -1);  // a name only counts with the search path
    EXPECT_EQ(oc::Run({dir.file("none")}, false), -1);
    // A shell killed by signal 9 did not exit normally, so the result is -1 rather than a status.
    EXPECT_EQ(oc::Run({"/bin/sh", "-c", "kill -9 $$"}, false), -1);
}

TEST(RecompileTest, EditedActionBlocksTakeTheCompiledBytes)
{
    Compilers env;
    TestMovie movie(Records("aa", "cc", 6), 6);
    ASSERT_TRUE(movie.ok);
    // What every compile should yield when FAKE_OUTPUT names the file below.
    const Bytes compiled = Block("zz");
    const std::string compiledFile = env.dir.file("compiled.bin");
    ASSERT_TRUE(WriteFileAtomic(compiledFile, compiled.data(), compiled.size()));
    // Kind codes by the record holding the block.
    const std::map<int, std::string> kindCode = {{12, "2"}, {59, "1"}, {7, "3"}, {34, "3"}, {26, "1"}};

    const struct {
        const char* name;
        const char* extraTable;
        ContainedReplaceFunc edit;
        const char* output;  // FAKE_OUTPUT
        const char* status;  // FAKE_STATUS
        bool compiles;       // the fake ran for every block
        bool replaced;       // every record takes the fake's bytes
    } cases[] = {
        {"compiled", "", EditEverySource, "out", "0", true, true},
        {"with a class path", "\"AS12ClassesPath\" \"/class path\"\n", EditEverySource, "out", "0", true, true},
        {"unchanged sources", "", KeepEverySource, "out", "0", false, false},
        {"a failed compile leaves no file", "", EditEverySource, "", "1", true, false},
        {"no compiler folder", "\"AS12CompilePath\" \"\"\n", EditEverySource, "out", "0", false, false},
        {"no work folder", "\"ASTempPath\" \"\"\n", EditEverySource, "out", "0", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        env.Table(c.extraTable);
        // Removing the log keeps earlier cases' calls out of this case's count.
        std::remove(env.log.c_str());
        // A null value unsets FAKE_OUTPUT, so in the failing case the fake exits 1 and no
        // byte-code file appears.
        ScopedEnv output("FAKE_OUTPUT", *c.output ? compiledFile.c_str() : nullptr);
        ScopedEnv status("FAKE_STATUS", c.status);
        // A fresh replacer per case, so it reads this case's table.
        CSWFTagReplacer replacer(&movie.parse);
        // One of these functions is kept in the static CSWFBufferModifier::m_stringRepFunc, which
        // the end of the test clears.
        replacer.SetStringReplaceFun(NoString, c.edit);

        // The compile entries and the recorded calls.
        std::vector<ASSEG_COMPILE_INFO> infos;
        // Writes each edited block's source under the work folder, runs the compiler per entry and
        // fills `infos` with one entry per block.
        CSWFTagFinder(replacer.TempPath()).FindExportRepAS12Tag(&movie.parse, movie.Index(), c.edit, infos);
        const auto calls = Calls(env.log);
        // Either one call per compile entry or, in the cases that stop before compiling, none.
        EXPECT_EQ(calls.size(), c.compiles ? infos.size() : 0u);
        if (c.compiles) {
            ASSERT_EQ(infos.size(), 7u);  // blocks of the five records, two each in DefineButton2 and PlaceObject2
            const std::string classPath = c.extraTable[0] ? "/class path" : "";
            for (size_t i = 0; i < infos.size(); ++i) {
                const ASSEG_COMPILE_INFO& info = infos[i];
                // The fake logs its name without folder, then the kind code picked by the code of
                // the record owning the block, the source and the byte-code file.
                std::vector<std::string> want{"AS12C", kindCode.at(info.segment->Owner()->Code()), info.sourceFile,
                                              info.byteCodeFile};
                if (!classPath.empty())
                    want.push_back(classPath);
                EXPECT_EQ(calls.at(i), want);
                EXPECT_TRUE(IsPathUnder(env.work, info.sourceFile)) << info.sourceFile;
                const std::string source = ReadAll(info.sourceFile);
                EXPECT_NE(source.find("// edited"), std::string::npos);
            }
        }

        std::vector<REP_TAG> reps;
        // In the failed case no byte-code file exists and no record is replaced; otherwise each of
        // the five records carries "zz" for both its blocks.
        replacer.GetAS12RepTag(reps, false);
        ASSERT_EQ(reps.size(), c.replaced ? 5u : 0u);
        for (const REP_TAG& r : reps)
            EXPECT_EQ(r.data, ExpectedBody(r.tag->Code(), "zz", "zz", 6)) << r.tag->Code();
    }
    // Clears the static set by SetStringReplaceFun so later tests do not call this test's
    // functions.
    CSWFBufferModifier::m_stringRepFunc = nullptr;
}

TEST(RecompileTest, CompileEntriesFollowTheBlocksOrder)
{
    TestMovie movie(Records("aa", "cc", 6), 6);
    const auto [owner, blocks] = movie.Owner(34);
    ASSERT_EQ(blocks.size(), 2u);
    // Listed out of block order, with one entry owning no block, to show the result follows the
    // blocks.
    const std::vector<ASSEG_COMPILE_INFO> all = {
        {blocks[1], "1.as", "1.bytecode"}, {nullptr, "x.as", "x.bytecode"}, {blocks[0], "0.as", "0.bytecode"}};
    std::vector<ASSEG_COMPILE_INFO> out = {{nullptr, "kept", "kept"}};
    // Appends, for each block in order, its entry from `all`; entries matching no block are
    // skipped and what `out` held stays in front. Here blocks [b0,b1] and all [b1,null,b0] give
    // "kept","0.as","1.as".
    CSWFTagReplacer::PrepareASSegARCList(blocks, all, out);
    std::vector<std::string> got;
    for (const auto& i : out)
        got.push_back(i.sourceFile);
    EXPECT_EQ(got, (std::vector<std::string>{"kept", "0.as", "1.as"}));
}

TEST(RecompileTest, DocumentClassRecompiled)
{
    VEX_REQUIRE_FIXTURES();
    Compilers env;
    // The double blank checks that empty pieces are dropped when the options are split.
    env.Table("\"AS3ClassesPath\" \"-load-config+=my.xml  -debug=true\"\n");
    // The DoABC record of a movie whose document class is Test.
    CSWFParse fixture;
    ASSERT_TRUE(fixture.ParseFileStructure(vex::test::Fixture("corpus/avm2/amf_invalid_date/test.swf").c_str(), false));
    Bytes doAbc;
    // Copies the first DoABC record (code 82) whole, header included, so it can be placed in the
    // movies built below.
    for (CSWFTag* t : fixture.m_pRootTag->m_childList)
        if (t->Code() == 82 && doAbc.empty())
            doAbc.assign(fixture.DataAt(t->m_tagPair.offset, t->m_tagPair.length),
                         fixture.DataAt(t->m_tagPair.offset, t->m_tagPair.length) + t->m_tagPair.length);
    ASSERT_FALSE(doAbc.empty());
    // What the fake compiler hands back: another movie, whose DoABC body is known.
    const std::string compiledMovie = vex::test::Fixture("corpus/avm2/newclass_twice/test.swf");
    CSWFParse other;
    ASSERT_TRUE(other.ParseFileStructure(compiledMovie.c_str(), false));
    std::vector<uint8_t> compiledBody;
    for (CSWFTag* t : other.m_pRootTag->m_childList)
        if (t->Code() == 82 && compiledBody.empty()) {
            // Only the body is kept, since replacements hold bodies without headers.
            ASSERT_TRUE(CSWFTagFinder::GetTagData(&other, t, compiledBody, false));
        }
    ScopedEnv output("FAKE_OUTPUT", compiledMovie.c_str());

    // A SymbolClass record (code 76): a 16-bit count, then per symbol a 16-bit id and a name; id 0
    // names the document class.
    auto symbols = [](const std::vector<std::pair<int, std::string>>& names) {
        Bytes body = U16(names.size());
        for (const auto& [id, name] : names)
            body = Cat({body, U16(id), Str(name)});
        return TagRecord(76, body);
    };
    const struct {
        const char* name;
        const char* documentClass;
        int result;              // the compiler's status: 1 when its main source is not there
        const char* mainSource;  // under the work folder; "" when the compiler does not run
        bool replaced;
    } cases[] = {
        {"the document class", "Test", 0, "Test.as", true},
        {"a document class in no block", "com.example.Main", 1, "com/example/Main.as", false},
        {"a name meant for a shell", "a\";touch x;\".B", 1, "a_;touch x;_/B.as", false},
        {"an empty package piece", "a..B", -1, "", false},
        {"a name ending in a dot", "Test.", -1, "", false},
    };
    const std::string cwd = fs::current_path().string();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::remove(env.log.c_str());
        // The other two symbol names, c.D and E, become the -includes+= arguments.
        TestMovie movie({doAbc, symbols({{0, c.documentClass}, {3, "c.D"}, {4, "E"}}), TagRecord(1, {})}, 10);
        ASSERT_TRUE(movie.ok);
        CSWFTagReplacer replacer(&movie.parse);
        replacer.SetStringReplaceFun(NoString, EditEverySource);
        const std::string work = env.work + "/m/";

        std::string compiled;
        CSWFTag* replaced = nullptr;
        // The compiler's status, or -1 when the document class name is refused before anything
        // runs.
        EXPECT_EQ(CSWFTagFinder(replacer.TempPath()).FindExportRepAS3Tag(&movie.parse, EditEverySource, compiled,
                                                                          replaced),
                  c.result);
        // Test.as is written and edited in every case, even when the compile never runs.
        const std::string source = ReadAll(work + "Test.as");
        EXPECT_NE(source.find("class Test"), std::string::npos);
        EXPECT_NE(source.find("// edited"), std::string::npos);
        const auto calls = Calls(env.log);
        // The call happens even when no block wrote the main source; the fake then exits 1 and
        // nothing is replaced.
        if (*c.mainSource) {
            const std::string main = work + c.mainSource;
            ASSERT_EQ(calls.size(), 1u);
            EXPECT_EQ(calls[0], (std::vector<std::string>{"mxmlc", "-load-config+=my.xml", "-debug=true",
                                                           "-source-path+=" + env.work + "/m", "-includes+=c.D",
                                                           "-includes+=E", main}));
            // The compiled movie's path is the main source with ".as" swapped for ".swf".
            EXPECT_EQ(compiled, main.substr(0, main.size() - 3) + ".swf");
        } else {
            EXPECT_TRUE(calls.empty());
            EXPECT_EQ(compiled, "");
        }
        EXPECT_EQ(replaced != nullptr, c.replaced);
        // Nothing ran a shell over the names, nothing was written outside the work folder.
        EXPECT_FALSE(fs::exists(cwd + "/x"));
        for (const auto& f : fs::recursive_directory_iterator(env.dir.path()))
            if (f.is_regular_file()) {
                EXPECT_TRUE(IsPathUnder(env.work, f.path().string()) || f.path().string() == env.log ||
                            IsPathUnder(env.bin, f.path().string()))
                    << f.path();
            }

        std::vector<REP_TAG> reps;
        replacer.GetAS3RepTag(reps, false);
        // One replacement, for the DoABC record FindExportRepAS3Tag reported, carrying the
        // compiled movie's DoABC body.
        ASSERT_EQ(reps.size(), c.replaced ? 1u : 0u);
        if (c.replaced) {
            EXPECT_EQ(reps[0].tag, replaced);
            EXPECT_EQ(reps[0].data, compiledBody);
        }
    }
    CSWFBufferModifier::m_stringRepFunc = nullptr;
}
