/*
 * Holds an imported sound as raw MP3 or WAV/ADPCM bytes, together with its measured parameters, an
 * 8-bit preview waveform and export settings. ReadFile and SetImportData load the bytes,
 * converting other files through kroADPCMUtils. ParseSoundParams then measures them, and
 * Create5KWaveData builds the preview from those parameters. Export goes through LAME: EncodeMP3
 * pulls PCM from a CSoundTrack, while ReencodeMP3 decodes the existing MP3 frames first. The
 * object stream stores bytes, parameters and m_5kData, and a reader chosen by document version
 * re-checks the parameters against the bytes.
 */
#include "VAVIza/CSWFLib/kroSound.h"

#include <lame/lame.h>

#include <algorithm>
#include <cstring>

#include "KMCommon/MacCommon/FileUtil.h"
#include "VAVIza/CSWFLib/SoundTrack.h"
#include "VAVIza/CSWFLib/kroBinStream.h"
#include "VAVIza/CSWFLib/kroDataKeeper.h"
#include "VAVIza/CSWFLib/kroADPCMUtils.h"
#include "VAVIza/CSWFLib/kroMP3Decoder.h"
#include "VAVIza/CSWFLib/kroMP3Utils.h"
#include "VAVIza/CSWFLib/kroSoundInfo.h"
#include "VAVIza/CSWFLib/kroSoundRate.h"

namespace {

// Buffer size passed to every CSoundTrack built here.
constexpr uint32_t kTrackBuffer = 115200;
// Samples per channel handed to LAME in each EncodeMP3 call; it also sizes that method's stack
// arrays.
constexpr uint32_t kChunk = 1152;
// Output buffer size for each encode or flush call; LAME returns a negative count when its output
// does not fit.
constexpr size_t kMp3Buffer = 8640;
// Sample rate of the preview waveform; MP3 previews keep one byte per SampleRate() / 5512 bytes of
// the interleaved stream.
constexpr uint32_t kPreviewRate = 5512;

// Returns an empty vector on any failure: no file, a failed seek or tell, a size of 0 or not below
// UINT32_MAX, or a short read.
std::vector<uint8_t> ReadWholeFile(const std::string& path)
{
    std::vector<uint8_t> bytes;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return bytes;
    if (std::fseek(f, 0, SEEK_END) == 0) {
        const long size = std::ftell(f);
        // Sounds are handled in memory with 32-bit lengths.
        if (size > 0 && size < long(UINT32_MAX) && std::fseek(f, 0, SEEK_SET) == 0) {
            bytes.resize(static_cast<size_t>(size));
            if (std::fread(bytes.data(), 1, bytes.size(), f) != bytes.size())
                bytes.clear();
        }
    }
    std::fclose(f);
    return bytes;
}

// Returns null for null data or zero length, so callers that derive the length from the result get
// 0.
std::unique_ptr<uint8_t[]> CopyBytes(const uint8_t* data, uint32_t len)
{
    if (!data || len == 0)
        return nullptr;
    auto copy = std::make_unique<uint8_t[]>(len);
    std::memcpy(copy.get(), data, len);
    return copy;
}

// Lets LamePtr close the encoder on every return path.
struct LameCloser {
    void operator()(lame_global_flags* g) const { lame_close(g); }
};
using LamePtr = std::unique_ptr<lame_global_flags, LameCloser>;

// Returns null when lame_init fails or lame_init_params rejects the rates, mode or bit rate;
// bitRate is in kbps, as lame_set_brate takes it.
LamePtr MakeEncoder(uint32_t inRate, uint32_t outRate, uint16_t bitRate, uint8_t stereo)
{
    LamePtr lame(lame_init());
    if (!lame)
        return nullptr;
    lame_set_in_samplerate(lame.get(), static_cast<int>(inRate));
    lame_set_out_samplerate(lame.get(), static_cast<int>(outRate));
    lame_set_mode(lame.get(), stereo ? STEREO : MONO);
    lame_set_brate(lame.get(), bitRate);
    if (lame_init_params(lame.get()) < 0)
        return nullptr;
    return lame;
}

// Encoder output collected as the sound model keeps it.
struct Mp3Sink {
    std::vector<uint8_t> bytes;
    bool dropLeadingZeros = true;  // PCM path: zero bytes before the first nonzero one
    bool pendingFirst = true;      // MP3 path: the first output must start with 0xFF
    bool mp3Path = false;

