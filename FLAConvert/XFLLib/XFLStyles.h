// Fill and stroke elements of XFL shapes.
#pragma once

#include "FLAConvert/XFLLib/XFLXml.h"

class kroFillStyle;
class kroLineStyle;

class XFLFillStyle {
public:
    explicit XFLFillStyle(const kroFillStyle* fill) : m_pFill(fill) {}
    // "FillStyle" with "index", holding the fill.
    void BuildAppend(XFLElement& parent, XFLDocument& doc, int index) const;
    // The fill's own element: "SolidColor", "LinearGradient",
    // "RadialGradient" or "BitmapFill"; nothing for other types.
    void BuildAppend(XFLElement& parent, XFLDocument& doc) const;

private:
    void BuildGradient(XFLElement& parent, XFLDocument& doc, bool linear) const;
    void BuildBitmap(XFLElement& parent, XFLDocument& doc) const;

    const kroFillStyle* m_pFill;
};

class XFLLineStyle {
public:
    explicit XFLLineStyle(const kroLineStyle* line) : m_pLine(line) {}
    // "strokes" > "StrokeStyle" (index) > "SolidStroke" > "fill".
    void BuildAppend(XFLElement& parent, XFLDocument& doc, int index) const;

private:
    const kroLineStyle* m_pLine;
};
