// MP3 frame headers and walks, RIFF/WAVE parsing, and conversion of sound
// files to 16-bit PCM WAV (read back by soxi).
#include <gtest/gtest.h>

#include <dirent.h>

#include <cstring>

#include "KMCommon/MacCommon/FileUtil.h"
#include "KMCommon/common/AppHooks.h"
#include "SWFBase/SWFSDK/FDTSounds.h"
#include "VAVIza/CSWFLib/SoundTestFiles_test.h"
#include "VAVIza/CSWFLib/kroADPCMUtils.h"
#include "VAVIza/CSWFLib/kroMP3Utils.h"

using namespace vex::sound::test;

namespace {

std::vector<uint8_t> Concat(std::initializer_list<std::vector<uint8_t>> parts)
{
    std::vector<uint8_t> out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

std::vector<uint8_t> Repeat(const std::vector<uint8_t>& part, int n)
{
    std::vector<uint8_t> out;
    for (int i = 0; i < n; ++i)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

// MPEG-1 Layer III, 128 kbit/s, 44.1 kHz, joint stereo: 413 bytes after the header.
std::vector<uint8_t> Mpeg1Frame()
{
    return Mp3Frame(3, 9, 0, 0, 1, 413);
}

// CheckMP3Frame reads a 4-byte header. The frame length counts the bytes after the header: 144 ×
// bit rate / rate for MPEG-1, 72 × for MPEG-2 and 2.5, plus one when padded. For example, 144 ×
// 128000 / 44100 is 417, and less 4 gives 413.
TEST(kroMP3Utils, FrameHeaders)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> header;
        bool ok;
        uint32_t rate, samplesPerFrame, frameLength;
        uint16_t kbps;
    } cases[] = {
        {"MPEG-1 128k 44.1k", Mp3Frame(3, 9, 0, 0, 1, 0), true, 44100, 1152, 413, 128},
        {"MPEG-1 128k 44.1k padded", Mp3Frame(3, 9, 0, 1, 1, 0), true, 44100, 1152, 414, 128},
        {"MPEG-2 64k 22.05k", Mp3Frame(2, 8, 0, 0, 3, 0), true, 22050, 576, 204, 64},
        {"MPEG-2.5 8k 8k", Mp3Frame(0, 1, 2, 0, 3, 0), true, 8000, 576, 68, 8},
        {"MPEG-1 320k 32k", Mp3Frame(3, 14, 2, 0, 0, 0), true, 32000, 1152, 1436, 320},
        {"Layer II", {0xFF, 0xFD, 0x90, 0x00}, false, 0, 0, 0, 0},
        {"sampling index 3", Mp3Frame(3, 9, 3, 0, 1, 0), false, 0, 0, 0, 0},
        {"reserved version", Mp3Frame(1, 9, 0, 0, 1, 0), false, 0, 0, 0, 0},
        {"free format", Mp3Frame(3, 0, 0, 0, 1, 0), false, 0, 0, 0, 0},
        {"bad bit rate", Mp3Frame(3, 15, 0, 0, 1, 0), false, 0, 0, 0, 0},
        {"no sync", {0xFF, 0x1B, 0x90, 0x00}, false, 0, 0, 0, 0},
    };
    // The last six cases are each refused: a layer other than III, a reserved sampling index or
    // version, a free-format or invalid bit rate, or missing sync bits.
    for (const Case& c : cases) {
        SMP3FrameHeader h;
        uint32_t rate = 0, spf = 0, length = 0;
        uint16_t kbps = 0;
        EXPECT_EQ(kroMP3Utils::CheckMP3Frame(c.header.data(), h, rate, spf, length, kbps), c.ok) << c.what;
        if (!c.ok)
            continue;
        EXPECT_EQ(rate, c.rate) << c.what;
        EXPECT_EQ(spf, c.samplesPerFrame) << c.what;
        EXPECT_EQ(length, c.frameLength) << c.what;
        EXPECT_EQ(kbps, c.kbps) << c.what;
    }
}

TEST(kroMP3Utils, Id3TagAndLeadingZerosAreSkipped)
{
    // ID3 sizes use 7 bits per byte, so the size bytes 0, 0, 2, 1 give 2 × 128 + 1 = 257. With the
    // 10-byte header the tag is 267 bytes, and the three zero bytes after it are skipped as well,
    // putting the frame at 270.
    const std::vector<uint8_t> id3{'I', 'D', '3', 3, 0, 0, 0, 0, 2, 1};
    auto data = Concat({id3, std::vector<uint8_t>(257, 0x55), std::vector<uint8_t>(3, 0), Mpeg1Frame()});
    uint32_t offset = 0;
    ASSERT_TRUE(kroMP3Utils::SeekToFirstFrame(data.data(), static_cast<uint32_t>(data.size()), offset));
    EXPECT_EQ(offset, 270u);
    EXPECT_EQ(kroMP3Utils::CalcID3TagSize(data.data()), 267u);

    // A size byte with its top bit set is no tag; a tag larger than the data is no stream.
    auto bad = id3;
    bad[7] = 0x80;
    EXPECT_EQ(kroMP3Utils::CalcID3TagSize(bad.data()), 0u);
    // Four size bytes of 0x7F claim a tag of 2^28 - 1 bytes, far past the data.
    auto huge = Concat({{'I', 'D', '3', 3, 0, 0, 0x7F, 0x7F, 0x7F, 0x7F}, Mpeg1Frame()});
    EXPECT_FALSE(kroMP3Utils::IsValidMP3(huge.data(), static_cast<uint32_t>(huge.size())));
}

// Sample counts are frames × samples per frame, less 1104. Ten MPEG-1 frames give 11520 - 1104 =
// 10416, and one gives 48. A last frame a byte short is not counted, and a single 576-sample
// MPEG-2 frame is below 1104 and fails.
TEST(kroMP3Utils, StreamParameters)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> data;
        bool ok;
        uint32_t samples;
        uint8_t stereo, rateCode;
        uint16_t kbps;
    } cases[] = {
        {"ten frames", Repeat(Mpeg1Frame(), 10), true, 10416, 1, 3, 128},
        {"one frame", Mpeg1Frame(), true, 48, 1, 3, 128},
        {"last frame cut", Concat({Repeat(Mpeg1Frame(), 3), Mp3Frame(3, 9, 0, 0, 1, 412)}),
         true, 3456 - 1104, 1, 3, 128},
        {"MPEG-2 mono 22.05k", Repeat(Mp3Frame(2, 8, 0, 0, 3, 204), 4), true, 2304 - 1104, 0, 2, 64},
        {"dual channel 48k", Repeat(Mp3Frame(3, 9, 1, 0, 2, 380), 2), true, 2304 - 1104, 0, 48, 128},
        {"MPEG-2.5 8k", Repeat(Mp3Frame(0, 1, 2, 0, 3, 68), 3), true, 1728 - 1104, 0, 8, 8},
        {"frames short of the delay", Repeat(Mp3Frame(2, 8, 0, 0, 3, 204), 1), false, 0, 0, 0, 0},
        {"Layer II", {0xFF, 0xFD, 0x90, 0x00, 0, 0, 0, 0, 0, 0, 0}, false, 0, 0, 0, 0},
        {"free-format frame", Concat({Mp3Frame(3, 0, 0, 0, 1, 100), Mpeg1Frame()}), false, 0, 0, 0, 0},
        {"too short", {0xFF, 0xFB, 0x90}, false, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // Each output starts at a value the call never gives, so every check shows the call wrote
        // it; the sample count is checked on failure too, where it must come back as 0.
        uint32_t samples = 1;
        uint8_t size = 9, stereo = 9, code = 9;
        uint16_t kbps = 9;
        EXPECT_EQ(kroMP3Utils::GetMP3Params(c.data.data(), static_cast<uint32_t>(c.data.size()), samples, size,
                                            stereo, code, kbps),
                  c.ok)
            << c.what;
        EXPECT_EQ(samples, c.samples) << c.what;
        if (!c.ok)
            continue;
        EXPECT_EQ(size, 1) << c.what;
        EXPECT_EQ(stereo, c.stereo) << c.what;
        // Rates other than the SWF ones report whole kHz as the rate code, as with 48 and 8.
        EXPECT_EQ(code, c.rateCode) << c.what;
        EXPECT_EQ(kbps, c.kbps) << c.what;
    }
}

