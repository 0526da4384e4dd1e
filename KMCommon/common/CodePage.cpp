/*
 * Converts text between the legacy code page, wide strings and UTF-8. The active code page is one
 * atomic integer, -1 until SetLocalLangEncodingCode sets it or GetLocalLangEncodingCode first
 * derives it from __CF_USER_TEXT_ENCODING or the locale variables and caches it. Code pages 1 and
 * 25 convert through iconv by way of UTF-8 (CharCodeConvert plus CUTF8); every other code uses the
 * C library's wcrtomb and mbrtowc under the current LC_CTYPE. The single-character, UTF-8 and
 * movie helpers all go through _MY_W2A_V2 and _MY_A2W_V2, and inputs are cut at their first NUL.
 */
#include "KMCommon/common/CodePage.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <iconv.h>
#include <memory>
#include <string_view>
#include <vector>

#include "KMCommon/common/UTF8.h"

namespace {

// Batch exports convert on worker threads while the preferences may set it.
std::atomic<int> g_localLangEncodingCode{-1};

constexpr int kJapanese = 1;
constexpr int kSimplifiedChinese = 25;

// The iconv character set for a code page that converts through iconv; nullptr sends the caller to
// the locale conversion.
const char* IconvSetFor(int code)
{
    // The Windows form of Shift-JIS: plain "SHIFT-JIS" turns the ASCII
    // backslash and tilde into a yen sign and an overline, which breaks
    // script escapes and paths in the text.
    if (code == kJapanese)
        return "CP932";
    if (code == kSimplifiedChinese)
        return "GBK";
    return nullptr;
}

// Decimal digits at the start of `s`; stops at the first non-digit.
int ParseLeadingNumber(std::string_view s)
{
    // A leading non-digit or an empty string gives 0, and the value is clamped at INT_MAX; for
    // "0x1F5" the 'x' stops the scan after "0", giving 0.
    long v = 0;
    for (char ch : s) {
        if (ch < '0' || ch > '9')
            break;
        v = v * 10 + (ch - '0');
        if (v > INT_MAX)
            return INT_MAX;
    }
    return static_cast<int>(v);
}

// With two or more colons the field between the first and last colon counts: "0x1F5:25:52" has
// colons at 5 and 8, so substr(6, 2) is "25". With one colon everything after it counts ("0x1F5:7"
// gives 7), and with none the leading digits of the whole value.
int CodeFromEncodingVariable(std::string_view value)
{
    const size_t first = value.find(':');
    if (first == std::string_view::npos)
        return ParseLeadingNumber(value);
    const size_t last = value.rfind(':');
    if (last == first)
        return ParseLeadingNumber(value.substr(first + 1));
    return ParseLeadingNumber(value.substr(first + 1, last - first - 1));
}

// The first non-empty variable in the order LC_ALL, LC_CTYPE, LANG decides alone:
// LC_ALL=en_US.UTF-8 gives 0 even if LANG starts with "ja_", and "zh_TW" gives 0 as well.
int CodeFromLocale()
{
    const char* names[] = {"LC_ALL", "LC_CTYPE", "LANG"};
    for (const char* name : names) {
        const char* v = std::getenv(name);
        if (!v || !*v)
            continue;
        std::string_view loc(v);
        if (loc.substr(0, 3) == "ja_")
            return kJapanese;
        if (loc.substr(0, 5) == "zh_CN")
            return kSimplifiedChinese;
        return 0;
    }
    return 0;
}

// std::string can hold embedded NULs; rebuilding from c_str() keeps only the bytes before the
// first one.
std::string TruncateAtNul(const std::string& s)
{
    return std::string(s.c_str());
}

}  // namespace

void SetLocalLangEncodingCode(int code)
{
    g_localLangEncodingCode.store(code);
}

int GetLocalLangEncodingCode()
{
    // The derived code is cached, so later changes to the environment are ignored until the code
    // is reset to -1.
    int code = g_localLangEncodingCode.load();
    if (code != -1)
        return code;
    // When the variable exists it decides, even if it parses to 0; the locale is read only without
    // it.
    if (const char* v = std::getenv("__CF_USER_TEXT_ENCODING"))
        code = CodeFromEncodingVariable(v);
    else
        code = CodeFromLocale();
    g_localLangEncodingCode.store(code);
    return code;
}

