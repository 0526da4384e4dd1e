/*
 * Builds sound files from SWF sound tag bodies. CSoundFormatChunk writes a 44-byte PCM WAV header,
 * and the swfsound functions turn a DefineSound body or a run of stream blocks into WAV bytes or
 * raw MP3 bytes. Uncompressed data is copied through unchanged. ADPCM is decoded to 16-bit PCM by
 * Adpcm, and G.711 A-law and mu-law are expanded and resampled to 11025 Hz. The WAV formats end in
 * WrapWave, which replaces the collected samples with a complete file, while MP3 frames are
 * returned with no header. Stream output and ADPCM sample counts are capped by kMaxSoundBytes.
 */
#include "SWFBase/SWFParse/SWFSound.h"

#include "KMCommon/MacCommon/FileUtil.h"
#include "SWFBase/SWFParse/Adpcm.h"
#include "SWFBase/SWFParse/SWFBitmapBytes.h"

#include <algorithm>
#include <cstring>
#include <memory>

using swfbitmap::PutLE16;
using swfbitmap::PutLE32;

CSoundFormatChunk::CSoundFormatChunk(int stereo, int sixteenBit, int rate)
{
    // Indexed by the 2-bit SWF rate code; rate & 3 keeps any int inside the table.
    static const unsigned long kRates[4] = {5512, 11025, 22050, 44100};
    m_channels = stereo ? 2 : 1;
    m_bitsPerSample = sixteenBit ? 16 : 8;
    m_sampleRate = kRates[rate & 3];
    // Bytes per sample frame across all channels: stereo 16-bit gives 2 * 2 = 4, so bytes per
    // second at 44100 Hz is 176400.
    m_blockAlign = (unsigned short)(m_channels * (m_bitsPerSample / 8));
    m_bytesPerSecond = m_blockAlign * m_sampleRate;
}

std::vector<uint8_t> CSoundFormatChunk::WaveFile(const uint8_t* samples, size_t size) const
{
    // The header is 12 bytes of RIFF/WAVE, a 24-byte fmt chunk and an 8-byte data chunk header,
    // followed by the samples.
    std::vector<uint8_t> w(44 + size);
    uint8_t* p = w.data();
    std::memcpy(p, "RIFF", 4);
    // The RIFF size counts everything after its own 8 bytes: 36 header bytes plus the data, so 6
    // sample bytes give 42.
    PutLE32(p + 4, uint32_t(size + 36));
    std::memcpy(p + 8, "WAVEfmt ", 8);
    // The fmt chunk body is 16 bytes long, and format tag 1 marks plain PCM.
    PutLE32(p + 16, 16);
    PutLE16(p + 20, 1);
    PutLE16(p + 22, m_channels);
    PutLE32(p + 24, uint32_t(m_sampleRate));
    PutLE32(p + 28, uint32_t(m_bytesPerSecond));
    PutLE16(p + 32, m_blockAlign);
    PutLE16(p + 34, m_bitsPerSample);
    std::memcpy(p + 36, "data", 4);
    PutLE32(p + 40, uint32_t(size));
    // Skipping the copy for size zero lets samples be null when the file is empty.
    if (size)
        std::memcpy(p + 44, samples, size);
    return w;
}

bool CSoundFormatChunk::CreateWaveFileData(unsigned char** out, unsigned long* outSize,
                                           unsigned char* samples, unsigned long size)
{
    // The upper bound keeps size + 36 from wrapping in the 32-bit RIFF size field.
    if (!out || !outSize || (!samples && size) || size > UINT32_MAX - 36)
        return false;
    const std::vector<uint8_t> w = WaveFile(samples, size);
    // The buffer comes from new[], and after release the caller owns it and must free it with
    // delete[].
    auto buffer = std::make_unique<unsigned char[]>(w.size());
    std::memcpy(buffer.get(), w.data(), w.size());
    *out = buffer.release();
    *outSize = w.size();
    return true;
}

