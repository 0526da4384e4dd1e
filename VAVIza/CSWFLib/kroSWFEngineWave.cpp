// Waveforms of the stream sounds that play at one frame of a timeline.
#include <algorithm>
#include <cmath>

#include "VAVIza/CSWFLib/SoundTrack.h"
#include "VAVIza/CSWFLib/kroMovieClip.h"
#include "VAVIza/CSWFLib/kroSWFMovieEngine.h"
#include "VAVIza/CSWFLib/kroSound.h"
#include "VAVIza/CSWFLib/kroSoundInfo.h"
#include "VAVIza/CSWFLib/kroVideo.h"

namespace {

// Values a movie frame at this rate; 0 for a frame rate that is not positive
// (a movie header can hold 0) or one that would ask for more than a stream
// head counts.
uint32_t PerFrame(float rate, float frameRate)
{
    // The negated test also turns away NaN, and isfinite turns away infinity.
    if (!(frameRate > 0) || !std::isfinite(frameRate)) return 0;
    const float n = rate / frameRate;
    // The count truncates: 5512 per second at 24 frames per second is 229.67, so 229.
    return n < 65536.0f ? static_cast<uint32_t>(n) : 0;
}

bool IsStream(const kroSoundInstance* s)
{
    // Only stream-type instances that hold a sound object count; event sounds and empty instances
    // are passed over.
    return s && s->m_soundType == kroSoundInstance::soundStream && s->m_soundObj;
}

}  // namespace

bool kroSWFMovieEngine::GetPreviewWaveSound(float frameRate, kroMovieClip* clip, int frame, std::vector<uint8_t>& out,
                                            uint32_t outRate, uint8_t stereo)
{
    // n is how many output samples per channel one movie frame covers. For example, 44100 at 12
    // frames per second gives 3675.
    const uint32_t n = PerFrame(static_cast<float>(outRate), frameRate);
    // The frame must fit the unsigned short that GetFrameClip takes.
    if (!clip || n == 0 || frame < 0 || frame > 0xFFFF) return false;
    const uint32_t channels = stereo ? 2 : 1;
    // Interleaved samples from every instance add up in 32 bits, so several full-scale 16-bit
    // sources do not wrap.
    std::vector<int32_t> sum(static_cast<size_t>(n) * channels);
    std::vector<short> buffer(sum.size());
    // Positions in 64 bits: n times a frame number passes 16 bits.
    const uint64_t pos = static_cast<uint64_t>(n) * static_cast<uint32_t>(frame);
    bool delivered = false;
    // Renders n samples of one instance for this frame. The instance's sound is taken to begin at
    // the start frame of its span.
    auto play = [&](kroSoundInstance* instance, uint32_t start) {
        const uint64_t startPos = static_cast<uint64_t>(start) * n;
        // CSoundTrack takes 32-bit positions, so an instance whose positions pass that range is
        // left out.
        if (pos > UINT32_MAX || startPos > UINT32_MAX) return;
        CSoundTrack track(0, instance, static_cast<uint32_t>(startPos), outRate, stereo, 11520, 9);
        // Clearing drops leftovers from the instance rendered before.
        std::fill(buffer.begin(), buffer.end(), 0);
        // The count is capped at n so the summing loop stays inside buffer and sum.
        const uint32_t got = std::min(track.GetSamples(buffer.data(), static_cast<uint32_t>(pos), n), n);
        for (size_t i = 0; i < static_cast<size_t>(got) * channels; ++i) sum[i] += buffer[i];
        delivered = delivered || got > 0;
    };
    for (const auto& layer : clip->m_layerList) {
        kroFrameClip* fc = layer->GetFrameClip(static_cast<unsigned short>(frame));
        if (!fc) continue;
        if (IsStream(fc->m_sound.get())) play(fc->m_sound.get(), fc->m_start);
        for (const auto& key : fc->m_keys) {
            // A video key adds its own soundtrack, placed from the same span start as a stream
            // sound.
            auto* video = key->m_obj && key->m_obj->m_objType == kroTypeVideo ? dynamic_cast<kroVideo*>(key->m_obj)
                                                                             : nullptr;
            if (video && video->m_soundInstance && video->m_soundInstance->m_soundObj)
                play(video->m_soundInstance.get(), fc->m_start);
        }
    }
    // With no samples from any instance, out is left as it was.
    if (!delivered) return false;
    out.assign(sum.size(), 128);
    for (size_t i = 0; i < sum.size(); ++i)
        out[i] = sum[i] >= 32768 ? 255 : sum[i] <= -32769 ? 0 : static_cast<uint8_t>((sum[i] >> 8) + 128);
    return true;
}

// Gives the same kind of result from each sound's stored 5K waveform, one byte per sample, without
// decoding. Only stream sounds on the spans count, not video sound.
bool Get5KPreviewWaveSound(float frameRate, kroMovieClip* clip, int frame, std::vector<uint8_t>& out)
{
    const uint32_t size = PerFrame(5512.0f, frameRate);
    if (!clip || size == 0 || frame < 0 || frame > 0xFFFF) return false;
    std::vector<int32_t> sum(size);
    bool taken = false;
    for (const auto& layer : clip->m_layerList) {
        kroFrameClip* fc = layer->GetFrameClip(static_cast<unsigned short>(frame));
        if (!fc || !IsStream(fc->m_sound.get())) continue;
        const kroSoundInstance* instance = fc->m_sound.get();
        kroSound* sound = instance->m_soundObj;
        uint32_t length = sound->Get5KWaveDataLen();
        // The waveform is built on first use and its length read again.
        if (length == 0) {
            sound->Create5KWaveData();
            length = sound->Get5KWaveDataLen();
        }
        const uint8_t* wave = sound->Get5KWaveData();
        if (!wave || length == 0) continue;
        // rel is the number of frames since the span began; each frame takes size bytes per
        // channel.
        const uint64_t rel = static_cast<uint32_t>(frame) - fc->m_start;
        const uint64_t loops = instance->m_hasLoops ? instance->m_loopCount : 0;
        for (uint32_t i = 0; i < size; ++i) {
            // Mono sample i of frame rel sits at i + size·rel. Stereo data takes every second byte
            // from 2·size·rel, so size 229, rel 3, i 1 gives 1376.
            const uint64_t index = sound->m_stereo ? i * 2ull + 2ull * size * rel : i + static_cast<uint64_t>(size) * rel;
            uint8_t byte = 0;
            // Past the first pass the index wraps while it lies within loops passes. Without
            // loops, or past the last pass, the sample adds nothing and does not count as taken.
            if (index < length)
                byte = wave[index];
            else if (index < loops * length)
                byte = wave[index % length];
            else
                continue;
            sum[i] += byte - 128;
            taken = true;
        }
    }
    if (!taken) return false;
    out.resize(size);
    // Each sum is moved back up by 128 and clamped to 0..255.
    for (uint32_t i = 0; i < size; ++i) out[i] = static_cast<uint8_t>(std::clamp(sum[i] + 128, 0, 255));
    return true;
}
