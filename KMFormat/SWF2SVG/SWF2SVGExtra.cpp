// Small helpers of the converter that the application does not call.
#include "KMCommon/MacCommon/FileUtil.h"
#include "KMCommon/common/UTF8.h"
#include "KMFormat/SWF2SVG/SWF2SVG.h"
#include "VAVIza/CSWFLib/kroMovieClip.h"
#include "VAVIza/CSWFLib/kroText.h"
#include "VAVIza/CSWFLib/kroTextHTML.h"

// Writes one object to its own file between head and end. Texts go through output_dynamic_text,
// sprites through output_text, and other types give only head and end. Returns false for a null
// object or empty path, otherwise the write result.
bool CSWF2SVG::TextConvert(CSWFParse* parse, kroObj* obj, const std::string& path)
{
    if (!obj || path.empty())
        return false;
    InitSVGFileHead();
    if (obj->m_objType == kroTypeText)
        output_dynamic_text(parse, static_cast<kroText*>(obj));
    else if (obj->IsGObjInstanceOf(kroFamilySprite))
        output_text(static_cast<kroSprite*>(obj)->m_pMovieClip.get());
    InitSVGFileEnd();
    const std::string text = m_doc.str();
    return WriteFileAtomic(path, text.data(), text.size());
}

// Appends each text segment in UTF-8, followed by ";", to out without clearing it, and skips other
// segments. seg is reset each pass so that no field carries into the next GetSeg.
void CSWF2SVG::ConvertFromHTML(CPasteHTML& html, std::string& out)
{
    CPasteHTML::SEG seg;
    while (html.GetSeg(seg)) {
        if (seg.m_nSegType == CPasteHTML::SEG::segText)
            out += CUTF8::WSTR2UTF(seg.m_strSeg) + ";";
        seg = CPasteHTML::SEG();
    }
}

// Reads from position up to the next separator: "a:b;" with ":" from 0 gives "a" and moves
// position to 2, past the separator. On failure out and position are unchanged.
bool CSWF2SVG::FindSubStr(const std::string& text, const std::string& separator, int& position, std::string& out)
{
    if (position < 0 || static_cast<size_t>(position) >= text.size())
        return false;
    const size_t at = text.find(separator, static_cast<size_t>(position));
    if (at == std::string::npos)
        return false;
    out = text.substr(static_cast<size_t>(position), at - static_cast<size_t>(position));
    position = static_cast<int>(at + separator.size());
    return true;
}

// Works on a copy of position, so a failure leaves it unchanged; "font:Arial;" from 0 gives key
// "font", value "Arial" and position 11.
bool CSWF2SVG::GetKeyValuePair(const std::string& text, int& position, std::string& key, std::string& value)
{
    int p = position;
    if (!FindSubStr(text, ":", p, key) || !FindSubStr(text, ";", p, value))
        return false;
    position = p;
    return true;
}
