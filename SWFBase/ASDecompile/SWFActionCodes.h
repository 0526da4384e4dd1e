// ActionScript 1/2 action codes by name (kActionPush, kActionIf, ...).
#pragma once

#include <cstdint>

enum SWFActionCode : uint8_t {
#define SWF_ACTION(code, name, pcode) kAction##name = code,
#include "SWFBase/ASDecompile/SWFActionList.inc"
#undef SWF_ACTION
};

// Codes from 0x80 up carry a 16-bit body length.
inline constexpr uint8_t kActionHasLength = 0x80;
