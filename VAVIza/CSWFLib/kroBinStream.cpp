/*
 * Serializes values as little-endian binary: oBinStream appends them to a growing buffer, and
 * iBinStream reads them back from its own copy of a file or memory buffer. Block data handed to
 * WriteBlockData is kept by pointer and spliced in, after a 4-byte length, only when ToBytes runs.
 * Strings have a byte form (a length, then the bytes) and a wide form (the 0xFFFFFFFF mark, a
 * count, then 16-bit units), and either reader accepts both forms. Any failed read sets a sticky
 * error flag, after which every read yields zeros.
 */
#include "VAVIza/CSWFLib/kroBinStream.h"

#include <cstring>
#include <memory>

#include "KMCommon/common/CodePage.h"
#include "KMCommon/common/UTF8.h"

namespace {

// Stands in the length slot to mark a wide-form string, so both string readers can tell the two
// forms apart from the first word.
constexpr uint32_t kWideMark = 0xFFFFFFFFu;

// The bytes decoded as UTF-8; false when they are not valid UTF-8.
bool DecodeUTF8(const std::string& s, std::wstring& out)
{
    if (s.empty()) {
        out.clear();
        return true;
    }
    // A null result means the bytes were not valid UTF-8; the array is owned here and freed with
    // delete[].
    std::unique_ptr<wchar_t[]> wide(CUTF8::UTF2WSTR(s.data(), s.size()));
    if (!wide) return false;
    out.assign(wide.get(), CUTF8::GetWSTRLen(s.data(), s.size()));
    return true;
}

}  // namespace

// --- oBinStream ---

void oBinStream::Put(const void* bytes, size_t n)
{
    const auto* p = static_cast<const uint8_t*>(bytes);
    m_buffer.insert(m_buffer.end(), p, p + n);
    // m_size tracks the buffer length and is the position that WriteBlockData records.
    m_size = static_cast<uint32_t>(m_buffer.size());
}

void oBinStream::PutU32(uint32_t v)
{
    const uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    Put(b, 4);
}

oBinStream& oBinStream::operator<<(const unsigned char& v) { Put(&v, 1); return *this; }

oBinStream& oBinStream::operator<<(const unsigned short& v)
{
    const uint8_t b[2] = {uint8_t(v), uint8_t(v >> 8)};
    Put(b, 2);
    return *this;
}

oBinStream& oBinStream::operator<<(const short& v) { return *this << static_cast<unsigned short>(v); }
// Both long overloads always write 4 bytes, even where long is wider; higher bits are dropped.
oBinStream& oBinStream::operator<<(const unsigned long& v) { PutU32(static_cast<uint32_t>(v)); return *this; }
oBinStream& oBinStream::operator<<(const long& v) { PutU32(static_cast<uint32_t>(v)); return *this; }
oBinStream& oBinStream::operator<<(const unsigned int& v) { PutU32(v); return *this; }
oBinStream& oBinStream::operator<<(const int& v) { PutU32(static_cast<uint32_t>(v)); return *this; }

oBinStream& oBinStream::operator<<(const float& v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    PutU32(bits);
    return *this;
}

oBinStream& oBinStream::operator<<(const double& v)
{
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    // The low word is written first, so the 8 bytes are the double's bits in little-endian order.
    PutU32(static_cast<uint32_t>(bits));
    PutU32(static_cast<uint32_t>(bits >> 32));
    return *this;
}

oBinStream& oBinStream::operator<<(const bool& v)
{
    const uint8_t b = v ? 1 : 0;
    Put(&b, 1);
    return *this;
}

oBinStream& oBinStream::operator<<(const std::string& v)
{
    // Length-prefixed with no terminator; this is the byte form that the readers tell apart from
    // kWideMark.
    PutU32(static_cast<uint32_t>(v.size()));
    Put(v.data(), v.size());
    return *this;
}

