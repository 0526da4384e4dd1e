// The movie model's object stream: a flat little-endian byte sequence that
// every model class writes itself to and reads itself back from, operator by
// operator. The output side keeps big data blocks by reference and splices
// them in (behind a 32-bit length) only when the stream is written out.
//
// The input side reads bytes that may come from a file a user opened: every
// read is bounded by the buffer; a read past the end answers zeros and sets a
// sticky error that the model's readers test, and counts that would size
// memory are checked against the bytes that remain.
#pragma once

#include <cstdint>
#include <cstdio>
#include <list>
#include <map>
#include <string>
#include <vector>

class oBinStream {
public:
    oBinStream() = default;
    oBinStream(const oBinStream&) = delete;
    oBinStream& operator=(const oBinStream&) = delete;

    oBinStream& operator<<(const unsigned char& v);
    oBinStream& operator<<(const unsigned short& v);
    oBinStream& operator<<(const short& v);
    oBinStream& operator<<(const unsigned long& v);  // 4 bytes
    oBinStream& operator<<(const long& v);           // 4 bytes
    oBinStream& operator<<(const unsigned int& v);   // 4 bytes
    oBinStream& operator<<(const int& v);
    oBinStream& operator<<(const float& v);
    oBinStream& operator<<(const double& v);
    oBinStream& operator<<(const bool& v);
    // u32 length, then the bytes.
    oBinStream& operator<<(const std::string& v);
    // u32 0xFFFFFFFF, u32 count of UTF-16 units, the units (surrogate pairs
    // for characters above U+FFFF).
    oBinStream& operator<<(const std::wstring& v);
    // u32 count, then key and value per entry in key order.
    oBinStream& operator<<(const std::map<std::string, std::string>& v);

    // The bytes inline, without a length.
    void WriteCopyBlockData(const unsigned char* data, unsigned long len);
    // Records a block by reference: `data` must stay valid until the stream
    // is written out. Written as u32 length and the bytes.
    void WriteBlockData(const unsigned char* data, unsigned long len);

    // Bytes the stream writes out.
    unsigned long Size() const;
    unsigned long WriteToFile(FILE* f) const;
    // `dest` holds Size() bytes.
    unsigned long WriteToMemory(unsigned char* dest) const;
    std::vector<uint8_t> ToBytes() const;
    // Moves other's content to the end of this stream; other keeps its inline
    // bytes but loses its block entries.
    void Append(oBinStream* other);

    struct Block {
        uint32_t pos;                // inline offset the block belongs at
        const unsigned char* data;   // not owned
        uint32_t len;
    };

    std::vector<uint8_t> m_buffer;
    uint32_t m_size = 0;
    std::list<Block> m_blockList;

private:
    void Put(const void* bytes, size_t n);
    void PutU32(uint32_t v);
};

class iBinStream {
public:
    // Nesting the readers of one stream may reach (objects inside objects,
    // action trees); deeper data is refused.
    static constexpr int kMaxDepth = 64;

    iBinStream() = default;
    virtual ~iBinStream();
    iBinStream(const iBinStream&) = delete;
    iBinStream& operator=(const iBinStream&) = delete;

    // Replaces the buffer by the whole file; 1 on success, 0 on failure.
    int ReadFromFile(FILE* f);
    // Copies `size` bytes into a new buffer; the position is not changed.
    unsigned long ReadFromMemory(unsigned long size, const unsigned char* src);

    iBinStream& operator>>(unsigned char& v);
    iBinStream& operator>>(unsigned short& v);
    iBinStream& operator>>(short& v);
    iBinStream& operator>>(unsigned long& v);  // 4 bytes
    iBinStream& operator>>(long& v);           // 4 bytes, sign-extended
    iBinStream& operator>>(unsigned int& v);
    iBinStream& operator>>(int& v);
    iBinStream& operator>>(float& v);
    iBinStream& operator>>(double& v);
    iBinStream& operator>>(bool& v);
    // Either form: the wide form, or a byte length and bytes (UTF-8 when the
    // bytes are valid UTF-8, else the local code page).
    iBinStream& operator>>(std::wstring& v);
    // Either form: the byte form as its bytes, the wide form as UTF-8.
    iBinStream& operator>>(std::string& v);
    // A repeated key keeps its last value.
    iBinStream& operator>>(std::map<std::string, std::string>& v);

    // u32 length, then a new array of that many bytes in *data (caller frees
    // with delete[]; null for 0). A length beyond the remaining bytes fails
    // without allocating and answers 0.
    unsigned long ReadBlockData(unsigned char** data, unsigned long& len);
    // The same into a vector.
    bool ReadBlockData(std::vector<uint8_t>& out);
    // The next `len` bytes into dest; zeros and an error past the end.
    void ReadCopyBlockData(unsigned char* dest, unsigned long len);

    // --- bounds ---
    bool Failed() const { return m_bError; }
    bool Good() const { return !m_bError; }
    // Marks the stream as unreadable (a reader met data it cannot follow).
    void SetError() { m_bError = true; }
    uint32_t Remaining() const { return m_nPos < m_nSize ? m_nSize - m_nPos : 0; }
    bool AtEnd() const { return m_nPos >= m_nSize; }
    // False (and the error set) when `count` entries of at least
    // `minBytesEach` bytes cannot fit in the remaining bytes.
    bool CheckCount(uint32_t count, uint32_t minBytesEach = 1);

    // Counts nesting while a reader descends; false (and the error set) once
    // it goes past kMaxDepth.
    class Nest {
    public:
        explicit Nest(iBinStream& s);
        ~Nest();
        Nest(const Nest&) = delete;
        Nest& operator=(const Nest&) = delete;
        bool ok() const { return m_ok; }

    private:
        iBinStream& m_s;
        bool m_ok;
    };

    uint32_t m_nSize = 0;
    uint8_t* m_pBuffer = nullptr;  // owned
    uint32_t m_nPos = 0;

private:
    bool Take(void* out, size_t n);
    uint32_t TakeU32();
    bool m_bError = false;
    int m_depth = 0;
};
