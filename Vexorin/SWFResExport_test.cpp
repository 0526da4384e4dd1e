// The resource export: its folders, the question before a file is replaced,
// names from the movie kept inside the export folder, and the script files.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "KMCommon/MacCommon/FileUtil.h"
#include "Platform/testsupport/SwfBytes.h"
#include "Platform/testsupport/TestSupport.h"
#include "Vexorin/CliRun_test.h"
#include "Vexorin/CocoaSWFParser.h"
#include "Vexorin/ExportSingletons.h"
#include "Vexorin/MovieBytes_test.h"
#include "Vexorin/SWFResExport.h"

namespace fs = std::filesystem;
using vex::test::Cli;
using vex::test::MovieBytes;
using vex::test::ScratchDir;

namespace {

// The sample movie every test here exports or opens.
const std::string kSample = std::string(VEX_SAMPLES_DIR) + "/sample.swf";

// Every file below the folder, relative to it, sorted.
std::vector<std::string> FilesUnder(const std::string& dir)
{
    // A folder that does not exist gives an empty list rather than an iterator error.
    std::vector<std::string> out;
    if (!fs::exists(dir))
        return out;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file())
            out.push_back(fs::relative(e.path(), dir).string());
    // Sorted, so two listings can be compared directly with EXPECT_EQ.
    std::sort(out.begin(), out.end());
    return out;
}

// Reads the whole file as bytes; a missing file gives an empty string.
std::string Slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Overwrites the file with exactly these bytes, creating it if needed.
void Spit(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

bool StartsWith(const std::string& s, const std::string& head) { return s.compare(0, head.size(), head) == 0; }

TEST(ResExport, DefaultsWriteOneFolderPerCheckedKind)
{
    ScratchDir dir;
    const std::string out = dir.file("out");
    auto r = Cli({"export", kSample, "--out", out});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto files = FilesUnder(out);
    ASSERT_FALSE(files.empty());
    for (const std::string& f : files) {
        // The part before the first '/' is the kind folder; a file at the top level would fail the
        // check below.
        const std::string folder = f.substr(0, f.find('/'));
        EXPECT_NE(f.find('/'), std::string::npos) << f;
        static const std::vector<std::string> kFolders{"shape", "morph shape", "image", "sound", "video", "font",
                                                       "text",  "sprite",      "button", "frame", "action", "misc tags"};
        EXPECT_NE(std::find(kFolders.begin(), kFolders.end(), folder), kFolders.end()) << f;
        if (f.ends_with(".txt") || f.ends_with(".as")) {
            // Text and script files must start with the UTF-8 byte order mark.
            EXPECT_TRUE(StartsWith(Slurp(out + "/" + f), "\xEF\xBB\xBF")) << f;
        }
    }
    // Nothing failed: a tag without a picture or sound becomes a one-frame
    // movie holding its record.
    EXPECT_EQ(r.err, "");
    const vex::test::Bytes misc = vex::test::ReadFile(out + "/misc tags/File Attributes 0.swf");
    ASSERT_GT(misc.size(), 20u);
    std::vector<int> codes;
    for (const vex::test::TagRef& t : vex::test::WalkTags(misc, vex::test::FirstTagOffset(misc)).tags)
        codes.push_back(t.code);
    // The walk over the one-resource movie must find exactly these tag codes, in this order.
    EXPECT_EQ(codes, (std::vector<int>{69, 1, 0}));
    // The two bytes just before the first tag are read as the header's frame count, and its low
    // byte must be 1.
    EXPECT_EQ(misc[vex::test::FirstTagOffset(misc) - 2], 1) << "one frame";
}

TEST(ResExport, OneItemWritesOnlyThatFile)
{
    ScratchDir dir;
    auto tree = Cli({"tree", kSample});
    ASSERT_EQ(tree.status, 0);
    // The first image of the sample, by its tree path.
    auto all = Cli({"export", kSample, "--out", dir.file("all")});
    ASSERT_EQ(all.status, 0) << all.err;
    std::vector<std::string> images;
    for (const auto& f : FilesUnder(dir.file("all")))
        if (StartsWith(f, "image/"))
            images.push_back(f);
    if (images.empty())
        GTEST_SKIP() << "the sample has no image";
    // Strips "image/" (6 characters) and the extension, so "image/Foo 3.png" gives "Foo 3".
    const std::string name = images[0].substr(6, images[0].rfind('.') - 6);
    auto one = Cli({"export", kSample, "--out", dir.file("one"), "--item", "Image/" + name});
    ASSERT_EQ(one.status, 0) << one.err;
    // Exporting one item writes only that file, at the same relative path as in the full export.
    EXPECT_EQ(FilesUnder(dir.file("one")), std::vector<std::string>{images[0]});
}

// An export that could not write exits 1 with the reason, as batch does.
TEST(ResExport, NothingWrittenFails)
{
    ScratchDir dir;
    Spit(dir.file("file"), "x");
    fs::create_directories(dir.file("blocked"));
    // A plain file named after each kind folder stops the export from creating any of its folders.
    for (const char* kind : {"shape", "sprite", "frame", "text", "font", "image", "sound", "action", "misc tags",
                             "button", "morph shape", "video"})
        Spit(dir.file("blocked/") + kind, "x");
    // An output path that is a file, a path below a file, and a folder whose kind folders are
    // blocked.
    const std::pair<std::string, std::string> cases[] = {
        {dir.file("file"), "the output folder could not be created"},
        {dir.file("file/sub"), "the output folder could not be created"},
        {dir.file("blocked"), "could not be written"},
    };
    for (const auto& [out, reason] : cases) {
        auto r = Cli({"export", kSample, "--out", out});
        EXPECT_EQ(r.status, 1) << out;
        EXPECT_NE(r.err.find(reason), std::string::npos) << r.err;
    }
}

// A run that reaches its output budget stops with the reason and keeps what
// it wrote (the budget set here is smaller than the command's own).
TEST(ResExport, StopsAtTheOutputBudget)
{
    ScratchDir dir;
    ASSERT_EQ(Cli({"export", kSample, "--out", dir.file("all")}).status, 0);
    const size_t all = FilesUnder(dir.file("all")).size();
    // The budget lasts only for this scope and covers just the next run.
    OutputBudget budget(4000);
    auto r = Cli({"export", kSample, "--out", dir.file("out")});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("stopped at its output budget"), std::string::npos) << r.err;
    const size_t kept = FilesUnder(dir.file("out")).size();
    EXPECT_GT(kept, 0u);
    // The run stops partway: some files are kept, but fewer than a full export writes.
    EXPECT_LT(kept, all);
}

