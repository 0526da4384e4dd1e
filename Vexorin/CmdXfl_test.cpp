// vexorin xfl and the XFL export driver on small hand-made movies: the path
// rules, the folder put in place whole, the replacement of an earlier export
// only, the progress steps and a repeatable result.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <utility>

#include "FLAConvert/XFLLib/XFLExport.h"
#include "Platform/testsupport/Regex_test.h"
#include "Platform/testsupport/TestSupport.h"
#include "SWFBase/SWFParse/SWFParse.h"
#include "VAVIza/CSWFLib/kroDataKeeper.h"
#include "Vexorin/CliRun_test.h"
#include "Vexorin/MovieBytes_test.h"

namespace vex::test {
namespace {

namespace fs = std::filesystem;

// Sprites 1..n, each placed on the main timeline; a blue stage.
std::string WriteMovie(const ScratchDir& dir, int sprites)
{
    MovieBytes movie;
    movie.Tag(9, {0x00, 0x00, 0xFF});
    for (uint16_t id = 1; id <= sprites; ++id) {
        movie.Tag(39, MovieBytes::Id(id, {0x01, 0x00, 0x01, 0x00, 0x00, 0x00}));  // one frame: ShowFrame, End
        std::vector<uint8_t> place = {0x02};
        MovieBytes::Word(place, id);
        MovieBytes::Word(place, id);
        movie.Tag(26, place);
    }
    // Each sprite is defined and placed before the single ShowFrame, so all of them sit in the
    // main timeline's one frame.
    movie.ShowFrame();
    const std::string path = dir.file("movie.swf");
    movie.Write(path);
    return path;
}

// The whole file as a string, bytes kept as read.
std::string Text(const std::string& path)
{
    const auto bytes = ReadFile(path);
    return std::string(bytes.begin(), bytes.end());
}

// Every regular file under folder, keyed by its path relative to folder, with its contents; two
// exports compare equal only if all names and bytes match.
std::map<std::string, std::string> Files(const std::string& folder)
{
    std::map<std::string, std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        if (e.is_regular_file())
            out[fs::relative(e.path(), folder).string()] = Text(e.path().string());
    return out;
}

// Only the top level of folder, sorted by name, so a test can assert the exact listing and catch
// any leftover temporary entry.
std::vector<std::string> Entries(const std::string& folder)
{
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(folder))
        out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

TEST(CmdXfl, UsageErrors)
{
    ScratchDir dir;
    const std::string movie = WriteMovie(dir, 1);
    // Missing --out, a name that is only ".xfl", a path ending in "." (normalised to a trailing
    // slash), the scratch folder itself, and a precision outside 0 to 10: each is a usage error
    // with status 2.
    const std::vector<std::vector<std::string>> cases = {
        {"xfl", movie},
        {"xfl", movie, "--out", dir.file(".xfl")},
        {"xfl", movie, "--out", dir.file(".")},
        {"xfl", movie, "--out", dir.path()},
        {"xfl", movie, "--out", dir.file("a.xfl"), "--motion-precision", "11"},
        {"xfl", movie, "--out", dir.file("a.xfl"), "--motion-precision", "-1"},
    };
    for (const auto& args : cases)
        EXPECT_EQ(Cli(args).status, 2) << args.back();
    // None of the refused runs leaves anything beside the movie.
    EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"movie.swf"});
}