oBinStream& oBinStream::operator<<(const std::wstring& v)
{
    const std::u16string units = CUTF8::WSTR2UTF16(v);
    PutU32(kWideMark);
    // The count is of UTF-16 units, not characters, and each unit is written as a little-endian
    // 16-bit value.
    PutU32(static_cast<uint32_t>(units.size()));
    for (char16_t u : units) *this << static_cast<unsigned short>(u);
    return *this;
}

oBinStream& oBinStream::operator<<(const std::map<std::string, std::string>& v)
{
    PutU32(static_cast<uint32_t>(v.size()));
    // Entries are written in the map's key order.
    for (const auto& [key, value] : v) *this << key << value;
    return *this;
}

void oBinStream::WriteCopyBlockData(const unsigned char* data, unsigned long len)
{
    // Copies the bytes now, with no length prefix, unlike WriteBlockData.
    if (data && len) Put(data, len);
}

void oBinStream::WriteBlockData(const unsigned char* data, unsigned long len)
{
    // Only the pointer is stored, so the data must stay valid until the stream is turned into
    // bytes. Null data still produces a 4-byte zero length.
    m_blockList.push_back({m_size, data, data ? static_cast<uint32_t>(len) : 0});
}

unsigned long oBinStream::Size() const
{
    unsigned long total = m_size;
    // Each deferred block adds its 4-byte length word plus its bytes; for a 6-byte buffer and a
    // 3-byte block this gives 6 + 4 + 3 = 13.
    for (const Block& b : m_blockList) total += b.len + 4ul;
    return total;
}

std::vector<uint8_t> oBinStream::ToBytes() const
{
    std::vector<uint8_t> out;
    out.reserve(Size());
    uint32_t done = 0;
    // Blocks are recorded with non-decreasing positions, so copying the buffer up to each block's
    // position, then its length and data, keeps the writing order; a block at position 2 lands
    // after the first 2 buffer bytes.
    for (const Block& b : m_blockList) {
        out.insert(out.end(), m_buffer.begin() + done, m_buffer.begin() + b.pos);
        const uint8_t len[4] = {uint8_t(b.len), uint8_t(b.len >> 8), uint8_t(b.len >> 16), uint8_t(b.len >> 24)};
        out.insert(out.end(), len, len + 4);
        if (b.len) out.insert(out.end(), b.data, b.data + b.len);
        done = b.pos;
    }
    out.insert(out.end(), m_buffer.begin() + done, m_buffer.begin() + m_size);
    return out;
}

unsigned long oBinStream::WriteToMemory(unsigned char* dest) const
{
    const std::vector<uint8_t> bytes = ToBytes();
    // dest must have room for Size() bytes.
    if (!bytes.empty()) std::memcpy(dest, bytes.data(), bytes.size());
    return bytes.size();
}

unsigned long oBinStream::WriteToFile(FILE* f) const
{
    const std::vector<uint8_t> bytes = ToBytes();
    if (bytes.empty()) return 0;
    return std::fwrite(bytes.data(), 1, bytes.size(), f);
}

void oBinStream::Append(oBinStream* other)
{
    // Appending a stream to itself is ignored, because its buffer and list would change while
    // being read.
    if (!other || other == this) return;
    uint32_t done = 0;
    // Moves the other stream's blocks into this one, leaving its list empty, and copies the buffer
    // bytes between them. Each block's position is taken again from this stream's size, so the
    // layout is kept after rebasing.
    while (!other->m_blockList.empty()) {
        const Block b = other->m_blockList.front();
        other->m_blockList.pop_front();
        if (b.pos > done) Put(other->m_buffer.data() + done, b.pos - done);
        done = b.pos;
        m_blockList.push_back({m_size, b.data, b.len});
    }
    if (other->m_size > done) Put(other->m_buffer.data() + done, other->m_size - done);
}

// --- iBinStream ---

iBinStream::~iBinStream() { delete[] m_pBuffer; }

