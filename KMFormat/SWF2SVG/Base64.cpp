/*
 * Encodes bytes to Base64 three at a time, padding a last partial group with '=', and decodes four
 * characters at a time. Value gives each character's index in the alphabet and 0 for anything
 * outside it, including '='. Padding therefore decodes as zero bits, and the '=' markers decide
 * how many bytes each group yields.
 */
#include "KMFormat/SWF2SVG/Base64.h"

#include <cstring>

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int Value(char c)
{
    // The null check is needed because strchr also matches the terminator of kAlphabet, which
    // would give index 64.
    const char* p = c ? std::strchr(kAlphabet, c) : nullptr;
    return p ? static_cast<int>(p - kAlphabet) : 0;
}

}  // namespace

std::string CBase64::quad(unsigned char a, unsigned char b, unsigned char c)
{
    return {kAlphabet[a >> 2], kAlphabet[((a & 0x03) << 4) | (b >> 4)], kAlphabet[((b & 0x0F) << 2) | (c >> 6)],
            kAlphabet[c & 0x3F]};
}

std::string CBase64::Encode(const char* data, long length)
{
    std::string out;
    if (!data || length <= 0)
        return out;
    const auto* p = reinterpret_cast<const unsigned char*>(data);
    const size_t n = static_cast<size_t>(length);
    // Rounds up to whole groups, so 4 input bytes reserve 8 characters.
    out.reserve((n + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= n; i += 3)
        out += quad(p[i], p[i + 1], p[i + 2]);
    const size_t rest = n - i;
    if (rest) {
        std::string last = quad(p[i], rest > 1 ? p[i + 1] : 0, 0);
        // Keeps rest + 1 real characters and pads to four: one leftover byte gives two characters
        // and '==', two leftover bytes give three characters and '='.
        last.replace(rest + 1, std::string::npos, 3 - rest, '=');
        out += last;
    }
    return out;
}

std::string CBase64::Encode(const std::string& data)
{
    return Encode(data.data(), static_cast<long>(data.size()));
}

std::string CBase64::Encode(const char* text)
{
    return text ? Encode(text, static_cast<long>(std::strlen(text))) : std::string();
}

std::string CBase64::Decode(const char* text, int length, int& decodedLength)
{
    std::string out;
    decodedLength = 0;
    if (!text || length <= 0)
        return out;
    char group[4];
    int filled = 0;
    for (int i = 0; i < length; ++i) {
        const char c = text[i];
        if (c == '\n' || c == '\r')
            continue;
        group[filled++] = c;
        if (filled < 4)
            continue;
        filled = 0;
        const int v = (Value(group[0]) << 18) | (Value(group[1]) << 12) | (Value(group[2]) << 6) | Value(group[3]);
        out += static_cast<char>((v >> 16) & 0xFF);
        if (group[2] != '=')
            out += static_cast<char>((v >> 8) & 0xFF);
        if (group[2] != '=' && group[3] != '=')
            out += static_cast<char>(v & 0xFF);
    }
    decodedLength = static_cast<int>(out.size());
    return out;
}
