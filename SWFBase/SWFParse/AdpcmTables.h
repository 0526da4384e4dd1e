// Tables of the SWF ADPCM sound coding, shared by the decoder and the encoder.
#pragma once

inline constexpr int kAdpcmStepCount = 89;

// IMA ADPCM step sizes, indexed by the step index 0..88.
extern const int stepsizeTable[kAdpcmStepCount];

// Step-index adjustments by code size (index 0 for 2-bit codes .. 3 for 5-bit),
// indexed by the code without its sign bit. Rows are padded with zeros.
extern const int* const indexTables[4];