int iBinStream::ReadFromFile(FILE* f)
{
    delete[] m_pBuffer;
    m_pBuffer = nullptr;
    m_nPos = m_nSize = 0;
    m_bError = false;
    // Seeks to the end to learn the size and reads from the start, whatever the file's current
    // position.
    if (!f || std::fseek(f, 0, SEEK_END) != 0) return 0;
    const long len = std::ftell(f);
    if (len < 0 || static_cast<unsigned long>(len) > 0xFFFFFFFFul || std::fseek(f, 0, SEEK_SET) != 0) return 0;
    // An empty file succeeds with no buffer, and every later read fails.
    if (len == 0) return 1;
    auto buf = std::make_unique<uint8_t[]>(static_cast<size_t>(len));
    if (std::fread(buf.get(), static_cast<size_t>(len), 1, f) != 1) return 0;
    m_pBuffer = buf.release();
    m_nSize = static_cast<uint32_t>(len);
    return 1;
}

unsigned long iBinStream::ReadFromMemory(unsigned long size, const unsigned char* src)
{
    delete[] m_pBuffer;
    m_pBuffer = nullptr;
    m_nSize = 0;
    m_bError = false;
    // Unlike ReadFromFile, empty input returns 0.
    if (!src || size == 0 || size > 0xFFFFFFFFul) return 0;
    m_pBuffer = new uint8_t[size];
    std::memcpy(m_pBuffer, src, size);
    m_nSize = static_cast<uint32_t>(size);
    return size;
}

bool iBinStream::Take(void* out, size_t n)
{
    // Once the error flag is set every read fails: the output is zero-filled and the position
    // moves to the end, so callers can check once after a run of reads.
    if (m_bError || n > Remaining()) {
        std::memset(out, 0, n);
        m_bError = true;
        m_nPos = m_nSize;
        return false;
    }
    std::memcpy(out, m_pBuffer + m_nPos, n);
    m_nPos += static_cast<uint32_t>(n);
    return true;
}

