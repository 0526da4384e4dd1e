// Test helpers of the document writer: the version in force, a pinned clock,
// byte strings written as hex.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "FLAConvert/FlaLib/FLABinStream.h"
#include "FLAConvert/FlaLib/FLAContents.h"
#include "KMCommon/MacCommon/FileUtil.h"

namespace fla_test {

// Sets the document version and a clock that answers `first`, first + 1, ...
// for the life of the object.
class VersionScope {
public:
    explicit VersionScope(int version, int32_t first = 0x11223344)
        : m_saved(CFLAContents::m_flaVersion)
    {
        CFLAContents::m_flaVersion = version;
        s_next = first;
        SetSysTimeSource([]() -> int32_t { return s_next++; });
    }
    ~VersionScope()
    {
        CFLAContents::m_flaVersion = m_saved;
        SetSysTimeSource(nullptr);
    }
    VersionScope(const VersionScope&) = delete;
    VersionScope& operator=(const VersionScope&) = delete;

private:
    int m_saved;
    static inline int32_t s_next = 0;
};

// "AB 01 ..." for bytes; spaces and case in an expectation are free.
inline std::string Hex(const std::vector<uint8_t>& bytes, size_t from = 0, size_t count = SIZE_MAX)
{
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (size_t i = from; i < bytes.size() && i - from < count; ++i) {
        if (!out.empty()) out += ' ';
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

inline std::vector<uint8_t> Bytes(const std::string& hex)
{
    std::vector<uint8_t> out;
    int nibble = -1;
    for (char c : hex) {
        int v = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (v < 0) continue;
        if (nibble < 0) {
            nibble = v;
        } else {
            out.push_back(static_cast<uint8_t>(nibble * 16 + v));
            nibble = -1;
        }
    }
    return out;
}

inline std::string Norm(const std::string& hex) { return Hex(Bytes(hex)); }

inline std::vector<uint8_t> Written(const oFLABinStream& s)
{
    return std::vector<uint8_t>(s.m_buffer.begin(), s.m_buffer.begin() + s.m_size);
}

// Little-endian readers over written bytes.
inline uint32_t U32At(const std::vector<uint8_t>& b, size_t at)
{
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24;
}
inline uint16_t U16At(const std::vector<uint8_t>& b, size_t at) { return uint16_t(b[at] | b[at + 1] << 8); }

}  // namespace fla_test
