/*
 * Converts between wide strings, UTF-8 and UTF-16. Encoding maps each wide character to a code
 * point through Encodable, sizes it with EncodedLen and writes it with Encode, writing NUL as two
 * bytes. UTF2WSTR counts characters with GetWSTRLen first and falls back to one character per byte
 * when a byte cannot start a sequence. NextUtf8, AppendUtf8 and ValidUtf8 are stricter: bad bytes
 * and overlong forms become U+FFFD.
 */
#include "KMCommon/common/UTF8.h"

#include <memory>

namespace {

constexpr char32_t kReplacement = 0xFFFD;
constexpr char32_t kMaxCodePoint = 0x10FFFF;

// Code point to encode for a wide character: values no UTF-8 sequence can
// carry become U+FFFD.
char32_t Encodable(wchar_t c)
{
    // Negative values occur only where wchar_t is signed; they, like values above U+10FFFF, get
    // the replacement.
    if (c < 0 || static_cast<char32_t>(c) > kMaxCodePoint)
        return kReplacement;
    return static_cast<char32_t>(c);
}

size_t EncodedLen(char32_t c)
{
    if (c >= 1 && c <= 0x7F)
        return 1;
    // For example, U+00E9 takes 2 bytes, U+4E2D takes 3 and U+1F600 takes 4.
    if (c < 0x800)
        return 2;  // NUL too: it becomes C0 80 so the text holds no NUL byte
    if (c < 0x10000)
        return 3;
    return 4;
}

char* Encode(char32_t c, char* out)
{
    auto put = [&out](unsigned v) { *out++ = static_cast<char>(v); };
    switch (EncodedLen(c)) {
    case 1:
        put(c);
        break;
    case 2:
        // For U+00E9: C0|3 gives C3 and 80|29 gives A9, so the bytes are C3 A9.
        put(0xC0 | ((c >> 6) & 0x1F));
        put(0x80 | (c & 0x3F));
        break;
    case 3:
        put(0xE0 | ((c >> 12) & 0x0F));
        put(0x80 | ((c >> 6) & 0x3F));
        put(0x80 | (c & 0x3F));
        break;
    default:
        put(0xF0 | ((c >> 18) & 0x07));
        put(0x80 | ((c >> 12) & 0x3F));
        put(0x80 | ((c >> 6) & 0x3F));
        put(0x80 | (c & 0x3F));
        break;
    }
    return out;
}

// Length of the sequence a lead byte starts; 0 for a byte that cannot start one.
size_t SequenceLen(unsigned char b)
{
    // Continuation bytes 80-BF and lead bytes F8-FF start nothing and give 0.
    if (b < 0x80)
        return 1;
    if (b >= 0xC0 && b <= 0xDF)
        return 2;
    if (b >= 0xE0 && b <= 0xEF)
        return 3;
    if (b >= 0xF0 && b <= 0xF7)
        return 4;
    return 0;
}

}  // namespace

size_t CUTF8::GetUTFLen(const wchar_t* text, size_t count)
{
    if (!text)
        return 0;
    size_t n = 0;
    for (size_t i = 0; i < count; ++i)
        n += EncodedLen(Encodable(text[i]));
    return n;
}

size_t CUTF8::GetWSTRLen(const char* bytes, size_t len)
{
    if (!bytes)
        return 0;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes);
    size_t n = 0;
    for (size_t i = 0; i < len; ++n) {
        size_t step = SequenceLen(p[i]);
        // UTF2WSTR takes a count equal to len as a sign of this case.
        if (step == 0)
            return len;  // not UTF-8 after all: one character per byte
        i += step;
    }
    return n;
}

