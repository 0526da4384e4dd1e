// Image and sound files through the replacers into a fixture movie, read back
// with outside programs (ImageMagick, sox, Pillow, ffprobe, zlib).
#include <gtest/gtest.h>
#include <zlib.h>

#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "KMCommon/MacCommon/FileUtil.h"
#include "Platform/testsupport/SwfBytes.h"
#include "Platform/testsupport/TestSupport.h"
#include "SWFBase/SWFParse/SWFBitmapTestTools_test.h"
#include "SWFBase/SWFParse/SWFParse.h"
#include "SWFBase/SWFParse/SWFTag.h"
#include "VAVIza/SWFReplace/CompositeReplacer.h"
#include "VAVIza/SWFReplace/DefineFontTagModifier.h"
#include "VAVIza/SWFReplace/ImageReplacer.h"
#include "VAVIza/SWFReplace/SoundReplacer.h"

namespace {

using vex::test::Bytes;

// Parses at construction and keeps the path, since a rewrite reads the movie's file again; the
// last check of RequestListsAnswerTheirCodes deletes that file to show it.
struct Movie {
    CSWFParse parse;
    explicit Movie(const std::string& path)
    {
        ok = parse.ParseFileStructure(path.c_str(), false);
        parse.m_strPath = path;
    }
    // The first top-level record whose code `wanted` accepts, or null.
    CSWFTag* First(bool (*wanted)(unsigned short))
    {
        for (CSWFTag* t : parse.m_pRootTag->m_childList)
            if (wanted(t->m_tagPair.type))
                return t;
        return nullptr;
    }
    bool ok = false;
};

bool IsSound(unsigned short code)
{
    // Code 14 is DefineSound.
    return code == 14;
}

// The record that starts at `offset` in the written movie.
vex::test::TagRef RecordAt(const Bytes& movie, size_t offset)
{
    // Walks the uncompressed bytes from the first record; a default TagRef when no record starts
    // at `offset`.
    for (const auto& t : vex::test::WalkTags(movie, vex::test::FirstTagOffset(movie)).tags)
        if (t.offset == offset)
            return t;
    return {};
}

// The records of the written movie: one at each offset of the source's, apart
// from the replaced one whose length changed; the replaced one comes back.
vex::test::TagRef ReplacedRecord(const Bytes& source, const Bytes& written, size_t offset)
{
    // Pairs records by position, so the written movie must keep the count and order of records;
    // only offsets after the replaced one may shift.
    const auto a = vex::test::WalkTags(source, vex::test::FirstTagOffset(source)).tags;
    const auto b = vex::test::WalkTags(written, vex::test::FirstTagOffset(written)).tags;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (a[i].offset == offset)
            return b[i];
    return {};
}

Bytes Inflate(const uint8_t* data, size_t size, size_t expected)
{
    // `expected` is the capacity: a shorter result shrinks the buffer, while a longer one or bad
    // data makes uncompress fail and gives an empty result.
    Bytes out(expected);
    uLongf n = expected;
    if (uncompress(out.data(), &n, data, size) != Z_OK)
        return {};
    out.resize(n);
    return out;
}

bool HaveTools()
{
    // Each tool must answer its version flag before any test here runs.
    return vex::test::HaveTool("convert", "-version") && vex::test::HaveTool("sox", "--version") &&
           vex::test::HaveTool("ffprobe", "-version");
}

class Replacers : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Skips rather than fails when fixtures or tools are absent.
        if (vex::test::FixturesDir().empty())
            GTEST_SKIP() << "shared test movies not found (set VEX_FIXTURES_DIR)";
        if (!HaveTools())
            GTEST_SKIP() << "ImageMagick, sox or ffprobe missing";
    }
    vex::test::ScratchDir dir;
};

struct ImageCase {
    const char* name;
    std::vector<std::string> convert;  // after "convert", before the output
    const char* format_;               // output format prefix
    const char* file;
    int code;
    // 3 for a palette, 5 for 32-bit pixels.
    int format;  // lossless format, 0 for JPEG
};

