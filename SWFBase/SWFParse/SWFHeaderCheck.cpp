/*
 * Reads the opening fields of a movie without running the full loader. GetSWFFrameSize reads or
 * inflates only the first 64 body bytes of a file, and SetCheck checks a whole header held in
 * memory. Both point m_pRead and m_pEnd at a body buffer and decode the bit-packed frame rectangle
 * through GetFrameRect, GetUBits and GetSBits. They then clear the pointers, because the buffer
 * they point into is local to the call. GetByte answers zero once m_pRead reaches m_pEnd, so a
 * short body decodes as zeros instead of being read past its end.
 */
#include "SWFBase/SWFParse/SWFHeaderCheck.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "SWFBase/SWFParse/SWFParse.h"

uint8_t CSWFHeaderCheck::GetByte()
{
    // With no buffer, or at its end, the read answers zero and the position does not move.
    if (!m_pRead || m_pRead >= m_pEnd)
        return 0;
    return *m_pRead++;
}

uint16_t CSWFHeaderCheck::GetWord()
{
    // Drops any partly used bit byte so the word starts on a byte boundary.
    InitBits();
    uint16_t lo = GetByte();
    uint16_t hi = GetByte();
    return static_cast<uint16_t>(lo | (hi << 8));
}

uint32_t CSWFHeaderCheck::GetUBits(unsigned short n)
{
    uint64_t v = 0;
    while (n > 0) {
        if (m_bitPos == 0) {
            m_bitBuf = GetByte();
            m_bitPos = 8;
        }
        // Bits are taken most significant first, as many as the current byte still holds; n=5 on a
        // fresh byte 0b10110xxx takes the top five bits, 22, and leaves m_bitPos at 3.
        unsigned take = n < m_bitPos ? n : m_bitPos;
        unsigned shift = m_bitPos - take;
        v = (v << take) | ((m_bitBuf >> shift) & ((1u << take) - 1));
        m_bitPos = static_cast<uint8_t>(shift);
        n = static_cast<unsigned short>(n - take);
    }
    return static_cast<uint32_t>(v);
}

int32_t CSWFHeaderCheck::GetSBits(unsigned short n)
{
    if (n == 0)
        return 0;
    uint32_t v = GetUBits(n);
    // Sign-extends from bit n-1: n=5 and v=0b11110 (30) fill the upper bits and answer -2.
    if (n < 32 && (v & (1u << (n - 1))))
        v |= ~((1u << n) - 1);
    return static_cast<int32_t>(v);
}

void CSWFHeaderCheck::GetFrameRect(SRECT_D& r)
{
    InitBits();
    // The first five bits give the width of each of the four signed fields that follow.
    unsigned short n = static_cast<unsigned short>(GetUBits(5));
    r.xmin = GetSBits(n);
    r.xmax = GetSBits(n);
    r.ymin = GetSBits(n);
    r.ymax = GetSBits(n);
}

