// Decompiles everything one ActionScript 3 block holds, in every view: the
// driver of the fuzz target, the seed replay and the benchmark.
#pragma once

#include <cstddef>
#include <cstdint>

// Reads the block (tag 72 or 82 layout) and prints every class as source,
// P-code and raw listing, plain and as HTML, every script, and the whole-block
// listings. Answers the number of characters produced.
size_t AS3DecompileAll(const uint8_t* data, size_t size, unsigned char tagCode);
