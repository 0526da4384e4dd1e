/*
 * Writes and reads a little-endian binary format. oBinStream collects inline bytes in memory, but
 * WriteBlockData records only a pointer, a length and an offset. The block bytes, each behind a
 * 4-byte length, are spliced in when the stream is flattened, so block data must stay alive until
 * then. A write that would pass 0xFFFFFFFF bytes sets a failure flag that stops later writes and
 * makes Size 0, WriteToMemory 0 and WriteToFile -1. iBinStream copies its input into its own
 * buffer and keeps failing after its first error: every later read gives zeros, and counts are
 * checked against the bytes left before anything is allocated.
 */
#include "KroData/kroBinStream.h"

#include <cstdio>
#include <cstring>

#include "KMCommon/MacCommon/FileUtil.h"
#include "KMCommon/common/UTF8.h"

namespace kroData {

namespace {

// Written ahead of every wide string; the reader checks for it.
constexpr uint32_t kWideMark = 0xFFFFFFFFu;
// The largest stream allowed, so every size and offset fits a 32-bit field.
constexpr uint64_t kMaxStream = 0xFFFFFFFFu;

// Gives at least four upper-case hex digits; for example, 42 gives 0x002A.
std::string Hex(uint32_t v)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%04X", v);
    return text;
}

}  // namespace

// --- oBinStream ---

void oBinStream::Put(const void* bytes, size_t n)
{
    if (m_failed) return;
    // Total counts block bytes not yet spliced in, so the cap covers the final stream.
    if (Total() + n > kMaxStream) {
        m_failed = true;
        return;
    }
    const auto* p = static_cast<const uint8_t*>(bytes);
    m_bytes.insert(m_bytes.end(), p, p + n);
}

void oBinStream::PutU32(uint32_t v)
{
    // The least significant byte comes first.
    const uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    Put(b, 4);
}

// Inline bytes plus, for each block, its 4-byte length and its data.
uint64_t oBinStream::Total() const { return m_bytes.size() + m_blockBytes; }

oBinStream& oBinStream::operator<<(unsigned char v)
{
    Put(&v, 1);
    return *this;
}

oBinStream& oBinStream::operator<<(bool v) { return *this << static_cast<unsigned char>(v ? 1 : 0); }

oBinStream& oBinStream::operator<<(unsigned short v)
{
    const uint8_t b[2] = {uint8_t(v), uint8_t(v >> 8)};
    Put(b, 2);
    return *this;
}

oBinStream& oBinStream::operator<<(short v) { return *this << static_cast<unsigned short>(v); }

// Written as 32 bits whatever the platform's long width; any higher bits are dropped.
oBinStream& oBinStream::operator<<(unsigned long v)
{
    PutU32(static_cast<uint32_t>(v));
    return *this;
}

oBinStream& oBinStream::operator<<(long v)
{
    PutU32(static_cast<uint32_t>(v));
    return *this;
}

oBinStream& oBinStream::operator<<(unsigned int v)
{
    PutU32(v);
    return *this;
}

oBinStream& oBinStream::operator<<(int v)
{
    PutU32(static_cast<uint32_t>(v));
    return *this;
}

oBinStream& oBinStream::operator<<(float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    PutU32(bits);
    return *this;
}

// The low word comes first, as operator>> reads it.
oBinStream& oBinStream::operator<<(double v)
{
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    PutU32(static_cast<uint32_t>(bits));
    PutU32(static_cast<uint32_t>(bits >> 32));
    return *this;
}

oBinStream& oBinStream::operator<<(const UniId& v)
{
    PutU32(v.HId);
    PutU32(v.LId);
    return *this;
}

// A 32-bit length, then the bytes with no terminator; "ab" takes 6 bytes.
oBinStream& oBinStream::operator<<(const std::string& v)
{
    if (v.size() > kMaxStream) {
        m_failed = true;
        return *this;
    }
    PutU32(static_cast<uint32_t>(v.size()));
    Put(v.data(), v.size());
    return *this;
}

// The mark, then the count of UTF-16 units, then each unit as 16 bits; a character outside the
// basic plane takes two units.
oBinStream& oBinStream::operator<<(const std::wstring& v)
{
    const std::u16string units = CUTF8::WSTR2UTF16(v);
    // Each unit takes 2 bytes.
    if (units.size() > kMaxStream / 2) {
        m_failed = true;
        return *this;
    }
    PutU32(kWideMark);
    PutU32(static_cast<uint32_t>(units.size()));
    for (char16_t u : units) *this << static_cast<unsigned short>(u);
    return *this;
}

// A 32-bit count, then each key and value as strings, in key order.
oBinStream& oBinStream::operator<<(const std::map<std::string, std::string>& v)
{
    PutU32(static_cast<uint32_t>(v.size()));
    for (const auto& [key, value] : v) *this << key << value;
    return *this;
}

