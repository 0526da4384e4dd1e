/*
 * Writes the movie model's texts as XFL. BuildText picks the element by text type and sets the
 * box, and for edit texts it also sets the instance name, variable, matrix and flags.
 * BuildParagraphs then adds one run per text block, holding its characters and attributes. For a
 * static text, BuildLibraryObject wraps that element in a graphic symbol document with one fixed
 * layer and frame and keeps the serialized text in m_content. WriteToFile then writes that into
 * the text kind folder, and AddDescription references it with an include entry, so
 * BuildLibraryObject must run first.
 */
#include "FLAConvert/XFLLib/XFLText.h"

#include "FLAConvert/XFLLib/XFLValues.h"
#include "KMCommon/common/UTF8.h"
#include "VAVIza/CSWFLib/kroText.h"

namespace {

std::string Pixels(long long twips)
{
    // Twips to pixels with 2 decimals: 200 twips give "10.00".
    return GetString(static_cast<float>(twips / 20.0), 2);
}

// left, width and height of a text box; top only for a static text.
void SetBox(XFLElement& e, const kroText& text, bool withTop)
{
    // Width and height come from the rect's own Width and Height, and the tests show reversed
    // corners still give a positive size. Bounds 200,100,2200,500 give left 10.00, top 5.00, width
    // 100.00 and height 20.00.
    kroRect r = text.m_bounds;
    const int width = r.Width();
    const int height = r.Height();
    e->setAttribute("left", Pixels(r.left));
    if (withTop)
        e->setAttribute("top", Pixels(r.top));
    e->setAttribute("width", Pixels(width));
    e->setAttribute("height", Pixels(height));
}

std::string Utf8(const std::wstring& text)
{
    return CUTF8::WSTR2UTF(text);
}

const char* AlignmentName(uint32_t code)
{
    static const char* const kNames[] = {"left", "center", "right"};
    // Codes past 2 still write the attribute, with an empty value.
    return code < 3 ? kNames[code] : "";
}

const char* LineType(const kroDynaTextInfo& info)
{
    // Null leaves lineType out, so word wrap alone on a single-line field changes nothing.
    if (!info.IsMultiline())
        return nullptr;
    return info.HasWordWarp() ? "multiline" : "multiline no wrap";
}

void SetRunAttributes(XFLElement& attrs, const CParagraph& para, const CTextBlock& run)
{
    attrs->setAttribute("aliasText", "false");
    attrs->setAttribute("autoKern", "false");
    attrs->setAttribute("alignment", AlignmentName(para.m_nAlignType));
    // Letter spacing, indent and line spacing are written as stored; only the margins and the size
    // are converted from twips.
    attrs->setAttribute("letterSpacing", GetString(run.m_nCharSpacing));
    attrs->setAttribute("rightMargin", Pixels(para.m_nMarginRight));
    attrs->setAttribute("leftMargin", Pixels(para.m_nMarginLeft));
    attrs->setAttribute("indent", GetString(para.m_nIndent));
    attrs->setAttribute("lineSpacing", GetString(para.m_nLineSpacing));
    // Size in whole pixels: 240 twips give "12" and 180 give "9".
    attrs->setAttribute("size", GetString(static_cast<float>(run.m_nFontSize / 20.0), 0));
    if (run.m_eCharLocate == CTextFormat::locSubscript)
        attrs->setAttribute("characterPosition", "subscript");
    else if (run.m_eCharLocate == CTextFormat::locSuperscript)
        attrs->setAttribute("characterPosition", "superscript");
    std::string face = Utf8(run.m_strFontFace);
    // Bold and italic become suffixes of the face name, in that order, as in "Verdana Bold
    // Italic".
    if (run.m_bBold)
        face += " Bold";
    if (run.m_bItalic)
        face += " Italic";
    XFLSetMovieText(attrs, "face", face);
    const uint32_t c = run.m_clrFont;
    // The model's color keeps red in the low byte, and swapping the outer bytes gives RRGGBB:
    // 0x0000FF becomes #FF0000 and 0x123456 becomes #563412.
    attrs->setAttribute("fillColor", GetColorString(((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF)));
    if (!run.m_strLink.empty()) {
        XFLSetMovieText(attrs, "url", Utf8(run.m_strLink));
        // A target is only written alongside a link; a target without a link is dropped.
        if (!run.m_strTarget.empty())
            XFLSetMovieText(attrs, "target", Utf8(run.m_strTarget));
    }
}

}  // namespace

void XFLText::BuildText(XFLElement& parent, XFLDocument& doc, const std::string& name, const kroMatrix* matrix) const
{
    const auto* text = dynamic_cast<const kroText*>(m_pObj);
    // Any other object type appends nothing.
    if (!text)
        return;
    XFLElement element;
    // A static text gets no name, variable or matrix, and its box includes top.
    if (text->m_textType == gtextStatic) {
        element = XFLAppend(parent, doc, "DOMStaticText");
        element->setAttribute("isSelectable", "false");
        SetBox(element, *text, true);
    } else {
        const kroDynaTextInfo& info = text->m_dynaInfo;
        // Read-only edit texts become dynamic texts; all others become input fields.
        element = XFLAppend(parent, doc, info.IsReadOnly() ? "DOMDynamicText" : "DOMInputText");
        if (!name.empty())
            XFLSetMovieText(element, "name", name);
        SetBox(element, *text, false);
        if (!info.m_strVariableName.empty())
            XFLSetMovieText(element, "variableName", Utf8(info.m_strVariableName));
        // A placement matrix passed by the caller replaces the text's own.
        XFLMatrix(matrix ? matrix : &text->m_textMatrix).BuildMatrix(element, doc);
        if (info.IsHTML())
            element->setAttribute("renderAsHTML", "true");
        if (const char* lineType = LineType(info))
            element->setAttribute("lineType", lineType);
        if (!info.CanSelect())
            element->setAttribute("isSelectable", "false");
        if (info.HasBorder())
            element->setAttribute("border", "true");
        element->setAttribute("selected", "true");
    }
    // textRuns is appended even when there are no lines, which gives an empty element.
    XFLElement runs = XFLAppend(element, doc, "textRuns");
    BuildParagraphs(runs, doc, text);
}

void XFLText::BuildParagraphs(XFLElement& textRuns, XFLDocument& doc, const kroObj* obj)
{
    const auto* text = dynamic_cast<const kroText*>(obj);
    if (!text)
        return;
    const auto& lines = text->m_lines;
    for (size_t i = 0; i < lines.size(); ++i) {
        const CParagraph* para = lines[i].get();
        // Null lines are skipped; a null next line also means no break.
        if (!para)
            continue;
        // The model marks each paragraph's first line: a line ends in a
        // break when the next one starts a paragraph.
        const bool breaks = i + 1 < lines.size() && lines[i + 1] && lines[i + 1]->m_bParaHead;
        for (auto it = para->m_TextBlockList.begin(); it != para->m_TextBlockList.end(); ++it) {
            if (!*it)
                continue;
            // Copied because a break may be appended to it.
            std::wstring characters = (*it)->m_strText;
            // Only the line's last run gets the break, so the text's last line and any line
            // followed by a wrapped continuation get none.
            if (breaks && std::next(it) == para->m_TextBlockList.end())
                characters += L'\r';
            // Characters XML cannot carry are dropped; the run and the rest
            // of its text (tabs too) stay.
            XFLElement run = XFLAppend(textRuns, doc, "DOMTextRun");
            XFLElement chars = XFLAppend(run, doc, "characters");
            XFLAppendMovieText(chars, doc, Utf8(characters));
            XFLElement textAttrs = XFLAppend(run, doc, "textAttrs");
            XFLElement attrs = XFLAppend(textAttrs, doc, "DOMTextAttrs");
            SetRunAttributes(attrs, *para, **it);
        }
    }
}

XFLElement XFLText::AddInvariantXMLHeader(XFLElement& root, XFLDocument& doc) const
{
    XFLElement timeline = XFLAppend(root, doc, "timeline");
    XFLElement domTimeline = XFLAppend(timeline, doc, "DOMTimeline");
    domTimeline->setAttribute("name", m_itemName);
    XFLElement layers = XFLAppend(domTimeline, doc, "layers");
    XFLElement layer = XFLAppend(layers, doc, "DOMLayer");
    layer->setAttribute("color", XFLLayerColor::GetLayerColor(0));
    layer->setAttribute("name", "Layer 1");
    layer->setAttribute("current", "true");
    layer->setAttribute("isSelected", "true");
    XFLElement frames = XFLAppend(layer, doc, "frames");
    XFLElement frame = XFLAppend(frames, doc, "DOMFrame");
    // These frame values are constants, the same for every text symbol.
    frame->setAttribute("index", "0");
    frame->setAttribute("motionTweenScale", "false");
    frame->setAttribute("keyMode", "8192");
    return XFLAppend(frame, doc, "elements");
}

void XFLText::BuildLibraryObject(kroObj* text)
{
    // m_pObj is replaced by text, so an item constructed with null still builds.
    m_pObj = text;
    m_itemName = GetObjTypeIDName(text);
    XFLDocument doc = XFLNewDocument();
    XFLElement root = doc->createElement("DOMSymbolItem");
    doc->appendChild(root);
    XFLSetNamespaces(root);
    // name carries the kind folder when folders are on ("Text/text 4"), while the href and the
    // timeline name use the bare item name ("text 4").
    root->setAttribute("name", FolderName());
    root->setAttribute("sourceLibraryItemHRef", m_itemName);
    root->setAttribute("symbolType", "graphic");
    XFLElement elements = AddInvariantXMLHeader(root, doc);
    BuildText(elements, doc, std::string(), nullptr);
    // The whole symbol is serialized now and kept in m_content for writing.
    m_content = XFLSerialize(root);
}

bool XFLText::WriteToFile(std::string)
{
    // The folder argument is ignored and the destination comes from the library folders; false
    // comes back when the folder cannot be made.
    return WriteToKindFolder(XFLLibrary::folders().TEXT_FOLDER);
}

void XFLText::AddDescription(XFLElement& root, XFLDocument& doc)
{
    // The href is the folder-prefixed name with ".xml", the same relative path the symbol file is
    // written to.
    AddInclude(root, doc, FolderName() + ".xml");
}

std::string XFLText::FolderName() const
{
    return KindFolderName(XFLLibrary::folders().TEXT_FOLDER);
}

std::string XFLText::TransferString(const std::string& text, const std::string& from, const std::string& to)
{
    // An empty `from` would match at every position without advancing, so the text comes back
    // unchanged.
    if (text.empty() || from.empty())
        return text;
    std::string out;
    size_t at = 0;
    // Searching resumes after each match, so inserted text is never searched again: "aaa" with "a"
    // replaced by "aa" gives "aaaaaa".
    for (size_t hit; (hit = text.find(from, at)) != std::string::npos; at = hit + from.size())
        out.append(text, at, hit - at).append(to);
    // The tail after the last match is copied unchanged; with no match at all, this is the whole
    // text.
    return out.append(text, at, std::string::npos);
}
