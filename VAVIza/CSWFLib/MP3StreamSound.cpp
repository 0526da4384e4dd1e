/*
 * Turns an MP3 file or buffer into SWF sound tags: a stream head, stream blocks paced to the movie
 * frame rate, a define-sound tag holding every frame, and a start-sound tag with a loop count and
 * a pan or fade envelope. init scans the frames once and records the first frame offset, frame
 * count, sample count and rate. It also derives how many MP3 frames belong to each movie frame.
 * GetNextStreamBlock then consumes frames from m_readPos, going back to m_firstFrame while
 * m_loopCount allows, and GetDefineSound rewinds and takes every frame. Clear resets this shared
 * state, and each init begins with it.
 */
#include "VAVIza/CSWFLib/MP3StreamSound.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "SWFBase/SWFSDK/FCT.h"
#include "SWFBase/SWFSDK/FDTSounds.h"
#include "VAVIza/CSWFLib/kroMP3Utils.h"
#include "VAVIza/CSWFLib/kroSoundInfo.h"

// The base class decodes nothing; both init forms ignore their arguments and only reset state.
bool CSWFStreamSound::init(const char*, int, int, int, int)
{
    Clear();
    return true;
}

bool CSWFStreamSound::init(const uint8_t*, unsigned long, int, int, int, int)
{
    Clear();
    return true;
}

void CSWFStreamSound::Clear()
{
    m_data.clear();
    m_readPos = 0;
    m_firstFrame = 0;
    m_soundTime = 0;
    m_sampleCount = 0;
    // One loop means play once; SetLoopCount ignores zero and negative counts.
    m_loopCount = 1;
    m_blockCount = 0;
}

void CSWFStreamSound::SetLoopCount(int n)
{
    if (n > 0) m_loopCount = n;
}

std::unique_ptr<FDTSoundStreamHead2> CSWFStreamSound::GetStreamHead() const
{
    return std::make_unique<FDTSoundStreamHead2>(m_playback, m_streamFormat, m_streamSize, m_streamStereo,
                                                 m_streamSampleCount, m_streamRate);
}

std::unique_ptr<FCTStartSound> CSWFStreamSound::GetStartSound(unsigned short soundId) const
{
    // Effects past fade-out get a start-sound tag with no sound info at all.
    if (m_effect > kroSoundInfo::kEffectFadeOut) return std::make_unique<FCTStartSound>(soundId, nullptr);
    const uint64_t S = m_sampleCount;
    const int32_t L = m_loopCount;
    struct Point {
        uint64_t pos;
        uint16_t left, right;
    };
    // Positions are in samples of the whole sound (S) and levels run from 0 to 32768 per channel.
    // For S = 1000 a fade-in rises from silence at 0 to full at 250, and a fade-out holds full at
    // 750 and reaches silence at 1000.
    constexpr uint16_t F = 32768;
    std::vector<Point> points;
    switch (m_effect) {
    case kroSoundInfo::kEffectLeft: points = {{0, F, 0}}; break;
    case kroSoundInfo::kEffectRight: points = {{0, 0, F}}; break;
    case kroSoundInfo::kEffectFadeLeftToRight: points = {{0, F, 0}, {S, 0, F}}; break;
    case kroSoundInfo::kEffectFadeRightToLeft: points = {{0, 0, F}, {S, F, 0}}; break;
    case kroSoundInfo::kEffectFadeIn: points = {{0, 0, 0}, {S / 4, F, F}}; break;
    case kroSoundInfo::kEffectFadeOut: points = {{3 * S / 4, F, F}, {S, 0, 0}}; break;
    // Any other effect at or below fade-out gets no points, so no envelope is passed.
    default: break;
    }
    auto env = [](const Point& p) {
        // Positions beyond 32 bits are clamped to UINT32_MAX.
        return new FSndEnv(static_cast<unsigned long>(std::min<uint64_t>(p.pos, UINT32_MAX)), p.left, p.right);
    };
    // The first point goes to the constructor and the rest are added after it. The value taken
    // from L is L - 1 when L is above 1 and 0 otherwise, so 3 gives 2.
    auto* info = new FSoundInfo(1, points.empty() ? 0 : 1, L > 1 ? 1 : 0, 0, 0, 0, 0,
                                static_cast<unsigned short>(L > 1 ? L - 1 : 0), static_cast<unsigned char>(points.size()),
                                points.empty() ? nullptr : env(points[0]));
    for (size_t i = 1; i < points.size(); ++i) info->AddEnv(env(points[i]));
    return std::make_unique<FCTStartSound>(soundId, info);
}

