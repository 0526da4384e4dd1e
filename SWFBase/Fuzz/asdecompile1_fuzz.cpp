// An ActionScript 1/2 action block through the action segment: source text,
// P-code and raw listing, plain and coloured as HTML.
#include <cstring>
#include <vector>

#include "SWFBase/ASDecompile/HTMLTag.h"
#include "SWFBase/ASDecompile/SWFActionSegment.h"
#include "SWFBase/Fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using vex::fuzz::kAction1HeaderSize;
    if (size < kAction1HeaderSize) return 0;
    const unsigned long version = data[0];
    const unsigned char kind = static_cast<unsigned char>(1 + data[1] % 4);
    const unsigned char aux = data[2];
    const uint8_t style = data[3];
    // The four flag bytes are little-endian, so 01 00 00 80 gives 0x80000001.
    const unsigned long flags = static_cast<unsigned long>(data[4]) | (static_cast<unsigned long>(data[5]) << 8) |
                                (static_cast<unsigned long>(data[6]) << 16) |
                                (static_cast<unsigned long>(data[7]) << 24);
    // An exact-size copy, so a read past the block is caught by the sanitizer.
    std::vector<unsigned char> block(data + kAction1HeaderSize, data + size);
    // An empty block is passed as nullptr rather than the empty vector's data pointer.
    const unsigned char* bytes = block.empty() ? nullptr : block.data();

    for (bool html : {false, true}) {
        CHTMLScope scope(html);
        CSWFActionSegment segment(bytes, block.size(), version, kind, flags, nullptr, 0, aux, 1);
        // Kinds 3 and 4 also get a sprite segment with id aux + 1. This is computed in int before
        // the cast, so aux 255 gives 256.
        if (kind == 3 || kind == 4) segment.SetSpriteSeg(static_cast<unsigned short>(aux + 1), 0);
        const char* text = segment.GetCodeString((style & 1) != 0, (style >> 1) & 1, (style >> 2) & 0x0F);
        // A null text traps so the fuzzer records a crash. strlen into a volatile forces the whole
        // string to be read, so a missing terminator shows up under the sanitizer.
        if (!text) __builtin_trap();
        volatile size_t sink = std::strlen(text);
        text = segment.GetPCode();
        if (!text) __builtin_trap();
        sink = std::strlen(text);
        text = segment.GetRawData();
        if (!text) __builtin_trap();
        sink = std::strlen(text);
        (void)sink;
        (void)segment.GetAS20ClassName();
    }
    return 0;
}
