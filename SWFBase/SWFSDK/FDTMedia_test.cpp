// Bitmap, sound and video writers: golden bytes, the WAV loader, and movies
// read back by ffmpeg (ADPCM against its source, JPEG frames in a compressed
// movie, Sorenson video with an MP3 stream taken from a real FLV file).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Platform/testsupport/TestSupport.h"
#include "SWFBase/SWFSDK/FCT.h"
#include "SWFBase/SWFSDK/FDTBitmaps.h"
#include "SWFBase/SWFSDK/FDTSounds.h"
#include "SWFBase/SWFSDK/FObj.h"
#include "SWFBase/SWFSDK/FSWFStream.h"
#include "SWFBase/SWFSDK/FWriterTestUtil_test.h"

using vex::swfsdk::test::HaveProgram;
using vex::swfsdk::test::Hex;
using vex::swfsdk::test::RunCapture;
using vex::swfsdk::test::Written;
using Bytes = std::vector<uint8_t>;

namespace {

// Raw bytes of one tag, header included.
Bytes Tag(FObj& tag) { return Written([&](FSWFStream* s) { tag.WriteToSWFStream(s); }); }

// Appends the low n bytes of v, least significant first: 0x12345678 with n 2 gives 78 56.
void PutLE(Bytes& b, uint32_t v, int n) {
    for (int i = 0; i < n; ++i)
        b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Four characters without a terminator.
void PutId(Bytes& b, const char* id) { b.insert(b.end(), id, id + 4); }

// Defaults give 10 frames of 8000 Hz mono 16-bit PCM, with chunks in the order fmt, data. The
// flags move chunks, and claimedData puts a false length in the data header.
struct WavSpec {
    uint32_t rate = 8000;
    uint16_t channels = 1, bits = 16, tag = 1;
    bool listBeforeData = false, dataBeforeFmt = false;
    uint32_t claimedData = 0;  // 0: the real length
    uint32_t frames = 10;
};

// Builds RIFF, the size, WAVE, then the chunks. Byte rate is rate * channels * bits / 8 (22050 * 2
// * 8 / 8 = 44100 for the stereo row), and block align is channels * bits / 8. With dataBeforeFmt
// no LIST chunk is emitted.
Bytes MakeWav(const WavSpec& w) {
    Bytes fmt, data, list, out;
    PutId(fmt, "fmt ");
    PutLE(fmt, 16, 4);
    PutLE(fmt, w.tag, 2);
    PutLE(fmt, w.channels, 2);
    PutLE(fmt, w.rate, 4);
    PutLE(fmt, w.rate * w.channels * w.bits / 8, 4);
    PutLE(fmt, w.channels * w.bits / 8, 2);
    PutLE(fmt, w.bits, 2);
    // Real sample bytes: 10 frames * 1 channel * 16 / 8 = 20 by default.
    const uint32_t bytes = w.frames * w.channels * w.bits / 8;
    PutId(data, "data");
    PutLE(data, w.claimedData ? w.claimedData : bytes, 4);
    for (uint32_t i = 0; i < bytes; ++i)
        data.push_back(static_cast<uint8_t>(i * 37));
    PutId(list, "LIST");
    // The LIST size 4 covers only the INFO identifier.
    PutLE(list, 4, 4);
    PutId(list, "INFO");
    Bytes chunks;
    if (w.dataBeforeFmt) {
        chunks.insert(chunks.end(), data.begin(), data.end());
        chunks.insert(chunks.end(), fmt.begin(), fmt.end());
    } else {
        chunks.insert(chunks.end(), fmt.begin(), fmt.end());
        if (w.listBeforeData)
            chunks.insert(chunks.end(), list.begin(), list.end());
        chunks.insert(chunks.end(), data.begin(), data.end());
    }
    PutId(out, "RIFF");
    // The RIFF size counts WAVE (4 bytes) plus the chunks.
    PutLE(out, static_cast<uint32_t>(chunks.size() + 4), 4);
    PutId(out, "WAVE");
    out.insert(out.end(), chunks.begin(), chunks.end());
    return out;
}

// False when the file cannot be opened, the write is short or closing fails. Once the file is
// opened, it is closed in each case.
bool WriteBytes(const std::string& path, const Bytes& b) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(b.data(), 1, b.size(), f) == b.size();
    return std::fclose(f) == 0 && ok;
}

// ffprobe's CSV answer for the entries asked, counting packets and frames.
std::string Probe(const std::string& movie, const std::string& entries) {
    // A nonzero exit returns the text "ffprobe failed", so an equality check prints it. csv=p=0
    // drops section names and leaves one line per stream.
    std::string out;
    if (RunCapture({"ffprobe", "-v", "error", "-count_frames", "-count_packets", "-show_entries", entries, "-of",
                    "csv=p=0", movie}, &out) != 0)
        return "ffprobe failed";
    return out;
}

// Runs the ADPCM compressor with codeSize bits per code. The format is set before FSoundComp is
// built from the sound, and Flush emits the bits still pending after Compress.
Bytes Encode(const std::vector<short>& samples, uint32_t format, long codeSize) {
    FSound sound;
    sound.format = format;
    FSoundComp enc(&sound, codeSize);
    Bytes out;
    enc.Compress(const_cast<short*>(samples.data()), static_cast<long>(samples.size()), &out);
    enc.Flush(&out);
    return out;
}

}  // namespace

