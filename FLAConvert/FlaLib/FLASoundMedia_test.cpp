// Sound media: the codes of the library record, and conversions of small MP3
// and WAV files made with other programs, checked by decoding them again.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "FLAConvert/FlaLib/FLASoundMedia.h"
#include "Platform/testsupport/TestSupport.h"
#include "SWFBase/SWFSDK/FWriterTestUtil_test.h"
#include "VAVIza/CSWFLib/kroMP3Decoder.h"
#include "VAVIza/CSWFLib/kroMP3Utils.h"
#include "VAVIza/CSWFLib/kroSound.h"

namespace {

// Each row gives a rate and channel count with the format code, export format and preview step the
// helpers must answer. For the codes, 48000 gives the same as 44100, 32000 the same as 22050, and
// 4000 the same as 8000. The step follows the rate alone: 32000 gives 5, not 4.
TEST(FLASoundMedia, CodesByRateAndChannels)
{
    const struct {
        uint32_t rate, channels;
        uint16_t format, exportFormat;
        uint32_t step;
    } cases[] = {
        {44100, 2, 0x2F, 5, 8},      {44100, 1, 0x2E, 4, 8},      {22050, 2, 0x2B, 3, 4},
        {11025, 1, 0x26, 0, 2},      {48000, 2, 0x2F, 5, 8},      {32000, 2, 0x2B, 3, 5},
        {8000, 1, 0x22, 0xFFFE, 1},  {8000, 2, 0x23, 0xFFFF, 1},  {4000, 1, 0x22, 0xFFFE, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FLAMP3FormatCode(c.rate, c.channels), c.format) << c.rate << "/" << c.channels;
        EXPECT_EQ(FLAMP3ExportFormat(c.rate, c.channels), c.exportFormat) << c.rate << "/" << c.channels;
        EXPECT_EQ(FLAPreviewStep(c.rate), c.step) << c.rate;
    }
}

// Quality is 6 plus the bit rate's place in the export table: 8 is at place 0 (6), 64 at place 7
// (13), 160 at place 11 (17). 96, 0 and 320 are not in the table and give 7.
TEST(FLASoundMedia, QualityByTheSourceBitRate)
{
    const struct {
        uint32_t kbps;
        uint16_t quality;
    } cases[] = {{8, 6}, {64, 13}, {160, 17}, {96, 7}, {0, 7}, {320, 7}};
    for (const auto& c : cases) EXPECT_EQ(FLAMP3ExportQuality(c.kbps), c.quality) << c.kbps;
}

}  // namespace

namespace {

using vex::swfsdk::test::RunCapture;

// Sound files are read from the directory the build passes as FLA_TESTDATA_DIR.
const std::string kSounds = std::string(FLA_TESTDATA_DIR) + "/sounds/";

// A tool counts as installed when either spelling of the version option exits with 0; its output
// is discarded.
bool Have(const char* tool)
{
    std::string ignored;
    return RunCapture({tool, "-version"}, &ignored) == 0 || RunCapture({tool, "--version"}, &ignored) == 0;
}

// getline stops at the end of the input, so a trailing separator adds no empty field, while empty
// fields between separators are kept.
std::vector<std::string> Fields(const std::string& text, char sep)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string f; std::getline(in, f, sep);) out.push_back(f);
    return out;
}

// codec, rate, channels, duration (s), bit rate of the first audio stream.
std::vector<std::string> Probe(const std::string& path)
{
    std::string out;
    // A failing ffprobe gives an empty vector, which is why callers assert exactly five fields.
    if (RunCapture({"ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries",
                    "stream=codec_name,sample_rate,channels,duration,bit_rate", "-of", "csv=p=0", path},
                   &out) != 0)
        return {};
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    // Line ends are stripped first, so the last field, the bit rate, compares as bare digits; the
    // fields come in the order named in -show_entries.
    return Fields(out, ',');
}

