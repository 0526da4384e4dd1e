// Helpers of the one-resource movies that stand outside the reader class.
#pragma once

#include "SWFBase/SWFSDK/SWFTypes.h"

// True when the matrix is singular (its scale and skew products cancel).
bool isIllegalMatrix(MATRIX& m);

// Glyph sheets of fonts lay out at most this many glyphs a page.
constexpr int kGlyphsPerSheetPage = 400;
