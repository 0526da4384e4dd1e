/*
 * Loads a movie into one owned buffer and supplies the bounded readers that tag handlers use.
 * LoadFile finds the movie, either at offset 0 or at a known offset inside a projector executable.
 * It copies or inflates the movie into a Block with zero bytes after the data and hands that block
 * to m_pData. ReadHeaderFields then decodes the frame rectangle, rate and count and records where
 * the tags start. ParseFileStructure runs these steps, then either a light scan of information
 * tags or the full tag loop, ID collection and the post-loop hook. The primitives advance m_nPos
 * even past the data, answering zeros there, so handlers can read freely and check positions
 * afterwards.
 */
#include "SWFBase/SWFParse/SWFParse.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "SWFBase/SWFParse/SWFScriptSegments.h"
#include "SWFBase/SWFParse/SWFTag.h"
#include "KMCommon/common/Subject.h"
#include "SWFBase/SWFSDK/SWFTagCodes.h"

namespace {

// Zero bytes kept after the data, so short overruns and strings stay inside.
constexpr unsigned long kMargin = 256;
// Growth step of the inflate buffer.
// Deflate never expands its input by more than this factor (plus a little).
constexpr unsigned long long kMaxInflateRatio = 1032;

// Offsets where projector executables keep their movie.
constexpr unsigned long SWFExeOffset[] = {
    286720, 290816, 376832, 819200, 987136, 1003520,
    1581056, 2447560, 3391488, 4232704, 4343680, 5143504,
};

// True for names whose last three characters are exe in any case; a name of three characters or
// fewer never matches.
bool EndsWithExe(const std::string& name)
{
    if (name.size() <= 3)
        return false;
    std::string tail = name.substr(name.size() - 3);
    for (char& c : tail)
        c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return tail == "exe";
}

// Deleter that lets FilePtr close the file on every return path of LoadFile.
struct FileCloser {
    void operator()(FILE* f) const { if (f) fclose(f); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

// A byte block with kMargin zero bytes after its capacity. Allocate zeroes
// the whole block; Reserve leaves the bytes to be written untouched (pages
// never written cost no memory), and Seal zeroes the margin after what was
// written.
struct Block {
    unsigned char* data = nullptr;
    unsigned long capacity = 0;

    ~Block() { delete[] data; }
    bool Reserve(unsigned long cap)
    {
        // Room for cap bytes plus the zeroed margin; the old block is kept when the allocation
        // fails.
        auto* p = new (std::nothrow) unsigned char[cap + kMargin];
        if (!p)
            return false;
        memset(p + cap, 0, kMargin);
        delete[] data;
        data = p;
        capacity = cap;
        return true;
    }
    bool Allocate(unsigned long cap)
    {
        if (!Reserve(cap))
            return false;
        memset(data, 0, cap);
        return true;
    }
    // The first `used` bytes stay; zeros follow them. A block much bigger
    // than its content is copied into one of the right size.
    bool Seal(unsigned long used)
    {
        // With capacity 1000, used 400 copies the 400 bytes into a block of capacity 400; used 600
        // keeps the block and zeroes its 400 unwritten bytes and the margin.
        if (used < capacity / 2) {
            Block exact;
            if (!exact.Reserve(used))
                return false;
            memcpy(exact.data, data, used);
            std::swap(data, exact.data);
            std::swap(capacity, exact.capacity);
        }
        memset(data + used, 0, capacity - used + kMargin);
        return true;
    }
    // Hands the bytes to the caller, who frees them with delete[]; the destructor then frees
    // nothing.
    unsigned char* Release()
    {
        unsigned char* p = data;
        data = nullptr;
        return p;
    }
};

}  // namespace

// ============================================================ CSWFBaseParse

CSWFBaseParse::CSWFBaseParse() = default;

CSWFBaseParse::~CSWFBaseParse()
{
    FreeBuffer();
}

// Also clears m_nLimitEnd, which GetTag treats as no limit when zero.
void CSWFBaseParse::FreeBuffer()
{
    delete[] m_pData;
    m_pData = nullptr;
    m_nDataLength = 0;
    m_nLimitEnd = 0;
}

bool CSWFBaseParse::Fail(const std::string& reason)
{
    m_strError = reason;
    return false;
}

bool CSWFBaseParse::ParseFile(const char* path)
{
    // The buffer and read state are dropped once the parse ends, whether or not it succeeded;
    // m_strError keeps its reason.
    bool ok = ParseFileStructure(path, false);
    FreeBuffer();
    m_nPos = 0;
    m_nTagsStart = 0;
    m_nVersion = 0;
    m_nScriptType = 1;
    InitBits();
    return ok;
}

bool CSWFBaseParse::LoadFile(const char* path)
{
    FreeBuffer();
    m_strError.clear();
    if (!path)
        return Fail("cannot open the file");
    FilePtr file(fopen(path, "rb"));
    if (!file) {
        m_bCompressed = 0;
        return Fail("cannot open the file");
    }
    if (fseeko(file.get(), 0, SEEK_END) != 0)
        return Fail("cannot read the file");
    off_t sizeOff = ftello(file.get());
    if (sizeOff < 0)
        return Fail("cannot read the file");
    unsigned long long fileSize = static_cast<unsigned long long>(sizeOff);

    // Projector: the movie sits at one of a few known offsets.
    unsigned long long start = 0;
    // The projector test reads m_strFileName, not path.
    if (EndsWithExe(m_strFileName)) {
        // Offsets are tried in table order and the first one showing an FWS or CWS signature wins;
        // with none, the movie is read from offset 0.
        for (unsigned long off : SWFExeOffset) {
            if (off + 3 > fileSize)
                continue;
            char sig[3];
            if (fseeko(file.get(), static_cast<off_t>(off), SEEK_SET) != 0 ||
                fread(sig, 1, 3, file.get()) != 3)
                continue;
            if ((sig[0] == 'F' || sig[0] == 'C') && sig[1] == 'W' && sig[2] == 'S') {
                start = off;
                break;
            }
        }
    }

    unsigned char header[8];
    if (fseeko(file.get(), static_cast<off_t>(start), SEEK_SET) != 0 ||
        fread(header, 1, 8, file.get()) != 8) {
        m_bCompressed = 0;
        return Fail("cannot read the movie header (file too short)");
    }
    if (header[1] != 'W' || header[2] != 'S' ||
        (header[0] != 'F' && header[0] != 'C' && header[0] != 'Z')) {
        return Fail("not a SWF movie");
    }
    // A ZWS signature is recognized only to report LZMA as unsupported.
    if (header[0] == 'Z')
        return Fail("unsupported compression (LZMA)");
    m_bCompressed = header[0] == 'C';
    m_nVersion = header[3];
    m_nSWFVersion = header[3];
    m_nFileLength = static_cast<uint32_t>(header[4]) | (static_cast<uint32_t>(header[5]) << 8) |
                    (static_cast<uint32_t>(header[6]) << 16) |
                    (static_cast<uint32_t>(header[7]) << 24);
    // Declared lengths of 20 bytes or fewer are refused before any buffer is made.
    if (m_nFileLength <= 20)
        return Fail("the declared movie length is too short");

    // The data never exceeds what the header declares, nor our cap.
    unsigned long declared = std::min<unsigned long>(m_nFileLength, kMaxMovieBytes);
    unsigned long long available = fileSize - start;
    Block block;

    if (!m_bCompressed) {
        // Size the buffer from the bytes actually present, not the header's claim.
        unsigned long n = static_cast<unsigned long>(std::min<unsigned long long>(declared, available));
        if (!block.Allocate(n))
            return Fail("out of memory");
        memcpy(block.data, header, 8);
        if (n > 8 && fread(block.data + 8, 1, n - 8, file.get()) != n - 8)
            return Fail("cannot read the file");
        m_nDataLength = static_cast<uint32_t>(n);
    } else {
        // available is at least 8 here, since the header read succeeded; compressed input beyond
        // kMaxMovieBytes is not read.
        unsigned long long inSize = available - 8;
        if (inSize > kMaxMovieBytes)  // more compressed input than we would ever inflate
            inSize = kMaxMovieBytes;
        std::vector<unsigned char> in;
        try {
            in.resize(static_cast<size_t>(inSize));
        } catch (const std::bad_alloc&) {
            return Fail("out of memory");
        }
        if (inSize && fread(in.data(), 1, in.size(), file.get()) != in.size())
            return Fail("cannot read the file");

        // One buffer for the whole movie: the declared length (capped above),
        // and never more than the compressed bytes could inflate to.
        const unsigned long target = static_cast<unsigned long>(
            std::min<unsigned long long>(declared, 8 + inSize * kMaxInflateRatio + 64));
        // 1,000 compressed bytes bound the buffer at 8 + 1,000 * 1032 + 64 = 1,032,072 bytes,
        // however long the header says the movie is; Reserve leaves the bytes unset, and Seal
        // zeroes what inflate does not write.
        if (!block.Reserve(target))
            return Fail("out of memory");
        memcpy(block.data, header, 8);
        // The buffer is marked uncompressed, so its header reads like a plain FWS movie.
        block.data[0] = 'F';

        z_stream zs{};
        if (inflateInit(&zs) != Z_OK)
            return Fail("cannot start decompression");
        zs.next_in = in.data();
        // avail_in is clamped to its 32-bit field; the input cap keeps it below that anyway.
        zs.avail_in = static_cast<uInt>(std::min<size_t>(in.size(), UINT32_MAX));
        unsigned long written = 8;
        bool ok = true;
        // Each pass points inflate at the unwritten tail and adds what it produced to written; the
        // loop ends at the target, at the stream end, when input is used up, or on a zlib error,
        // and only the error fails the load.
        while (written < target) {
            zs.next_out = block.data + written;
            zs.avail_out = static_cast<uInt>(std::min<unsigned long>(target - written, UINT32_MAX));
            const uInt before = zs.avail_out;
            int rc = inflate(&zs, Z_SYNC_FLUSH);
            written += before - zs.avail_out;
            if (rc == Z_STREAM_END)
                break;
            if (rc == Z_BUF_ERROR && zs.avail_in == 0)
                break;  // input used up: a truncated stream keeps what it gave
            if (rc != Z_OK && rc != Z_BUF_ERROR) {
                m_strError = std::string("corrupt compressed data (") +
                             (zs.msg ? zs.msg : "zlib error") + ")";
                ok = false;
                break;
            }
            // Input gone with output room still free: nothing more can be produced.
            if (zs.avail_in == 0 && zs.avail_out != 0)
                break;
        }
        inflateEnd(&zs);
        if (!ok)
            return false;
        // Seal shrinks a buffer that filled less than half of target and zeroes the margin after
        // written.
        if (!block.Seal(written))
            return Fail("out of memory");
        m_nDataLength = static_cast<uint32_t>(written);
    }
    m_pData = block.Release();
    // The whole data is the tag limit until an enclosing sprite narrows it.
    m_nLimitEnd = m_nDataLength;
    return true;
}

void CSWFBaseParse::ReadHeaderFields()
{
    m_nPos = 8;
    InitBits();
    GetRect(&m_rcFrame);
    // Twips are turned into pixels rounding up: a span of 11001 twips gives 550.05 and so 551.
    double w = std::ceil((static_cast<double>(m_rcFrame.xmax) - m_rcFrame.xmin) / 20.0);
    double h = std::ceil((static_cast<double>(m_rcFrame.ymax) - m_rcFrame.ymin) / 20.0);
    m_nFrameWidth = static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(w)));
    m_nFrameHeight = static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(h)));
    // The frame rate is 8.8 fixed point: the word 0x1800 gives 6144 / 256 = 24.0.
    m_fFrameRate = GetWord() * 0.00390625f;
    m_nFrameCount = GetWord();
    // m_nPos now sits on the first tag record, where GetSWFInformation restarts.
    m_nTagsStart = m_nPos;
}

