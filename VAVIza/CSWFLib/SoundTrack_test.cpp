// Sound tracks: the filter bank, positions on the output time line, loops,
// channel mixing, envelopes, resampled tones and MP3 tracks side by side.
#include <gtest/gtest.h>

#include <cmath>

#include "VAVIza/CSWFLib/SoundTestFiles_test.h"
#include "VAVIza/CSWFLib/SoundTrack.h"
#include "VAVIza/CSWFLib/kroSound.h"

using namespace vex::sound::test;

namespace {

// A WAV sound whose samples are given, mono or interleaved stereo, 16-bit.
std::unique_ptr<kroSound> WavSound(uint32_t rate, uint16_t channels, const std::vector<short>& samples)
{
    // The data bytes are appended after the image that WavImage returns. The RIFF size at offset 4
    // (36 + data bytes) and the data chunk size at offset 40 are then patched, low byte first.
    std::vector<uint8_t> w = WavImage(rate, channels, 16, 0);
    w.resize(w.size());
    for (short s : samples)
        PutLE(w, static_cast<uint16_t>(s), 2);
    const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
    for (int i = 0; i < 4; ++i) {
        w[4 + i] = static_cast<uint8_t>((36 + dataBytes) >> (8 * i));
        w[40 + i] = static_cast<uint8_t>(dataBytes >> (8 * i));
    }
    auto sound = std::make_unique<kroSound>();
    EXPECT_TRUE(sound->SetImportData(w));
    return sound;
}

std::unique_ptr<kroSound> FileSound(const std::string& path)
{
    auto sound = std::make_unique<kroSound>();
    if (path.empty() || !sound->ReadFile(path.c_str()))
        return nullptr;
    return sound;
}

std::vector<short> Ramp(size_t n)
{
    std::vector<short> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = static_cast<short>((i * 37) % 20000 - 10000);
    return v;
}

std::vector<short> Play(CSoundTrack& track, uint32_t pos, uint32_t count, uint32_t channels)
{
    // The vector starts zeroed, so frames that GetSamples leaves unwritten read as silence.
    std::vector<short> out(count * channels);
    track.GetSamples(out.data(), pos, count);
    return out;
}

TEST(CSoundTrack, FilterBanks)
{
    struct Case {
        uint32_t in, out;
        uint8_t quality;
        int L;
        uint32_t bpc;
    } cases[] = {
        {22050, 44100, 1, 31, 2}, {44100, 22050, 1, 32, 1}, {44100, 5512, 1, 31, 320},
        {11025, 22050, 9, 7, 2},  {44100, 22050, 9, 8, 1},  {22050, 22050, 1, 32, 1},
    };
    for (const Case& c : cases) {
        auto sound = WavSound(c.in, 1, Ramp(100));
        kroSoundInstance instance(sound.get());
        CSoundTrack track(0, &instance, 0, c.out, 0, 1000, c.quality);
        EXPECT_EQ(track.m_filterLength, c.L) << c.in << "->" << c.out;
        EXPECT_EQ(track.m_blackSize, uint32_t(c.L + 1)) << c.in << "->" << c.out;
        EXPECT_EQ(track.m_bpc, c.bpc) << c.in << "->" << c.out;
        // The bank has 2 × bpc + 1 phases; each phase summing to 1 means a constant input passes
        // at unit gain.
        ASSERT_EQ(track.m_blackfilt.size(), 2 * c.bpc + 1);
        for (const auto& phase : track.m_blackfilt) {
            double sum = 0;
            for (float f : phase)
                sum += f;
            EXPECT_NEAR(sum, 1.0, 1e-5);
        }
        // The total is the input frames divided by the rate ratio, in float: 22050→44100 gives
        // 200, and 44100→5512 gives 100 / 8.0007, truncated to 12.
        EXPECT_EQ(track.GetTotalSamples(), uint32_t(float(100) / (float(c.in) / float(c.out))));
    }
}

TEST(CSoundTrack, IntegerRatioShortcuts)
{
    // Input values straight into a fresh 6-frame mono buffer.
    const std::vector<float> in{100, 200, 300, 40000, -40000, 600, 700, 800, 900, 1000, 1100, 1200};
    struct Case {
        uint32_t soundRate, outRate;
        std::vector<short> expected;
    };
    const Case cases[] = {
        {11025, 11025, {100, 200, 300, 32767, -32768, 600}},         // equal rates: copied, limited
        {11025, 22050, {100, 100, 200, 200, 300, 300}},              // each value fills two frames
        {22050, 11025, {150, 20150, -19700, 750, 950, 1150}},        // means of pairs
        {44100, 11025, {10150, -9475, 1050, 0, 0, 0}},               // means of fours, then the input runs out
    };
    for (const Case& c : cases) {
        auto sound = WavSound(c.soundRate, 1, Ramp(100));
        kroSoundInstance instance(sound.get());
        CSoundTrack track(0, &instance, 0, c.outRate, 0, 6, 1);
        track.my_filter(in, 0, 0);
        EXPECT_EQ(track.m_buffer, c.expected) << c.soundRate << " -> " << c.outRate;
    }
}

TEST(CSoundTrack, PositionsAndLoops)
{
    const std::vector<short> ramp = Ramp(3000);
    auto sound = WavSound(22050, 1, ramp);
    kroSoundInstance instance(sound.get());
    instance.m_loopCount = 3;
    CSoundTrack track(0, &instance, 500, 22050, 0, 1024, 1);
    // Three loops of 3000 frames at equal rates give 9000 output frames.
    ASSERT_EQ(track.GetTotalSamples(), 9000u);
    // Equal rates copy the samples; loops repeat them.
    std::vector<short> all = Play(track, 500, 9000, 1);
    for (size_t i = 0; i < 9000; i += 7)
        ASSERT_EQ(all[i], ramp[i % 3000]) << i;

    std::vector<short> early(1000, 1);
    // Reading from 400 covers 100 silent frames before the start at 500. The test expects these to
    // count in the answer of 1000, and early[999] to map to ramp[899].
    EXPECT_EQ(track.GetSamples(early.data(), 400, 1000), 1000u);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(early[i], 0);
    EXPECT_EQ(early[100], ramp[0]);
    EXPECT_EQ(early[999], ramp[899]);

    std::vector<short> tail(100, 1);
    // Only 50 frames remain after 9450; frame 49 is the last sample of the third loop, and the
    // rest of the output is silence.
    EXPECT_EQ(track.GetSamples(tail.data(), 500 + 8950, 100), 50u);
    EXPECT_EQ(tail[49], ramp[2999]);
    EXPECT_EQ(tail[50], 0);
    EXPECT_EQ(track.GetSamples(tail.data(), 500 + 9000, 100), 0u);
    // A span ending before the start at 500 covers nothing; the loop below checks that the calls
    // also overwrote all the 1s with silence.
    EXPECT_EQ(track.GetSamples(tail.data(), 300, 100), 0u);
    for (short s : tail)
        ASSERT_EQ(s, 0);
}

TEST(CSoundTrack, ChannelsAndEnvelopes)
{
    // Stereo at full scale mixed to mono clips.
    auto loud = WavSound(11025, 2, std::vector<short>(2000, 30000));
    kroSoundInstance both(loud.get());
    CSoundTrack mono(0, &both, 0, 11025, 0, 512, 1);
    // Both channels at 30000 are summed to 60000 and clipped to 32767, not averaged.
    EXPECT_EQ(Play(mono, 100, 1, 1)[0], 32767);

    // The left-channel effect silences the right side of a mono sound.
    auto tone = WavSound(11025, 1, std::vector<short>(2000, 12000));
    kroSoundInstance leftOnly(tone.get());
    leftOnly.m_soundInfo.m_effect = kroSoundInfo::kEffectLeft;
    CSoundTrack stereo(0, &leftOnly, 0, 11025, 1, 512, 1);
    const std::vector<short> lr = Play(stereo, 100, 10, 2);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(lr[2 * i], 12000);
        EXPECT_EQ(lr[2 * i + 1], 0);
    }