TEST(FDTMedia, BitmapAndSoundTagLayouts) {
    FObjCollection::ResetCharacterID();
    std::vector<unsigned char> jpeg(1000, 0x11), alpha(200, 0x22);
    FDTDefineBitsJPEG3 jpeg3(jpeg.data(), jpeg.size(), alpha.data(), alpha.size());
    const Bytes j3 = Tag(jpeg3);
    // 1212 = 2 (ID) + 4 (offset) + 1006 (the JPEG bytes with ff d8 ff d9 before and ff d9 after) +
    // 200 alpha bytes. That length needs the six-byte long header.
    ASSERT_EQ(j3.size(), 6u + 1212u);
    // The offset ee 03 00 00 is 1006, the size of the JPEG part.
    EXPECT_EQ(Hex(Bytes(j3.begin(), j3.begin() + 16)), "ff08bc040000" "0100" "ee030000" "ffd8ffd9");
    // The last JPEG byte 11, the closing ff d9, then the first alpha byte 22.
    EXPECT_EQ(Hex(Bytes(j3.end() - 203, j3.end() - 199)), "11ffd922");

    unsigned char pixels[4 * 2 * 2] = {};
    FDTDefineBitsLossless2 argb(5, 2, 2, 0, nullptr, pixels);
    EXPECT_TRUE(argb.IsValid());
    const Bytes argbTag = Tag(argb);
    // After the header: ID 2 (the second tag since the reset), format 05, width 2, height 2.
    EXPECT_EQ(Hex(Bytes(argbTag.begin() + 6, argbTag.begin() + 13)), "0200" "05" "0200" "0200");
    std::vector<FRGBA> palette(256);
    unsigned char indices[4 * 2] = {};
    FDTDefineBitsLossless2 indexed(3, 2, 2, 256, palette.data(), indices);
    // Offset 13 = 6 header + 2 ID + 1 format + 2 width + 2 height.
    EXPECT_EQ(Tag(indexed)[6 + 7], 0xFF);  // colour count - 1

    FDTDefineSound mp3;
    mp3.Sound().format = 2;
    mp3.Sound().rate = 2;
    mp3.Sound().sixteenBit = 1;
    mp3.Sound().stereo = 1;
    // The flag byte after the header and ID packs format 2, rate 2, 16-bit and stereo as 0010 10 1
    // 1 = 0x2b.
    EXPECT_EQ(Tag(mp3)[2 + 2], 0x2B);

    FDTSoundStreamHead2 head(0x0E, 2, 1, 0, 1152, 3);
    // 1152 samples per block are written as 80 04.
    EXPECT_EQ(Hex(Tag(head)), "460b" "0e" "2e" "8004" "0000");
    auto* blockData = new unsigned char[2]{1, 2};
    FDTSoundStreamBlock block(2, blockData);
    // Even two bytes of data take the six-byte long header: ff 04, then the length 2 as four
    // bytes.
    EXPECT_EQ(Hex(Tag(block)), "ff0402000000" "0102");
}

