// Sound objects: rate codes, export settings, files of every kind loaded
// (checked against soxi and ffprobe), waveforms and MP3 streams (decoded
// back by ffmpeg).
#include <gtest/gtest.h>

#include <dirent.h>

#include <cmath>

#include "KMCommon/MacCommon/FileUtil.h"
#include "KMCommon/common/AppHooks.h"
#include "VAVIza/CSWFLib/SoundTestFiles_test.h"
#include "VAVIza/CSWFLib/kroMP3Utils.h"
#include "VAVIza/CSWFLib/kroSound.h"

using namespace vex::sound::test;

namespace {

// Strips trailing newlines, carriage returns and spaces so that a tool's printed value compares
// equal to a std::to_string result. Leading whitespace is kept.
std::string Trim(std::string s)
{
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ' || s.back() == '\r'))
        s.pop_back();
    return s;
}

// Runs an external command and returns its trimmed output. On a nonzero exit it returns "failed: "
// plus the program name instead, so the EXPECT_EQ that uses it fails with a readable message
// rather than matching an empty string.
std::string Tool(const std::vector<std::string>& args)
{
    std::string out;
    if (RunCapture(args, &out) != 0)
        return "failed: " + args[0];
    return Trim(out);
}

// Temporary files go to a folder of the test's own, so leftovers can be counted.
class kroSoundFiles : public ::testing::Test {
protected:
    // Points the library's temp-path hook at this test's scratch folder, so every temporary file
    // the sound code creates lands where TearDown counts it.
    void SetUp() override
    {
        LibHooks hooks;
        hooks.getTempPath = [this] { return m_temp.path(); };
        RegisterLibHooks(hooks);
    }
    void TearDown() override
    {
        // The empty hook set undoes the redirection before the folder is inspected, so later tests
        // do not write into a folder that is about to be removed.
        RegisterLibHooks(LibHooks{});
        size_t left = 0;
        if (DIR* d = opendir(m_temp.path().c_str())) {
            // Names starting with a dot are not counted, which excludes the "." and ".." entries
            // that readdir always returns.
            while (dirent* e = readdir(d))
                left += e->d_name[0] != '.';
            closedir(d);
        }
        EXPECT_EQ(left, 0u) << "temporary files left behind";
    }
    // As a member, the folder is destroyed only after TearDown has counted what is left in it.
    vex::test::ScratchDir m_temp;
};

TEST(kroSound, RateCodes)
{
    EXPECT_EQ(kroSound::GetU32SampleRate(0), 5512u);
    EXPECT_EQ(kroSound::GetU32SampleRate(1), 11025u);
    EXPECT_EQ(kroSound::GetU32SampleRate(2), 22050u);
    EXPECT_EQ(kroSound::GetU32SampleRate(3), 44100u);
    EXPECT_EQ(kroSound::GetU32SampleRate(48), 48000u);
    // Beyond the four standard codes, the table pins the edge cases. 5513 and 11024 still take
    // codes 0 and 1, but 22049 falls to the thousands code 22. Rates far outside the range, 3000
    // and 300000, give 255.
    const std::pair<uint32_t, uint8_t> codes[] = {{22050, 2}, {22049, 22}, {48000, 48}, {5513, 0}, {11024, 1},
                                                  {44100, 3}, {3000, 255}, {300000, 255}, {8000, 8}};
    for (const auto& [hz, code] : codes)
        EXPECT_EQ(kroSound::GetU8SampleRate(hz), code) << hz;
}

// Each case sets a source format, rate code, channel flag and kbps, then checks what
// GetClosedExportProperties picks. For MP3, code 48 (48000 Hz) maps to 44100, 20 kbps is raised to
// 24 and 150 kbps becomes 160. WAV cases always report 16, and rate code 12 maps to 22050.
TEST(kroSound, ClosestExportSettings)
{
    struct Case {
        uint8_t format, rateCode, stereo;
        uint16_t kbps;
        uint32_t hz;
        uint16_t bitRate;
    } cases[] = {
        {kroSound::SOUND_FORMAT_MP3, 48, 1, 128, 44100, 128}, {kroSound::SOUND_FORMAT_MP3, 8, 0, 8, 11025, 8},
        {kroSound::SOUND_FORMAT_MP3, 16, 0, 20, 22050, 24},   {kroSound::SOUND_FORMAT_MP3, 3, 1, 192, 44100, 192},
        {kroSound::SOUND_FORMAT_MP3, 2, 1, 150, 22050, 160},  {kroSound::SOUND_FORMAT_MP3, 2, 1, 192, 22050, 16},
        {kroSound::SOUND_FORMAT_WAV, 3, 1, 0, 44100, 16},     {kroSound::SOUND_FORMAT_WAV, 0, 0, 0, 5512, 16},
        {kroSound::SOUND_FORMAT_WAV, 12, 0, 0, 22050, 16},
    };
    for (const Case& c : cases) {
        kroSound s;
        s.m_soundFormat = c.format;
        s.m_sampleRate = c.rateCode;
        s.m_stereo = c.stereo;
        s.m_bitRate = c.kbps;
        uint32_t hz = 0;
        uint16_t bitRate = 0;
        // The stereo flag starts at 9, a value no case uses, so the check proves that the method
        // writes it.
        uint8_t stereo = 9;
        s.GetClosedExportProperties(hz, bitRate, stereo);
        EXPECT_EQ(hz, c.hz) << int(c.rateCode);
        EXPECT_EQ(bitRate, c.bitRate) << int(c.rateCode) << " " << c.kbps;
        EXPECT_EQ(stereo, c.stereo);
    }
    // The custom rate is stored as its code (22050 becomes 2), and the call also switches the
    // export mode to kExportDocument.
    kroSound s;
    s.SetCustomExportProperties(22050, 64, 1);
    EXPECT_EQ(s.m_exportSampleRate, 2);
    EXPECT_EQ(s.m_exportBitRate, 64);
    EXPECT_EQ(s.m_exportStereo, 1);
    EXPECT_EQ(s.m_exportMode, kroSound::kExportDocument);
}

// Unrecognised bytes (500 copies of one value), an empty buffer and a missing path are all
// refused. After the refused import the format stays NONE and the duration reads 0.
TEST(kroSound, ImportRefusesOtherBytes)
{
    kroSound s;
    EXPECT_FALSE(s.SetImportData(std::vector<uint8_t>(500, 0x42)));
    EXPECT_EQ(s.m_soundFormat, kroSound::SOUND_FORMAT_NONE);
    EXPECT_EQ(s.GetSoundTime(), 0.0);
    EXPECT_FALSE(s.SetImportData(std::vector<uint8_t>()));
    EXPECT_FALSE(s.ReadFile("/nonexistent/sound.wav"));
}

TEST(kroSound, WavWaveform)
{
    std::vector<uint8_t> w = WavImage(22050, 1, 16, 0);
    // A sine wave of amplitude 8000 around zero, 22050 samples long, makes exactly one second of
    // mono 16-bit sound.
    for (int i = 0; i < 22050; ++i)
        PutLE(w, static_cast<uint16_t>(short(8000 * std::sin(i * 0.05))), 2);
    // The size fields are patched after the samples are appended. Bytes 4–7 take the RIFF size (36
    // plus the data) and bytes 40–43 the data size, here 22050 × 2 = 44100, each written
    // little-endian one byte per pass.
    const uint32_t data = 22050 * 2;
    for (int i = 0; i < 4; ++i) {
        w[4 + i] = static_cast<uint8_t>((36 + data) >> (8 * i));
        w[40 + i] = static_cast<uint8_t>(data >> (8 * i));
    }
    kroSound s;
    ASSERT_TRUE(s.SetImportData(w));
    EXPECT_EQ(s.m_soundFormat, kroSound::SOUND_FORMAT_WAV);
    EXPECT_NEAR(s.GetSoundTime(), 1.0, 1e-9);
    // The maximum position is counted at 44.1 kHz, so one second gives 44100 even though the
    // source runs at 22050.
    EXPECT_EQ(s.GetMaxPos44(), 44100u);
    const uint32_t n = s.Get5KWaveDataLen();
    // The preview keeps about one byte per four source samples: 22050 / 4 ≈ 5512 bytes for this
    // second.
    EXPECT_NEAR(n, 22050 / 4, 2);
    const uint8_t* wave = s.Get5KWaveData();
    ASSERT_NE(wave, nullptr);
    double mean = 0;
    for (uint32_t i = 0; i < n; ++i)
        mean += wave[i];
    // Preview bytes are unsigned with silence at 128, so a symmetric sine averages to about 128.
    EXPECT_NEAR(mean / n, 128, 2);
}

struct SoxCase {
    std::string name;
    int rate, bits, channels;
};

// Covers 48 generated files: three containers × four rates × two bit depths × two channel counts,
// each a 0.25 s tone. Every file must load as a WAV-format sound with the right channel flag and
// rate, and with the sample count soxi reports.
TEST_F(kroSoundFiles, ReadsSoxFiles)
{
    if (!HaveTool("sox"))
        GTEST_SKIP() << "sox is not installed (Debian package sox)";
    std::vector<SoxCase> cases;
    for (const char* ext : {"wav", "aiff", "flac"})
        for (int rate : {8000, 11025, 22050, 44100})
            for (int bits : {8, 16})
                for (int channels : {1, 2})
                    cases.push_back({"r" + std::to_string(rate) + "b" + std::to_string(bits) + "c" +
                                         std::to_string(channels) + "." + ext,
                                     rate, bits, channels});
    for (const SoxCase& c : cases) {
        const std::string path = SoxTone(c.name, c.rate, c.bits, c.channels, 0.25);
        ASSERT_FALSE(path.empty()) << c.name;
        kroSound s;
        ASSERT_TRUE(s.ReadFile(path.c_str())) << c.name;
        EXPECT_EQ(s.m_soundFormat, kroSound::SOUND_FORMAT_WAV) << c.name;
        EXPECT_EQ(s.m_sampleSize, 1) << c.name;  // always converted or already 16-bit
        EXPECT_EQ(s.m_stereo, c.channels - 1) << c.name;
        EXPECT_EQ(kroSound::GetU32SampleRate(s.m_sampleRate), uint32_t(c.rate == 8000 ? 8000 : c.rate)) << c.name;
        // The count is compared as text, so a failed soxi run shows its "failed:" message in the
        // test output.
        EXPECT_EQ(std::to_string(s.m_sampleCount), Tool({"soxi", "-s", path})) << c.name;
        EXPECT_GT(s.Get5KWaveDataLen(), 0u) << c.name;
    }
}

TEST_F(kroSoundFiles, ReadsLameFiles)
{
    if (!HaveTool("sox") || !HaveTool("lame") || !HaveTool("ffprobe"))
        GTEST_SKIP() << "sox, lame or ffprobe is not installed (Debian packages sox, lame, ffmpeg)";
    struct Case {
        std::string name;
        int rate, channels, kbps;
        bool id3;
        uint32_t spf;
    } cases[] = {
        {"cbr128.mp3", 44100, 2, 128, false, 1152},
        {"cbr64.mp3", 22050, 1, 64, false, 576},
        {"tagged.mp3", 44100, 1, 96, true, 1152},
    };
    for (const Case& c : cases) {
        const std::string path = LameFile(c.name, c.rate, c.channels, c.kbps, 0.7, c.id3);
        ASSERT_FALSE(path.empty()) << c.name;
        kroSound s;
        ASSERT_TRUE(s.ReadFile(path.c_str())) << c.name;
        EXPECT_EQ(s.m_soundFormat, kroSound::SOUND_FORMAT_MP3) << c.name;
        EXPECT_EQ(s.m_bitRate, c.kbps) << c.name;
        EXPECT_EQ(s.m_stereo, c.channels == 2 ? 1 : 0) << c.name;
        EXPECT_EQ(kroSound::GetU32SampleRate(s.m_sampleRate), uint32_t(c.rate)) << c.name;
        const std::string frames = Tool({"ffprobe", "-v", "error", "-count_frames", "-select_streams", "a:0",
                                         "-show_entries", "stream=nb_read_frames", "-of", "csv=p=0", path});
        // The loaded count plus kroMP3Utils::kDecoderDelay must equal the frames ffprobe counts
        // times the samples per frame (1152 or 576 in these cases). For example, 30 frames at 1152
        // gives 34560 = m_sampleCount + delay.
        EXPECT_EQ(std::to_string(s.m_sampleCount + kroMP3Utils::kDecoderDelay),
                  std::to_string(std::stoul(frames) * c.spf))
            << c.name;
        double seconds = 0;
        uint32_t count = 0;
        uint8_t size = 0, stereo = 0, code = 0;
        uint16_t kbps = 0;
        // GetSoundParams reads the same file without a kroSound object and returns 1 here. Its
        // sample count must agree with the one ReadFile produced.
        EXPECT_EQ(kroSound::GetSoundParams(path.c_str(), seconds, count, size, stereo, code, kbps), 1u);
        EXPECT_EQ(count, s.m_sampleCount);
        // The preview waveform: about 5.5 thousand bytes per second and channel.
        const double perSecond = s.Get5KWaveDataLen() / s.GetSoundTime();
        EXPECT_NEAR(perSecond, 5512.0 * (c.channels == 2 ? 2 : 1) * (c.rate == 44100 ? 1 : 1), 600) << c.name;
    }
}

// Decodes an MP3 with ffmpeg: rate, channels and duration of what comes out.
struct Decoded {
    // The rate and channel count are kept as tool text, so a failed ffprobe run compares as
    // "failed: ffprobe".
    std::string rate, channels;
    double seconds = 0;
};

// The duration comes from decoding to mono 16-bit PCM, dividing the byte count by 2 and then by
// the rate. For example, 35280 bytes at 22050 Hz give 17640 samples, or 0.8 s. The duration stays
// 0 when the rate text does not start with a digit.
Decoded FfmpegRead(const std::string& mp3)
{
    Decoded d;
    d.rate = Tool({"ffprobe", "-v", "error", "-show_entries", "stream=sample_rate", "-of", "csv=p=0", mp3});
    d.channels = Tool({"ffprobe", "-v", "error", "-show_entries", "stream=channels", "-of", "csv=p=0", mp3});
    std::string pcm;
    // Down-mixing to one channel (-ac 1) makes the byte count depend only on the duration, not on
    // the channel count.
    RunCapture({"ffmpeg", "-v", "error", "-i", mp3, "-f", "s16le", "-ac", "1", "-"}, &pcm);
    if (!d.rate.empty() && std::isdigit(static_cast<unsigned char>(d.rate[0])))
        d.seconds = double(pcm.size() / 2) / std::stod(d.rate);
    return d;
}

// Each source is converted to a rate, bitrate or channel layout that differs from its own,
// including MP3-to-MP3 cases. ffmpeg must then report the requested rate and channel count, and a
// duration no shorter than the sound (1 ms slack) and less than 0.25 s longer.
TEST_F(kroSoundFiles, StandardMP3)
{
    if (!HaveTool("sox") || !HaveTool("lame") || !HaveTool("ffmpeg"))
        GTEST_SKIP() << "sox, lame or ffmpeg is not installed (Debian packages sox, lame, ffmpeg)";
    struct Case {
        std::string source;
        uint32_t hz;
        uint16_t kbps;
        uint8_t stereo;
    } cases[] = {
        {SoxTone("std-mono.wav", 22050, 16, 1, 0.8), 22050, 32, 0},
        {SoxTone("std-stereo.wav", 44100, 16, 2, 0.8), 22050, 64, 1},
        {SoxTone("std-8bit.aiff", 11025, 8, 1, 0.8), 44100, 128, 1},
        {LameFile("std.mp3", 44100, 2, 128, 0.8), 11025, 32, 0},
        {LameFile("std22.mp3", 22050, 1, 64, 0.8), 44100, 96, 1},
    };
    // This scratch folder is separate from the fixture's counted one, so out.mp3 is not reported
    // as a leftover.
    vex::test::ScratchDir dir;
    for (const Case& c : cases) {
        ASSERT_FALSE(c.source.empty());
        kroSound s;
        ASSERT_TRUE(s.ReadFile(c.source.c_str())) << c.source;
        const std::vector<uint8_t> mp3 = s.GetStandardMP3(c.hz, c.kbps, c.stereo);
        ASSERT_FALSE(mp3.empty()) << c.source;
        // A first byte of 0xFF is the start of an MPEG frame sync, so the stream opens on audio
        // rather than on a tag.
        EXPECT_EQ(mp3[0], 0xFF) << c.source;
        const std::string out = dir.file("out.mp3");
        ASSERT_TRUE(WriteFileAtomic(out, mp3.data(), mp3.size()));
        const Decoded d = FfmpegRead(out);
        EXPECT_EQ(d.rate, std::to_string(c.hz)) << c.source;
        EXPECT_EQ(d.channels, c.stereo ? "2" : "1") << c.source;
        EXPECT_GE(d.seconds + 1e-3, s.GetSoundTime()) << c.source;
        EXPECT_LT(d.seconds, s.GetSoundTime() + 0.25) << c.source;
    }
}

// Lame-made MP3 sounds decode whole, small frames included (the decoder only
// starts on those once it holds a few).
TEST_F(kroSoundFiles, Mp3SoundsDecodeWhole)
{
    if (!HaveTool("sox") || !HaveTool("lame") || !HaveTool("ffmpeg"))
        GTEST_SKIP() << "sox, lame or ffmpeg is not installed (Debian packages sox, lame, ffmpeg)";
    for (const LameCase& c : kLameCases) {
        if (c.tagFrame)
            continue;  // the model counts it as a frame of silence
        SCOPED_TRACE(c.name);
        const std::string path = LameFile(c);
        kroSound s;
        ASSERT_TRUE(s.ReadFile(path.c_str()));
        ExpectDecodedWhole(s, path);
    }
}

TEST_F(kroSoundFiles, FittingMP3ComesBackByteForByte)
{
    if (!HaveTool("sox") || !HaveTool("lame"))
        GTEST_SKIP() << "sox or lame is not installed (Debian packages sox, lame)";
    // The source is a 44100 Hz, 128 kbps stereo file carrying a tag ahead of its first frame.
    const std::string path = LameFile("tagged-js.mp3", 44100, 2, 128, 0.5, true);
    ASSERT_FALSE(path.empty());
    const std::vector<uint8_t> file = vex::test::ReadFile(path);
    kroSound s;
    ASSERT_TRUE(s.ReadFile(path.c_str()));
    uint32_t first = 0;
    // SeekToFirstFrame gives the offset of the first audio frame, which lies past the tag.
    ASSERT_TRUE(kroMP3Utils::SeekToFirstFrame(file.data(), static_cast<uint32_t>(file.size()), first));
    EXPECT_GT(first, 0u);  // the tag is not part of the stream
    // In kExportClosest mode the request for 22050 Hz, 32 kbps mono is not applied: the stream
    // comes back unchanged from the first frame on. In kExportDocument mode the same request
    // re-encodes the sound, so the size differs.
    s.m_exportMode = kroSound::kExportClosest;
    EXPECT_EQ(s.GetStandardMP3(22050, 32, 0), std::vector<uint8_t>(file.begin() + first, file.end()));
    s.m_exportMode = kroSound::kExportDocument;
    const std::vector<uint8_t> again = s.GetStandardMP3(22050, 32, 0);
    EXPECT_FALSE(again.empty());
    EXPECT_NE(again.size(), file.size() - first);
}

}  // namespace