CMP3StreamSound::CMP3StreamSound(const uint8_t* data, unsigned long len, float frameRate)
{
    // The last three arguments are passed as 4, 2, 2; the buffer form of init ignores them.
    init(data, len, frameRate, 4, 2, 2);
}

CMP3StreamSound::CMP3StreamSound(const char* path, float frameRate) { init(path, frameRate, 4, 2, 2); }

void CMP3StreamSound::Clear()
{
    CSWFStreamSound::Clear();
    m_frameCount = 0;
    m_framesDone = 0;
    m_seekSamples = 0;
    m_framesPerMovieFrame = 0;
    m_fraction = 0;
}

bool CMP3StreamSound::init(const char* path, float frameRate, int a, int b, int c)
{
    Clear();
    if (!path || !*path) return false;
    FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    std::vector<uint8_t> bytes;
    bool ok = std::fseek(f, 0, SEEK_END) == 0;
    const long size = ok ? std::ftell(f) : -1;
    // An empty file, one over kMaxFileSize or a failed seek stops before any read.
    ok = ok && size > 0 && static_cast<unsigned long>(size) <= kMaxFileSize && std::fseek(f, 0, SEEK_SET) == 0;
    if (ok) {
        bytes.resize(static_cast<size_t>(size));
        ok = std::fread(bytes.data(), 1, bytes.size(), f) == bytes.size();
    }
    std::fclose(f);
    return ok && init(bytes.data(), static_cast<unsigned long>(bytes.size()), frameRate, a, b, c);
}

bool CMP3StreamSound::init(const uint8_t* data, unsigned long len, float frameRate, int, int, int)
{
    Clear();
    if (!data || len < 10 || len > UINT32_MAX || !(frameRate > 0) || !std::isfinite(frameRate)) return false;
    // Scanning starts after any ID3 tag and skips zero padding, so the first frame is the first
    // non-zero byte.
    uint64_t pos = kroMP3Utils::CalcID3TagSize(data);
    while (pos < len && data[pos] == 0) ++pos;
    if (pos >= len) return false;
    const auto first = static_cast<uint32_t>(pos);
    uint32_t frames = 0, rate = 0, spf = 0;
    uint64_t samples = 0;
    uint8_t channelMode = 0;
    // Frames are counted while a 4-byte header still fits, and the first invalid header ends the
    // scan.
    while (pos + 4 < len) {
        SMP3FrameHeader h;
        uint32_t r = 0, s = 0, frameLength = 0;
        uint16_t bitRate = 0;
        if (!kroMP3Utils::CheckMP3Frame(data + pos, h, r, s, frameLength, bitRate)) break;
        const uint64_t next = pos + 4 + frameLength;
        // A frame running past the end fails init only when it is the first; otherwise the
        // complete frames before it are kept.
        if (next > len) {
            if (frames == 0) return false;
            break;
        }
        pos = next;
        ++frames;
        samples += s;
        // Rate, samples per frame and channel mode come from the last complete frame.
        rate = r;
        spf = s;
        channelMode = h.channelMode;
    }
    if (frames == 0 || rate == 0 || spf == 0) return false;
    // r is samples per movie frame: 44100 Hz at 12 fps gives 3675, so with 1152 samples per frame
    // each movie frame needs about 3.19 MP3 frames. The bound keeps r within the u16 stream sample
    // count.
    const float r = static_cast<float>(rate) / frameRate;
    if (!(r < 65536.0f)) return false;
    m_framesPerMovieFrame = static_cast<double>(r) / spf;
    m_fraction = 0;
    m_frameCount = frames;
    m_data.assign(data, data + len);
    m_firstFrame = first;
    m_readPos = first;
    m_sampleCount = static_cast<uint32_t>(std::min<uint64_t>(samples, UINT32_MAX));
    m_soundTime = static_cast<double>(samples) / rate;
    // Channel modes 0 and 1 count as stereo, higher modes as mono.
    const uint8_t stereo = channelMode < 2 ? 1 : 0;
    // Rates 5512, 11025, 22050 and 44100 map to codes 0 to 3; any other rate becomes rate / 1000.
    const uint8_t code = rate == 5512 ? 0 : rate == 11025 ? 1 : rate == 22050 ? 2 : rate == 44100 ? 3
                                                                                                   : static_cast<uint8_t>(rate / 1000);
    // For 44100 Hz stereo: 3 << 2 | 1 | 2 = 15.
    m_playback = static_cast<uint8_t>(code << 2 | stereo | 2);
    m_streamFormat = 2;
    m_streamSize = 1;
    m_streamStereo = stereo;
    m_streamSampleCount = static_cast<uint16_t>(r);
    m_streamRate = code;
    m_framesDone = 0;
    m_blockCount = 0;
    return true;
}