bool CSWFBaseParse::ParseFileStructure(const char* path, bool headerOnly)
{
    if (!LoadFile(path))
        return false;
    ReadHeaderFields();
    if (headerOnly) {
        GetSWFInformation();
        return true;
    }
    // The progress total is the length in whole hundreds times 105: 10,000 bytes give 10,500.
    if (m_pfnProgress)
        m_pfnProgress(0, m_nDataLength / 100 * 105);
    bool ok = ParseTags(false, 0, 0);
    // A handler that stopped the loop without a reason gets a generic one.
    if (!ok && m_strError.empty())
        m_strError = "the tag loop stopped";
    // IDs are collected even when the loop failed; the post-loop hook runs only when a root tag
    // exists.
    CollectSWFID();
    if (m_pRootTag)
        AfterTagLoop();
    return ok;
}

bool CSWFBaseParse::ParseTags(bool, unsigned long, unsigned long)
{
    return true;
}

bool CSWFBaseParse::GetSWFInformation()
{
    // A light pass over the main timeline from the first tag, reading only the background colour
    // and the protect and serial-number flags; it ends only at the code kTagEnd.
    m_nPos = m_nTagsStart;
    for (;;) {
        uint16_t code = GetTag();
        uint32_t end = m_nTagEnd;
        if (code == kTagEnd)
            break;
        if (code == kTagSetBackgroundColor) {
            uint32_t r = GetByte(), g = GetByte(), b = GetByte();
            // Packed as 0xRRGGBB with no alpha byte.
            m_nBackColor = (r << 16) | (g << 8) | b;
        } else if (code == kTagProtect) {
            m_bProtected = 1;
        } else if (code == kTagSerialNumber) {
            m_bProductInfo = 1;
        }
        // Each tag is skipped to its end however much of its body was read; GetTag answers code 0
        // for a tag that runs past the data and pulls m_nTagEnd back to the limit.
        m_nPos = end;
    }
    return true;
}

