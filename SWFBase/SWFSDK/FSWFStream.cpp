/*
 * Accumulates SWF output as a byte vector plus a pending partial byte that bit fields fill from
 * the most significant bit. Every byte, word and dword write goes through WriteBits, so it lands
 * unaligned unless FlushBits ran first. Large blocks are not copied: WriteLargeData records a
 * pointer at the current byte count, and Emit interleaves those blocks with the owned bytes when
 * the stream is written to memory, a file or another stream, then forgets them. The value records
 * (colors, matrices, rectangles, strings) write themselves through the same calls, sizing signed
 * fields with MinBits and MaxBitsNum.
 */
#include "SWFBase/SWFSDK/FSWFStream.h"
#include "SWFBase/SWFSDK/SWFTagCodes.h"

#include <algorithm>
#include <cassert>
#include <cstring>

FSWFStream::FSWFStream() { m_bytes.reserve(1024); }

void FSWFStream::WriteBits(unsigned long value, unsigned long count) {
    if (count == 0)
        return;
    // Fields wider than a word: the extra high bits are zeros.
    while (count > 32) {
        // e.g. count 40 writes 8 zero bits first, leaving a 32-bit field; count 70 writes 32 and
        // then 6 zero bits.
        unsigned long chunk = std::min<unsigned long>(count - 32, 32);
        WriteBits(0, chunk);
        count -= chunk;
    }
    uint32_t v = static_cast<uint32_t>(value);
    // A value too wide for the field is kept only if its top bits are all ones, a negative
    // two's-complement number that still fits; anything else becomes all ones. e.g. with count 5,
    // 40 becomes 31, while -3 (0xFFFFFFFD) is kept and written as 11101.
    if (count < 32 && (v >> count) != 0) {
        const uint32_t top = v >> (count - 1);
        const uint32_t ones = 0xFFFFFFFFu >> (count - 1);
        if (top != ones)
            v = (1u << count) - 1;  // saturate
    }
    int remaining = static_cast<int>(count);
    // e.g. with 3 bits free, a 5-bit field puts its top 3 bits in the current byte, pushes that
    // byte, and starts the next byte with the remaining 2.
    while (remaining > 0) {
        const int take = std::min<int>(remaining, static_cast<int>(m_freeBits));
        const uint32_t bits = (v >> (remaining - take)) & ((1u << take) - 1);
        m_partial = static_cast<uint8_t>(m_partial | (bits << (m_freeBits - take)));
        m_freeBits -= take;
        remaining -= take;
        if (m_freeBits == 0) {
            m_bytes.push_back(m_partial);
            m_partial = 0;
            m_freeBits = 8;
        }
    }
}

// Not aligned by itself: after an odd bit count the byte straddles two output bytes.
void FSWFStream::WriteByte(unsigned long value) { WriteBits(value & 0xFF, 8); }

// Little-endian, low byte first.
void FSWFStream::WriteWord(unsigned long value) {
    WriteByte(value & 0xFF);
    WriteByte((value >> 8) & 0xFF);
}

void FSWFStream::WriteDWord(unsigned long value) {
    for (int i = 0; i < 4; ++i)
        WriteByte((value >> (8 * i)) & 0xFF);
}

// The float's bit pattern, written as a little-endian dword.
void FSWFStream::WriteFloat(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    WriteDWord(bits);
}

void FSWFStream::WriteRGBA(FRGBA color) {
    WriteByte(color.red);
    WriteByte(color.green);
    WriteByte(color.blue);
    WriteByte(color.alpha);
}

void FSWFStream::FlushBits() {
    // Pads the partial byte with zero bits; does nothing when the stream is already aligned.
    if (m_freeBits == 8)
        return;
    m_bytes.push_back(m_partial);
    m_partial = 0;
    m_freeBits = 8;
}

// Only the pointer is kept, at the count of whole bytes written so far; pending bits are not
// counted, so flush first. The data must stay valid until emitted. Null or empty data is ignored.
void FSWFStream::WriteLargeData(const unsigned char* data, unsigned long size) {
    if (size == 0 || data == nullptr)
        return;
    m_large.push_back({static_cast<uint32_t>(m_bytes.size()), data, static_cast<uint32_t>(size)});
}

// Whole owned bytes plus queued blocks; a pending partial byte is not included.
unsigned long FSWFStream::Size() const {
    unsigned long total = m_bytes.size();
    for (const LargeData& e : m_large)
        total += e.size;
    return total;
}

template <class Sink>
bool FSWFStream::Emit(Sink&& sink) {
    size_t pos = 0;
    bool ok = true;
    for (const LargeData& e : m_large) {
        // Positions past the end are clamped and pos only moves forward, so several blocks at one
        // position come out in the order queued.
        const size_t at = std::min<size_t>(e.position, m_bytes.size());
        if (at > pos)
            ok = sink(m_bytes.data() + pos, at - pos) && ok;
        pos = std::max(pos, at);
        // Every piece reaches the sink even after a failure; ok records whether all of them
        // succeeded.
        ok = sink(e.data, e.size) && ok;
    }
    if (m_bytes.size() > pos)
        ok = sink(m_bytes.data() + pos, m_bytes.size() - pos) && ok;
    // Blocks are forgotten after one emit; a second emit writes only the owned bytes.
    m_large.clear();
    return ok;
}