    // A negative LAME result fails the encode; any other output goes through Keep.
    bool Encode(lame_global_flags* lame, const short* l, const short* r, uint32_t n)
    {
        unsigned char buf[kMp3Buffer];
        const int got = lame_encode_buffer(lame, l, r, static_cast<int>(n), buf, sizeof buf);
        if (got < 0)
            return false;
        Keep(buf, static_cast<size_t>(got));
        return true;
    }
    // Flush output is appended as it is, bypassing Keep's filtering.
    void Flush(lame_global_flags* lame)
    {
        unsigned char buf[kMp3Buffer];
        const int got = lame_encode_flush(lame, buf, sizeof buf);
        if (got > 0)
            bytes.insert(bytes.end(), buf, buf + got);
    }
    // Empty output leaves both flags unchanged. On the MP3 path, buffers are dropped whole until
    // one begins with 0xFF, and every later buffer is kept. On the PCM path, zero bytes are
    // stripped only until the first nonzero byte of the whole stream: for example, output 0, 0,
    // 0xFF, 0 keeps 0xFF, 0 and ends the stripping.
    void Keep(const unsigned char* buf, size_t n)
    {
        if (n == 0)
            return;
        if (mp3Path) {
            if (!pendingFirst || buf[0] == 0xFF) {
                bytes.insert(bytes.end(), buf, buf + n);
                pendingFirst = false;
            }
            return;
        }
        size_t from = 0;
        if (dropLeadingZeros) {
            while (from < n && buf[from] == 0)
                ++from;
            if (from < n)
                dropLeadingZeros = false;
        }
        bytes.insert(bytes.end(), buf + from, buf + n);
    }
};

// Decodes every frame in order and hands the samples after the decoder delay
// to `take(left, right, n)`, which answers false to stop. Answers the samples
// handed over, or -1 when `take` stopped.
template <class Take>
int64_t DecodeStream(kroMP3Decoder& decoder, Take&& take)
{
    // skip carries across frames, so a delay longer than one frame drops whole frames. For
    // example, with 1500 samples still to skip and 1152-sample frames, the first frame is dropped
    // entirely and 348 samples come off the second.
    uint64_t total = 0;
    uint32_t skip = kroMP3Utils::kDecoderDelay;
    short l[kroMP3Decoder::kMaxFrameSamples], r[kroMP3Decoder::kMaxFrameSamples];
    for (uint32_t f = 0; f < decoder.FrameCount(); ++f) {
        const uint32_t got = decoder.DecodeFrame(f, l, r);
        const uint32_t dropped = std::min(skip, got);
        skip -= dropped;
        if (got == dropped)
            continue;
        total += got - dropped;
        // Samples are handed on starting just after the dropped ones.
        if (!take(l + dropped, r + dropped, got - dropped))
            return -1;
    }
    return static_cast<int64_t>(total);
}

}  // namespace

kroSound::kroSound()
{
    m_objType = kroTypeSound;
}

// Only a nonempty temp path is deleted.
kroSound::~kroSound()
{
    if (!m_tempFilePath.empty())
        UA_DeleteFile(m_tempFilePath);
}

uint32_t kroSound::GetU32SampleRate(uint8_t code)
{
    return kroSoundRateHz(code);
}

// A rate with no code maps to 255.
uint8_t kroSound::GetU8SampleRate(uint32_t hz)
{
    return kroSoundRateCode(hz).value_or(255);
}

