// Bounds on the operand trees a decompiler builds from movie bytes, shared by
// both decompilers.
#pragma once

#include <cstddef>
#include <cstdint>

// Operand trees deeper than this, or with a longer text, are cut down when
// pushed: the tree is dropped (and an over-long text replaced or cut).
inline constexpr uint32_t kMaxOperandDepth = 500;
inline constexpr size_t kMaxOperandText = 64 * 1024;
// Text one action block or method body may build before the rest is cut.
inline constexpr size_t kMaxBlockText = 32u * 1024 * 1024;
// Stands for an expression that was cut.
inline constexpr char kTooLargeMarker[] = "/* expression too large */";
