// A morph shape as the "MorphShape" element of a shape tween's frame: one
// "MorphSegment" per contour, one "MorphCurves" per pair of edges. The
// keyframes' own shapes come from the shared shape-tween normalisation
// (FLAMorphStartState, FLAMorphEndState).
#pragma once

#include <string>

#include "FLAConvert/XFLLib/XFLLibrary.h"

class kroMorphShape;

class XFLMorphShape : public XFLObject {
public:
    explicit XFLMorphShape(const kroMorphShape* morph) : m_pMorph(morph) {}
    void BuildLibraryObject(kroObj*) override {}
    void BuildMorphShape(XFLElement& parent, XFLDocument& doc) const;
    // "#X, #Y": upper-case hex of each 32-bit value, with a "." before the
    // last two digits when there are three or more.
    static std::string GetPointMorphString(unsigned long x, unsigned long y);

private:
    const kroMorphShape* m_pMorph;
};
