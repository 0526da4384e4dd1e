/*
 * Turns movie sounds and videos into XFL library media. For a sound, BuildLibraryObject converts
 * it into bytes and attribute strings. WriteToFile writes the bytes as a .dat file, and
 * AddDescription adds a DOMSoundItem pointing at it. The attribute strings are filled only by
 * GetSoundDat, so the description reflects the last conversion. Videos have no conversion step:
 * their bytes are built when the file is written, and the item name is set when the description is
 * added.
 */
#include "FLAConvert/XFLLib/XFLSound.h"

#include "FLAConvert/FlaLib/FLAMediaPayload.h"
#include "FLAConvert/FlaLib/FLASoundMedia.h"
#include "FLAConvert/XFLLib/XFLBitmap.h"
#include "FLAConvert/XFLLib/XFLValues.h"
#include "VAVIza/CSWFLib/kroSound.h"
#include "VAVIza/CSWFLib/kroVideo.h"

std::string XFLSound::FormatText(uint8_t rateCode, uint8_t sixteenBit, uint8_t stereo)
{
    // Through the rate in Hz and back: the four SWF rates and their kHz forms
    // meet; rates no word names are "5kHz".
    const uint8_t code = kroSound::GetU8SampleRate(kroSound::GetU32SampleRate(rateCode));
    // Example: a code that comes back as 44, with sixteenBit set and stereo clear, gives "44kHz
    // 16bit Mono".
    const char* rate = "5kHz";
    if (code == 1 || code == 11)
        rate = "11kHz";
    else if (code == 2 || code == 22)
        rate = "22kHz";
    else if (code == 3 || code == 44)
        rate = "44kHz";
    return std::string(rate) + (sixteenBit ? " 16bit" : " 8bit") + (stereo ? " Stereo" : " Mono");
}

void XFLSound::BuildLibraryObject(kroObj* obj)
{
    m_pObj = obj;
    m_itemName = GetObjTypeIDName(obj);
    GetSoundDat(obj);
}

bool XFLSound::GetSoundDat(kroObj* obj)
{
    // Cleared first so any failure below leaves no bytes. m_format is set before the conversion
    // and stays set even if the conversion fails.
    m_soundData.clear();
    auto* sound = dynamic_cast<kroSound*>(obj);
    if (!sound)
        return false;
    m_format = FormatText(sound->m_sampleRate, sound->m_sampleSize, sound->m_stereo);
    FLASoundMedia media;
    if (!FLAConvertSound(*sound, media))
        return false;
    m_sampleCount = GetString(static_cast<int>(media.sampleCount));
    // For other formats these four strings stay as they were, empty on a fresh object, and
    // AddDescription then leaves them out.
    if (sound->m_soundFormat == kroSound::SOUND_FORMAT_MP3) {
        m_dataLength = GetString(static_cast<int>(media.compressedLength));
        m_cachedSampleCount = GetString(static_cast<int>(media.previewLength));
        m_exportBits = GetString(static_cast<int>(media.exportQuality));
        // GCC 12 false positive (-Wrestrict) inside std::string: a one-character literal assigned.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
        m_exportFormat = "0";
#pragma GCC diagnostic pop
    }
    m_soundData = std::move(media.bytes);
    // True only when the conversion produced bytes.
    return !m_soundData.empty();
}

bool XFLSound::WriteToFile(std::string)
{
    // Short-circuits, so nothing is written if the folders cannot be prepared.
    return XFLPrepareMediaFolders(XFLLibrary::folders().SOUND_FOLDER) && XFLWriteBinFile(m_itemName, m_soundData);
}

void XFLSound::AddDescription(XFLElement& root, XFLDocument& doc)
{
    XFLElement entry = XFLAppendMedia(root, doc, "DOMSoundItem");
    const std::string name = KindFolderName(XFLLibrary::folders().SOUND_FOLDER);
    entry->setAttribute("name", name);
    XFLSetMediaLinkage(entry, *this);
    entry->setAttribute("href", name);
    entry->setAttribute("soundDataHRef", m_itemName + ".dat");
    entry->setAttribute("format", m_format);
    // Pointers let the loop spot sampleCount, which is written even when empty; every other
    // attribute is written only when it has text.
    const std::pair<const char*, const std::string*> optional[] = {
        {"exportFormat", &m_exportFormat}, {"exportBits", &m_exportBits}, {"sampleCount", &m_sampleCount},
        {"dataLength", &m_dataLength},     {"cachedSampleCount", &m_cachedSampleCount}};
    for (const auto& [attribute, value] : optional)
        if (!value->empty() || value == &m_sampleCount)
            entry->setAttribute(attribute, *value);
}

bool XFLVideo::WriteToFile(std::string)
{
    return XFLPrepareMediaFolders(XFLLibrary::folders().VIDEO_FOLDER) && WriteVideoDat(m_pObj);
}

void XFLVideo::AddDescription(XFLElement& root, XFLDocument& doc)
{
    // Without an object, no entry is added and m_itemName is left unchanged.
    if (!m_pObj)
        return;
    m_itemName = GetObjTypeIDName(m_pObj);
    XFLElement entry = XFLAppendMedia(root, doc, "DOMVideoItem");
    const std::string name = KindFolderName(XFLLibrary::folders().VIDEO_FOLDER);
    entry->setAttribute("name", name);
    entry->setAttribute("href", name);
    entry->setAttribute("videoDataHRef", m_itemName + ".dat");
}

std::vector<uint8_t> XFLVideo::VideoDat(const kroObj* obj)
{
    const auto* video = dynamic_cast<const kroVideo*>(obj);
    if (!video)
        return {};
    // Non-video objects give no bytes. The body is followed by a fixed 24-byte tail.
    std::vector<uint8_t> bytes = FLAVideoBody(*video, 3);
    // Six closing words: 1, 0, 0, 0, 0xFFFEFF00, 0.
    static const uint8_t kTail[24] = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0xFF, 0xFE, 0xFF, 0, 0, 0, 0};
    bytes.insert(bytes.end(), std::begin(kTail), std::end(kTail));
    return bytes;
}

bool XFLVideo::WriteVideoDat(const kroObj* obj)
{
    // A null object returns false without writing anything.
    return obj && XFLWriteBinFile(GetObjTypeIDName(obj), VideoDat(obj));
}
