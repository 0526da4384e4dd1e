/*
 * Filters UTF-8 text character by character for XML, using NextUtf8 to read and AppendUtf8 to
 * write. XmlAllowed is the one rule that both XmlChar and XmlSanitize apply. XmlEscape sends each
 * decoded character through XmlChar. XmlSanitize first maps malformed input and surrogates to
 * U+FFFD, then drops what XmlAllowed rejects. XmlCDataPieces splits text at each "]]>".
 */
#include "KMCommon/common/XmlText.h"

#include "KMCommon/common/UTF8.h"

bool XmlAllowed(uint32_t c)
{
    // Below 0x20 only tab, LF and CR pass, so NUL is dropped.
    if (c < 0x20)
        return c == 0x9 || c == 0xA || c == 0xD;
    if (c >= 0xD800 && c <= 0xDFFF)
        return false;
    return c != 0xFFFE && c != 0xFFFF && c <= 0x10FFFF;
}

std::string XmlChar(uint32_t c)
{
    // kBadUtf8 (0xFFFFFFFF) is above 0x10FFFF, so malformed input fails here. That is why
    // XmlEscape needs no check of its own.
    if (!XmlAllowed(c))
        return {};
    switch (c) {
    case '&': return "&amp;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    case '"': return "&quot;";
    case '\'': return "&apos;";
    case 0x9: return "&#9;";
    case 0xA: return "&#10;";
    case 0xD: return "&#13;";
    default: break;
    }
    std::string out;
    AppendUtf8(out, c);
    return out;
}

std::string XmlEscape(const std::string& utf8)
{
    std::string out;
    out.reserve(utf8.size());
    // NextUtf8 advances i, so the loop has no increment step.
    for (size_t i = 0; i < utf8.size();)
        out += XmlChar(NextUtf8(utf8, i));
    return out;
}

std::string XmlSanitize(const std::string& utf8)
{
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        uint32_t c = NextUtf8(utf8, i);
        // Surrogates become U+FFFD here, before XmlAllowed would drop them.
        if (c == kBadUtf8 || (c >= 0xD800 && c <= 0xDFFF))
            c = 0xFFFD;
        if (XmlAllowed(c))
            AppendUtf8(out, c);
    }
    return out;
}

std::vector<std::string> XmlCDataPieces(const std::string& text)
{
    std::vector<std::string> pieces;
    size_t from = 0;
    // Cutting at end + 2 keeps "]]" in the piece and starts the next piece at ">". For example,
    // "]]>]]>" becomes "]]", ">]]", ">".
    for (size_t end; (end = text.find("]]>", from)) != std::string::npos; from = end + 2)
        pieces.push_back(text.substr(from, end + 2 - from));
    pieces.push_back(text.substr(from));
    return pieces;
}