// Measures a file without changing any sound. Every output is zeroed first, and zeroed again when
// neither the MP3 nor the ADPCM parser accepts the bytes. MP3 is tried first, and the return value
// is SOUND_FORMAT_MP3, SOUND_FORMAT_WAV or 0. seconds is the sample count over the rate; for
// example, 22050 samples at 11025 Hz gives 2.
uint32_t kroSound::GetSoundParams(const char* path, double& seconds, uint32_t& sampleCount, uint8_t& sampleSize,
                                  uint8_t& stereo, uint8_t& rateCode, uint16_t& bitRate)
{
    seconds = 0;
    sampleCount = 0;
    sampleSize = stereo = rateCode = 0;
    bitRate = 0;
    const std::vector<uint8_t> bytes = path ? ReadWholeFile(path) : std::vector<uint8_t>();
    const auto len = static_cast<uint32_t>(bytes.size());
    uint32_t kind = 0;
    if (kroMP3Utils::GetMP3Params(bytes.data(), len, sampleCount, sampleSize, stereo, rateCode, bitRate))
        kind = SOUND_FORMAT_MP3;
    else if (kroADPCMUtils::GetADPCMParams(bytes.data(), len, sampleCount, sampleSize, stereo, rateCode))
        kind = SOUND_FORMAT_WAV;
    if (kind == 0) {
        sampleCount = 0;
        sampleSize = stereo = rateCode = 0;
        bitRate = 0;
        return 0;
    }
    seconds = double(sampleCount) / GetU32SampleRate(rateCode);
    return kind;
}

// A null array forces the length to 0, keeping m_rawData and m_rawDataLen in step.
void kroSound::SetRawData(std::unique_ptr<uint8_t[]> data, uint32_t len)
{
    m_rawData = std::move(data);
    m_rawDataLen = m_rawData ? len : 0;
}

// Format and length are cleared first so a failed parse leaves no stale format; the preview is
// built only when the bytes parse.
bool kroSound::SetImportData(std::unique_ptr<uint8_t[]> data, uint32_t len)
{
    m_rawDataLen = 0;
    m_soundFormat = SOUND_FORMAT_NONE;
    SetRawData(std::move(data), len);
    if (!ParseSoundParams())
        return false;
    Create5KWaveData();
    return true;
}

bool kroSound::SetImportData(const std::vector<uint8_t>& data)
{
    // Lengths are 32-bit, so larger data is refused before any copy is made.
    if (data.size() > UINT32_MAX)
        return false;
    return SetImportData(CopyBytes(data.data(), static_cast<uint32_t>(data.size())),
                         static_cast<uint32_t>(data.size()));
}

// Accepts the file as MP3 if it validates as one. Otherwise kroADPCMUtils::SoundConvert is tried,
// and the bytes are accepted only if they then validate as ADPCM. When m_progressProc is set, it
// is told of the start, and of the end on a rejected file or on success.
bool kroSound::ReadFile(const char* path)
{
    m_rawDataLen = 0;
    m_soundFormat = SOUND_FORMAT_NONE;
    m_rawData.reset();
    if (m_progressProc)
        m_progressProc(kSoundProgressStart, 0, 100, m_progressData);
    std::vector<uint8_t> bytes = path ? ReadWholeFile(path) : std::vector<uint8_t>();
    bool ok = kroMP3Utils::IsValidMP3(bytes.data(), static_cast<uint32_t>(bytes.size()));
    if (!ok && path) {
        std::string temp;
        bool converted = kroADPCMUtils::SoundConvert(path, temp);
        // A 16-bit PCM WAV we cannot parse as it stands (odd chunks, a
        // different layout) is rewritten too.
        if (converted && temp.empty() && !kroADPCMUtils::IsValidADPCM(bytes.data(), uint32_t(bytes.size())))
            converted = kroADPCMUtils::ConvertToWav16(path, temp);
        // A nonempty temp path means a converted file is read in place of the original; an empty
        // one leaves the original bytes to be checked as they are.
        if (converted && !temp.empty()) {
            bytes = ReadWholeFile(temp);
            // The converted copy has served once it is in memory.
            UA_DeleteFile(temp);
        }
        ok = converted && kroADPCMUtils::IsValidADPCM(bytes.data(), static_cast<uint32_t>(bytes.size()));
    }
    if (!ok) {
        if (m_progressProc)
            m_progressProc(kSoundProgressEnd, 100, 100, m_progressData);
        return false;
    }
    const auto len = static_cast<uint32_t>(bytes.size());
    SetRawData(CopyBytes(bytes.data(), len), len);
    bytes.clear();
    // The result is not checked here, since the bytes have already validated as MP3 or ADPCM.
    ParseSoundParams();
    if (!Create5KWaveData())
        return false;
    if (m_progressProc)
        m_progressProc(kSoundProgressEnd, 100, 100, m_progressData);
    return true;
}

