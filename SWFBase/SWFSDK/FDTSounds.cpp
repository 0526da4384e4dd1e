/*
 * Writes the SWF sound tags and turns PCM samples into SWF ADPCM data. FDTDefineSound owns the
 * byte buffer in its SSound. The WAV and ADPCM subclasses first fill the sound fields, then call
 * EncodeAdpcm, which runs an FSoundComp over the samples and copies the result in with SetData.
 * FSoundComp packs codes MSB-first through a 32-bit buffer: Compress feeds Compress16, which calls
 * PutBits, which drains whole bytes with WriteBits. Flush must follow the last Compress, or the
 * destructor's assertion that no bits remain will fail. The tag writers build each body in a
 * separate stream so that its size is known when AppendTag writes the header.
 */
#include "SWFBase/SWFSDK/FDTSounds.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <cstring>

#include "SWFBase/SWFSDK/AdpcmTables.h"
#include "SWFBase/SWFSDK/FSWFStream.h"
#include "SWFBase/SWFSDK/SWFTagCodes.h"

// An envelope point is written as a 32-bit position followed by the left and right levels as
// 16-bit words.
void FSndEnv::WriteToSWFStream(FSWFStream* out) const {
    out->WriteDWord(m_position);
    out->WriteWord(m_left);
    out->WriteWord(m_right);
}

// The envelope-count argument is unnamed and unused; the count written is the size of the list. A
// null first point leaves the envelope empty.
FSoundInfo::FSoundInfo(unsigned char sync, unsigned char hasEnvelope, unsigned char hasLoops,
                       unsigned char hasOutPoint, unsigned char hasInPoint, unsigned long inPoint,
                       unsigned long outPoint, unsigned short loopCount, unsigned char, FSndEnv* first)
    : m_sync(sync), m_hasEnvelope(hasEnvelope), m_hasLoops(hasLoops), m_hasOutPoint(hasOutPoint),
      m_hasInPoint(hasInPoint), m_inPoint(inPoint), m_outPoint(outPoint), m_loopCount(loopCount) {
    if (first != nullptr)
        m_envelope.push_back(first);
}

// Deletes every point added through the constructor or AddEnv. Copying is deleted, so the points
// are never freed twice.
FSoundInfo::~FSoundInfo() {
    for (FSndEnv* e : m_envelope)
        delete e;
}

// Null points are dropped, so WriteToSWFStream never dereferences one.
void FSoundInfo::AddEnv(FSndEnv* point) {
    if (point != nullptr)
        m_envelope.push_back(point);
}

// The first byte holds the low four bits of m_sync, then the envelope, loop, out-point and
// in-point flags from high to low. The optional fields then follow in the order in-point,
// out-point, loop count, envelope, each only when its flag is set. The envelope count is written
// as a single byte.
void FSoundInfo::WriteToSWFStream(FSWFStream* out) const {
    out->WriteBits(m_sync & 0x0F, 4);
    out->WriteBits(m_hasEnvelope ? 1 : 0, 1);
    out->WriteBits(m_hasLoops ? 1 : 0, 1);
    out->WriteBits(m_hasOutPoint ? 1 : 0, 1);
    out->WriteBits(m_hasInPoint ? 1 : 0, 1);
    if (m_hasInPoint)
        out->WriteDWord(m_inPoint);
    if (m_hasOutPoint)
        out->WriteDWord(m_outPoint);
    if (m_hasLoops)
        out->WriteWord(m_loopCount);
    if (m_hasEnvelope) {
        out->WriteByte(m_envelope.size());
        for (const FSndEnv* e : m_envelope)
            e->WriteToSWFStream(out);
    }
}

// ---- DefineSound ----

FDTDefineSound::FDTDefineSound() : m_id(FObjCollection::Increment()) {}

FDTDefineSound::~FDTDefineSound() { delete[] m_sound.data; }

// Frees the old buffer before copying. A null pointer or zero size leaves the sound with no data
// and length 0. The caller keeps its own bytes.
void FDTDefineSound::SetData(const uint8_t* data, unsigned long size) {
    delete[] m_sound.data;
    m_sound.data = nullptr;
    m_sound.dataLength = 0;
    if (data == nullptr || size == 0)
        return;
    m_sound.data = new uint8_t[size];
    std::memcpy(m_sound.data, data, size);
    m_sound.dataLength = static_cast<uint32_t>(size);
}

