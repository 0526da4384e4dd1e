/*
 * Mixes placed sounds into one MP3 stream. init sets the output rate, the frame clock and a LAME
 * encoder, and AddSoundTrack and RemoveSoundTrack keep the list of CSoundTrack objects. Each
 * GetNextStreamBlock call advances the clock by one movie frame, mixes every track at the stream's
 * sample position, encodes the mix and wraps it in a SoundStreamBlock. init must run before any
 * block is asked for; calling it again resets the clock and the track ids but keeps the encoder
 * and the tracks.
 */
#include "VAVIza/CSWFLib/MixedMP3StreamSound.h"

#include <lame/lame.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstring>

#include "SWFBase/SWFSDK/FDTSounds.h"
#include "VAVIza/CSWFLib/SoundTrack.h"
#include "VAVIza/CSWFLib/kroMP3Utils.h"

namespace {

// Drops every encoder message.
void Quiet(const char*, va_list) {}

}  // namespace

CMixedMP3StreamSound::CMixedMP3StreamSound() = default;

CMixedMP3StreamSound::~CMixedMP3StreamSound()
{
    if (m_lame) lame_close(m_lame);
}

int CMixedMP3StreamSound::init(float frameRate, int stereo, int rateCode, int bitRate)
{
    // The rate table has no MP3 rate for the other codes; a frame rate of 0
    // (a movie header can hold it) would divide by zero.
    if (rateCode < 1 || rateCode > 3 || !(frameRate > 0) || !std::isfinite(frameRate)) return -1;
    // Rate code 3 reads index 0 of the table's first row and code 1 reads index 2.
    const uint32_t rate = MP3SampleRate[0][3 - rateCode];
    // Output samples per movie frame, e.g. 44100 / 12 = 3675; the value must fit the 16-bit field.
    const float r = static_cast<float>(rate) / frameRate;
    if (!(r < 65536.0f)) return -1;
    m_stereo = stereo ? 1 : 0;
    m_sampleRate = rate;
    m_bitRate = static_cast<uint32_t>(bitRate);
    // A Layer III frame holds 1152 samples at 44100 Hz and 576 at the two lower rates, so 3675 /
    // 1152 gives 3.19 frames per movie frame.
    m_frameSamples = rateCode == 3 ? 1152 : 576;
    m_samplesPerMovieFrame = static_cast<uint16_t>(r);
    m_framesPerMovieFrame = r / static_cast<float>(m_frameSamples);
    m_fraction = 0;
    m_framesDone = 0;
    m_seekSamples = 1104;
    m_nextTrackId = 0;
    if (!m_lame) m_lame = lame_init();
    if (!m_lame) return -1;
    // The encoder reports on stderr otherwise; a command's output is ours.
    lame_set_errorf(m_lame, Quiet);
    lame_set_debugf(m_lame, Quiet);
    lame_set_msgf(m_lame, Quiet);
    lame_set_in_samplerate(m_lame, static_cast<int>(m_sampleRate));
    lame_set_out_samplerate(m_lame, static_cast<int>(m_sampleRate));
    lame_set_mode(m_lame, m_stereo ? STEREO : MONO);
    lame_set_brate(m_lame, bitRate);
    return lame_init_params(m_lame) < 0 ? -1 : 0;
}

std::unique_ptr<FDTSoundStreamHead2> CMixedMP3StreamSound::GetStreamHead() const
{
    // Finds the rate code from the sample rate; when no rate matches, as before init, code 1 is
    // used.
    unsigned char code = 1;
    for (int i = 0; i < 3; ++i)
        if (MP3SampleRate[0][i] == m_sampleRate) {
            code = static_cast<unsigned char>(3 - i);
            break;
        }
    // E.g. 44100 Hz stereo gives 3 << 2 | 2 | 1 = 15.
    const auto playback = static_cast<unsigned char>((code << 2) | 2 | m_stereo);
    return std::make_unique<FDTSoundStreamHead2>(playback, 2, 1, static_cast<unsigned char>(m_stereo),
                                                 m_samplesPerMovieFrame, code);
}

uint32_t CMixedMP3StreamSound::AddSoundTrack(kroSoundInstance* instance, uint32_t startFrame)
{
    const uint32_t id = m_nextTrackId++;
    // The track starts at the first output sample of its movie frame, e.g. frame 4 at 3675 samples
    // per frame starts at 14700; quality 1 selects CSoundTrack's longer filter.
    m_tracks.push_back({id, std::make_unique<CSoundTrack>(id, instance, m_samplesPerMovieFrame * startFrame,
                                                          m_sampleRate, static_cast<uint8_t>(m_stereo), 115200, 1)});
    return id;
}

