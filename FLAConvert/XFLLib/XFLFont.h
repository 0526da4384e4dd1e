// Fonts of the movie model as "DOMFontItem" entries of DOMDocument.xml: the
// system face and style and the characters to embed. No file of their own.
#pragma once

#include <string>

#include "FLAConvert/XFLLib/XFLLibrary.h"

class XFLFont : public XFLObject {
public:
    explicit XFLFont(kroObj* font) { m_pObj = font; }

    // Fonts with at most this many codes embed the four basic ranges.
    static constexpr size_t kBasicRangesLimit = 114;

    void BuildLibraryObject(kroObj*) override {}
    bool WriteToFile(std::string) override { return true; }
    // The "DOMFontItem" entry in root's "fonts" (made when missing).
    void AddDescription(XFLElement& root, XFLDocument& doc) override;
};
