// One placed sound played as 16-bit PCM at a chosen output rate and channel
// count, from a chosen start on an output time line: MP3 sounds decoded, WAV
// sounds read, the placement's envelope applied, loops repeated, and the
// result resampled with a windowed-sinc (Blackman) filter bank into a buffer
// that is refilled on demand.
//
// Output positions count output frames (one value per channel) at the output
// rate; input positions count the sound's sample frames at its own rate.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "VAVIza/CSWFLib/kroSoundInfo.h"

class kroSound;
class kroMP3Decoder;

class CSoundTrack {
public:
    static constexpr uint32_t kMaxPhases = 320;

    CSoundTrack(uint32_t trackId, kroSoundInstance* instance, uint32_t startPos, uint32_t outRate, uint8_t outStereo,
                uint32_t bufferSize, uint8_t quality);
    ~CSoundTrack();
    CSoundTrack(const CSoundTrack&) = delete;
    CSoundTrack& operator=(const CSoundTrack&) = delete;

    // `count` output frames from output position `pos` into out (count values,
    // twice that for stereo output; silence where the track does not play).
    // Answers the frames the track covers from pos on, at most count.
    uint32_t GetSamples(short* out, uint32_t pos, uint32_t count);
    // Output frames of the whole track (0 for a silent or refused track).
    uint32_t GetTotalSamples() const { return m_totalSamples; }

    void FillBuffer(uint32_t pos);
    // Decoded samples of the MP3 sound from input position inPos (wrapping
    // over the sound) up to the end of their frame; 0 when none decode.
    uint32_t FillMP3SamplesBuffer(uint32_t inPos, short* left, short* right);
    void blackman_filter(const std::vector<float>& in, int outShift, int channel);
    // blackman_filter with shortcuts for equal rates and integer ratios.
    void my_filter(const std::vector<float>& in, int outShift, int channel);

    uint32_t m_trackId;
    kroSound* m_soundObj = nullptr;
    kroSoundInfo m_soundInfo;
    uint32_t m_loops = 1;
    uint32_t m_startPos;
    uint32_t m_totalSamples = 0;
    uint8_t m_outStereo;
    uint8_t m_soundStereo = 0;
    uint32_t m_outRate;
    uint32_t m_inRate = 0;
    float m_ratio = 1;
    const uint8_t* m_mp3Data = nullptr;
    uint32_t m_mp3DataLen = 0;
    const uint8_t* m_wavData = nullptr;
    uint32_t m_wavDataLen = 0;
    std::vector<short> m_buffer;
    uint32_t m_bufferSize;
    uint32_t m_bufferStart = 0;
    uint32_t m_bufferCount = 0;
    uint32_t m_cacheStart = 0;  // raw decoded position of the cached frame
    uint32_t m_cacheCount = 0;
    short m_cacheLeft[1152] = {};
    short m_cacheRight[1152] = {};
    std::vector<std::vector<float>> m_blackfilt;  // 2 * m_bpc + 1 phases of m_blackSize taps
    int32_t m_filterLength = 0;
    uint32_t m_bpc = 0;
    uint32_t m_blackSize = 0;

private:
    double blackman(double x, double wcn) const;
    void ReadWav(uint64_t inPos, uint32_t need, std::vector<float>& left, std::vector<float>& right);
    void ReadMP3(uint64_t inPos, uint32_t need, std::vector<float>& left, std::vector<float>& right);
    // Appends one block of input frames after the envelope.
    void AddBlock(const short* l, const short* r, uint32_t n, uint32_t p44, double k44, std::vector<float>& left,
                  std::vector<float>& right);

    uint32_t m_sampleCount = 0;
    uint32_t m_inputLead = 0;  // input frames read before the buffer's first one
    std::unique_ptr<kroMP3Decoder> m_decoder;
};
