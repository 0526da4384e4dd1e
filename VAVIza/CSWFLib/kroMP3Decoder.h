// Frame-exact decoding of an MP3 stream held in memory. Frames are fed to the
// decoder one at a time, so every decoded sample has a known position: frame
// i holds raw samples i * samplesPerFrame on. A frame that does not decode
// (a bit reservoir missing after a jump, damaged data) yields no samples
// instead of shifting the ones after it. One decoder handle per object, so
// any number of streams can be decoded side by side.
#pragma once

#include <cstdint>
#include <vector>

struct hip_global_struct;

class kroMP3Decoder {
public:
    static constexpr uint32_t kMaxFrameSamples = 1152;

    // `data` starts at the first frame (see kroMP3Utils::SeekToFirstFrame) and
    // must outlive the decoder. The frames are the run of valid complete
    // frames with the first frame's rate and frame size.
    kroMP3Decoder(const uint8_t* data, uint32_t len);
    ~kroMP3Decoder();
    kroMP3Decoder(const kroMP3Decoder&) = delete;
    kroMP3Decoder& operator=(const kroMP3Decoder&) = delete;

    uint32_t FrameCount() const { return static_cast<uint32_t>(m_offsets.size()); }
    uint32_t SamplesPerFrame() const { return m_samplesPerFrame; }
    uint32_t SampleRate() const { return m_sampleRate; }
    // 1 for mono frames, else 2.
    uint32_t Channels() const { return m_channelMode == 3 ? 1 : 2; }
    // Header channel mode: 0 stereo, 1 joint stereo, 2 dual channel, 3 mono.
    uint8_t ChannelMode() const { return m_channelMode; }

    // Decodes frame `index` into left and right (kMaxFrameSamples each; right
    // is filled with left for mono). Going on from the last frame decoded
    // continues the stream; any other frame restarts the decoder a few frames
    // earlier to fill the bit reservoir. Answers the samples decoded: 0 when
    // the frame does not decode or does not exist.
    uint32_t DecodeFrame(uint32_t index, short* left, short* right);
    // Samples the decoder still holds after the last frame (0 when none:
    // every frame comes back from its own DecodeFrame).
    uint32_t Flush(short* left, short* right);

    // How many messages the decoding library gave on this thread so far
    // (each went to the run log): a rise tells that a file is damaged.
    static uint64_t Complaints();

private:
    uint32_t Feed(uint32_t index, short* left, short* right);
    // Gives the decoder the bytes of frame `index`, or none when they went in
    // ahead; it decodes at most one frame per call.
    int Put(uint32_t index, short* l, short* r, bool& parsed);
    // Calls a fresh decoder until frame `index` comes out (k and parsed: the
    // result of the first call).
    int Start(uint32_t index, int k, bool parsed, short* l, short* r);
    // Copies the k samples the decoder gave (at most one frame's) out.
    uint32_t Hand(int k, const short* l, const short* r, short* left, short* right) const;
    // A fresh decoder that takes frames from `first` on.
    void Restart(uint32_t first);

    const uint8_t* m_data;
    std::vector<uint32_t> m_offsets;
    std::vector<uint16_t> m_lengths;
    uint32_t m_samplesPerFrame = 0;
    uint32_t m_sampleRate = 0;
    uint8_t m_channelMode = 0;
    hip_global_struct* m_hip = nullptr;
    uint32_t m_next = 0;       // frame the decoder continues with
    uint32_t m_fed = 0;        // frame whose bytes go in next
    uint32_t m_syncFrame = 0;  // first frame in hand while the decoder starts
    uint32_t m_syncBytes = 0;  // bytes in hand from m_syncFrame on
    bool m_started = false;    // the decoder has taken its first header
};