bool CMP3StreamSound::WalkFrames(uint32_t pos, uint32_t k, uint32_t& length, uint32_t& samplesPerFrame) const
{
    // Walks k frame headers from pos; length is the bytes they span and samplesPerFrame is the
    // last frame's. k = 0 gives length 0 and true.
    uint64_t p = pos;
    for (uint32_t i = 0; i < k; ++i) {
        if (p + 4 >= m_data.size()) return false;
        SMP3FrameHeader h;
        uint32_t rate = 0, frameLength = 0;
        uint16_t bitRate = 0;
        if (!kroMP3Utils::CheckMP3Frame(m_data.data() + p, h, rate, samplesPerFrame, frameLength, bitRate)) return false;
        p += 4 + frameLength;
    }
    // The last frame must end within m_data.
    if (p > m_data.size()) return false;
    length = static_cast<uint32_t>(p - pos);
    return true;
}

std::unique_ptr<FDTSoundStreamBlock> CMP3StreamSound::GetNextStreamBlock()
{
    if (m_data.empty()) return nullptr;
    // When the data or the counted frames run out, one loop is used up and reading restarts at the
    // first frame; with the default single loop this ends the stream.
    if (!(m_readPos < m_data.size() && m_framesDone < m_frameCount)) {
        if (--m_loopCount < 1) return nullptr;
        m_readPos = m_firstFrame;
        m_framesDone = 0;
        m_fraction = 0;
    }
    // ceil takes whole frames per block, and the negative remainder carries the excess forward. At
    // 3.19, blocks take 4, 3, 3, 3, 3, 4 frames, 20 after six blocks against an ideal 19.14. Below
    // one frame per movie frame, such as 0.5, blocks alternate 1 and 0 frames.
    const double x = m_framesPerMovieFrame + m_fraction;
    const double up = std::ceil(x);
    m_fraction = x - up;
    // Capping by the frames left keeps a block from taking more frames than the scan counted.
    const uint32_t k = std::min<uint32_t>(static_cast<uint32_t>(up), m_frameCount - m_framesDone);
    uint32_t length = 0, spf = 0;
    if (!WalkFrames(m_readPos, k, length, spf)) return nullptr;
    auto* bytes = new unsigned char[4 + static_cast<size_t>(length)];
    // The block begins with a u16 sample count (samples per frame times frames, cut to 16 bits)
    // and the u16 seek value from the previous block, then the frame bytes.
    const auto count = static_cast<uint16_t>(k ? spf * k : 0);
    bytes[0] = static_cast<unsigned char>(count & 0xFF);
    bytes[1] = static_cast<unsigned char>(count >> 8);
    bytes[2] = static_cast<unsigned char>(m_seekSamples & 0xFF);
    bytes[3] = static_cast<unsigned char>(m_seekSamples >> 8);
    std::memcpy(bytes + 4, m_data.data() + m_readPos, length);
    m_readPos += length;
    m_framesDone += k;
    ++m_blockCount;
    // An empty block adds 576 to the seek value. Otherwise the seek value becomes the samples the
    // movie has reached minus those delivered, floored at 0, so running ahead gives 0.
    if (k == 0) {
        m_seekSamples = static_cast<uint16_t>(m_seekSamples + 576);
    } else {
        const int64_t owed = static_cast<int64_t>(spf * m_framesPerMovieFrame * m_blockCount) -
                             static_cast<int64_t>(m_framesDone) * spf;
        m_seekSamples = owed < 0 ? 0 : static_cast<uint16_t>(owed);
    }
    return std::make_unique<FDTSoundStreamBlock>(length + 4, bytes);
}

std::unique_ptr<FDTDefineSound> CMP3StreamSound::GetDefineSound()
{
    if (m_data.empty()) return nullptr;
    // Always restarts at the first frame and takes every counted frame, leaving m_readPos just
    // after them.
    m_readPos = m_firstFrame;
    uint32_t length = 0, spf = 0;
    if (!WalkFrames(m_readPos, m_frameCount, length, spf)) return nullptr;
    // Two zero bytes come before the frames in the sound data.
    std::vector<uint8_t> data(2 + static_cast<size_t>(length), 0);
    std::memcpy(data.data() + 2, m_data.data() + m_readPos, length);
    m_readPos += length;
    auto tag = std::make_unique<FDTDefineSound>();
    SSound& s = tag->Sound();
    // The stream head's rate, size and channel fields describe the sound, and sampleCount is the
    // total over all frames as init capped it.
    s.format = 2;
    s.rate = m_streamRate;
    s.sixteenBit = m_streamSize;
    s.stereo = m_streamStereo;
    s.sampleCount = m_sampleCount;
    tag->SetData(data.data(), data.size());
    return tag;
}
