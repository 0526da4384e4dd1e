// Test helpers: a tiny action assembler and a finder of action blocks in movies.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Platform/testsupport/SwfBytes.h"

namespace actiontest {

using Bytes = std::vector<uint8_t>;

// One pushed value, as the Push action stores it.
inline Bytes S(const std::string& s)
{
    // Type byte 0, then the characters and a closing NUL: S("ab") gives {0, 'a', 'b', 0}.
    Bytes b{0};
    b.insert(b.end(), s.begin(), s.end());
    b.push_back(0);
    return b;
}
inline Bytes I(int32_t v)
{
    Bytes b{7};
    // The value is made unsigned before shifting and written low byte first: I(1) gives {7, 1, 0,
    // 0, 0}, and I(-1) gives 7 followed by four 0xFF bytes.
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
    return b;
}
inline Bytes F(float f)
{
    uint32_t bits;
    // The float's bit pattern is copied with memcpy and written low byte first after type byte 1.
    std::memcpy(&bits, &f, 4);
    Bytes b{1};
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(bits >> (8 * i)));
    return b;
}
inline Bytes Dbits(uint32_t high, uint32_t low)
{
    Bytes b{6};
    // The high 32-bit word comes first and the low word second, each written low byte first.
    for (uint32_t w : {high, low})
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(w >> (8 * i)));
    return b;
}
inline Bytes D(double d)
{
    uint64_t bits;
    std::memcpy(&bits, &d, 8);
    // The double's bits are split so that D writes the same word order as Dbits.
    return Dbits(static_cast<uint32_t>(bits >> 32), static_cast<uint32_t>(bits));
}
inline Bytes R(uint8_t r) { return {4, r}; }
inline Bytes B(bool v) { return {5, static_cast<uint8_t>(v ? 1 : 0)}; }
inline Bytes Null() { return {2}; }
inline Bytes Undef() { return {3}; }
// One type byte followed by one data byte, as given.
inline Bytes C8(uint8_t i) { return {8, i}; }