TEST(kroMP3Utils, SeeksAndRuns)
{
    // Five 417-byte frames followed by five bytes that form no frame.
    auto data = Concat({Repeat(Mpeg1Frame(), 5), {0x12, 0x34, 0x56, 0x78, 0x9A}});
    const auto len = static_cast<uint32_t>(data.size());
    uint32_t offset = 0, index = 0, start = 0;
    // Sample 3 × 1152 + 7 lies in the fourth frame, index 3, which starts at byte 3 × 417 and
    // sample 3456; sample 5 × 1152 is past the last frame.
    ASSERT_TRUE(kroMP3Utils::SeekTo(data.data(), len, 3 * 1152 + 7, offset, index, start));
    EXPECT_EQ(offset, 3u * 417);
    EXPECT_EQ(index, 3u);
    EXPECT_EQ(start, 3u * 1152);
    EXPECT_FALSE(kroMP3Utils::SeekTo(data.data(), len, 5 * 1152, offset, index, start));
    // The valid length stops at the end of the last whole frame, leaving the trailing bytes out;
    // when the buffer ends 10 bytes inside the last frame, the given length is returned.
    EXPECT_EQ(kroMP3Utils::GetValidMP3BufLen(data.data(), len), 5u * 417);
    EXPECT_EQ(kroMP3Utils::GetValidMP3BufLen(data.data(), 5 * 417 - 10), 5u * 417 - 10);
    EXPECT_EQ(kroMP3Utils::GetValidMP3BufLen(nullptr, len), 0u);

    // A free-format header stops the walks instead of stalling them.
    auto stall = Concat({Mpeg1Frame(), Mp3Frame(3, 0, 0, 0, 1, 0), Mpeg1Frame()});
    // The free-format header after the first frame ends the walk at 417 bytes, so sample 2000,
    // past the first frame's 1152, is not found.
    EXPECT_EQ(kroMP3Utils::GetValidMP3BufLen(stall.data(), static_cast<uint32_t>(stall.size())), 417u);
    EXPECT_FALSE(kroMP3Utils::SeekTo(stall.data(), static_cast<uint32_t>(stall.size()), 2000, offset, index, start));
}

