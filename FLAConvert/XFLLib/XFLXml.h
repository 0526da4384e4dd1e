// DOM helpers shared by every XFL file: element creation, texts from the
// movie made safe for XML, CDATA sections and the pretty-printed file text.
#pragma once

#include <string>

#include <Poco/AutoPtr.h>
#include <Poco/DOM/Document.h>
#include <Poco/DOM/Element.h>

using XFLElement = Poco::AutoPtr<Poco::XML::Element>;
using XFLDocument = Poco::AutoPtr<Poco::XML::Document>;

// The namespaces every XFL root element declares.
extern const char* const kXFLNamespace;
extern const char* const kXSINamespace;

// A new element appended to parent's end.
XFLElement XFLAppend(XFLElement& parent, XFLDocument& doc, const std::string& name);
// The first element named `name` below root; a new one appended to root
// when there is none.
XFLElement XFLFirstOrAppend(XFLElement& root, XFLDocument& doc, const std::string& name);
// An attribute whose value comes from the movie: sanitised first.
void XFLSetMovieText(XFLElement& element, const std::string& name, const std::string& value);
// Text from the movie as a sanitised text node appended to parent.
void XFLAppendMovieText(XFLElement& parent, XFLDocument& doc, const std::string& text);
// "xmlns" and "xmlns:xsi" on a root element.
void XFLSetNamespaces(XFLElement& root);
// The text from the movie as CDATA sections appended to parent, split where
// it holds "]]>".
void XFLAppendCData(XFLElement& parent, XFLDocument& doc, const std::string& text);
// The element and its children, pretty-printed, without XML declaration.
std::string XFLSerialize(const XFLElement& root);
