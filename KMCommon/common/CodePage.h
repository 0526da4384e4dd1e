// Legacy code-page text (movies below SWF 6) to and from wide strings and UTF-8.
// Code page numbers: 1 Japanese (Shift-JIS), 25 Simplified Chinese (GBK),
// anything else the C library's conversion of the current locale; -1 unknown.
#pragma once

#include <string>

// Process-wide; safe to call from any thread.
void SetLocalLangEncodingCode(int code);
// Read from "__CF_USER_TEXT_ENCODING" (or the locale) while it is -1.
int GetLocalLangEncodingCode();

// Converts through iconv, appending to `out`. 1 when the conversion ran (also
// when it stopped at an invalid sequence: the text before it is kept), -1 when
// iconv knows no such conversion.
int CharCodeConvert(const char* fromSet, const char* toSet, const char* bytes, size_t len,
                    std::string& out);

std::string _MY_W2A_V2(const std::wstring& text);
std::string _MY_W2A_V2(const wchar_t* text);
std::wstring _MY_A2W_V2(const std::string& text);

// One 16-bit character to the legacy code page; empty for 0.
std::string GetANSICharFromUnicode(unsigned short c);
// The input unchanged when it is not valid UTF-8.
std::string GetANSIFromUTF8(const std::string& utf8);
// 16-bit code of the first character; 0 for an empty string.
unsigned short GetUnicodeFromANSIChar(const std::string& text);
std::string GetUTF8FromANSI(const std::string& text);

// Name or text bytes of a movie of `swfVersion` as UTF-8, up to the first NUL:
// UTF-8 from version 6 on, the legacy code page before. Bytes of a newer movie
// that are not UTF-8 are read as legacy text as well, so nothing is lost.
std::string MovieTextToUtf8(const std::string& bytes, int swfVersion);
