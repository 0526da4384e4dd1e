/*
 * Builds SWF bytes for tests and reads them back. Numbers are written little-endian, tags get a
 * short or long record header, and movies get their header, with the body zlib-packed for CWS.
 * UncompressedMovie undoes that packing, and WalkTags cuts a byte range into tag records, noting
 * whether an End tag closed it or a record overran.
 */
#include "Platform/testsupport/SwfBytes.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace vex::test {

void PutU16(Bytes& out, uint32_t v)
{
    out.push_back(static_cast<uint8_t>(v & 0xFF));
    out.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
}

void PutU32(Bytes& out, uint32_t v)
{
    PutU16(out, v & 0xFFFF);
    PutU16(out, v >> 16);
}

void AppendTag(Bytes& out, uint16_t code, const Bytes& body, bool longForm)
{
    const uint32_t head = static_cast<uint32_t>(code) << 6;
    // The short header holds the length in six bits and 0x3F marks the long form, so 62 bytes is
    // the most a short header carries; 63 takes the long one.
    if (!longForm && body.size() < 0x3F) {
        PutU16(out, head | static_cast<uint32_t>(body.size()));
    } else {
        PutU16(out, head | 0x3F);
        PutU32(out, static_cast<uint32_t>(body.size()));
    }
    out.insert(out.end(), body.begin(), body.end());
}

Bytes TagRecord(uint16_t code, const Bytes& body, bool longForm)
{
    Bytes out;
    AppendTag(out, code, body, longForm);
    return out;
}

Bytes MovieFile(const Bytes& tags, uint8_t version, const Bytes& rect, uint16_t rate88, uint16_t frames,
                bool compressed)
{
    Bytes body = rect;
    PutU16(body, rate88);
    PutU16(body, frames);
    body.insert(body.end(), tags.begin(), tags.end());
    Bytes out = {static_cast<uint8_t>(compressed ? 'C' : 'F'), 'W', 'S', version};
    // In both forms the length counts the 8-byte header plus the unpacked body.
    PutU32(out, static_cast<uint32_t>(body.size() + 8));
    if (!compressed) {
        out.insert(out.end(), body.begin(), body.end());
        return out;
    }
    uLongf len = compressBound(static_cast<uLong>(body.size()));
    Bytes packed(len);
    // Packs at level 9 into a buffer of compressBound size; len comes back as the packed size.
    compress2(packed.data(), &len, body.data(), static_cast<uLong>(body.size()), 9);
    packed.resize(len);
    out.insert(out.end(), packed.begin(), packed.end());
    return out;
}

Bytes UncompressedMovie(const Bytes& file)
{
    if (file.size() < 8 || file[1] != 'W' || file[2] != 'S')
        return {};
    if (file[0] == 'F')
        return file;
    if (file[0] != 'C')
        return {};
    const uint32_t declared = file[4] | file[5] << 8 | file[6] << 16 | static_cast<uint32_t>(file[7]) << 24;
    // The declared size sets the output buffer, so it is bounded before anything is allocated.
    if (declared < 8 || declared > (256u << 20))
        return {};
    Bytes data(declared);
    std::memcpy(data.data(), file.data(), 8);
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return {};
    z.next_in = const_cast<Bytef*>(file.data() + 8);
    z.avail_in = static_cast<uInt>(file.size() - 8);
    z.next_out = data.data() + 8;
    z.avail_out = declared - 8;
    inflate(&z, Z_FINISH);  // a damaged stream still gives what inflated
    // Only what inflated is kept after the copied header.
    data.resize(8 + z.total_out);
    inflateEnd(&z);
    return data;
}

size_t FirstTagOffset(const Bytes& movie)
{
    if (movie.size() < 9)
        return movie.size();
    const size_t bits = movie[8] >> 3;
    // The top five bits of byte 8 give the rectangle's field width n. With n = 15, (5 + 60 + 7) /
    // 8 = 9 bytes, so tags start at 8 + 9 + 4 = 21.
    return 8 + (5 + 4 * bits + 7) / 8 + 4;
}

TagWalk WalkTags(const uint8_t* d, size_t pos, size_t limit, bool clampLast)
{
    TagWalk walk;
    walk.end = pos;
    // Stops at the limit, on an End tag, or on the first record that overruns; `end` tracks the
    // byte after the last record kept.
    while (pos < limit && limit - pos >= 2) {
        const uint16_t head = static_cast<uint16_t>(d[pos] | d[pos + 1] << 8);
        TagRef tag;
        tag.code = static_cast<uint16_t>(head >> 6);
        tag.offset = pos;
        tag.body = pos + 2;
        tag.length = head & 0x3F;
        if (tag.length == 0x3F) {
            if (limit - pos < 6) {
                walk.truncated = true;
                break;
            }
            tag.length = d[pos + 2] | d[pos + 3] << 8 | d[pos + 4] << 16 | static_cast<size_t>(d[pos + 5]) << 24;
            tag.body = pos + 6;
        }
        // Written as a subtraction so that a large length cannot overflow. With clampLast the
        // overrunning record is kept, cut at the limit, and the walk stops after it.
        if (tag.length > limit - tag.body) {
            walk.truncated = true;
            if (!clampLast)
                break;
            tag.length = limit - tag.body;
        }
        walk.tags.push_back(tag);
        pos = walk.end = tag.End();
        if (tag.code == 0) {
            walk.ended = true;
            break;
        }
        if (walk.truncated)
            break;
    }
    if (!walk.ended && !walk.truncated && pos < limit)
        walk.truncated = true;  // a lone byte where a header should be
    return walk;
}

}  // namespace vex::test
