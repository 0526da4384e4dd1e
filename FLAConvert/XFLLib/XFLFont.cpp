/*
 * Adds one font of the movie model to DOMDocument.xml as a DOMFontItem. Its name and id come from
 * the font's id, its face from the font name plus style, and it carries linkage attributes when
 * exported for ActionScript, along with the characters to embed.
 */
#include "FLAConvert/XFLLib/XFLFont.h"

#include "FLAConvert/XFLLib/XFLValues.h"
#include "KMCommon/common/UTF8.h"
#include "VAVIza/CSWFLib/kroFont.h"

void XFLFont::AddDescription(XFLElement& root, XFLDocument& doc)
{
    const auto* font = dynamic_cast<const kroFont*>(m_pObj);
    if (!font)
        return;
    XFLElement fonts = XFLFirstOrAppend(root, doc, "fonts");
    XFLElement item = XFLAppend(fonts, doc, "DOMFontItem");

    // Stored order, repeats kept; control codes are no characters to embed.
    std::wstring characters;
    for (uint16_t code : font->m_glyphCodes)
        if (code >= 0x20)
            characters += static_cast<wchar_t>(code);

    std::string face = font->m_fontName;
    if (font->m_bBold)
        face += " Bold";
    if (font->m_bItalic)
        face += " Italic";
    item->setAttribute("name", GetTypeIDName("font", font->m_id));
    XFLSetMovieText(item, "font", face);
    item->setAttribute("id", GetString(static_cast<int>(font->m_id)));
    // Linkage attributes are written only for linkage type 1.
    if (m_linkageType == 1) {
        item->setAttribute("linkageExportForAS", "true");
        XFLSetMovieText(item, "linkageIdentifier", m_linkageIdentifier);
        if (!m_linkageClassName.empty())
            XFLSetMovieText(item, "linkageClassName", m_linkageClassName);
    }
    XFLSetMovieText(item, "embeddedCharacters", CUTF8::WSTR2UTF(characters));
    // The limit counts every stored code, control codes and repeats included: 114 codes give
    // "1|2|3|4" and 115 give "9999".
    item->setAttribute("embedRanges", font->m_glyphCodes.size() <= kBasicRangesLimit ? "1|2|3|4" : "9999");
}
