#include "FLAConvert/XFLLib/XFLXml.h"

#include <sstream>

#include <Poco/DOM/CDATASection.h>
#include <Poco/DOM/DOMWriter.h>
#include <Poco/DOM/NodeList.h>
#include <Poco/DOM/Text.h>
#include <Poco/XML/XMLWriter.h>

#include "KMCommon/common/XmlText.h"

const char* const kXFLNamespace = "http://ns.adobe.com/xfl/2008/";
const char* const kXSINamespace = "http://www.w3.org/2001/XMLSchema-instance";

XFLElement XFLAppend(XFLElement& parent, XFLDocument& doc, const std::string& name)
{
    XFLElement e = doc->createElement(name);
    parent->appendChild(e);
    return e;
}

XFLElement XFLFirstOrAppend(XFLElement& root, XFLDocument& doc, const std::string& name)
{
    Poco::AutoPtr<Poco::XML::NodeList> found = root->getElementsByTagName(name);
    if (found->length() == 0)
        return XFLAppend(root, doc, name);
    return XFLElement(static_cast<Poco::XML::Element*>(found->item(0)), true);
}

void XFLSetMovieText(XFLElement& element, const std::string& name, const std::string& value)
{
    element->setAttribute(name, XmlSanitize(value));
}

void XFLAppendMovieText(XFLElement& parent, XFLDocument& doc, const std::string& text)
{
    Poco::AutoPtr<Poco::XML::Text> node = doc->createTextNode(XmlSanitize(text));
    parent->appendChild(node);
}

void XFLSetNamespaces(XFLElement& root)
{
    root->setAttribute("xmlns", kXFLNamespace);
    root->setAttribute("xmlns:xsi", kXSINamespace);
}

void XFLAppendCData(XFLElement& parent, XFLDocument& doc, const std::string& text)
{
    for (const std::string& piece : XmlCDataPieces(XmlSanitize(text))) {
        Poco::AutoPtr<Poco::XML::CDATASection> section = doc->createCDATASection(piece);
        parent->appendChild(section);
    }
}

std::string XFLSerialize(const XFLElement& root)
{
    Poco::XML::DOMWriter writer;
    writer.setOptions(Poco::XML::XMLWriter::PRETTY_PRINT);
    std::ostringstream out;
    writer.writeNode(out, root.get());
    return out.str();
}
