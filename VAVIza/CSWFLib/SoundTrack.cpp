/*
 * Renders one sound instance as PCM at the output rate, starting from an output-sample position,
 * for a mixer to pull ranges from. The constructor takes the sound's data, loop count and envelope
 * and builds polyphase Blackman-windowed sinc tables for the rate change. GetSamples copies from a
 * buffer of output samples and calls FillBuffer when a position falls outside it. FillBuffer reads
 * input through ReadMP3 (one decoded frame cached) or ReadWav, AddBlock applies the envelope, and
 * blackman_filter resamples into the buffer. Loops come from reading the input modulo its sample
 * count.
 */
#include "VAVIza/CSWFLib/SoundTrack.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

#include "VAVIza/CSWFLib/kroADPCMUtils.h"
#include "VAVIza/CSWFLib/kroMP3Decoder.h"
#include "VAVIza/CSWFLib/kroMP3Utils.h"
#include "VAVIza/CSWFLib/kroSound.h"

namespace {

constexpr double kPi = 3.141592653589793;
// The number of input frames decoded per step when reading WAV data.
constexpr uint32_t kBlockFrames = 4096;

short Clamp16(float v)
{
    if (v > 32767.0f)
        return 32767;
    if (v < -32768.0f)
        return -32768;
    return static_cast<short>(v);
}

uint32_t ClampU32(double v)
{
    // Negative values and NaN give 0; values at or above the top give UINT32_MAX.
    if (!(v > 0))
        return 0;
    return v >= double(UINT32_MAX) ? UINT32_MAX : static_cast<uint32_t>(v);
}

}  // namespace

CSoundTrack::CSoundTrack(uint32_t trackId, kroSoundInstance* instance, uint32_t startPos, uint32_t outRate,
                         uint8_t outStereo, uint32_t bufferSize, uint8_t quality)
    : m_trackId(trackId), m_startPos(startPos), m_outStereo(outStereo ? 1 : 0), m_outRate(outRate),
      m_bufferSize(bufferSize)
{
    if (!instance || !instance->m_soundObj)
        return;
    kroSound* sound = instance->m_soundObj;
    m_soundObj = sound;
    instance->m_soundInfo.Copy(&m_soundInfo);
    m_soundInfo.m_owner = instance;
    // An instance without loops plays once; a loop count of 0 stops the setup below.
    m_loops = instance->m_hasLoops ? instance->m_loopCount : 1;
    m_soundStereo = sound->m_stereo ? 1 : 0;
    m_inRate = kroSound::GetU32SampleRate(sound->m_sampleRate);
    m_sampleCount = sound->m_sampleCount;
    // No output rate, no samples or no room: a silent track.
    const uint32_t frames = m_bufferSize >> m_outStereo;
    if (m_outRate == 0 || m_sampleCount == 0 || m_loops == 0 || frames == 0 || !sound->m_rawData)
        return;
    // Input samples per output sample, e.g. 22050 Hz in and 44100 Hz out give 0.5.
    m_ratio = static_cast<float>(m_inRate) / static_cast<float>(m_outRate);

    if (sound->m_soundFormat == kroSound::SOUND_FORMAT_MP3) {
        uint32_t first = 0;
        // MP3 data is read from its first frame; without one, the constructor stops before it
        // makes the buffer and the filter tables.
        if (!kroMP3Utils::SeekToFirstFrame(sound->m_rawData.get(), sound->m_rawDataLen, first))
            return;
        m_mp3Data = sound->m_rawData.get() + first;
        m_mp3DataLen = sound->m_rawDataLen - first;
        m_decoder = std::make_unique<kroMP3Decoder>(m_mp3Data, m_mp3DataLen);
    } else {
        m_wavData = sound->m_rawData.get();
        m_wavDataLen = sound->m_rawDataLen;
    }
    m_buffer.assign(m_bufferSize, 0);

    const uint32_t g = std::gcd(m_outRate, m_inRate);
    // The phase count is outRate over the greatest common divisor, capped at kMaxPhases; 44100 Hz
    // out from 22050 Hz in gives a gcd of 22050 and 2 phases.
    m_bpc = std::min(m_outRate / g, kMaxPhases);
    const double ratio = m_ratio;
    // A ratio within 0.0001 of a whole number adds one tap (31 becomes 32); a quality below 7
    // picks the longer filter.
    const int intratio = std::fabs(ratio - std::floor(ratio + 0.5)) < 0.0001 ? 1 : 0;
    m_filterLength = (quality < 7 ? 31 : 7) + intratio;
    m_blackSize = static_cast<uint32_t>(m_filterLength) + 1;
    const double fcn = 1.0 / ratio;
    // Upsampling keeps the full band; downsampling cuts off at pi times outRate / inRate.
    const double wcn = fcn > 1.0 ? kPi : kPi * fcn;
    m_blackfilt.assign(2 * m_bpc + 1, std::vector<float>(m_blackSize));
    for (uint32_t j = 0; j <= 2 * m_bpc; ++j) {
        const double offset = (double(j) - double(m_bpc)) / (2.0 * m_bpc);
        double sum = 0;
        std::vector<float>& phase = m_blackfilt[j];
        for (uint32_t i = 0; i < m_blackSize; ++i) {
            phase[i] = static_cast<float>(blackman(double(i) - offset, wcn));
            sum += phase[i];
        }
        // Each phase is scaled so its taps sum to 1, which lets a constant input pass unchanged.
        for (float& c : phase)
            c = static_cast<float>(c / sum);
    }

    // The output length of all loops, e.g. two loops of 22050 samples at ratio 0.5 give 88200.
    const float total = static_cast<float>(uint64_t(m_loops) * m_sampleCount) / m_ratio;
    m_totalSamples = ClampU32(total);
}

