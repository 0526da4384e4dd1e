// DOM helpers shared by every XFL file: element creation, texts from the
// movie made safe for XML, CDATA sections and the pretty-printed file text.
#pragma once

#include <string>
#include <vector>

#include <Poco/AutoPtr.h>
#include <Poco/DOM/Document.h>
#include <Poco/DOM/Element.h>

using XFLElement = Poco::AutoPtr<Poco::XML::Element>;
using XFLDocument = Poco::AutoPtr<Poco::XML::Document>;

// The namespaces every XFL root element declares.
extern const char* const kXFLNamespace;
extern const char* const kXSINamespace;

// A new document; it sends no mutation events, as no one listens to them.
XFLDocument XFLNewDocument();
// A new element appended to parent's end.
XFLElement XFLAppend(XFLElement& parent, XFLDocument& doc, const std::string& name);
// Poco walks a parent's whole child list on every append, which is slow for
// a timeline of tens of thousands of layers or frames, or a library of as
// many items. While a batch is open on a parent, XFLAppend to that parent
// (or, for a batch of the lists below it, to one of its children) sets the
// new elements aside; the batch attaches them, in order, in one go when it
// closes. Only XFLAppend goes through a batch: nothing else may add to or
// read those children meanwhile.
class XFLAppendBatch {
public:
    enum Scope { kChildren, kListsBelow };
    XFLAppendBatch(XFLElement& parent, XFLDocument& doc, Scope scope = kChildren);
    ~XFLAppendBatch();
    XFLAppendBatch(const XFLAppendBatch&) = delete;
    XFLAppendBatch& operator=(const XFLAppendBatch&) = delete;
    // Attaches what was set aside; the batch stays open for more.
    void Flush();

private:
    friend XFLElement XFLAppend(XFLElement& parent, XFLDocument& doc, const std::string& name);
    struct Pending {
        XFLElement parent;
        std::vector<XFLElement> children;
    };
    // Where an element appended to parent waits; null when not batched.
    std::vector<XFLElement>* Holds(XFLElement& parent);

    XFLElement m_parent;
    XFLDocument m_doc;
    Scope m_scope;
    std::vector<Pending> m_pending;
    XFLAppendBatch* m_outer;
};

// The first child of root named `name`, else the first element of that name
// below root; a new one appended to root when there is none.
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