TEST(ResExport, ExistingFilesFollowTheChosenAnswer)
{
    ScratchDir dir;
    const std::string out = dir.file("out");
    ASSERT_EQ(Cli({"export", kSample, "--out", out}).status, 0);
    // The first and the last file the export asks about.
    const std::string first = out + "/shape/shape 1.swf";
    const std::string last = out + "/frame/frame 3.swf";
    ASSERT_TRUE(fs::exists(first) && fs::exists(last));
    struct Case {
        const char* answer;
        int status;
        bool firstKept;
        bool lastWritten;
    } cases[] = {
        {"skip", 0, true, true},
        {"overwrite", 0, false, true},
        {"cancel", 1, true, false},
    };
    for (const Case& c : cases) {
        // Each case starts with an old first file and a missing last one.
        Spit(first, "old");
        fs::remove(last);
        auto r = Cli({"export", kSample, "--out", out, "--existing", c.answer});
        EXPECT_EQ(r.status, c.status) << c.answer << r.err;
        // Skip and cancel leave the old first file in place; only overwrite replaces it.
        EXPECT_EQ(Slurp(first) == "old", c.firstKept) << c.answer;
        // Cancel ends the export at the first question, so the last file is never written and the
        // status is 1.
        EXPECT_EQ(fs::exists(last), c.lastWritten) << c.answer;
    }
}

// Counts how many times the export asked.
int g_asked = 0;
int OverwriteAll(const std::string&, const std::string&)
{
    ++g_asked;
    // Answers as a dialog would, by setting the instance's flags: overwrite this file and every
    // later one.
    CSWFResExport::Instance()->m_bOverwrite = true;
    CSWFResExport::Instance()->m_bApplyToAll = true;
    return 0;
}

// Restores the policy answer when the scope ends, even if an assertion returns early.
struct AskerScope {
    explicit AskerScope(ContainFilesFn f) { SetContainFilesAsker(f); }
    ~AskerScope() { SetContainFilesAsker(nullptr); }
};

