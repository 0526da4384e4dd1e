/*
 * These readers take little-endian integers, NUL-terminated text, SWF tag headers and
 * most-significant-first bit fields from a borrowed byte array, stopping at m_limit. Byte reads go
 * through Have, which sets the sticky error instead of reading past the limit. Bit reads load one
 * byte at a time into m_bitBuf and take bits from its top. Byte reads ignore any bits left over,
 * so the packed records call InitBits first to start on a byte boundary.
 */
#include "VAVIza/CSWFLib/kroBitReader.h"

#include <algorithm>

void kroBitReader::Reset(const uint8_t* data, uint32_t size, uint32_t pos)
{
    m_data = data;
    // With null data the size becomes 0, so every later read fails through Have.
    m_size = data ? size : 0;
    m_limit = m_size;
    m_pos = pos;
    m_error = false;
    InitBits();
}

bool kroBitReader::Have(uint32_t n)
{
    // Checking m_pos <= m_limit first means m_limit - m_pos cannot wrap, and m_pos + n is never
    // formed, so it cannot overflow. For example, pos 10, limit 12, n 4 gives 2 < 4, which fails
    // and sets the error.
    if (m_pos <= m_limit && m_limit - m_pos >= n) return true;
    m_error = true;
    return false;
}

uint8_t kroBitReader::GetByte()
{
    if (!Have(1)) return 0;
    return m_data[m_pos++];
}

uint16_t kroBitReader::GetWord()
{
    if (!Have(2)) return 0;
    const uint16_t v = static_cast<uint16_t>(m_data[m_pos] | m_data[m_pos + 1] << 8);
    m_pos += 2;
    return v;
}