bool CSWFHeaderCheck::GetSWFFrameSize(std::string path, int& width, int& height)
{
    // The loader reads the whole movie; the rectangle needs only its first
    // bytes, so read (or inflate) just enough of them.
    FILE* f = fopen(path.c_str(), "rb");
    if (!f)
        return false;
    unsigned char header[8];
    bool ok = fread(header, 1, 8, f) == 8;
    if (!ok || header[1] != 'W' || header[2] != 'S' || (header[0] != 'F' && header[0] != 'C')) {
        fclose(f);
        return false;
    }
    uint32_t fileLength = header[4] | (header[5] << 8) | (header[6] << 16) |
                          (static_cast<uint32_t>(header[7]) << 24);
    if (fileLength < 21) {
        fclose(f);
        return false;
    }
    // The rectangle takes at most 17 bytes after the header.
    std::vector<unsigned char> body(64, 0);
    bool readOk = true;
    if (header[0] == 'F') {
        // Reads no more than 64 bytes, and no more than the declared body length.
        size_t want = std::min<size_t>(body.size(), fileLength - 8);
        size_t got = fread(body.data(), 1, want, f);
        // A file shorter than its FileLength is read as far as it goes.
        readOk = got == want || feof(f);
    } else {
        std::vector<unsigned char> in(4096);
        z_stream zs{};
        if (inflateInit(&zs) != Z_OK) {
            fclose(f);
            return false;
        }
        zs.next_out = body.data();
        zs.avail_out = static_cast<uInt>(body.size());
        int rc = Z_OK;
        // Input is fed in 4096-byte chunks until the 64 output bytes are full, the file ends or
        // inflate answers anything but Z_OK.
        while (zs.avail_out > 0 && rc == Z_OK) {
            size_t got = fread(in.data(), 1, in.size(), f);
            if (got == 0)
                break;  // a truncated stream keeps what it gave
            zs.next_in = in.data();
            zs.avail_in = static_cast<uInt>(got);
            rc = inflate(&zs, Z_SYNC_FLUSH);
        }
        // Z_STREAM_END and Z_BUF_ERROR keep what was inflated; only other results mark the read as
        // failed, and the rectangle is decoded either way.
        if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR)
            readOk = false;
        inflateEnd(&zs);
    }
    fclose(f);
    m_pBuffer = body.data();
    m_pRead = body.data();
    m_pEnd = body.data() + body.size();
    SRECT_D r;
    GetFrameRect(r);
    // Rectangle values are in twentieths of a pixel and integer division truncates, so a span of
    // 11010 gives 550.
    width = (r.xmax - r.xmin) / 20;
    height = (r.ymax - r.ymin) / 20;
    Reset();
    m_pRead = m_pEnd = nullptr;
    // Width and height are filled even when this answers false.
    return readOk;
}

bool CSWFHeaderCheck::SetCheck(unsigned char* begin, unsigned char* end, SWFInfo& info)
{
    if (!begin || !end || end - begin < 8)
        return false;
    memcpy(info.signature, begin, 3);
    info.version = begin[3];
    info.fileLength = begin[4] | (begin[5] << 8) | (begin[6] << 16) |
                      (static_cast<uint32_t>(begin[7]) << 24);
    // Only versions 1 to 10 and declared lengths of at least 16 bytes pass.
    if (info.version == 0 || info.version > 10 || info.fileLength < 16)
        return false;
    std::vector<unsigned char> inflated;
    unsigned char* body = begin + 8;
    unsigned char* bodyEnd = end;
    if (begin[0] == 'C' || begin[0] == 'c') {
        if (info.fileLength > CSWFBaseParse::kMaxMovieBytes)
            return false;
        // The inflated body is sized from the declared length less the 8 header bytes; uncompress
        // must answer Z_OK, so corrupt input or a body that does not fit that size refuses the
        // header.
        inflated.resize(info.fileLength - 8);
        uLongf outLen = static_cast<uLongf>(inflated.size());
        int rc = uncompress(inflated.data(), &outLen, body, static_cast<uLong>(end - body));
        if (rc != Z_OK)
            return false;
        info.inflatedLength = static_cast<uint32_t>(outLen + 8);
        body = inflated.data();
        bodyEnd = body + outLen;
    } else {
        // An uncompressed movie must lie wholly inside [begin, end).
        if (info.fileLength > static_cast<uint64_t>(end - begin))
            return false;
        info.inflatedLength = info.fileLength;
    }
    m_pBuffer = body;
    m_pRead = body;
    m_pEnd = bodyEnd;
    GetFrameRect(info.rect);
    // Keeps the rectangle's five-bit field width, the top bits of the body's first byte.
    info.rect.bits = static_cast<uint8_t>(body < bodyEnd ? (body[0] >> 3) : 0);
    info.frameRate = GetWord();
    info.frameCount = GetWord();
    // Only an FWS movie gets an end pointer into the caller's buffer; other signatures get null,
    // since their body lives in the local vector.
    info.end = begin[0] == 'F' ? begin + info.fileLength : nullptr;
    Reset();
    // Clearing the pointers leaves nothing pointing into the local inflate buffer once it is
    // freed.
    m_pRead = m_pEnd = nullptr;
    return info.rect.bits <= 32 && info.frameCount != 0;
}
