// Plain SWF value records shared by the reader, the writer and the converters.
#pragma once

#include <cstdint>

// Rectangle in twips (20 twips = 1 pixel).
struct SRECT {
    int32_t xmin = 0;
    int32_t xmax = 0;
    int32_t ymin = 0;
    int32_t ymax = 0;
};

// Scale and rotate terms are 16.16 fixed point, translations are twips.
// A new matrix is the identity.
struct MATRIX {
    int32_t scaleX = 0x10000;
    int32_t rotateSkew0 = 0;
    int32_t rotateSkew1 = 0;
    int32_t scaleY = 0x10000;
    int32_t translateX = 0;
    int32_t translateY = 0;
};

// Colour transform; multipliers are 8.8 fixed point. A new one is the identity.
struct CXFORM {
    int16_t alphaMult = 256;
    int16_t alphaAdd = 0;
    int16_t redMult = 256;
    int16_t redAdd = 0;
    int16_t greenMult = 256;
    int16_t greenAdd = 0;
    int16_t blueMult = 256;
    int16_t blueAdd = 0;
};