uint32_t kroBitReader::GetDWord()
{
    if (!Have(4)) return 0;
    const uint8_t* p = m_data + m_pos;
    m_pos += 4;
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

bool kroBitReader::Skip(uint32_t n)
{
    if (!Have(n)) return false;
    m_pos += n;
    return true;
}

std::string kroBitReader::GetString()
{
    std::string out;
    // The NUL is consumed, so the next read starts after it.
    while (m_pos < m_limit) {
        const uint8_t c = m_data[m_pos++];
        if (c == 0) return out;
        out.push_back(static_cast<char>(c));
    }
    m_error = true;
    return out;
}

bool kroBitReader::GetTagHeader(uint16_t& code, uint32_t& length)
{
    // This is checked against m_size, not m_limit, so headers can be read before a tag's limit is
    // set. The low 6 bits hold the length and the upper 10 bits the code. For example, 0x0043
    // gives code 1 and length 3. A length field of 0x3F means a 4-byte length follows.
    if (!m_data || m_pos > m_size || m_size - m_pos < 2) return false;
    const uint16_t header = static_cast<uint16_t>(m_data[m_pos] | m_data[m_pos + 1] << 8);
    m_pos += 2;
    code = static_cast<uint16_t>(header >> 6);
    length = header & 0x3F;
    if (length == 0x3F) {
        if (m_size - m_pos < 4) return false;
        const uint8_t* p = m_data + m_pos;
        length = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
        m_pos += 4;
    }
    return true;
}

uint32_t kroBitReader::GetBits(long n)
{
    if (n < 0 || n > 32) {
        m_error = true;
        return 0;
    }
    uint64_t v = 0;
    while (n > 0) {
        if (m_bitCount == 0) {
            // Running out of bytes partway through leaves the bits already taken unreturned: the
            // result is 0 with the error set.
            if (!Have(1)) return 0;
            m_bitBuf = m_data[m_pos++];
            m_bitCount = 8;
        }
        const uint32_t take = std::min<uint32_t>(static_cast<uint32_t>(n), m_bitCount);
        // This takes the top `take` unread bits. For example, a buffer of 0xB0 with 8 bits unread
        // and take 3 gives (0xB0 >> 5) & 7 = 5, and 5 bits remain.
        const uint32_t bits = (m_bitBuf >> (m_bitCount - take)) & ((1u << take) - 1);
        v = (v << take) | bits;
        m_bitCount -= take;
        n -= take;
    }
    return static_cast<uint32_t>(v);
}

int32_t kroBitReader::GetSBits(long n)
{
    const uint32_t v = GetBits(n);
    if (n <= 0 || n > 32) return 0;
    if (n == 32) return static_cast<int32_t>(v);
    const uint32_t sign = 1u << (n - 1);
    // Flipping the sign bit and then subtracting it sign-extends the value. For example, with n 5
    // and bits 11110 (30): (30 ^ 16) - 16 = -2. An n of 32 is returned as it is, because the value
    // already fills the word.
    return static_cast<int32_t>((v ^ sign) - sign);
}

void kroBitReader::GetRect(kroRect& r)
{
    InitBits();
    // A 5-bit field gives the width, 0 to 31, shared by all four signed values.
    const long n = static_cast<long>(GetBits(5));
    r.left = GetSBits(n);
    r.right = GetSBits(n);
    r.top = GetSBits(n);
    r.bottom = GetSBits(n);
    r.NormalizeRect();
}

void kroBitReader::GetMatrix(kroMatrix& m)
{
    // 1/65536, so fixed-point 65536 becomes 1.0. Scale and rotate each have a presence bit and
    // their own 5-bit width. A missing scale gives the identity (1.0); a missing rotate gives 0.
    constexpr float kFixed = 1.5258789e-5f;
    InitBits();
    if (GetBits(1)) {
        const long n = static_cast<long>(GetBits(5));
        m.m_e11 = static_cast<float>(GetSBits(n)) * kFixed;
        m.m_e22 = static_cast<float>(GetSBits(n)) * kFixed;
    } else {
        m.m_e11 = m.m_e22 = 1.0f;
    }
    if (GetBits(1)) {
        const long n = static_cast<long>(GetBits(5));
        m.m_e12 = static_cast<float>(GetSBits(n)) * kFixed;
        m.m_e21 = static_cast<float>(GetSBits(n)) * kFixed;
    } else {
        m.m_e12 = m.m_e21 = 0.0f;
    }
    // Translation has no presence bit and is always read, kept as whole values without scaling.
    const long n = static_cast<long>(GetBits(5));
    m.m_x = GetSBits(n);
    m.m_y = GetSBits(n);
}

void kroBitReader::GetCxform(kroCxform& c, bool withAlpha)
{
    // 1/256, so a multiply term of 256 becomes 1.0. The add bit comes before the multiply bit, but
    // the multiply terms are read first. Alpha terms are read only when withAlpha is set;
    // otherwise aa stays 1 and ab stays 0.
    constexpr float kFixed = 0.00390625f;
    InitBits();
    const bool hasAdd = GetBits(1) != 0;
    const bool hasMult = GetBits(1) != 0;
    const long n = static_cast<long>(GetBits(4));
    // Each term is truncated to 16 bits after sign extension.
    auto term = [&] { return static_cast<int16_t>(GetSBits(n)); };
    c.aa = 1.0f;
    c.ab = 0;
    if (hasMult) {
        c.ra = term() * kFixed;
        c.ga = term() * kFixed;
        c.ba = term() * kFixed;
        if (withAlpha) c.aa = term() * kFixed;
    } else {
        c.ra = c.ga = c.ba = 1.0f;
    }
    if (hasAdd) {
        c.rb = term();
        c.gb = term();
        c.bb = term();
        if (withAlpha) c.ab = term();
    } else {
        c.rb = c.gb = c.bb = 0;
    }
}

void kroBitReader::GetColor(kroColor& c, bool withAlpha)
{
    c.red = GetByte();
    c.green = GetByte();
    c.blue = GetByte();
    if (withAlpha) c.alpha = GetByte();
}