// ------------------------------------------------------------- primitives

void CSWFBaseParse::SkipBytes(int n)
{
    // Zero or negative counts do nothing; the sum is taken in 64 bits and stops at UINT32_MAX
    // instead of wrapping.
    if (n <= 0)
        return;
    uint64_t p = static_cast<uint64_t>(m_nPos) + static_cast<uint64_t>(n);
    m_nPos = static_cast<uint32_t>(std::min<uint64_t>(p, UINT32_MAX));
}

char* CSWFBaseParse::GetString()
{
    InitBits();
    static char s_empty[1] = {0};
    if (!m_pData)
        return s_empty;
    if (m_nPos >= m_nDataLength) {
        // Past the data the position still moves one byte, as if an empty string's terminator were
        // read, and the pointer names the zeroed margin.
        if (m_nPos != UINT32_MAX)
            ++m_nPos;
        // Points at the zero bytes after the data.
        return reinterpret_cast<char*>(m_pData + m_nDataLength);
    }
    char* s = reinterpret_cast<char*>(m_pData + m_nPos);
    // The search stops at the data end; the position moves just past the terminator found.
    const void* nul = memchr(s, 0, m_nDataLength - m_nPos);
    if (nul)
        m_nPos = static_cast<uint32_t>(static_cast<const unsigned char*>(nul) - m_pData) + 1;
    else
        m_nPos = m_nDataLength;  // unterminated: the margin ends it
    return s;
}