// Each file is converted with no imported count. Its re-encoded frames are then written out alone
// and checked with ffprobe and ffmpeg against the source file.
TEST(FLASoundMedia, Mp3IsEncodedAgainAt64kbpsWithAPreview)
{
    if (!Have("ffprobe")) GTEST_SKIP() << "ffprobe not installed";
    // Qualities follow FLAMP3ExportQuality on each source bit rate: 96 kbit/s is not in the table,
    // so that file expects 7.
    const struct {
        const char* file;
        uint32_t rate, channels;
        uint16_t format, quality;
    } cases[] = {
        {"mono-22050hz-64kbps.mp3", 22050, 1, 0x2A, 13},
        {"stereo-44100hz-96kbps.mp3", 44100, 2, 0x2F, 7},
        {"stereo-32000hz-128kbps-xing.mp3", 32000, 2, 0x2B, 16},
        {"mono-8000hz-32kbps-id3.mp3", 8000, 1, 0x22, 10},
        {"stereo-44100hz-64kbps-left-silent.mp3", 44100, 2, 0x2F, 13},
        {"stereo-32000hz-64kbps-left-silent.mp3", 32000, 2, 0x2B, 13},
    };
    vex::test::ScratchDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const auto source = vex::test::ReadFile(kSounds + c.file);
        ASSERT_FALSE(source.empty());
        FLASoundMedia m;
        // An imported count of 0 leaves the decoded count as sampleCount, checked below.
        ASSERT_TRUE(FLAConvertMP3Sound(source.data(), source.size(), 0, m));
        EXPECT_EQ(m.sampleRate, c.rate);
        EXPECT_EQ(m.channels, c.channels);
        EXPECT_EQ(m.format, c.format);
        EXPECT_EQ(m.exportQuality, c.quality);
        EXPECT_EQ(m.exportFormat, FLAMP3ExportFormat(c.rate, c.channels));
        // MP3 media sets the export flag to 0, while WAV keeps the default 1.
        EXPECT_EQ(m.exportFlag, 0);
        EXPECT_EQ(m.sampleCount, m.decodedSamples);
        // Every frame's samples, the last one's included, less the decoder delay.
        if (std::string(c.file).find("xing") == std::string::npos) {
            uint32_t first = 0;
            // SeekToFirstFrame steps over the ID3 tag and any bytes before the first frame, so the
            // decoder counts only frames.
            ASSERT_TRUE(kroMP3Utils::SeekToFirstFrame(source.data(), static_cast<uint32_t>(source.size()), first));
            kroMP3Decoder frames(source.data() + first, static_cast<uint32_t>(source.size()) - first);
            EXPECT_EQ(m.decodedSamples, frames.FrameCount() * frames.SamplesPerFrame() - kroMP3Utils::kDecoderDelay);
        }

        // Frames, one byte 1, the preview: every step-th 16-bit value.
        ASSERT_EQ(m.bytes.size(), size_t(m.compressedLength) + 1 + m.previewLength);
        // A single byte 1 sits at offset compressedLength, between the frames and the preview.
        EXPECT_EQ(m.bytes[m.compressedLength], 1);
        // At 44100 Hz stereo the step is 8, so 44100 decoded samples per channel give 44100 * 2 /
        // 8 = 11025 preview bytes.
        EXPECT_EQ(m.previewLength, m.decodedSamples * c.channels / FLAPreviewStep(c.rate));

        // Only the first compressedLength bytes go to the file, so the separator and the preview
        // stay out of what ffprobe reads.
        const std::string part = dir.file(std::string("part-") + c.file);
        {
            std::ofstream out(part, std::ios::binary);
            out.write(reinterpret_cast<const char*>(m.bytes.data()), m.compressedLength);
        }
        const auto ours = Probe(part);
        const auto theirs = Probe(kSounds + c.file);
        ASSERT_EQ(ours.size(), 5u);
        ASSERT_EQ(theirs.size(), 5u);
        EXPECT_EQ(ours[0], "mp3");
        EXPECT_EQ(ours[1], std::to_string(c.rate));
        EXPECT_EQ(ours[2], std::to_string(c.channels));
        // Rate and channels must carry over from the source, while the bit rate reads 64000 bits/s
        // whatever the source's rate was.
        EXPECT_EQ(ours[4], "64000");
        // ffprobe counts whole frames; a little over one for rounding.
        const double frame = (c.rate >= 32000 ? 1152.0 : 576.0) / c.rate * 1.01;
        EXPECT_NEAR(std::stod(ours[3]), std::stod(theirs[3]), frame) << ours[3] << " / " << theirs[3];
        // The whole part decodes.
        std::string errors;
        // -xerror makes ffmpeg exit non-zero on the first decode error; the null muxer throws the
        // output away.
        EXPECT_EQ(RunCapture({"ffmpeg", "-v", "error", "-xerror", "-i", part, "-f", "null", "-"}, &errors), 0);
    }
}