CSoundTrack::~CSoundTrack() = default;

double CSoundTrack::blackman(double x, double wcn) const
{
    const double L = m_filterLength;
    // x is scaled by the filter length and held in 0..1, the window's span, with the sinc centred
    // at 0.5.
    x = std::clamp(x / L, 0.0, 1.0);
    const double x2 = x - 0.5;
    if (std::fabs(x2) < 1e-9)
        return wcn / kPi;
    return (0.42 - 0.5 * std::cos(2 * kPi * x) + 0.08 * std::cos(4 * kPi * x)) * std::sin(L * wcn * x2) /
           (kPi * L * x2);
}

uint32_t CSoundTrack::GetSamples(short* out, uint32_t pos, uint32_t count)
{
    if (!out)
        return 0;
    // Every requested sample starts silent, so the parts before the track's start or after its end
    // stay zero.
    std::fill(out, out + (uint64_t(count) << m_outStereo), short(0));
    const int64_t rel = int64_t(pos) - int64_t(m_startPos);
    // Nothing plays when the request ends before the track starts or begins at or after its end.
    if ((rel < 0 && uint64_t(-rel) >= count) || rel >= int64_t(m_totalSamples))
        return 0;
    // Writing starts where the track begins: with start 100 and pos 40, rel is -60 and output
    // index 60 gets the track's first sample.
    uint64_t i = rel < 0 ? uint64_t(-rel) : 0;
    while (i < count && rel + int64_t(i) < int64_t(m_totalSamples)) {
        const uint32_t t = static_cast<uint32_t>(rel + int64_t(i));
        if (t >= m_bufferStart && t < uint64_t(m_bufferStart) + m_bufferCount) {
            const uint64_t inBuffer = uint64_t(m_bufferStart) + m_bufferCount - t;
            const uint64_t n = std::min<uint64_t>({inBuffer, count - i, uint64_t(m_totalSamples) - t});
            const short* src = m_buffer.data() + (uint64_t(t - m_bufferStart) << m_outStereo);
            std::memcpy(out + (i << m_outStereo), src, (n << m_outStereo) * sizeof(short));
            i += n;
            continue;
        }
        FillBuffer(t);
        // Stops when the fill did not cover t, which would otherwise loop without end.
        if (m_bufferCount == 0 || t < m_bufferStart || t >= uint64_t(m_bufferStart) + m_bufferCount)
            break;
    }
    // The count reaches the track's end measured from pos, e.g. total 1000, rel 950 and count 100
    // return 50.
    return rel + int64_t(count) <= int64_t(m_totalSamples) ? count : static_cast<uint32_t>(m_totalSamples - rel);
}

void CSoundTrack::FillBuffer(uint32_t pos)
{
    // Reset first, so a fill that returns early leaves nothing to serve.
    m_bufferCount = 0;
    if (m_totalSamples == 0)
        return;
    m_soundInfo.CalcEnvelopStep();
    std::fill(m_buffer.begin(), m_buffer.end(), short(0));
    const uint32_t frames = m_bufferSize >> m_outStereo;
    // Positions in double: single precision loses whole samples on long tracks.
    const uint64_t inPos = static_cast<uint64_t>(double(pos) * m_ratio);
    // The filter reaches half its length back: read that much before inPos
    // too, so a buffer does not start with a fade from silence (a click at
    // every refill).
    m_inputLead = static_cast<uint32_t>(std::min<uint64_t>(inPos, m_blackSize / 2 + 1));
    // The input needed is the output frames times the ratio, plus the filter's span and the lead.
    const uint32_t need = ClampU32(double(frames) * m_ratio) + m_blackSize + m_inputLead;
    std::vector<float> left, right;
    left.reserve(need);
    if (m_outStereo)
        right.reserve(need);
    if (m_decoder) {
        // The MP3 path keeps pos as the buffer's start; the WAV path derives it back from inPos,
        // so after the truncations it can differ from pos.
        m_bufferStart = pos;
        ReadMP3(inPos - m_inputLead, need, left, right);
    } else {
        m_bufferStart = ClampU32(double(inPos) / m_ratio);
        ReadWav(inPos - m_inputLead, need, left, right);
    }
    blackman_filter(left, m_outStereo, 0);
    if (m_outStereo)
        blackman_filter(right, 1, 1);
    m_bufferCount = frames;
}

