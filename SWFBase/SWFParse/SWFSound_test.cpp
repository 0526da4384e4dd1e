#include "SWFBase/SWFParse/SWFSound.h"

#include "Platform/testsupport/TestSupport.h"
#include "SWFBase/SWFParse/Adpcm.h"
#include "SWFBase/SWFParse/SWFBitmapTestTools_test.h"

#include <gtest/gtest.h>

#include <cstring>

using vex::test::ReadFile;
using vex::test::RunTool;
using vex::test::ScratchDir;

namespace {

using Bytes = std::vector<uint8_t>;

uint32_t Le32(const Bytes& b, size_t at) { return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (uint32_t(b[at + 3]) << 24); }
uint16_t Le16(const Bytes& b, size_t at) { return uint16_t(b[at] | (b[at + 1] << 8)); }

}  // namespace

TEST(SWFSound, WaveHeaders)
{
    struct Case { int stereo, sixteen, rate; uint32_t hz, perSecond; uint16_t align, bits; };
    const Case cases[] = {{1, 1, 3, 44100, 176400, 4, 16}, {0, 0, 0, 5512, 5512, 1, 8}, {1, 0, 1, 11025, 22050, 2, 8}};
    for (const Case& c : cases) {
        CSoundFormatChunk chunk(c.stereo, c.sixteen, c.rate);
        unsigned char samples[6] = {1, 2, 3, 4, 5, 6};
        unsigned char* out = nullptr;
        unsigned long n = 0;
        ASSERT_TRUE(chunk.CreateWaveFileData(&out, &n, samples, 6));
        const Bytes w(out, out + n);
        delete[] out;
        ASSERT_EQ(n, 50u);
        EXPECT_EQ(std::memcmp(w.data(), "RIFF", 4), 0);
        EXPECT_EQ(Le32(w, 4), 42u);
        EXPECT_EQ(std::memcmp(w.data() + 8, "WAVEfmt ", 8), 0);
        EXPECT_EQ(Le16(w, 22), c.stereo + 1);
        EXPECT_EQ(Le32(w, 24), c.hz);
        EXPECT_EQ(Le32(w, 28), c.perSecond);
        EXPECT_EQ(Le16(w, 32), c.align);
        EXPECT_EQ(Le16(w, 34), c.bits);
        EXPECT_EQ(Le32(w, 40), 6u);
        EXPECT_EQ(w[49], 6);
    }
}

TEST(SWFSound, AdpcmBlockSampleCounts)
{
    struct Case { size_t bytes; uint8_t first; int channels; long samples; };
    const Case cases[] = {
        // 4-bit codes: header sample, then whole codes in the bits left.
        {50, 0x80, 1, 95},
        {50, 0x80, 2, 45},
        {2051, 0x80, 1, 4096},       // one whole packet
        {4101, 0x80, 1, 8192},       // two whole packets
        {1, 0x80, 1, 0},
        {0, 0x80, 1, 0},
    };
    for (const Case& c : cases) {
        Bytes data(c.bytes, 0);
        if (!data.empty())
            data[0] = c.first;
        EXPECT_EQ(swfsound::AdpcmBlockSamples(data.data(), data.size(), c.channels), c.samples) << c.bytes;
    }
}

// ADPCM written by ffmpeg decodes exactly as ffmpeg decodes it.
TEST(SWFSound, AdpcmDecodesLikeFfmpeg)
{
    if (!vex::test::HaveTool("ffmpeg", "-version"))
        GTEST_SKIP() << "ffmpeg missing";
    ScratchDir dir;
    for (int channels : {1, 2}) {
        SCOPED_TRACE(channels);
        const std::string flv = dir.file("a" + std::to_string(channels) + ".flv");
        const std::string raw = flv + ".raw";
        ASSERT_TRUE(RunTool({"ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                             "sine=frequency=440:sample_rate=22050:duration=0.6", "-ac", std::to_string(channels),
                             "-c:a", "adpcm_swf", "-f", "flv", flv}));
        ASSERT_TRUE(RunTool({"ffmpeg", "-loglevel", "error", "-y", "-i", flv, "-f", "s16le", "-c:a", "pcm_s16le", raw}));
        std::vector<swfsound::StreamBlock> blocks;
        const auto tags = vex::test::ReadFlvTags(ReadFile(flv));
        for (const auto& t : tags)
            if (t.type == 8 && t.body.size() > 1)
                blocks.push_back({blocks.size(), t.body.data() + 1, t.body.size() - 1});
        ASSERT_FALSE(blocks.empty());
        Bytes wav;
        ASSERT_TRUE(swfsound::StreamSoundFile(swfsound::ReadFormatByte(uint8_t(0x1A | (channels - 1))), blocks, wav));
        ASSERT_GT(wav.size(), 44u);
        EXPECT_EQ(Le16(wav, 22), channels);
        EXPECT_EQ(Le16(wav, 34), 16);
        EXPECT_EQ(Bytes(wav.begin() + 44, wav.end()), ReadFile(raw));
    }
}

