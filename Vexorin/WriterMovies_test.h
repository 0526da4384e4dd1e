// Pieces of movies made with the project's writer for the command tests.
#pragma once

#include <initializer_list>

#include "SWFBase/SWFSDK/FDTFonts.h"
#include "SWFBase/SWFSDK/FDTShapes.h"
#include "SWFBase/SWFSDK/SWFTypes.h"

namespace vex::test {

// A font whose glyphs, one per code, are 800 × 900 boxes on the baseline.
inline FDTDefineFont2* BoxFont(std::initializer_list<unsigned short> codes)
{
    auto* font = new FDTDefineFont2("BoxSans", 3, 0, 0, 900, 200, 0, 1);
    for (unsigned short code : codes) {
        auto* glyph = new FShape();
        glyph->AddShapeRec(new FShapeRecChange(0, 0, 1, 0, 1, 0, -900, 0, 1, 0, nullptr, nullptr));
        glyph->AddShapeRec(new FShapeRecEdgeStraight(800, 0));
        glyph->AddShapeRec(new FShapeRecEdgeStraight(0, 900));
        glyph->AddShapeRec(new FShapeRecEdgeStraight(-800, 0));
        glyph->AddShapeRec(new FShapeRecEdgeStraight(0, -900));
        glyph->AddShapeRec(new FShapeRecEnd());
        font->AddShapeGlyph(glyph, code, 1000, new FRect(0, -900, 800, 0));
    }
    return font;
}

}  // namespace vex::test
