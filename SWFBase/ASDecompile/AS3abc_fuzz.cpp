// libFuzzer target for the ActionScript 3 decompiler. The first input byte
// chooses the block layout (odd: DoABC2 with flags and name), the rest is the
// block. Build, for example:
//   clang++-14 -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -I. \
//     SWFBase/ASDecompile/AS3abc_fuzz.cpp <libasdecompile, libswfparse, libkmcommon built with clang> -lz
#include <cstddef>
#include <cstdint>

#include "SWFBase/ASDecompile/AS3DecompileAll.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    AS3DecompileAll(data + 1, size - 1, (data[0] & 1) ? 82 : 72);
    return 0;
}
