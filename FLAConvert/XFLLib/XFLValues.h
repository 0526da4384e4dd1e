// Number and colour texts of XFL files, the cycle of layer outline colours,
// and the small element builders for colours, matrices, colour transforms
// and frame scripts.
#pragma once

#include <cstdint>
#include <string>

#include "FLAConvert/XFLLib/XFLXml.h"

class kroAction;
class kroColor;
class kroCxform;
class kroMatrix;

// Decimal; "-" and the magnitude for negatives.
std::string GetString(int n);
// Exactly `decimals` digits after the point; a negative value keeps its sign
// even when it rounds to zero (-0.00). A non-finite value is written as 0.
std::string GetString(float x, int decimals);
// "#" and six upper-case hex digits of 0xRRGGBB.
std::string GetColorString(unsigned long rgb);

// Outline colours of layers: 20 colours taken in turn. The turn is per
// thread and starts again with Reset, which every export calls first.
class XFLLayerColor {
public:
    static std::string GetLayerColor();
    static std::string GetLayerColor(int index);
    static void Reset();
};

class XFLSolidColor {
public:
    explicit XFLSolidColor(const kroColor* color) : m_pColor(color) {}
    // "SolidColor" with "color" and, when not opaque, "alpha".
    void BuildColor(XFLElement& parent, XFLDocument& doc) const;
    // value is 0xAABBGGRR; sets `name` and, when not opaque, "alpha".
    static void AppendColorAttribute(XFLElement& element, const std::string& name, unsigned long value);

private:
    const kroColor* m_pColor;
};

class XFLMatrix {
public:
    explicit XFLMatrix(const kroMatrix* matrix) : m_pMatrix(matrix) {}
    // "matrix" > "Matrix" with every term.
    void BuildMatrix(XFLElement& parent, XFLDocument& doc) const;

private:
    const kroMatrix* m_pMatrix;
};

class XFLCxForm {
public:
    explicit XFLCxForm(const kroCxform* cxform) : m_pCxform(cxform) {}
    // "color" > "Color" with every multiplier and offset.
    void BuildMatrix(XFLElement& parent, XFLDocument& doc) const;

private:
    const kroCxform* m_pCxform;
};

class XFLAction {
public:
    XFLAction(const kroAction* action, const kroAction* initAction) : m_pAction(action), m_pInitAction(initAction) {}
    // "Actionscript" > "script" > CDATA of the init action's text and the
    // action's. Longer scripts go into a side file in AS2ROOT that the
    // frame includes; when no side file can be made they stay inline.
    void BuildAction(XFLElement& parent, XFLDocument& doc) const;
    // The whole script text of the two actions.
    std::string ScriptText() const;

    // Longest script kept inline, in bytes.
    static constexpr size_t kMaxInlineScript = 65535;
    // Folder of script side files (the export root, ending in "/"); per thread.
    static std::string& AS2ROOT();

private:
    const kroAction* m_pAction;
    const kroAction* m_pInitAction;
};
