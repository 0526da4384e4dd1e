/*
 * Keeps the process-wide count of images refused for the decode budget, inflates one zlib stream
 * into a list of output spans, and copies a byte vector into a new[] buffer for the caller.
 * InflateParts gives zlib its input in slices that fit zlib's 32-bit counters. It moves to the
 * next span only once the current one is full. With StreamEnd it then tries to inflate into a
 * one-byte probe, to confirm that the stream ends with no further output.
 */
#include "SWFBase/SWFParse/SWFBitmapBytes.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>

#include "KMCommon/MacCommon/FileUtil.h"

namespace swfbitmap {

std::atomic<uint64_t>& RefusedImages()
{
    // A function-local static is initialised on first use, and every caller in the process shares
    // it.
    static std::atomic<uint64_t> refused{0};
    return refused;
}

bool InflateParts(const uint8_t* data, size_t size, std::span<const std::span<uint8_t>> parts,
                  InflateEnd end)
{
    // A null pointer with zero size is accepted and inflates nothing; only null with a nonzero
    // size is refused.
    if (!data && size)
        return false;
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK)
        return false;
    zs.next_in = const_cast<Bytef*>(data);
    size_t inLeft = size;
    bool ended = false, ok = true;
    for (std::span<uint8_t> part : parts) {
        size_t outDone = 0;
        while (outDone < part.size() && !ended) {
            // zlib counts in 32-bit units; feed large buffers in pieces.
            if (zs.avail_in == 0) {
                if (inLeft == 0)
                    break;
                // avail_in is a 32-bit uInt, so input larger than UINT_MAX is handed over in
                // slices; inLeft counts the bytes not yet given to zlib.
                zs.avail_in = uInt(std::min<size_t>(inLeft, UINT_MAX));
                inLeft -= zs.avail_in;
            }
            zs.next_out = part.data() + outDone;
            zs.avail_out = uInt(std::min<size_t>(part.size() - outDone, UINT_MAX));
            const uInt before = zs.avail_out;
            const int rc = inflate(&zs, Z_NO_FLUSH);
            // The bytes written by this call are before minus what is left; for example, 100
            // offered with 40 left means 60 written.
            outDone += before - zs.avail_out;
            if (rc == Z_STREAM_END)
                ended = true;
            else if (rc == Z_BUF_ERROR && zs.avail_in == 0 && inLeft == 0)
                break;  // input used up before the stream's end
            else if (rc != Z_OK) {
                ok = false;
                break;
            }
        }
        // Stops walking the parts on an error, at the stream's end, or once all input is consumed;
        // the parts not reached keep their contents.
        if (!ok || ended || (zs.avail_in == 0 && inLeft == 0))
            break;
    }
    if (ok && !ended && end == InflateEnd::StreamEnd) {
        // The parts are full: the stream may still end without more output.
        uint8_t probe;
        zs.next_out = &probe;
        zs.avail_out = 1;
        if (zs.avail_in == 0 && inLeft > 0) {
            zs.avail_in = uInt(std::min<size_t>(inLeft, UINT_MAX));
            inLeft -= zs.avail_in;
        }
        // Success needs zlib to report the end while leaving the probe byte unwritten, so a stream
        // holding more data than the parts fails here.
        ended = inflate(&zs, Z_NO_FLUSH) == Z_STREAM_END && zs.avail_out == 1;
        ok = ended;
    }
    // Releases zlib's state on every path once inflateInit has succeeded.
    inflateEnd(&zs);
    return ok;
}

}  // namespace swfbitmap

namespace swfbitmap {

void HandBack(const std::vector<uint8_t>& bytes, unsigned char** out, unsigned long* outSize)
{
    // The buffer is released to the caller, who must delete[] it; an empty vector still yields a
    // zero-length new[] allocation.
    auto buffer = std::make_unique<unsigned char[]>(bytes.size());
    if (!bytes.empty())
        std::memcpy(buffer.get(), bytes.data(), bytes.size());
    *out = buffer.release();
    *outSize = bytes.size();
}

}  // namespace swfbitmap
