#include "VAVIza/CSWFLib/kroMP3Decoder.h"

#include <lame/lame.h>

#include <algorithm>
#include <cstring>

#include "VAVIza/CSWFLib/kroMP3Utils.h"

namespace {

// Layer III main data may start up to 511 bytes before its frame: restart
// that many bytes early (and at least one frame) so the target decodes.
constexpr uint32_t kPrerollBytes = 1024;
constexpr uint32_t kMaxPrerollFrames = 32;

}  // namespace

kroMP3Decoder::kroMP3Decoder(const uint8_t* data, uint32_t len) : m_data(data)
{
    uint64_t pos = 0;
    SMP3FrameHeader h;
    uint32_t rate = 0, spf = 0, length = 0;
    uint16_t kbps = 0;
    while (data && pos + 4 <= len && kroMP3Utils::CheckMP3Frame(data + pos, h, rate, spf, length, kbps)) {
        if (m_offsets.empty()) {
            m_samplesPerFrame = spf;
            m_sampleRate = rate;
            m_channelMode = h.channelMode;
        } else if (spf != m_samplesPerFrame || rate != m_sampleRate) {
            break;
        }
        if (pos + 4 + length > len)
            break;
        m_offsets.push_back(static_cast<uint32_t>(pos));
        m_lengths.push_back(static_cast<uint16_t>(length + 4));
        pos += 4 + length;
    }
    m_hip = hip_decode_init();
}

kroMP3Decoder::~kroMP3Decoder()
{
    if (m_hip)
        hip_decode_exit(m_hip);
}

void kroMP3Decoder::Restart()
{
    if (m_hip)
        hip_decode_exit(m_hip);
    m_hip = hip_decode_init();
}

uint32_t kroMP3Decoder::Hand(int k, const short* l, const short* r, short* left, short* right) const
{
    if (k <= 0)
        return 0;
    const uint32_t n = std::min<uint32_t>(static_cast<uint32_t>(k), kMaxFrameSamples);
    if (left)
        std::memcpy(left, l, n * sizeof(short));
    if (right)
        std::memcpy(right, Channels() == 2 ? r : l, n * sizeof(short));
    return n;
}

uint32_t kroMP3Decoder::Feed(uint32_t index, short* left, short* right)
{
    if (!m_hip)
        return 0;
    // Large enough for any one frame the decoder hands back.
    short l[4 * kMaxFrameSamples], r[4 * kMaxFrameSamples];
    unsigned char* bytes = const_cast<unsigned char*>(m_data + m_offsets[index]);
    int k = hip_decode1(m_hip, bytes, m_lengths[index], l, r);
    // The call that parses the first header decodes nothing yet.
    if (k == 0)
        k = hip_decode1(m_hip, bytes, 0, l, r);
    return Hand(k, l, r, left, right);
}

uint32_t kroMP3Decoder::DecodeFrame(uint32_t index, short* left, short* right)
{
    if (index >= m_offsets.size())
        return 0;
    if (index != m_next) {
        Restart();
        uint32_t first = index;
        uint32_t bytes = 0;
        while (first > 0 && index - first < kMaxPrerollFrames && bytes < kPrerollBytes) {
            --first;
            bytes += m_lengths[first];
        }
        for (uint32_t f = first; f < index; ++f)
            Feed(f, nullptr, nullptr);
    }
    m_next = index + 1;
    return Feed(index, left, right);
}

uint32_t kroMP3Decoder::Flush(short* left, short* right)
{
    if (!m_hip || m_next == 0)
        return 0;
    short l[4 * kMaxFrameSamples], r[4 * kMaxFrameSamples];
    unsigned char none = 0;
    const int k = hip_decode1(m_hip, &none, 0, l, r);
    return Hand(k, l, r, left, right);
}
