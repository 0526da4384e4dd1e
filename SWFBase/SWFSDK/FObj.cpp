/*
 * Holds a movie's or sprite's list of tag writers and turns it into SWF bytes. FObjCollection owns
 * the FObj pointers added to it, counts ShowFrame objects as they arrive, and writes them in
 * insertion order, reporting progress and honouring a cancel flag between objects. Assemble builds
 * the body (frame RECT, 8.8 frame rate, frame count, tags, End tag) in a scratch stream, copies it
 * into m_movie, optionally deflates it, and splices it after an 8-byte header that is patched in
 * last. The per-thread characterID counter hands out definition IDs and is reset to 0 after every
 * movie or sprite is written.
 */
#include "SWFBase/SWFSDK/FObj.h"

#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "KMCommon/MacCommon/FileUtil.h"
#include "SWFBase/SWFSDK/SWFTypes.h"
#include "SWFBase/SWFSDK/FWriterSupport.h"
#include "SWFBase/SWFSDK/FSWFStream.h"

FObj::~FObj() = default;
// Objects that override this to return true count as frames; AddFObj reads it once, at insertion,
// to keep m_frameCount.
bool FObj::IsShowFrame() { return false; }

// The base definition writes nothing and reports ID 0 unless overridden.
void FDT::WriteToSWFStream(FSWFStream*) {}
unsigned short FDT::ID() { return 0; }

FFragment::FFragment(const void* data, int size) : m_data(data), m_size(size) {}

// Only the pointer is queued, through WriteLargeData, so the bytes must stay valid until the
// stream is emitted; a size of zero or less writes nothing.
void FFragment::WriteToSWFStream(FSWFStream* out) {
    if (m_size > 0)
        out->WriteLargeData(static_cast<const unsigned char*>(m_data), static_cast<unsigned long>(m_size));
}

thread_local unsigned short FObjCollection::characterID = 0;

FObjCollection::FObjCollection() = default;

// Every owned object is deleted here, so an object must not be added to two collections or deleted
// by its creator.
FObjCollection::~FObjCollection() {
    for (FObj* obj : m_objects)
        delete obj;
}

void FObjCollection::AddFObj(FObj* obj) {
    // Null is ignored and does not count as a frame.
    if (obj == nullptr)
        return;
    m_objects.push_back(obj);
    if (obj->IsShowFrame())
        ++m_frameCount;
}

unsigned short FObjCollection::Increment() {
    // Pre-increment: after a reset the first ID is 1, and past 65535 the unsigned short wraps to
    // 0.
    characterID = static_cast<unsigned short>(characterID + 1);
    return characterID;
}

void FObjCollection::WriteToSWFStream(FSWFStream* out) {
    const size_t n = m_objects.size();
    for (size_t i = 0; i < n; ++i) {
        m_objects[i]->WriteToSWFStream(out);
        // Progress runs from 90 up to below 100 over this loop; e.g. with 3 objects, 0/3, 1/3 and
        // 2/3 of 10 give 90, 93 and 96 after truncation.
        vex::swfsdk::ReportCreateMovieProgress(static_cast<int>(static_cast<double>(i) / static_cast<double>(n) * 10.0 + 90.0));
        // Checked after each write, so a cancel stops only once the current object is complete;
        // callers still add the End tag.
        if (m_pCancel != nullptr && *m_pCancel != 0)
            break;
    }
}

// The End tag is a zero tag word: code 0 and length 0.
void FObjCollection::WriteEndTag(FSWFStream* out) { out->WriteWord(0); }

void FObjCollection::CreateSprite(FSWFStream* out, long, long, unsigned long) {
    WriteToSWFStream(out);
    WriteEndTag(out);
    // Resets the ID counter as a movie does, so definitions after a sprite start again at 1.
    characterID = 0;
}

void FObjCollection::WriteFileHeader(unsigned char* dst, unsigned long length, unsigned char version,
                                     bool compressed) {
    // 'C' marks a zlib body and 'F' a plain one; the length is stored little-endian in bytes 4 to
    // 7.
    dst[0] = compressed ? 'C' : 'F';
    dst[1] = 'W';
    dst[2] = 'S';
    dst[3] = version;
    for (int i = 0; i < 4; ++i)
        dst[4 + i] = static_cast<unsigned char>((length >> (8 * i)) & 0xFF);
}

