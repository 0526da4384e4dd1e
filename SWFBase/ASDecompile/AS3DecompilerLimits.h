// Bounds on what a method body from a movie can make the decompiler build.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "SWFBase/ASDecompile/OperandLimits.h"

class CSWFOperand;

// Local registers per method (the count comes from the file).
inline constexpr uint32_t kAS3MaxRegisters = 65536;
// Copies of deeper or longer operands keep their text only (cut to the limit).
inline constexpr uint32_t kAS3MaxCloneDepth = 64;
inline constexpr size_t kAS3MaxCloneText = 4096;
// Operands on the stack are bounded by OperandLimits.h: deeper trees are
// flattened, longer texts cut, and a body stops decoding at the block limit.
// Statements of one body beyond which it is printed without structuring.
inline constexpr size_t kAS3MaxStructuredStatements = 20000;
inline constexpr uint32_t kAS3MaxSwitchCases = 4096;
// Exception table entries beyond which a body prints without try blocks.
inline constexpr size_t kAS3MaxTryEntries = 1024;
// Nested classes and functions printed inside one another.
inline constexpr size_t kAS3MaxPrintDepth = 32;

// A copy of op that stays small whatever op holds.
CSWFOperand* AS3CloneBounded(const CSWFOperand* op);

// Node helpers shared by the opcode handlers.
CSWFOperand* AS3NewNode(const std::string& text, uint8_t valueType, uint16_t kind);
// An operator node over its children (child1 right or only operand, child2 left).
CSWFOperand* AS3ExpNode(uint8_t op, CSWFOperand* child1, CSWFOperand* child2, const std::string& text);