wchar_t* CUTF8::UTF2WSTR(const char* bytes, size_t len)
{
    if (!bytes)
        len = 0;
    const size_t n = GetWSTRLen(bytes, len);
    std::unique_ptr<wchar_t[]> out(new wchar_t[n + 1]);
    out[n] = 0;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes);
    // Each byte becomes a wide character of the same value; this path also handles pure ASCII,
    // where n equals len as well.
    if (n == len) {
        for (size_t i = 0; i < len; ++i)
            out[i] = p[i];
        return out.release();
    }
    size_t i = 0;
    for (size_t k = 0; k < n; ++k) {
        const size_t step = SequenceLen(p[i]);
        // A sequence running past len was still counted by GetWSTRLen, so it is caught here; the
        // whole conversion fails and unique_ptr frees the buffer.
        if (step == 0 || i + step > len)
            return nullptr;  // cut off by the end of the input
        // Keeps the payload bits of the lead byte: 5, 4 or 3 bits for the two-, three- and
        // four-byte forms.
        char32_t c = step == 1 ? p[i] : step == 2 ? (p[i] & 0x1F) : step == 3 ? (p[i] & 0x0F) : (p[i] & 0x07);
        for (size_t j = 1; j < step; ++j) {
            if ((p[i + j] & 0xC0) != 0x80)
                return nullptr;
            c = (c << 6) | (p[i + j] & 0x3F);
        }
        if (c > kMaxCodePoint)
            return nullptr;
        out[k] = static_cast<wchar_t>(c);
        i += step;
    }
    return out.release();
}

std::wstring CUTF8::UTF2WSTR(const std::string& text)
{
    std::unique_ptr<wchar_t[]> w(UTF2WSTR(text.data(), text.size()));
    // A failed decode gives an empty string; the copy also ends at the first decoded NUL, since
    // the wstring is built from a C string.
    if (!w)
        return std::wstring();
    return std::wstring(w.get());
}

char* CUTF8::WSTR2UTF(const wchar_t* text, size_t count)
{
    if (!text)
        count = 0;
    const size_t n = GetUTFLen(text, count);
    // The caller owns the result and releases it with delete[]; n + 1 leaves room for the
    // terminating zero.
    char* out = new char[n + 1];
    char* p = out;
    for (size_t i = 0; i < count; ++i)
        p = Encode(Encodable(text[i]), p);
    *p = 0;
    return out;
}

std::string CUTF8::WSTR2UTF(const std::wstring& text)
{
    std::string out;
    out.reserve(GetUTFLen(text.data(), text.size()));
    char buf[4];
    for (wchar_t c : text)
        out.append(buf, Encode(Encodable(c), buf));
    return out;
}

std::u16string CUTF8::WSTR2UTF16(const std::wstring& text)
{
    std::u16string out;
    out.reserve(text.size());
    for (wchar_t w : text) {
        const char32_t c = Encodable(w);
        if (c < 0x10000) {
            out += static_cast<char16_t>(c);
        } else {
            // For U+1F600: 0xF600 >> 10 is 0x3D and 0xF600 & 0x3FF is 0x200, giving D83D DE00.
            out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        }
    }
    return out;
}

std::wstring CUTF8::UTF162WSTR(const std::u16string& units)
{
    std::wstring out;
    out.reserve(units.size());
    for (size_t i = 0; i < units.size(); ++i) {
        const char16_t u = units[i];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF) {
            out += static_cast<wchar_t>(0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00));
            ++i;
        } else {
            // An unpaired surrogate is copied as its own value.
            out += static_cast<wchar_t>(u);
        }
    }
    return out;
}

void AppendUtf8(std::string& out, uint32_t c)
{
    if ((c >= 0xD800 && c <= 0xDFFF) || c > kMaxCodePoint)
        c = kReplacement;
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

uint32_t NextUtf8(const std::string& s, size_t& i)
{
    const auto b0 = static_cast<unsigned char>(s[i++]);
    if (b0 < 0x80)
        return b0;
    int extra = 0;
    uint32_t c = 0, min = 0;
    if ((b0 & 0xE0) == 0xC0) {
        extra = 1, c = b0 & 0x1F, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        extra = 2, c = b0 & 0x0F, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        extra = 3, c = b0 & 0x07, min = 0x10000;
    } else {
        // The lead byte is a continuation byte or F8-FF; only that byte has been consumed.
        return kBadUtf8;
    }
    for (int k = 0; k < extra; ++k) {
        if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80)
            return kBadUtf8;
        c = (c << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
    }
    // Overlong forms are rejected, so C0 80 is invalid here even though Encode writes NUL that
    // way.
    return c < min || c > kMaxCodePoint ? kBadUtf8 : c;
}

std::string ValidUtf8(const std::string& bytes)
{
    std::string out;
    out.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size();) {
        const uint32_t c = NextUtf8(bytes, i);
        AppendUtf8(out, c == kBadUtf8 ? kReplacement : c);
    }
    return out;
}