int CharCodeConvert(const char* fromSet, const char* toSet, const char* bytes, size_t len,
                    std::string& out)
{
    // iconv_open takes the target set first, the reverse of this function's parameter order.
    iconv_t cd = iconv_open(toSet, fromSet);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return -1;
    // A null input is treated as empty.
    if (!bytes)
        len = 0;
    // Outputs may be several times the input (half-width kana take 3 bytes
    // each in UTF-8), so the buffer is drained and reused until iconv is done.
    std::vector<char> buf(2 * len + 16);
    char* in = const_cast<char*>(bytes);
    size_t inLeft = len;
    bool ok = true;
    for (;;) {
        char* o = buf.data();
        size_t oLeft = buf.size();
        // With no input, a null input pointer asks iconv only to emit its reset sequence.
        size_t r = iconv(cd, len ? &in : nullptr, &inLeft, &o, &oLeft);
        // Appends before looking at the result, so output written before an E2BIG or an invalid
        // sequence is kept.
        out.append(buf.data(), o);
        if (r != static_cast<size_t>(-1))
            break;
        if (errno != E2BIG) {
            ok = false;  // invalid or cut-off sequence: keep what came before it
            break;
        }
    }
    // A final call with no input writes any shift-reset bytes a stateful target still owes,
    // draining again on E2BIG; it is skipped after an invalid sequence.
    if (ok) {
        for (;;) {
            char* o = buf.data();
            size_t oLeft = buf.size();
            size_t r = iconv(cd, nullptr, nullptr, &o, &oLeft);
            out.append(buf.data(), o);
            if (r != static_cast<size_t>(-1) || errno != E2BIG)
                break;
        }
    }
    iconv_close(cd);
    // Returns 1 whether or not the conversion stopped early.
    return 1;
}

std::string _MY_W2A_V2(const std::wstring& text)
{
    // Cuts the wide text at its first NUL.
    const std::wstring w(text.c_str());
    const int code = GetLocalLangEncodingCode();
    if (const char* set = IconvSetFor(code)) {
        std::string out;
        const std::string utf8 = CUTF8::WSTR2UTF(w);
        CharCodeConvert("UTF8", set, utf8.data(), utf8.size(), out);
        // Any NUL in the converted bytes ends the returned text.
        return TruncateAtNul(out);
    }
    // The C library's locale conversion; a character it cannot convert ends
    // the text there.
    std::string out;
    // The shift state carries across characters, as stateful locale encodings need.
    std::mbstate_t state{};
    // MB_LEN_MAX bytes fit one character of any locale.
    char buf[MB_LEN_MAX];
    for (wchar_t c : w) {
        size_t n = std::wcrtomb(buf, c, &state);
        if (n == static_cast<size_t>(-1))
            break;
        out.append(buf, n);
    }
    return out;
}

std::string _MY_W2A_V2(const wchar_t* text)
{
    // A null pointer gives an empty string.
    return text ? _MY_W2A_V2(std::wstring(text)) : std::string();
}

std::wstring _MY_A2W_V2(const std::string& text)
{
    const std::string s = TruncateAtNul(text);
    const int code = GetLocalLangEncodingCode();
    if (const char* set = IconvSetFor(code)) {
        std::string utf8;
        // The status is not checked: after an invalid sequence `utf8` holds only the text before
        // it.
        CharCodeConvert(set, "UTF8", s.data(), s.size(), utf8);
        return CUTF8::UTF2WSTR(utf8);
    }
    std::wstring out;
    std::mbstate_t state{};
    const char* p = s.data();
    size_t left = s.size();
    while (left > 0) {
        wchar_t c = 0;
        size_t n = std::mbrtowc(&c, p, left, &state);
        if (n == static_cast<size_t>(-1) || n == static_cast<size_t>(-2)) {
            // Not text of this locale: take it byte by byte.
            out.clear();
            for (unsigned char b : s)
                out.push_back(static_cast<wchar_t>(b));
            return out;
        }
        if (n == 0)
            break;
        out.push_back(c);
        p += n;
        left -= n;
    }
    return out;
}

std::string GetANSICharFromUnicode(unsigned short c)
{
    if (c == 0)
        return std::string();
    return _MY_W2A_V2(std::wstring(1, static_cast<wchar_t>(c)));
}

std::string GetANSIFromUTF8(const std::string& utf8)
{
    const std::string s = TruncateAtNul(utf8);
    // The unique_ptr releases the array returned by UTF2WSTR; a null result means the input was
    // not UTF-8, and the original input, not its NUL-cut copy, is returned.
    std::unique_ptr<wchar_t[]> w(CUTF8::UTF2WSTR(s.data(), s.size()));
    if (!w)
        return utf8;
    return _MY_W2A_V2(w.get());
}

unsigned short GetUnicodeFromANSIChar(const std::string& text)
{
    const std::wstring w = _MY_A2W_V2(text);
    if (w.empty())
        return 0;
    // Only the low 16 bits of the first wide character are kept, so a character above U+FFFF loses
    // its high bits.
    return static_cast<unsigned short>(static_cast<unsigned>(w[0]) & 0xFFFF);
}

std::string GetUTF8FromANSI(const std::string& text)
{
    return CUTF8::WSTR2UTF(_MY_A2W_V2(text));
}

std::string MovieTextToUtf8(const std::string& bytes, int swfVersion)
{
    const std::string s = TruncateAtNul(bytes);
    if (s.empty())
        return s;
    // From SWF 6 on, the text is passed through if every sequence decodes and none is a surrogate
    // code point (D800 to DFFF); any failure sends the whole string through the legacy decoding.
    if (swfVersion >= 6) {
        bool utf8 = true;
        for (size_t i = 0; utf8 && i < s.size();) {
            const uint32_t c = NextUtf8(s, i);
            utf8 = c != kBadUtf8 && (c < 0xD800 || c > 0xDFFF);
        }
        if (utf8)
            return s;
    }
    return GetUTF8FromANSI(s);
}