// Records where the block goes, at the current end of the inline bytes, without copying the data;
// the pointer must stay valid until the stream is flattened. Null data with a non-zero length
// fails the stream.
void oBinStream::WriteBlockData(const unsigned char* data, unsigned long length)
{
    if (m_failed) return;
    if (Total() + 4 + static_cast<uint64_t>(length) > kMaxStream || (length && !data)) {
        m_failed = true;
        return;
    }
    m_blocks.push_back({static_cast<uint32_t>(m_bytes.size()), data, static_cast<uint32_t>(length)});
    m_blockBytes += 4 + static_cast<uint64_t>(length);
}

// Moves the other stream's content to the end of this one; adding a null stream or the stream
// itself does nothing.
oBinStream& oBinStream::operator<<(oBinStream* other)
{
    if (!other || other == this) return *this;
    // The written flags are merged before the checks, so they arrive even when the merge then
    // fails.
    for (const auto& [id, c] : other->m_written) m_written[id] = c;
    if (m_failed || other->m_failed || Total() + other->Total() > kMaxStream) {
        m_failed = true;
        return *this;
    }
    // Block offsets in the other stream count from its start, so they are moved by this stream's
    // inline length.
    const uint32_t base = static_cast<uint32_t>(m_bytes.size());
    m_bytes.insert(m_bytes.end(), other->m_bytes.begin(), other->m_bytes.end());
    for (BlockData b : other->m_blocks) {
        b.offset += base;
        m_blocks.push_back(b);
    }
    m_blockBytes += other->m_blockBytes;
    // The other stream keeps its inline bytes but gives up its blocks and their byte count.
    other->m_blocks.clear();
    other->m_blockBytes = 0;
    return *this;
}

// Zero on failure, so a failed stream flattens to nothing.
uint32_t oBinStream::Size() const { return m_failed ? 0 : static_cast<uint32_t>(Total()); }

// dest must hold Size() bytes. Inline bytes are copied up to each block's offset, then the block's
// length and data follow. For example, inline "AB" with a 3-byte block at offset 1 gives A, 03 00
// 00 00, the three bytes and then B: 9 bytes.
uint32_t oBinStream::WriteToMemory(unsigned char* dest) const
{
    if (m_failed || !dest) return 0;
    uint32_t p = 0;
    unsigned char* at = dest;
    for (const BlockData& b : m_blocks) {
        // Offsets never decrease: blocks are recorded at the growing end.
        const uint32_t n = b.offset - p;
        if (n) std::memcpy(at, m_bytes.data() + p, n);
        at += n;
        const uint8_t len[4] = {uint8_t(b.length), uint8_t(b.length >> 8), uint8_t(b.length >> 16),
                                uint8_t(b.length >> 24)};
        std::memcpy(at, len, 4);
        at += 4;
        if (b.length) std::memcpy(at, b.data, b.length);
        at += b.length;
        // Two blocks at the same offset copy no inline bytes between them.
        p = b.offset;
    }
    const size_t rest = m_bytes.size() - p;
    if (rest) std::memcpy(at, m_bytes.data() + p, rest);
    at += rest;
    return static_cast<uint32_t>(at - dest);
}

std::vector<uint8_t> oBinStream::ToBytes() const
{
    // The vector is empty on failure, so WriteToMemory is not called.
    std::vector<uint8_t> out(Size());
    if (!out.empty()) WriteToMemory(out.data());
    return out;
}

int32_t oBinStream::WriteToFile(const char* path, const char* mode) const
{
    // Only a mode starting with 'w' is accepted; the file is replaced through WriteFileAtomic.
    if (!path || !*path || !mode || mode[0] != 'w' || m_failed) return -1;
    // The byte count is returned as int32_t, so it must stay below 2^31.
    if (Total() > 0x7FFFFFFFu) return -1;
    const std::vector<uint8_t> bytes = ToBytes();
    if (!WriteFileAtomic(path, bytes.data(), bytes.size())) return -1;
    return static_cast<int32_t>(bytes.size());
}

// An id never recorded counts as not written.
bool oBinStream::IsWritten(const UniId& id) const
{
    auto it = m_written.find(id);
    return it != m_written.end() && it->second;
}

// --- iBinStream ---

iBinStream::~iBinStream() = default;

// Clears the failure and the error and copies size bytes. m_pos is left as it is; the file and
// stream readers set it to 0 before calling.
void iBinStream::Load(const unsigned char* data, uint32_t size)
{
    m_buffer.reset();
    m_size = 0;
    m_failed = false;
    m_error.clear();
    if (size) {
        m_buffer = std::make_unique<uint8_t[]>(size);
        std::memcpy(m_buffer.get(), data, size);
    }
    m_size = size;
}

