// The tests' one encoder and walker of SWF tag records, written apart from the
// project's reader and writer so that it can check them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vex::test {

using Bytes = std::vector<uint8_t>;

void PutU16(Bytes& out, uint32_t v);
void PutU32(Bytes& out, uint32_t v);

// One tag record: the short header when the body has fewer than 63 bytes and
// the long form is not asked for, else the long header.
void AppendTag(Bytes& out, uint16_t code, const Bytes& body, bool longForm = false);
Bytes TagRecord(uint16_t code, const Bytes& body, bool longForm = false);

// A movie file around `tags` (which bring their own End tag): header, frame
// rectangle bytes as given, rate (8.8), frame count. Compressed movies are
// zlib-packed after the 8-byte header; the length field counts the unpacked file.
Bytes MovieFile(const Bytes& tags, uint8_t version, const Bytes& rect, uint16_t rate88, uint16_t frames,
                bool compressed = false);

// The uncompressed form of an FWS or CWS file (what inflates of a damaged
// stream, up to its declared length; at most 256 MiB); empty for anything else.
Bytes UncompressedMovie(const Bytes& file);

// Offset of the first tag of an uncompressed movie: after the header, the
// frame rectangle, the rate and the frame count (may lie past the end).
size_t FirstTagOffset(const Bytes& movie);

struct TagRef {
    uint16_t code = 0;
    size_t offset = 0;  // of the record header
    size_t body = 0;    // of the body
    size_t length = 0;  // of the body
    size_t End() const { return body + length; }
};

struct TagWalk {
    std::vector<TagRef> tags;  // up to and including the End tag
    size_t end = 0;            // just past the last record walked
    bool ended = false;        // an End tag closed the walk
    bool truncated = false;    // a record ran past the limit
};

// The records from `pos` up to `limit`. A record that runs past the limit ends
// the walk; with `clampLast` it is kept with its body cut at the limit.
TagWalk WalkTags(const uint8_t* data, size_t pos, size_t limit, bool clampLast = false);
inline TagWalk WalkTags(const Bytes& data, size_t pos, bool clampLast = false)
{
    return WalkTags(data.data(), pos, data.size(), clampLast);
}

}  // namespace vex::test