// The body is the ID, then one byte packing format (4 bits), rate code (2), the 16-bit flag and
// the stereo flag, then the 32-bit sample count and the raw data.
void FDTDefineSound::WriteToSWFStream(FSWFStream* out) {
    FSWFStream body;
    body.WriteWord(m_id);
    body.WriteBits(m_sound.format & 0x0F, 4);
    body.WriteBits(m_sound.rate & 3, 2);
    body.WriteBits(m_sound.sixteenBit ? 1 : 0, 1);
    body.WriteBits(m_sound.stereo ? 1 : 0, 1);
    body.WriteDWord(m_sound.sampleCount);
    body.WriteLargeData(m_sound.data, m_sound.dataLength);
    out->AppendTag(kTagDefineSound, body.Size(), &body);
}

// Caps the sample count at the whole frames that fit in the bytes available. Example: for stereo
// 16-bit with sampleCount 1000 and 3000 bytes, the request is 2000 samples, the cap is 3000/2/2*2
// = 1500, and 1500 samples are encoded. Null samples give 0.
void FDTDefineSound::EncodeAdpcm(const unsigned char* samples, unsigned long available, int codeSize) {
    const unsigned long channels = m_sound.stereo ? 2 : 1;
    const unsigned long bytesPerSample = m_sound.sixteenBit ? 2 : 1;
    // Never read past the samples given, whatever the count claims.
    unsigned long count = static_cast<unsigned long>(m_sound.sampleCount) * channels;
    count = std::min(count, samples ? available / bytesPerSample / channels * channels : 0);

    FSound format;
    // Packs rate<<2 | 16-bit<<1 | stereo, the layout FSound and FSoundComp decode. Example: rate
    // code 3, 16-bit, mono gives 12|2 = 14.
    format.format = static_cast<uint32_t>((m_sound.rate & 3) << 2 | (m_sound.sixteenBit ? 2 : 0) |
                                          (m_sound.stereo ? 1 : 0));
    format.sampleCount = m_sound.sampleCount;
    // The code size is clamped to 2..5. m_encoded is cleared, so a second call does not append to
    // the first output. Flush pads the last byte before SetData copies the bytes into the sound.
    FSoundComp encoder(&format, std::clamp(codeSize, 2, 5));
    m_encoded.clear();
    // Compress only reads through the pointer, so casting away const does not modify the caller's
    // samples.
    encoder.Compress(const_cast<unsigned char*>(samples), static_cast<long>(count), &m_encoded);
    encoder.Flush(&m_encoded);
    SetData(m_encoded.data(), m_encoded.size());
}

FDTDefineSoundWAV::FDTDefineSoundWAV() = default;

FDTDefineSoundWAV::FDTDefineSoundWAV(FILE* file, int codeSize) { init(file, codeSize); }

namespace {

// A short read returns false.
bool ReadExact(FILE* f, void* dst, size_t n) { return std::fread(dst, 1, n, f) == n; }

// WAV fields are little-endian: b[0] is the low byte.
bool ReadU16(FILE* f, uint16_t* v) {
    uint8_t b[2];
    if (!ReadExact(f, b, 2))
        return false;
    *v = static_cast<uint16_t>(b[0] | b[1] << 8);
    return true;
}

bool ReadU32(FILE* f, uint32_t* v) {
    uint8_t b[4];
    if (!ReadExact(f, b, 4))
        return false;
    *v = static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 | static_cast<uint32_t>(b[2]) << 16 |
         static_cast<uint32_t>(b[3]) << 24;
    return true;
}

}  // namespace

