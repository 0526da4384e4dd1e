// Sound export: the WAV format chunk and the assembly of a sound's file data
// (WAV or raw MP3 frames) from the bodies of its tags.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The WAV "fmt " chunk as stored in a file (24 bytes with its header).
class CSoundFormatChunk {
public:
    // SWF fields: stereo 0/1, sixteenBit 0/1, rate code 0..3 (5512, 11025, 22050, 44100 Hz).
    CSoundFormatChunk(int stereo, int sixteenBit, int rate);
    virtual ~CSoundFormatChunk() = default;

    // A new buffer of 44 + size bytes: RIFF header, this chunk, the data chunk.
    bool CreateWaveFileData(unsigned char** out, unsigned long* outSize, unsigned char* samples,
                            unsigned long size);
    // The same bytes written to a file; false when it cannot be written.
    bool WriteWaveFile(char const* path, unsigned char* samples, unsigned long size);

    unsigned short Channels() const { return m_channels; }
    unsigned long SampleRate() const { return m_sampleRate; }
    unsigned long BytesPerSecond() const { return m_bytesPerSecond; }
    unsigned short BlockAlign() const { return m_blockAlign; }
    unsigned short BitsPerSample() const { return m_bitsPerSample; }

    std::vector<uint8_t> WaveFile(const uint8_t* samples, size_t size) const;

private:
    unsigned short m_channels;
    unsigned long m_sampleRate;
    unsigned long m_bytesPerSecond;
    unsigned short m_blockAlign;
    unsigned short m_bitsPerSample;
};

namespace swfsound {

// Largest sound file we assemble; streams whose gaps or counts ask for more are cut.
inline constexpr uint64_t kMaxSoundBytes = uint64_t(256) << 20;

// The SWF sound format byte: format (4 bits), rate (2), size (1), type (1).
struct SoundFormat {
    int format = 0;
    int rate = 0;
    int size = 0;  // 1: 16-bit
    int type = 0;  // 1: stereo
};
SoundFormat ReadFormatByte(uint8_t byte);

// Value texts of the format fields.
const char* FormatName(int format);
const char* RateName(int rate);
const char* TypeName(int type);
const char* SizeName(int size);

// File extension for a format: "mp3" for MP3, else "wav".
const char* ExtensionFor(int format);

// Samples an ADPCM block of `size` bytes holds: whole 4096-sample packets, or
// what the bytes after one packet header hold.
long AdpcmBlockSamples(const uint8_t* data, size_t size, int channels);

// The file of a DefineSound from its body after the character ID (format byte,
// sample count, sound data). False for formats that cannot be exported.
bool DefineSoundFile(const uint8_t* body, size_t size, std::vector<uint8_t>& out);

// One SoundStreamBlock: its frame index and its body.
struct StreamBlock {
    unsigned long frame = 0;
    const uint8_t* data = nullptr;
    size_t size = 0;
};

// The file of a stream sound from its format and its blocks in file order.
// False for formats that cannot be exported; true with nothing for no blocks.
bool StreamSoundFile(const SoundFormat& format, const std::vector<StreamBlock>& blocks,
                     std::vector<uint8_t>& out);

}  // namespace swfsound