// A size over the cap, or null data with a non-zero size, leaves the stream empty and returns 0.
unsigned long iBinStream::ReadFromMemory(unsigned long size, const unsigned char* data)
{
    if (size > kMaxStream || (size && !data)) {
        Load(nullptr, 0);
        return 0;
    }
    Load(data, static_cast<uint32_t>(size));
    return size;
}

// Returns -1 when the path is null or cannot be opened, and 1 when the whole file was read, an
// empty file included. Returns 0 when the size cannot be taken, is over the cap or fewer bytes
// come in; the buffer then holds what was read.
int32_t iBinStream::ReadFromFile(const char* path)
{
    if (!path) return -1;
    FILE* f = std::fopen(path, "rb");
    if (!f) return -1;
    m_pos = 0;
    Load(nullptr, 0);
    int32_t result = 0;
    long size = -1;
    if (std::fseek(f, 0, SEEK_END) == 0) size = std::ftell(f);
    if (size >= 0 && static_cast<unsigned long>(size) <= kMaxStream && std::fseek(f, 0, SEEK_SET) == 0) {
        std::vector<uint8_t> bytes(static_cast<size_t>(size));
        const size_t got = bytes.empty() ? 0 : std::fread(bytes.data(), 1, bytes.size(), f);
        Load(bytes.data(), static_cast<uint32_t>(got));
        result = got == bytes.size() ? 1 : 0;
    }
    std::fclose(f);
    return result;
}

// Flattens the writer, blocks included; a failed writer gives an empty stream and a result of 0.
uint32_t iBinStream::ReadFromBinStream(oBinStream& out)
{
    const std::vector<uint8_t> bytes = out.ToBytes();
    m_pos = 0;
    Load(bytes.data(), static_cast<uint32_t>(bytes.size()));
    return m_size;
}

// Only the first error is kept, with its position, e.g. "the stream ends inside a byte (at byte 12
// of 12)".
void iBinStream::Fail(const std::string& why)
{
    if (m_failed) return;
    m_failed = true;
    m_error = why + " (at byte " + std::to_string(m_pos) + " of " + std::to_string(m_size) + ")";
}

// On failure, out is zero-filled and m_pos does not move, so a failed read yields zeros.
bool iBinStream::Take(void* out, uint32_t n, const char* what)
{
    if (!m_failed && n > Remaining())
        Fail(std::string("the stream ends inside ") + what);
    if (m_failed) {
        std::memset(out, 0, n);
        return false;
    }
    std::memcpy(out, m_buffer.get() + m_pos, n);
    m_pos += n;
    return true;
}

