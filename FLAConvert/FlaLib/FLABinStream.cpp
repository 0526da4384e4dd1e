/*
 * Writes the document's byte forms into oFLABinStream: raw blocks, alignment padding,
 * length-prefixed strings, and fixed-point matrix, colour-transform and colour records. The string
 * overloads choose narrow or wide text, with the short forms choosing by
 * CFLAContents::m_flaVersion. They convert the argument's character type and pick the short or
 * long count and the marker. All of them then go through WriteNarrow or WriteWide, which cap the
 * text at kMaxStringUnits and share WriteCount for the length. FLAFixedLow32 turns floats into the
 * two's-complement words that the matrix and colour-transform writers emit.
 */
#include "FLAConvert/FlaLib/FLABinStream.h"

#include <cmath>

#include "FLAConvert/FlaLib/FLAContents.h"
#include "KMCommon/common/CodePage.h"
#include "KMCommon/common/UTF8.h"
#include "VAVIza/CSWFLib/kroValues.h"

namespace {

// From version 7 the short forms store UTF-16 text with a marker; below 7 they store narrow bytes.
bool WideVersion() { return CFLAContents::m_flaVersion >= 7; }

// The units of `text`, at most `limit` of them, never ending inside a
// surrogate pair.
std::u16string UnitsUpTo(const std::wstring& text, size_t limit)
{
    std::u16string units = CUTF8::WSTR2UTF16(text);
    if (units.size() > limit) {
        size_t n = limit;
        // A high surrogate (0xD800 to 0xDBFF) at the cut would lose its partner, so it is dropped
        // as well. For example, 65534 units of 'a' followed by one character above U+FFFF make
        // 65536 units, and a limit of 65535 keeps 65534.
        if (n > 0 && units[n - 1] >= 0xD800 && units[n - 1] <= 0xDBFF) --n;
        units.resize(n);
    }
    return units;
}

}  // namespace

iFLABinStream::~iFLABinStream() = default;

uint32_t FLAFixedLow32(double value, double scale)
{
    const double v = std::trunc(value * scale);
    // Infinity or NaN in either argument, or a product that overflows to infinity, ends here as 0.
    if (!std::isfinite(v)) return 0;
    // fmod is exact, so this is the integer's residue modulo 2^32 for every
    // magnitude (also beyond 64 bits).
    double r = std::fmod(v, 4294967296.0);
    // fmod keeps the sign of v, so a negative residue is moved up by 2^32. For example, -0.5 at
    // scale 65536 gives -32768, which becomes 4294934528, that is 0xFFFF8000.
    if (r < 0) r += 4294967296.0;
    return static_cast<uint32_t>(r);
}

unsigned long oFLABinStream::WriteArrayData(const unsigned char* data, unsigned long n)
{
    if (n > 0) WriteCopyBlockData(data, n);
    return n;
}

void oFLABinStream::WriteVectorData(const std::vector<unsigned char>& bytes)
{
    if (!bytes.empty()) WriteCopyBlockData(bytes.data(), bytes.size());
}

void oFLABinStream::WritePadding(int fill, int alignment)
{
    if (alignment <= 0) return;
    const unsigned long a = static_cast<unsigned long>(alignment);
    // These are the bytes still needed to reach the next multiple; the outer % a makes an already
    // aligned size pad 0. At size 1000 with alignment 512: (512 - 488) % 512 = 24.
    const unsigned long pad = (a - Size() % a) % a;
    const unsigned char b = static_cast<unsigned char>(fill & 0xFF);
    m_buffer.insert(m_buffer.end(), pad, b);
    // Bytes inserted straight into m_buffer are counted here as well.
    m_size += static_cast<uint32_t>(pad);
}

void oFLABinStream::WriteCount(size_t n, bool longForm)
{
    // In the short form, 0 to 254 take one byte. From 255 up, the escape 0xFF comes first and then
    // the 16-bit count. The long form is always the bare 16-bit count.
    if (!longForm && n < 255) {
        *this << static_cast<unsigned char>(n);
        return;
    }
    if (!longForm) *this << static_cast<unsigned char>(0xFF);
    *this << static_cast<unsigned short>(n);
}

