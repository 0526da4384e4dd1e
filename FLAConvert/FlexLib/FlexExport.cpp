/*
 * Builds the MXML text of one parsed Flex class and writes the files of a Flex project.
 * GenMXMLContent drives a FlexXMLWriter over the root, its script, the child tree and the style.
 * It then reworks the text: XMLList blocks go after the root start tag, quote entities in element
 * text become characters, and marked dataProvider values become single-quoted bindings.
 * ExportFlexProject writes the project files, then parses and writes the application and each
 * component class through CreatMXMLFiles; each document comes from the class parsed last, so
 * ParseFlexClass must precede it.
 */
#include "FLAConvert/FlexLib/FlexExport.h"

#include <algorithm>
#include <exception>
#include <vector>

#include "FLAConvert/FlexLib/FlexParse.h"
#include "FLAConvert/FlexLib/FlexXMLWriter.h"
#include "KMCommon/MacCommon/FileUtil.h"
#include "SWFBase/ASDecompile/HTMLTag.h"

namespace {

// Marks the start and end of a dataProvider value in the written text; the two BEP passes below
// work on pairs of it.
const std::string kMarker = "@d@";

// Compares only as many characters as remain, so a part running past the end gives false; at must
// not exceed the text's size.
bool StartsAt(const std::string& text, size_t at, const char* part)
{
    return text.compare(at, std::char_traits<char>::length(part), part) == 0;
}

// Attributes of an element in property order (the writer keeps a name given
// twice once, at its first place, with its last value: a binding added after
// a factory property replaces it).
FlexXMLWriter::Attributes AttributesOf(const CFlexIObject* e, bool skipHtmlText, std::string* htmlText)
{
    FlexXMLWriter::Attributes a;
    // Names and values are parallel lists, and a name without a value gets an empty one. With
    // skipHtmlText every htmlText value is taken out, and the last one is left in *htmlText.
    auto v = e->m_listPropValues.begin();
    for (const std::string& name : e->m_listPropNames) {
        std::string value = v != e->m_listPropValues.end() ? *v++ : std::string();
        if (skipHtmlText && name == "htmlText")
            *htmlText = std::move(value);
        else
            a.emplace_back(name, std::move(value));
    }
    return a;
}

std::string EscapeAttribute(const std::string& text)
{
    std::string out;
    // Escapes only what a double-quoted attribute needs, so the apostrophe is left as it is.
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

}  // namespace

std::string GetUTF8String(std::string text) { return text; }

void WriteFlexChildElement(FlexXMLWriter& writer, CFlexIObject* element)
{
    if (element == nullptr)
        return;
    for (CFlexIObject* child : element->m_listChildren) {
        if (child == nullptr)
            continue;
        std::string htmlText;
        writer.StartElement(child->GetElementName(), AttributesOf(child, true, &htmlText));
        // Looked up by name rather than by the text, so an empty htmlText still gets its element.
        const bool hasHtml = std::find(child->m_listPropNames.begin(), child->m_listPropNames.end(), "htmlText") !=
                             child->m_listPropNames.end();
        if (hasHtml) {
            writer.StartElement("mx:htmlText");
            writer.CData(TransferToHtml(htmlText));
            writer.EndElement();
        }
        WriteFlexChildElement(writer, child);
        writer.EndElement();
    }
}

void WriteFlexXMLList(std::ostringstream& out, const std::list<CFlexParseStrategy::FlexXMLList>* objects)
{
    if (objects == nullptr)
        return;
    for (const CFlexParseStrategy::FlexXMLList& x : *objects) {
        // The id is escaped, while the XML is written as given; InsertXMLList later turns its
        // backslash-escaped quotes into plain ones.
        out << "    <mx:XMLList id=\"" << EscapeAttribute(x.m_szID) << "\">\r\n"
            << "        " << x.m_szXML << "\r\n"
            << "    </mx:XMLList>\r\n";
    }
}

bool CFlexExport::GenMXMLContent(std::ostringstream& out, CFlexParse* parse, std::ostringstream& styleOut,
                                 bool styleFile, const std::string& styleName)
{
    // Without a class tree nothing is built, and out is left as it was.
    if (parse == nullptr || parse->GetFlexElements() == nullptr)
        return false;
    CFlexIObject* root = parse->GetFlexElements();
    std::ostringstream doc;
    std::string style;
    try {
        FlexXMLWriter w(doc);
        w.StartDocument();
        w.StartElement(root->GetElementName(), AttributesOf(root, false, nullptr));
        w.StartElement("mx:Script");
        w.CData(parse->GetFlexScript());
        w.EndElement();
        // Raw line breaks go around the child elements past the writer; with no children the two
        // meet as an empty line.
        doc << "\r\n";
        WriteFlexChildElement(w, root);
        doc << "\r\n";
        if (parse->HasStyle()) {
            style = parse->GetFlexStyle();
            // In style-file mode the document only names styleName.css, and the style text reaches
            // styleOut only once the whole document was built.
            if (styleFile)
                w.DataElement("mx:Style", "", {{"source", styleName + ".css"}});
            else
                w.DataElement("mx:Style", style);
        }
        w.EndElement();
        w.EndDocument();
    } catch (const FlexXMLError&) {
        // On this path out and styleOut are not touched.
        return false;  // a name or text the XML writer refuses: no document for this class
    }
    if (styleFile)
        styleOut << style;

    std::string text = doc.str();
    // InsertXMLList reads the document from this stream and leaves the result in text; the stream
    // is not used further.
    if (parse->HasXMLObjects()) {
        std::ostringstream withLists;
        withLists << text;
        InsertXMLList(withLists, text, parse);
    }
    // Element text is unescaped first while attribute values keep their entities. The marker pass
    // then decodes those inside each pair, and the last pass swaps the attribute's double quotes
    // for single ones, so the plain quotes inside stay valid.
    text = UnescapeElementText(text);
    text = BEPDataProvider(BEPTranferDataProviderData(text));
    // Clears out so the document replaces, rather than follows, what it held.
    out.str({});
    out << text;
    return true;
}

void CFlexExport::InsertXMLList(std::ostringstream& out, std::string& text, CFlexParse* parse)
{
    std::ostringstream blocks;
    WriteFlexXMLList(blocks, &parse->GetFlexXMLObjects());
    const std::string insert = TransferWrapline(ReplaceAllTranferSymbol(blocks.str(), "\\\"", "\""));
    const std::string document = out.str();
    // The first "<mx:" after the declaration is the root start tag; the blocks go in two
    // characters past its '>', clamped to the end. Without such a tag, text is left unchanged.
    const size_t tag = document.find("<mx:");
    if (tag == std::string::npos)
        return;
    const size_t close = document.find('>', tag);
    if (close == std::string::npos)
        return;
    const size_t at = std::min(close + 2, document.size());
    text = document.substr(0, at) + "\r\n" + insert + document.substr(at);
}

std::string CFlexExport::TransferString(const std::string& text, const std::string& from, const std::string& to)
{
    if (text.empty() || from.empty())
        return text;
    return ReplaceAllTranferSymbol(text, from, to);
}

std::string CFlexExport::UnescapeElementText(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    auto copyThrough = [&](const char* end) {
        const size_t stop = text.find(end, i);
        // An unterminated CDATA section or comment is copied through to the end.
        const size_t next = stop == std::string::npos ? text.size() : stop + std::char_traits<char>::length(end);
        out.append(text, i, next - i);
        i = next;
    };
    while (i < text.size()) {
        if (StartsAt(text, i, "<![CDATA[")) {
            copyThrough("]]>");
        } else if (StartsAt(text, i, "<!--")) {
            copyThrough("-->");
        } else if (text[i] == '<') {
            // A tag: copied as it is, quoted attribute values included.
            char quote = 0;
            size_t j = i;
            for (; j < text.size(); ++j) {
                const char c = text[j];
                // Tracking the open quote keeps a '>' inside an attribute value from ending the
                // tag; entities inside tags stay escaped.
                if (quote != 0) {
                    if (c == quote)
                        quote = 0;
                } else if (c == '"' || c == '\'') {
                    quote = c;
                } else if (c == '>') {
                    break;
                }
            }
            const size_t next = std::min(j + 1, text.size());
            out.append(text, i, next - i);
            i = next;
        } else if (StartsAt(text, i, "&quot;")) {
            // Only these two entities are decoded; &amp;, &lt; and &gt; in element text stay as
            // they are.
            out += '"';
            i += 6;
        } else if (StartsAt(text, i, "&apos;")) {
            out += '\'';
            i += 6;
        } else {
            out += text[i++];
        }
    }
    return out;
}

std::string CFlexExport::BEPTranferDataProviderData(const std::string& text)
{
    std::string out = text;
    size_t open = out.find(kMarker);
    while (open != std::string::npos) {
        // Markers are taken in pairs: @d@&quot;a&gt;&lt;'@d@ becomes @d@"a>&lt;&apos;@d@. The
        // search resumes past the closing marker, so that marker never serves as an opener, and a
        // lone marker ends the pass.
        const size_t close = out.find(kMarker, open + kMarker.size());
        if (close == std::string::npos)
            break;
        const size_t from = open + kMarker.size();
        std::string value = out.substr(from, close - from);
        // The value ends up single-quoted: double quotes and ">" may stand as
        // they are; "<" and the apostrophe stay escaped so the document holds.
        value = TransferString(value, "&gt;", ">");
        value = TransferString(value, "&quot;", "\"");
        value = TransferString(value, "'", "&apos;");
        out.replace(from, close - from, value);
        open = out.find(kMarker, from + value.size() + kMarker.size());
    }
    return out;
}

std::string CFlexExport::BEPDataProvider(const std::string& text)
{
    std::string out = text;
    size_t open = out.find(kMarker);
    while (open != std::string::npos) {
        // Only a marker right after a double quote starts a binding, and the first one that is not
        // stops the pass. The quote and marker become "'{", and a closing marker followed by a
        // quote becomes "}'", so "@d@x@d@" in quotes gives '{x}'. Without a matching close the
        // opening change is kept: x="@d@y gives x='{y.
        if (open == 0 || out[open - 1] != '"')
            break;
        out.replace(open - 1, 4, "'{");
        const size_t close = out.find(kMarker, open + 1);
        if (close == std::string::npos || close + 3 >= out.size() || out[close + 3] != '"')
            break;
        out.replace(close, 4, "}'");
        open = out.find(kMarker, close + 2);
    }
    return out;
}

bool CFlexExport::CreatMXMLFiles(const std::string& className, CFlexParse* parse)
{
    if (className.empty() || parse == nullptr)
        return false;
    const std::string base = SafePathComponent(className);
    const std::string src = m_szOutputPath + "/" + m_szProjectName + "/src/";
    std::ostringstream doc, style;
    if (!GenMXMLContent(doc, parse, style, m_bStyleFile, base))
        return false;
    const std::string mxml = src + base + ".mxml";
    // The document is written only when its path stays under the output folder.
    if (!IsPathUnder(m_szOutputPath, mxml))
        return false;
    const bool written = UA_WriteFile(mxml, doc.str(), true) == 1;
    // The style file is written only in style-file mode and only after the document was; otherwise
    // the result is that of the document write.
    if (!m_bStyleFile || !written)
        return written;
    return UA_WriteFile(src + base + ".css", style.str(), true) == 1;
}

bool CFlexExport::PreviewMXML(CFlexParse* parse, AS3Class* flexClass, std::string& text)
{
    // Both the symbol classes and this class must parse; the style goes inline since no file is
    // written.
    if (parse == nullptr || flexClass == nullptr || !parse->ParseSymbolClass() || !parse->ParseFlexClass(flexClass))
        return false;
    CHTMLScope plain(false);
    std::ostringstream doc, style;
    if (!GenMXMLContent(doc, parse, style, false, std::string()))
        return false;
    text = doc.str();
    return true;
}

bool CFlexExport::ExportFlexProject(CFlexParse* parse, const unsigned char* folder, const unsigned char* projectName,
                                    ExportProgressHook hook, int version, bool styleFile)
{
    // A null hook turns every progress report into nothing.
    auto report = [&](ExportProgressFlags flag, int value) {
        if (hook != nullptr)
            hook(flag, value);
    };
    if (parse == nullptr || folder == nullptr || projectName == nullptr)
        return false;
    CHTMLScope plain(false);
    report(kProgressStart, 100);
    SetProjectVersion(version);
    m_szOutputPath = reinterpret_cast<const char*>(folder);
    const std::string name = reinterpret_cast<const char*>(projectName);
    // The project name becomes a folder: one safe component inside the output folder.
    m_szProjectName = name.empty() ? std::string() : SafePathComponent(name);
    m_szAppName = SafePathComponent(parse->m_szAppClassName);
    m_bStyleFile = styleFile;
    if (!CreateProjectFrame() || CreateASPropertiesFile() != 1 || CreateProjectFile() != 1 ||
        CreateFlexPropertiesFile() != 1)
        return false;
    report(kProgressStep, 5);
    parse->ParseSymbolClass();
    report(kProgressStep, 10);
    parse->ExportResAndClass(m_szOutputPath + "/" + m_szProjectName + "/src/");
    // The 40 points from 60 to 100 are shared by the components plus one, at least 1 each. For
    // example, 3 components give a step of 10 and reports of 70, 80 and 90; position is held at
    // 100 once it reaches it.
    const int step = std::max<int>(1, 40 / static_cast<int>(parse->m_mapComponent.size() + 1));
    report(kProgressStep, 50);
    bool allWritten = true;
    // The write call comes before &&, so a failed document does not stop later ones; a class that
    // fails to parse ends the export at once.
    if (!parse->m_szAppClassName.empty() && parse->ParseFlexClass(parse->m_pAppClass))
        allWritten = CreatMXMLFiles(parse->m_szAppClassName, parse) && allWritten;
    report(kProgressStep, 60);
    int position = 60;
    for (const auto& [cls, className] : parse->m_mapComponent) {
        if (!parse->ParseFlexClass(cls))
            return false;
        if (!className.empty())
            allWritten = CreatMXMLFiles(className, parse) && allWritten;
        position = position >= 100 ? 100 : position + step;
        report(kProgressStep, position);
    }
    // The end report is sent only when every document was written.
    if (!allWritten)
        return false;
    report(kProgressEnd, 0);
    return true;
}