// dst must have room for Size() bytes.
void FSWFStream::WriteToMemory(unsigned char* dst) {
    Emit([&dst](const uint8_t* p, size_t n) {
        std::memcpy(dst, p, n);
        dst += n;
        return true;
    });
}

bool FSWFStream::WriteToFile(FILE* file) {
    if (file == nullptr)
        return false;
    // False for a null file or when any fwrite is short.
    return Emit([file](const uint8_t* p, size_t n) { return std::fwrite(p, 1, n, file) == n; });
}

std::vector<uint8_t> FSWFStream::TakeBytes() {
    // Sized by Size(); the owned bytes stay in the stream while the block list is consumed.
    std::vector<uint8_t> out(Size());
    WriteToMemory(out.data());
    return out;
}

void FSWFStream::Append(FSWFStream* other) {
    // Appending a null stream or a stream to itself does nothing.
    if (other == nullptr || other == this)
        return;
    auto copyBytes = [this](const uint8_t* p, size_t n) {
        // Bulk insert only when this stream is aligned; otherwise each byte is re-packed through
        // WriteBits after the pending bits.
        if (m_freeBits == 8) {
            m_bytes.insert(m_bytes.end(), p, p + n);
        } else {
            for (size_t i = 0; i < n; ++i)
                WriteBits(p[i], 8);
        }
    };
    size_t pos = 0;
    for (const LargeData& e : other->m_large) {
        const size_t at = std::min<size_t>(e.position, other->m_bytes.size());
        if (at > pos)
            copyBytes(other->m_bytes.data() + pos, at - pos);
        pos = std::max(pos, at);
        // The other stream's blocks are re-queued at this stream's current size and cleared from
        // the other, so they are emitted once, from here.
        m_large.push_back({static_cast<uint32_t>(m_bytes.size()), e.data, e.size});
    }
    other->m_large.clear();
    if (other->m_bytes.size() > pos)
        copyBytes(other->m_bytes.data() + pos, other->m_bytes.size() - pos);
}

void FSWFStream::AppendTag(unsigned short code, unsigned long length, FSWFStream* body) {
    // The low 6 bits of the tag word hold the length; 63 there means a 32-bit length follows, used
    // for lengths over 62 and codes flagged longForm. e.g. code 9 with length 3 gives 9 << 6 | 3 =
    // 579; with length 100 it gives 9 << 6 | 63, then the dword 100.
    const bool longForm = length > 62 || SWFTagInfoOf(code).longForm;
    WriteWord((static_cast<unsigned long>(code) << 6) | (longForm ? 63 : length));
    if (longForm)
        WriteDWord(length);
    if (body != nullptr)
        Append(body);
}

// Bit length of value plus extra; 0 needs no bits. e.g. 400 takes 9 bits, 10 with a sign bit.
unsigned long FSWFStream::MinBits(unsigned long value, unsigned short extra) {
    unsigned long bits = 0;
    while (value != 0) {
        ++bits;
        value >>= 1;
    }
    return bits + extra;
}

unsigned long FSWFStream::MaxBitsNum(long a, long b, long c, long d) {
    // Returns the largest magnitude, not a bit count. Negatives map through ~v, so -1 counts as 0
    // and -128 as 127, which with MinBits' sign bit gives the exact two's-complement width: 8 bits
    // for -128.
    auto mag = [](long v) { return static_cast<unsigned long>(v < 0 ? ~v : v); };
    return std::max(std::max(mag(a), mag(b)), std::max(mag(c), mag(d)));
}

void FSWFStream::Patch(unsigned long offset, const unsigned char* data, unsigned long size) {
    // Offsets index the owned bytes only, not queued blocks; an out-of-range patch fails the
    // assert, or is skipped when asserts are disabled.
    assert(offset + size <= m_bytes.size());
    if (offset + size <= m_bytes.size())
        std::memcpy(m_bytes.data() + offset, data, size);
}

// ---- value records ----

FColor::FColor(unsigned long r, unsigned long g, unsigned long b)
    : red(static_cast<uint32_t>(r)), green(static_cast<uint32_t>(g)), blue(static_cast<uint32_t>(b)),
      alpha(255), m_hasAlpha(false) {}

FColor::FColor(unsigned long r, unsigned long g, unsigned long b, unsigned long a)
    : red(static_cast<uint32_t>(r)), green(static_cast<uint32_t>(g)), blue(static_cast<uint32_t>(b)),
      alpha(static_cast<uint32_t>(a)), m_hasAlpha(true) {}

FColor::FColor(FRGB rgb) : red(rgb.red), green(rgb.green), blue(rgb.blue), alpha(255), m_hasAlpha(false) {}

FColor::FColor(FRGBA rgba)
    : red(rgba.red), green(rgba.green), blue(rgba.blue), alpha(rgba.alpha), m_hasAlpha(true) {}

