// Tables of the SWF ADPCM sound coding, shared by the decoder and the encoder.
#pragma once

inline constexpr int kAdpcmStepCount = 89;

// IMA ADPCM step sizes, indexed by the step index 0..88.
inline constexpr int stepsizeTable[kAdpcmStepCount] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,
    25,    28,    31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,
    88,    97,    107,   118,   130,   143,   157,   173,   190,   209,   230,   253,   279,
    307,   337,   371,   408,   449,   494,   544,   598,   658,   724,   796,   876,   963,
    1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,  2272,  2499,  2749,  3024,  3327,
    3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,  9493,  10442, 11487,
    12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};

namespace adpcm_detail {
inline constexpr int kIndex2[] = {-1, 2};
inline constexpr int kIndex3[] = {-1, -1, 2, 4};
inline constexpr int kIndex4[] = {-1, -1, -1, -1, 2, 4, 6, 8};
inline constexpr int kIndex5[] = {-1, -1, -1, -1, -1, -1, -1, -1, 1, 2, 4, 6, 8, 10, 13, 16};
}  // namespace adpcm_detail

// Step-index adjustments by code size (index 0 for 2-bit codes .. 3 for 5-bit),
// indexed by the code without its sign bit.
inline constexpr const int* indexTables[4] = {adpcm_detail::kIndex2, adpcm_detail::kIndex3,
                                              adpcm_detail::kIndex4, adpcm_detail::kIndex5};
