// vexorin rebuild: usage, movies of the fixtures written anew and read back
// by our reader and by an independent walk, ffmpeg's movie read by ffprobe.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Platform/testsupport/SwfBytes.h"
#include "Platform/testsupport/TestSupport.h"
#include "SWFBase/SWFParse/SWFBitmapTestTools_test.h"
#include "SWFBase/SWFParse/SWFParse.h"
#include "Vexorin/CliRun_test.h"
#include "Vexorin/ModelWalk_test.h"
#include "Vexorin/MovieBytes_test.h"

namespace vex::test {
namespace {

TEST(Rebuild, UsageAndUnreadableMovies)
{
    ScratchDir dir;
    const std::string junk = dir.file("junk.swf");
    {
        std::ofstream out(junk, std::ios::binary);
        out << "NOPE";
    }
    struct Case {
        std::vector<std::string> args;
        int status;
    } cases[] = {
        {{"rebuild"}, 2},
        {{"rebuild", junk}, 2},
        {{"rebuild", junk, "--out", dir.file("o.swf"), "--swf-version", "0"}, 2},
        {{"rebuild", junk, "--out", dir.file("o.swf"), "--swf-version", "x7"}, 2},
        {{"rebuild", junk, "--out", dir.file("o.swf"), "--swf-version", "256"}, 2},
        {{"rebuild", junk, "--out", dir.file("o.swf")}, 1},
    };
    for (const Case& c : cases) {
        CliResult r = Cli(c.args);
        EXPECT_EQ(r.status, c.status) << c.args.size();
        EXPECT_FALSE(r.err.empty());
    }
    EXPECT_FALSE(std::filesystem::exists(dir.file("o.swf")));
}

// Every made or shipped movie and a share of the corpus (the sweep rebuilds
// every movie): exit 0, or 1 with a reason; a rebuilt movie is read by our
// reader, has the source's frames and rate, and defines every character
// before a placement or a sound uses it.
TEST(Rebuild, FixturesReadBackWithTheirFramesAndRate)
{
    VEX_REQUIRE_FIXTURES();
    if (!HaveTool("/usr/bin/python3", "--version")) GTEST_SKIP() << "/usr/bin/python3 not installed";
    const std::vector<std::string> chosen = FixtureMovieShare(29);
    ScratchDir dir;
    std::vector<std::string> walked;
    std::map<std::string, std::string> rebuilt;
    for (size_t i = 0; i < chosen.size(); ++i) {
        const std::string out = dir.file(std::to_string(i) + ".swf");
        CliResult r = Cli({"rebuild", chosen[i], "--out", out});
        ASSERT_TRUE(r.status == 0 || r.status == 1) << chosen[i];
        if (r.status == 1) {
            EXPECT_FALSE(r.err.empty()) << chosen[i];
            EXPECT_FALSE(std::filesystem::exists(out)) << chosen[i];
            continue;
        }
        CSWFParse parse;
        EXPECT_TRUE(parse.ParseFileStructure(out.c_str(), false)) << chosen[i] << ": " << parse.GetLastError();
        rebuilt[chosen[i]] = out;
        walked.push_back(chosen[i]);
        walked.push_back(out);
    }
    ASSERT_FALSE(rebuilt.empty());
    const std::map<std::string, MovieWalk> walks = WalkMovies(walked);
    ASSERT_EQ(walks.size(), walked.size());
    for (const auto& [source, out] : rebuilt) {
        const MovieWalk& from = walks.at(source);
        const MovieWalk& to = walks.at(out);
        if (from.skip) continue;
        ASSERT_FALSE(to.skip) << source;
        EXPECT_EQ(to.frames, from.frames) << source;
        EXPECT_EQ(to.rate, from.rate) << source;
        EXPECT_TRUE(to.undefined.empty()) << source << " uses " << to.undefined.front() << " undefined";
    }
}

// A hand-made movie rebuilt: the tag codes of the new movie's main timeline
// (sprites' own tags left out).
std::vector<uint16_t> RebuiltCodes(const MovieBytes& movie)
{
    ScratchDir dir;
    movie.Write(dir.file("in.swf"));
    CliResult r = Cli({"rebuild", dir.file("in.swf"), "--out", dir.file("out.swf")});
    EXPECT_EQ(r.status, 0) << r.err;
    const Bytes out = UncompressedMovie(ReadFile(dir.file("out.swf")));
    std::vector<uint16_t> codes;
    if (!out.empty())
        for (const TagRef& t : WalkTags(out, FirstTagOffset(out)).tags)
            codes.push_back(t.code);
    return codes;
}

// What scripts use though nothing places it stays: a font no text draws
// (HTML text and embedded fonts name it) and a sprite's init actions.
TEST(Rebuild, ItemsScriptsUseWithoutPlacementsStay)
{
    MovieBytes m(8);
    // DefineFont2 "Box": one empty glyph for 'A', no layout; exported as "box"
    // after the first frame.
    m.Tag(48, {1, 0, 0, 0, 3, 'B', 'o', 'x', 1, 0, 4, 0, 6, 0, 0x10, 0x00, 'A'});
    // A sprite of one empty frame, with init actions (Stop), placed nowhere.
    m.Tag(39, {2, 0, 1, 0, 0x40, 0x00, 0x00, 0x00});
    m.Tag(59, {2, 0, 0x07, 0x00});
    m.ShowFrame();
    m.Tag(56, {1, 0, 1, 0, 'b', 'o', 'x', 0});
    const std::vector<uint16_t> codes = RebuiltCodes(m);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), 48), 1);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), 56), 1);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), 39), 1);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), 59), 1);
}