// MP3 is tried first. The parsers write the count, size, stereo flag, rate code and, for MP3, the
// bit rate straight into the members. Time is the sample count over the rate in Hz.
bool kroSound::ParseSoundParams()
{
    const uint8_t* data = m_rawData.get();
    if (kroMP3Utils::GetMP3Params(data, m_rawDataLen, m_sampleCount, m_sampleSize, m_stereo, m_sampleRate,
                                  m_bitRate)) {
        m_soundFormat = SOUND_FORMAT_MP3;
    } else if (kroADPCMUtils::GetADPCMParams(data, m_rawDataLen, m_sampleCount, m_sampleSize, m_stereo,
                                             m_sampleRate)) {
        m_soundFormat = SOUND_FORMAT_WAV;
    } else {
        m_soundTime = 0;
        m_soundFormat = SOUND_FORMAT_NONE;
        return false;
    }
    m_soundTime = double(m_sampleCount) / GetU32SampleRate(m_sampleRate);
    return true;
}

// Returns the length in 44.1 kHz sample units: 1000 samples at 11025 Hz give 44100 / 11025 * 1000
// = 4000. Results at or above UINT32_MAX clamp to it.
uint32_t kroSound::GetMaxPos44() const
{
    const double v = 44100.0 / GetU32SampleRate(m_sampleRate) * m_sampleCount;
    return v >= double(UINT32_MAX) ? UINT32_MAX : static_cast<uint32_t>(v);
}

// Reads from the start of the component data in m_pData: one byte is skipped, then a 32-bit count
// is read. Returns 0 when there is no data or the read fails.
uint32_t kroSound::GetImportedSampleCount()
{
    if (!m_pData || m_nDataLen < 1)
        return 0;
    StartRead(0);
    GetByte();  // format, rate, size and channel flags
    const uint32_t count = GetDWord();
    return ReadFailed() ? 0 : count;
}

// An unsupported hz is stored as code 255 by GetU8SampleRate.
void kroSound::SetCustomExportProperties(uint32_t hz, uint16_t bitRate, uint8_t stereo)
{
    m_exportSampleRate = GetU8SampleRate(hz);
    m_exportBitRate = bitRate;
    m_exportStereo = stereo;
}

// Rounds the source rate up to the next of 5512, 11025, 22050 and 44100 Hz, treating code 0 as the
// lowest; for example, 16000 Hz gives 22050. Bit rate defaults to 16, and for MP3 sources becomes
// the smallest table rate in kbps at or above the source's. The stereo flag follows the source.
void kroSound::GetClosedExportProperties(uint32_t& hz, uint16_t& bitRate, uint8_t& stereo) const
{
    hz = 11025;
    bitRate = 16;
    const uint32_t r = GetU32SampleRate(m_sampleRate);
    if (m_sampleRate == 0 || r <= 5513)
        hz = 5512;
    else if (r <= 11026)
        hz = 11025;
    else if (r <= 22050)
        hz = 22050;
    else
        hz = 44100;
    if (m_soundFormat == SOUND_FORMAT_MP3) {
        // MPEG-1 rates use the MPEG-1 column, the others MPEG-2/2.5.
        const int column = (r == 32000 || r == 44100 || r == 48000) ? 0 : 1;
        // Rows 1 to 14 are scanned in order, with table values divided by 1000 to compare in kbps;
        // if none reaches m_bitRate, bitRate stays 16.
        for (int i = 1; i < 15; ++i) {
            const uint32_t kbps = MP3Bitrate[i][column] / 1000;
            if (kbps >= m_bitRate) {
                bitRate = static_cast<uint16_t>(kbps);
                break;
            }
        }
    }
    stereo = m_stereo;
}

// A sound with an unknown format succeeds without a preview.
bool kroSound::Create5KWaveData()
{
    switch (m_soundFormat) {
        case SOUND_FORMAT_MP3: return Create5KFromMP3();
        case SOUND_FORMAT_WAV: return Create5KFromWAV();
        default: return true;
    }
}

