// Sound tag writers (DefineSound, stream heads and blocks), the SOUNDINFO
// record, and the SWF ADPCM encoder.
#pragma once

#include <cstdint>
#include <cstdio>
#include <list>
#include <vector>

#include "SWFBase/SWFSDK/FObj.h"

class FSWFStream;

class FSndEnv {
public:
    FSndEnv(unsigned long position, unsigned short left, unsigned short right)
        : m_position(position), m_left(left), m_right(right) {}
    void WriteToSWFStream(FSWFStream* out) const;

private:
    unsigned long m_position;  // in 44 kHz samples
    unsigned short m_left, m_right;
};

class FSoundInfo {
public:
    FSoundInfo(unsigned char sync, unsigned char hasEnvelope, unsigned char hasLoops, unsigned char hasOutPoint,
               unsigned char hasInPoint, unsigned long inPoint, unsigned long outPoint, unsigned short loopCount,
               unsigned char envelopeCount, FSndEnv* first);
    ~FSoundInfo();
    FSoundInfo(const FSoundInfo&) = delete;
    FSoundInfo& operator=(const FSoundInfo&) = delete;
    void AddEnv(FSndEnv* point);
    void WriteToSWFStream(FSWFStream* out) const;

private:
    unsigned char m_sync;  // reserved, reserved, stop, no-multiple
    unsigned char m_hasEnvelope, m_hasLoops, m_hasOutPoint, m_hasInPoint;
    unsigned long m_inPoint, m_outPoint;
    unsigned short m_loopCount;
    std::list<FSndEnv*> m_envelope;
};

// The sound fields of a DefineSound.
struct SSound {
    uint8_t format = 0;    // 0..15
    uint8_t rate = 0;      // rate code 0..3
    uint8_t sixteenBit = 0;
    uint8_t stereo = 0;
    uint32_t sampleCount = 0;
    uint32_t dataLength = 0;
    uint8_t* data = nullptr;  // owned (new[])
};

class FDTDefineSound : public FDT {
public:
    FDTDefineSound();
    ~FDTDefineSound() override;
    unsigned short ID() override { return m_id; }
    void WriteToSWFStream(FSWFStream* out) override;

    // Replaces the data with a copy of the bytes.
    void SetData(const uint8_t* data, unsigned long size);
    SSound& Sound() { return m_sound; }

protected:
    // Encodes interleaved PCM samples as ADPCM into the sound's data.
    void EncodeAdpcm(const unsigned char* samples, unsigned long available, int codeSize);

    unsigned short m_id;
    SSound m_sound;
    std::vector<uint8_t> m_encoded;  // encoder output
};

class FDTDefineSoundWAV : public FDTDefineSound {
public:
    FDTDefineSoundWAV();
    FDTDefineSoundWAV(FILE* file, int codeSize);
    bool init(FILE* file, int codeSize);
    // Reads a PCM WAV file: fills the sound fields and hands back the samples
    // (new[]) and their size in bytes.
    static bool loadWavFile(FILE* file, SSound* sound, unsigned char** samples, int* size);
};

class FDTDefineSoundADPCM : public FDTDefineSound {
public:
    // `sampleCount` counts frames (per channel); `size` is the bytes available.
    FDTDefineSoundADPCM(unsigned char rate, unsigned char sixteenBit, unsigned char stereo,
                        unsigned long sampleCount, const unsigned char* samples, unsigned long size, int codeSize);
};

class FDTSoundStreamHead : public FDT {
public:
    FDTSoundStreamHead(unsigned char playback, unsigned char stereo, unsigned short sampleCount)
        : m_playback(playback), m_stereo(stereo), m_sampleCount(sampleCount) {}
    void WriteToSWFStream(FSWFStream* out) override;

private:
    unsigned char m_playback, m_stereo;
    unsigned short m_sampleCount;
};

class FDTSoundStreamHead2 : public FDT {
public:
    FDTSoundStreamHead2(unsigned char playback, unsigned char format, unsigned char sixteenBit,
                        unsigned char stereo, unsigned short sampleCount, unsigned char rate)
        : m_playback(playback), m_format(format), m_sixteenBit(sixteenBit), m_stereo(stereo),
          m_sampleCount(sampleCount), m_rate(rate) {}
    void WriteToSWFStream(FSWFStream* out) override;

private:
    unsigned char m_playback, m_format, m_sixteenBit, m_stereo;
    unsigned short m_sampleCount;
    unsigned char m_rate;
};

// Takes the data (new[]).
class FDTSoundStreamBlock : public FDT {
public:
    FDTSoundStreamBlock(unsigned long size, unsigned char* data) : m_size(size), m_data(data) {}
    ~FDTSoundStreamBlock() override { delete[] m_data; }
    void WriteToSWFStream(FSWFStream* out) override;

private:
    unsigned long m_size;
    unsigned char* m_data;
};

struct WaveFormat {
    uint16_t formatTag = 0;
    uint16_t channels = 0;
    uint32_t samplesPerSec = 0;
    uint32_t bytesPerSec = 0;
    uint16_t blockAlign = 0;
    uint16_t bitsPerSample = 0;
};

class FSound {
public:
    static const int kRateTable[4];
    static const int kRateShiftTable[4];

    void Init();
    int Set(WaveFormat* format) const;

    uint32_t format = 0;  // rate code << 2 | 16-bit << 1 | stereo
    uint32_t sampleCount = 0;
    const uint8_t* samples = nullptr;  // not owned
    uint32_t dataLength = 0;
    uint32_t reserved = 0;
};

// IMA ADPCM encoder producing the SWF ADPCM bit stream.
class FSoundComp {
public:
    FSoundComp(FSound* format, long codeSize);
    ~FSoundComp();

    // `count` is the number of samples over all channels.
    void Compress(void* samples, long count, std::vector<unsigned char>* out);
    void Compress16(short* samples, long frames, std::vector<unsigned char>* out);
    void PutBits(long value, int n, std::vector<unsigned char>* out);
    void WriteBits(std::vector<unsigned char>* out);
    void Flush(std::vector<unsigned char>* out);
    long BytesWritten() const { return m_bytesWritten; }

private:
    uint8_t m_stereo;
    uint8_t m_eightBit;
    long m_codeSize;
    long m_sampleCount = 0;
    long m_predicted[2] = {0, 0};
    long m_index[2] = {0, 0};
    long m_bytesWritten = 0;
    uint32_t m_bitBuffer = 0;
    int m_bitCount = 0;
};