// A font information record is written only after the font it names: one
// whose font the movie never defines (damaged movies have them) and one whose
// outlines no text draws.
TEST(Rebuild, FontInformationOnlyAfterItsFont)
{
    MovieBytes m(5);
    m.Tag(13, {7, 0, 3, 'B', 'o', 'x', 0, 'A'});
    m.Tag(10, {8, 0, 2, 0, 0x10, 0x00});
    m.Tag(13, {8, 0, 3, 'B', 'o', 'x', 0, 'A'});
    m.ShowFrame();
    ScratchDir dir;
    m.Write(dir.file("in.swf"));
    CliResult r = Cli({"rebuild", dir.file("in.swf"), "--out", dir.file("out.swf")});
    ASSERT_EQ(r.status, 0) << r.err;
    const Bytes out = UncompressedMovie(ReadFile(dir.file("out.swf")));
    ASSERT_FALSE(out.empty());
    std::set<int> fonts;
    for (const TagRef& t : WalkTags(out, FirstTagOffset(out)).tags) {
        if (t.length < 2)
            continue;
        const int id = out[t.body] | out[t.body + 1] << 8;
        if (t.code == 10)
            fonts.insert(id);
        if (t.code == 13 || t.code == 62) {
            EXPECT_TRUE(fonts.count(id)) << "font information for font " << id << " before the font";
        }
    }
}

// The depths in use after each frame of a movie's main timeline.
std::vector<std::set<int>> DepthsByFrame(const Bytes& file)
{
    const Bytes m = UncompressedMovie(file);
    std::vector<std::set<int>> frames;
    std::set<int> shown;
    if (m.empty())
        return frames;
    for (const TagRef& t : WalkTags(m, FirstTagOffset(m)).tags) {
        if (t.code == 1)
            frames.push_back(shown);
        if (t.code == 28 && t.length >= 2)
            shown.erase(m[t.body] | m[t.body + 1] << 8);
        const size_t depthAt = t.code == 26 ? 1 : t.code == 70 ? 2 : 0;
        if (depthAt && t.length >= depthAt + 2 && (m[t.body] & 2))
            shown.insert(m[t.body + depthAt] | m[t.body + depthAt + 1] << 8);
    }
    return frames;
}

