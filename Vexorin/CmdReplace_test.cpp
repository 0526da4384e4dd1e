/*
 * Runs the replace command through Cli on fixture movies and on movies built in place, then checks
 * the exit status, the error text, whether an output file exists, and the record codes of what was
 * written. Codes lists the main timeline's record codes of a movie after decompressing it, so a
 * rewrite is judged by comparing those lists before and after. Tests that need fixtures or
 * ImageMagick skip when these are absent. Each case deletes the output first, so an output found
 * afterwards can only come from that run.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "KMCommon/MacCommon/FileUtil.h"
#include "Platform/testsupport/SwfBytes.h"
#include "Platform/testsupport/TestSupport.h"
#include "SWFBase/SWFParse/SWFBitmapTestTools_test.h"
#include "Vexorin/CliRun_test.h"

namespace {

using vex::test::Bytes;
using vex::test::Cli;

// Codes of the main timeline's records.
std::vector<uint16_t> Codes(const Bytes& file)
{
    // Decompressed first, so compressed and uncompressed movies give the same list.
    const Bytes m = vex::test::UncompressedMovie(file);
    std::vector<uint16_t> out;
    for (const auto& t : vex::test::WalkTags(m, vex::test::FirstTagOffset(m)).tags)
        out.push_back(t.code);
    return out;
}

TEST(ReplaceCommand, SetsImagesByTreePathAndWritesOnlyOnSuccess)
{
    VEX_REQUIRE_FIXTURES();
    if (!vex::test::HaveTool("convert", "-version"))
        GTEST_SKIP() << "ImageMagick missing";
    vex::test::ScratchDir dir;
    // A fixture with an image at Image/image 1 and a frame at Frame/frame 1, which the cases below
    // name.
    const std::string source = vex::test::Fixture("corpus/avm2/bitmap_pixelsnapping/test.swf");
    const std::string movie = dir.file("movie.swf"), out = dir.file("out.swf");
    const Bytes original = vex::test::ReadFile(source);
    // Copied into the scratch folder because the last checks overwrite the movie itself.
    WriteFileAtomic(movie, original.data(), original.size());
    const std::string png = dir.file("a.png"), text = dir.file("note.png");
    // A 3 x 2 red image; PNG32 makes ImageMagick write RGBA.
    ASSERT_TRUE(vex::test::RunTool({"convert", "-size", "3x2", "xc:red", "PNG32:" + png}));
    // Text under a .png name: it exists but cannot be used as an image.
    WriteFileAtomic(text, "just words\n", 11);

    // A status of 0 is success, 1 is bad input and 2 is bad usage; an empty message matches any
    // error text.
    struct Case {
        const char* name;
        std::vector<std::string> args;  // after "replace MOVIE"
        int status;
        const char* message;  // part of the error line
    } cases[] = {
        {"unchanged", {"--out", out}, 0, ""},
        {"an image", {"--out", out, "--set", "Image/image 1", png}, 0, ""},
        {"the later set wins", {"--out", out, "--set", "Image/image 1", text, "--set", "Image/image 1", png}, 0, ""},
        {"an unusable image", {"--out", out, "--set", "Image/image 1", text}, 1, "could not be used"},
        {"no such item", {"--out", out, "--set", "Image/image 9", png}, 1, "no replaceable resource"},
        {"not a resource", {"--out", out, "--set", "Frame/frame 1", png}, 1, "no replaceable resource"},
        {"no output named", {}, 2, "--out"},
        {"one word after --set", {"--out", out, "--set", "Image/image 1"}, 2, "two values"},
    };
    for (const Case& c : cases) {
        // Removed first so that PathFileExists below shows what this run alone did.
        UA_DeleteFile(out);
        std::vector<std::string> args{"replace", movie};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto r = Cli(args);
        EXPECT_EQ(r.status, c.status) << c.name << ": " << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << ": " << r.err;
        EXPECT_EQ(PathFileExists(out), c.status == 0) << c.name;
        if (c.status != 0)
            continue;
        const Bytes written = vex::test::ReadFile(out);
        // Replace always writes an uncompressed movie, whose first three bytes are FWS.
        EXPECT_EQ(Bytes(written.begin(), written.begin() + 3), (Bytes{'F', 'W', 'S'})) << c.name;
        std::vector<uint16_t> expected = Codes(original);
        // Only cases with a --set beyond "--out OUT" have their image records rewritten; each of
        // these listed codes becomes 36, so "unchanged" expects the original list as it is.
        if (c.args.size() > 2)
            for (uint16_t& code : expected)
                if (code == 20 || code == 21 || code == 35 || code == 36)
                    code = 36;
        EXPECT_EQ(Codes(written), expected) << c.name;
    }

    // The movie itself as the output: replaced only when the rewrite worked.
    EXPECT_EQ(Cli({"replace", movie, "--out", movie, "--set", "Image/image 1", text}).status, 1);
    // The failed rewrite leaves the movie byte for byte as it was.
    EXPECT_EQ(vex::test::ReadFile(movie), original);
    EXPECT_EQ(Cli({"replace", movie, "--out", movie, "--set", "Image/image 1", png}).status, 0);
    // The rewrite is now in place, uncompressed and different from the original.
    EXPECT_EQ(vex::test::ReadFile(movie)[0], 'F');
    EXPECT_NE(vex::test::ReadFile(movie), original);
}

TEST(ReplaceCommand, SetsShapesFromKrsFiles)
{
    VEX_REQUIRE_FIXTURES();
    vex::test::ScratchDir dir;
    // The krs command exports Shape/shape 8 of another movie as s.krs, a shape file that replace
    // accepts.
    const auto krs = Cli({"krs", vex::test::Fixture("corpus/avm1/issue_2084/test.swf"), "--item", "Shape/shape 8",
                          "--out", dir.path(), "--name", "s"});
    ASSERT_EQ(krs.status, 0) << krs.err;
    const std::string bad = dir.file("bad.krs"), out = dir.file("out.swf");
    // A file that begins like a shape file but holds nothing usable after that.
    WriteFileAtomic(bad, "KRS2 but not really", 19);
    const std::string movie = vex::test::Fixture("corpus/avm1/netstream_play_flv_screen/test.swf");
    const auto r = Cli({"replace", movie, "--out", out, "--set", "Shape/shape 2", dir.file("s.krs")});
    ASSERT_EQ(r.status, 0) << r.err;
    // The bitmap comes first after FileAttributes, the shape keeps its place.
    std::vector<uint16_t> expected = Codes(vex::test::ReadFile(movie));
    expected.insert(expected.begin() + 1, 36);
    EXPECT_EQ(Codes(vex::test::ReadFile(out)), expected);
    UA_DeleteFile(out);
    // The bad file is refused with "shape file" in the error, and no output is left.
    const auto refused = Cli({"replace", movie, "--out", out, "--set", "Shape/shape 2", bad});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("shape file"), std::string::npos) << refused.err;
    EXPECT_FALSE(PathFileExists(out));
}

TEST(ReplaceCommand, RewritesTexts)
{
    VEX_REQUIRE_FIXTURES();
    vex::test::ScratchDir dir;
    const std::string movie = vex::test::Fixture("corpus/avm2/statictext_text/test.swf"), out = dir.file("out.swf");
    // A text mixing ASCII and non-ASCII letters in UTF-8.
    const std::string text = "Vexorin \xC3\x84\xC3\x96 123";
    struct Case {
        const char* name;
        std::vector<std::string> args;  // after "replace MOVIE --out OUT"
        int status;
        const char* message;  // part of stderr
    } cases[] = {
        {"a static text", {"--text", "Text/text 2", text}, 0, ""},
        {"a face and a size", {"--text", "Text/text 2", text, "--font", "DejaVu Sans", "--size", "30"}, 0, ""},
        {"a face not installed", {"--text", "Text/text 2", text, "--font", "No Such Face 123"}, 0, "not installed"},
        {"not a text", {"--text", "Font/font 5", text}, 1, "names no text"},
        {"a bad size", {"--text", "Text/text 2", text, "--size", "0"}, 2, "--size"},
    };
    for (const Case& c : cases) {
        UA_DeleteFile(out);
        std::vector<std::string> args{"replace", movie, "--out", out};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto r = Cli(args);
        EXPECT_EQ(r.status, c.status) << c.name << ": " << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << ": " << r.err;
        EXPECT_EQ(PathFileExists(out), c.status == 0) << c.name;
        if (c.status != 0)
            continue;
        // The text is now a DefineText2 after a new font.
        const std::vector<uint16_t> before = Codes(vex::test::ReadFile(movie)), after = Codes(vex::test::ReadFile(out));
        // Each successful rewrite adds exactly one record of code 48.
        EXPECT_EQ(std::count(after.begin(), after.end(), 48), std::count(before.begin(), before.end(), 48) + 1)
            << c.name;
    }
}

// An MP3 file of damaged frames: the decoding library's messages go to the
// run log, and the command says once, itself, that the file is no use.
TEST(ReplaceCommand, DamagedMp3SaysSoOnce)
{
    // Uses a scratch home folder as well as a scratch folder.
    vex::test::ScratchHome home;
    vex::test::ScratchDir dir;
    // A sound body of 7 bytes padded with 200 zero bytes; it only needs to exist for Sound/sound 5
    // to name.
    Bytes sound = {5, 0, 0x32, 100, 0, 0, 0};
    sound.resize(sound.size() + 200, 0);
    Bytes tags = vex::test::TagRecord(14, sound);
    vex::test::AppendTag(tags, 1, {});
    tags.insert(tags.end(), {0, 0});
    const Bytes rect{0x78, 0x00, 0x05, 0x5F, 0x00, 0x00, 0x0F, 0xA0, 0x00};
    const Bytes movie = vex::test::MovieFile(tags, 8, rect, 12 << 8, 1);
    WriteFileAtomic(dir.file("m.swf"), movie.data(), movie.size());
    // MPEG-1 layer III frame headers, bodies of noise.
    Bytes mp3;
    // A fixed seed and a linear congruential step make the noise the same on every run.
    uint32_t seed = 7;
    for (int f = 0; f < 40; ++f) {
        mp3.insert(mp3.end(), {0xFF, 0xFB, 0x90, 0x00});
        // Each frame is 417 bytes: the 4-byte header and 413 bytes of noise.
        for (int i = 4; i < 417; ++i) {
            seed = seed * 1103515245u + 12345u;
            mp3.push_back(static_cast<uint8_t>(seed >> 16));
        }
    }
    WriteFileAtomic(dir.file("bad.mp3"), mp3.data(), mp3.size());
    testing::internal::CaptureStderr();
    const auto r = Cli({"replace", dir.file("m.swf"), "--out", dir.file("out.swf"), "--set", "Sound/sound 5",
                        dir.file("bad.mp3")});
    // Nothing reaches the process's own stderr, even though the decoder runs on damaged frames.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("could not be used"), std::string::npos) << r.err;
    // Exactly one line of error text, so the failure is reported once.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_FALSE(PathFileExists(dir.file("out.swf")));
}

TEST(ReplaceCommand, StreamSoundsAndUnreadableMoviesAreRefused)
{
    VEX_REQUIRE_FIXTURES();
    vex::test::ScratchDir dir;
    const std::string out = dir.file("out.swf");
    // x.wav does not exist; the item kind is refused before the file is looked at, so the error
    // names the stream sound.
    auto r = Cli({"replace", vex::test::Fixture("media/flv1-mp3-stream.swf"), "--out", out, "--set",
                  "Sound/streamsound 0", dir.file("x.wav")});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("stream or button sound"), std::string::npos) << r.err;
    // A movie that cannot be opened fails as input before any output is made.
    r = Cli({"replace", dir.file("missing.swf"), "--out", out});
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(PathFileExists(out));
}

}  // namespace