void CMixedMP3StreamSound::RemoveSoundTrack(uint32_t id)
{
    auto it = std::find_if(m_tracks.begin(), m_tracks.end(), [id](const Track& t) { return t.id == id; });
    if (it != m_tracks.end()) m_tracks.erase(it);
}

std::unique_ptr<FDTSoundStreamBlock> CMixedMP3StreamSound::GetNextStreamBlock(bool last)
{
    // Whole MP3 frames for this movie frame, with the remainder carried forward: at 3.19 the
    // blocks get five blocks of 3 frames and then a block of 4. The clock moves before the empty
    // check, so movie frames without tracks still pass.
    const float x = m_framesPerMovieFrame + m_fraction;
    const float k = std::floor(x);
    m_fraction = x - k;
    const uint32_t frames = static_cast<uint32_t>(k);
    const uint32_t first = m_framesDone;
    m_framesDone += frames;
    // This block carries the seek value left by the previous block; the next value is frameSamples
    // times the new fraction, about 1152 * 0.19 = 219.
    const uint16_t seek = m_seekSamples;
    m_seekSamples = static_cast<uint16_t>(static_cast<int>(static_cast<float>(m_frameSamples) * m_fraction));
    if (m_tracks.empty() || !m_lame) return nullptr;

    const uint32_t samples = m_frameSamples * frames;
    const uint32_t channels = m_stereo ? 2 : 1;
    std::vector<short> mix(static_cast<size_t>(samples) * channels);
    std::vector<int32_t> sum(mix.size());
    // Each track fills a zeroed buffer from sample first * frameSamples. The sums are 32-bit so
    // that several loud tracks do not wrap before clipping.
    for (const Track& t : m_tracks) {
        std::fill(mix.begin(), mix.end(), 0);
        const uint32_t n = std::min(t.track->GetSamples(mix.data(), first * m_frameSamples, samples), samples);
        for (size_t i = 0; i < static_cast<size_t>(n) * channels; ++i) sum[i] += mix[i];
    }
    std::vector<short> left(samples), right(samples);
    for (uint32_t i = 0; i < samples; ++i) {
        auto clip = [](int32_t v) { return static_cast<short>(std::clamp(v, -32768, 32767)); };
        left[i] = clip(sum[static_cast<size_t>(i) * channels]);
        // For mono, the same samples go to both encoder inputs.
        right[i] = m_stereo ? clip(sum[static_cast<size_t>(i) * 2 + 1]) : left[i];
    }

    std::vector<uint8_t> data(4);
    const uint16_t count = static_cast<uint16_t>(samples);
    data[0] = static_cast<uint8_t>(count & 0xFF);
    data[1] = static_cast<uint8_t>(count >> 8);
    data[2] = static_cast<uint8_t>(seek & 0xFF);
    data[3] = static_cast<uint8_t>(seek >> 8);
    // 1.25 times the samples plus 7200 bytes, the bound LAME gives for the output of one encode
    // call.
    std::vector<unsigned char> mp3(static_cast<size_t>(samples) * 5 / 4 + 7200);
    const int size = static_cast<int>(mp3.size());
    int r = samples ? lame_encode_buffer(m_lame, left.data(), right.data(), static_cast<int>(samples), mp3.data(), size)
                    : 0;
    if (r > 0) {
        int skip = 0;
        while (skip < r && mp3[static_cast<size_t>(skip)] == 0) ++skip;
        data.insert(data.end(), mp3.begin() + skip, mp3.begin() + r);
    }
    // Completing the frames without padding lets the next block go on the
    // same stream; only the last block ends it.
    r = last ? lame_encode_flush(m_lame, mp3.data(), size) : lame_encode_flush_nogap(m_lame, mp3.data(), size);
    // The flush overwrote the start of mp3, which is why the encoded bytes had to be copied into
    // data first.
    if (r > 0) data.insert(data.end(), mp3.begin(), mp3.begin() + r);

    // The block is built from a heap copy of the 4-byte header and the MP3 bytes.
    auto* bytes = new unsigned char[data.size()];
    std::memcpy(bytes, data.data(), data.size());
    return std::make_unique<FDTSoundStreamBlock>(static_cast<unsigned long>(data.size()), bytes);
}
