// Texts over hostile bytes. The first byte picks the reader: 0 a text tag
// record (header included) read against a library holding fonts 1 to 3,
// then laid out and turned back into records; 1 the HTML of an edit field
// (UTF-8) read segment by segment and into lines, then written back; 2 a
// CSMTextSettings body.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "KMCommon/common/UTF8.h"
#include "VAVIza/CSWFLib/kroDataKeeper.h"
#include "VAVIza/CSWFLib/kroFont.h"
#include "VAVIza/CSWFLib/kroLibrary.h"
#include "VAVIza/CSWFLib/kroText.h"
#include "VAVIza/CSWFLib/kroTextHTML.h"

namespace {

void ParseTextTag(const std::vector<uint8_t>& bytes)
{
    kroLibrary* lib = kroDataKeeper::Instance()->GetLibrary();
    for (uint16_t id = 1; id <= 3; ++id) {
        auto* font = new kroFont();
        font->m_id = id;
        font->m_glyphCodes = {'a', 'b', static_cast<uint16_t>(0x4E00 + id)};
        lib->AddObj(font, false);
    }
    kroText text;
    text.SetData(bytes.data(), static_cast<uint32_t>(bytes.size()));
    text.ParseText(true, nullptr);
    text.ConvertFromKroText();
    text.ConvertToKroText();
    std::unique_ptr<kroObj> copy(text.Clone());
}

void ReadHTML(const std::vector<uint8_t>& bytes)
{
    const std::wstring html = CUTF8::UTF2WSTR(std::string(bytes.begin(), bytes.end()));
    CPasteHTML reader(html.c_str());
    CPasteHTML::SEG seg;
    size_t n = 0;
    while (reader.GetSeg(seg)) n += seg.m_strSeg.size() + seg.m_mapAttributes.size();
    kroText text;
    text.m_textType = gtextDynamic;
    text.m_dynaInfo.SetIsHTMLFlag(true);
    text.m_dynaInfo.m_strInitialText = html;
    text.ConvertFromKroText();
    text.ConvertToKroText();
    volatile size_t sink = n + text.m_dynaInfo.m_strInitialText.size();
    (void)sink;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    const std::vector<uint8_t> bytes(data + 1, data + size);
    kroDataKeeper::ReleaseInstance();
    switch (data[0] % 3) {
    case 0: ParseTextTag(bytes); break;
    case 1: ReadHTML(bytes); break;
    default: {
        kroText text;
        text.ParseCSMTextSettings(bytes.data(), static_cast<uint32_t>(bytes.size()));
        break;
    }
    }
    kroDataKeeper::ReleaseInstance();
    return 0;
}