TEST(FDTMedia, AdpcmPacketHeader) {
    struct Row { std::vector<short> samples; const char* start; };
    // Each packet begins with a 2-bit code size field (2 for 4-bit codes), then the first sample
    // in 16 bits. 1000 (0x03e8) gives 10 0000001111101000, so 80 fa. 100 gives 80 19.
    for (const Row& r : {Row{{1000, 1010, 990}, "80fa03"}, Row{{100}, "801900"}}) {
        const Bytes out = Encode(r.samples, 2, 4);  // mono, 16-bit
        ASSERT_GE(out.size(), 3u);
        EXPECT_EQ(Hex(Bytes(out.begin(), out.begin() + 3)), r.start);
    }
    // 4096 samples fill one packet; the next sample starts another header.
    std::vector<short> two(4097, 5);
    // Code size 2 gives 2 bits of size field, a 22-bit header (16-bit sample, 6-bit index) and
    // 4095 two-bit codes. A second 22-bit header carries sample 4097. That is 8236 bits, rounded
    // up to 1030 bytes.
    EXPECT_EQ(Encode(two, 2, 2).size(), (2 + 22 + 4095 * 2 + 22 + 7) / 8u);
}

TEST(FDTMedia, AdpcmSoundReadsOnlyTheSamplesGiven) {
    // The count claims 1000 frames; only 50 bytes are there (heap-checked).
    std::vector<unsigned char> bytes(50, 0x80);
    FDTDefineSoundADPCM sound(1, 0, 1, 1000, bytes.data(), bytes.size(), 3);
    EXPECT_EQ(sound.Sound().format, 1);
    EXPECT_EQ(sound.Sound().sampleCount, 1000u);
    // 2 bits of code size, then two 22-bit channel headers and 24 frames of two 3-bit codes.
    EXPECT_EQ(sound.Sound().dataLength, (2 + 44 + 24 * 6 + 7) / 8u);
    EXPECT_EQ(sound.Sound().sixteenBit, 0);
}

TEST(FDTMedia, WavLoading) {
    struct Row { const char* name; WavSpec spec; bool loads; uint8_t rate; uint32_t count; };
    WavSpec hz48k; hz48k.rate = 48000;
    WavSpec list; list.listBeforeData = true;
    WavSpec three; three.channels = 3;
    WavSpec longData; longData.claimedData = 1000000;
    WavSpec early; early.dataBeforeFmt = true;
    WavSpec stereo8; stereo8.rate = 22050; stereo8.channels = 2; stereo8.bits = 8;
    WavSpec adpcmTag; adpcmTag.tag = 2;
    // Rows that load report rate code 0 for 8000 Hz and 2 for 22050 Hz. Refused rows are 48000 Hz,
    // three channels, LIST before data, data before fmt and a non-PCM tag. An overlong data length
    // still yields the 10 real frames.
    for (const Row& r : {Row{"8000 Hz", WavSpec{}, true, 0, 10}, Row{"48000 Hz", hz48k, false, 0, 0},
                         Row{"LIST before data", list, false, 0, 0}, Row{"three channels", three, false, 0, 0},
                         Row{"data length past the end", longData, true, 0, 10},
                         Row{"data before fmt", early, false, 0, 0}, Row{"22 kHz 8-bit stereo", stereo8, true, 2, 10},
                         Row{"not PCM", adpcmTag, false, 0, 0}}) {
        vex::test::ScratchDir dir;
        const std::string path = dir.file("s.wav");
        ASSERT_TRUE(WriteBytes(path, MakeWav(r.spec)));
        FILE* f = std::fopen(path.c_str(), "rb");
        ASSERT_NE(f, nullptr);
        SSound sound;
        unsigned char* samples = nullptr;
        int size = 0;
        // On success, loadWavFile hands back a sample buffer that the caller frees with delete[].
        EXPECT_EQ(FDTDefineSoundWAV::loadWavFile(f, &sound, &samples, &size), r.loads) << r.name;
        if (r.loads) {
            EXPECT_EQ(sound.rate, r.rate) << r.name;
            EXPECT_EQ(sound.sampleCount, r.count) << r.name;
            EXPECT_EQ(sound.format, 1) << r.name;
        }
        delete[] samples;
        // loadWavFile has read from the file, so it is rewound before FDTDefineSoundWAV reads it
        // again.
        std::rewind(f);
        FDTDefineSoundWAV wav(f, 4);
        // For these rows the WAV tag has data exactly when loadWavFile succeeded.
        EXPECT_EQ(wav.Sound().dataLength > 0, r.loads) << r.name;
        std::fclose(f);
    }
}

