/*
 * Implements the bounded cursor, plus helpers that find tag bodies, build export paths, hand byte
 * buffers back and write exports. Cursor reads are little-endian and saturate: once a read needs
 * more than remains, the cursor drops to zero left and the missing bytes read as 0. TagBody skips
 * a node's record header in its short or long form. It bounds the body both by the declared length
 * and by the bytes that are present. ExportFile ties a producing callback to an atomic write and
 * owns the buffer that the callback returns.
 */
#include "SWFBase/SWFParse/SWFBitmapTagSupport.h"

#include "KMCommon/MacCommon/FileUtil.h"
#include "SWFBase/SWFParse/SWFBitmapBytes.h"
#include "SWFBase/SWFParse/SWFParse.h"
#include "SWFBase/SWFParse/SWFTag.h"

#include <cstring>
#include <memory>

namespace swfmedia {

uint8_t Cursor::U8()
{
    if (m_left < 1) {
        m_left = 0;
        return 0;
    }
    --m_left;
    return *m_p++;
}

uint16_t Cursor::U16()
{
    const uint16_t lo = U8();
    // lo is read in its own statement so the low byte is consumed first; with one byte left, the
    // value comes back with a high byte of 0.
    return uint16_t(lo | (U8() << 8));
}

uint32_t Cursor::U32()
{
    const uint32_t lo = U16();
    return lo | (uint32_t(U16()) << 16);
}

bool Cursor::Skip(size_t n)
{
    // On an overrun the cursor moves to the end instead of staying put, so every later read sees
    // nothing.
    if (n > m_left) {
        m_p += m_left;
        m_left = 0;
        return false;
    }
    m_p += n;
    m_left -= n;
    return true;
}

void Cursor::SkipString()
{
    // Consumes the terminating NUL as well; an unterminated string runs to the end of the range.
    while (m_left && U8() != 0) {
    }
}

Cursor TagBody(const CSWFBaseParse& parser, const CSWFTag* tag)
{
    if (!tag)
        return {};
    const unsigned char* record = parser.DataAt(tag->m_tagPair.offset, tag->m_tagPair.length);
    if (!record)
        return {};
    Cursor c(record, tag->m_tagPair.length);
    const uint16_t word = c.U16();
    // The low 6 bits of the header word give the short length, and 0x3F means a 32-bit length
    // follows; the body is then clamped to the bytes present.
    uint32_t length = word & 0x3F;
    if (length == 0x3F)
        length = c.U32();
    return Cursor(c.Here(), std::min<size_t>(length, c.Left()));
}

Cursor CurrentBody(const CSWFBaseParse& parser)
{
    const unsigned long left = parser.TagRemaining();
    const unsigned char* here = parser.DataAt(parser.m_nPos, left);
    return here ? Cursor(here, left) : Cursor();
}

std::string ExportPath(const char* dir, const std::string& name, const char* ext)
{
    if (!dir || !*dir)
        return {};
    // The name is cleaned as a single component and the result is checked again to lie under dir;
    // an empty return makes ExportFile fail.
    std::string path = std::string(dir) + "/" + SafePathComponent(name) + "." + ext;
    return IsPathUnder(dir, path) ? path : std::string();
}

void HandBack(const std::vector<uint8_t>& bytes, unsigned char** out, unsigned long* size)
{
    *out = nullptr;
    *size = 0;
    // The outputs are cleared first, so an empty vector gives null and size 0 instead of the
    // zero-length buffer that swfbitmap::HandBack would allocate.
    if (!bytes.empty())
        swfbitmap::HandBack(bytes, out, size);
}

bool ExportFile(const std::string& path, const std::function<bool(unsigned char**, unsigned long*)>& make)
{
    unsigned char* bytes = nullptr;
    unsigned long size = 0;
    if (path.empty() || !make(&bytes, &size))
        return false;
    // Ownership is taken as soon as make succeeds, so the buffer is freed whether or not the write
    // succeeds.
    std::unique_ptr<unsigned char[]> owned(bytes);
    return WriteFileAtomic(path, bytes, size);
}

}  // namespace swfmedia