uint32_t CSWFBaseParse::GetColor(bool alpha)
{
    uint32_t r = GetByte(), g = GetByte(), b = GetByte();
    // Answers 0xAARRGGBB; without alpha the colour is opaque, AA = 0xFF.
    uint32_t a = alpha ? GetByte() : 0xFF;
    return (a << 24) | (r << 16) | (g << 8) | b;
}

void CSWFBaseParse::GetRect(SRECT* r)
{
    InitBits();
    // The four fields are read even with a null r, so the position moves the same; corners are
    // stored ordered, so xmin <= xmax whatever order the file gives.
    long n = static_cast<long>(GetBits(5));
    int32_t x1 = GetSBits(n), x2 = GetSBits(n), y1 = GetSBits(n), y2 = GetSBits(n);
    if (!r)
        return;
    r->xmin = std::min(x1, x2);
    r->xmax = std::max(x1, x2);
    r->ymin = std::min(y1, y2);
    r->ymax = std::max(y1, y2);
}

void CSWFBaseParse::GetMatrix(MATRIX* m)
{
    MATRIX tmp;
    InitBits();
    // Scale and rotate parts are present only when their flag bit is set, otherwise tmp keeps its
    // MATRIX defaults; the translate part is always read.
    if (GetBits(1)) {
        long n = static_cast<long>(GetBits(5));
        tmp.scaleX = GetSBits(n);
        tmp.scaleY = GetSBits(n);
    }
    if (GetBits(1)) {
        long n = static_cast<long>(GetBits(5));
        tmp.rotateSkew0 = GetSBits(n);
        tmp.rotateSkew1 = GetSBits(n);
    }
    long n = static_cast<long>(GetBits(5));
    tmp.translateX = GetSBits(n);
    tmp.translateY = GetSBits(n);
    // Drops the leftover bits so the next field starts on a byte boundary.
    InitBits();
    if (m)
        *m = tmp;
}

