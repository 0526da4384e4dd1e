/*
 * Decodes SWF ADPCM sound. A bit reader over the borrowed bytes reads the most significant bit
 * first (FillBuffer, GetBits, GetSBits) and feeds Decompress. Decompress reads the code size once,
 * then for each channel reads either a raw block header (16-bit sample, 6-bit step index) every
 * 4096 samples or one delta code. Sample, step index and counter persist between calls, so
 * consecutive Decompress calls continue one stream.
 */
#include "SWFBase/SWFParse/Adpcm.h"

#include "SWFBase/SWFSDK/AdpcmTables.h"

#include <algorithm>

Adpcm::Adpcm(unsigned char* data, unsigned long size, long stereo)
    : m_stereo(stereo ? 1 : 0), m_data(data), m_size(data ? size : 0)
{
}

void Adpcm::FillBuffer()
{
    // Tops the buffer up to 25..32 unread bits, enough for any read of up to 16. Past the end,
    // zero bytes are shifted in and m_pos stays put.
    while (m_bitCount < 25) {
        const unsigned char byte = m_pos < m_size ? m_data[m_pos] : 0;
        if (m_pos < m_size)
            ++m_pos;
        m_bitBuffer = ((m_bitBuffer << 8) | byte) & 0xFFFFFFFFFFull;
        m_bitCount += 8;
    }
}

long Adpcm::GetBits(int n)
{
    if (n <= 0)
        return 0;
    if (m_bitCount < n)
        FillBuffer();
    m_bitCount -= n;
    return long((m_bitBuffer >> m_bitCount) & ((1ull << n) - 1));
}

long Adpcm::GetSBits(int n)
{
    const long v = GetBits(n);
    // Two's complement: with n = 4, v = 12 has bit 8 set and gives 12 - 16 = -4.
    if (n > 0 && (v & (1L << (n - 1))))
        return v - (1L << n);
    return v;
}

void Adpcm::Decompress(short* out, long n)
{
    if (!out || n <= 0)
        return;
    if (m_codeSize == 0)
        m_codeSize = int(GetBits(2)) + 2;
    const int channels = int(m_stereo) + 1;
    const int* adjust = indexTables[m_codeSize - 2];
    const long signBit = 1L << (m_codeSize - 1);
    for (long i = 0; i < n; ++i) {
        ++m_counter;
        // Counter values 1, 4097, 8193 and so on start a block, and the header sample counts as
        // one of the n outputs.
        if (m_counter % 4096 == 1) {
            for (int c = 0; c < channels; ++c) {
                m_sample[c] = int(GetSBits(16));
                m_index[c] = int(GetBits(6));
                m_index[c] = std::min(m_index[c], kAdpcmStepCount - 1);
                *out++ = short(m_sample[c]);
            }
            continue;
        }
        for (int c = 0; c < channels; ++c) {
            const long code = GetBits(m_codeSize);
            int step = stepsizeTable[m_index[c]];
            long diff = 0;
            for (long bit = signBit >> 1; bit; bit >>= 1) {
                if (code & bit)
                    diff += step;
                step >>= 1;
            }
            // The last halved step is always added. With code size 4, step 7 and code 5: 7 for bit
            // 4, nothing for bit 2, 1 for bit 1, plus 7 >> 3 = 0, so the diff is 8.
            diff += step;
            long sample = m_sample[c] + ((code & signBit) ? -diff : diff);
            m_sample[c] = int(std::clamp(sample, -32768L, 32767L));
            m_index[c] = std::clamp(m_index[c] + adjust[code & (signBit - 1)], 0, kAdpcmStepCount - 1);
            *out++ = short(m_sample[c]);
        }
    }
}
