// Sound files for the sound tests, made once per test program by sox and
// lame in a scratch folder, and small in-memory MP3 and WAV images.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Platform/testsupport/TestSupport.h"
#include "SWFBase/SWFSDK/FWriterTestUtil_test.h"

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
// with an ID3v2 tag. Empty when a tool is missing.
inline std::string LameFile(const std::string& name, int rate, int channels, int kbps, double seconds,
                            bool id3 = false)
{
    static std::map<std::string, std::string> made;
    auto it = made.find(name);
    if (it != made.end())
        return it->second;
    std::string path;
    const std::string wav = SoxTone(name + ".wav", rate, 16, channels, seconds, 440);
    if (!wav.empty() && HaveTool("lame")) {
        std::vector<std::string> argv{"lame", "--quiet", "-t", "--cbr", "-b", std::to_string(kbps)};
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