TEST(ResExport, ApplyToAllAsksOnceAndImagesLookAtEveryCandidate)
{
    ScratchDir dir;
    const std::string out = dir.file("out/");
    std::string why;
    auto movie = OpenMovie(kSample, why);
    ASSERT_TRUE(movie) << why;
    CSWFResExport* ex = CSWFResExport::Instance();
    ex->m_pParser = movie.get();
    // Shapes, fonts, sprites and texts are all written as movies.
    ex->m_strShapeExt = ex->m_strFontExt = ex->m_strSpriteExt = ex->m_strTextExt = ".swf";
    // Every kind keeps its default format.
    ex->m_resProcessType = {};
    // Checks every item in the tree.
    CSWFResExport::SelectItemAndItsChilds(movie->m_pRoot.get());
    ASSERT_TRUE(ex->ExoprtSelResource(out, false, false));
    const auto files = FilesUnder(out);
    // At least two files, so asking once proves the answer was reused.
    ASSERT_GE(files.size(), 2u);
    for (const auto& f : files)
        Spit(out + f, "old");
    {
        AskerScope asker(OverwriteAll);
        g_asked = 0;
        ASSERT_TRUE(ex->ExoprtSelResource(out, false, false));
        // The asker is called once although every file already exists, because its apply-to-all
        // answer covers the rest.
        EXPECT_EQ(g_asked, 1);
    }
    for (const auto& f : files)
        EXPECT_NE(Slurp(out + f), "old") << f;

    // Apply-to-all with no answer: an existing file stays, but an image is
    // written again when its last candidate does not exist.
    for (const auto& f : files)
        Spit(out + f, "old");
    // Clears both answers while apply-to-all stays on, so existing files meet no answer at all.
    ex->m_bOverwrite = ex->m_bSkip = false;
    ASSERT_TRUE(ex->ExoprtSelResource(out, false, true));
    for (const auto& f : files) {
        // Scripts and misc tags are replaced without asking.
        const bool written = (StartsWith(f, "image/") && !f.ends_with(".gif")) || StartsWith(f, "action/") ||
                             StartsWith(f, "misc tags/");
        EXPECT_EQ(Slurp(out + f) == "old", !written) << f;
    }
    // Resets the shared instance, so later tests do not see this movie or its answers.
    ex->m_pParser = nullptr;
    ex->m_bApplyToAll = false;
}

// A movie whose shapes are named by its own export table.
MovieBytes NamedShapes(const std::vector<std::string>& names)
{
    MovieBytes m;
    std::vector<uint8_t> table;
    // The table begins with its entry count, then holds an id and a zero-terminated name for each
    // shape.
    MovieBytes::Word(table, static_cast<uint16_t>(names.size()));
    for (size_t i = 0; i < names.size(); ++i) {
        // Shape ids start at 1.
        const auto id = static_cast<uint16_t>(i + 1);
        // DefineShape: id, empty bounds, no styles, end of records.
        m.Tag(2, MovieBytes::Id(id, {0x00, 0x00, 0x00, 0x00}));
        MovieBytes::Word(table, id);
        table.insert(table.end(), names[i].begin(), names[i].end());
        table.push_back(0);
    }
    m.Tag(56, table);
    m.ShowFrame();
    return m;
}

TEST(ResExport, NamesFromTheMovieStayInsideTheFolder)
{
    ScratchDir dir;
    const std::string movie = dir.file("named.swf");
    // Names that try to climb out with ".." or to nest with "/".
    NamedShapes({"../x", "a/b", "..", "../../../etc/evil"}).Write(movie);
    const std::string out = dir.file("deep/out");
    // Every shape format builds its file name from the movie's names.
    for (const char* shape : {"swf", "svg", "krs"}) {
        auto r = Cli({"export", movie, "--out", out, "--shape", shape, "--existing", "overwrite"});
        // A run may fail on some names, but it must not write anywhere else.
        EXPECT_LE(r.status, 1) << r.err;
        // Besides the movie, every file in the scratch folder must lie under deep/out.
        for (const auto& f : FilesUnder(dir.path()))
            EXPECT_TRUE(f == "named.swf" || StartsWith(f, "deep/out/")) << f;
    }
}

TEST(ResExport, ClassPathsBecomeSafePackageFolders)
{
    ScratchDir dir;
    // A local instance rather than the process-wide one.
    CSWFResExport ex;
    // Only the answer of ExoprtSelResource sets the root; an export of
    // nothing does that here.
    std::string why;
    auto movie = OpenMovie(kSample, why);
    ASSERT_TRUE(movie);
    ex.m_pParser = movie.get();
    // The result is ignored; the call is only there to set the export root under the scratch
    // folder.
    ex.ExoprtSelResource(dir.path(), false, true);
    const std::string a = dir.path() + "action/";
    struct Case {
        std::string in, out;
    } cases[] = {
        {a + "pkg/sub.Name.as", a + "pkg/sub/Name.as"},
        {a + "a.b.C.html", a + "a/b/C.html"},
        {a + "a::B.as", a + "a/B.as"},
        {a + "flash.display::Sprite.mxml", a + "flash/display/Sprite.mxml"},
        {a + "..::evil.as", ""},
        {a + "a..b.as", ""},
        {a + ".as", ""},
    };
    for (const Case& c : cases) {
        std::string path = c.in;
        EXPECT_EQ(ex.RevisePathForAS3(path), !c.out.empty()) << c.in;
        if (!c.out.empty()) {
            EXPECT_EQ(path, c.out);
            // The package folders must already exist on disk.
            EXPECT_TRUE(fs::is_directory(path.substr(0, path.rfind('/')))) << path;
        }
    }
}

