// Bit and byte output stream of the SWF writer classes, and the small value
// records (colours, matrix, rectangle, string) that many tags share.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct FRGB {
    uint8_t red = 0, green = 0, blue = 0;
};

struct FRGBA {
    uint8_t red = 0, green = 0, blue = 0, alpha = 0;
};

// Bits are written most significant first; words are little-endian. Large
// caller-owned buffers are linked in without copying and spliced in at write-out.
class FSWFStream {
public:
    struct LargeData {
        uint32_t position;    // byte count when the entry was added
        const uint8_t* data;  // the caller's bytes: not copied, not owned
        uint32_t size;
    };

    FSWFStream();

    // Values that do not fit in `count` bits saturate to all ones, unless they
    // are negative numbers that fit as two's complement.
    void WriteBits(unsigned long value, unsigned long count);
    void WriteByte(unsigned long value);
    void WriteWord(unsigned long value);
    void WriteDWord(unsigned long value);
    void WriteFloat(float value);
    void WriteRGBA(FRGBA color);
    void FlushBits();

    void WriteLargeData(const unsigned char* data, unsigned long size);

    // Complete bytes plus the large-data entries; pending bits are not counted.
    unsigned long Size() const;

    // Produce the output once: the large-data entries are consumed.
    void WriteToMemory(unsigned char* dst);
    bool WriteToFile(FILE* file);
    // The whole output as one byte array (consumes the entries too).
    std::vector<uint8_t> TakeBytes();

    void Append(FSWFStream* other);
    void AppendTag(unsigned short code, unsigned long length, FSWFStream* body);

    // Bits of an unsigned value (0 for 0) plus `extra`.
    static unsigned long MinBits(unsigned long value, unsigned short extra);
    // Largest magnitude of the four, a negative v counting as -v - 1.
    static unsigned long MaxBitsNum(long a, long b, long c, long d);

    // The complete bytes written so far (large data not included).
    const unsigned char* Memory() const { return m_bytes.data(); }
    unsigned long ByteCount() const { return static_cast<unsigned long>(m_bytes.size()); }
    bool HasPendingBits() const { return m_freeBits != 8; }
    bool IsEmpty() const { return m_bytes.empty() && m_large.empty() && !HasPendingBits(); }
    // Overwrites already written bytes (used to place the movie header).
    void Patch(unsigned long offset, const unsigned char* data, unsigned long size);

private:
    template <class Sink>
    bool Emit(Sink&& sink);

    std::vector<uint8_t> m_bytes;
    uint32_t m_freeBits = 8;
    uint8_t m_partial = 0;
    std::vector<LargeData> m_large;
};

class FColor {
public:
    FColor(unsigned long r, unsigned long g, unsigned long b);
    FColor(unsigned long r, unsigned long g, unsigned long b, unsigned long a);
    explicit FColor(FRGB rgb);
    explicit FColor(FRGBA rgba);

    void WriteToSWFStream(FSWFStream* out) const;
    void AlphaChannel(bool withAlpha) { m_hasAlpha = withAlpha; }
    bool HasAlpha() const { return m_hasAlpha; }

    uint32_t red, green, blue, alpha;

private:
    bool m_hasAlpha;
};

class FMatrix {
public:
    FMatrix();  // identity
    FMatrix(unsigned long hasScale, long scaleX, long scaleY, unsigned long hasRotate,
            long rotateSkew0, long rotateSkew1, long translateX, long translateY);

    // Not const: widths above 31 are lowered and stored back.
    void WriteToSWFStream(FSWFStream* out);
    // Writes the matrix, or the identity when there is none.
    static void WriteOrIdentity(FSWFStream* out, FMatrix* matrix);
    bool IsIdentity() const { return m_identity; }

    uint32_t hasScale = 0, scaleBits = 0;
    int32_t scaleX = 0x10000, scaleY = 0x10000;
    uint32_t hasRotate = 0, rotateBits = 0;
    int32_t rotateSkew0 = 0, rotateSkew1 = 0;
    uint32_t translateBits = 0;
    int32_t translateX = 0, translateY = 0;

private:
    bool m_identity = true;
};

class FRect {
public:
    FRect(long xmin, long ymin, long xmax, long ymax);
    void WriteToSWFStream(FSWFStream* out) const;
    unsigned long MinBits() const;  // width before the cap of 31

    int32_t xmin, xmax, ymin, ymax;
};

class FString {
public:
    explicit FString(const unsigned char* text);
    explicit FString(const char* text);
    explicit FString(std::string text) : m_text(std::move(text)) {}

    void WriteToSWFStream(FSWFStream* out, bool terminate) const;
    unsigned long Length() const { return static_cast<unsigned long>(m_text.size()); }
    const std::string& Text() const { return m_text; }

private:
    std::string m_text;
};
