/*
 * Turns a sound's raw data into FLASoundMedia. MP3 data is decoded from its first frame header to
 * PCM with the decoder delay dropped, then re-encoded with LAME at kFLASoundBitRate. The PCM also
 * supplies an 8-bit preview appended after the MP3 bytes, and rate and channel count give the
 * format and export codes. Other data has its parameters read by the ADPCM utilities and its data
 * chunk copied as it is. FLAConvertSound dispatches on the sound's format.
 */
#include "FLAConvert/FlaLib/FLASoundMedia.h"

#include <lame/lame.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <memory>

#include "VAVIza/CSWFLib/kroADPCMUtils.h"
#include "VAVIza/CSWFLib/kroMP3Decoder.h"
#include "VAVIza/CSWFLib/kroMP3Utils.h"
#include "VAVIza/CSWFLib/kroSound.h"

namespace {

// Bit rates (kbit/s) of the export quality codes 6, 7, 8 ...
constexpr uint16_t kExportBitRates[] = {8, 16, 20, 24, 32, 48, 56, 64, 80, 112, 128, 160};
// Size of the buffer that receives the output of each LAME encode call.
constexpr int kMp3Buffer = 8640;
// The preview keeps one value per step of rate / 5512: 44100 gives 8, 22050 gives 4 and 11025
// gives 2.
constexpr uint32_t kPreviewRate = 5512;

struct LameCloser {
    void operator()(lame_global_flags* g) const { lame_close(g); }
};
using LamePtr = std::unique_ptr<lame_global_flags, LameCloser>;

// Returns null when LAME cannot be set up. Equal input and output rates mean no resampling.
LamePtr MakeEncoder(uint32_t rate, uint32_t channels)
{
    LamePtr lame(lame_init());
    if (!lame)
        return nullptr;
    lame_set_in_samplerate(lame.get(), static_cast<int>(rate));
    lame_set_out_samplerate(lame.get(), static_cast<int>(rate));
    lame_set_mode(lame.get(), channels == 1 ? MONO : STEREO);
    lame_set_brate(lame.get(), kFLASoundBitRate);
    // The frames are stored without a file around them: no room for a tag
    // frame that would never be filled in.
    lame_set_bWriteVbrTag(lame.get(), 0);
    if (lame_init_params(lame.get()) < 0)
        return nullptr;
    return lame;
}

// 5512 gives 0, 11025 gives 1, 22050 gives 2, and 44100 and 48000 both give 3, since the index is
// capped.
uint32_t RateIndex(uint32_t rate)
{
    return std::min<uint32_t>(rate / 11025, 3);
}

// Little-endian 16-bit, low byte first.
void PutSample(std::vector<uint8_t>& pcm, short s)
{
    const auto u = static_cast<uint16_t>(s);
    pcm.push_back(static_cast<uint8_t>(u & 0xFF));
    pcm.push_back(static_cast<uint8_t>(u >> 8));
}

}  // namespace

// For example, 44100 Hz stereo gives 0x20 + 12 + 2 + 1 = 0x2F.
uint16_t FLAMP3FormatCode(uint32_t rate, uint32_t channels)
{
    return static_cast<uint16_t>((0x20 + 4 * RateIndex(rate) + 2 + (channels - 1)) & 0xFF);
}

uint16_t FLAMP3ExportFormat(uint32_t rate, uint32_t channels)
{
    // For example, 44100 Hz stereo gives 6 + 2 − 3 = 5, and 22050 Hz mono gives 4 + 1 − 3 = 2.
    return static_cast<uint16_t>(2 * RateIndex(rate) + channels - 3);
}

uint16_t FLAMP3ExportQuality(uint32_t kbps)
{
    const auto* at = std::find(std::begin(kExportBitRates), std::end(kExportBitRates), kbps);
    // 128 kbit/s is entry 10 and gives 16. A rate not in the table falls back to 7, the 16 kbit/s
    // code.
    return at == std::end(kExportBitRates) ? 7 : static_cast<uint16_t>(6 + (at - std::begin(kExportBitRates)));
}

uint32_t FLAPreviewStep(uint32_t rate)
{
    // Only the low 8 bits are kept, and the step is at least 1.
    return std::max<uint32_t>(1, (rate / kPreviewRate) & 0xFF);
}

