// The output stream every byte of an authoring document is assembled in: the
// records of the Page, Symbol and Media streams, the Contents stream and the
// compound file itself. Adds the document's string forms, padding and the
// fixed-point matrix, colour-transform and colour records to the model's
// little-endian stream. String forms follow the document version in force
// (CFLAContents::m_flaVersion): version 6 stores narrow text, later versions
// UTF-16.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "VAVIza/CSWFLib/kroBinStream.h"

class kroColor;
class kroCxform;
class kroMatrix;

class oFLABinStream : public oBinStream {
public:
    // Longest count a one- or two-byte length can carry.
    static constexpr size_t kMaxStringUnits = 65535;

    // Little-endian scalars of fixed width.
    void U8(uint8_t v) { *this << static_cast<unsigned char>(v); }
    void U16(uint16_t v) { *this << static_cast<unsigned short>(v); }
    void U32(uint32_t v) { *this << static_cast<unsigned long>(v); }
    void I32(int32_t v) { *this << static_cast<int>(v); }

    unsigned long WriteArrayData(const unsigned char* data, unsigned long n);
    void WriteVectorData(const std::vector<unsigned char>& bytes);
    // Bytes of `fill` until the size is a multiple of `alignment`; an
    // alignment of 0 or less pads nothing.
    void WritePadding(int fill, int alignment);

    void WriteShortString(const std::string& text);
    void WriteShortString(const std::wstring& text);
    void WriteShortStringWithoutHead(const std::string& text);
    void WriteShortStringWithoutHead(const std::wstring& text);
    void WriteLongString(const std::string& text);
    void WriteLongString(const std::wstring& text);
    void WriteAnsiString(const std::string& text, bool longForm);
    void WriteAnsiString(const std::wstring& text, bool longForm);
    void WriteUnicodeString(const std::wstring& text, bool longForm, bool marker);
    // Narrow text is converted and always written short, with the marker.
    void WriteUnicodeString(const std::string& text, bool longForm, bool marker);

    // Scale x, skew 0, skew 1, scale y as signed 16.16, then the translation.
    void WriteGMatrix(const kroMatrix& m);
    // Per channel (alpha, red, green, blue): multiplier as 8.8, addend.
    void WriteGCxform(const kroCxform& c);
    // Red, green, blue, alpha.
    void WriteGColor(const kroColor& c);

    // Folder of the document being written (scripts too long for a record go
    // there).
    std::string m_outputFolder;
    // Graphic symbols written for bitmaps that timelines place directly (a
    // bitmap has no instance record of its own): image id -> symbol id.
    const std::map<uint16_t, uint16_t>* m_bitmapSymbols = nullptr;

private:
    void WriteNarrow(const std::string& bytes, bool longForm);
    void WriteWide(const std::wstring& text, bool longForm, bool marker);
    void WriteCount(size_t n, bool longForm);
};

// The input side exists for symmetry; documents are never read back.
class iFLABinStream : public iBinStream {
public:
    ~iFLABinStream() override;
};

// The value a float takes times `scale`, truncated toward zero and kept to
// its low 32 bits (two's complement); a value that is not finite gives 0.
uint32_t FLAFixedLow32(double value, double scale);
