// One tag record's place in a byte run, read with every bound checked.
#pragma once

#include <cstdint>

struct SWFRecordSpan {
    uint16_t code = 0;
    uint32_t offset = 0;  // of the header
    uint32_t body = 0;    // of the body
    uint32_t end = 0;     // just past the body

    uint32_t BodyLength() const { return end - body; }
};

// The record at `pos`; false when its header or body does not end by `limit`.
inline bool ReadRecordSpan(const uint8_t* data, uint32_t limit, uint32_t pos, SWFRecordSpan& out)
{
    if (!data || pos > limit || limit - pos < 2)
        return false;
    const uint16_t word = static_cast<uint16_t>(data[pos] | (data[pos + 1] << 8));
    uint64_t body = pos + 2ull;
    uint64_t length = word & 0x3F;
    if (length == 0x3F) {
        if (limit - pos < 6)
            return false;
        length = data[pos + 2] | (data[pos + 3] << 8) | (data[pos + 4] << 16) |
                 (static_cast<uint64_t>(data[pos + 5]) << 24);
        body = pos + 6ull;
    }
    if (body + length > limit)
        return false;
    out.code = word >> 6;
    out.offset = pos;
    out.body = static_cast<uint32_t>(body);
    out.end = static_cast<uint32_t>(body + length);
    return true;
}