TEST_F(Replacers, ImageFilesBecomeBitmapRecords)
{
    const std::string moviePath = vex::test::Fixture("corpus/avm2/bitmap_pixelsnapping/test.swf");
    // Alpha 0.50196 is 128/255; the JPEG becomes a code 21 record, every other file a code 36
    // lossless one.
    const ImageCase cases[] = {
        {"jpeg", {"-size", "6x4", "gradient:red-blue"}, "JPEG:", "a.jpg", 21, 0},
        {"png32", {"-size", "2x1", "xc:rgba(255,0,100,0.50196)"}, "PNG32:", "a.png", 36, 5},
        {"png8", {"-size", "5x3", "xc:red"}, "PNG8:", "b.png", 36, 3},
        {"bmp8", {"-size", "5x3", "xc:blue", "-type", "Palette"}, "BMP3:", "c.bmp", 36, 3},
        {"bmp24", {"-size", "5x3", "xc:green", "-type", "TrueColor"}, "BMP3:", "d.bmp", 36, 5},
    };
    Movie movie(moviePath);
    ASSERT_TRUE(movie.ok);
    CSWFTag* bitmap = movie.First(ImageReplacer::IsImageCode);
    ASSERT_NE(bitmap, nullptr);
    // The written movie is uncompressed, so the source is uncompressed too, for its offsets to
    // match the parser's.
    const Bytes source = vex::test::UncompressedMovie(vex::test::ReadFile(moviePath));
    const vex::test::TagRef old = RecordAt(source, bitmap->m_tagPair.offset);
    ASSERT_GE(old.length, 2u);

    for (const ImageCase& c : cases) {
        std::vector<std::string> args{"convert"};
        args.insert(args.end(), c.convert.begin(), c.convert.end());
        const std::string file = dir.file(c.file);
        // The prefix fixes ImageMagick's output format whatever the extension.
        args.push_back(c.format_ + file);
        ASSERT_TRUE(vex::test::RunTool(args)) << c.name;
        const std::string out = dir.file(std::string(c.name) + ".swf");
        // 0 means the new movie was written to `out`.
        ASSERT_EQ(ImageReplacer::ReplaceImageTag(&movie.parse, bitmap, file.c_str(), out.c_str()), 0) << c.name;
        const Bytes written = vex::test::ReadFile(out);
        const vex::test::TagRef rec = ReplacedRecord(source, written, bitmap->m_tagPair.offset);
        ASSERT_EQ(rec.code, c.code) << c.name;
        const uint8_t* body = written.data() + rec.body;
        EXPECT_EQ(Bytes(body, body + 2), Bytes(source.begin() + long(old.body), source.begin() + long(old.body) + 2))
            << c.name << " keeps the id";
        if (c.code == 21) {
            // The file's JPEG stream (losslessly made baseline) between the
            // marker pair and the closing marker.
            ASSERT_GT(rec.length, 10u);
            // Body layout: id (2), an empty FF D8 FF D9 pair, the file's stream from its own FF
            // D8, then one more FF D9. With length 100 the stream is bytes 6 to 97, ending in its
            // FF D9, and the closing marker is 98 to 99.
            EXPECT_EQ(Bytes(body + 2, body + 6), (Bytes{0xFF, 0xD8, 0xFF, 0xD9}));
            EXPECT_EQ(Bytes(body + 6, body + 8), (Bytes{0xFF, 0xD8}));
            EXPECT_EQ(Bytes(body + rec.length - 4, body + rec.length), (Bytes{0xFF, 0xD9, 0xFF, 0xD9}));
            // Pillow reads the stored JPEG as the file's pixels.
            const std::string part = dir.file("part.jpg");
            // Dropping the 6 leading and 2 closing bytes leaves the stream alone.
            WriteFileAtomic(part, body + 6, rec.length - 8);
            // Pillow exits non-zero when sizes or RGB bytes differ, so a baseline conversion that
            // changed pixels fails here.
            EXPECT_TRUE(vex::test::RunTool(
                {"/usr/bin/python3", "-c",
                 "import sys; from PIL import Image; a, b = (Image.open(p).convert('RGB') for p in sys.argv[1:]); "
                 "sys.exit(a.size != b.size or a.tobytes() != b.tobytes())",
                 part, file}));
            continue;
        }
        // Lossless body: id (2), format (1), width and height as 16-bit little-endian, then for
        // format 3 one colour-count-minus-one byte, then zlib data.
        ASSERT_GE(rec.length, 7u);
        EXPECT_EQ(body[2], c.format) << c.name;
        const unsigned w = body[3] | body[4] << 8, h = body[5] | body[6] << 8;
        if (c.format == 3) {
            EXPECT_EQ(body[7], 255) << c.name << ": 256 colour entries";
            // 256 RGBA entries, then rows padded to 4 bytes: 5x3 gives 1024 + 8*3 = 1048 bytes.
            const Bytes plain = Inflate(body + 8, rec.length - 8, 256 * 4 + ((w + 3) & ~3u) * h);
            EXPECT_EQ(plain.size(), 256 * 4 + ((w + 3) & ~3u) * h) << c.name;
        } else {
            // 32-bit rows have no padding: 2x1 gives 8 bytes.
            const Bytes plain = Inflate(body + 7, rec.length - 7, w * h * 4);
            ASSERT_EQ(plain.size(), w * h * 4u) << c.name;
            if (std::string(c.name) == "png32") {
                // The pixel is stored as premultiplied ARGB: alpha 128, red 255*128/255 = 128,
                // green 0, blue 100*128/255, rounded down to 50.
                EXPECT_EQ(Bytes(plain.begin(), plain.begin() + 4), (Bytes{128, 128, 0, 50}));
            }
        }
    }
    // A sound record is not an image record; a text file is no image.
    const std::string text = dir.file("note.png");
    WriteFileAtomic(text, "just words\n", 11);
    // A file that is no image gives -1 and, as checked next, no output.
    EXPECT_EQ(ImageReplacer::ReplaceImageTag(&movie.parse, bitmap, text.c_str(), dir.file("x.swf").c_str()), -1);
    EXPECT_FALSE(PathFileExists(dir.file("x.swf")));
    CSWFTag sound(1, 14, 0, 0, 0);
    // A code 14 record is refused with -2.
    EXPECT_EQ(ImageReplacer::ReplaceImageTag(&movie.parse, &sound, text.c_str(), dir.file("x.swf").c_str()), -2);
}