// When no first frame is found, it returns true without building a preview.
bool kroSound::Create5KFromMP3()
{
    uint32_t first = 0;
    if (!kroMP3Utils::SeekToFirstFrame(m_rawData.get(), m_rawDataLen, first))
        return true;
    kroMP3Decoder decoder(m_rawData.get() + first, m_rawDataLen - first);
    const uint32_t channels = decoder.Channels();
    // One byte in every step of the interleaved 8-bit stream is kept; at 44100 Hz, step is 44100 /
    // 5512 = 8. A source below 5512 Hz gives 0, and the loop below then keeps nothing.
    const uint32_t step = decoder.SampleRate() / kPreviewRate;
    std::vector<uint8_t> wave;
    uint64_t byteIndex = 0;  // bytes of the 8-bit interleaved stream so far
    uint64_t done = 0;
    const int64_t total = DecodeStream(decoder, [&](const short* l, const short* r, uint32_t n) {
        for (uint32_t k = 0; k < n && step > 0; ++k) {
            for (uint32_t c = 0; c < channels; ++c, ++byteIndex) {
                // Each kept sample's high byte is flipped by 0x80, turning signed 16-bit into
                // unsigned 8-bit centred on 128; for example, 0 becomes 0x80.
                if (byteIndex % step == 0)
                    wave.push_back(static_cast<uint8_t>(((c == 0 ? l[k] : r[k]) >> 8 & 0xFF) ^ 0x80));
            }
        }
        done += n;
        // Returning the callback's answer lets a progress handler cancel the decode, which makes
        // this method fail. Progress is the share of m_sampleCount decoded so far, and is not
        // reported when the count is 0.
        return !m_progressProc || m_sampleCount == 0 ||
               m_progressProc(kSoundProgressStep, static_cast<int>(done * 100 / m_sampleCount), 100, m_progressData);
    });
    if (total < 0)
        return false;
    // No decoded samples (or a rate below the preview's): a short silent waveform.
    if (total < 1 || step == 0) {
        m_5kDataLen = 256;
        m_5kData = std::make_unique<uint8_t[]>(256);
        return true;
    }
    // Trims to whole steps: with 20 stream bytes and step 8, bytes 0, 8 and 16 were kept and the
    // size becomes 2.
    wave.resize(byteIndex / step);
    m_5kDataLen = static_cast<uint32_t>(wave.size());
    m_5kData = CopyBytes(wave.data(), m_5kDataLen);
    return true;
}

// WAV previews are resampled through a CSoundTrack at 5512 Hz and stored in m_temp5kData, with
// m_5kData cleared so the getters pick the temp buffer.
bool kroSound::Create5KFromWAV()
{
    m_5kData.reset();
    m_5kDataLen = 0;
    kroSoundInstance instance(this);
    CSoundTrack track(0, &instance, 0, kPreviewRate, m_stereo, kTrackBuffer, 1);
    const uint32_t n = track.GetTotalSamples();
    // Stereo doubles the value count: n frames give 2n interleaved shorts.
    const uint64_t values = uint64_t(n) << (m_stereo ? 1 : 0);
    std::vector<short> pcm(values);
    track.GetSamples(pcm.data(), 0, n);
    m_temp5kDataLen = static_cast<uint32_t>(values);
    // At least one byte is allocated, so an empty track still leaves a non-null array and the
    // getters do not rebuild it on every call.
    m_temp5kData = std::make_unique<uint8_t[]>(values ? values : 1);
    for (uint64_t i = 0; i < values; ++i)
        m_temp5kData[i] = static_cast<uint8_t>((pcm[i] >> 8 & 0xFF) ^ 0x80);
    return true;
}

// Builds the preview lazily when neither buffer exists.
uint32_t kroSound::Get5KWaveDataLen()
{
    if (!m_5kData && !m_temp5kData)
        Create5KWaveData();
    // An MP3 sound builds its preview into m_5kData.
    return m_5kData ? m_5kDataLen : m_temp5kDataLen;
}

const uint8_t* kroSound::Get5KWaveData()
{
    if (!m_5kData && !m_temp5kData)
        Create5KWaveData();
    return m_5kData ? m_5kData.get() : m_temp5kData.get();
}

// Existing MP3 data is decoded and re-encoded, or passed through; any other source is encoded from
// PCM.
std::vector<uint8_t> kroSound::GetStandardMP3(uint32_t hz, uint16_t bitRate, uint8_t stereo) const
{
    if (m_soundFormat == SOUND_FORMAT_MP3)
        return ReencodeMP3(hz, bitRate, stereo);
    return EncodeMP3(hz, bitRate, stereo);
}

