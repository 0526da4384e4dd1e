// The document model's binary object stream: a flat sequence of
// little-endian records without header, version or trailer. The output side
// keeps large data blocks by reference and splices them in (behind a u32
// length) only when the stream is written out, so Size() tells the exact
// size beforehand.
//
// The input side reads bytes from files a user opened: every read is bounded
// by the bytes left; a read past the end yields zero (or an empty value) and
// sets a sticky failure with a message, after which every read yields zero; a
// count or length larger than the bytes left fails before anything is
// allocated. Callers stop at the first failure.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "KroData/kroObj.h"

namespace kroData {

class kroComponent;

class oBinStream {
public:
    // A block of bytes spliced in at `offset` when the stream is written out;
    // the bytes stay owned by the object that handed them over.
    struct BlockData {
        uint32_t offset;
        const unsigned char* data;
        uint32_t length;
    };

    oBinStream() = default;
    oBinStream(const oBinStream&) = delete;
    oBinStream& operator=(const oBinStream&) = delete;

    oBinStream& operator<<(unsigned char v);
    oBinStream& operator<<(bool v);
    oBinStream& operator<<(unsigned short v);
    oBinStream& operator<<(short v);
    // The long types take 4 bytes, like int.
    oBinStream& operator<<(unsigned long v);
    oBinStream& operator<<(long v);
    oBinStream& operator<<(unsigned int v);
    oBinStream& operator<<(int v);
    oBinStream& operator<<(float v);
    // The low 32-bit word, then the high one.
    oBinStream& operator<<(double v);
    oBinStream& operator<<(const UniId& v);
    // u32 length, then the bytes.
    oBinStream& operator<<(const std::string& v);
    // u32 0xFFFFFFFF, u32 count of 16-bit units, the units; characters above
    // U+FFFF become surrogate pairs.
    oBinStream& operator<<(const std::wstring& v);
    // u32 count, then key and value of each entry in key order.
    oBinStream& operator<<(const std::map<std::string, std::string>& v);
    // A character pointer would silently become a bool.
    oBinStream& operator<<(const char*) = delete;
    oBinStream& operator<<(const wchar_t*) = delete;

    // Records a block at the current position; nothing is copied, and `data`
    // must stay valid and unchanged until the stream has been written out.
    void WriteBlockData(const unsigned char* data, unsigned long length);
    // Appends another stream: its written components are merged (its entries
    // win), its bytes copied, its blocks moved over re-based; `other` keeps
    // its bytes but loses its blocks.
    oBinStream& operator<<(oBinStream* other);

    // Size of the written-out stream.
    uint32_t Size() const;
    // `dest` holds Size() bytes; answers the bytes written (0 for a failed
    // stream).
    uint32_t WriteToMemory(unsigned char* dest) const;
    std::vector<uint8_t> ToBytes() const;
    // Writes the whole stream to a temporary name beside `path` and renames it
    // into place; answers the bytes written, or -1 (any existing file stays
    // untouched). Only the writing modes of fopen ("w", "w+b", ...) are
    // offered.
    int32_t WriteToFile(const char* path, const char* mode) const;
    // Clipboard transfer is not offered.
    int WriteToClipboard(unsigned) { return 0; }

    // A stream that would pass 4 GiB written out refuses further data.
    bool Failed() const { return m_failed; }

    // --- components written to this stream (not owned)
    // True when the identity was written with a non-null component.
    bool IsWritten(const UniId& id) const;
    void SetWritten(const UniId& id, kroComponent* c) { m_written[id] = c; }
    const std::map<UniId, kroComponent*>& Written() const { return m_written; }

    // Bytes written so far, without the blocks.
    const std::vector<uint8_t>& Bytes() const { return m_bytes; }
    const std::list<BlockData>& Blocks() const { return m_blocks; }

private:
    void Put(const void* bytes, size_t n);
    void PutU32(uint32_t v);
    uint64_t Total() const;

    std::vector<uint8_t> m_bytes;
    std::list<BlockData> m_blocks;
    uint64_t m_blockBytes = 0;  // 4 + length of every block
    std::map<UniId, kroComponent*> m_written;
    bool m_failed = false;
};

class iBinStream {
public:
    // Nesting a decoder may reach while one object reads others.
    static constexpr int kMaxDepth = 64;

