// Stateless helpers over MP3 file images held in memory: ID3v2 tags, MPEG
// audio Layer III frame headers, frame walks, seeks and stream parameters.
// Every function is bounded by the length it is given.
#pragma once

#include <cstdint>

// Layer III bit rates in bit/s by bit-rate index: MPEG-1, then MPEG-2/2.5.
// Rows 0 (free format) and 15 (bad) hold 0.
extern const uint32_t MP3Bitrate[16][2];
// Sampling frequencies in Hz by index: MPEG-1, MPEG-2, MPEG-2.5.
extern const uint32_t MP3SampleRate[3][3];

// The fields of one frame header as read, in header order.
struct SMP3FrameHeader {
    uint16_t sync = 0;          // first byte * 256 + (second byte & 0xE0)
    uint8_t version = 0;        // 0 MPEG-2.5, 1 reserved, 2 MPEG-2, 3 MPEG-1
    uint8_t layer = 0;          // 1 Layer III
    uint8_t protection = 0;
    uint8_t bitrateIndex = 0;
    uint8_t samplingIndex = 0;
    uint8_t padding = 0;
    uint8_t privateBit = 0;
    uint8_t channelMode = 0;    // 0 stereo, 1 joint stereo, 2 dual channel, 3 mono
    uint8_t modeExtension = 0;
    uint8_t copyright = 0;
    uint8_t original = 0;
    uint8_t emphasis = 0;
};

class kroMP3Utils {
public:
    // Decoder delay of a stream in samples: dropped from the start of every
    // decoded MP3.
    static constexpr uint32_t kDecoderDelay = 1104;

    // Size of an ID3v2 tag with its 10-byte header at p (reads 10 bytes); 0
    // when p holds no tag.
    static uint32_t CalcID3TagSize(const uint8_t* p);
    // Checks the 4 header bytes at hdr. frameLength excludes the header.
    // Free-format and bad bit-rate indexes are not frames.
    static bool CheckMP3Frame(const uint8_t* hdr, SMP3FrameHeader& h, uint32_t& sampleRate,
                              uint32_t& samplesPerFrame, uint32_t& frameLength, uint16_t& bitRate);
    // Length of the run of valid frames from offset 0.
    static uint32_t GetValidMP3BufLen(const uint8_t* data, uint32_t len);
    // The frame that holds `sample` (an ID3v2 tag and zero bytes before the
    // first frame are skipped).
    static bool SeekTo(const uint8_t* data, uint32_t len, uint32_t sample, uint32_t& offset,
                       uint32_t& frameIndex, uint32_t& frameStartSample);
    static bool SeekToFirstFrame(const uint8_t* data, uint32_t len, uint32_t& offset);
    static bool IsValidMP3(const uint8_t* data, uint32_t len);
    // Sample count (decoded samples less the decoder delay; an incomplete last
    // frame is not counted), and the first frame's size, channels, rate code
    // and bit rate in kbit/s.
    static bool GetMP3Params(const uint8_t* data, uint32_t len, uint32_t& sampleCount, uint8_t& sampleSize,
                             uint8_t& stereo, uint8_t& rateCode, uint16_t& bitRate);
};
