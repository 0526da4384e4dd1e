/*
 * Walks the frames of MPEG audio layer III data held in memory. CheckMP3Frame splits a 4-byte
 * header into its fields and derives the sample rate, the samples per frame, the kbit/s and the
 * body length after the header; the walkers step from header to header by 4 plus that length.
 * SeekTo skips an ID3v2 tag and zero bytes, then counts samples frame by frame up to the frame
 * holding a given sample, and the first-frame, validity and parameter functions build on it.
 */
#include "VAVIza/CSWFLib/kroMP3Utils.h"

#include "VAVIza/CSWFLib/kroSoundRate.h"

// Bits per second by header bitrate index: column 0 for MPEG-1, column 1 for the other versions;
// indexes 0 and 15 are refused before any lookup.
const uint32_t MP3Bitrate[16][2] = {
    {0, 0},           {32000, 8000},    {40000, 16000},   {48000, 24000},
    {56000, 32000},   {64000, 40000},   {80000, 48000},   {96000, 56000},
    {112000, 64000},  {128000, 80000},  {160000, 96000},  {192000, 112000},
    {224000, 128000}, {256000, 144000}, {320000, 160000}, {0, 0},
};

// Rows by header sampling index (3 is refused), columns MPEG-1, MPEG-2 and MPEG-2.5 as
// CheckMP3Frame picks them.
const uint32_t MP3SampleRate[3][3] = {
    {44100, 22050, 11025},
    {48000, 24000, 12000},
    {32000, 16000, 8000},
};

namespace {

struct FrameInfo {
    SMP3FrameHeader header;
    uint32_t sampleRate = 0;
    uint32_t samplesPerFrame = 0;
    uint32_t frameLength = 0;
    uint16_t bitRate = 0;
};

bool ReadFrame(const uint8_t* hdr, FrameInfo& f)
{
    return kroMP3Utils::CheckMP3Frame(hdr, f.header, f.sampleRate, f.samplesPerFrame, f.frameLength, f.bitRate);
}

}  // namespace

uint32_t kroMP3Utils::CalcID3TagSize(const uint8_t* p)
{
    if (p[0] != 'I' || p[1] != 'D' || p[2] != '3')
        return 0;
    // ID3v2 sizes keep 7 bits per byte; a set top bit is no valid size, so no tag is skipped.
    for (int i = 6; i < 10; ++i) {
        if (p[i] & 0x80)
            return 0;
    }
    // Plus the 10-byte tag header; for example, size bytes 0, 0, 2, 1 give 2·128 + 1 + 10 = 267.
    return (uint32_t(p[6]) << 21 | uint32_t(p[7]) << 14 | uint32_t(p[8]) << 7 | uint32_t(p[9])) + 10;
}

bool kroMP3Utils::CheckMP3Frame(const uint8_t* hdr, SMP3FrameHeader& h, uint32_t& sampleRate,
                                uint32_t& samplesPerFrame, uint32_t& frameLength, uint16_t& bitRate)
{
    h = SMP3FrameHeader{};
    // The eleven sync bits sit at the top with the low five bits clear, so only all-ones sync bits
    // give 0xFFE0.
    h.sync = static_cast<uint16_t>(hdr[0] << 8 | (hdr[1] & 0xE0));
    h.version = (hdr[1] >> 3) & 3;
    h.layer = (hdr[1] >> 1) & 3;
    h.protection = hdr[1] & 1;
    h.bitrateIndex = hdr[2] >> 4;
    h.samplingIndex = (hdr[2] >> 2) & 3;
    h.padding = (hdr[2] >> 1) & 1;
    h.privateBit = hdr[2] & 1;
    h.channelMode = hdr[3] >> 6;
    h.modeExtension = (hdr[3] >> 4) & 3;
    h.copyright = (hdr[3] >> 3) & 1;
    h.original = (hdr[3] >> 2) & 1;
    h.emphasis = hdr[3] & 3;
    // Version 1 is reserved and a layer field of 1 is layer III, so only layer III frames of
    // MPEG-1, 2 or 2.5 pass.
    if (h.sync != 0xFFE0 || h.version == 1 || h.layer != 1 || h.samplingIndex == 3)
        return false;
    // Free format (0) and bad (15) have no length to walk by.
    if (h.bitrateIndex == 0 || h.bitrateIndex == 15)
        return false;
    const bool mpeg1 = h.version == 3;
    samplesPerFrame = mpeg1 ? 1152 : 576;
    bitRate = static_cast<uint16_t>(MP3Bitrate[h.bitrateIndex][mpeg1 ? 0 : 1] / 1000);
    sampleRate = MP3SampleRate[h.samplingIndex][mpeg1 ? 0 : (h.version == 2 ? 1 : 2)];
    // The body length without the 4-byte header: MPEG-1 at 128 kbit/s and 44100 Hz gives
    // 144·128000/44100 = 417, less 4 = 413; padding adds one byte.
    frameLength = (samplesPerFrame / 8) * bitRate * 1000 / sampleRate + h.padding - 4;
    return true;
}

