// Base64 of RFC 4648 (no line breaks), for the data URIs of bitmaps.
#pragma once

#include <string>

class CBase64 {
public:
    static std::string Encode(const char* data, long length);
    static std::string Encode(const std::string& data);
    // A zero-terminated text; null gives an empty result.
    static std::string Encode(const char* text);
    // Line feeds and carriage returns are skipped, characters outside the
    // alphabet count as 0, and a trailing group of fewer than four characters
    // is dropped; decodedLength receives the length produced.
    static std::string Decode(const char* text, int length, int& decodedLength);
    // The four characters of one group of three bytes.
    static std::string quad(unsigned char a, unsigned char b, unsigned char c);
};