TEST(CmdXfl, DocumentFolderInPlace)
{
    ScratchDir dir;
    const std::string movie = WriteMovie(dir, 2);
    // An upper-case ".XFL" is accepted and dropped, giving the folder "Movie"; precision 0 is the
    // lowest accepted.
    const CliResult r = Cli({"xfl", movie, "--out", dir.file("Movie.XFL"), "--motion-precision", "0"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string folder = dir.file("Movie");
    EXPECT_EQ(r.out, folder + "\n");
    // Nothing but the folder and the list of the files written is left beside
    // the movie: no temporary names.
    EXPECT_EQ(Entries(dir.path()), (std::vector<std::string>{".vexorin-written", "Movie", "movie.swf"}));
    // The document file holds only this marker, which later runs check before replacing a folder.
    EXPECT_EQ(Text(folder + "/Movie.xfl"), "PROXY-CS5");
    const std::string dom = Text(folder + "/DOMDocument.xml");
    // rfind at position 0 tests that dom starts with the text; the blue stage written by
    // WriteMovie shows as #0000FF.
    EXPECT_EQ(dom.rfind("<DOMDocument backgroundColor=\"#0000FF\" currentTimeline=\"1\" frameRate=\"12.00\" "
                        "height=\"300\" width=\"400\"",
                        0),
              0u)
        << dom.substr(0, 200);
    EXPECT_NE(dom.find("<Include href=\"sprite 1.xml\" loadImmediate=\"false\"/>"), std::string::npos);
    EXPECT_NE(dom.find("libraryItemName=\"sprite 2\""), std::string::npos);
    for (const char* file : {"LIBRARY/sprite 1.xml", "LIBRARY/sprite 2.xml", "PublishSettings.xml",
                             "META-INF/metadata.xml"})
        EXPECT_TRUE(fs::is_regular_file(folder + "/" + file)) << file;
    EXPECT_EQ(Text(folder + "/LIBRARY/sprite 1.xml").rfind("<DOMSymbolItem ", 0), 0u);
}

// PATH names the document folder, with or without ".xfl" at its end.
TEST(CmdXfl, OutPathForms)
{
    // Traced through RunXfl: "Doc" gains ".xfl"; "doc.fla" does not end in ".xfl", so it becomes
    // "doc.fla.xfl" and the folder keeps "doc.fla"; "Doc.xfl.xfl" loses only its last suffix.
    const std::pair<const char*, const char*> cases[] = {
        {"Doc", "Doc"},
        {"Doc.xfl", "Doc"},
        {"doc.fla", "doc.fla"},
        {"Doc.xfl.xfl", "Doc.xfl"},
    };
    for (const auto& [out, folder] : cases) {
        ScratchDir dir;
        const std::string movie = WriteMovie(dir, 1);
        const CliResult r = Cli({"xfl", movie, "--out", dir.file(out)});
        ASSERT_EQ(r.status, 0) << out << ": " << r.err;
        EXPECT_EQ(r.out, dir.file(folder) + "\n") << out;
        // The document file inside carries the folder's name.
        EXPECT_EQ(Text(dir.file(folder) + "/" + folder + ".xfl"), "PROXY-CS5") << out;
    }
}

// The document publishes for the movie's player where it can target it.
TEST(CmdXfl, PublishesForTheMoviesPlayer)
{
    // Versions 5, 9 and 10 publish as themselves; 15 publishes as 10.
    const std::pair<uint8_t, const char*> cases[] = {{5, "5"}, {9, "9"}, {10, "10"}, {15, "10"}};
    for (const auto& [version, player] : cases) {
        ScratchDir dir;
        MovieBytes movie(version);
        movie.ShowFrame();
        movie.Write(dir.file("m.swf"));
        const CliResult r = Cli({"xfl", dir.file("m.swf"), "--out", dir.file("doc")});
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string settings = Text(dir.file("doc/PublishSettings.xml"));
        EXPECT_NE(settings.find(std::string("<Version>") + player + "</Version>"), std::string::npos)
            << int(version) << "\n" << settings;
    }
}

TEST(CmdXfl, ReplacesOnlyAnEarlierExport)
{
    ScratchDir dir;
    const std::string movie = WriteMovie(dir, 1);
    const std::string out = dir.file("Doc.xfl");
    ASSERT_EQ(Cli({"xfl", movie, "--out", out}).status, 0);
    // A second export over the first must reproduce every file byte for byte, so the output is
    // repeatable.
    const auto first = Files(dir.file("Doc"));
    // Again over the earlier export: the same files.
    ASSERT_EQ(Cli({"xfl", movie, "--out", out}).status, 0);
    EXPECT_EQ(Files(dir.file("Doc")), first);

    // A folder that is no export, or whose marker says something else, stays as it is.
    for (const char* marker : std::vector<const char*>{"", "PROXY-CS5\n", nullptr}) {
        ScratchDir other;
        const std::string mine = other.file("Mine");
        fs::create_directory(mine);
        std::ofstream(mine + "/keep.txt") << "mine";
        if (marker)
            std::ofstream(mine + "/Mine.xfl") << marker;
        const CliResult r = Cli({"xfl", movie, "--out", other.file("Mine.xfl")});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("not an earlier export"), std::string::npos) << r.err;
        EXPECT_EQ(Text(mine + "/keep.txt"), "mine");
        // The refused run leaves neither a new folder nor any temporary entry beside Mine.
        EXPECT_EQ(Entries(other.path()), std::vector<std::string>{"Mine"});
    }
}

// Files of the user's where an export writes stop it, named, before it writes:
// inside an earlier export's folder, or where a class file goes.
TEST(CmdXfl, StopsAtFilesItDidNotWrite)
{
    ScratchDir dir;
    const std::string movie = WriteMovie(dir, 1);
    const std::string out = dir.file("Doc.xfl");
    ASSERT_EQ(Cli({"xfl", movie, "--out", out}).status, 0);
    const std::string mine = dir.file("Doc/mine.txt");
    std::ofstream(mine) << "mine";
    // A file the user added inside the earlier export is named as in the way, and the run writes
    // nothing over it.
    CliResult r = Cli({"xfl", movie, "--out", out});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(mine + ": is in the way"), std::string::npos) << r.err;
    EXPECT_EQ(Text(mine), "mine");
    fs::remove(mine);
    // Once that file is gone, the folder is an earlier export again and is replaced.
    EXPECT_EQ(Cli({"xfl", movie, "--out", out}).status, 0);

    // The class-file part needs the fixture movies and is skipped without them.
    if (FixturesDir().empty()) return;
    const std::string classes = FixturesDir() + "/corpus/avm1/as2_oop/test.swf";
    std::ofstream(dir.file("MyObject.as")) << "mine";
    r = Cli({"xfl", classes, "--out", dir.file("Classes.xfl")});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(dir.file("MyObject.as") + ": is in the way"), std::string::npos) << r.err;
    EXPECT_EQ(Text(dir.file("MyObject.as")), "mine");
    // The stray class file is found before any writing, so not even the document folder appears.
    EXPECT_FALSE(fs::exists(dir.file("Classes")));
}

