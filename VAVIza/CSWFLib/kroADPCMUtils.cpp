/*
 * Parses RIFF/WAVE images of 8- or 16-bit PCM held in memory, and converts sound files to 16-bit
 * PCM WAV through libsndfile. ScanWav walks the chunks after the 12-byte RIFF/WAVE header, takes
 * channels, rate code and sample width from "fmt ", and takes the data offset and length from
 * "data", cut to the bytes present. Each public query runs a fresh scan and keeps no state between
 * calls. Convert opens the source with libsndfile, returns early for a 16-bit PCM WAV unless
 * forced, and otherwise streams the frames into a new temporary file, which it deletes if copying
 * fails.
 */
#include "VAVIza/CSWFLib/kroADPCMUtils.h"

#include <sndfile.h>

#include <cstring>
#include <memory>
#include <vector>

#include "KMCommon/MacCommon/FileUtil.h"
#include "SWFBase/SWFSDK/FDTSounds.h"
#include "VAVIza/CSWFLib/kroSoundRate.h"

namespace {

// Packs the four characters low byte first, so the result equals what read32 returns for the same
// four bytes in the image; "RIFF" gives 0x46464952.
constexpr uint32_t FourCC(const char (&id)[5])
{
    return uint32_t(uint8_t(id[0])) | uint32_t(uint8_t(id[1])) << 8 | uint32_t(uint8_t(id[2])) << 16 |
           uint32_t(uint8_t(id[3])) << 24;
}

// Lets every early return in CopyToWav16 and Convert close the libsndfile handles.
struct SndFileCloser {
    void operator()(SNDFILE* f) const { sf_close(f); }
};
using SndFilePtr = std::unique_ptr<SNDFILE, SndFileCloser>;

// The scan result: the parsed format, the data chunk's byte offset in the image, and whether a
// data chunk was met.
struct DataChunk {
    SSound sound;
    uint32_t offset = 0;
    bool found = false;
};

// The whole scan; `found` tells whether a data chunk was seen.
bool ScanWav(const uint8_t* data, uint32_t len, DataChunk& out)
{
    // The reset means a failed scan leaves zeros, which CheckWavFormat and the other callers pass
    // on unchanged.
    out = DataChunk{};
    if (!data)
        return false;
    SSound& s = out.sound;
    s.format = 1;
    uint64_t pos = 0;
    if (kroADPCMUtils::read32(data, len, pos) != FourCC("RIFF"))
        return false;
    // The RIFF size is often wrong (streamed, cut or padded files): the
    // chunks are read up to the real end, as players do.
    if (len < 12)
        return false;
    // Skips the RIFF size field; the loop below stops at len instead.
    kroADPCMUtils::read32(data, len, pos);
    if (kroADPCMUtils::read32(data, len, pos) != FourCC("WAVE"))
        return false;
    bool haveFormat = false;
    // A chunk header read past the end gives id 0, which matches no chunk, and pos still moves
    // forward, so the loop ends on a truncated tail.
    while (pos < len) {
        const uint32_t id = kroADPCMUtils::read32(data, len, pos);
        const uint32_t size = kroADPCMUtils::read32(data, len, pos);
        const uint64_t start = pos;
        if (id == FourCC("fmt ")) {
            if (start + 2 >= len)
                return false;
            uint64_t p = start;
            // The fmt chunk's first 16-bit field must be 1; any other format code refuses the
            // image.
            if (kroADPCMUtils::read16(data, len, p) != 1)
                return false;
            // One or two channels only; a cut chunk says nothing.
            if (start + 4 >= len || (data[start + 2] != 1 && data[start + 2] != 2) || data[start + 3] != 0)
                return false;
            // A count of 1 gives 0 and 2 gives 1, so stereo + 1 is the channel count in the
            // arithmetic below.
            s.stereo = static_cast<uint8_t>(data[start + 2] - 1);
            p = start + 4;
            // A rate that kroSoundRateCode cannot map refuses the image; there is no fallback
            // rate.
            const auto code = kroSoundRateCode(kroADPCMUtils::read32(data, len, p));
            if (!code)
                return false;
            s.rate = *code;
            // 8 and 16 bits only: wider samples read as narrower ones are noise.
            if (start + 16 >= len)
                return false;
            // Bits per sample sits 14 bytes into the fmt chunk, which is why the check above needs
            // more than 16 bytes after start.
            p = start + 14;
            const uint16_t bits = kroADPCMUtils::read16(data, len, p);
            if (bits != 8 && bits != 16)
                return false;
            s.sixteenBit = bits == 16 ? 1 : 0;
            haveFormat = true;
        } else if (id == FourCC("data")) {
            // A data chunk before any fmt chunk refuses the image, because its frame size would be
            // unknown.
            if (!haveFormat)
                return false;
            // Only the bytes present count.
            const uint64_t have = start < len ? len - start : 0;
            // With a declared size of 1000 but 600 bytes left, dataLength is 600; for 16-bit
            // stereo that gives 600 / 2 / 2 = 150 sample frames.
            s.dataLength = static_cast<uint32_t>(size < have ? size : have);
            s.sampleCount = s.dataLength / (s.sixteenBit + 1u) / (s.stereo + 1u);
            out.offset = static_cast<uint32_t>(start < len ? start : len);
            out.found = true;
        }
        pos = start + size;
    }
    // True also when no data chunk was met; SeekTo uses found to tell the two cases apart.
    return true;
}

bool IsWav16(const SF_INFO& info)
{
    return (info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_WAV &&
           (info.format & SF_FORMAT_SUBMASK) == SF_FORMAT_PCM_16;
}

// info comes by value, so setting the output format leaves the caller's copy alone; string
// metadata is copied before the samples.
bool CopyToWav16(SNDFILE* src, SF_INFO info, const std::string& outPath)
{
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    if (info.channels < 1 || !sf_format_check(&info))
        return false;
    SndFilePtr out(sf_open(outPath.c_str(), SFM_WRITE, &info));
    if (!out)
        return false;
    for (int kind = SF_STR_FIRST; kind <= SF_STR_LAST; ++kind) {
        if (const char* text = sf_get_string(src, kind))
            sf_set_string(out.get(), kind, text);
    }
    std::vector<int> buffer(1024);
    // Frames per read are chosen so that every channel fits in the 1024-int buffer: 2 channels
    // give 512 frames. Above 1024 channels this is 0, and the copy is refused.
    const sf_count_t frames = 1024 / info.channels;
    if (frames < 1)
        return false;
    for (;;) {
        const sf_count_t got = sf_readf_int(src, buffer.data(), frames);
        if (got <= 0)
            break;
        if (sf_writef_int(out.get(), buffer.data(), got) != got)
            return false;
    }
    // The loop stops when a read returns nothing; success depends only on the writer's error state
    // at that point.
    return sf_error(out.get()) == SF_ERR_NO_ERROR;
}

bool Convert(const std::string& srcPath, std::string& outPath, bool force)
{
    outPath.clear();
    SF_INFO info{};
    SndFilePtr src(sf_open(srcPath.c_str(), SFM_READ, &info));
    if (!src)
        return false;
    // Nothing is written here: the result is true with outPath left empty, and callers use the
    // source file itself.
    if (!force && IsWav16(info))
        return true;
    // The temporary folder must be known: an empty one would put the file
    // beside the working directory.
    if (UA_GetTempPath().empty())
        return false;
    std::string temp;
    // A non-zero return means no temporary file was created, so there is nothing to delete.
    if (GetTempFileNameSuffix(nullptr, "swfsound", ".wav", temp) != 0)
        return false;
    if (!CopyToWav16(src.get(), info, temp)) {
        // Removes the partly written file so that a failure leaves nothing behind.
        UA_DeleteFile(temp);
        return false;
    }
    outPath = temp;
    return true;
}

}  // namespace

uint32_t kroADPCMUtils::read32(const uint8_t* data, uint32_t len, uint64_t& pos)
{
    uint32_t v = 0;
    // The strict comparison treats a value ending exactly at len as absent. pos advances either
    // way, so callers can compute offsets from pos alone.
    if (pos + 4 < len) {
        const uint8_t* p = data + pos;
        v = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    }
    pos += 4;
    return v;
}

uint16_t kroADPCMUtils::read16(const uint8_t* data, uint32_t len, uint64_t& pos)
{
    uint16_t v = 0;
    if (pos + 2 < len)
        v = static_cast<uint16_t>(data[pos] | data[pos + 1] << 8);
    pos += 2;
    return v;
}

bool kroADPCMUtils::CheckWavFormat(const uint8_t* data, uint32_t len, SSound* s, uint32_t& dataOffset)
{
    DataChunk chunk;
    const bool ok = ScanWav(data, len, chunk);
    if (s) {
        // The copied SSound carries no data pointer, only the parsed fields.
        chunk.sound.data = nullptr;
        *s = chunk.sound;
    }
    dataOffset = chunk.offset;
    return ok;
}

bool kroADPCMUtils::IsValidADPCM(const uint8_t* data, uint32_t len)
{
    DataChunk chunk;
    return ScanWav(data, len, chunk);
}

bool kroADPCMUtils::GetADPCMParams(const uint8_t* data, uint32_t len, uint32_t& sampleCount, uint8_t& sampleSize,
                                   uint8_t& stereo, uint8_t& rateCode)
{
    DataChunk chunk;
    const bool ok = ScanWav(data, len, chunk);
    // Every output is zeroed on failure, so callers never see values from a half-parsed header.
    sampleCount = ok ? chunk.sound.sampleCount : 0;
    sampleSize = ok ? chunk.sound.sixteenBit : 0;
    stereo = ok ? chunk.sound.stereo : 0;
    rateCode = ok ? chunk.sound.rate : 0;
    return ok;
}

bool kroADPCMUtils::SeekTo(const uint8_t* data, uint32_t len, uint32_t sample, uint32_t& offset, uint32_t& remaining)
{
    DataChunk chunk;
    remaining = 0;
    if (!ScanWav(data, len, chunk) || !chunk.found) {
        offset = 0;
        return false;
    }
    const SSound& s = chunk.sound;
    // Bytes per frame are channels × sample bytes, so sample 10 of a 16-bit stereo sound lies 40
    // bytes into the data. 64-bit arithmetic keeps large sample numbers from wrapping.
    const uint64_t byteOffset = uint64_t(s.stereo + 1u) * (s.sixteenBit + 1u) * sample;
    const uint32_t usable = s.dataLength;  // already cut to the bytes present
    if (byteOffset < usable) {
        offset = static_cast<uint32_t>(chunk.offset + byteOffset);
        remaining = static_cast<uint32_t>(usable - byteOffset);
        return true;
    }
    // Past the end, offset points just after the usable data and remaining stays 0.
    offset = chunk.offset + usable;
    return false;
}

bool kroADPCMUtils::SeekToFirstFrame(const uint8_t* data, uint32_t len, uint32_t& offset, uint32_t& remaining)
{
    return SeekTo(data, len, 0, offset, remaining);
}

bool kroADPCMUtils::SoundConvert(const std::string& srcPath, std::string& outPath)
{
    return Convert(srcPath, outPath, false);
}

bool kroADPCMUtils::ConvertToWav16(const std::string& srcPath, std::string& outPath)
{
    return Convert(srcPath, outPath, true);
}

bool kroADPCMUtils::SoundConvert(const char* srcPath, char* outPath, unsigned outSize)
{
    if (!outPath || outSize == 0)
        return false;
    // The buffer is zeroed first, so it holds an empty string after every failure, and also after
    // a success where the source needed no conversion.
    std::memset(outPath, 0, outSize);
    if (!srcPath)
        return false;
    std::string temp;
    if (!SoundConvert(std::string(srcPath), temp))
        return false;
    // The path must leave room for the terminating zero that the memset provides; a path that does
    // not fit is deleted, so no orphan file remains.
    if (temp.size() >= outSize) {
        UA_DeleteFile(temp);
        return false;
    }
    std::memcpy(outPath, temp.data(), temp.size());
    return true;
}