// ffprobe's stream fields of an MP3 file: "sample_rate=N", "channels=N", "duration=S".
std::map<std::string, std::string> Probe(const std::string& mp3, const std::string& listing)
{
    // Empty when ffprobe fails; otherwise one entry per "key=value" line of the listing it wrote,
    // lines without '=' skipped and a repeated key keeping its last value.
    std::map<std::string, std::string> fields;
    if (!vex::test::RunTool({"ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries",
                             "stream=sample_rate,channels:format=duration", "-of", "default=nw=1", mp3},
                            listing))
        return fields;
    std::ifstream in(listing);
    for (std::string line; std::getline(in, line);)
        if (auto eq = line.find('='); eq != std::string::npos)
            fields[line.substr(0, eq)] = line.substr(eq + 1);
    return fields;
}

TEST_F(Replacers, SoundFilesBecomeMp3DefineSounds)
{
    const std::string moviePath = vex::test::Fixture("corpus/avm1/sound_start_stop/test.swf");
    Movie movie(moviePath);
    ASSERT_TRUE(movie.ok);
    CSWFTag* sound = movie.First(IsSound);
    ASSERT_NE(sound, nullptr);
    const Bytes source = vex::test::UncompressedMovie(vex::test::ReadFile(moviePath));
    const vex::test::TagRef old = RecordAt(source, sound->m_tagPair.offset);

    const std::string wav = dir.file("tone.wav"), mp3 = dir.file("tone.mp3");
    // 44.1 kHz stereo, 2 s; the mono 22.05 kHz file next is encoded by lame to give an MP3 input.
    ASSERT_TRUE(vex::test::RunTool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", "2", "sine",
                                    "440"}));
    ASSERT_TRUE(vex::test::RunTool({"sox", "-n", "-r", "22050", "-c", "1", "-b", "16", dir.file("mono.wav"),
                                    "synth", "1", "sine", "300"}));
    ASSERT_TRUE(vex::test::RunTool({"lame", "--quiet", dir.file("mono.wav"), mp3}));

    // A WAV and an MP3 both come out as the same kind of record.
    for (const std::string& file : {wav, mp3}) {
        const std::string out = dir.file("out.swf");
        ASSERT_EQ(SoundReplacer::ReplaceEventSoundTag(&movie.parse, sound, file.c_str(), out.c_str()), 0) << file;
        const Bytes written = vex::test::ReadFile(out);
        const vex::test::TagRef rec = ReplacedRecord(source, written, sound->m_tagPair.offset);
        ASSERT_EQ(rec.code, 14);
        ASSERT_GT(rec.length, 11u);
        const uint8_t* body = written.data() + rec.body;
        EXPECT_EQ(Bytes(body, body + 2), Bytes(source.begin() + long(old.body), source.begin() + long(old.body) + 2));
        // MP3 (format 2) in the top four bits, then rate code 1, 16-bit, mono: 0010 01 1 0 is
        // 0x26; rate code 1 is the 11025 Hz the probe below reports.
        EXPECT_EQ(body[2], 0x26) << "MP3, rate code 1, 16-bit, mono";
        // A little-endian 16-bit 0x0450 sits before the MP3 frames, which start at byte 9.
        EXPECT_EQ(body[7], 0x50);
        EXPECT_EQ(body[8], 0x04);
        const std::string part = dir.file("part.mp3");
        WriteFileAtomic(part, body + 9, rec.length - 9);
        const auto fields = Probe(part, dir.file("probe.txt"));
        // Whatever the input's rate and channels, the stored MP3 is 11025 Hz mono.
        EXPECT_EQ(fields.count("sample_rate") ? fields.at("sample_rate") : "", "11025") << file;
        EXPECT_EQ(fields.count("channels") ? fields.at("channels") : "", "1") << file;
        const double seconds = fields.count("duration") ? std::stod(fields.at("duration")) : 0;
        // The 32-bit little-endian sample count at bytes 3 to 6: 2 s at 11025 Hz is 22050.
        const uint32_t samples = body[3] | body[4] << 8 | body[5] << 16 | uint32_t(body[6]) << 24;
        if (file == wav) {
            EXPECT_NEAR(seconds, 2.0, 0.2);
            EXPECT_EQ(samples, 22050u);
        } else {
            // Decoded with the first encoder's padding, encoded with a second one.
            EXPECT_NEAR(seconds, 1.0, 0.3);
            // An MP3 input is decoded and encoded again, so its bytes differ from lame's file.
            EXPECT_EQ(vex::test::ReadFile(part) == vex::test::ReadFile(mp3), false);
        }
    }
    const std::string text = dir.file("note.wav");
    WriteFileAtomic(text, "just words\n", 11);
    // Unreadable sound: -1 and no output.
    EXPECT_EQ(SoundReplacer::ReplaceEventSoundTag(&movie.parse, sound, text.c_str(), dir.file("x.swf").c_str()), -1);
    EXPECT_FALSE(PathFileExists(dir.file("x.swf")));
    CSWFTag bitmap(1, 21, 0, 0, 0);
    // A code 21 record is refused with -2.
    EXPECT_EQ(SoundReplacer::ReplaceEventSoundTag(&movie.parse, &bitmap, wav.c_str(), dir.file("x.swf").c_str()),
              -2);
}