void CSWFBaseParse::GetCxform(CXFORM* cx, bool alpha)
{
    CXFORM tmp;
    InitBits();
    // The add flag comes before the multiply flag, while the multiply values are read first; one
    // 4-bit width serves every field.
    bool hasAdd = GetBits(1) != 0;
    bool hasMult = GetBits(1) != 0;
    long n = static_cast<long>(GetBits(4));
    if (hasMult) {
        tmp.redMult = static_cast<int16_t>(GetSBits(n));
        tmp.greenMult = static_cast<int16_t>(GetSBits(n));
        tmp.blueMult = static_cast<int16_t>(GetSBits(n));
        if (alpha)
            tmp.alphaMult = static_cast<int16_t>(GetSBits(n));
    }
    if (hasAdd) {
        tmp.redAdd = static_cast<int16_t>(GetSBits(n));
        tmp.greenAdd = static_cast<int16_t>(GetSBits(n));
        tmp.blueAdd = static_cast<int16_t>(GetSBits(n));
        if (alpha)
            tmp.alphaAdd = static_cast<int16_t>(GetSBits(n));
    }
    InitBits();
    if (cx)
        *cx = tmp;
}

uint16_t CSWFBaseParse::GetTag()
{
    m_nTagStart = m_nPos;
    // The record header packs the code in the top 10 bits and a 6-bit length: 0x0043 gives code 1,
    // length 3, and length 0x3F means a 32-bit length follows.
    uint16_t word = GetWord();
    uint16_t code = word >> 6;
    uint32_t length = word & 0x3F;
    if (length == 0x3F)
        length = GetDWord();
    InitBits();
    uint64_t bodyStart = m_nPos;
    // 64-bit arithmetic keeps a huge length from wrapping the end back before the start.
    uint64_t bodyEnd = bodyStart + length;
    m_nTagLength = length;
    m_nTagOffset = m_nTagStart;
    m_nTagSize = static_cast<uint32_t>(std::min<uint64_t>(bodyEnd - m_nTagStart, UINT32_MAX));
    m_nTagEnd = static_cast<uint32_t>(std::min<uint64_t>(bodyEnd, UINT32_MAX));
    // m_nLimitEnd, when nonzero, narrows the bound to the enclosing sprite's end.
    uint32_t limit = m_nLimitEnd ? std::min(m_nLimitEnd, m_nDataLength) : m_nDataLength;
    // A body that reaches or passes the data end, or passes the limit, answers code 0 with
    // m_nTagEnd clamped, so callers stop at this tag.
    if (bodyEnd >= m_nDataLength || bodyEnd > limit) {
        // A tag that runs to or past the end of its data (or its sprite) ends the timeline.
        m_nTagEnd = std::min(limit, m_nDataLength);
        return 0;
    }
    // Codes from 92 up skip the minimum-version table lookup.
    if (code >= 92)
        return code;
    // m_nMinVersion only grows, to the highest minimum version among the tags seen.
    m_nMinVersion = std::max(m_nMinVersion, SWFTagInfoOf(code).minVersion);
    return code;
}

void CSWFBaseParse::SaveTag(int& counter, const char*, const char*)
{
    // Counts the tag and records its offset and its full record size, header included.
    ++counter;
    m_nTagOffset = m_nTagStart;
    m_nTagSize = m_nTagEnd - m_nTagStart;
}

const unsigned char* CSWFBaseParse::DataAt(unsigned long offset, unsigned long length) const
{
    // Compared by subtraction so offset + length cannot overflow: with 100 data bytes, offset 90
    // and length 10 pass, while length 11 answers null.
    if (!m_pData || offset > m_nDataLength || length > m_nDataLength - offset)
        return nullptr;
    return m_pData + offset;
}

// -------------------------------------------------------------- used IDs

void CSWFBaseParse::CollectSWFID()
{
    // Only the root tag's direct children add their IDs.
    if (m_pRootTag)
        for (CSWFTag* c : m_pRootTag->m_childList)
            m_usedIDs.insert(c->m_tagPair.id);
}

bool CSWFBaseParse::AddID(unsigned short id, bool)
{
    m_usedIDs.insert(id);
    return true;
}

void CSWFBaseParse::RemoveID(unsigned short id)
{
    m_usedIDs.erase(id);
}

unsigned short CSWFBaseParse::GetMaxUsedID() const
{
    // The set is ordered, so its last element is the largest; 0 when empty.
    return m_usedIDs.empty() ? 0 : *m_usedIDs.rbegin();
}

unsigned short CSWFBaseParse::GetMinAvailableID() const
{
    std::vector<bool> taken(65536, false);
    for (unsigned short id : m_usedIDs)
        taken[id] = true;
    // Answers the lowest ID from 1 to 65534 not in use; 0 and 65535 are never handed out, and 0
    // comes back when all are taken.
    for (unsigned id = 1; id <= 65534; ++id)
        if (!taken[id])
            return static_cast<unsigned short>(id);
    return 0;
}