// Depths stay as the source has them (scripts see them; 0 is one too), and a
// depth emptied and filled again in one frame is filled afterwards.
TEST(Rebuild, DepthsStayAsTheSourceHasThem)
{
    auto place = [](uint16_t depth, uint16_t id) {
        return Bytes{0x06, static_cast<uint8_t>(depth), static_cast<uint8_t>(depth >> 8), static_cast<uint8_t>(id),
                     static_cast<uint8_t>(id >> 8), 0x00};
    };
    MovieBytes m(8);
    for (uint16_t id : {1, 2})
        m.Tag(2, MovieBytes::Id(id, {0x00, 0x00, 0x00, 0x00, 0x00}));
    m.Tag(26, place(5, 1)).Tag(26, place(900, 2)).ShowFrame();
    m.Tag(28, {5, 0}).Tag(26, place(5, 2)).ShowFrame();
    m.Tag(26, place(7, 1)).Tag(26, place(0, 1)).ShowFrame();
    ScratchDir dir;
    m.Write(dir.file("in.swf"));
    CliResult r = Cli({"rebuild", dir.file("in.swf"), "--out", dir.file("out.swf")});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::set<int>> expected = {{5, 900}, {5, 900}, {0, 5, 7, 900}};
    EXPECT_EQ(DepthsByFrame(ReadFile(dir.file("in.swf"))), expected);
    EXPECT_EQ(DepthsByFrame(ReadFile(dir.file("out.swf"))), expected);
}

double DecodedSeconds(const std::string& input, const std::string& wav)
{
    if (!RunTool({"ffmpeg", "-v", "error", "-xerror", "-y", "-i", input, "-map", "0:a", wav})) return -1;
    ScratchDir dir;
    if (!RunTool({"ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", wav},
                 dir.file("d.txt")))
        return -1;
    std::ifstream in(dir.file("d.txt"));
    double seconds = -1;
    in >> seconds;
    return seconds;
}

int VideoFrames(const std::string& movie)
{
    ScratchDir dir;
    if (!RunTool({"ffprobe", "-v", "error", "-count_frames", "-select_streams", "v", "-show_entries",
                  "stream=nb_read_frames", "-of", "csv=p=0", movie},
                 dir.file("n.txt")))
        return -1;
    std::ifstream in(dir.file("n.txt"));
    int n = -1;
    in >> n;
    return n;
}

// ffmpeg's movie (MP3 stream sound, FLV1 video) written anew: its audio
// decodes and lasts as long, its video keeps its frames, and the stream
// blocks' MP3 data, joined, decodes.
TEST(Rebuild, MadeByFfmpegReadsBackInFfprobe)
{
    VEX_REQUIRE_FIXTURES();
    if (!HaveTool("ffprobe", "-version") || !HaveTool("ffmpeg", "-version")) GTEST_SKIP() << "ffmpeg not installed";
    const std::string source = Fixture("media/flv1-mp3-stream.swf");
    ScratchDir dir;
    const std::string out = dir.file("r.swf");
    CliResult r = Cli({"rebuild", source, "--out", out, "--compress"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.err.empty()) << r.err;
    const double from = DecodedSeconds(source, dir.file("a.wav"));
    const double to = DecodedSeconds(out, dir.file("b.wav"));
    ASSERT_GT(from, 0);
    ASSERT_GT(to, 0) << "the rebuilt audio does not decode";
    EXPECT_LE(std::fabs(to - from), std::max(0.02 * from, 0.2)) << from << " s became " << to << " s";
    EXPECT_EQ(VideoFrames(out), VideoFrames(source));

    const std::string joined = dir.file("stream.mp3");
    ASSERT_EQ(WalkMovies({out}, joined).size(), 1u);
    ASSERT_GT(std::filesystem::file_size(joined), 0u);
    EXPECT_GT(DecodedSeconds(joined, dir.file("c.wav")), 0);
}

}  // namespace
}  // namespace vex::test