// Frees any earlier data and resets every output before parsing, so a failure leaves a fresh
// SSound with format 1 and no sample buffer.
bool FDTDefineSoundWAV::loadWavFile(FILE* file, SSound* sound, unsigned char** samples, int* size) {
    assert(file != nullptr);
    if (file == nullptr || sound == nullptr || samples == nullptr || size == nullptr)
        return false;
    delete[] sound->data;
    *sound = SSound{};
    sound->format = 1;
    *samples = nullptr;
    *size = 0;

    // The file's real size bounds every length read from it.
    const long start = std::ftell(file);
    // Measures the file's end, then seeks back to where reading started.
    if (start < 0 || std::fseek(file, 0, SEEK_END) != 0)
        return false;
    const long fileEnd = std::ftell(file);
    if (fileEnd < 0 || std::fseek(file, start, SEEK_SET) != 0)
        return false;

    char id[4];
    uint32_t riffLength = 0;
    if (!ReadExact(file, id, 4) || std::memcmp(id, "RIFF", 4) != 0 || !ReadU32(file, &riffLength))
        return false;
    // The RIFF length counts from just after its own field, and it is capped at the real end of
    // the file.
    const long chunksEnd = std::min<long>(std::ftell(file) + static_cast<long>(riffLength), fileEnd);
    if (!ReadExact(file, id, 4) || std::memcmp(id, "WAVE", 4) != 0)
        return false;

    bool haveFormat = false;
    // Each chunk header takes 8 bytes, so the loop stops when fewer than 8 remain before
    // chunksEnd.
    while (std::ftell(file) + 8 <= chunksEnd) {
        uint32_t length = 0;
        if (!ReadExact(file, id, 4) || !ReadU32(file, &length))
            return false;
        const long dataStart = std::ftell(file);
        if (std::memcmp(id, "fmt ", 4) == 0) {
            uint16_t tag = 0, channels = 0, align = 0, bits = 0;
            uint32_t rate = 0, bytesPerSec = 0;
            if (!ReadU16(file, &tag) || !ReadU16(file, &channels) || !ReadU32(file, &rate) ||
                !ReadU32(file, &bytesPerSec) || !ReadU16(file, &align) || !ReadU16(file, &bits))
                return false;
            // Accepts only PCM (tag 1) with one or two channels and 8 or 16 bits.
            if (tag != 1 || channels < 1 || channels > 2 || (bits != 8 && bits != 16))
                return false;
            // Maps the rate to its 2-bit code: 5512→1→0, 11025→2→1, 22050→4→2, 44100→8→3. A rate
            // such as 48000 gives 9 and is rejected.
            switch (rate / 5000) {
                case 1: sound->rate = 0; break;
                case 2: sound->rate = 1; break;
                case 4: sound->rate = 2; break;
                case 8: sound->rate = 3; break;
                default: return false;
            }
            sound->stereo = static_cast<uint8_t>(channels - 1);
            sound->sixteenBit = bits == 16 ? 1 : 0;
            haveFormat = true;
            // Skips to the end of the fmt chunk by its declared length, so any extra format bytes
            // are passed over.
            if (std::fseek(file, dataStart + static_cast<long>(length), SEEK_SET) != 0)
                return false;
        } else if (std::memcmp(id, "data", 4) == 0) {
            // A data chunk before fmt is rejected, because the frame size is not known yet.
            if (!haveFormat)
                return false;
            // A "data" length beyond the file (streamed or damaged files) is cut at its end.
            const unsigned long have = static_cast<unsigned long>(std::max<long>(fileEnd - dataStart, 0));
            unsigned long n = std::min<unsigned long>(length, have);
            // Bytes per frame, e.g. 4 for 16-bit stereo. A length of 1003 is trimmed to 1000,
            // giving sampleCount 250.
            const unsigned long frameBytes = (1ul + sound->sixteenBit) * (1ul + sound->stereo);
            n -= n % frameBytes;
            // This bound keeps n representable in the int *size.
            if (n > 0x7FFFFFFFul)
                return false;
            sound->sampleCount = static_cast<uint32_t>(n / frameBytes);
            // At least one byte is allocated, so an empty data chunk still hands back a buffer and
            // succeeds with size 0.
            unsigned char* buffer = new unsigned char[n > 0 ? n : 1];
            if (!ReadExact(file, buffer, n)) {
                delete[] buffer;
                return false;
            }
            *samples = buffer;
            *size = static_cast<int>(n);
            return true;
        } else {
            return false;
        }
    }
    // Reached when the chunks run out before a data chunk is found.
    return false;
}

bool FDTDefineSoundWAV::init(FILE* file, int codeSize) {
    if (file == nullptr)
        return false;
    unsigned char* samples = nullptr;
    int size = 0;
    // loadWavFile fills m_sound's rate, channel and bit-depth fields, which EncodeAdpcm then
    // reads.
    if (!loadWavFile(file, &m_sound, &samples, &size)) {
        delete[] samples;
        return false;
    }
    EncodeAdpcm(samples, static_cast<unsigned long>(size), codeSize);
    // This is set only after encoding, because EncodeAdpcm uses the file's real bit depth to
    // decide whether to widen 8-bit samples.
    m_sound.sixteenBit = 1;  // ADPCM sounds are marked 16-bit
    delete[] samples;
    return true;
}

// Format 1 is stored, and the flags are normalized to 0 or 1 before encoding. Encoding reads no
// more than `size` bytes.
FDTDefineSoundADPCM::FDTDefineSoundADPCM(unsigned char rate, unsigned char sixteenBit, unsigned char stereo,
                                         unsigned long sampleCount, const unsigned char* samples,
                                         unsigned long size, int codeSize) {
    m_sound.format = 1;
    m_sound.rate = rate & 3;
    m_sound.sixteenBit = sixteenBit ? 1 : 0;
    m_sound.stereo = stereo ? 1 : 0;
    m_sound.sampleCount = static_cast<uint32_t>(sampleCount);
    EncodeAdpcm(samples, size, codeSize);
}