// Returns empty on encoder failure, a zero sample count or an encode error. Reads the source at
// its own rate through a CSoundTrack in chunks of up to kChunk frames, splitting interleaved
// stereo into left and right and feeding mono to both; LAME converts to hz.
std::vector<uint8_t> kroSound::EncodeMP3(uint32_t hz, uint16_t bitRate, uint8_t stereo) const
{
    const uint32_t rate = GetU32SampleRate(m_sampleRate);
    LamePtr lame = MakeEncoder(rate, hz, bitRate, stereo);
    if (!lame || m_sampleCount == 0)
        return {};
    kroSoundInstance instance(const_cast<kroSound*>(this));
    CSoundTrack track(0, &instance, 0, rate, m_stereo, kTrackBuffer, 1);
    Mp3Sink sink;
    short pcm[2 * kChunk], l[kChunk], r[kChunk];
    for (uint32_t pos = 0; pos < m_sampleCount;) {
        const uint32_t n = track.GetSamples(pcm, pos, std::min(kChunk, m_sampleCount - pos));
        // A track that returns no samples ends the loop early.
        if (n == 0)
            break;
        for (uint32_t k = 0; k < n; ++k) {
            l[k] = m_stereo ? pcm[2 * k] : pcm[k];
            r[k] = m_stereo ? pcm[2 * k + 1] : pcm[k];
        }
        if (!sink.Encode(lame.get(), l, r, n))
            return {};
        pos += n;
    }
    std::fill(l, l + kChunk, short(0));
    sink.Encode(lame.get(), l, l, kChunk);
    sink.Flush(lame.get());
    return std::move(sink.bytes);
}

// Returns empty when no frame is found, nothing decodes, encoding fails or no samples remain after
// the decoder delay.
std::vector<uint8_t> kroSound::ReencodeMP3(uint32_t hz, uint16_t bitRate, uint8_t stereo) const
{
    uint32_t first = 0;
    if (!kroMP3Utils::SeekToFirstFrame(m_rawData.get(), m_rawDataLen, first))
        return {};
    const uint8_t* data = m_rawData.get() + first;
    const uint32_t n = m_rawDataLen - first;
    kroMP3Decoder decoder(data, n);
    if (decoder.FrameCount() == 0)
        return {};
    const uint32_t rate = decoder.SampleRate();
    // In closest-export mode, a stream at 11025, 22050 or 44100 Hz whose ChannelMode is not 2 is
    // returned as its bytes from the first frame on, without decoding.
    if (m_exportMode == kExportClosest && decoder.ChannelMode() != 2 &&
        (rate == 11025 || rate == 22050 || rate == 44100))
        return std::vector<uint8_t>(data, data + n);
    LamePtr lame = MakeEncoder(rate, hz, bitRate, stereo);
    if (!lame)
        return {};
    Mp3Sink sink;
    // Leading encoder output that does not begin with 0xFF is dropped.
    sink.mp3Path = true;
    const int64_t total = DecodeStream(decoder, [&](const short* l, const short* r, uint32_t n) {
        return sink.Encode(lame.get(), l, r, n);
    });
    if (total < 0)
        return {};
    sink.Flush(lame.get());
    // Output is discarded when no samples reached the encoder, even if the flush produced bytes.
    if (total < 1)
        return {};
    return std::move(sink.bytes);
}

// Swaps the audio bytes, the measured parameters and both previews; export settings, m_exportMode,
// m_extraString and the temp file stay with their own objects.
void kroSound::ExchangeRawData(kroSound* other)
{
    if (!other || other == this)
        return;
    std::swap(m_rawData, other->m_rawData);
    std::swap(m_rawDataLen, other->m_rawDataLen);
    std::swap(m_soundTime, other->m_soundTime);
    std::swap(m_soundFormat, other->m_soundFormat);
    std::swap(m_sampleCount, other->m_sampleCount);
    std::swap(m_sampleSize, other->m_sampleSize);
    std::swap(m_stereo, other->m_stereo);
    std::swap(m_sampleRate, other->m_sampleRate);
    std::swap(m_bitRate, other->m_bitRate);
    std::swap(m_5kData, other->m_5kData);
    std::swap(m_5kDataLen, other->m_5kDataLen);
    std::swap(m_temp5kData, other->m_temp5kData);
    std::swap(m_temp5kDataLen, other->m_temp5kDataLen);
}

