// Texts of the movie model as XFL: a static text becomes a graphic symbol
// item holding one "DOMStaticText"; an edit text becomes a "DOMDynamicText"
// or "DOMInputText" element that the frame writer places directly.
#pragma once

#include <string>

#include "FLAConvert/XFLLib/XFLLibrary.h"

class kroMatrix;

class XFLText : public XFLObject {
public:
    explicit XFLText(kroObj* text) { m_pObj = text; }

    // Appends the text element of m_pObj to parent. `name` is the instance
    // name of an edit text; `matrix` its placement, null for the text's own.
    // A static text uses neither.
    void BuildText(XFLElement& parent, XFLDocument& doc, const std::string& name, const kroMatrix* matrix) const;
    // One "DOMTextRun" per run of the text's lines.
    static void BuildParagraphs(XFLElement& textRuns, XFLDocument& doc, const kroObj* text);
    // timeline > DOMTimeline > layers > DOMLayer > frames > DOMFrame >
    // elements under root; returns "elements".
    XFLElement AddInvariantXMLHeader(XFLElement& root, XFLDocument& doc) const;
    // text with every `from` replaced by `to`, left to right.
    static std::string TransferString(const std::string& text, const std::string& from, const std::string& to);

    // The symbol file of a static text.
    void BuildLibraryObject(kroObj* text) override;
    bool WriteToFile(std::string folder) override;
    // The "Include" entry in "symbols".
    void AddDescription(XFLElement& root, XFLDocument& doc) override;

private:
    // The item name with the kind folder in front when folders are on.
    std::string FolderName() const;
};
