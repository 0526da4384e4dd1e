// A little-endian byte and bit reader over a caller's bytes (SWF records).
// Every read stops at the read limit (the data's end, or a tag's end once
// set): past it the reader answers 0 and sets a sticky error that callers
// test, and it never reads outside the bytes.
#pragma once

#include <cstdint>
#include <string>

#include "VAVIza/CSWFLib/kroValues.h"

class kroBitReader {
public:
    kroBitReader() = default;
    kroBitReader(const uint8_t* data, uint32_t size, uint32_t pos = 0) { Reset(data, size, pos); }

    // New bytes; limit = their end; error and bits cleared.
    void Reset(const uint8_t* data, uint32_t size, uint32_t pos = 0);
    // Reads stop at `end` (never past the data).
    void SetLimit(uint32_t end) { m_limit = end < m_size ? end : m_size; }
    void ClearLimit() { m_limit = m_size; }
    // Moves to pos (bits dropped); the limit stays.
    void Seek(uint32_t pos)
    {
        m_pos = pos;
        InitBits();
    }
    uint32_t Remaining() const { return m_pos < m_limit ? m_limit - m_pos : 0; }
    bool Failed() const { return m_error; }
    void SetError() { m_error = true; }

    uint8_t GetByte();
    uint16_t GetWord();
    uint32_t GetDWord();
    // Moves n bytes on; false (and the error) when they are not there.
    bool Skip(uint32_t n);
    // The NUL-terminated text at the position; at the limit without a NUL
    // the text so far, with the error set.
    std::string GetString();
    // A SWF record header (code, body length); bounded by the data, not the
    // limit. False when fewer than 2 bytes remain (nothing read) or the long
    // length is cut short (the 2 header bytes read).
    bool GetTagHeader(uint16_t& code, uint32_t& length);

    void InitBits()
    {
        m_bitCount = 0;
        m_bitBuf = 0;
    }
    // n bits, most significant first; n above 32 is an error.
    uint32_t GetBits(long n);
    int32_t GetSBits(long n);
    // SWF RECT (normalised), MATRIX, CXFORM / CXFORMWITHALPHA; each starts
    // at a byte boundary.
    void GetRect(kroRect& r);
    void GetMatrix(kroMatrix& m);
    void GetCxform(kroCxform& c, bool withAlpha);
    // Red, green, blue, then alpha when withAlpha (else alpha is kept).
    void GetColor(kroColor& c, bool withAlpha);

    const uint8_t* m_data = nullptr;
    uint32_t m_size = 0;
    uint32_t m_limit = 0;
    uint32_t m_pos = 0;
    uint32_t m_bitCount = 0;  // unread bits in m_bitBuf
    uint32_t m_bitBuf = 0;
    bool m_error = false;

private:
    bool Have(uint32_t n);
};
