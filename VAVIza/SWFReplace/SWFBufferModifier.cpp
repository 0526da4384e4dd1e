/*
 * Reads a private copy of one record through little-endian, U30 and bit-packed readers, and builds
 * the writer objects subclasses use for a new body. SetBuffer calls InitBuf, then fills the copy,
 * with or without the record header. Every reader advances m_pos and checks bounds through Need,
 * which on failure latches m_readError and pins the position at the end. Byte-aligned readers drop
 * any partly read bit byte, so the GetBits calls for one bit-packed structure must run without a
 * byte read between them. TakeOutput gives m_out only when a subclass set m_modified and no read
 * failed.
 */
#include "VAVIza/SWFReplace/SWFBufferModifier.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "KMCommon/MacCommon/FileUtil.h"
#include "KMCommon/common/CodePage.h"
#include "KMCommon/common/UTF8.h"
#include "SWFBase/SWFSDK/FDTShapes.h"
#include "SWFBase/SWFSDK/FSWFStream.h"

void** g_CTX = nullptr;
StringReplaceFunc CSWFBufferModifier::m_stringRepFunc = nullptr;

CSWFBufferModifier::~CSWFBufferModifier() = default;

// Resets everything a previous copy left behind, so one modifier can be reused without an earlier
// error or output carrying over.
void CSWFBufferModifier::InitBuf()
{
    m_in.clear();
    m_out.clear();
    m_pos = 0;
    InitBits();
    m_modified = false;
    m_readError = false;
}

bool CSWFBufferModifier::SetBuffer(const uint8_t* bytes, uint32_t length, bool skipHeader)
{
    InitBuf();
    // A null pointer is accepted only with zero length, giving an empty copy; with skipHeader a
    // zero length still fails below because no header fits.
    if (!bytes && length)
        return false;
    if (!skipHeader) {
        m_in.assign(bytes, bytes + length);
        return true;
    }
    if (length < 2)
        return false;
    uint32_t header = 2;
    // The low six bits of the first little-endian word are the short length; the upper ten bits
    // are the code and are not needed here. Example: 0x43 0x00 gives length 3.
    uint32_t stated = (bytes[0] | (bytes[1] << 8)) & 0x3F;
    // 63 means the real length follows as a 32-bit little-endian word, making the header six
    // bytes.
    if (stated == 0x3F) {
        if (length < 6)
            return false;
        header = 6;
        stated = bytes[2] | (bytes[3] << 8) | (bytes[4] << 16) | (static_cast<uint32_t>(bytes[5]) << 24);
    }
    // The body is what both the header and the bytes given allow.
    const uint32_t body = std::min(stated, length - header);
    // Example: a stated 0x7FFFFFFF with two bytes after a six-byte header keeps 2 bytes; a stated
    // length shorter than the bytes drops the trailing ones.
    m_in.assign(bytes + header, bytes + header + body);
    return true;
}

std::vector<uint8_t> CSWFBufferModifier::TakeOutput()
{
    // With no modification or after a failed read the result is empty and m_out is left in place.
    if (!IsModified())
        return {};
    // Moves m_out out, leaving the member moved-from for any later call.
    return std::move(m_out);
}

bool CSWFBufferModifier::Need(uint64_t n)
{
    // Widened to 64 bits so m_pos + n cannot wrap when n is large, such as a U30 string length
    // near 2^32.
    if (static_cast<uint64_t>(m_pos) + n <= m_in.size())
        return true;
    m_readError = true;
    // Jumping to the end and dropping bits makes later reads that need any byte fail too, and
    // Position() equals the copy size.
    m_pos = static_cast<uint32_t>(m_in.size());
    InitBits();
    return false;
}

uint8_t CSWFBufferModifier::GetByte()
{
    // Each byte-aligned read discards a partly read bit byte first, so a bit-packed structure ends
    // at the next whole byte.
    InitBits();
    if (!Need(1))
        return 0;
    return m_in[m_pos++];
}

