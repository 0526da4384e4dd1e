// Sounds and embedded videos of the movie model as XFL media items: a
// "DOMSoundItem" or "DOMVideoItem" entry in the media list of DOMDocument.xml
// and the data in bin/<item>.dat.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "FLAConvert/XFLLib/XFLLibrary.h"

class CSWFParse;

class XFLSound : public XFLObject {
public:
    explicit XFLSound(CSWFParse* movie) : m_pSWF(movie) {}

    // Names the item and prepares its data (GetSoundDat).
    void BuildLibraryObject(kroObj* obj) override;
    // Fills the entry's values and the data: an MP3 sound encoded again with
    // its preview waveform after it, or a WAV file's samples. True when there
    // is data.
    bool GetSoundDat(kroObj* obj);
    // Creates the folders and writes the data file; false when it cannot be
    // written (true, without a file, when there is no data).
    bool WriteToFile(std::string) override;
    void AddDescription(XFLElement& root, XFLDocument& doc) override;

    // "44kHz 16bit Stereo" for the model's rate code, size and stereo flags.
    static std::string FormatText(uint8_t rateCode, uint8_t sixteenBit, uint8_t stereo);

    CSWFParse* m_pSWF;
    std::string m_format;
    std::string m_sampleCount;
    std::string m_dataLength;
    std::string m_cachedSampleCount;
    std::string m_exportBits;
    std::string m_exportFormat;
    std::vector<uint8_t> m_soundData;
};

class XFLVideo : public XFLObject {
public:
    XFLVideo() = default;

    void BuildLibraryObject(kroObj* obj) override { m_pObj = obj; }
    // Creates the folders and writes the data file; false when it cannot be
    // written.
    bool WriteToFile(std::string) override;
    void AddDescription(XFLElement& root, XFLDocument& doc) override;
    // The data file of obj; false for no object or when writing fails.
    static bool WriteVideoDat(const kroObj* obj);
    // Header, frame table, frames and the closing words; empty when obj is
    // no video.
    static std::vector<uint8_t> VideoDat(const kroObj* obj);
};
