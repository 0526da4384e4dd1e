// Decoder of SWF ADPCM sound data into 16-bit samples.
#pragma once

class Adpcm {
public:
    // Decodes the bytes (not copied; they must outlive the decoder). `stereo`
    // non-zero: two channels, written left, right.
    Adpcm(unsigned char* data, unsigned long size, long stereo);

    // Decodes n samples (mono) or n sample pairs (stereo) into `out`, which
    // holds n * channels shorts, continuing where the last call stopped. Data
    // that runs out decodes as zero bits.
    void Decompress(short* out, long n);

    // The bit reader: most significant bit first.
    long GetBits(int n);
    long GetSBits(int n);
    void FillBuffer();

    // Code size in bits (2..5) read from the first two bits; 0 before then.
    int CodeSize() const { return m_codeSize; }

private:
    long m_stereo;
    int m_codeSize = 0;
    int m_sample[2] = {0, 0};
    int m_index[2] = {0, 0};
    unsigned long m_counter = 0;
    unsigned char* m_data;
    unsigned long m_size;
    unsigned long m_pos = 0;
    unsigned long long m_bitBuffer = 0;
    int m_bitCount = 0;
};