void CSoundTrack::AddBlock(const short* l, const short* r, uint32_t n, uint32_t p44, double k44,
                           std::vector<float>& left, std::vector<float>& right)
{
    for (uint32_t k = 0; k < n; ++k) {
        // Envelope positions count 44100 Hz samples: k44 is 2 for a 22050 Hz sound, so input
        // sample k sits at p44 + 2k.
        const uint32_t pos44 = ClampU32(p44 + double(k) * k44);
        const short second = m_soundStereo ? r[k] : l[k];
        const short lv = m_soundInfo.GetRealSample(l[k], pos44, 0);
        const short rv = m_soundInfo.GetRealSample(second, pos44, 1);
        if (!m_outStereo) {
            // Stereo input to mono output adds the two channels and clips the sum.
            left.push_back(m_soundStereo ? float(Clamp16(float(lv) + float(rv))) : float(lv));
        } else {
            left.push_back(lv);
            right.push_back(rv);
        }
    }
}

void CSoundTrack::ReadWav(uint64_t inPos, uint32_t need, std::vector<float>& left, std::vector<float>& right)
{
    const uint8_t* data = m_wavData;
    uint32_t dataStart = 0, dataLen = 0;
    if (!kroADPCMUtils::SeekToFirstFrame(data, m_wavDataLen, dataStart, dataLen))
        return;
    const uint8_t sixteen = m_soundObj->m_sampleSize ? 1 : 0;
    // Bytes per input frame are the channels times the sample bytes: 1 for mono 8-bit, up to 4 for
    // stereo 16-bit.
    const uint32_t frameBytes = (1u << m_soundStereo) << sixteen;
    const uint32_t dataFrames = std::min<uint32_t>(dataLen / frameBytes, m_sampleCount);
    if (dataFrames == 0)
        return;
    const double k44 = 44100.0 / m_inRate;
    uint32_t p44 = ClampU32(double(inPos) * k44);
    // Positions past the data wrap around, which plays the loops.
    uint32_t frame = static_cast<uint32_t>(inPos % dataFrames);
    std::vector<short> l(kBlockFrames), r(kBlockFrames);
    uint32_t taken = 0;
    while (taken < need) {
        // Each step stops at the end of the data, at what is still needed, or at kBlockFrames,
        // whichever comes first.
        const uint32_t n = std::min({dataFrames - frame, need - taken, kBlockFrames});
        const uint8_t* p = data + dataStart + uint64_t(frame) * frameBytes;
        for (uint32_t k = 0; k < n; ++k) {
            short v[2];
            for (uint32_t c = 0; c <= m_soundStereo; ++c) {
                if (sixteen) {
                    v[c] = static_cast<short>(p[0] | p[1] << 8);
                    p += 2;
                } else {
                    // 8-bit samples are unsigned: 128 becomes 0 and 255 becomes 32512.
                    v[c] = static_cast<short>(int(*p++) * 256 - 32768);
                }
            }
            l[k] = v[0];
            r[k] = m_soundStereo ? v[1] : v[0];
        }
        AddBlock(l.data(), r.data(), n, p44, k44, left, right);
        // The envelope position keeps rising across loops while frame wraps to 0.
        p44 = ClampU32(p44 + double(n) * k44);
        taken += n;
        frame += n;
        if (frame >= dataFrames)
            frame = 0;
    }
}

void CSoundTrack::ReadMP3(uint64_t inPos, uint32_t need, std::vector<float>& left, std::vector<float>& right)
{
    const double k44 = 44100.0 / m_inRate;
    uint32_t p44 = ClampU32(double(inPos) * k44);
    short l[1152], r[1152];
    uint32_t taken = 0;
    while (taken < need) {
        // Each call returns samples up to the end of the cached frame or of the sound, so the
        // modulo carries the next call into the next loop.
        const uint32_t got = FillMP3SamplesBuffer(static_cast<uint32_t>((inPos + taken) % m_sampleCount), l, r);
        if (got == 0)
            break;  // no frame there: the rest stays silent
        const uint32_t n = std::min(got, need - taken);
        AddBlock(l, r, n, p44, k44, left, right);
        p44 = ClampU32(p44 + double(n) * k44);
        taken += n;
    }
}

