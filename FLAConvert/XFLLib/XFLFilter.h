// Display filters of a placement as XFL filter elements.
#pragma once

#include <vector>

#include "FLAConvert/XFLLib/XFLLibrary.h"

class CSWFFilter;

class XFLFilter : public XFLObject {
public:
    // A filter is never a library item.
    void BuildLibraryObject(kroObj*) override {}
    // Appends "filters" with one element per filter of a written kind;
    // nothing for an empty list.
    void BuildFilter(XFLElement& parent, XFLDocument& doc, const std::vector<CSWFFilter*>& filters) const;

    // A 16.16 angle in radians as whole degrees (nudged 0.005 away from zero,
    // then truncated), and those degrees back in radians.
    static float AngleDegree(long angle);
    static float AngleRound(long angle);
};