// Builds action bytes by chaining calls; branches to labels are patched each time bytes() is read.
class Asm {
public:
    Asm& op(uint8_t code)
    {
        m_bytes.push_back(code);
        return *this;
    }
    Asm& act(uint8_t code, const Bytes& body)
    {
        m_bytes.push_back(code);
        // The body length follows the code as two bytes, low byte first.
        m_bytes.push_back(static_cast<uint8_t>(body.size() & 0xFF));
        m_bytes.push_back(static_cast<uint8_t>(body.size() >> 8));
        m_bytes.insert(m_bytes.end(), body.begin(), body.end());
        return *this;
    }
    Asm& push(std::initializer_list<Bytes> values)
    {
        Bytes body;
        for (const Bytes& v : values) body.insert(body.end(), v.begin(), v.end());
        // Every value given becomes part of one Push action.
        return act(0x96, body);
    }
    // Pushes a name and reads the variable.
    Asm& var(const std::string& name) { return push({S(name)}).op(0x1C); }
    Asm& branch(uint8_t code, int16_t offset)
    {
        // The signed offset is written as two bytes, low first: -1 gives 0xFF 0xFF.
        return act(code, {static_cast<uint8_t>(offset & 0xFF), static_cast<uint8_t>((offset >> 8) & 0xFF)});
    }
    Asm& jump(int16_t offset) { return branch(0x99, offset); }
    Asm& if_(int16_t offset) { return branch(0x9D, offset); }
    Asm& store(uint8_t r) { return act(0x87, {r}); }
    Asm& pool(const std::vector<std::string>& strings)
    {
        // The string count comes first as two bytes, low first, then each string with its NUL.
        Bytes body{static_cast<uint8_t>(strings.size() & 0xFF), static_cast<uint8_t>(strings.size() >> 8)};
        for (const auto& s : strings) {
            body.insert(body.end(), s.begin(), s.end());
            body.push_back(0);
        }
        return act(0x88, body);
    }
    // DefineFunction header; the body (bodySize bytes) follows as ordinary actions.
    Asm& function(const std::string& name, const std::vector<std::string>& params, uint16_t bodySize)
    {
        Bytes body(name.begin(), name.end());
        body.push_back(0);
        body.push_back(static_cast<uint8_t>(params.size()));
        // The high byte of the parameter count is always zero.
        body.push_back(0);
        for (const auto& p : params) {
            body.insert(body.end(), p.begin(), p.end());
            body.push_back(0);
        }
        body.push_back(static_cast<uint8_t>(bodySize & 0xFF));
        body.push_back(static_cast<uint8_t>(bodySize >> 8));
        return act(0x9B, body);
    }
    Asm& function2(const std::string& name, const std::vector<std::pair<uint8_t, std::string>>& params,
                   uint8_t flags1, uint8_t flags2, uint16_t bodySize)
    {
        Bytes body(name.begin(), name.end());
        body.push_back(0);
        body.push_back(static_cast<uint8_t>(params.size()));
        body.push_back(0);
        // The register count is always 8, whatever parameters are given.
        body.push_back(8);  // register count
        body.push_back(flags1);
        body.push_back(flags2);
        for (const auto& [reg, p] : params) {
            body.push_back(reg);
            body.insert(body.end(), p.begin(), p.end());
            body.push_back(0);
        }
        body.push_back(static_cast<uint8_t>(bodySize & 0xFF));
        body.push_back(static_cast<uint8_t>(bodySize >> 8));
        return act(0x8E, body);
    }
    Asm& raw(const Bytes& b)
    {
        m_bytes.insert(m_bytes.end(), b.begin(), b.end());
        return *this;
    }
    // Branches to a named position; the offset is filled in by bytes().
    Asm& to(uint8_t code, const std::string& label)
    {
        branch(code, 0);
        // Records where the branch action ends; the patched offset counts from this point.
        m_fixups.push_back({m_bytes.size(), label});
        return *this;
    }
    Asm& at(const std::string& label)
    {
        // A label may be placed before or after the branches that name it.
        m_labels.push_back({label, m_bytes.size()});
        return *this;
    }
    size_t size() const { return m_bytes.size(); }
    const Bytes& bytes() const
    {
        for (const auto& [end, label] : m_fixups)
            for (const auto& [name, pos] : m_labels)
                if (name == label) {
                    // The offset is label position minus branch end: a branch ending at 15 to a
                    // label at 5 gets -10. A branch whose label is never placed keeps offset 0;
                    // with two labels of one name, the last one wins.
                    int32_t d = static_cast<int32_t>(pos) - static_cast<int32_t>(end);
                    m_bytes[end - 2] = static_cast<uint8_t>(d & 0xFF);
                    m_bytes[end - 1] = static_cast<uint8_t>((d >> 8) & 0xFF);
                }
        return m_bytes;
    }

private:
    // Mutable so that bytes() can patch branch offsets while being const.
    mutable Bytes m_bytes;
    std::vector<std::pair<size_t, std::string>> m_fixups;
    std::vector<std::pair<std::string, size_t>> m_labels;
};

struct ActionBlock {
    Bytes bytes;
    // The version byte from the movie header, the same for every block of a movie.
    uint32_t version = 0;
    // True for DoInitAction blocks.
    bool init = false;
};

// The DoAction and DoInitAction blocks of a movie (also inside sprites);
// empty when the file is not a plain or zlib-compressed movie.
inline std::vector<ActionBlock> FindActionBlocks(const Bytes& file)
{
    std::vector<ActionBlock> blocks;
    const Bytes data = vex::test::UncompressedMovie(file);
    // Fewer than 9 bytes cannot hold a header, so no blocks are returned.
    if (data.size() < 9) return blocks;
    const uint32_t version = data[3];
    auto walk = [&](auto&& self, size_t from, size_t end, int depth) -> void {
        for (const vex::test::TagRef& tag : vex::test::WalkTags(data.data(), from, end, true).tags) {
            const auto body = data.begin() + static_cast<long>(tag.body);
            if (tag.code == 12) blocks.push_back({Bytes(body, body + static_cast<long>(tag.length)), version, false});
            if (tag.code == 59 && tag.length >= 2)
                blocks.push_back({Bytes(body + 2, body + static_cast<long>(tag.length)), version, true});
            // The nested tags of a sprite start after its 4-byte header; nesting is followed at
            // most 4 levels deep.
            if (tag.code == 39 && tag.length >= 4 && depth < 4) self(self, tag.body + 4, tag.End(), depth + 1);
        }
    };
    walk(walk, vex::test::FirstTagOffset(data), data.size(), 0);
    return blocks;
}

}  // namespace actiontest