uint32_t CSoundTrack::FillMP3SamplesBuffer(uint32_t inPos, short* left, short* right)
{
    if (!m_decoder || m_sampleCount == 0 || m_decoder->SamplesPerFrame() == 0)
        return 0;
    const uint32_t p = inPos % m_sampleCount;
    // The decoder delay is skipped: output sample p is decoded sample p + kDecoderDelay.
    const uint64_t raw = uint64_t(p) + kroMP3Utils::kDecoderDelay;
    if (!(raw >= m_cacheStart && raw < uint64_t(m_cacheStart) + m_cacheCount)) {
        const uint32_t spf = m_decoder->SamplesPerFrame();
        // A miss decodes the one frame that holds raw; a frame past the last gives no samples.
        const uint64_t frame = raw / spf;
        if (frame >= m_decoder->FrameCount())
            return 0;
        const uint32_t got = m_decoder->DecodeFrame(static_cast<uint32_t>(frame), m_cacheLeft, m_cacheRight);
        // A frame that does not decode plays as silence and keeps the rest in place.
        std::fill(m_cacheLeft + got, m_cacheLeft + spf, short(0));
        std::fill(m_cacheRight + got, m_cacheRight + spf, short(0));
        m_cacheStart = static_cast<uint32_t>(frame * spf);
        m_cacheCount = spf;
    }
    const uint32_t from = static_cast<uint32_t>(raw - m_cacheStart);
    // Copies up to the end of the cached frame, but never past the sound's last sample, so a loop
    // restarts at 0.
    const uint32_t n = std::min<uint32_t>(m_cacheCount - from, m_sampleCount - p);
    std::memcpy(left, m_cacheLeft + from, n * sizeof(short));
    std::memcpy(right, m_cacheRight + from, n * sizeof(short));
    return n;
}

void CSoundTrack::blackman_filter(const std::vector<float>& in, int outShift, int channel)
{
    if (m_blackfilt.empty())
        return;
    const uint32_t frames = m_bufferSize >> outShift;
    const int L = m_filterLength;
    const int64_t size = static_cast<int64_t>(in.size());
    for (uint32_t i = 0; i < frames; ++i) {
        // Output sample i sits at input position ratio * i, and k is its whole part.
        const float x = m_ratio * static_cast<float>(i);
        const double k = std::floor(x);
        // With an odd length the taps centre half a sample off, so offset falls in -0.5..0.5 and
        // picks the nearest of 2 * bpc + 1 phases.
        const double offset = double(x) - (k + (L % 2) * 0.5);
        // An almost-integer ratio can reach past the last phase: keep inside.
        const int64_t j = std::clamp<int64_t>(static_cast<int64_t>(std::floor(2 * offset * m_bpc + m_bpc + 0.5)), 0,
                                              2 * int64_t(m_bpc));
        // The taps are centred on k and shifted by the lead read before inPos; taps outside the
        // input add nothing.
        const int64_t first = static_cast<int64_t>(k) - L / 2 + m_inputLead;
        const std::vector<float>& phase = m_blackfilt[j];
        float sum = 0;
        for (int t = 0; t <= L; ++t) {
            const int64_t n = first + t;
            if (n >= 0 && n < size)
                sum += in[n] * phase[t];
        }
        // channel picks the slot within an interleaved stereo frame.
        m_buffer[(uint64_t(i) << outShift) + channel] = Clamp16(sum);
    }
}

void CSoundTrack::my_filter(const std::vector<float>& in, int outShift, int channel)
{
    const uint32_t frames = m_bufferSize >> outShift;
    auto at = [&in, lead = m_inputLead](uint64_t n) { return n + lead < in.size() ? in[n + lead] : 0.0f; };
    auto put = [&](uint32_t i, float v) { m_buffer[(uint64_t(i) << outShift) + channel] = Clamp16(v); };
    // Equal rates copy the input. A whole-number upsampling repeats each input sample m times, and
    // a whole-number downsampling averages m input samples. Any other ratio uses the Blackman
    // filter.
    if (m_inRate == m_outRate) {
        for (uint32_t i = 0; i < frames; ++i)
            put(i, at(i));
    } else if (m_inRate != 0 && m_outRate % m_inRate == 0) {
        const uint32_t m = m_outRate / m_inRate;
        for (uint32_t i = 0; i < frames; ++i)
            put(i, at(i / m));
    } else if (m_outRate != 0 && m_inRate % m_outRate == 0) {
        const uint32_t m = m_inRate / m_outRate;
        for (uint32_t i = 0; i < frames; ++i) {
            float sum = 0;
            for (uint32_t q = 0; q < m; ++q)
                sum += at(uint64_t(i) * m + q);
            put(i, sum / m);
        }
    } else {
        blackman_filter(in, outShift, channel);
    }
}