struct WavParams {
    bool ok = false;
    SSound sound;
    uint32_t dataOffset = 0;
};

WavParams ParseWav(const std::vector<uint8_t>& w)
{
    WavParams p;
    // CheckWavFormat fills the SSound and sets the offset where the sample data starts.
    p.ok = kroADPCMUtils::CheckWavFormat(w.data(), static_cast<uint32_t>(w.size()), &p.sound, p.dataOffset);
    return p;
}

// WavImage is given rate, channels, bits and data bytes, so 1000 bytes of 16-bit stereo are 250
// samples. 5513 Hz maps to code 0, and 8000 and 22049 Hz to whole kHz 8 and 22. 3000 Hz, below 4
// kHz, is refused, as are 24-bit data and three or zero channels.
TEST(kroADPCMUtils, WavFormats)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> wav;
        bool ok;
        uint8_t rate, sixteen, stereo;
        uint32_t samples;
    } cases[] = {
        {"16-bit stereo 44.1k", WavImage(44100, 2, 16, 1000), true, 3, 1, 1, 250},
        {"8-bit mono 11025", WavImage(11025, 1, 8, 300), true, 1, 0, 0, 300},
        {"5513 Hz", WavImage(5513, 1, 16, 10), true, 0, 1, 0, 5},
        {"8 kHz", WavImage(8000, 1, 16, 16), true, 8, 1, 0, 8},
        {"22049 Hz", WavImage(22049, 1, 16, 16), true, 22, 1, 0, 8},
        {"3000 Hz", WavImage(3000, 1, 16, 16), false, 0, 0, 0, 0},
        {"24-bit", WavImage(44100, 1, 24, 30), false, 0, 0, 0, 0},
        {"three channels", WavImage(44100, 3, 16, 30), false, 0, 0, 0, 0},
        {"no channels", WavImage(44100, 0, 16, 30), false, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        WavParams p = ParseWav(c.wav);
        EXPECT_EQ(p.ok, c.ok) << c.what;
        if (!c.ok)
            continue;
        EXPECT_EQ(p.sound.format, 1) << c.what;
        EXPECT_EQ(p.sound.rate, c.rate) << c.what;
        EXPECT_EQ(p.sound.sixteenBit, c.sixteen) << c.what;
        EXPECT_EQ(p.sound.stereo, c.stereo) << c.what;
        EXPECT_EQ(p.sound.sampleCount, c.samples) << c.what;
        EXPECT_EQ(p.dataOffset, 44u) << c.what;
    }
}