    // A fade-in over the first quarter: L = 2000 * 4 samples at 44.1 kHz.
    kroSoundInstance fading(tone.get());
    fading.m_soundInfo.m_effect = kroSoundInfo::kEffectFadeIn;
    CSoundTrack faded(0, &fading, 0, 11025, 0, 512, 1);
    const std::vector<short> f = Play(faded, 0, 2000, 1);
    // The quarter of 2000 frames is 500 at 11025 Hz. The gain rises linearly, so frame 250 gives
    // 12000 × 0.5 and frame 100 gives 12000 × 0.2, and frame 600 is past the fade.
    EXPECT_NEAR(f[250], 6000, 30);
    EXPECT_NEAR(f[100], 2400, 30);
    EXPECT_EQ(f[600], 12000);
}

TEST(CSoundTrack, SilentTracks)
{
    auto sound = WavSound(22050, 1, Ramp(100));
    kroSoundInstance instance(sound.get());
    // An output rate of 0 yields an empty track; GetSamples still clears the output.
    CSoundTrack noRate(0, &instance, 0, 0, 0, 1000, 1);
    EXPECT_EQ(noRate.GetTotalSamples(), 0u);
    std::vector<short> out(10, 1);
    EXPECT_EQ(noRate.GetSamples(out.data(), 0, 10), 0u);
    EXPECT_EQ(out[0], 0);

    kroSound empty;
    kroSoundInstance none(&empty);
    CSoundTrack silent(0, &none, 0, 44100, 1, 1000, 1);
    EXPECT_EQ(silent.GetSamples(out.data(), 0, 5), 0u);

    instance.m_loopCount = 0;
    CSoundTrack noLoops(0, &instance, 0, 44100, 1, 1000, 1);
    EXPECT_EQ(noLoops.GetTotalSamples(), 0u);
}