uint32_t kroMP3Utils::GetValidMP3BufLen(const uint8_t* data, uint32_t len)
{
    if (!data || len == 0)
        return 0;
    uint64_t pos = 0;
    FrameInfo f;
    // No tag is skipped, so the data must start at a frame; this answers the offset of the first
    // invalid header, or len when the walk reaches the end.
    while (pos + 3 < len) {
        if (!ReadFrame(data + pos, f))
            return static_cast<uint32_t>(pos);
        pos += uint64_t(f.frameLength) + 4;
    }
    return len;
}

bool kroMP3Utils::SeekTo(const uint8_t* data, uint32_t len, uint32_t sample, uint32_t& offset, uint32_t& frameIndex,
                         uint32_t& frameStartSample)
{
    if (!data || len < 10)
        return false;
    // The tag check reads up to byte 9, which the 10-byte minimum above covers.
    uint64_t pos = CalcID3TagSize(data);
    while (pos < len && data[pos] == 0)
        ++pos;
    if (pos >= len)
        return false;
    offset = static_cast<uint32_t>(pos);
    frameIndex = 0;
    uint64_t start = 0;
    FrameInfo f;
    for (;;) {
        frameStartSample = static_cast<uint32_t>(start);
        if (pos + 4 >= len || !ReadFrame(data + pos, f))
            return false;
        // For example, sample 2000 with 1152-sample frames: frame 0 covers 0–1151 and frame 1
        // covers 1152–2303, so frameIndex is 1 and frameStartSample is 1152.
        if (start <= sample && sample < start + f.samplesPerFrame)
            break;
        pos += 4 + uint64_t(f.frameLength);
        if (pos > len)
            return false;
        ++frameIndex;
        start += f.samplesPerFrame;
    }
    offset = static_cast<uint32_t>(pos);
    return true;
}

bool kroMP3Utils::SeekToFirstFrame(const uint8_t* data, uint32_t len, uint32_t& offset)
{
    uint32_t index = 0, start = 0;
    return SeekTo(data, len, 0, offset, index, start);
}

bool kroMP3Utils::IsValidMP3(const uint8_t* data, uint32_t len)
{
    uint32_t offset = 0;
    return SeekToFirstFrame(data, len, offset);
}

bool kroMP3Utils::GetMP3Params(const uint8_t* data, uint32_t len, uint32_t& sampleCount, uint8_t& sampleSize,
                               uint8_t& stereo, uint8_t& rateCode, uint16_t& bitRate)
{
    sampleCount = 0;
    sampleSize = 0;
    stereo = 0;
    rateCode = 0;
    bitRate = 0;
    uint32_t first = 0;
    if (!SeekToFirstFrame(data, len, first))
        return false;
    uint64_t pos = first;
    // The first kDecoderDelay samples are left out of the count, taken from as many frames as they
    // span.
    uint32_t skip = kDecoderDelay;
    bool pendingFirst = true;
    uint64_t count = 0;
    FrameInfo f;
    while (pos + 4 < len) {
        if (!ReadFrame(data + pos, f))
            break;
        // Only complete frames count; a cut-off last frame ends the walk.
        const uint64_t next = pos + 4 + f.frameLength;
        if (next > len)
            break;
        pos = next;
        if (pendingFirst) {
            pendingFirst = false;
            sampleSize = 1;
            rateCode = kroSoundRateCode(f.sampleRate).value_or(0);
            // Channel modes 0 and 1 (stereo, joint stereo) count as stereo; dual channel and mono
            // do not.
            stereo = f.header.channelMode < 2 ? 1 : 0;
            bitRate = f.bitRate;
        }
        if (skip < f.samplesPerFrame) {
            count += f.samplesPerFrame - skip;
            skip = 0;
        } else {
            skip -= f.samplesPerFrame;
        }
    }
    // Clamped to 32 bits; the call fails when no sample is left after the delay.
    sampleCount = count > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(count);
    return sampleCount != 0;
}