TEST(kroADPCMUtils, DamagedImages)
{
    // A RIFF size that disagrees with the file's length (a byte more, a
    // streamed file's 0 or 0xFFFFFFFF): the data chunk is read to its end.
    for (uint32_t riff : {0u, 0xFFFFFFFFu, 137u, 1u}) {
        // The byte added after the data makes each RIFF size here disagree with the file, yet 100
        // bytes of 16-bit mono still give 50 samples.
        auto wrongSize = WavImage(22050, 1, 16, 100);
        wrongSize.push_back(0);
        for (int i = 0; i < 4; ++i) wrongSize[4 + i] = static_cast<uint8_t>(riff >> (8 * i));
        const WavParams w = ParseWav(wrongSize);
        ASSERT_TRUE(w.ok) << riff;
        EXPECT_EQ(w.sound.sampleCount, 50u) << riff;
        EXPECT_EQ(w.dataOffset, 44u) << riff;
    }

    // A data chunk longer than the file has only the bytes present.
    auto cut = WavImage(22050, 1, 16, 100);
    // Bytes 40 and 41 are the low bytes of the data chunk size in the canonical header; the claim
    // is cut back to the 100 bytes present.
    cut[40] = 0x10;
    cut[41] = 0x27;  // 10000 bytes claimed
    WavParams p = ParseWav(cut);
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.sound.dataLength, 100u);
    EXPECT_EQ(p.sound.sampleCount, 50u);

    // A chunk size that would wrap the position ends the scan.
    auto wrap = WavImage(22050, 1, 16, 0);
    // The image is cut after the format chunk, and a junk chunk whose size would wrap the read
    // position is placed before a data chunk. The scan stops at the junk chunk, so no samples are
    // found.
    wrap.resize(36);
    wrap.insert(wrap.end(), {'j', 'u', 'n', 'k', 0xF8, 0xFF, 0xFF, 0xFF, 'd', 'a', 't', 'a', 4, 0, 0, 0, 1, 2, 3, 4});
    // The RIFF size is set to the new length, which fits in its low byte.
    wrap[4] = static_cast<uint8_t>(wrap.size() - 8);
    p = ParseWav(wrap);
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.sound.sampleCount, 0u);

    // No data chunk: no samples and nothing to seek to.
    uint32_t offset = 9, remaining = 9;
    // The 36 bytes through the format chunk alone are refused.
    EXPECT_TRUE(ParseWav(std::vector<uint8_t>(wrap.begin(), wrap.begin() + 36)).ok == false);
    auto noData = WavImage(22050, 1, 16, 0);
    noData.resize(36);
    noData.insert(noData.end(), {'j', 'u', 'n', 'k', 4, 0, 0, 0, 1, 2, 3, 4});
    noData[4] = static_cast<uint8_t>(noData.size() - 8);
    p = ParseWav(noData);
    EXPECT_TRUE(p.ok);
    EXPECT_EQ(p.sound.sampleCount, 0u);
    // offset and remaining start at 9, so the checked 0 shows SeekTo wrote it.
    EXPECT_FALSE(kroADPCMUtils::SeekTo(noData.data(), static_cast<uint32_t>(noData.size()), 0, offset, remaining));
    EXPECT_EQ(remaining, 0u);

    // A data chunk before any format chunk.
    std::vector<uint8_t> early{'R', 'I', 'F', 'F', 16, 0, 0, 0, 'W', 'A', 'V', 'E', 'd', 'a', 't', 'a', 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_FALSE(ParseWav(early).ok);
    // IsValidADPCM refuses a null buffer whatever length is given.
    EXPECT_FALSE(kroADPCMUtils::IsValidADPCM(nullptr, 100));
}