TEST(CmdXfl, UnreadableMovie)
{
    ScratchDir dir;
    // Three bytes and nothing else make a movie that cannot be parsed; the run fails with status 1
    // and writes nothing beside it.
    std::ofstream(dir.file("bad.swf")) << "FWS";
    const CliResult r = Cli({"xfl", dir.file("bad.swf"), "--out", dir.file("bad.xfl")});
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(r.err.empty());
    EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"bad.swf"});
}

// Every media entry names its data file in bin, and every sound a frame
// plays and every item an instance places is an entry or a symbol file.
TEST(CmdXfl, MediaItemsOfFixtureMovies)
{
    VEX_REQUIRE_FIXTURES();
    struct MediaCase {
        const char* movie;
        const char* entry;
    };
    const MediaCase cases[] = {
        {"corpus/avm2/soundmixer_soundtransform/test.swf", "<DOMSoundItem "},
        {"corpus/avm2/bitmap_timeline/test.swf", "<DOMBitmapItem "},
    };
    // Group 2 of data is a file name under bin, group 2 of entry a media item's name, group 1 of
    // include a symbol file's name without ".xml", and group 2 of use any name a file refers to.
    const std::regex data(R"re((bitmapDataHRef|soundDataHRef|videoDataHRef)="([^"]*)")re");
    const std::regex entry(R"re(<DOM(Bitmap|Sound|Video)Item [^>]*?\bname="([^"]*)")re");
    const std::regex include(R"re(<Include href="([^"]*)\.xml")re");
    const std::regex use(R"re(\b(soundName|libraryItemName)="([^"]*)")re");
    for (const MediaCase& c : cases) {
        ScratchDir dir;
        const CliResult r = Cli({"xfl", FixturesDir() + "/" + c.movie, "--out", dir.file("doc.xfl")});
        ASSERT_EQ(r.status, 0) << c.movie << ": " << r.err;
        const std::string folder = dir.file("doc");
        const auto files = Files(folder);
        const std::string& dom = files.at("DOMDocument.xml");
        EXPECT_NE(dom.find(c.entry), std::string::npos) << c.movie;
        int dataFiles = 0;
        // dataFiles is counted in the loop step, so an export with no data reference fails the
        // check below.
        for (std::sregex_iterator m(dom.begin(), dom.end(), data), end; m != end; ++m, ++dataFiles)
            EXPECT_TRUE(fs::is_regular_file(folder + "/bin/" + (*m)[2].str())) << c.movie << ": " << (*m)[2];
        EXPECT_GT(dataFiles, 0) << c.movie;
        // items gathers every media entry and symbol name; each name used in any file must be
        // among them.
        std::set<std::string> items;
        for (std::sregex_iterator m(dom.begin(), dom.end(), entry), end; m != end; ++m)
            items.insert((*m)[2]);
        for (std::sregex_iterator m(dom.begin(), dom.end(), include), end; m != end; ++m)
            items.insert((*m)[1]);
        for (const auto& [name, body] : files)
            for (std::sregex_iterator m(body.begin(), body.end(), use), end; m != end; ++m)
                EXPECT_EQ(items.count((*m)[2]), 1u) << c.movie << ": " << name << " names " << (*m)[2];
    }
}

// Class files beside the folder, printed after it, each listed in the
// project file printed last.
TEST(CmdXfl, ClassFilesAndProjectFile)
{
    VEX_REQUIRE_FIXTURES();
    struct ClassCase {
        std::string movie;
        const char* doc;        // the document's name
        const char* classFile;  // one of the files, relative to the root
    };
    // A package named like the document goes into the document folder.
    const ClassCase cases[] = {
        {FixturesDir() + "/real/jquery.jplayer.swf", "doc", "happyworm/jPlayer/JplayerMp3.as"},
        {FixturesDir() + "/real/jquery.jplayer.swf", "happyworm", "happyworm/jPlayer/JplayerMp3.as"},
        {FixturesDir() + "/corpus/avm1/as2_oop/test.swf", "doc", "MyObject.as"},
        {std::string(VEX_SAMPLES_DIR) + "/sample.swf", "sample", "sample/ui/Greeter.as"},
    };
    for (const ClassCase& c : cases) {
        ScratchDir dir;
        const std::string doc = c.doc;
        const CliResult r = Cli({"xfl", c.movie, "--out", dir.file(doc + ".xfl")});
        ASSERT_EQ(r.status, 0) << c.movie << ": " << r.err;
        EXPECT_EQ(Text(dir.file(doc + "/" + doc + ".xfl")), "PROXY-CS5");
        // Again over it: the earlier export with its class files is replaced.
        EXPECT_EQ(Cli({"xfl", c.movie, "--out", dir.file(doc + ".xfl")}).out, r.out) << c.movie;
        std::vector<std::string> lines;
        std::istringstream out(r.out);
        for (std::string line; std::getline(out, line);)
            lines.push_back(line);
        ASSERT_GE(lines.size(), 3u) << r.out;
        // Output order: the document folder first, the project file in the folder's parent last,
        // and only class files between them.
        EXPECT_EQ(lines.front(), dir.file(doc));
        EXPECT_EQ(lines.back(), dir.file(".flashProjectProperties"));
        const std::string project = Text(lines.back());
        // The project file and each class file start with the UTF-8 byte order mark.
        EXPECT_EQ(project.rfind("\xEF\xBB\xBF", 0), 0u);
        EXPECT_NE(project.find("<projectDescription>"), std::string::npos) << project.substr(0, 200);
        EXPECT_NE(project.find("label=\"" + doc + ".fla\""), std::string::npos);
        EXPECT_NE(std::find(lines.begin(), lines.end(), dir.file(c.classFile)), lines.end()) << r.out;
        // Each middle line must be an ".as" file and appear by file name as a label in the project
        // file.
        for (size_t i = 1; i + 1 < lines.size(); ++i) {
            const fs::path file(lines[i]);
            EXPECT_EQ(file.extension(), ".as");
            EXPECT_EQ(Text(lines[i]).rfind("\xEF\xBB\xBF", 0), 0u) << lines[i];
            EXPECT_NE(project.find("label=\"" + file.filename().string() + "\""), std::string::npos) << lines[i];
        }
    }
}

// Filled by the export hook below; the lambda captures nothing, so it records its steps here.
std::vector<std::pair<int, int>> g_progress;

TEST(XFLExport, ProgressAndPaths)
{
    struct PathCase {
        const char* path;
        bool ok;
        const char *root, *name;
    };
    // SplitPath needs an absolute path ending in ".xfl" in any case, with a non-empty name before
    // it; root keeps its trailing slash, so "/Movie.xfl" gives root "/" and name "Movie".
    const PathCase paths[] = {
        {"/out/Movie.XFL", true, "/out/", "Movie"}, {"/out/Movie.xfl", true, "/out/", "Movie"},
        {"/Movie.xfl", true, "/", "Movie"},          {"Movie.xfl", false, "", ""},
        {"/out/.xfl", false, "", ""},                {"/out/Movie.fla", false, "", ""},
        {"/out/..xfl", false, "", ""},               {"xfl", false, "", ""},
    };
    for (const PathCase& c : paths) {
        std::string root, name;
        EXPECT_EQ(XFLExport::SplitPath(c.path, root, name), c.ok) << c.path;
        if (c.ok) {
            EXPECT_EQ(root, c.root);
            EXPECT_EQ(name, c.name);
        }
    }

    ScratchDir dir;
    CSWFParse parse;
    const std::string movie = WriteMovie(dir, 4);
    ASSERT_TRUE(parse.ParseFileStructure(movie.c_str(), false));
    kroConversionGuard guard;
    XFLExport exporter;
    exporter.SetExportHook([](int flags, int value) { g_progress.emplace_back(flags, value); });
    // A path without ".xfl" is refused before any progress is reported.
    EXPECT_FALSE(exporter.ExportXFL(&parse, dir.file("no-extension")));
    EXPECT_TRUE(g_progress.empty());
    ASSERT_TRUE(exporter.ExportXFL(&parse, dir.file("P.xfl"))) << exporter.LastError();
    // The exact steps for four sprites: one entry with flag 0, then values under flag 1 that never
    // fall and end at 100, then a final flag 2 entry; changing the export's work changes this
    // list.
    const std::vector<std::pair<int, int>> expected = {{0, 100}, {1, 40}, {1, 45}, {1, 45}, {1, 51}, {1, 57}, {1, 63},
                                                       {1, 70},  {1, 75}, {1, 90}, {1, 98}, {1, 100}, {2, 0}};
    EXPECT_EQ(g_progress, expected);
}

}  // namespace
}  // namespace vex::test
