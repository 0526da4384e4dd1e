#include "KMCommon/common/XmlText.h"

namespace {

void AppendUtf8(std::string& out, uint32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The code point at i, advancing i; 0xFFFFFFFF for a malformed sequence
// (one byte is skipped).
uint32_t NextCode(const std::string& s, size_t& i)
{
    const auto b0 = static_cast<unsigned char>(s[i++]);
    if (b0 < 0x80)
        return b0;
    int extra = 0;
    uint32_t c = 0, min = 0;
    if ((b0 & 0xE0) == 0xC0) {
        extra = 1;
        c = b0 & 0x1F;
        min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        extra = 2;
        c = b0 & 0x0F;
        min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        extra = 3;
        c = b0 & 0x07;
        min = 0x10000;
    } else {
        return 0xFFFFFFFF;
    }
    for (int k = 0; k < extra; ++k) {
        if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80)
            return 0xFFFFFFFF;
        c = (c << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
    }
    return c < min || c > 0x10FFFF ? 0xFFFFFFFF : c;
}

}  // namespace

bool XmlAllowed(uint32_t c)
{
    if (c < 0x20)
        return c == 0x9 || c == 0xA || c == 0xD;
    if (c >= 0xD800 && c <= 0xDFFF)
        return false;
    return c != 0xFFFE && c != 0xFFFF && c <= 0x10FFFF;
}

std::string XmlChar(uint32_t c)
{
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
    for (size_t i = 0; i < utf8.size();)
        out += XmlChar(NextCode(utf8, i));
    return out;
}

std::string XmlSanitize(const std::string& utf8)
{
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        uint32_t c = NextCode(utf8, i);
        if (c == 0xFFFFFFFF || (c >= 0xD800 && c <= 0xDFFF))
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
    for (size_t end; (end = text.find("]]>", from)) != std::string::npos; from = end + 2)
        pieces.push_back(text.substr(from, end + 2 - from));
    pieces.push_back(text.substr(from));
    return pieces;
}
