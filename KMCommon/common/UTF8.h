// Conversions between UTF-8 byte strings and wide strings (wchar_t, 32-bit).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class CUTF8 {
public:
    virtual ~CUTF8() = default;

    // Bytes WSTR2UTF writes for `count` wide characters (no terminator).
    static size_t GetUTFLen(const wchar_t* text, size_t count);
    // Wide characters UTF2WSTR produces for `len` bytes (no terminator).
    static size_t GetWSTRLen(const char* bytes, size_t len);

    // New NUL-terminated wide buffer (release with delete[]); null when the
    // bytes are not valid UTF-8.
    static wchar_t* UTF2WSTR(const char* bytes, size_t len);
    // Wide text up to its first NUL character; empty when decoding fails.
    static std::wstring UTF2WSTR(const std::string& text);

    // New NUL-terminated byte buffer (release with delete[]); never null.
    static char* WSTR2UTF(const wchar_t* text, size_t count);
    static std::string WSTR2UTF(const std::wstring& text);

    // 16-bit units for UTF-16 writers: characters above U+FFFF become
    // surrogate pairs, values no Unicode character has become U+FFFD.
    static std::u16string WSTR2UTF16(const std::wstring& text);
    // Joins surrogate pairs; a lone surrogate stays as it is.
    static std::wstring UTF162WSTR(const std::u16string& units);
};

// Standard UTF-8 for text writers (XML, JSON, file names). Appends one
// character; surrogates and values past U+10FFFF become U+FFFD.
void AppendUtf8(std::string& out, uint32_t code);
// The character at `i` of UTF-8 text, advancing `i`; kBadUtf8 for a
// malformed or overlong sequence or a value past U+10FFFF (the bytes read
// so far are skipped). Surrogates come back as they are.
constexpr uint32_t kBadUtf8 = 0xFFFFFFFF;
uint32_t NextUtf8(const std::string& text, size_t& i);
// The bytes as valid UTF-8: malformed sequences, overlong forms and encoded
// surrogates become U+FFFD.
std::string ValidUtf8(const std::string& bytes);
