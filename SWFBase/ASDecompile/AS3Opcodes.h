// ActionScript 3 opcodes by name (kAS3_jump, ...), from the one opcode list.
#pragma once

#include <cstddef>
#include <cstdint>

enum AS3Opcode : uint8_t {
#define AS3_OPCODE(code, name, listing) kAS3_##name = code,
#include "SWFBase/ASDecompile/AS3Opcodes.inc"
#undef AS3_OPCODE
};

// True for the conditional branches (ifnlt ... ifstrictne, without jump).
constexpr bool IsAS3ConditionalBranch(unsigned op) {
    return (op >= kAS3_ifnlt && op <= kAS3_ifnge) || (op >= kAS3_iftrue && op <= kAS3_ifstrictne);
}

// The operand encodings of the block and its code, read from data[0, size)
// at pos. A read stops at the end of the buffer: bytes that are not there
// read as zero and are not consumed.

// Variable-length unsigned: seven bits a byte, at most five bytes, the value
// cut to 32 bits. False when the encoding runs past the end.
inline bool AS3ReadU30(const uint8_t* data, size_t size, size_t& pos, uint32_t& value) {
    value = 0;
    for (int i = 0; i < 5; ++i) {
        if (pos >= size) return false;
        const uint8_t b = data[pos++];
        value |= static_cast<uint32_t>(b & 0x7F) << (7 * i);
        if ((b & 0x80) == 0) break;
    }
    return true;
}

// Signed 24-bit little-endian (branch offsets).
inline int32_t AS3ReadS24(const uint8_t* data, size_t size, size_t& pos) {
    uint32_t v = 0;
    for (int i = 0; i < 3 && pos < size; ++i) v |= static_cast<uint32_t>(data[pos++]) << (8 * i);
    return static_cast<int32_t>(v << 8) >> 8;
}