TEST(FDTMedia, FfmpegDecodesStreamedAdpcm) {
    if (!HaveProgram("ffmpeg"))
        GTEST_SKIP() << "ffmpeg not installed";
    // 12 frames of 1837 samples (odd, so each block fills whole bytes) of a 440 Hz tone.
    const int kFrames = 12, kPerFrame = 1837;
    // An odd count makes each block whole bytes: 2 + 22 + 1836 * 4 = 7368 bits = 921 bytes.
    std::vector<short> source(kFrames * kPerFrame);
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = static_cast<short>(10000 * std::sin(2 * M_PI * 440 * static_cast<double>(i) / 22050));

    vex::test::ScratchDir dir;
    const std::string movie = dir.file("adpcm.swf"), raw = dir.file("adpcm.raw");
    FObjCollection m;
    m.AddFObj(new FDTSoundStreamHead2(0x0A, 1, 1, 0, kPerFrame, 2));
    for (int f = 0; f < kFrames; ++f) {
        std::vector<short> block(source.begin() + f * kPerFrame, source.begin() + (f + 1) * kPerFrame);
        // Each block is encoded on its own, so each starts with its own code size and header.
        const Bytes bytes = Encode(block, (2 << 2) | 2, 4);
        // A new[] copy is handed to the block tag; the test keeps no pointer to it.
        auto* data = new unsigned char[bytes.size()];
        std::memcpy(data, bytes.data(), bytes.size());
        m.AddFObj(new FDTSoundStreamBlock(bytes.size(), data));
        m.AddFObj(new FCTShowFrame);
    }
    ASSERT_TRUE(m.CreateMovie(movie.c_str(), 200, 200, 12, 6, false));
    std::string ignored;
    ASSERT_EQ(RunCapture({"ffmpeg", "-v", "error", "-y", "-i", movie, "-map", "0:a", "-f", "s16le", "-acodec",
                          "pcm_s16le", raw}, &ignored), 0);
    const std::vector<uint8_t> decodedBytes = vex::test::ReadFile(raw);
    // Two bytes per decoded sample, so the sample count matches the source.
    ASSERT_EQ(decodedBytes.size(), source.size() * 2);
    double signal = 0, noise = 0;
    for (size_t i = 0; i < source.size(); ++i) {
        // Little-endian 16-bit sample.
        const short d = static_cast<short>(decodedBytes[2 * i] | decodedBytes[2 * i + 1] << 8);
        signal += double(source[i]) * source[i];
        noise += (double(source[i]) - d) * (double(source[i]) - d);
    }
    // Signal-to-noise in dB; max(noise, 1.0) keeps the division finite when decoding is exact.
    const double snr = 10 * std::log10(signal / std::max(noise, 1.0));
    EXPECT_GT(snr, 20.0);
}

TEST(FDTMedia, FfmpegReadsJpegFramesOfACompressedMovie) {
    if (!HaveProgram("ffmpeg") || !HaveProgram("ffprobe"))
        GTEST_SKIP() << "ffmpeg not installed";
    vex::test::ScratchDir dir;
    const std::string jpegPath = dir.file("f.jpg"), movie = dir.file("jpeg.swf");
    std::string out;
    // ffmpeg encodes one 64x48 test-pattern frame as a JPEG file.
    ASSERT_EQ(RunCapture({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=64x48:rate=1", "-frames:v",
                          "1", jpegPath}, &out), 0);
    std::vector<uint8_t> jpeg = vex::test::ReadFile(jpegPath);
    ASSERT_FALSE(jpeg.empty());
    FObjCollection m;
    for (int i = 0; i < 3; ++i) {
        m.AddFObj(new FDTDefineBitsJPEG2(jpeg.data(), jpeg.size(), true));
        m.AddFObj(new FCTShowFrame);
    }
    // The compressed movie: every tag reaches the demuxer. The same movie
    // uncompressed: every frame decodes (ffmpeg's own inflating of compressed
    // movies loses data near the end, so frames are counted on the plain one).
    ASSERT_TRUE(m.CreateMovie(movie.c_str(), 1280, 960, 12, 8, true));
    // 'C' as the first byte marks the compressed movie.
    ASSERT_EQ(vex::test::ReadFile(movie)[0], 'C');
    EXPECT_EQ(Probe(movie, "stream=codec_name,width,nb_read_packets"), "mjpeg,64,3\n");
    ASSERT_TRUE(m.CreateMovie(movie.c_str(), 1280, 960, 12, 8, false));
    EXPECT_EQ(Probe(movie, "stream=codec_name,width,nb_read_frames"), "mjpeg,64,3\n");
}