TEST(kroADPCMUtils, SeekInData)
{
    auto w = WavImage(44100, 2, 16, 1000);
    const auto len = static_cast<uint32_t>(w.size());
    uint32_t offset = 0, remaining = 0;
    // 16-bit stereo takes 4 bytes per sample, so sample 10 is 40 bytes into the data at 44,
    // leaving 960 of 1000. Sample 250 is the end, so that seek fails with the offset at 1044 and
    // nothing remaining.
    ASSERT_TRUE(kroADPCMUtils::SeekTo(w.data(), len, 10, offset, remaining));
    EXPECT_EQ(offset, 44u + 40);
    EXPECT_EQ(remaining, 960u);
    ASSERT_TRUE(kroADPCMUtils::SeekToFirstFrame(w.data(), len, offset, remaining));
    EXPECT_EQ(offset, 44u);
    EXPECT_EQ(remaining, 1000u);
    EXPECT_FALSE(kroADPCMUtils::SeekTo(w.data(), len, 250, offset, remaining));
    EXPECT_EQ(offset, 1044u);
    EXPECT_EQ(remaining, 0u);
    uint32_t count = 0;
    uint8_t size = 0, stereo = 0, code = 0;
    ASSERT_TRUE(kroADPCMUtils::GetADPCMParams(w.data(), len, count, size, stereo, code));
    EXPECT_EQ(count, 250u);
    EXPECT_EQ(size, 1);
    EXPECT_EQ(stereo, 1);
    EXPECT_EQ(code, 3);
}

// Temporary WAVs go to a folder of the test's own, so leftovers can be counted.
class SoundConvertTest : public ::testing::Test {
protected:
    // The temp-path hook sends every temporary file to m_temp, and TearDown registers empty hooks
    // again.
    void SetUp() override
    {
        LibHooks hooks;
        hooks.getTempPath = [this] { return m_temp.path(); };
        RegisterLibHooks(hooks);
    }
    void TearDown() override { RegisterLibHooks(LibHooks{}); }
    size_t TempFiles() const
    {
        // Entries starting with a dot, . and .. among them, are not counted.
        size_t n = 0;
        if (DIR* d = opendir(m_temp.path().c_str())) {
            while (dirent* e = readdir(d))
                n += e->d_name[0] != '.';
            closedir(d);
        }
        return n;
    }
    vex::test::ScratchDir m_temp;
};

// Runs soxi with one flag and trims trailing newlines and spaces; a nonzero exit returns a text
// that no expected value equals.
std::string Soxi(const std::string& flag, const std::string& path)
{
    std::string out;
    if (RunCapture({"soxi", flag, path}, &out) != 0)
        return "soxi failed";
    while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
        out.pop_back();
    return out;
}