// Frequency of a tone from its rising zero crossings, skipping the edges.
double Frequency(const std::vector<short>& pcm, uint32_t rate)
{
    // Only the middle 80% is scanned, skipping filter edges and envelope ends.
    const size_t from = pcm.size() / 10, to = pcm.size() - pcm.size() / 10;
    size_t first = 0, last = 0, crossings = 0;
    for (size_t i = from + 1; i < to; ++i) {
        if (pcm[i - 1] < 0 && pcm[i] >= 0) {
            if (crossings == 0)
                first = i;
            last = i;
            ++crossings;
        }
    }
    if (crossings < 2)
        return 0;
    // Crossings minus one is the number of whole cycles between the first and last crossing; at
    // 44100 Hz, a 1000 Hz tone spaces them about 44 frames apart.
    return double(crossings - 1) * rate / double(last - first);
}

TEST(CSoundTrack, ResampledToneKeepsItsFrequency)
{
    if (!HaveTool("sox"))
        GTEST_SKIP() << "sox is not installed (Debian package sox)";
    struct Case {
        uint32_t in, out;
    } cases[] = {{22050, 44100}, {44100, 5512}, {11025, 22050}};
    for (const Case& c : cases) {
        auto sound = FileSound(SoxTone("sine" + std::to_string(c.in) + ".wav", int(c.in), 16, 1, 1.0));
        ASSERT_TRUE(sound);
        kroSoundInstance instance(sound.get());
        CSoundTrack track(0, &instance, 0, c.out, 0, 115200, 1);
        const std::vector<short> pcm = Play(track, 0, track.GetTotalSamples(), 1);
        EXPECT_NEAR(Frequency(pcm, c.out), 1000.0, 10.0) << c.in << "->" << c.out;
        // The expected total of about one second at the output rate shows the tone's length
        // survives resampling.
        EXPECT_NEAR(track.GetTotalSamples(), double(c.out), 2.0);
    }
}

TEST(CSoundTrack, Mp3TracksSideBySide)
{
    if (!HaveTool("sox") || !HaveTool("lame"))
        GTEST_SKIP() << "sox or lame is not installed (Debian packages sox, lame)";
    auto a = FileSound(LameFile("a.mp3", 44100, 2, 128, 1.0));
    auto b = FileSound(LameFile("b.mp3", 22050, 1, 64, 1.0));
    ASSERT_TRUE(a && b);
    ASSERT_EQ(a->m_soundFormat, kroSound::SOUND_FORMAT_MP3);
    kroSoundInstance ia(a.get()), ib(b.get());
    const uint32_t chunk = 700;
    auto alone = [chunk](kroSoundInstance& inst) {
        CSoundTrack t(0, &inst, 0, 22050, 1, 4096, 1);
        std::vector<short> all;
        // Reads the track alone in 700-frame steps; the last step may run past the end and is
        // padded with silence.
        for (uint32_t pos = 0; pos < t.GetTotalSamples(); pos += chunk) {
            auto part = Play(t, pos, chunk, 2);
            all.insert(all.end(), part.begin(), part.end());
        }
        return all;
    };
    const std::vector<short> aAlone = alone(ia), bAlone = alone(ib);
    CSoundTrack ta(0, &ia, 0, 22050, 1, 4096, 1), tb(1, &ib, 0, 22050, 1, 4096, 1);
    std::vector<short> aMixed, bMixed;
    // Interleaving reads of two MP3 tracks must give the same samples as reading each alone, so no
    // decode state may leak between tracks.
    for (uint32_t pos = 0; pos < ta.GetTotalSamples() || pos < tb.GetTotalSamples(); pos += chunk) {
        auto pa = Play(ta, pos, chunk, 2), pb = Play(tb, pos, chunk, 2);
        if (pos < ta.GetTotalSamples())
            aMixed.insert(aMixed.end(), pa.begin(), pa.end());
        if (pos < tb.GetTotalSamples())
            bMixed.insert(bMixed.end(), pb.begin(), pb.end());
    }
    EXPECT_EQ(aMixed, aAlone);
    EXPECT_EQ(bMixed, bAlone);
    std::vector<short> left;
    for (size_t i = 0; i < aAlone.size(); i += 2)
        left.push_back(aAlone[i]);
    EXPECT_NEAR(Frequency(left, 22050), 440.0, 5.0);

    // A jump lands on the same samples as the sequential read.
    CSoundTrack jumper(0, &ia, 0, 22050, 1, 4096, 1);
    // A fresh track read first at 15000 must decode and filter its way to the same frames as the
    // sequential read at 2 × 15000 interleaved values.
    const auto jumped = Play(jumper, 15000, 500, 2);
    EXPECT_EQ(jumped, std::vector<short>(aAlone.begin() + 2 * 15000, aAlone.begin() + 2 * 15500));
}

}  // namespace