bool FLAConvertMP3Sound(const uint8_t* data, size_t len, uint32_t importedSamples, FLASoundMedia& out)
{
    // Reset first, so a false result leaves out empty.
    out = FLASoundMedia();
    if (!data || len < 4 || len > UINT32_MAX)
        return false;
    // The header search ends with the data.
    uint32_t first = 0;
    if (!kroMP3Utils::SeekToFirstFrame(data, static_cast<uint32_t>(len), first))
        return false;
    const uint8_t* frames = data + first;
    const uint32_t size = static_cast<uint32_t>(len) - first;
    SMP3FrameHeader header;
    uint32_t rate = 0, samplesPerFrame = 0, frameLength = 0;
    uint16_t kbps = 0;
    if (size < 4 || !kroMP3Utils::CheckMP3Frame(frames, header, rate, samplesPerFrame, frameLength, kbps))
        return false;
    kroMP3Decoder decoder(frames, size);
    if (decoder.FrameCount() == 0)
        return false;
    // The decoder's rate replaces the rate read from the first header.
    rate = decoder.SampleRate();
    const uint32_t channels = decoder.Channels();
    LamePtr lame = MakeEncoder(rate, channels);
    if (!lame)
        return false;

    std::vector<uint8_t> pcm, mp3;
    unsigned char buffer[kMp3Buffer];
    short left[kroMP3Decoder::kMaxFrameSamples], right[kroMP3Decoder::kMaxFrameSamples];
    uint64_t total = 0;
    bool leading = true;  // encoder output before the first frame header is dropped
    // The decoder's delay is silence that is not part of the sound: left in,
    // every conversion would make the sound longer.
    uint32_t skip = kroMP3Utils::kDecoderDelay;
    // One pass more than there are frames, for anything the decoder still holds.
    for (uint32_t f = 0; f <= decoder.FrameCount(); ++f) {
        // Frame indices are decoded in turn; the extra last pass flushes the decoder instead.
        const uint32_t got = f < decoder.FrameCount() ? decoder.DecodeFrame(f, left, right)
                                                      : decoder.Flush(left, right);
        // The delay is dropped from the front of the decoded output and may span several frames
        // until skip reaches 0.
        const uint32_t dropped = std::min(skip, got);
        skip -= dropped;
        const uint32_t n = got - dropped;
        if (n == 0)
            continue;
        const short* l = left + dropped;
        // For mono, the right pointer aliases the left one, so LAME receives the same samples for
        // both.
        const short* r = channels == 2 ? right + dropped : l;
        total += n;
        for (uint32_t k = 0; k < n; ++k) {
            PutSample(pcm, l[k]);
            if (channels == 2)
                PutSample(pcm, r[k]);
        }
        const int m = lame_encode_buffer(lame.get(), l, r, static_cast<int>(n), buffer, kMp3Buffer);
        // Once a block starting with 0xFF has been kept, every later block is kept.
        if (m > 0 && (!leading || buffer[0] == 0xFF)) {
            mp3.insert(mp3.end(), buffer, buffer + m);
            leading = false;
        }
    }
    const int m = lame_encode_flush(lame.get(), buffer, kMp3Buffer);
    if (m > 0)
        mp3.insert(mp3.end(), buffer, buffer + m);
    // Fails when nothing was decoded or the sample count does not fit 32 bits; out is still empty
    // then.
    if (total == 0 || total > UINT32_MAX)
        return false;

    const uint32_t step = FLAPreviewStep(rate);
    const size_t values = pcm.size() / 2;
    // For stereo the values are interleaved, so the step counts values rather than frames. For
    // example, 8000 mono values at 44100 Hz give 1000 preview bytes.
    const size_t count = values / step;
    out.bytes = std::move(mp3);
    out.compressedLength = static_cast<uint32_t>(out.bytes.size());
    // A byte of 1 after the MP3 frames; compressedLength does not count it.
    out.bytes.push_back(1);
    out.bytes.reserve(out.bytes.size() + count);
    for (size_t i = 0; i < count; ++i)
        out.bytes.push_back(pcm[2 * i * step + 1] ^ 0x80);
    out.previewLength = static_cast<uint32_t>(count);
    out.format = FLAMP3FormatCode(rate, channels);
    out.sampleRate = rate;
    out.channels = channels;
    out.decodedSamples = static_cast<uint32_t>(total);
    // The imported sample count wins when it is nonzero.
    out.sampleCount = importedSamples ? importedSamples : out.decodedSamples;
    out.sourceBitRate = kbps;
    out.exportFormat = FLAMP3ExportFormat(rate, channels);
    out.exportQuality = FLAMP3ExportQuality(kbps);
    out.exportFlag = 0;
    return true;
}

bool FLAConvertWAVSound(const uint8_t* data, size_t len, FLASoundMedia& out)
{
    out = FLASoundMedia();
    if (!data || len > UINT32_MAX)
        return false;
    const auto n = static_cast<uint32_t>(len);
    uint32_t samples = 0;
    uint8_t sixteen = 0, stereo = 0, rateCode = 0;
    if (!kroADPCMUtils::GetADPCMParams(data, n, samples, sixteen, stereo, rateCode))
        return false;
    // Stereo is bit 0, 16-bit is bit 1 and the rate code is bits 2 and up. For example, rate code
    // 3, 16-bit stereo gives 1 + 2 + 12 = 15.
    out.format = static_cast<uint16_t>((stereo + 2 * sixteen + 4 * rateCode) & 0xFF);
    out.sampleRate = kroSound::GetU32SampleRate(rateCode);
    out.channels = stereo ? 2 : 1;
    out.sampleCount = samples;
    // The data chunk only: chunks after it are no samples.
    uint32_t offset = 0, bytes = 0;
    if (kroADPCMUtils::SeekToFirstFrame(data, n, offset, bytes) && offset <= n)
        out.bytes.assign(data + offset, data + offset + std::min(bytes, n - offset));
    return true;
}

bool FLAConvertSound(kroSound& sound, FLASoundMedia& out)
{
    if (sound.m_soundFormat == kroSound::SOUND_FORMAT_MP3)
        return FLAConvertMP3Sound(sound.GetRawData(), sound.GetRawDataLen(), sound.GetImportedSampleCount(), out);
    return FLAConvertWAVSound(sound.GetRawData(), sound.GetRawDataLen(), out);
}