TEST_F(SoundConvertTest, ConvertsToSixteenBitWav)
{
    if (!HaveTool("sox"))
        GTEST_SKIP() << "sox is not installed (Debian package sox)";
    struct Case {
        std::string name;
        int rate, bits, channels;
        bool converted;
    } cases[] = {
        {"c16.wav", 22050, 16, 2, false}, {"c8.wav", 11025, 8, 1, true},  {"c16.aiff", 8000, 16, 1, true},
        {"c8.aiff", 44100, 8, 2, true},   {"c16.flac", 22050, 16, 1, true},
    };
    // The 16-bit WAV is already in the target form, so SoundConvert succeeds but leaves the output
    // path empty. Every other source becomes a 16-bit signed PCM WAV in the temp folder, under the
    // swfsound prefix, with the source's rate, channels and sample count.
    for (const Case& c : cases) {
        const std::string src = SoxTone(c.name, c.rate, c.bits, c.channels, 0.3);
        ASSERT_FALSE(src.empty()) << c.name;
        char out[1024];
        ASSERT_TRUE(kroADPCMUtils::SoundConvert(src.c_str(), out, sizeof out)) << c.name;
        if (!c.converted) {
            EXPECT_EQ(out[0], 0) << c.name;
            continue;
        }
        ASSERT_NE(out[0], 0) << c.name;
        EXPECT_EQ(std::string(out).rfind(m_temp.path() + "swfsound", 0), 0u) << out;
        EXPECT_EQ(Soxi("-b", out), "16") << c.name;
        EXPECT_EQ(Soxi("-e", out), "Signed Integer PCM") << c.name;
        EXPECT_EQ(Soxi("-r", out), std::to_string(c.rate)) << c.name;
        EXPECT_EQ(Soxi("-c", out), std::to_string(c.channels)) << c.name;
        EXPECT_EQ(Soxi("-s", out), Soxi("-s", src)) << c.name;
        const auto bytes = vex::test::ReadFile(out);
        uint32_t count = 0;
        uint8_t size = 0, stereo = 0, code = 0;
        EXPECT_TRUE(kroADPCMUtils::GetADPCMParams(bytes.data(), static_cast<uint32_t>(bytes.size()), count, size,
                                                  stereo, code))
            << c.name;
        EXPECT_EQ(std::to_string(count), Soxi("-s", src)) << c.name;
        // Each converted file is deleted here, so the final count shows SoundConvert left no other
        // files.
        EXPECT_EQ(UA_DeleteFile(out), 0);
    }
    EXPECT_EQ(TempFiles(), 0u);
}

TEST_F(SoundConvertTest, RefusalsLeaveNothingBehind)
{
    // An 8-byte buffer cannot hold the output path, so the conversion is refused with an empty
    // string; the check is skipped when sox could not make the source.
    char small[8];
    const std::string src = SoxTone("r8.wav", 11025, 8, 1, 0.1);
    if (!src.empty()) {
        EXPECT_FALSE(kroADPCMUtils::SoundConvert(src.c_str(), small, sizeof small));
        EXPECT_EQ(small[0], 0);
    }
    vex::test::ScratchDir dir;
    const std::string junk = dir.file("junk.wav");
    // 100 identical bytes are no sound file, and a missing file is refused too; neither may leave
    // a temporary file.
    std::vector<uint8_t> bytes(100, 0x42);
    FILE* f = std::fopen(junk.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    char out[1024];
    EXPECT_FALSE(kroADPCMUtils::SoundConvert(junk.c_str(), out, sizeof out));
    EXPECT_FALSE(kroADPCMUtils::SoundConvert(dir.file("missing.wav").c_str(), out, sizeof out));
    EXPECT_EQ(TempFiles(), 0u);
}

}  // namespace