uint16_t CSWFBufferModifier::GetWord()
{
    InitBits();
    if (!Need(2))
        return 0;
    uint16_t v = static_cast<uint16_t>(m_in[m_pos] | (m_in[m_pos + 1] << 8));
    m_pos += 2;
    return v;
}

uint32_t CSWFBufferModifier::GetDWord()
{
    InitBits();
    if (!Need(4))
        return 0;
    uint32_t v = 0;
    // Assembled from the highest byte down so byte 0 ends lowest: 01 02 03 04 gives 0x04030201.
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | m_in[m_pos + i];
    m_pos += 4;
    return v;
}

double CSWFBufferModifier::GetDouble()
{
    InitBits();
    if (!Need(8))
        return 0;
    uint64_t bits = 0;
    for (int i = 7; i >= 0; --i)
        bits = (bits << 8) | m_in[m_pos + i];
    m_pos += 8;
    double d;
    // memcpy reinterprets the 64-bit pattern as a double without breaking aliasing rules; 00 00 00
    // 00 00 00 F8 3F gives 1.5.
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

uint32_t CSWFBufferModifier::GetU30()
{
    InitBits();
    uint32_t value = 0;
    // Up to five groups of seven bits, lowest first; a set high bit means another byte follows.
    // Example A0 9C 01: 32 + 28·128 + 1·16384 = 20000. Bits of a fifth byte above bit 31 are lost
    // in the shift.
    for (int i = 0; i < 5; ++i) {
        // A cut inside the encoding returns 0, not the partial value.
        if (!Need(1))
            return 0;
        const uint8_t b = m_in[m_pos++];
        value |= static_cast<uint32_t>(b & 0x7F) << (7 * i);
        if (!(b & 0x80))
            break;
    }
    return value;
}

uint16_t CSWFBufferModifier::SkipTagHeader(uint32_t& length, bool& longForm)
{
    longForm = false;
    length = 0;
    const uint16_t word = GetWord();
    if (m_readError)
        return 0;
    length = word & 0x3F;
    if (length == 0x3F) {
        length = GetDWord();
        // The length is reset so a caller never sees the short marker 63 after a failed long
        // length.
        if (m_readError) {
            length = 0;
            return 0;
        }
        longForm = true;
    }
    // The upper ten bits are the code: 0x43 0x00 gives code 1, length 3.
    return word >> 6;
}

// For callers that need only the code; the position still moves past the whole header.
uint16_t CSWFBufferModifier::SkipTagHeader()
{
    uint32_t length;
    bool longForm;
    return SkipTagHeader(length, longForm);
}

uint32_t CSWFBufferModifier::GetColor(bool alpha)
{
    InitBits();
    // All bytes are checked up front, so a cut color reads no component and returns 0 instead of a
    // partial value.
    if (!Need(alpha ? 4 : 3))
        return 0;
    const uint32_t r = GetByte(), g = GetByte(), b = GetByte();
    const uint32_t a = alpha ? GetByte() : 0xFF;
    // Example: 10 20 30 without alpha gives 0xFF102030.
    return (a << 24) | (r << 16) | (g << 8) | b;
}

uint32_t CSWFBufferModifier::GetBits(int n)
{
    // Zero bits read nothing and never set the error, even at the end of the copy.
    if (n == 0)
        return 0;
    if (n < 0 || n > 32) {
        m_readError = true;
        return 0;
    }
    // Whole bytes still needed beyond the bits held.
    const uint64_t missing = n > static_cast<int>(m_bitCount) ? (n - m_bitCount + 7) / 8 : 0;
    // Checked before any byte is taken so a cut gives no partial value; Need then latches the
    // error and moves to the end. Example: 5 bits held and n = 20 needs (15 + 7) / 8 = 2 more
    // bytes.
    if (static_cast<uint64_t>(m_pos) + missing > m_in.size()) {
        Need(missing);
        return 0;
    }
    uint64_t v = 0;
    // Bits leave the buffered byte from its most significant end; m_bitCount counts its unread low
    // bits, so a new byte loads only when that reaches 0.
    while (n > 0) {
        if (m_bitCount == 0) {
            m_bitBuf = m_in[m_pos++];
            m_bitCount = 8;
        }
        const int take = std::min<int>(n, static_cast<int>(m_bitCount));
        const uint32_t shift = m_bitCount - static_cast<uint32_t>(take);
        // take is at most 8, so the mask fits, and the 64-bit v takes 32 bits without overflow.
        v = (v << take) | ((m_bitBuf >> shift) & ((1u << take) - 1));
        m_bitCount = shift;
        n -= take;
    }
    return static_cast<uint32_t>(v);
}

int32_t CSWFBufferModifier::GetSBits(int n)
{
    const uint32_t v = GetBits(n);
    if (n <= 0 || n >= 32)
        return static_cast<int32_t>(v);
    // Sign-extends from bit n-1: n = 3 and bits 111 give -1. Width 32 is already full, and invalid
    // widths pass their 0 through.
    if (v & (1u << (n - 1)))
        return static_cast<int32_t>(v | ~((1u << n) - 1));
    return static_cast<int32_t>(v);
}

void CSWFBufferModifier::GetRect(SRECT& rect)
{
    InitBits();
    // A 5-bit width shared by the four coordinates; with width 4 that is 21 bits, so three bytes
    // are consumed.
    const int n = static_cast<int>(GetBits(5));
    const int32_t x1 = GetSBits(n), x2 = GetSBits(n), y1 = GetSBits(n), y2 = GetSBits(n);
    InitBits();
    rect = SRECT{};
    // Any failed coordinate gives the all-zero rect rather than a mix of read and unread values.
    if (m_readError)
        return;
    // Ordered so min never exceeds max even when stored swapped: x1 5, x2 -3 gives xmin -3.
    rect.xmin = std::min(x1, x2);
    rect.xmax = std::max(x1, x2);
    rect.ymin = std::min(y1, y2);
    rect.ymax = std::max(y1, y2);
}

void CSWFBufferModifier::GetMatrix(MATRIX& matrix)
{
    // Starts from MATRIX's defaults, which absent scale or rotate fields keep.
    MATRIX m;
    InitBits();
    // One flag bit each for the optional scale and rotate pairs, each with its own 5-bit width;
    // translation is always read.
    if (GetBits(1)) {
        const int n = static_cast<int>(GetBits(5));
        m.scaleX = GetSBits(n);
        m.scaleY = GetSBits(n);
    }
    if (GetBits(1)) {
        const int n = static_cast<int>(GetBits(5));
        m.rotateSkew0 = GetSBits(n);
        m.rotateSkew1 = GetSBits(n);
    }
    const int n = static_cast<int>(GetBits(5));
    m.translateX = GetSBits(n);
    m.translateY = GetSBits(n);
    InitBits();
    // The caller's matrix is always overwritten, with the default on a failed read.
    matrix = m_readError ? MATRIX{} : m;
}

void CSWFBufferModifier::GetCxform(CXFORM& cx, bool alpha)
{
    CXFORM c;
    InitBits();
    // The add flag comes first, but the multiply terms are read first; one 4-bit width serves all
    // terms.
    const bool hasAdd = GetBits(1) != 0;
    const bool hasMult = GetBits(1) != 0;
    const int n = static_cast<int>(GetBits(4));
    if (hasMult) {
        c.redMult = static_cast<int16_t>(GetSBits(n));
        c.greenMult = static_cast<int16_t>(GetSBits(n));
        c.blueMult = static_cast<int16_t>(GetSBits(n));
        if (alpha)
            c.alphaMult = static_cast<int16_t>(GetSBits(n));
    }
    if (hasAdd) {
        c.redAdd = static_cast<int16_t>(GetSBits(n));
        c.greenAdd = static_cast<int16_t>(GetSBits(n));
        c.blueAdd = static_cast<int16_t>(GetSBits(n));
        if (alpha)
            c.alphaAdd = static_cast<int16_t>(GetSBits(n));
    }
    InitBits();
    cx = m_readError ? CXFORM{} : c;
}

void CSWFBufferModifier::JumpFilterData()
{
    // A count byte, then per filter an id byte and a body whose size the id decides.
    const uint8_t count = GetByte();
    for (unsigned i = 0; i < count && !m_readError; ++i) {
        const uint8_t id = GetByte();
        uint64_t skip = 0;
        switch (id) {
        case 0: skip = 23; break;
        case 1: skip = 9; break;
        case 2: skip = 15; break;
        case 3: skip = 27; break;
        case 4:
        case 7: {
            const uint64_t colours = GetByte();
            // The body grows by five bytes per count read here, after the count byte itself.
            skip = 5 * colours + 19;
            break;
        }
        case 5: {
            const uint64_t x = GetByte(), y = GetByte();
            // Example: x = 3, y = 3 skips 12 + 36 + 1 = 49 bytes.
            skip = 12 + 4 * x * y + 1;
            break;
        }
        case 6: skip = 80; break;
        default: continue;  // unknown: the next byte is the next filter id
        }
        // A body past the end sets the error instead of moving, and the loop stops on m_readError.
        if (Need(skip))
            m_pos += static_cast<uint32_t>(skip);
    }
}

void CSWFBufferModifier::GetAS3String(std::string& out)
{
    out.clear();
    // A U30 length then raw bytes with no conversion; a cut length or body leaves out empty.
    const uint32_t n = GetU30();
    if (m_readError || !Need(n))
        return;
    out.assign(reinterpret_cast<const char*>(m_in.data() + m_pos), n);
    m_pos += n;
}

void CSWFBufferModifier::GetAS12String(std::string& out)
{
    out.clear();
    InitBits();
    if (!Need(1))
        return;
    const uint8_t* start = m_in.data() + m_pos;
    // The terminator is searched for only within the copy, so an unterminated string is never read
    // past it.
    const void* nul = std::memchr(start, 0, m_in.size() - m_pos);
    if (!nul) {
        Need(m_in.size() - m_pos + 1);  // unterminated: a read past the end
        return;
    }
    const size_t n = static_cast<const uint8_t*>(nul) - start;
    // The position skips the string and its zero byte.
    GetUTF8String(out, std::string(reinterpret_cast<const char*>(start), n));
    m_pos += static_cast<uint32_t>(n + 1);
}

void CSWFBufferModifier::GetUTF8String(std::string& out, const std::string& text) const
{
    // Example: each 0xE9 byte under version 5 becomes C3 A9; version 6 keeps the text as it is.
    out = m_movieVersion >= 6 ? text : GetUTF8FromANSI(text);
}

// ------------------------------------------------------------ writer helpers

FString* CSWFBufferModifier::CreateFString(const char* text, bool allowEmpty)
{
    // Null text always gives null; an empty string gives null unless allowEmpty.
    if (!text || (!*text && !allowEmpty))
        return nullptr;
    return new FString(text);
}

FString* CSWFBufferModifier::CreateFString(const wchar_t* text, bool allowEmpty)
{
    if (!text)
        return nullptr;
    // Converted to UTF-8 so both overloads end in the same checks.
    const std::string utf8 = CUTF8::WSTR2UTF(std::wstring(text));
    return CreateFString(utf8.c_str(), allowEmpty);
}

FACXForm* CSWFBufferModifier::CreateCXForm(const CXFORM& cx)
{
    // 256 is the neutral multiplier and 0 the neutral addend; an all-neutral transform gives null,
    // so nothing is written for it.
    const bool hasMult =
        cx.redMult != 256 || cx.greenMult != 256 || cx.blueMult != 256 || cx.alphaMult != 256;
    const bool hasAdd = cx.redAdd != 0 || cx.greenAdd != 0 || cx.blueAdd != 0 || cx.alphaAdd != 0;
    if (!hasMult && !hasAdd)
        return nullptr;
    return new FCXFormWAlpha(hasAdd, hasMult, cx.redMult, cx.greenMult, cx.blueMult, cx.alphaMult, cx.redAdd,
                             cx.greenAdd, cx.blueAdd, cx.alphaAdd);
}

FACXForm* CSWFBufferModifier::CreateButtonCXForm(const CXFORM& cx)
{
    if (FACXForm* f = CreateCXForm(cx))
        return f;
    // Unlike CreateCXForm this never returns null: it falls back to an explicit neutral transform.
    return new FCXFormWAlpha(0, 0, 256, 256, 256, 256, 0, 0, 0, 0);
}

FMatrix* CSWFBufferModifier::CreateMatrix(const MATRIX& m)
{
    // 0x10000 is 1.0 in 16.16 fixed point; each pair is flagged only when it differs from
    // identity, while translation is always passed.
    const bool hasScale = m.scaleX != 0x10000 || m.scaleY != 0x10000;
    const bool hasRotate = m.rotateSkew0 != 0 || m.rotateSkew1 != 0;
    return new FMatrix(hasScale, m.scaleX, m.scaleY, hasRotate, m.rotateSkew0, m.rotateSkew1, m.translateX,
                       m.translateY);
}

FColor* CSWFBufferModifier::CreateColor(uint8_t a, uint8_t r, uint8_t g, uint8_t b, bool alpha)
{
    // Without alpha the a byte is ignored.
    if (alpha)
        return new FColor(r, g, b, a);
    return new FColor(r, g, b);
}

FColor* CSWFBufferModifier::CreateColor(uint32_t argb, bool alpha)
{
    return CreateColor(static_cast<uint8_t>(argb >> 24), static_cast<uint8_t>(argb >> 16),
                       static_cast<uint8_t>(argb >> 8), static_cast<uint8_t>(argb), alpha);
}

FColor* CSWFBufferModifier::CreateWinColor(uint32_t abgr)
{
    // Red comes from the low byte and blue from the third, alpha still from the top.
    return CreateColor(static_cast<uint8_t>(abgr >> 24), static_cast<uint8_t>(abgr),
                       static_cast<uint8_t>(abgr >> 8), static_cast<uint8_t>(abgr >> 16), true);
}

FRect* CSWFBufferModifier::CreateRect(const SRECT& rect)
{
    return new FRect(rect.xmin, rect.ymin, rect.xmax, rect.ymax);
}

// ------------------------------------------------------------ other helpers

bool CSWFBufferModifier::ReadFileContent(const std::string& path, std::vector<uint8_t>& out, size_t maxBytes)
{
    return ReadFileBounded(path, maxBytes, out);
}

void CSWFBufferModifier::PopU30(int64_t value, uint8_t out[5], int& count)
{
    // Zeroed so bytes past the count are 0.
    std::memset(out, 0, 5);
    if (value < 0) {
        out[0] = static_cast<uint8_t>(value & 0x7F);
        count = 1;
        return;
    }
    uint64_t v = static_cast<uint64_t>(value);
    count = 0;
    // Seven bits per byte, lowest first, the high bit marking continuation; a fifth byte never
    // gets it. 0xFFFFFFFF gives FF FF FF FF 0F.
    do {
        uint8_t b = static_cast<uint8_t>(v & 0x7F);
        v >>= 7;
        if (v && count < 4)
            b |= 0x80;
        out[count++] = b;
    } while (v && count < 5);
}

void CSWFBufferModifier::PopDWord(uint32_t value, uint8_t out[4])
{
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<uint8_t>(value >> (8 * i));
}

int CSWFBufferModifier::testU30()
{
    uint8_t bytes[5];
    int count = 0;
    PopU30(20000, bytes, count);
    return count;
}

bool CSWFBufferModifier::DumpMBufAndSBuf(const std::string& path) const
{
    // An empty path writes nothing; folders are made before writing.
    if (path.empty() || !CheckPathAndCreate(path))
        return false;
    bool ok = true;
    const std::pair<std::string, const std::vector<uint8_t>*> files[] = {
        {path + ".bytecode", &m_in}, {path + "_m.bytecode", &m_out}};
    // Both files are attempted even when the first fails, and each failure is printed.
    for (const auto& [name, bytes] : files) {
        if (!WriteFileAtomic(name, bytes->data(), bytes->size())) {
            fprintf(stderr, "Dump to file %s failed.\n", name.c_str());
            ok = false;
        }
    }
    return ok;
}