TEST(ResExport, ScriptsFollowTheTreeOfAnActionScript2Movie)
{
    VEX_REQUIRE_FIXTURES();
    ScratchDir dir;
    const std::string movie = vex::test::Fixture("real/soundmanager2.swf");
    auto r = Cli({"export", movie, "--out", dir.path()});
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> scripts;
    for (const auto& f : FilesUnder(dir.path()))
        if (StartsWith(f, "action/"))
            scripts.push_back(f);
    ASSERT_FALSE(scripts.empty());
    EXPECT_TRUE(std::any_of(scripts.begin(), scripts.end(), [](auto& f) { return StartsWith(f, "action/MainMovie/"); }));
    // The file holds what the code listing prints for the item.
    const std::string file = scripts.front();
    // Drops "action/" (7 characters) and ".as" (3) to get the item's tree path.
    const std::string item = file.substr(7, file.size() - 7 - 3);
    auto code = Cli({"code", movie, "--item", "Action/" + item});
    ASSERT_EQ(code.status, 0) << code.err << item;
    // Skips the three-byte byte order mark.
    std::string text = Slurp(dir.path() + file).substr(3);
    // The files use "\r\n" line ends; the listing compared against uses "\n".
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    // The listing's first line is a header and is not compared.
    const std::string listed = code.out.substr(code.out.find('\n') + 1);
    // A file without a trailing newline is compared as if it had one.
    EXPECT_EQ(text + (text.ends_with("\n") ? "" : "\n"), listed);
}

TEST(ResExport, ClassesGoIntoPackageFolders)
{
    VEX_REQUIRE_FIXTURES();
    ScratchDir dir;
    // Scripts are written as coloured ".html" pages.
    auto r = Cli({"export", vex::test::Fixture("real/jquery.jplayer.swf"), "--out", dir.path(), "--action", "html"});
    ASSERT_EQ(r.status, 0) << r.err;
    bool packaged = false;
    for (const auto& f : FilesUnder(dir.path())) {
        if (!StartsWith(f, "action/"))
            continue;
        EXPECT_TRUE(f.ends_with(".html")) << f;
        // At least one script must sit in a package folder below action/.
        packaged = packaged || std::count(f.begin(), f.end(), '/') >= 2;
        // Every page holds markup.
        EXPECT_NE(Slurp(dir.path() + f).find("<"), std::string::npos) << f;
    }
    EXPECT_TRUE(packaged);
}

// A movie whose script block comes twice defines every class twice: each
// keeps its file, the second numbered as the tree numbers it, and each file
// holds what the code listing prints for its item.
TEST(ResExport, AClassDefinedTwiceKeepsBothFiles)
{
    VEX_REQUIRE_FIXTURES();
    // Tags are walked in the uncompressed form of the fixture.
    const vex::test::Bytes source =
        vex::test::UncompressedMovie(vex::test::ReadFile(vex::test::Fixture("real/jquery.jplayer.swf")));
    vex::test::Bytes attributes, abc;
    for (const vex::test::TagRef& t : vex::test::WalkTags(source, vex::test::FirstTagOffset(source)).tags) {
        const vex::test::Bytes body(source.begin() + t.body, source.begin() + t.End());
        // Keeps only the first body of each wanted kind.
        if (t.code == 69 && attributes.empty())
            attributes = body;
        if ((t.code == 82 || t.code == 72) && abc.empty())
            abc = body;
    }
    ASSERT_FALSE(abc.empty());
    ScratchDir dir;
    const std::string movie = dir.file("twice.swf");
    MovieBytes m;
    // The same script block goes in twice, so each class is defined twice.
    m.Tag(69, attributes).Tag(82, abc, true).Tag(82, abc, true).ShowFrame().Write(movie);
    const std::string out = dir.file("out");
    auto r = Cli({"export", movie, "--out", out});
    ASSERT_EQ(r.status, 0) << r.err;
    size_t pairs = 0;
    for (const auto& f : FilesUnder(out)) {
        // Numbered files are reached through their unnumbered partner.
        if (!StartsWith(f, "action/") || f.find('#') != std::string::npos)
            continue;
        // "X.as" pairs with "X#2.as".
        const std::string second = f.substr(0, f.size() - 3) + "#2.as";
        ASSERT_TRUE(fs::exists(out + "/" + second)) << second;
        EXPECT_EQ(Slurp(out + "/" + f), Slurp(out + "/" + second)) << f;
        // Removes "action/" and ".as" from the numbered file to get its item path.
        auto code = Cli({"code", movie, "--item", "Action/" + second.substr(7, second.size() - 10)});
        ASSERT_EQ(code.status, 0) << code.err << second;
        std::string text = Slurp(out + "/" + second).substr(3);
        text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
        EXPECT_EQ(text + (text.ends_with("\n") ? "" : "\n"), code.out.substr(code.out.find('\n') + 1)) << second;
        ++pairs;
    }
    EXPECT_GT(pairs, 0u);
}