    iBinStream() = default;
    virtual ~iBinStream();
    iBinStream(const iBinStream&) = delete;
    iBinStream& operator=(const iBinStream&) = delete;

    // Takes a copy of the bytes; the position stays where it was. Answers the
    // size (0 when it is above 4 GiB, which the stream cannot address).
    unsigned long ReadFromMemory(unsigned long size, const unsigned char* data);
    // The whole file: -1 when it cannot be opened (the stream unchanged), 1
    // when it was read whole, 0 otherwise.
    int32_t ReadFromFile(const char* path);
    // The written-out form of `out`, from position 0; answers its size.
    uint32_t ReadFromBinStream(oBinStream& out);
    int ReadFromClipboard(unsigned) { return 0; }

    iBinStream& operator>>(unsigned char& v);
    // Any non-zero byte is true.
    iBinStream& operator>>(bool& v);
    iBinStream& operator>>(unsigned short& v);
    iBinStream& operator>>(short& v);
    iBinStream& operator>>(unsigned long& v);  // 4 bytes
    iBinStream& operator>>(long& v);           // 4 bytes, sign-extended
    iBinStream& operator>>(unsigned int& v);
    iBinStream& operator>>(int& v);
    iBinStream& operator>>(float& v);
    iBinStream& operator>>(double& v);
    iBinStream& operator>>(UniId& v);
    iBinStream& operator>>(std::string& v);
    // When the first word is not 0xFFFFFFFF the string is left unchanged and
    // only that word is consumed. Surrogate pairs are joined.
    iBinStream& operator>>(std::wstring& v);
    // Entries already in the map stay unless overwritten.
    iBinStream& operator>>(std::map<std::string, std::string>& v);

    // u32 length, then a new array with a copy of the bytes in *data (the
    // caller frees it with delete[]); null for length 0 or a failure.
    void ReadBlockData(unsigned char** data, unsigned long& length);
    bool ReadBlockData(std::vector<uint8_t>& out);

    // Reads a record's u16 type code; a code that no record class has fails
    // the stream ("unknown type code ...").
    bool ReadRecordType(uint32_t& code);

    // --- bounds
    bool Failed() const { return m_failed; }
    bool Good() const { return !m_failed; }
    // The first failure, for developers: what and at which byte.
    const std::string& ErrorText() const { return m_error; }
    void Fail(const std::string& why);
    uint32_t GetPos() const { return m_pos; }
    uint32_t GetSize() const { return m_size; }
    uint32_t Remaining() const { return m_pos < m_size ? m_size - m_pos : 0; }
    bool AtEnd() const { return m_pos >= m_size; }
    // False (and failed) when `count` entries of at least `minBytesEach`
    // bytes cannot fit in the bytes left.
    bool CheckCount(uint32_t count, uint32_t minBytesEach, const char* what);

    // Counts nesting while a decoder descends; not ok (and the stream
    // failed) past kMaxDepth.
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

    // --- components read from this stream (not owned)
    // The component of an earlier record; null when the identity was not
    // read, or names the record being read, so no record can place itself
    // and the graph read has no cycles.
    kroComponent* FindRead(const UniId& id) const;
    // Enters the component of the record whose header was just read; it is
    // the record being read until the next one (or EndRecord).
    void SetRead(const UniId& id, kroComponent* c)
    {
        m_read[id] = c;
        m_open = c;
    }
    void EndRecord() { m_open = nullptr; }
    const std::map<UniId, kroComponent*>& ReadComponents() const { return m_read; }

private:
    void Load(const unsigned char* data, uint32_t size);
    bool Take(void* out, uint32_t n, const char* what);
    uint32_t TakeU32(const char* what);

    uint32_t m_size = 0;
    std::unique_ptr<uint8_t[]> m_buffer;
    uint32_t m_pos = 0;
    std::map<UniId, kroComponent*> m_read;
    kroComponent* m_open = nullptr;
    bool m_failed = false;
    std::string m_error;
    int m_depth = 0;
};

}  // namespace kroData