// ---- stream sound ----

void FDTSoundStreamHead::WriteToSWFStream(FSWFStream* out) {
    // Only playback and stereo come from members; the stream fields are fixed apart from the
    // stereo bit.
    FSWFStream body;
    body.WriteByte(m_playback);
    body.WriteBits(1, 4);  // ADPCM, 5.5 kHz, 16-bit
    body.WriteBits(0, 2);
    body.WriteBits(1, 1);
    body.WriteBits(m_stereo ? 1 : 0, 1);
    body.WriteWord(m_sampleCount);
    out->AppendTag(kTagSoundStreamHead, body.Size(), &body);
}

void FDTSoundStreamHead2::WriteToSWFStream(FSWFStream* out) {
    FSWFStream body;
    body.WriteByte(m_playback);
    body.WriteBits(m_format & 0x0F, 4);
    body.WriteBits(m_rate & 3, 2);
    body.WriteBits(m_sixteenBit ? 1 : 0, 1);
    body.WriteBits(m_stereo ? 1 : 0, 1);
    body.WriteWord(m_sampleCount);
    body.WriteWord(0);  // latency seek
    out->AppendTag(kTagSoundStreamHead2, body.Size(), &body);
}

// The block body is the raw data with nothing added.
void FDTSoundStreamBlock::WriteToSWFStream(FSWFStream* out) {
    FSWFStream body;
    body.WriteLargeData(m_data, m_size);
    out->AppendTag(kTagSoundStreamBlock, body.Size(), &body);
}

// ---- ADPCM encoder ----

const int FSound::kRateTable[4] = {5512, 11025, 22050, 44100};
const int FSound::kRateShiftTable[4] = {3, 2, 1, 0};

// Clears every field; the pointer in samples is not freed.
void FSound::Init() {
    format = 0;
    sampleCount = 0;
    samples = nullptr;
    dataLength = 0;
    reserved = 0;
}

// Decodes the packed format. Example: 14 gives rate code 3 → 44100, 1 channel, 16 bits, blockAlign
// 2, bytesPerSec 88200. Returns the rate.
int FSound::Set(WaveFormat* wf) const {
    const int rateCode = static_cast<int>((format >> 2) & 3);
    wf->formatTag = 1;
    wf->samplesPerSec = static_cast<uint32_t>(kRateTable[rateCode]);
    wf->channels = static_cast<uint16_t>(1 + (format & 1));
    wf->bitsPerSample = (format & 2) ? 16 : 8;
    wf->blockAlign = static_cast<uint16_t>(wf->channels * wf->bitsPerSample / 8);
    wf->bytesPerSec = wf->blockAlign * wf->samplesPerSec;
    return static_cast<int>(wf->samplesPerSec);
}

// A null format gives mono 16-bit input. m_eightBit is set when the 16-bit flag is clear.
FSoundComp::FSoundComp(FSound* format, long codeSize)
    : m_stereo(format ? static_cast<uint8_t>(format->format & 1) : 0),
      m_eightBit(format ? static_cast<uint8_t>((format->format & 2) == 0) : 0),
      m_codeSize(std::clamp<long>(codeSize, 2, 5)) {}

FSoundComp::~FSoundComp() { assert(m_bitCount == 0 && "encoder destroyed with bits pending"); }

// 16-bit input is copied as `count` shorts and passed on as count/channels frames.
void FSoundComp::Compress(void* samples, long count, std::vector<unsigned char>* out) {
    if (samples == nullptr || count <= 0)
        return;
    const long channels = m_stereo ? 2 : 1;
    if (!m_eightBit) {
        // Copied so that unaligned input is read safely.
        std::vector<short> pcm(static_cast<size_t>(count));
        std::memcpy(pcm.data(), samples, pcm.size() * sizeof(short));
        Compress16(pcm.data(), count / channels, out);
        return;
    }
    // 8-bit unsigned samples are widened in chunks of 4096: 0→-32768, 128→0, 255→32512. The chunk
    // size is even, so stereo pairs are not split between chunks.
    const auto* bytes = static_cast<const unsigned char*>(samples);
    std::vector<short> chunk;
    for (long done = 0; done < count;) {
        const long n = std::min<long>(4096, count - done);
        chunk.resize(static_cast<size_t>(n));
        for (long i = 0; i < n; ++i)
            chunk[static_cast<size_t>(i)] = static_cast<short>(bytes[done + i] * 256 - 32768);
        Compress16(chunk.data(), n / channels, out);
        done += n;
    }
}