// --- copies and the object stream ---

int kroSound::Copy(kroObj* target) const
{
    // Returns -1 for a target of another type or when the base copy fails; copying onto itself
    // stops after the base copy.
    auto* dst = dynamic_cast<kroSound*>(target);
    if (!dst || kroComponent::Copy(target) != 1)
        return -1;
    if (dst == this)
        return 1;
    // The temporary file stays with this sound alone: two owners would delete
    // it twice.
    dst->m_extraString = m_extraString;
    // Raw bytes and both previews are copied into new arrays, and each length is zeroed when
    // nothing was copied.
    dst->SetRawData(CopyBytes(m_rawData.get(), m_rawDataLen), m_rawDataLen);
    dst->m_soundFormat = m_soundFormat;
    dst->m_soundTime = m_soundTime;
    dst->m_sampleCount = m_sampleCount;
    dst->m_sampleSize = m_sampleSize;
    dst->m_stereo = m_stereo;
    dst->m_sampleRate = m_sampleRate;
    dst->m_bitRate = m_bitRate;
    dst->m_exportSampleSize = m_exportSampleSize;
    dst->m_exportStereo = m_exportStereo;
    dst->m_exportSampleRate = m_exportSampleRate;
    dst->m_exportBitRate = m_exportBitRate;
    dst->m_5kData = CopyBytes(m_5kData.get(), m_5kDataLen);
    dst->m_5kDataLen = dst->m_5kData ? m_5kDataLen : 0;
    dst->m_temp5kData = CopyBytes(m_temp5kData.get(), m_temp5kDataLen);
    dst->m_temp5kDataLen = dst->m_temp5kData ? m_temp5kDataLen : 0;
    dst->m_exportMode = m_exportMode;
    return 1;
}

kroObj* kroSound::Clone() const
{
    return kroCloneAs<kroSound>(*this);
}

// Field order must match ReadWithTail for the current format. m_temp5kData is not written, so a
// WAV sound read back has no preview until Get5KWaveData rebuilds it.
void kroSound::WriteToBinStream(oBinStream& s) const
{
    kroComponent::WriteToBinStream(s);
    // Null data is written as an empty block, whatever m_rawDataLen holds.
    s.WriteBlockData(m_rawData.get(), m_rawData ? m_rawDataLen : 0);
    s << m_soundFormat << m_soundTime << m_sampleCount;
    s << m_sampleSize << m_stereo << m_sampleRate << m_bitRate;
    s << m_exportSampleSize << m_exportStereo << m_exportSampleRate << m_exportBitRate;
    s.WriteBlockData(m_5kData.get(), m_5kData ? m_5kDataLen : 0);
    s << m_extraString << m_exportMode;
}

// Version checks run from oldest to newest. A 1.0 document needs an exact match; later ones take
// the first reader whose check returns zero or less, and anything past 2.01 uses the current
// reader.
bool kroSound::ReadFromBinStream(iBinStream& s)
{
    const kroDataKeeper* keeper = kroDataKeeper::Instance();
    if (keeper->CheckDocVersion(kroDocVer_1_0) == 0)
        return ReadFromBinStream_1_0(s);
    if (keeper->CheckDocVersion(kroDocVer_1_60) <= 0)
        return ReadFromBinStream_1_60(s);
    if (keeper->CheckDocVersion(kroDocVer_1_61) <= 0)
        return ReadFromBinStream_1_61(s);
    if (keeper->CheckDocVersion(kroDocVer_2_01) <= 0)
        return ReadFromBinStream_2_01(s);
    return ReadFromBinStream_cur(s);
}

namespace {

// A stored block as a new array (null for length 0).
std::unique_ptr<uint8_t[]> ReadBlock(iBinStream& s, uint32_t& len)
{
    // A failed read gives length 0, and so a null array.
    std::vector<uint8_t> bytes;
    s.ReadBlockData(bytes);
    len = s.Good() ? static_cast<uint32_t>(bytes.size()) : 0;
    return CopyBytes(bytes.data(), len);
}

}  // namespace