// The imported 1234 becomes sampleCount, while decodedSamples keeps the decoder's own count, above
// 3000 for this 8000 Hz file.
TEST(FLASoundMedia, ImportedSampleCountWins)
{
    const auto source = vex::test::ReadFile(kSounds + "mono-8000hz-32kbps-id3.mp3");
    FLASoundMedia m;
    ASSERT_TRUE(FLAConvertMP3Sound(source.data(), source.size(), 1234, m));
    EXPECT_EQ(m.sampleCount, 1234u);
    EXPECT_GT(m.decodedSamples, 3000u);
}

// The preview takes every step-th value of the interleaved samples: with an
// even step only the left channel, with an odd one both by turns. The left
// channel of these files is silent, the right one a loud tone.
TEST(FLASoundMedia, PreviewPicksChannelsByStep)
{
    const struct {
        const char* file;
        bool rightOnOddBytes;
    } cases[] = {
        {"stereo-44100hz-64kbps-left-silent.mp3", false},
        {"stereo-32000hz-64kbps-left-silent.mp3", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const auto source = vex::test::ReadFile(kSounds + c.file);
        FLASoundMedia m;
        ASSERT_TRUE(FLAConvertMP3Sound(source.data(), source.size(), 0, m));
        // More than 1000 preview bytes leave plenty of each parity to judge.
        ASSERT_GT(m.previewLength, 1000u);
        size_t loud[2] = {0, 0};
        for (size_t i = 0; i < m.previewLength; ++i) {
            const int v = m.bytes[m.compressedLength + 1 + i];
            // A byte is loud when it is more than 8 from the silent value 0x80; loud[0] counts
            // even positions, loud[1] odd ones.
            if (std::abs(v - 0x80) > 8) ++loud[i % 2];
            // Even positions must always be near silence. With the even step of 44100 Hz (8),
            // every byte comes from the left channel, so odd positions must be silent too.
            if (i % 2 == 0 || !c.rightOnOddBytes) {
                ASSERT_LE(std::abs(v - 0x80), 1) << i;
            }
        }
        if (c.rightOnOddBytes) {
            // At 32000 Hz the step is 5, so odd positions hold right-channel samples, and more
            // than half of them must be loud.
            EXPECT_GT(loud[1], m.previewLength / 2 / 2);
        }
    }
}

// The media bytes must equal the raw samples sox prints for the same file; one file has a LIST
// chunk after the data chunk, which must not reach the media.
TEST(FLASoundMedia, WavMediaIsTheDataChunk)
{
    if (!Have("sox")) GTEST_SKIP() << "sox not installed";
    const struct {
        const char* file;
        uint16_t format;
        uint32_t samples;
    } cases[] = {
        {"pcm16-mono-11025hz-list-after-data.wav", 0x06, 2205},
        {"pcm8-stereo-22050hz.wav", 0x09, 2205},
        {"pcm16-mono-4000hz.wav", 0x12, 800},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const auto source = vex::test::ReadFile(kSounds + c.file);
        ASSERT_FALSE(source.empty());
        FLASoundMedia m;
        ASSERT_TRUE(FLAConvertWAVSound(source.data(), source.size(), m));
        EXPECT_EQ(m.format, c.format);
        EXPECT_EQ(m.sampleCount, c.samples);
        // WAV media has no frames or preview and keeps the record's export defaults.
        EXPECT_EQ(m.compressedLength, 0u);
        EXPECT_EQ(m.previewLength, 0u);
        EXPECT_EQ(m.exportFormat, 0xFFFF);
        EXPECT_EQ(m.exportFlag, 1);
        std::string raw;
        ASSERT_EQ(RunCapture({"sox", kSounds + c.file, "-t", "raw", "-"}, &raw), 0);
        EXPECT_EQ(std::string(m.bytes.begin(), m.bytes.end()), raw);
    }
}

// Data that is not what its kind says gives no media, and returns.
TEST(FLASoundMedia, OtherDataGivesNoMedia)
{
    // Pseudo-random bytes, the same on every run.
    std::vector<uint8_t> noise(20000);
    uint32_t x = 1;
    for (auto& b : noise) b = static_cast<uint8_t>((x = x * 1103515245 + 12345) >> 16);
    const auto wav = vex::test::ReadFile(kSounds + "pcm16-mono-4000hz.wav");
    auto mp3 = vex::test::ReadFile(kSounds + "mono-22050hz-64kbps.mp3");
    ASSERT_FALSE(wav.empty());
    ASSERT_FALSE(mp3.empty());
    // Every byte of the 0xFF buffer looks like frame sync, yet no frame may decode from it.
    const std::vector<uint8_t> zeros(5000, 0), sync(5000, 0xFF);
    // The first 60 bytes of a valid MP3, too few for a frame to decode.
    const std::vector<uint8_t> cut(mp3.begin(), mp3.begin() + 60);
    const struct {
        const char* what;
        const std::vector<uint8_t>* bytes;
    } cases[] = {{"noise", &noise}, {"wav", &wav}, {"zeros", &zeros}, {"sync bytes", &sync}, {"cut", &cut}};
    for (const auto& c : cases) {
        FLASoundMedia m;
        EXPECT_FALSE(FLAConvertMP3Sound(c.bytes->data(), c.bytes->size(), 0, m)) << c.what;
        EXPECT_TRUE(m.bytes.empty()) << c.what;
        // In the wav case the WAV converter gets the MP3 file instead, so every case gives it data
        // that is not WAV.
        EXPECT_FALSE(FLAConvertWAVSound(c.bytes == &wav ? mp3.data() : c.bytes->data(),
                                        c.bytes == &wav ? mp3.size() : c.bytes->size(), m))
            << c.what;
    }
    FLASoundMedia m;
    // Null data of length 0 fails both conversions.
    EXPECT_FALSE(FLAConvertMP3Sound(nullptr, 0, 0, m));
    EXPECT_FALSE(FLAConvertWAVSound(nullptr, 0, m));

    // A data chunk that claims more than there is: the bytes present.
    auto longer = wav;
    // The data chunk's id sits at offsets 36 to 39 of this file, and its little-endian size at 40
    // to 43.
    ASSERT_EQ(std::string(longer.begin() + 36, longer.begin() + 40), "data");
    // Adding 4 to byte 41 raises the claimed size by 4 * 256 = 1024 bytes past the end of the
    // file.
    longer[41] += 4;
    ASSERT_TRUE(FLAConvertWAVSound(longer.data(), longer.size(), m));
    // Only the bytes present are taken: 800 16-bit mono samples make 1600 bytes.
    EXPECT_EQ(m.bytes.size(), 1600u);
}

// One kroSound is loaded with MP3 data, then with WAV data, and is converted by its kind each
// time; it gives the same codes as the direct conversions, 0x2A and 0x09.
TEST(FLASoundMedia, ByTheSoundsDataKind)
{
    kroSound sound;
    ASSERT_TRUE(sound.SetImportData(vex::test::ReadFile(kSounds + "mono-22050hz-64kbps.mp3")));
    FLASoundMedia m;
    ASSERT_TRUE(FLAConvertSound(sound, m));
    EXPECT_EQ(m.format, 0x2A);
    ASSERT_TRUE(sound.SetImportData(vex::test::ReadFile(kSounds + "pcm8-stereo-22050hz.wav")));
    ASSERT_TRUE(FLAConvertSound(sound, m));
    EXPECT_EQ(m.format, 0x09);
}

}  // namespace