// The least significant byte comes first; the value is 0 once the stream has failed.
uint32_t iBinStream::TakeU32(const char* what)
{
    uint8_t b[4];
    Take(b, 4, what);
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

// The product is taken in 64 bits so a large count cannot wrap, and a size of 0 counts as 1 byte
// per entry. For example, 1000 entries of at least 8 bytes fail with 100 bytes left.
bool iBinStream::CheckCount(uint32_t count, uint32_t minBytesEach, const char* what)
{
    if (m_failed) return false;
    if (static_cast<uint64_t>(count) * (minBytesEach ? minBytesEach : 1) > Remaining()) {
        Fail(std::string(what) + ": " + std::to_string(count) + " entries cannot fit in the " +
             std::to_string(Remaining()) + " bytes left");
        return false;
    }
    return true;
}

iBinStream& iBinStream::operator>>(unsigned char& v)
{
    Take(&v, 1, "a byte");
    return *this;
}

iBinStream& iBinStream::operator>>(bool& v)
{
    unsigned char b;
    Take(&b, 1, "a flag");
    v = b != 0;
    return *this;
}

iBinStream& iBinStream::operator>>(unsigned short& v)
{
    uint8_t b[2];
    Take(b, 2, "a 16-bit value");
    v = static_cast<unsigned short>(b[0] | b[1] << 8);
    return *this;
}

iBinStream& iBinStream::operator>>(short& v)
{
    unsigned short u;
    *this >> u;
    v = static_cast<short>(u);
    return *this;
}

iBinStream& iBinStream::operator>>(unsigned long& v)
{
    v = TakeU32("a 32-bit value");
    return *this;
}

// Sign-extended from 32 bits, so FFFFFFFF reads as -1 whatever the width of long.
iBinStream& iBinStream::operator>>(long& v)
{
    v = static_cast<int32_t>(TakeU32("a 32-bit value"));
    return *this;
}

iBinStream& iBinStream::operator>>(unsigned int& v)
{
    v = TakeU32("a 32-bit value");
    return *this;
}

iBinStream& iBinStream::operator>>(int& v)
{
    v = static_cast<int32_t>(TakeU32("a 32-bit value"));
    return *this;
}

iBinStream& iBinStream::operator>>(float& v)
{
    const uint32_t bits = TakeU32("a float");
    std::memcpy(&v, &bits, 4);
    return *this;
}

// The low word comes first, matching the writer.
iBinStream& iBinStream::operator>>(double& v)
{
    const uint64_t low = TakeU32("a double");
    const uint64_t high = TakeU32("a double");
    const uint64_t bits = low | high << 32;
    std::memcpy(&v, &bits, 8);
    return *this;
}

iBinStream& iBinStream::operator>>(UniId& v)
{
    v.HId = TakeU32("an identity");
    v.LId = TakeU32("an identity");
    return *this;
}

// The length is checked against the bytes left before assigning, so a corrupt length fails the
// stream instead of allocating; v is then empty.
iBinStream& iBinStream::operator>>(std::string& v)
{
    v.clear();
    const uint32_t len = TakeU32("a string length");
    if (!CheckCount(len, 1, "string")) return *this;
    v.assign(reinterpret_cast<const char*>(m_buffer.get() + m_pos), len);
    m_pos += len;
    return *this;
}

iBinStream& iBinStream::operator>>(std::wstring& v)
{
    const uint32_t mark = TakeU32("a wide string");
    if (m_failed) {
        v.clear();
        return *this;
    }
    if (mark != kWideMark) return *this;
    const uint32_t count = TakeU32("a wide string length");
    // Each unit needs at least 2 bytes.
    if (!CheckCount(count, 2, "wide string")) {
        v.clear();
        return *this;
    }
    std::u16string units(count, u'\0');
    const uint8_t* p = m_buffer.get() + m_pos;
    // Each unit is two bytes, the least significant first.
    for (uint32_t i = 0; i < count; ++i) units[i] = static_cast<char16_t>(p[2 * i] | p[2 * i + 1] << 8);
    m_pos += 2 * count;
    v = CUTF8::UTF162WSTR(units);
    return *this;
}

// Entries are added to what v already holds; a repeated key keeps the last value.
iBinStream& iBinStream::operator>>(std::map<std::string, std::string>& v)
{
    const uint32_t count = TakeU32("a map size");
    // Each entry holds two lengths at least.
    if (!CheckCount(count, 8, "string map")) return *this;
    for (uint32_t i = 0; i < count && !m_failed; ++i) {
        std::string key, value;
        *this >> key >> value;
        // The pair being read when the stream fails is not stored.
        if (!m_failed) v[key] = value;
    }
    return *this;
}

// On success, *data is a new[] buffer that the caller must delete[]; with a null data argument the
// block is skipped. A zero length or a failed read leaves *data null and length 0.
void iBinStream::ReadBlockData(unsigned char** data, unsigned long& length)
{
    if (data) *data = nullptr;
    const uint32_t len = TakeU32("a block length");
    length = 0;
    if (!CheckCount(len, 1, "block") || len == 0) return;
    if (data) {
        *data = new unsigned char[len];
        std::memcpy(*data, m_buffer.get() + m_pos, len);
    }
    m_pos += len;
    length = len;
}

// Returns false only when the stream has failed; a zero-length block gives true and an empty
// vector.
bool iBinStream::ReadBlockData(std::vector<uint8_t>& out)
{
    out.clear();
    const uint32_t len = TakeU32("a block length");
    if (!CheckCount(len, 1, "block")) return false;
    out.assign(m_buffer.get() + m_pos, m_buffer.get() + m_pos + len);
    m_pos += len;
    return true;
}

// Reads a 16-bit type code and accepts it only when a type with that code exists and is a record
// type.
bool iBinStream::ReadRecordType(uint32_t& code)
{
    unsigned short u = 0;
    *this >> u;
    code = u;
    if (m_failed) return false;
    const kroGObjTypeInfo* info = FindGObjType(u);
    if (!info) {
        // Stepping back makes the error position point at the code itself.
        m_pos -= 2;
        Fail("unknown type code " + Hex(u));
        return false;
    }
    if (!info->record) {
        m_pos -= 2;
        Fail("type code " + Hex(u) + " (" + info->className + ") is not a record");
        return false;
    }
    return true;
}

// Returns null for ids not yet read and for an entry still equal to m_open.
kroComponent* iBinStream::FindRead(const UniId& id) const
{
    auto it = m_read.find(id);
    return it != m_read.end() && it->second != m_open ? it->second : nullptr;
}

// Each Nest adds one level for its lifetime; past kMaxDepth, m_ok is false and the stream fails.
iBinStream::Nest::Nest(iBinStream& s) : m_s(s), m_ok(++s.m_depth <= kMaxDepth)
{
    if (!m_ok) s.Fail("objects nested deeper than " + std::to_string(kMaxDepth));
}

// The level is removed even when the limit was passed, so the depth stays balanced.
iBinStream::Nest::~Nest() { --m_s.m_depth; }

}  // namespace kroData