TEST_F(Replacers, RequestListsAnswerTheirCodes)
{
    const std::string moviePath = vex::test::Fixture("corpus/avm1/sound_start_stop/test.swf");
    Movie movie(moviePath);
    ASSERT_TRUE(movie.ok);
    CSWFTag* sound = movie.First(IsSound);
    ASSERT_NE(sound, nullptr);
    const std::string png = dir.file("a.png"), text = dir.file("note.png");
    ASSERT_TRUE(vex::test::RunTool({"convert", "-size", "3x3", "xc:red", "PNG32:" + png}));
    WriteFileAtomic(text, "just words\n", 11);
    // Its offset matches no record, so a request on it is accepted yet changes nothing.
    CSWFTag bitmap(9, 36, 0, 1, 0);  // matches no record: ignored by the rewriter

    auto request = [](CSWFTag* tag, int kind, std::string file) {
        CompositeRep r;
        r.tag = tag;
        r.kind = kind;
        r.file = std::move(file);
        return r;
    };
    // A kRepNone request does nothing, so a list ending in a bad image reports kImageFailed; a
    // text request with default settings fits no record.
    struct Case {
        const char* name;
        std::vector<CompositeRep> requests;
        int result;
    } cases[] = {
        {"empty", {}, CompositeReplacer::kWritten},
        {"nothing to do", {request(sound, kRepNone, "")}, CompositeReplacer::kWritten},
        {"an image", {request(&bitmap, kRepImage, png)}, CompositeReplacer::kWritten},
        {"nothing then a bad image", {request(sound, kRepNone, ""), request(&bitmap, kRepImage, text)},
         CompositeReplacer::kImageFailed},
        {"a text whose settings fit no record", {request(sound, kRepText, "")}, CompositeReplacer::kTextFailed},
        {"a bad sound", {request(sound, kRepSound, text)}, CompositeReplacer::kSoundFailed},
        {"a shape", {request(sound, kRepShape, png)}, CompositeReplacer::kShapeFailed},
    };
    for (const Case& c : cases) {
        const std::string out = dir.file("out.swf");
        // Deleting the old output lets existence reflect this case alone.
        UA_DeleteFile(out);
        // A composite font is queued before each run; the zero count after shows the list is
        // emptied whether the run writes or fails.
        DefineFontTagModifier::AddCompositeFontToList(std::make_unique<DefineFontTagModifier>());
        CompositeReplacer replacer;
        EXPECT_EQ(replacer.ReplaceCompositeList(&movie.parse, c.requests, out.c_str()), c.result) << c.name;
        EXPECT_EQ(PathFileExists(out), c.result == CompositeReplacer::kWritten) << c.name;
        EXPECT_EQ(DefineFontTagModifier::CompositeReplaceFontCount(), 0) << c.name;
        if (c.result == CompositeReplacer::kWritten) {
            // Written uncompressed and, with no request taking effect, the same length as the
            // uncompressed source.
            EXPECT_EQ(vex::test::ReadFile(out).size(), vex::test::UncompressedMovie(
                                                           vex::test::ReadFile(moviePath)).size())
                << c.name << ": unchanged";
        }
    }
    // The movie can no longer be read.
    const std::string gone = dir.file("gone.swf");
    Bytes copy = vex::test::ReadFile(moviePath);
    WriteFileAtomic(gone, copy.data(), copy.size());
    Movie moved(gone);
    // Parsed, then deleted, so the rewrite cannot read the movie again: kNotRewritten and no
    // output.
    UA_DeleteFile(gone);
    CompositeReplacer replacer;
    EXPECT_EQ(replacer.ReplaceCompositeList(&moved.parse, {}, dir.file("out2.swf").c_str()),
              CompositeReplacer::kNotRewritten);
    EXPECT_FALSE(PathFileExists(dir.file("out2.swf")));
}