void oFLABinStream::WriteNarrow(const std::string& bytes, bool longForm)
{
    // Narrow text is cut at kMaxStringUnits bytes, not at characters.
    const size_t n = bytes.size() < kMaxStringUnits ? bytes.size() : kMaxStringUnits;
    WriteCount(n, longForm);
    WriteArrayData(reinterpret_cast<const unsigned char*>(bytes.data()), n);
}

void oFLABinStream::WriteWide(const std::wstring& text, bool longForm, bool marker)
{
    if (marker) {
        static const unsigned char kMarker[3] = {0xFF, 0xFE, 0xFF};
        WriteArrayData(kMarker, 3);
    }
    // The count is of UTF-16 units, so a character above U+FFFF counts as two.
    const std::u16string units = UnitsUpTo(text, kMaxStringUnits);
    WriteCount(units.size(), longForm);
    for (char16_t u : units) *this << static_cast<unsigned short>(u);
}

void oFLABinStream::WriteShortString(const std::string& text)
{
    if (WideVersion())
        WriteWide(_MY_A2W_V2(text), false, true);
    else
        WriteNarrow(text, false);
}

void oFLABinStream::WriteShortString(const std::wstring& text)
{
    if (WideVersion())
        WriteWide(text, false, true);
    else
        WriteNarrow(_MY_W2A_V2(text), false);
}

void oFLABinStream::WriteShortStringWithoutHead(const std::string& text)
{
    if (WideVersion())
        WriteWide(_MY_A2W_V2(text), false, false);
    else
        WriteNarrow(text, false);
}

void oFLABinStream::WriteShortStringWithoutHead(const std::wstring& text)
{
    if (WideVersion())
        WriteWide(text, false, false);
    else
        WriteNarrow(_MY_W2A_V2(text), false);
}

void oFLABinStream::WriteLongString(const std::string& text) { WriteNarrow(text, true); }

// Wide text in the long form is converted to narrow whatever the version.
void oFLABinStream::WriteLongString(const std::wstring& text) { WriteNarrow(_MY_W2A_V2(text), true); }

void oFLABinStream::WriteAnsiString(const std::string& text, bool longForm) { WriteNarrow(text, longForm); }

void oFLABinStream::WriteAnsiString(const std::wstring& text, bool longForm)
{
    WriteNarrow(_MY_W2A_V2(text), longForm);
}

void oFLABinStream::WriteUnicodeString(const std::wstring& text, bool longForm, bool marker)
{
    WriteWide(text, longForm, marker);
}

void oFLABinStream::WriteUnicodeString(const std::string& text, bool, bool)
{
    WriteWide(_MY_A2W_V2(text), false, true);
}

void oFLABinStream::WriteGMatrix(const kroMatrix& m)
{
    // The floats widen to double before scaling, so 32768 * 65536 = 2^31 is exact and is written
    // as its low 32 bits.
    for (float v : {m.m_e11, m.m_e12, m.m_e21, m.m_e22})
        *this << static_cast<unsigned long>(FLAFixedLow32(v, 65536.0));
    *this << static_cast<int>(m.m_x) << static_cast<int>(m.m_y);
}

void oFLABinStream::WriteGCxform(const kroCxform& c)
{
    const struct {
        float mult;
        int32_t add;
    } channels[4] = {{c.aa, c.ab}, {c.ra, c.rb}, {c.ga, c.gb}, {c.ba, c.bb}};
    // For example, a multiplier of 0.5 gives 128 in 8.8, and an addend of 70000 keeps its low 16
    // bits, 4464.
    for (const auto& ch : channels) {
        *this << static_cast<unsigned short>(FLAFixedLow32(ch.mult, 256.0) & 0xFFFF);
        *this << static_cast<unsigned short>(static_cast<uint32_t>(ch.add) & 0xFFFF);
    }
}

void oFLABinStream::WriteGColor(const kroColor& c) { *this << c.red << c.green << c.blue << c.alpha; }
