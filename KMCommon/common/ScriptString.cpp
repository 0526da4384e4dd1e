#include "KMCommon/common/ScriptString.h"

#include "KMCommon/common/CodePage.h"

namespace {

constexpr char kHex[] = "0123456789abcdef";

// Appends the escape of c (below 0x80) when it has one; false for plain ones.
bool AppendEscape(std::string& out, unsigned c)
{
    switch (c) {
    case '"': out += "\\\""; return true;
    case '\\': out += "\\\\"; return true;
    case '\'': out += "\\'"; return true;
    case '\b': out += "\\b"; return true;
    case '\t': out += "\\t"; return true;
    case '\n': out += "\\n"; return true;
    case '\f': out += "\\f"; return true;
    case '\r': out += "\\r"; return true;
    default: break;
    }
    if (c < 0x20) {
        out += "\\x";
        out += kHex[c >> 4];
        out += kHex[c & 0xF];
        return true;
    }
    return false;
}

// The character a backslash followed by c stands for; 0 when c is no escape
// letter ('x' is handled apart).
int SimpleUnescape(unsigned c)
{
    switch (c) {
    case '"': return '"';
    case '\'': return '\'';
    case '\\': return '\\';
    case 'b': return '\b';
    case 'f': return '\f';
    case 'n': return '\n';
    case 'r': return '\r';
    case 't': return '\t';
    default: return 0;
    }
}

int HexDigit(unsigned c)
{
    if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
    return -1;
}

// Value of up to two hex digits at s[0..n); parsing stops at a non-digit.
template <typename Get>
unsigned ParseHexPair(Get get, size_t n)
{
    unsigned v = 0;
    for (size_t i = 0; i < n && i < 2; ++i) {
        int d = HexDigit(get(i));
        if (d < 0)
            break;
        v = v * 16 + static_cast<unsigned>(d);
    }
    return v;
}

// Counts raw high bytes appended to legacy text; an odd count at the end means
// the last one could pair with the closing quote in a double-byte code page.
struct HighByteCounter {
    int count = 0;
    void Add(unsigned char b) { count = b >= 129 ? count + 1 : 0; }
    void Finish(std::string& out) const
    {
        if (count % 2 == 1)
            out += ' ';
    }
};

void AppendLegacyChar(std::string& out, HighByteCounter& high, unsigned c)
{
    if (c > 255) {
        out += _MY_W2A_V2(std::wstring(1, static_cast<wchar_t>(c)));
        return;
    }
    out += static_cast<char>(c);
    high.Add(static_cast<unsigned char>(c));
}

}  // namespace

std::string GetBackslashStringUTF8(std::string text, bool quoted)
{
    std::string out;
    out.reserve(text.size() + 2);
    if (quoted)
        out += '"';
    // Bytes from 0x80 up belong to multi-byte characters (or are stray); they
    // are copied as they stand so no text after them is lost.
    for (unsigned char b : text) {
        if (b >= 0x80 || !AppendEscape(out, b))
            out += static_cast<char>(b);
    }
    if (quoted)
        out += '"';
    return out;
}

std::string RemoveBackslashStringUTF8(std::string text, bool quoted)
{
    std::string out;
    out.reserve(text.size() + 2);
    if (quoted)
        out += '"';
    const size_t n = text.size();
    auto at = [&text](size_t i) { return static_cast<unsigned char>(text[i]); };
    for (size_t i = 0; i < n;) {
        if (at(i) != '\\') {
            out += text[i++];
            continue;
        }
        if (i + 1 >= n)
            break;  // a backslash at the very end is dropped
        const unsigned next = at(i + 1);
        if (int c = SimpleUnescape(next)) {
            out += static_cast<char>(c);
            i += 2;
        } else if (next == 'x') {
            const size_t avail = n - (i + 2);
            out += static_cast<char>(ParseHexPair([&](size_t k) { return at(i + 2 + k); }, avail));
            i += 2 + (avail < 2 ? avail : 2);
        } else {
            ++i;  // unknown escape: drop the backslash, keep the byte
        }
    }
    if (quoted)
        out += '"';
    return out;
}

std::string GetBackslashStringANSI(std::string text, bool quoted)
{
    std::string out;
    if (quoted)
        out += '"';
    HighByteCounter high;
    for (wchar_t w : _MY_A2W_V2(text)) {
        const unsigned c = static_cast<unsigned>(w);
        if (c < 0x80 && AppendEscape(out, c))
            continue;
        AppendLegacyChar(out, high, c);
    }
    high.Finish(out);
    if (quoted)
        out += '"';
    return out;
}

std::string RemoveBackslashStringANSI(std::string text, bool quoted)
{
    std::string out;
    if (quoted)
        out += '"';
    const std::wstring w = _MY_A2W_V2(text);
    const size_t n = w.size();
    auto at = [&w](size_t i) { return static_cast<unsigned>(w[i]); };
    HighByteCounter high;
    for (size_t i = 0; i < n;) {
        if (at(i) != '\\') {
            AppendLegacyChar(out, high, at(i++));
            continue;
        }
        if (i + 1 >= n)
            break;
        const unsigned next = at(i + 1);
        if (int c = SimpleUnescape(next)) {
            out += static_cast<char>(c);
            i += 2;
        } else if (next == 'x') {
            const size_t avail = n - (i + 2);
            out += static_cast<char>(ParseHexPair([&](size_t k) { return at(i + 2 + k) & 0xFF; }, avail));
            i += 2 + (avail < 2 ? avail : 2);
        } else {
            i += 2;  // unknown escape: both characters are dropped
        }
    }
    high.Finish(out);
    if (quoted)
        out += '"';
    return out;
}