// withCount adds the sample count, size, stereo flag and rate code after format and time, and
// bitRate adds the bit rate. Returning the stream state lets each reader stop on a short head.
bool kroSound::ReadSoundHead(iBinStream& s, bool withCount, bool bitRate)
{
    if (!kroComponent::ReadFromBinStream(s))
        return false;
    uint32_t len = 0;
    m_rawData = ReadBlock(s, len);
    m_rawDataLen = m_rawData ? len : 0;
    s >> m_soundFormat >> m_soundTime;
    if (withCount)
        s >> m_sampleCount >> m_sampleSize >> m_stereo >> m_sampleRate;
    if (bitRate)
        s >> m_bitRate;
    return s.Good();
}

// The export bit rate is read only when withBitRate is set. The stored preview replaces m_5kData,
// and any WAV preview is dropped so it is rebuilt lazily.
void kroSound::ReadExportRecord(iBinStream& s, bool withBitRate)
{
    s >> m_exportSampleSize >> m_exportStereo >> m_exportSampleRate;
    if (withBitRate)
        s >> m_exportBitRate;
    m_5kData = ReadBlock(s, m_5kDataLen);
    m_5kDataLen = m_5kData ? m_5kDataLen : 0;
    m_temp5kData.reset();
    m_temp5kDataLen = 0;
}

void kroSound::CheckStoredParams()
{
    // Older sounds without a count are measured from their bytes. Tracks and
    // previews size their work by these fields, so a stream that claims more
    // samples than its bytes hold must not drive them either.
    uint32_t count = 0;
    // Each parameter read from the stream is compared with a fresh measurement of the bytes. Any
    // mismatch, including bytes that no longer parse, re-runs ParseSoundParams, which overwrites
    // the members from the bytes.
    uint8_t size = 0, stereo = 0, rate = 0;
    uint16_t bitRate = 0;
    uint8_t format = SOUND_FORMAT_NONE;
    const uint8_t* data = m_rawData.get();
    if (kroMP3Utils::GetMP3Params(data, m_rawDataLen, count, size, stereo, rate, bitRate))
        format = SOUND_FORMAT_MP3;
    else if (kroADPCMUtils::GetADPCMParams(data, m_rawDataLen, count, size, stereo, rate))
        format = SOUND_FORMAT_WAV;
    if (format != m_soundFormat || count != m_sampleCount || size != m_sampleSize || stereo != m_stereo ||
        rate != m_sampleRate || bitRate != m_bitRate)
        ParseSoundParams();
}

// Format 1.0 stored no parameters, so they are measured and the preview is rebuilt right away.
bool kroSound::ReadFromBinStream_1_0(iBinStream& s)
{
    if (!ReadSoundHead(s, false, false))
        return false;
    ParseSoundParams();
    Create5KWaveData();
    return true;
}

// Format 1.60 stored parameters but no export record or preview, so the preview is rebuilt here.
bool kroSound::ReadFromBinStream_1_60(iBinStream& s)
{
    if (!ReadSoundHead(s, true, false))
        return false;
    CheckStoredParams();
    Create5KWaveData();
    return true;
}

// Format 1.61 adds the export record without a bit rate, and has no extra string or export mode.
bool kroSound::ReadFromBinStream_1_61(iBinStream& s)
{
    if (!ReadSoundHead(s, true, false))
        return false;
    ReadExportRecord(s, false);
    CheckStoredParams();
    return s.Good();
}

bool kroSound::ReadFromBinStream_2_01(iBinStream& s)
{
    return ReadWithTail(s, false);
}

bool kroSound::ReadFromBinStream_cur(iBinStream& s)
{
    return ReadWithTail(s, true);
}

// Formats 2.01 and current differ only in the export bit rate; both read the extra string and
// export mode after the export record.
bool kroSound::ReadWithTail(iBinStream& s, bool exportBitRate)
{
    if (!ReadSoundHead(s, true, true))
        return false;
    ReadExportRecord(s, exportBitRate);
    s >> m_extraString >> m_exportMode;
    CheckStoredParams();
    return s.Good();
}
