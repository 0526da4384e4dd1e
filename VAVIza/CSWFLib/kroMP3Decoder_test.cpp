// The frame decoder against ffmpeg's reading of the same lame-made MP3s: every
// frame comes back from its own call, in order or alone, small frames (which
// the decoder only starts on once it holds a few) and lame's tag frame too.
#include <gtest/gtest.h>

#include <functional>

#include "VAVIza/CSWFLib/SoundTestFiles_test.h"
#include "VAVIza/CSWFLib/kroMP3Decoder.h"
#include "VAVIza/CSWFLib/kroMP3Utils.h"

using namespace vex::sound::test;

namespace {

// The file's frames and ffmpeg's samples of them.
struct Stream {
    std::vector<uint8_t> bytes;
    uint32_t first = 0;
    std::vector<short> theirs;

    const uint8_t* Data() const { return bytes.data() + first; }
    uint32_t Length() const { return static_cast<uint32_t>(bytes.size()) - first; }
};

bool HaveTools()
{
    return HaveTool("sox") && HaveTool("lame") && HaveTool("ffmpeg");
}

// Runs `check` over every case's stream.
void ForEachStream(const std::function<void(const LameCase&, const Stream&)>& check)
{
    for (const LameCase& c : kLameCases) {
        SCOPED_TRACE(c.name);
        Stream s;
        const std::string path = LameFile(c);
        s.bytes = vex::test::ReadFile(path);
        s.theirs = FfmpegSamples(path);
        ASSERT_TRUE(kroMP3Utils::SeekToFirstFrame(s.bytes.data(), static_cast<uint32_t>(s.bytes.size()), s.first));
        check(c, s);
    }
}

// Decodes frame f: its difference from ffmpeg's samples of it (the tag frame
// has none, and ffmpeg leaves it out), 65536 for a wrong sample count.
int FrameDifference(kroMP3Decoder& d, uint32_t f, const LameCase& c, const Stream& s)
{
    short l[kroMP3Decoder::kMaxFrameSamples], r[kroMP3Decoder::kMaxFrameSamples];
    const uint32_t got = d.DecodeFrame(f, l, r);
    const uint32_t skipped = c.tagFrame ? 1 : 0;
    if (f < skipped)
        return got == 0 ? 0 : 65536;
    if (got != d.SamplesPerFrame())
        return 65536;
    std::vector<short> ours;
    for (uint32_t k = 0; k < got; ++k) {
        ours.push_back(l[k]);
        if (d.Channels() == 2)
            ours.push_back(r[k]);
    }
    return MaxDifference(ours, s.theirs, size_t(f - skipped) * ours.size());
}

// The frames of `order` decoded one after the other: the first that differs
// by more than 2 from ffmpeg's samples, or -1.
int64_t FirstBadFrame(kroMP3Decoder& d, const std::vector<uint32_t>& order, const LameCase& c, const Stream& s)
{
    for (uint32_t f : order)
        if (FrameDifference(d, f, c, s) > 2)
            return f;
    return -1;
}

std::vector<uint32_t> Frames(uint32_t count, bool backwards)
{
    std::vector<uint32_t> order(count);
    for (uint32_t f = 0; f < count; ++f)
        order[f] = backwards ? count - 1 - f : f;
    return order;
}

TEST(kroMP3Decoder, EveryFrameComesBackFromItsOwnCall)
{
    if (!HaveTools())
        GTEST_SKIP() << "sox, lame or ffmpeg is not installed (Debian packages sox, lame, ffmpeg)";
    ForEachStream([](const LameCase& c, const Stream& s) {
        kroMP3Decoder d(s.Data(), s.Length());
        ASSERT_GT(d.FrameCount(), 4u);
        EXPECT_EQ(s.Length() / d.FrameCount() < 194, c.smallFrames);
        const uint32_t audioFrames = d.FrameCount() - (c.tagFrame ? 1 : 0);
        EXPECT_EQ(s.theirs.size(), size_t(audioFrames) * d.SamplesPerFrame() * d.Channels());
        EXPECT_EQ(FirstBadFrame(d, Frames(d.FrameCount(), false), c, s), -1);
        // Nothing is held back for the end.
        short l[kroMP3Decoder::kMaxFrameSamples], r[kroMP3Decoder::kMaxFrameSamples];
        EXPECT_EQ(d.Flush(l, r), 0u);
    });
}

TEST(kroMP3Decoder, AnyFrameDecodesAlone)
{
    if (!HaveTools())
        GTEST_SKIP() << "sox, lame or ffmpeg is not installed (Debian packages sox, lame, ffmpeg)";
    ForEachStream([](const LameCase& c, const Stream& s) {
        // A fresh decoder for each frame, and one decoder jumping back over all.
        kroMP3Decoder jumper(s.Data(), s.Length());
        const uint32_t frames = jumper.FrameCount();
        int64_t firstBad = -1;
        for (uint32_t f = 0; f < frames && firstBad < 0; ++f) {
            kroMP3Decoder alone(s.Data(), s.Length());
            firstBad = FirstBadFrame(alone, {f}, c, s);
        }
        EXPECT_EQ(firstBad, -1) << "alone";
        EXPECT_EQ(FirstBadFrame(jumper, Frames(frames, true), c, s), -1) << "jumping back";
    });
}

}  // namespace

// Frames with good headers and damaged bodies: the library's complaints go
// to the run log and are counted, none reaches the terminal.
TEST(kroMP3Decoder, DamagedFramesComplainToTheRunLogOnly)
{
    vex::test::ScratchHome home;
    // MPEG-1 layer III, 128 kbit/s, 44.1 kHz, no padding: 417-byte frames.
    std::vector<uint8_t> bytes;
    uint32_t seed = 12345;
    for (int f = 0; f < 24; ++f) {
        bytes.insert(bytes.end(), {0xFF, 0xFB, 0x90, 0x00});
        for (int i = 4; i < 417; ++i) {
            seed = seed * 1103515245u + 12345u;
            bytes.push_back(static_cast<uint8_t>(seed >> 16));
        }
    }
    const uint64_t before = kroMP3Decoder::Complaints();
    testing::internal::CaptureStderr();
    {
        kroMP3Decoder d(bytes.data(), static_cast<uint32_t>(bytes.size()));
        ASSERT_EQ(d.FrameCount(), 24u);
        short l[kroMP3Decoder::kMaxFrameSamples], r[kroMP3Decoder::kMaxFrameSamples];
        for (uint32_t f = 0; f < d.FrameCount(); ++f)
            d.DecodeFrame(f, l, r);
        d.Flush(l, r);
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_GT(kroMP3Decoder::Complaints(), before);
}