TEST(SWFSound, DefineSoundFiles)
{
    // MP3: the bytes after the seek-samples word.
    Bytes mp3 = {0x2E, 10, 0, 0, 0, 0x34, 0x12, 0xFF, 0xFB, 0x90};
    Bytes out;
    ASSERT_TRUE(swfsound::DefineSoundFile(mp3.data(), mp3.size(), out));
    EXPECT_EQ(out, (Bytes{0xFF, 0xFB, 0x90}));
    // Uncompressed 8-bit mono: wrapped as it is.
    Bytes pcm = {0x00, 3, 0, 0, 0, 1, 2, 3};
    ASSERT_TRUE(swfsound::DefineSoundFile(pcm.data(), pcm.size(), out));
    ASSERT_EQ(out.size(), 47u);
    EXPECT_EQ(Le16(out, 34), 8);
    // ADPCM whose size bit says 8-bit still yields 16-bit samples, and a huge
    // count is cut to what the data holds (50 bytes: 95 samples).
    Bytes adpcm(55, 0);
    adpcm[0] = 0x10;  // ADPCM, 5.5 kHz, 8-bit, mono
    adpcm[1] = adpcm[2] = adpcm[3] = adpcm[4] = 0xFF;
    adpcm[5] = 0x80;
    ASSERT_TRUE(swfsound::DefineSoundFile(adpcm.data(), adpcm.size(), out));
    EXPECT_EQ(Le16(out, 34), 16);
    EXPECT_EQ(out.size(), 44u + 95 * 2);
    // G.711 A-law (7) and mu-law (8), 8 kHz: 16-bit samples at 11025 Hz from
    // the standard tables; 8 bytes give 11 samples.
    struct G711 {
        uint8_t format, code;
        int16_t value;
    } laws[] = {{0x70, 0xD5, 8}, {0x70, 0x55, -8}, {0x70, 0xAA, 32256}, {0x70, 0x2A, -32256},
                {0x80, 0xFF, 0}, {0x80, 0x00, -32124}, {0x80, 0x80, 32124}, {0x80, 0xF0, 120}};
    for (const G711& g : laws) {
        Bytes b = {g.format, 8, 0, 0, 0};
        b.resize(13, g.code);
        ASSERT_TRUE(swfsound::DefineSoundFile(b.data(), b.size(), out)) << int(g.code);
        ASSERT_EQ(out.size(), 44u + 11 * 2) << int(g.code);
        EXPECT_EQ(Le16(out, 34), 16);
        EXPECT_EQ(out[24] | out[25] << 8, 11025);
        EXPECT_EQ(static_cast<int16_t>(Le16(out, 44)), g.value) << int(g.code);
    }
    // Formats that cannot be exported, and bodies too short.
    for (Bytes b : {Bytes{0x40, 0, 0, 0, 0, 1}, Bytes{0xB0, 0, 0, 0, 0, 1}, Bytes{0xF0, 0, 0, 0, 0}, Bytes{0x20, 0, 0, 0, 0, 1},
                    Bytes{0x00, 1}})
        EXPECT_FALSE(swfsound::DefineSoundFile(b.data(), b.size(), out)) << int(b[0]);
}

TEST(SWFSound, StreamSlots)
{
    const Bytes b0 = {0, 0, 0, 0, 'a'}, b1 = {0, 0, 0, 0, 'b'}, b3 = {0, 0, 0, 0, 'c'};
    const std::vector<swfsound::StreamBlock> blocks = {{5, b0.data(), 5}, {6, b1.data(), 5}, {8, b3.data(), 5}};
    Bytes out;
    // MP3: a frame without a block repeats the previous block.
    ASSERT_TRUE(swfsound::StreamSoundFile(swfsound::ReadFormatByte(0x2E), blocks, out));
    EXPECT_EQ(out, (Bytes{'a', 'b', 'b', 'c'}));
    // PCM: only the blocks, joined.
    ASSERT_TRUE(swfsound::StreamSoundFile(swfsound::ReadFormatByte(0x0E), blocks, out));
    EXPECT_EQ(out.size(), 44u + 15);
    // A huge gap is cut, not filled without bound.
    const std::vector<swfsound::StreamBlock> gap = {{0, b0.data(), 5}, {0xFFFFFFF0ul, b1.data(), 5}};
    ASSERT_TRUE(swfsound::StreamSoundFile(swfsound::ReadFormatByte(0x2E), gap, out));
    EXPECT_EQ(out.size(), 65535u + 2);
    // No blocks: nothing; other formats: refused.
    EXPECT_TRUE(swfsound::StreamSoundFile(swfsound::ReadFormatByte(0x2E), {}, out));
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(swfsound::StreamSoundFile(swfsound::ReadFormatByte(0x6E), blocks, out));
}

TEST(SWFSound, AdpcmPacketHeaders)
{
    // 4097 mono samples: a second packet header (16-bit sample, 6-bit index)
    // comes at sample 4097 and resets the prediction.
    const size_t bits = 2 + 22 + 4095 * 2 + 22;
    Bytes data((bits + 7) / 8, 0);
    data[0] = 0x00;  // 2-bit codes
    auto put = [&](size_t bit, uint32_t value, int n) {
        for (int i = 0; i < n; ++i)
            if (value & (1u << (n - 1 - i)))
                data[(bit + i) / 8] |= uint8_t(0x80 >> ((bit + i) % 8));
    };
    put(2, 1000, 16);
    put(2 + 22 + 4095 * 2, 0x1234, 16);
    Adpcm decoder(data.data(), data.size(), 0);
    std::vector<short> pcm(4097);
    decoder.Decompress(pcm.data(), 4097);
    EXPECT_EQ(decoder.CodeSize(), 2);
    EXPECT_EQ(pcm[0], 1000);
    EXPECT_EQ(pcm[4096], 0x1234);
}
