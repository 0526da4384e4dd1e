#include "VAVIza/CSWFLib/kroMP3Decoder.h"

#include <lame/lame.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "KMCommon/common/LogWriter.h"
#include "VAVIza/CSWFLib/kroMP3Utils.h"

namespace {

thread_local uint64_t t_complaints = 0;

// The decoding library's own messages go to the run log, never to the
// terminal: the command says in its own words what became of the file.
void Log(const char* format, va_list ap)
{
    char text[512];
    const int n = std::vsnprintf(text, sizeof text, format, ap);
    if (n <= 0)
        return;
    std::string line(text, std::min<size_t>(static_cast<size_t>(n), sizeof text - 1));
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    CLogWriter::Instance()->WriteLog("MP3 decoder: " + line);
}

// Errors and warnings count as complaints; debugging notes only go to the log.
void Complain(const char* format, va_list ap)
{
    ++t_complaints;
    Log(format, ap);
}

hip_t QuietDecoder()
{
    hip_t hip = hip_decode_init();
    if (hip) {
        hip_set_errorf(hip, Complain);
        hip_set_msgf(hip, Complain);
        hip_set_debugf(hip, Log);
    }
    return hip;
}

// Layer III main data may start up to 511 bytes before its frame: restart
// that many bytes early (and at least one frame) so the target decodes.
constexpr uint32_t kPrerollBytes = 1024;
constexpr uint32_t kMaxPrerollFrames = 32;
// A fresh decoder looks at its first header (is it a VBR tag frame?) only
// with this many bytes in hand from the header on.
constexpr uint32_t kSyncBytes = 194;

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
    m_hip = QuietDecoder();
}

uint64_t kroMP3Decoder::Complaints()
{
    return t_complaints;
}

kroMP3Decoder::~kroMP3Decoder()
{
    if (m_hip)
        hip_decode_exit(m_hip);
}

void kroMP3Decoder::Restart(uint32_t first)
{
    if (m_hip)
        hip_decode_exit(m_hip);
    m_hip = QuietDecoder();
    m_fed = m_syncFrame = first;
    m_syncBytes = 0;
    m_started = false;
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

int kroMP3Decoder::Put(uint32_t index, short* l, short* r, bool& parsed)
{
    mp3data_struct info{};
    unsigned char none = 0;
    unsigned char* bytes = &none;
    uint32_t len = 0;
    if (index >= m_fed) {
        bytes = const_cast<unsigned char*>(m_data + m_offsets[index]);
        len = m_lengths[index];
        m_fed = index + 1;
        m_syncBytes += len;
    }
    const int k = hip_decode1_headers(m_hip, bytes, len, l, r, &info);
    parsed = info.header_parsed != 0;
    return k;
}

int kroMP3Decoder::Start(uint32_t index, int k, bool parsed, short* l, short* r)
{
    // Until the decoder takes its first header, small frames go in ahead (it
    // decodes them later from the bytes it keeps).
    while (k == 0 && !parsed) {
        if (m_syncBytes >= kSyncBytes) {
            // Bytes enough and no header taken: the decoder dropped the frame
            // it looked at as a VBR tag frame and starts over with the next.
            m_syncBytes -= m_lengths[m_syncFrame];
            if (m_syncFrame++ == index)
                return 0;
        }
        if (m_syncBytes >= kSyncBytes)
            k = Put(index, l, r, parsed);
        else if (m_fed < m_offsets.size())
            k = Put(m_fed, l, r, parsed);
        else
            return 0;
    }
    m_started = true;
    // The call that parses the first header decodes nothing yet.
    if (k == 0)
        k = Put(index, l, r, parsed);
    return k;
}

uint32_t kroMP3Decoder::Feed(uint32_t index, short* left, short* right)
{
    if (!m_hip)
        return 0;
    // Large enough for any one frame the decoder hands back.
    short l[4 * kMaxFrameSamples], r[4 * kMaxFrameSamples];
    bool parsed = false;
    int k = Put(index, l, r, parsed);
    if (!m_started)
        k = Start(index, k, parsed, l, r);
    return Hand(k, l, r, left, right);
}

uint32_t kroMP3Decoder::DecodeFrame(uint32_t index, short* left, short* right)
{
    if (index >= m_offsets.size())
        return 0;
    if (index != m_next) {
        uint32_t first = index;
        uint32_t bytes = 0;
        while (first > 0 && index - first < kMaxPrerollFrames && bytes < kPrerollBytes) {
            --first;
            bytes += m_lengths[first];
        }
        Restart(first);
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