namespace {

// 8.8 fixed point, fraction byte first; out-of-range rates wrap like the
// integer byte does, and non-numbers write 0.
void WriteFrameRate(FSWFStream* body, float rate) {
    // e.g. 12.5: whole part 12, fraction trunc(0.5 * 256) = 128, giving bytes 0x80 then 0x0C.
    double r = rate;
    if (!std::isfinite(r))
        r = 0;
    const double whole = std::trunc(r);
    const double wholeMod = std::fmod(whole, 256.0);
    const double frac = std::fmod(std::trunc((r - wholeMod) * 256.0), 256.0);
    body->WriteByte(static_cast<unsigned long>(static_cast<long>(frac)) & 0xFF);
    body->WriteByte(static_cast<unsigned long>(static_cast<long>(wholeMod)) & 0xFF);
}

}  // namespace

bool FObjCollection::Assemble(FSWFStream* out, long xmin, long ymin, long xmax, long ymax, float rate,
                              unsigned char version, bool compress) {
    // The header is later copied over the first 8 bytes: the output must be fresh.
    if (out == nullptr || !out->IsEmpty())
        return false;
    // Compression applies only from version 6; a lower version with compress set gets an 'F'
    // header and a plain body.
    const bool doCompress = compress && version >= 6;
    // Placeholder header; Patch overwrites these 8 owned bytes once the length is known.
    for (int i = 0; i < 8; ++i)
        out->WriteByte(0);

    // The body goes to its own stream so its plain length can be measured and the whole body
    // deflated in one piece.
    FSWFStream body;
    FRect(xmin, ymin, xmax, ymax).WriteToSWFStream(&body);
    // The RECT ends in a partial byte; flushing aligns the rate bytes that follow.
    body.FlushBits();
    WriteFrameRate(&body, rate);
    // The frame count is what AddFObj counted, even if a cancel later cuts the tag list short.
    body.WriteWord(m_frameCount);
    WriteToSWFStream(&body);
    WriteEndTag(&body);

    // out only references m_movie through WriteLargeData, so out must be emitted before this
    // collection assembles again or is destroyed.
    m_movie.assign(body.Size(), 0);
    body.WriteToMemory(m_movie.data());
    const unsigned long plainLength = static_cast<unsigned long>(m_movie.size());
    // Reset after the body is written so the next movie's definitions start at ID 1.
    characterID = 0;

    bool ok = true;
    if (doCompress) {
        // The buffer is the larger of zlib's bound and plain + 1% + 12, so compress2 at level 9
        // has room.
        uLongf packedSize = std::max<uLong>(compressBound(plainLength), plainLength + plainLength / 100 + 12);
        std::vector<uint8_t> packed(packedSize);
        if (compress2(packed.data(), &packedSize, m_movie.data(), plainLength, 9) == Z_OK) {
            packed.resize(packedSize);
            m_movie.swap(packed);
        } else {
            // The call then returns false, and the bytes written below are the uncompressed body.
            ok = false;
        }
    }
    out->WriteLargeData(m_movie.data(), static_cast<unsigned long>(m_movie.size()));

    unsigned char header[8];
    // The length is the uncompressed size plus the 8 header bytes, even when the body is
    // compressed.
    WriteFileHeader(header, plainLength + 8, version, doCompress);
    out->Patch(0, header, 8);
    return ok;
}

bool FObjCollection::AssembleToFile(const char* path, long xmin, long ymin, long xmax, long ymax, float rate,
                                    unsigned char version, bool compress) {
    // A null or empty path fails before any assembly.
    if (path == nullptr || *path == '\0')
        return false;
    FSWFStream out;
    if (!Assemble(&out, xmin, ymin, xmax, ymax, rate, version, compress))
        return false;
    // TakeBytes copies the referenced m_movie bytes out, so the file contents no longer depend on
    // the collection.
    const std::vector<uint8_t> bytes = out.TakeBytes();
    return WriteFileAtomic(path, bytes.data(), bytes.size());
}

bool FObjCollection::CreateMovie(FSWFStream* out, const SRECT& frame, float rate, unsigned char version,
                                 bool compress) {
    return Assemble(out, frame.xmin, frame.ymin, frame.xmax, frame.ymax, rate, version, compress);
}

bool FObjCollection::CreateMovie(const char* path, const SRECT& frame, float rate, unsigned char version,
                                 bool compress) {
    return AssembleToFile(path, frame.xmin, frame.ymin, frame.xmax, frame.ymax, rate, version, compress);
}

bool FObjCollection::CreateMovie(const char* path, long width, long height, float rate, unsigned char version,
                                 bool compress) {
    return AssembleToFile(path, 0, 0, width, height, rate, version, compress);
}