// Channels are masked to their low 8 bits; alpha is written only by the RGBA forms, so RGB colors
// take 3 bytes and RGBA colors 4.
void FColor::WriteToSWFStream(FSWFStream* out) const {
    out->WriteByte(red & 0xFF);
    out->WriteByte(green & 0xFF);
    out->WriteByte(blue & 0xFF);
    if (m_hasAlpha)
        out->WriteByte(alpha & 0xFF);
}

namespace {
uint32_t SignedWidth(long a, long b) {
    // Width of a signed field that holds both values, sign bit included.
    return static_cast<uint32_t>(FSWFStream::MinBits(FSWFStream::MaxBitsNum(a, b, 0, 0), 1));
}
}  // namespace

FMatrix::FMatrix() = default;

FMatrix::FMatrix(unsigned long hasScale_, long scaleX_, long scaleY_, unsigned long hasRotate_,
                 long rotateSkew0_, long rotateSkew1_, long translateX_, long translateY_)
    : hasScale(static_cast<uint32_t>(hasScale_)), scaleBits(SignedWidth(scaleX_, scaleY_)),
      scaleX(static_cast<int32_t>(scaleX_)), scaleY(static_cast<int32_t>(scaleY_)),
      hasRotate(static_cast<uint32_t>(hasRotate_)), rotateBits(SignedWidth(rotateSkew0_, rotateSkew1_)),
      rotateSkew0(static_cast<int32_t>(rotateSkew0_)), rotateSkew1(static_cast<int32_t>(rotateSkew1_)),
      translateBits(SignedWidth(translateX_, translateY_)), translateX(static_cast<int32_t>(translateX_)),
      translateY(static_cast<int32_t>(translateY_)), m_identity(false) {}

void FMatrix::WriteToSWFStream(FSWFStream* out) {
    // An identity matrix is one zero byte: no scale flag, no rotate flag, a translate width of 0,
    // then padding.
    if (m_identity) {
        out->WriteByte(0);
        return;
    }
    // Widths are capped at 31 because each is stored in a 5-bit field; the cap is kept in the
    // members.
    scaleBits = std::min<uint32_t>(scaleBits, 31);
    rotateBits = std::min<uint32_t>(rotateBits, 31);
    translateBits = std::min<uint32_t>(translateBits, 31);
    out->WriteBits(hasScale ? 1 : 0, 1);
    if (hasScale) {
        out->WriteBits(scaleBits, 5);
        out->WriteBits(static_cast<unsigned long>(static_cast<long>(scaleX)), scaleBits);
        out->WriteBits(static_cast<unsigned long>(static_cast<long>(scaleY)), scaleBits);
    }
    out->WriteBits(hasRotate ? 1 : 0, 1);
    if (hasRotate) {
        out->WriteBits(rotateBits, 5);
        out->WriteBits(static_cast<unsigned long>(static_cast<long>(rotateSkew0)), rotateBits);
        out->WriteBits(static_cast<unsigned long>(static_cast<long>(rotateSkew1)), rotateBits);
    }
    // Translation is always written, even when both values are 0.
    out->WriteBits(translateBits, 5);
    out->WriteBits(static_cast<unsigned long>(static_cast<long>(translateX)), translateBits);
    out->WriteBits(static_cast<unsigned long>(static_cast<long>(translateY)), translateBits);
    // Matrices always end byte-aligned.
    out->FlushBits();
}

// A null matrix writes the same single zero byte as an identity matrix.
void FMatrix::WriteOrIdentity(FSWFStream* out, FMatrix* matrix) {
    if (matrix != nullptr)
        matrix->WriteToSWFStream(out);
    else
        out->WriteByte(0);
}

FRect::FRect(long xmin_, long ymin_, long xmax_, long ymax_)
    : xmin(static_cast<int32_t>(xmin_)), xmax(static_cast<int32_t>(xmax_)),
      ymin(static_cast<int32_t>(ymin_)), ymax(static_cast<int32_t>(ymax_)) {}

unsigned long FRect::MinBits() const {
    return FSWFStream::MinBits(FSWFStream::MaxBitsNum(xmin, xmax, ymin, ymax), 1);
}

void FRect::WriteToSWFStream(FSWFStream* out) const {
    // One shared width, at most 31, for all four fields, written in xmin, xmax, ymin, ymax order.
    const unsigned long bits = std::min<unsigned long>(MinBits(), 31);
    out->WriteBits(bits, 5);
    for (int32_t v : {xmin, xmax, ymin, ymax})
        out->WriteBits(static_cast<unsigned long>(static_cast<long>(v)), bits);
    out->FlushBits();
}

// A null pointer yields an empty string.
FString::FString(const unsigned char* text)
    : m_text(text ? reinterpret_cast<const char*>(text) : "") {}

FString::FString(const char* text) : m_text(text ? text : "") {}

void FString::WriteToSWFStream(FSWFStream* out, bool terminate) const {
    // Each byte is written as it is; with terminate set, a 0 byte follows.
    for (unsigned char c : m_text)
        out->WriteByte(c);
    if (terminate)
        out->WriteByte(0);
}