namespace {

// One FLV tag: type (8 audio, 9 video), 32-bit timestamp and payload.
struct FlvTag {
    uint8_t type;
    uint32_t time;
    Bytes data;
};

std::vector<FlvTag> ReadFlv(const Bytes& f) {
    std::vector<FlvTag> tags;
    // Short or non-FLV input gives an empty list.
    if (f.size() < 13 || f[0] != 'F' || f[1] != 'L' || f[2] != 'V')
        return tags;
    // The header length (big-endian bytes 5 to 8) plus the 4-byte previous-tag size locates the
    // first tag.
    size_t pos = (f[5] << 24 | f[6] << 16 | f[7] << 8 | f[8]) + 4;
    // Each tag has an 11-byte header: type, 24-bit size, 24-bit time and an extra top time byte. A
    // 4-byte previous-tag size follows each tag, and a tag running past the end stops reading.
    while (pos + 11 <= f.size()) {
        const uint32_t size = f[pos + 1] << 16 | f[pos + 2] << 8 | f[pos + 3];
        const uint32_t time = (f[pos + 4] << 16 | f[pos + 5] << 8 | f[pos + 6]) | f[pos + 7] << 24;
        if (pos + 11 + size > f.size())
            break;
        tags.push_back({f[pos], time, Bytes(f.begin() + pos + 11, f.begin() + pos + 11 + size)});
        pos += 11 + size + 4;
    }
    return tags;
}

}  // namespace

TEST(FDTMedia, FfmpegReadsVideoFramesAndMp3Stream) {
    VEX_REQUIRE_FIXTURES();
    if (!HaveProgram("ffprobe"))
        GTEST_SKIP() << "ffprobe not installed";
    const std::vector<FlvTag> tags = ReadFlv(vex::test::ReadFile(vex::test::Fixture("media/video.flv")));
    ASSERT_FALSE(tags.empty());

    FObjCollection m;
    auto* video = new FDTVideoStreamHead(0, 320, 240, 0, 2);
    const unsigned short streamId = video->ID();
    m.AddFObj(new FDTSoundStreamHead2(0x0E, 2, 1, 0, 1152, 3));
    m.AddFObj(video);
    unsigned short frame = 0;
    Bytes audio;
    for (const FlvTag& t : tags) {
        // Audio tags with sound format 2 (MP3) add their payload, minus the format byte, to the
        // pending audio. Video tags with codec 2 emit a stream block, then a video frame.
        if (t.type == 8 && t.data.size() > 1 && (t.data[0] >> 4) == 2) {
            audio.insert(audio.end(), t.data.begin() + 1, t.data.end());
        } else if (t.type == 9 && t.data.size() > 1 && (t.data[0] & 0x0F) == 2) {
            // Stream block: sample count, seek, then the MP3 frames gathered so far.
            auto* block = new unsigned char[audio.size() + 4]{0x80, 0x04, 0, 0};
            std::memcpy(block + 4, audio.data(), audio.size());
            m.AddFObj(new FDTSoundStreamBlock(audio.size() + 4, block));
            audio.clear();
            auto* data = new unsigned char[t.data.size() - 1];
            std::memcpy(data, t.data.data() + 1, t.data.size() - 1);
            // Frame numbers count up from 0 in video tag order; the payload skips the FLV codec
            // byte.
            m.AddFObj(new FDTVideoStreamBlock(streamId, frame++, t.data.size() - 1, data));
            m.AddFObj(new FCTShowFrame);
        }
    }
    ASSERT_GT(frame, 0);
    vex::test::ScratchDir dir;
    const std::string movie = dir.file("video.swf");
    ASSERT_TRUE(m.CreateMovie(movie.c_str(), 6400, 4800, 24, 7, true));
    // One line per stream, sound head first, so mp3 then flv1.
    EXPECT_EQ(Probe(movie, "stream=codec_name"), "mp3\nflv1\n");
    ASSERT_TRUE(m.CreateMovie(movie.c_str(), 6400, 4800, 24, 7, false));
    const std::string frames = Probe(movie, "stream=codec_name,nb_read_frames");
    // Only the video line is checked: it must report every frame written.
    EXPECT_NE(frames.find("flv1," + std::to_string(frame) + "\n"), std::string::npos) << frames;
}