TEST(ResExport, GroupPreviewWritesOneMovieEachOfThatGroupOnly)
{
    ScratchDir dir;
    std::string why;
    auto movie = OpenMovie(kSample, why);
    ASSERT_TRUE(movie) << why;
    CSWFResExport* ex = CSWFResExport::Instance();
    ex->m_pParser = movie.get();
    ex->m_resProcessType = {};
    struct Case {
        int group;
        const char* folder;
    };
    // Image and shape groups, each exported into its own folder.
    for (const Case& c : {Case{kGroupImage, "image/"}, Case{kGroupShape, "shape/"}}) {
        TREENAMES* group = movie->m_pGroups[c.group];
        ASSERT_TRUE(group && !group->children.empty()) << c.folder;
        const std::string out = dir.file(c.folder);
        ASSERT_TRUE(ex->ExportClcResource(out, CCocoaSWFParser::GroupName(c.group)));
        const auto files = FilesUnder(out);
        // One movie per child of the group, and none from other groups.
        EXPECT_EQ(files.size(), group->children.size()) << c.folder;
        for (const auto& f : files) {
            EXPECT_TRUE(StartsWith(f, c.folder) && f.ends_with(".swf")) << f;
            // Each file starts with an uncompressed or a compressed movie signature.
            EXPECT_TRUE(StartsWith(Slurp(out + f), "FWS") || StartsWith(Slurp(out + f), "CWS")) << f;
        }
    }
    // Frames have no preview.
    ASSERT_TRUE(ex->ExportClcResource(dir.file("frames/"), CCocoaSWFParser::GroupName(kGroupFrame)));
    EXPECT_TRUE(FilesUnder(dir.file("frames/")).empty());
    ex->m_pParser = nullptr;
}

TEST(ExportSingletons, ReleaseIsHarmlessAndInstanceStartsAfresh)
{
    // Releasing an instance that does not exist, or releasing twice, must do no harm.
    CExportFlex::ReleaseInstance();
    CExportFlex::ReleaseInstance();
    CParseFlex::ReleaseInstance();
    CParseFlex::ReleaseInstance();
    CFLAExport::ReleaseInstance();
    CFLAExport::ReleaseInstance();
    CParseFlex* flex = CParseFlex::Instance();
    ASSERT_NE(flex, nullptr);
    EXPECT_EQ(CParseFlex::Instance(), flex);
    flex->m_szAppClassName = "Changed";
    CParseFlex::ReleaseInstance();
    // After release, Instance builds a new object with the default values.
    EXPECT_TRUE(CParseFlex::Instance()->m_szAppClassName.empty());
    EXPECT_NE(CExportFlex::Instance(), nullptr);
    // A changed option lasts until the instance is released.
    CFLAExport::Instance()->m_flaVersion = 8;
    EXPECT_EQ(CFLAExport::Instance()->m_flaVersion, 8u);
    CFLAExport::ReleaseInstance();
    // A fresh instance is back at the default of 10.
    EXPECT_EQ(CFLAExport::Instance()->m_flaVersion, 10u);
    CExportFlex::ReleaseInstance();
    CParseFlex::ReleaseInstance();
    // All instances are released so later tests start fresh.
    CFLAExport::ReleaseInstance();
}

TEST(ResExportCli, UsageErrors)
{
    struct Case {
        std::vector<std::string> args;
    } cases[] = {
        {{"export", kSample}},
        {{"export", "--out", "x"}},
        {{"export", kSample, "--out", "x", "--shape", "png"}},
        {{"export", kSample, "--out", "x", "--existing", "ask"}},
    };
    // Usage errors exit with 2: no output folder, no movie, a shape format the command does not
    // take, or "ask", which a run without a window cannot offer.
    for (const Case& c : cases)
        EXPECT_EQ(Cli(c.args).status, 2);
}

}  // namespace