uint32_t iBinStream::TakeU32()
{
    uint8_t b[4];
    Take(b, 4);
    // Little-endian; after a failed Take the zeroed bytes give 0.
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

bool iBinStream::CheckCount(uint32_t count, uint32_t minBytesEach)
{
    if (m_bError) return false;
    // Checks that the data could be there before anything is allocated, so a corrupt count such as
    // 0x40000000 units of 2 bytes fails instead of reserving 2 GiB; the 64-bit product can't
    // overflow. A minimum of 0 counts as 1, and the position is not moved.
    if (static_cast<uint64_t>(count) * (minBytesEach ? minBytesEach : 1) > Remaining()) {
        m_bError = true;
        return false;
    }
    return true;
}

iBinStream& iBinStream::operator>>(unsigned char& v) { Take(&v, 1); return *this; }

iBinStream& iBinStream::operator>>(unsigned short& v)
{
    uint8_t b[2];
    Take(b, 2);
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

iBinStream& iBinStream::operator>>(unsigned long& v) { v = TakeU32(); return *this; }
// The cast through int32_t sign-extends, so 0xFFFFFFFF reads as -1 where long is wider.
iBinStream& iBinStream::operator>>(long& v) { v = static_cast<int32_t>(TakeU32()); return *this; }
iBinStream& iBinStream::operator>>(unsigned int& v) { v = TakeU32(); return *this; }
iBinStream& iBinStream::operator>>(int& v) { v = static_cast<int32_t>(TakeU32()); return *this; }

iBinStream& iBinStream::operator>>(float& v)
{
    const uint32_t bits = TakeU32();
    std::memcpy(&v, &bits, 4);
    return *this;
}

iBinStream& iBinStream::operator>>(double& v)
{
    const uint64_t lo = TakeU32();
    const uint64_t hi = TakeU32();
    const uint64_t bits = lo | hi << 32;
    std::memcpy(&v, &bits, 8);
    return *this;
}

iBinStream& iBinStream::operator>>(bool& v)
{
    uint8_t b;
    Take(&b, 1);
    v = b != 0;
    return *this;
}

namespace {

// Reads the bytes of a byte-form string whose length was read.
bool TakeBytes(iBinStream& s, uint32_t len, std::string& out)
{
    out.clear();
    // The length is checked before resize, so a bad length fails without a large allocation.
    if (!s.CheckCount(len)) return false;
    out.resize(len);
    if (len) s.ReadCopyBlockData(reinterpret_cast<unsigned char*>(out.data()), len);
    return s.Good();
}

}  // namespace

iBinStream& iBinStream::operator>>(std::wstring& v)
{
    v.clear();
    const uint32_t first = TakeU32();
    if (m_bError) return *this;
    if (first == kWideMark) {
        const uint32_t count = TakeU32();
        // Each unit needs 2 bytes, so the count is checked against the remaining bytes before the
        // buffer is sized.
        if (!CheckCount(count, 2)) return *this;
        std::u16string units(count, u'\0');
        for (uint32_t i = 0; i < count; ++i) {
            unsigned short u;
            *this >> u;
            units[i] = static_cast<char16_t>(u);
        }
        v = CUTF8::UTF162WSTR(units);
        return *this;
    }
    std::string bytes;
    if (!TakeBytes(*this, first, bytes)) return *this;
    // Byte-form text that is not valid UTF-8 is converted with _MY_A2W_V2 instead.
    if (!DecodeUTF8(bytes, v)) v = _MY_A2W_V2(bytes);
    return *this;
}

iBinStream& iBinStream::operator>>(std::string& v)
{
    v.clear();
    const uint32_t first = TakeU32();
    if (m_bError) return *this;
    if (first != kWideMark) {
        TakeBytes(*this, first, v);
        return *this;
    }
    // A wide-form string read as bytes: back up and read it whole.
    m_nPos -= 4;
    std::wstring wide;
    *this >> wide;
    if (m_bError) return *this;
    v = CUTF8::WSTR2UTF(wide);
    return *this;
}

iBinStream& iBinStream::operator>>(std::map<std::string, std::string>& v)
{
    v.clear();
    const uint32_t count = TakeU32();
    // Each entry is two strings of at least a length word each.
    if (!CheckCount(count, 8)) return *this;
    for (uint32_t i = 0; i < count && !m_bError; ++i) {
        std::string key, value;
        *this >> key >> value;
        if (!m_bError) v[key] = value;
    }
    return *this;
}

unsigned long iBinStream::ReadBlockData(unsigned char** data, unsigned long& len)
{
    *data = nullptr;
    len = TakeU32();
    // Zero length is not an error: it returns 0 with a null pointer. Otherwise the caller owns the
    // new[] array.
    if (m_bError || len == 0 || !CheckCount(static_cast<uint32_t>(len))) {
        len = 0;
        return 0;
    }
    *data = new unsigned char[len];
    ReadCopyBlockData(*data, len);
    return len;
}

bool iBinStream::ReadBlockData(std::vector<uint8_t>& out)
{
    out.clear();
    const uint32_t len = TakeU32();
    // A zero length gives an empty vector and true, unless an earlier read had failed.
    if (m_bError || !CheckCount(len)) return false;
    out.resize(len);
    if (len) ReadCopyBlockData(out.data(), len);
    return Good();
}

void iBinStream::ReadCopyBlockData(unsigned char* dest, unsigned long len)
{
    // A zero length returns before the error flag is checked, so it never fails.
    if (len == 0) return;
    if (len > Remaining()) {
        std::memset(dest, 0, len);
        m_bError = true;
        m_nPos = m_nSize;
        return;
    }
    Take(dest, len);
}

iBinStream::Nest::Nest(iBinStream& s) : m_s(s), m_ok(++s.m_depth <= kMaxDepth)
{
    if (!m_ok) s.m_bError = true;
}

// Always decrements, even when the guard failed, so the depth count stays balanced.
iBinStream::Nest::~Nest() { --m_s.m_depth; }