// On the first frame ever, writes the code size minus 2 in 2 bits. Frames 1, 4097, 8193 and so on
// each start a packet: for every channel, a raw 16-bit sample and a 6-bit step index. All other
// frames write one n-bit code per channel.
void FSoundComp::Compress16(short* samples, long frames, std::vector<unsigned char>* out) {
    if (samples == nullptr || frames <= 0)
        return;
    const int channels = m_stereo ? 2 : 1;
    const int n = static_cast<int>(m_codeSize);
    const int* adjust = indexTables[n - 2];
    if (m_sampleCount == 0)
        PutBits(m_codeSize - 2, 2, out);
    for (long f = 0; f < frames; ++f) {
        ++m_sampleCount;
        const short* frame = samples + f * channels;
        if (m_sampleCount % 4096 == 1) {
            for (int c = 0; c < channels; ++c) {
                m_predicted[c] = frame[c];
                // The first step size follows the next frame; a packet that
                // starts on the last frame has none.
                const long diff = f + 1 < frames ? static_cast<long>(frame[channels + c]) - frame[c] : 0;
                // Picks the first step at least as large as |diff|, defaulting to 63, the largest
                // value that fits the 6-bit field.
                long index = 63;
                for (int i = 0; i < 64; ++i) {
                    if (stepsizeTable[i] >= std::labs(diff)) {
                        index = i;
                        break;
                    }
                }
                m_index[c] = index;
                PutBits(m_predicted[c], 16, out);
                PutBits(m_index[c], 6, out);
            }
            continue;
        }
        for (int c = 0; c < channels; ++c) {
            // The top bit of the code is the sign, and the lower bits encode the magnitude by
            // halving the step. Example: n=4, step 16, diff 25. Bit 4: 25≥16, so code 4, diff 9,
            // recon 16, step 8. Bit 2: 9≥8, so code 6, diff 1, recon 24, step 4. Bit 1: 1<4, step
            // 2. Then recon 24+2 = 26.
            long diff = static_cast<long>(frame[c]) - m_predicted[c];
            const long signBit = 1L << (n - 1);
            long code = 0;
            if (diff < 0) {
                code = signBit;
                diff = -diff;
            }
            long step = stepsizeTable[m_index[c]];
            long recon = 0;
            for (long bit = 1L << (n - 2); bit != 0; bit >>= 1) {
                if (diff >= step) {
                    code |= bit;
                    diff -= step;
                    recon += step;
                }
                step >>= 1;
            }
            recon += step;
            m_predicted[c] += (code & signBit) ? -recon : recon;
            // The predictor is held to the 16-bit range. The index moves by the table entry chosen
            // by the magnitude bits and stays within 0..88.
            m_predicted[c] = std::clamp<long>(m_predicted[c], -32768, 32767);
            m_index[c] = std::clamp<long>(m_index[c] + adjust[code & ~signBit], 0, 88);
            PutBits(code, n, out);
        }
    }
}

// Drains whole bytes first when n more bits would overflow the 32-bit buffer. The value is masked
// to n bits, so -1 written in 16 bits becomes 0xFFFF.
void FSoundComp::PutBits(long value, int n, std::vector<unsigned char>* out) {
    assert(n >= 0 && n <= 16);
    n = std::clamp(n, 0, 16);
    if (m_bitCount + n > 32)
        WriteBits(out);
    const uint32_t mask = n == 32 ? 0xFFFFFFFFu : ((1u << n) - 1);
    m_bitBuffer = (n == 0 ? m_bitBuffer : (m_bitBuffer << n)) | (static_cast<uint32_t>(value) & mask);
    m_bitCount += n;
}

void FSoundComp::WriteBits(std::vector<unsigned char>* out) {
    while (m_bitCount >= 8) {
        // The oldest pending bits sit just above the newest, so this takes the top 8 of the
        // m_bitCount pending bits. With a null out, the byte is counted but not stored.
        const unsigned char byte = static_cast<unsigned char>(m_bitBuffer >> (m_bitCount - 8));
        if (out != nullptr)
            out->push_back(byte);
        ++m_bytesWritten;
        m_bitCount -= 8;
    }
}

// Pads the last partial byte with zero bits, e.g. 3 zeros when 5 bits are pending, and leaves no
// bits in the buffer.
void FSoundComp::Flush(std::vector<unsigned char>* out) {
    WriteBits(out);
    if (m_bitCount > 0)
        PutBits(0, 8 - m_bitCount, out);
    WriteBits(out);
}
