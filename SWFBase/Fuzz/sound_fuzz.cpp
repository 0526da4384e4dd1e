// Sound file images through the MP3 and WAV readers and the sound object:
// header checks, frame walks and seeks, RIFF/WAVE parsing, then the bytes
// taken over as a sound (parameters, preview waveform), through the object
// stream and back, played through a track and, when short, re-encoded.
//
// Input: one header byte (bit 0 stereo output, bits 1-2 output rate
// 5512/11025/22050/44100 Hz), then the file.
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "SWFBase/Fuzz/FuzzInput.h"
#include "SWFBase/SWFSDK/FDTSounds.h"
#include "VAVIza/CSWFLib/SoundTrack.h"
#include "VAVIza/CSWFLib/kroADPCMUtils.h"
#include "VAVIza/CSWFLib/kroBinStream.h"
#include "VAVIza/CSWFLib/kroMP3Utils.h"
#include "VAVIza/CSWFLib/kroSound.h"
#include "VAVIza/CSWFLib/kroSoundInfo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < vex::fuzz::kSoundHeaderSize || size > (16u << 20))
        return 0;
    const uint8_t header = data[0];
    const uint8_t* file = data + vex::fuzz::kSoundHeaderSize;
    const auto len = static_cast<uint32_t>(size - vex::fuzz::kSoundHeaderSize);

    uint32_t count = 0, offset = 0, index = 0, start = 0, remaining = 0;
    uint8_t sampleSize = 0, stereo = 0, rate = 0;
    uint16_t kbps = 0;
    kroMP3Utils::GetMP3Params(file, len, count, sampleSize, stereo, rate, kbps);
    kroMP3Utils::GetValidMP3BufLen(file, len);
    kroMP3Utils::SeekTo(file, len, count / 2, offset, index, start);
    if (len >= 10)
        kroMP3Utils::CalcID3TagSize(file);
    SSound s;
    kroADPCMUtils::CheckWavFormat(file, len, &s, offset);
    kroADPCMUtils::SeekTo(file, len, s.sampleCount / 2, offset, remaining);

    kroSound sound;
    auto copy = std::make_unique<uint8_t[]>(len ? len : 1);
    if (len)
        std::memcpy(copy.get(), file, len);
    if (!sound.SetImportData(std::move(copy), len))
        return 0;
    sound.Get5KWaveData();
    {
        oBinStream out;
        sound.WriteToBinStream(out);
        const std::vector<uint8_t> bytes = out.ToBytes();
        iBinStream in;
        in.ReadFromMemory(bytes.size(), bytes.data());
        kroSound back;
        if (!back.ReadFromBinStream(in) || back.m_sampleCount != sound.m_sampleCount)
            __builtin_trap();
    }

    static const uint32_t rates[] = {5512, 11025, 22050, 44100};
    kroSoundInstance instance(&sound);
    instance.m_loopCount = 2;
    instance.m_soundInfo.m_effect = static_cast<uint8_t>(header >> 3);
    CSoundTrack track(0, &instance, 100, rates[(header >> 1) & 3], header & 1, 4096, header & 0x80 ? 9 : 1);
    std::vector<short> out(2 * 3000);
    track.GetSamples(out.data(), 0, 3000);
    track.GetSamples(out.data(), track.GetTotalSamples() / 2, 3000);
    if (sound.m_sampleCount <= 20000) {
        sound.m_exportMode = header & 0x40 ? kroSound::kExportClosest : kroSound::kExportDocument;
        sound.GetStandardMP3(22050, 32, header & 1);
    }
    return 0;
}