TEST_F(Replacers, MapsNeedTwoUsableFilesAndPreviewMoviesShowTheImage)
{
    Movie images(vex::test::Fixture("corpus/avm2/bitmap_pixelsnapping/test.swf"));
    Movie sounds(vex::test::Fixture("corpus/avm1/sound_start_stop/test.swf"));
    ASSERT_TRUE(images.ok && sounds.ok);
    CSWFTag* bitmap = images.First(ImageReplacer::IsImageCode);
    CSWFTag* sound = sounds.First(IsSound);
    ASSERT_TRUE(bitmap && sound);
    CSWFTag otherBitmap(40, 36, 0, 1, 0), otherSound(41, 14, 0, 1, 0);  // at no record's offset
    const std::string png = dir.file("a.png"), wav = dir.file("a.wav"), text = dir.file("note.txt");
    ASSERT_TRUE(vex::test::RunTool({"convert", "-size", "4x3", "xc:red", "PNG32:" + png}));
    ASSERT_TRUE(vex::test::RunTool({"sox", "-n", "-r", "11025", "-c", "1", "-b", "16", wav, "synth", "0.2", "sine",
                                    "300"}));
    WriteFileAtomic(text, "just words\n", 11);
    const std::string out = dir.file("out.swf");

    // One unusable file fails the whole map with -1 before anything is written; two usable files
    // succeed though one request matches no record.
    EXPECT_EQ(ImageReplacer::ReplaceImageTagMap(&images.parse, {{bitmap, png}, {&otherBitmap, text}}, out.c_str()),
              -1);
    EXPECT_FALSE(PathFileExists(out));
    EXPECT_EQ(ImageReplacer::ReplaceImageTagMap(&images.parse, {{bitmap, png}, {&otherBitmap, png}}, out.c_str()), 0);
    EXPECT_TRUE(PathFileExists(out));
    UA_DeleteFile(out);
    EXPECT_EQ(SoundReplacer::ReplaceEventSoundTagMap(&sounds.parse, {{sound, wav}, {&otherSound, text}}, out.c_str()),
              -1);
    EXPECT_FALSE(PathFileExists(out));
    EXPECT_EQ(SoundReplacer::ReplaceEventSoundTagMap(&sounds.parse, {{sound, wav}, {&otherSound, wav}}, out.c_str()),
              0);

    const std::string preview = dir.file("preview.swf");
    CompositeRep request;
    request.kind = kRepImage;
    request.file = png;
    ASSERT_TRUE(CompositeReplacer::SaveReplacedSimpleMovie(request, preview.c_str()));
    const Bytes movie = vex::test::ReadFile(preview);
    std::vector<uint16_t> codes;
    for (const auto& t : vex::test::WalkTags(movie, vex::test::FirstTagOffset(movie)).tags)
        codes.push_back(t.code);
    // The bitmap, a shape, a PlaceObject2, a ShowFrame and the End record.
    EXPECT_EQ(codes, (std::vector<uint16_t>{36, 2, 26, 1, 0}));
    // Header byte 3 is the version, here 9.
    EXPECT_EQ(movie[3], 9);
    CSWFParse back;
    ASSERT_TRUE(back.ParseFileStructure(preview.c_str(), false));
    // The frame is in twips: 4x3 pixels at 20 each give 80x60.
    EXPECT_EQ(back.m_rcFrame.xmax, 80);
    EXPECT_EQ(back.m_rcFrame.ymax, 60);
}

}  // namespace
