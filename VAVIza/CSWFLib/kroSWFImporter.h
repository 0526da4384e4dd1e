// The movie importer: turns a parsed movie into library objects and
// timelines. Its options are process-wide; conversions set and read them
// while they hold the conversion lock (kroDataKeeper.h).
#pragma once

#include <cstdint>

class kroSWFImporter {
public:
    // Tolerance factor of motion-tween detection.
    static uint32_t m_motionAnalyzePrecision;
    // Detection keeps the guide line it fitted on the layer.
    static bool m_genGuidline;
    // Library objects keep generated names ("Symbol 4") instead of tag names.
    static bool m_usingSymbolName;
    // Static texts become sprites of glyph shapes; font glyphs become shapes.
    static bool m_convertStaticTextToShape;
    // Set by the callers from their export options.
    static bool m_convertMorphShapeToShapes;
};
