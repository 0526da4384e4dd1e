// The sound component of the movie model: one whole sound file in memory
// (an MP3 file byte for byte, or a 16-bit PCM WAV file that any other format
// is converted to), its parameters, a small 8-bit preview waveform of about
// 5.5 kHz, and MP3 streams of it at chosen export settings.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "VAVIza/CSWFLib/kroObj.h"

enum IMPORT_SOUND_PROGRESS { kSoundProgressStart = 0, kSoundProgressStep = 1, kSoundProgressEnd = 2 };
using SoundProgressProc = bool (*)(IMPORT_SOUND_PROGRESS stage, int done, int total, void* data);

class kroSound : public kroComponent {
public:
    enum : uint8_t { SOUND_FORMAT_NONE = 0, SOUND_FORMAT_MP3 = 1, SOUND_FORMAT_WAV = 2 };
    enum : uint8_t { kExportDocument = 0, kExportClosest = 1, kExportCustom = 2 };
    static constexpr uint16_t kTypeCode = kroTypeSound;

    kroSound();
    ~kroSound() override;

    // Object stream: the component part, the raw file, format, duration,
    // sample count, the import and export records, the MP3 preview, the extra
    // text and the export mode. Reading picks the layout by the document
    // version; parameters the raw bytes contradict are derived from them.
    void WriteToBinStream(oBinStream& s) const override;
    bool ReadFromBinStream(iBinStream& s) override;
    // Everything but the callback and the temporary file; -1 for a null
    // target or one that is not a sound.
    int Copy(kroObj* target) const override;
    kroObj* Clone() const override;

    static uint32_t GetU32SampleRate(uint8_t code);
    static uint8_t GetU8SampleRate(uint32_t hz);
    // 1 MP3, 2 WAV (seconds = samples / rate), 0 with every output 0.
    static uint32_t GetSoundParams(const char* path, double& seconds, uint32_t& sampleCount, uint8_t& sampleSize,
                                   uint8_t& stereo, uint8_t& rateCode, uint16_t& bitRate);

    void SetCallback(SoundProgressProc proc, void* data)
    {
        m_progressProc = proc;
        m_progressData = data;
    }
    double GetSoundTime() const { return m_soundTime; }
    uint32_t GetRawDataLen() const { return m_rawDataLen; }
    const uint8_t* GetRawData() const { return m_rawData.get(); }
    // Sets the raw bytes only, without parsing.
    void SetRawData(std::unique_ptr<uint8_t[]> data, uint32_t len);
    // Takes over an imported sound file and parses it; false when it is
    // neither MP3 nor RIFF/WAVE PCM (the bytes stay).
    bool SetImportData(std::unique_ptr<uint8_t[]> data, uint32_t len);
    bool SetImportData(const std::vector<uint8_t>& data);
    // Loads a sound file of any format libsndfile reads.
    bool ReadFile(const char* path);
    bool ParseSoundParams();
    // Length in 44.1 kHz samples.
    uint32_t GetMaxPos44() const;
    // The sample count of the imported DefineSound body kept in m_pData
    // (flags byte, then the count); 0 when there is none.
    uint32_t GetImportedSampleCount();

    void SetCustomExportProperties(uint32_t hz, uint16_t bitRate, uint8_t stereo);
    void GetClosedExportProperties(uint32_t& hz, uint16_t& bitRate, uint8_t& stereo) const;

    // Builds the preview waveform; false only when the callback cancels.
    bool Create5KWaveData();
    uint32_t Get5KWaveDataLen();
    const uint8_t* Get5KWaveData();

    // An MP3 stream of the sound at the output rate, bit rate and channels
    // asked (with export mode 1 a fitting MP3 comes back byte for byte from
    // its first frame). Empty when nothing was produced.
    std::vector<uint8_t> GetStandardMP3(uint32_t hz, uint16_t bitRate, uint8_t stereo) const;

    // Swaps the sound data, parameters and waveforms (not the export settings).
    void ExchangeRawData(kroSound* other);

    std::string m_tempFilePath;  // deleted with the sound when set
    SoundProgressProc m_progressProc = nullptr;
    void* m_progressData = nullptr;
    std::unique_ptr<uint8_t[]> m_rawData;
    uint32_t m_rawDataLen = 0;
    double m_soundTime = 0;
    uint8_t m_soundFormat = SOUND_FORMAT_NONE;
    uint32_t m_sampleCount = 0;
    uint8_t m_sampleSize = 0;
    uint8_t m_stereo = 0;
    uint8_t m_sampleRate = 0;
    uint16_t m_bitRate = 0;
    std::unique_ptr<uint8_t[]> m_5kData;
    uint32_t m_5kDataLen = 0;
    uint8_t m_exportSampleSize = 2;
    uint8_t m_exportStereo = 0;
    uint8_t m_exportSampleRate = 1;
    uint16_t m_exportBitRate = 32;
    std::unique_ptr<uint8_t[]> m_temp5kData;
    uint32_t m_temp5kDataLen = 0;
    std::string m_extraString;
    uint8_t m_exportMode = kExportDocument;

private:
    bool ReadFromBinStream_1_0(iBinStream& s);
    bool ReadFromBinStream_1_60(iBinStream& s);
    bool ReadFromBinStream_1_61(iBinStream& s);
    bool ReadFromBinStream_2_01(iBinStream& s);
    bool ReadFromBinStream_cur(iBinStream& s);
    // The component part up to the import record (withCount: the record is
    // there; bitRate: it holds m_bitRate).
    bool ReadSoundHead(iBinStream& s, bool withCount, bool bitRate);
    void ReadExportRecord(iBinStream& s, bool withBitRate);
    // 2.01 and later: the export record, the extra text and the export mode.
    bool ReadWithTail(iBinStream& s, bool exportBitRate);
    // Re-derives the parameters when the raw bytes do not give those read
    // (which also measures sounds stored without them).
    void CheckStoredParams();
    bool Create5KFromMP3();
    bool Create5KFromWAV();
    std::vector<uint8_t> EncodeMP3(uint32_t hz, uint16_t bitRate, uint8_t stereo) const;
    std::vector<uint8_t> ReencodeMP3(uint32_t hz, uint16_t bitRate, uint8_t stereo) const;
};