bool CSoundFormatChunk::WriteWaveFile(char const* path, unsigned char* samples, unsigned long size)
{
    if ((!samples && size) || size > UINT32_MAX - 36)
        return false;
    const std::vector<uint8_t> w = WaveFile(samples, size);
    // The file bytes are built even for a null path, which then returns false without writing.
    return path && WriteFileAtomic(path, w.data(), w.size());
}

namespace swfsound {

SoundFormat ReadFormatByte(uint8_t byte)
{
    SoundFormat f;
    // The byte is laid out high to low as format (4 bits), rate (2), size (1) and type (1); 0x2E
    // gives MP3, rate 3, 16-bit, mono.
    f.format = byte >> 4;
    f.rate = (byte >> 2) & 3;
    f.size = (byte >> 1) & 1;
    f.type = byte & 1;
    return f;
}

const char* FormatName(int format)
{
    static const char* const kNames[16] = {
        "uncompressed", "ADPCM",   "MP3",     "uncompressed little-endian", "Nellymoser 16 kHz",
        "Nellymoser 8 kHz", "Nellymoser", "unknown", "unknown", "unknown", "unknown", "Speex",
        "unknown", "unknown", "unknown", "MIDI"};
    return kNames[format & 15];
}

const char* RateName(int rate)
{
    static const char* const kNames[4] = {"5.5kHz", "11kHz", "22kHz", "44kHz"};
    return kNames[rate & 3];
}

const char* TypeName(int type) { return type ? "stereo" : "mono"; }
const char* SizeName(int size) { return size ? "16-bits" : "8-bits"; }
const char* ExtensionFor(int format) { return format == 2 ? "mp3" : "wav"; }

long AdpcmBlockSamples(const uint8_t* data, size_t size, int channels)
{
    if (!data || size == 0 || channels < 1)
        return 0;
    // A packet per channel: 16-bit sample and 6-bit index, then 4095 codes.
    const uint64_t bits = uint64_t(size) * 8 - 2;
    // The block's first 2 bits hold the code width minus 2 and are already taken out of bits.
    // codeBits is one sample frame, with one code per channel.
    const uint64_t codeBits = uint64_t((data[0] >> 6) + 2) * channels;
    const uint64_t header = 22 * uint64_t(channels);
    const uint64_t packet = header + codeBits * 4095;
    // Trace for 50 mono bytes starting 0x80: bits is 398, codeBits 4 and packet 22 + 4 * 4095 =
    // 16402, so there is no whole packet. The 376 bits after the header hold 94 codes, plus the
    // header sample, for 95 in all.
    const uint64_t packets = bits / packet;
    const uint64_t left = bits - packets * packet;
    uint64_t samples = packets * 4096;
    // A partial packet counts its header sample only when the whole header fits.
    if (left >= header)
        samples += 1 + (left - header) / codeBits;
    return long(std::min<uint64_t>(samples, kMaxSoundBytes));
}

namespace {

// Caps the repeated MP3 copies that fill one gap in StreamSoundFile.
constexpr uint64_t kMaxStreamFrames = 65535;

// Decodes `frames` sample frames of one ADPCM block as 16-bit little-endian PCM.
void AppendAdpcm(const uint8_t* data, size_t size, int channels, long frames, std::vector<uint8_t>& out)
{
    if (frames <= 0)
        return;
    std::vector<short> pcm(size_t(frames) * channels);
    Adpcm decoder(const_cast<uint8_t*>(data), size, channels - 1);
    decoder.Decompress(pcm.data(), frames);
    const size_t at = out.size();
    // The new samples are appended after any existing bytes, so stream blocks decode one after
    // another into one buffer.
    out.resize(at + pcm.size() * 2);
    for (size_t i = 0; i < pcm.size(); ++i)
        PutLE16(out.data() + at + 2 * i, uint16_t(pcm[i]));
}

void WrapWave(const SoundFormat& f, int sixteenBit, std::vector<uint8_t>& samples)
{
    // WaveFile reads samples before the result is assigned back, so one vector serves as both
    // source and destination.
    samples = CSoundFormatChunk(f.type, sixteenBit, f.rate).WaveFile(samples.data(), samples.size());
}

// G.711 sample values, one table per law.
struct G711Tables {
    int16_t alaw[256], mulaw[256];
    G711Tables()
    {
        for (int i = 0; i < 256; ++i) {
            // Trace for code 0xD5: a is 0x80, segment 0 and t 8, and the set top bit makes the
            // value 8. Code 0x55 gives -8.
            const int a = i ^ 0x55;
            const int seg = (a & 0x70) >> 4;
            int t = (a & 0x0F) << 4;
            t = seg == 0 ? t + 8 : (t + 0x108) << (seg - 1);
            alaw[i] = static_cast<int16_t>(a & 0x80 ? t : -t);
            // Trace for code 0x80: u is 0x7F, so m is (120 + 0x84) << 7 = 32256 and the value is
            // 32124. Code 0xFF gives u 0, m 0x84 and the value 0.
            const int u = ~i & 0xFF;
            const int m = (((u & 0x0F) << 3) + 0x84) << ((u & 0x70) >> 4);
            mulaw[i] = static_cast<int16_t>(u & 0x80 ? 0x84 - m : m - 0x84);
        }
    }
};

// G.711 (A-law 7, mu-law 8) is sampled at 8 kHz, a rate SWF sounds cannot
// name: decoded to 16-bit samples at 11025 Hz, with linear interpolation.
void AppendG711(const uint8_t* data, size_t n, int format, int channels, std::vector<uint8_t>& out)
{
    static const G711Tables tables;
    const int16_t* table = format == 7 ? tables.alaw : tables.mulaw;
    // Trailing bytes that do not fill a whole frame are ignored.
    const uint64_t frames = n / channels;
    if (frames == 0)
        return;
    // Eight mono bytes give 8 * 11025 / 8000 = 11 output frames.
    const uint64_t outFrames = frames * 11025 / 8000;
    out.reserve(outFrames * channels * 2);
    for (uint64_t k = 0; k < outFrames; ++k) {
        // Output frame k sits at input position k * 8000 / 11025, where i is the whole part and
        // frac / 11025 the fraction. For example, k = 1 gives i = 0 and frac 8000.
        const uint64_t num = k * 8000;
        const uint64_t i = num / 11025;
        const uint64_t frac = num % 11025;
        // The last input frame interpolates toward itself, so no read goes past the data.
        const uint64_t j = std::min(i + 1, frames - 1);
        for (int c = 0; c < channels; ++c) {
            const int64_t a = table[data[i * channels + c]], b = table[data[j * channels + c]];
            const auto v = static_cast<int16_t>(a + (b - a) * static_cast<int64_t>(frac) / 11025);
            out.push_back(static_cast<uint8_t>(v & 0xFF));
            out.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
        }
    }
}

}  // namespace

bool DefineSoundFile(const uint8_t* body, size_t size, std::vector<uint8_t>& out)
{
    out.clear();
    // The first five bytes are the format byte and the 32-bit sample count; a shorter body is
    // refused and out stays empty.
    if (!body || size < 5)
        return false;
    const SoundFormat f = ReadFormatByte(body[0]);
    const uint64_t count = swfbitmap::LE32(body + 1);
    const uint8_t* data = body + 5;
    const size_t n = size - 5;
    switch (f.format) {
    // The bytes are copied unchanged, and the size bit chooses 8 or 16 bits in the header.
    case 0:
    case 3:
        out.assign(data, data + n);
        WrapWave(f, f.size, out);
        return true;
    case 1: {
        // The decoder always yields 16-bit samples, whatever the size bit says;
        // the count is cut to what the data can hold.
        const int channels = f.type + 1;
        const long frames = long(std::min<uint64_t>(count, uint64_t(AdpcmBlockSamples(data, n, channels))));
        AppendAdpcm(data, n, channels, frames, out);
        WrapWave(f, 1, out);
        return true;
    }
    case 2:
        // MP3 data starts with a 2-byte seek word, which is dropped; the rest is returned as bare
        // frames with no WAV header.
        if (n < 2)
            return false;
        out.assign(data + 2, data + n);
        return true;
    case 7:
    case 8: {
        AppendG711(data, n, f.format, f.type + 1, out);
        // The header rate is forced to code 1 (11025 Hz) to match what AppendG711 produces.
        SoundFormat at11k = f;
        at11k.rate = 1;
        WrapWave(at11k, 1, out);
        return true;
    }
    // Any other format, such as Nellymoser or Speex, returns false with out empty.
    default:
        return false;
    }
}

bool StreamSoundFile(const SoundFormat& f, const std::vector<StreamBlock>& blocks, std::vector<uint8_t>& out)
{
    out.clear();
    if (f.format != 0 && f.format != 1 && f.format != 2 && f.format != 3)
        return false;
    if (blocks.empty())
        return true;
    const int channels = f.type + 1;
    const int64_t first = int64_t(blocks[0].frame);
    int64_t next = 0;
    const StreamBlock* previous = nullptr;
    for (const StreamBlock& b : blocks) {
        // A slot is the block's frame counted from the first block, never below next, so a
        // repeated or out-of-order frame takes the following slot. Trace for frames 5, 6 and 8:
        // the slots are 0, 1 and 3, and the MP3 output is a, b, b, c, with slot 2 repeating block
        // 6.
        const int64_t slot = std::max(next, int64_t(b.frame) - first);
        if (f.format == 2) {
            // A frame without a block repeats the previous block's MP3 data.
            // A timeline has at most 65535 frames, so no real gap is longer.
            if (previous && previous->size > 4) {
                // The first 4 bytes of each block are left out, and only the rest is copied as MP3
                // data.
                const size_t bytes = previous->size - 4;
                // room is how many more copies fit under kMaxSoundBytes, and the inner min keeps
                // the subtraction from going below zero.
                const uint64_t room = (kMaxSoundBytes - std::min<uint64_t>(out.size(), kMaxSoundBytes)) / bytes;
                const uint64_t copies = std::min<uint64_t>({uint64_t(slot - next), room, kMaxStreamFrames});
                out.reserve(out.size() + copies * bytes);
                for (uint64_t k = 0; k < copies; ++k)
                    out.insert(out.end(), previous->data + 4, previous->data + previous->size);
            }
            // A block that would pass the cap is dropped whole rather than cut, and a later,
            // smaller block may still fit.
            if (b.size > 4 && out.size() + b.size - 4 <= kMaxSoundBytes)
                out.insert(out.end(), b.data + 4, b.data + b.size);
        } else if (f.format == 1) {
            // Each ADPCM block is decoded on its own for the full sample count its bytes hold.
            const long frames = AdpcmBlockSamples(b.data, b.size, channels);
            if (out.size() + uint64_t(frames) * channels * 2 <= kMaxSoundBytes)
                AppendAdpcm(b.data, b.size, channels, frames, out);
        } else if (out.size() + b.size <= kMaxSoundBytes) {
            out.insert(out.end(), b.data, b.data + b.size);
        }
        // next becomes the slot after this block, so the following gap is measured from here.
        next = slot + 1;
        previous = &b;
    }
    // MP3 output stays bare frames, while the other formats get a WAV header; ADPCM is always
    // written as 16-bit.
    if (f.format == 0 || f.format == 3)
        WrapWave(f, f.size, out);
    else if (f.format == 1)
        WrapWave(f, 1, out);
    return true;
}

}  // namespace swfsound
