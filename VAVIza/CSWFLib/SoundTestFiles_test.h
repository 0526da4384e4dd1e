// Sound files for the sound tests, made once per test program by sox and
// lame in a scratch folder, ffmpeg's decoding to check MP3 sounds against,
// and small in-memory MP3 and WAV images.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Platform/testsupport/TestSupport.h"
#include "SWFBase/SWFSDK/FWriterTestUtil_test.h"
#include "VAVIza/CSWFLib/SoundTrack.h"
#include "VAVIza/CSWFLib/kroMP3Utils.h"
#include "VAVIza/CSWFLib/kroSound.h"

namespace vex::sound::test {

using vex::swfsdk::test::RunCapture;

inline bool HaveTool(const std::string& name)
{
    std::string ignored;
    return RunCapture({name, "--version"}, &ignored) == 0 || RunCapture({name, "-version"}, &ignored) == 0;
}

// A folder of generated files that lives as long as the test program.
inline vex::test::ScratchDir& SoundScratch()
{
    static auto* dir = new vex::test::ScratchDir();
    return *dir;
}

// Runs sox once per output name: sox <before...> <path> <after...>. Empty
// when sox is missing or fails.
inline std::string SoxFile(const std::string& name, const std::vector<std::string>& before,
                           const std::vector<std::string>& after)
{
    static std::map<std::string, std::string> made;
    auto it = made.find(name);
    if (it != made.end())
        return it->second;
    std::string path;
    if (HaveTool("sox")) {
        std::vector<std::string> argv{"sox", "-D", "-R"};
        argv.insert(argv.end(), before.begin(), before.end());
        argv.push_back(SoundScratch().file(name));
        argv.insert(argv.end(), after.begin(), after.end());
        if (RunCapture(argv, nullptr) == 0)
            path = SoundScratch().file(name);
    }
    made[name] = path;
    return path;
}

// A tone made by sox in the format of the name's extension (wav, aiff, flac).
inline std::string SoxTone(const std::string& name, int rate, int bits, int channels, double seconds,
                           int frequency = 1000)
{
    return SoxFile(name, {"-n", "-r", std::to_string(rate), "-b", std::to_string(bits), "-c", std::to_string(channels)},
                   {"synth", std::to_string(seconds), "sine", std::to_string(frequency), "vol", "0.5"});
}

// An MP3 made by lame -t (no tag frame) from a sox tone; with `id3` it leads
// with an ID3v2 tag, with `tagFrame` its first frame is lame's tag frame
// (when the frames are large enough to hold one). Empty when a tool is missing.
inline std::string LameFile(const std::string& name, int rate, int channels, int kbps, double seconds,
                            bool id3 = false, bool tagFrame = false)
{
    static std::map<std::string, std::string> made;
    auto it = made.find(name);
    if (it != made.end())
        return it->second;
    std::string path;
    const std::string wav = SoxTone(name + ".wav", rate, 16, channels, seconds, 440);
    if (!wav.empty() && HaveTool("lame")) {
        std::vector<std::string> argv{"lame", "--quiet", "--cbr", "-b", std::to_string(kbps)};
        if (!tagFrame)
            argv.push_back("-t");
        if (id3)
            argv.insert(argv.end(), {"--id3v2-only", "--tt", "vexorin test tone"});
        argv.push_back(wav);
        argv.push_back(SoundScratch().file(name));
        if (RunCapture(argv, nullptr) == 0)
            path = SoundScratch().file(name);
    }
    made[name] = path;
    return path;
}

// Every sample of every audio frame of an MP3 as ffmpeg decodes it (channels
// interleaved; the encoder's delay and padding kept). Empty when ffmpeg fails.
inline std::vector<short> FfmpegSamples(const std::string& mp3)
{
    std::string pcm;
    if (RunCapture({"ffmpeg", "-v", "error", "-flags2", "+skip_manual", "-i", mp3, "-f", "s16le", "-"}, &pcm) != 0)
        return {};
    std::vector<short> samples(pcm.size() / 2);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<short>(uint8_t(pcm[2 * i]) | uint8_t(pcm[2 * i + 1]) << 8);
    return samples;
}

// Lame-made tones that must decode whole: large frames, frames too small for
// the decoder to start on one (under 194 bytes), and lame's tag frame first.
struct LameCase {
    const char* name;
    int rate, channels, kbps;
    bool tagFrame;
    bool smallFrames;
};

inline const LameCase kLameCases[] = {
    {"dec-44k-128.mp3", 44100, 2, 128, false, false},
    {"dec-22k-32.mp3", 22050, 1, 32, false, true},  // 104-byte frames
    {"dec-11k-8.mp3", 11025, 1, 8, false, true},    // 72-byte frames
    {"dec-44k-128-tag.mp3", 44100, 1, 128, true, false},
    {"dec-24k-64-tag.mp3", 24000, 1, 64, true, true},  // 192-byte frames
};

inline std::string LameFile(const LameCase& c)
{
    return LameFile(c.name, c.rate, c.channels, c.kbps, 0.6, false, c.tagFrame);
}

// Largest difference between ours and theirs from `from` on (65536 when
// theirs ends first).
inline int MaxDifference(const std::vector<short>& ours, const std::vector<short>& theirs, size_t from)
{
    if (from > theirs.size() || theirs.size() - from < ours.size())
        return 65536;
    int worst = 0;
    for (size_t i = 0; i < ours.size(); ++i) {
        const int d = ours[i] - theirs[from + i];
        worst = std::max(worst, d < 0 ? -d : d);
    }
    return worst;
}

// An MP3 sound decodes whole, the last frame included, against ffmpeg's
// samples of its file (every frame's, where the model drops the decoder
// delay): the preview holds every step-th 8-bit value, and a track at the
// sound's own rate plays every sample in its place.
inline void ExpectDecodedWhole(kroSound& sound, const std::string& file)
{
    const std::vector<short> theirs = FfmpegSamples(file);
    const uint32_t channels = sound.m_stereo ? 2 : 1;
    const size_t delay = size_t(kroMP3Utils::kDecoderDelay) * channels;
    ASSERT_EQ(theirs.size(), size_t(sound.m_sampleCount) * channels + delay);

    const uint32_t step = kroSound::GetU32SampleRate(sound.m_sampleRate) / 5512;
    ASSERT_GT(step, 0u);
    const uint32_t length = sound.m_sampleCount * channels / step;
    EXPECT_EQ(sound.Get5KWaveDataLen(), length) << "preview";
    const uint8_t* wave = sound.Get5KWaveData();
    int worst = 0;
    for (uint32_t j = 0; j < std::min(length, sound.Get5KWaveDataLen()); ++j) {
        const int expected = ((theirs[delay + size_t(j) * step] >> 8) & 0xFF) ^ 0x80;
        worst = std::max(worst, std::abs(int(wave[j]) - expected));
    }
    EXPECT_LE(worst, 1) << "preview";

    kroSoundInstance instance(&sound);
    CSoundTrack track(0, &instance, 0, kroSound::GetU32SampleRate(sound.m_sampleRate), sound.m_stereo, 4096, 1);
    ASSERT_EQ(track.GetTotalSamples(), sound.m_sampleCount);
    std::vector<short> pcm(size_t(sound.m_sampleCount) * channels);
    track.GetSamples(pcm.data(), 0, sound.m_sampleCount);
    EXPECT_LE(MaxDifference(pcm, theirs, delay), 2) << "track";
}

// A hand-built Layer III frame: header and frameLength zero bytes.
// version 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5; mode 0 stereo .. 3 mono.
inline std::vector<uint8_t> Mp3Frame(int version, int bitrateIndex, int samplingIndex, int padding, int mode,
                                     size_t bodyBytes)
{
    std::vector<uint8_t> f{0xFF, static_cast<uint8_t>(0xE0 | version << 3 | 1 << 1 | 1),
                           static_cast<uint8_t>(bitrateIndex << 4 | samplingIndex << 2 | padding << 1),
                           static_cast<uint8_t>(mode << 6)};
    f.resize(4 + bodyBytes, 0);
    return f;
}

inline void PutLE(std::vector<uint8_t>& v, uint32_t x, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        v.push_back(static_cast<uint8_t>(x >> (8 * i)));
}

// A RIFF/WAVE PCM image with `dataBytes` bytes of samples (a ramp).
inline std::vector<uint8_t> WavImage(uint32_t rate, uint16_t channels, uint16_t bits, uint32_t dataBytes)
{
    std::vector<uint8_t> w{'R', 'I', 'F', 'F'};
    PutLE(w, 36 + dataBytes, 4);
    w.insert(w.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    PutLE(w, 16, 4);
    PutLE(w, 1, 2);
    PutLE(w, channels, 2);
    PutLE(w, rate, 4);
    PutLE(w, rate * channels * bits / 8, 4);
    PutLE(w, channels * bits / 8, 2);
    PutLE(w, bits, 2);
    w.insert(w.end(), {'d', 'a', 't', 'a'});
    PutLE(w, dataBytes, 4);
    for (uint32_t i = 0; i < dataBytes; ++i)
        w.push_back(static_cast<uint8_t>(i * 7));
    return w;
}

}  // namespace vex::sound::test
