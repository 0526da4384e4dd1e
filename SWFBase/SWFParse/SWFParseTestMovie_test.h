// Test helper: builds small SWF movies tag by tag.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Platform/testsupport/SwfBytes.h"
#include "Platform/testsupport/TestSupport.h"

namespace swftest {

using Bytes = std::vector<uint8_t>;

// Writes bit fields most significant bit first, as SWF records want them.
class BitWriter {
public:
    // Writes the low n bits of value, highest first, pushing a byte out every eighth bit. Bits(5,
    // 3) appends 1, 0, 1.
    void Bits(uint32_t value, int n)
    {
        for (int i = n - 1; i >= 0; --i) {
            m_cur = static_cast<uint8_t>((m_cur << 1) | ((value >> i) & 1));
            if (++m_used == 8)
                Flush();
        }
    }
    Bytes Finish()
    {
        // A partial last byte is padded with zero bits on the right: three used bits 101 become
        // 0xA0. The state is not reset, so Finish is meant to be called once.
        if (m_used)
            m_cur = static_cast<uint8_t>(m_cur << (8 - m_used)), Flush();
        return m_out;
    }

private:
    void Flush()
    {
        m_out.push_back(m_cur);
        m_cur = 0;
        m_used = 0;
    }
    Bytes m_out;
    uint8_t m_cur = 0;
    int m_used = 0;
};

inline void Append(Bytes& b, const Bytes& more) { b.insert(b.end(), more.begin(), more.end()); }
inline void U8(Bytes& b, uint32_t v) { b.push_back(static_cast<uint8_t>(v)); }
inline void U16(Bytes& b, uint32_t v) { vex::test::PutU16(b, v); }
inline void U32(Bytes& b, uint32_t v) { vex::test::PutU32(b, v); }
// Strings are written with a terminating zero byte.
inline void Str(Bytes& b, const std::string& s) { b.insert(b.end(), s.begin(), s.end()); b.push_back(0); }

// The 5-bit width comes first, then xmin, xmax, ymin and ymax in that order. Negative values go in
// as their low bits, in two's complement. At the default width this is 5 + 64 = 69 bits, which
// pads out to 9 bytes.
inline Bytes Rect(int32_t xmin, int32_t xmax, int32_t ymin, int32_t ymax, int bits = 16)
{
    BitWriter w;
    w.Bits(bits, 5);
    for (int32_t v : {xmin, xmax, ymin, ymax})
        w.Bits(static_cast<uint32_t>(v), bits);
    return w.Finish();
}

// MATRIX with translation only (or none).
inline Bytes Matrix(int32_t tx = 0, int32_t ty = 0, int32_t sx = 0x10000, int32_t sy = 0x10000)
{
    BitWriter w;
    // A scale part is written only when sx or sy differs from 0x10000, with 20 bits per value. A
    // rotate bit of 0 and two 16-bit translations always follow.
    bool scale = sx != 0x10000 || sy != 0x10000;
    w.Bits(scale, 1);
    if (scale) {
        w.Bits(20, 5);
        w.Bits(static_cast<uint32_t>(sx), 20);
        w.Bits(static_cast<uint32_t>(sy), 20);
    }
    w.Bits(0, 1);
    w.Bits(16, 5);
    w.Bits(static_cast<uint32_t>(tx), 16);
    w.Bits(static_cast<uint32_t>(ty), 16);
    return w.Finish();
}

inline Bytes Tag(int code, const Bytes& body, bool forceLong = false)
{
    return vex::test::TagRecord(static_cast<uint16_t>(code), body, forceLong);
}

// A movie: header (frame 0..8000 x 0..6000 twips, 24 fps, frame count 1) and tags.
inline Bytes Movie(const Bytes& tags, int version = 10, bool compressed = false,
                   const Bytes& rect = Rect(0, 8000, 0, 6000))
{
    // 24 << 8 puts 24 in the upper byte of the 16-bit rate field.
    return vex::test::MovieFile(tags, static_cast<uint8_t>(version), rect, 24 << 8, 1, compressed);
}

inline std::string Write(const vex::test::ScratchDir& dir, const std::string& name, const Bytes& data)
{
    // The path is returned even when the file could not be opened. Empty data leaves an empty
    // file.
    std::string path = dir.file(name);
    FILE* f = fopen(path.c_str(), "wb");
    if (f) {
        if (!data.empty())
            fwrite(data.data(), 1, data.size(), f);
        fclose(f);
    }
    return path;
}

}  // namespace swftest
