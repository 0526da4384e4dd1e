/*
 * Replaces DefineSound records with a sound file re-encoded as MP3. GetRepEventSoundTag reads the
 * file, re-encodes it at its export rate, bit rate and channel setting, and writes the record body
 * into rep.data. The two Replace functions pass this builder and a DefineSound filter to
 * RewriteFromFile or RewriteFromFiles.
 */
#include "VAVIza/SWFReplace/SoundReplacer.h"

#include <vector>

#include "SWFBase/SWFParse/SWFParse.h"
#include "SWFBase/SWFParse/SWFTag.h"
#include "SWFBase/SWFSDK/FDTSounds.h"
#include "SWFBase/SWFSDK/SWFTagCodes.h"
#include "VAVIza/CSWFLib/kroMP3Decoder.h"
#include "VAVIza/CSWFLib/kroMP3Utils.h"
#include "VAVIza/CSWFLib/kroSound.h"
#include "VAVIza/SWFReplace/SWFModifier.h"

namespace SoundReplacer {

namespace {

constexpr uint8_t kFormatMP3 = 2;
// Seek samples written before the MP3 frames.
constexpr uint8_t kSeek[2] = {0x50, 0x04};

bool IsEventSound(unsigned short code)
{
    return code == kTagDefineSound;
}

}  // namespace

bool GetRepEventSoundTag(REP_TAG& rep, const std::string& path)
{
    // The decoder's complaint count is taken before encoding and compared afterwards, so any new
    // complaint refuses the file.
    const uint64_t complaints = kroMP3Decoder::Complaints();
    kroSound sound;
    if (!sound.ReadFile(path.c_str()) || sound.m_sampleCount == 0)
        return false;
    // A source rate that maps to zero is refused here, since the sample count is divided by it
    // below.
    const uint32_t ownRate = kroSound::GetU32SampleRate(sound.m_sampleRate);
    if (ownRate == 0)
        return false;
    const uint32_t rate = kroSound::GetU32SampleRate(sound.m_exportSampleRate);
    const std::vector<uint8_t> mp3 = sound.GetStandardMP3(rate, sound.m_exportBitRate, sound.m_exportStereo);
    // A damaged MP3 file is refused as a whole rather than written in part.
    if (mp3.empty() || kroMP3Decoder::Complaints() != complaints)
        return false;
    uint32_t mp3Samples = 0;
    uint8_t sixteen = 0, stereo = 0, rateCode = 0;
    uint16_t bitRate = 0;
    if (!kroMP3Utils::GetMP3Params(mp3.data(), static_cast<uint32_t>(mp3.size()), mp3Samples, sixteen, stereo,
                                   rateCode, bitRate))
        return false;
    // Rescales the source sample count to the export rate: 44100 samples at 44100 Hz exported at
    // 22050 Hz give 22050. The double keeps the product from overflowing 32 bits.
    const auto samples = static_cast<uint32_t>(static_cast<double>(sound.m_sampleCount) * rate / ownRate);

    std::vector<uint8_t> data(kSeek, kSeek + 2);
    data.insert(data.end(), mp3.begin(), mp3.end());
    FDTDefineSound tag;
    SSound& fields = tag.Sound();
    fields.format = kFormatMP3;
    // Only the two low bits of the MP3's rate code fit the record's rate field; the 16-bit flag is
    // always set.
    fields.rate = rateCode & 3;
    fields.sixteenBit = 1;
    fields.stereo = stereo ? 1 : 0;
    fields.sampleCount = samples;
    tag.SetData(data.data(), static_cast<unsigned long>(data.size()));
    // rep.code is set only after the body has been written; a failed write returns false first.
    if (!WrittenRecordBody(tag, rep.data))
        return false;
    rep.code = kTagDefineSound;
    return true;
}

int ReplaceEventSoundTag(CSWFParse* movie, CSWFTag* tag, const char* path, const char* output)
{
    return RewriteFromFile(movie, tag, path, output, IsEventSound, GetRepEventSoundTag);
}

int ReplaceEventSoundTagMap(CSWFParse* movie, const std::map<CSWFTag*, std::string>& files, const char* output)
{
    return RewriteFromFiles(movie, files, output, IsEventSound, GetRepEventSoundTag);
}

}  // namespace SoundReplacer
