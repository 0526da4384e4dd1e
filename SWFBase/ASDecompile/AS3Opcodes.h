// ActionScript 3 opcodes by name (kAS3_jump, ...), from the one opcode list.
#pragma once

#include <algorithm>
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

// Where the instruction at pos ends: its operands as the listing reads them.
// Past the end of the buffer the result is size.
inline size_t AS3InstructionEnd(const uint8_t* code, size_t size, size_t pos) {
    if (pos >= size) return size;
    const uint8_t op = code[pos++];
    uint32_t v = 0;
    auto u30 = [&](int n) {
        for (int i = 0; i < n; ++i) AS3ReadU30(code, size, pos, v);
    };
    switch (op) {
    case kAS3_getsuper: case kAS3_setsuper: case kAS3_dxns: case kAS3_kill: case kAS3_OP_0x22:
    case kAS3_pushshort: case kAS3_pushstring: case kAS3_pushint: case kAS3_pushuint: case kAS3_pushdouble:
    case kAS3_pushnamespace: case kAS3_newfunction: case kAS3_call: case kAS3_construct:
    case kAS3_constructsuper: case kAS3_applytype: case kAS3_newobject: case kAS3_newarray:
    case kAS3_newclass: case kAS3_getdescendants: case kAS3_newcatch: case kAS3_findpropstrict:
    case kAS3_findproperty: case kAS3_finddef: case kAS3_getlex: case kAS3_setproperty: case kAS3_getlocal:
    case kAS3_setlocal: case kAS3_getouterscope: case kAS3_getproperty: case kAS3_initproperty:
    case kAS3_deleteproperty: case kAS3_getslot: case kAS3_setslot: case kAS3_getglobalslot:
    case kAS3_setglobalslot: case kAS3_coerce: case kAS3_astype: case kAS3_istype: case kAS3_inclocal:
    case kAS3_declocal: case kAS3_inclocal_i: case kAS3_declocal_i: case kAS3_debugline:
    case kAS3_debugfile: case kAS3_bkptline: case kAS3_abs_jump:
        u30(1);
        break;
    case kAS3_callmethod: case kAS3_callstatic: case kAS3_callsuper: case kAS3_callproperty:
    case kAS3_constructprop: case kAS3_callproplex: case kAS3_callsupervoid: case kAS3_callpropvoid:
    case kAS3_hasnext2:
        u30(2);
        break;
    case kAS3_pushbyte: case kAS3_getscopeobject:
        ++pos;
        break;
    case kAS3_debug:
        ++pos;
        u30(1);
        ++pos;
        u30(1);
        break;
    case kAS3_lookupswitch:
        pos += 3;
        u30(1);
        // The case count comes from the file: never step past the end.
        pos = v >= (size - std::min(pos, size)) / 3 ? size : pos + (size_t(v) + 1) * 3;
        break;
    default:
        if (IsAS3ConditionalBranch(op) || op == kAS3_jump) pos += 3;
        break;
    }
    return std::min(pos, size);
}
