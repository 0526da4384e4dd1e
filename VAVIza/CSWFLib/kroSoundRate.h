// Sample-rate codes, one byte shared by every sound class of the model and by
// the writers: 0 = 5512 Hz, 1 = 11025, 2 = 22050, 3 = 44100, n >= 4 = n kHz.
#pragma once

#include <cstdint>
#include <optional>

// Hz of a rate code.
inline uint32_t kroSoundRateHz(uint8_t code)
{
    if (code == 0)
        return 5512;
    if (code <= 3)
        return 11025u << (code - 1);
    return code * 1000u;
}

// Rate code of a rate in Hz: the SWF rates (with their usual near values),
// else whole kHz from 4 to 255; nothing for other rates.
inline std::optional<uint8_t> kroSoundRateCode(uint32_t hz)
{
    switch (hz) {
        case 44100: return 3;
        case 5512:
        case 5513: return 0;
        case 11024:
        case 11025: return 1;
        case 22048:
        case 22050: return 2;
        default: break;
    }
    const uint32_t khz = hz / 1000;
    if (khz < 4 || khz > 255)
        return std::nullopt;
    return static_cast<uint8_t>(khz);
}
