// Stateless helpers over RIFF/WAVE images with PCM data held in memory, and
// the conversion of any sound file libsndfile reads into a temporary 16-bit
// PCM WAV file.
#pragma once

#include <cstdint>
#include <string>

struct SSound;

class kroADPCMUtils {
public:
    // The little-endian value at pos when pos + 4 < len (pos + 2 for 16 bits),
    // else 0; pos advances in both cases.
    static uint32_t read32(const uint8_t* data, uint32_t len, uint64_t& pos);
    static uint16_t read16(const uint8_t* data, uint32_t len, uint64_t& pos);

    // Parses a RIFF/WAVE image of 8- or 16-bit PCM, one or two channels. The
    // data chunk is cut to the bytes present; without one the sample count is
    // 0 and dataOffset is 0.
    static bool CheckWavFormat(const uint8_t* data, uint32_t len, SSound* s, uint32_t& dataOffset);
    static bool IsValidADPCM(const uint8_t* data, uint32_t len);
    static bool GetADPCMParams(const uint8_t* data, uint32_t len, uint32_t& sampleCount, uint8_t& sampleSize,
                               uint8_t& stereo, uint8_t& rateCode);
    // Byte offset of a sample in the data chunk and the data bytes from there
    // on; false past the end (offset then at the end, remaining 0) or when the
    // image has no data chunk.
    static bool SeekTo(const uint8_t* data, uint32_t len, uint32_t sample, uint32_t& offset, uint32_t& remaining);
    static bool SeekToFirstFrame(const uint8_t* data, uint32_t len, uint32_t& offset, uint32_t& remaining);

    // Converts a sound file to a 16-bit PCM WAV file created exclusively in
    // the application's temporary folder ("swfsound" + unique part + ".wav"),
    // whose path goes to outPath. A file that already is a 16-bit PCM WAV is
    // left alone: true with outPath empty. Nothing is left behind on failure.
    static bool SoundConvert(const std::string& srcPath, std::string& outPath);
    // The same into a caller's buffer of outSize bytes; a path that does not
    // fit fails.
    static bool SoundConvert(const char* srcPath, char* outPath, unsigned outSize);
    // Always writes the temporary WAV, also for a 16-bit PCM WAV source.
    static bool ConvertToWav16(const std::string& srcPath, std::string& outPath);
};
