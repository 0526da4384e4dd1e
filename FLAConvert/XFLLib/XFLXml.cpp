/*
 * Wraps Poco's DOM for the XFL writers. Documents are created with mutation events suspended, and
 * each element is appended either directly or through the innermost open XFLAppendBatch that
 * claims its parent. Movie texts pass through XmlSanitize before becoming attributes, text nodes
 * or CDATA, and XFLSerialize pretty-prints a finished element. Open batches form a per-thread
 * stack linked through m_outer, pushed in the constructor and popped in the destructor, so batches
 * must close in the reverse order of opening.
 */
#include "FLAConvert/XFLLib/XFLXml.h"

#include <exception>
#include <sstream>

#include <Poco/DOM/CDATASection.h>
#include <Poco/DOM/DOMWriter.h>
#include <Poco/DOM/DocumentFragment.h>
#include <Poco/DOM/NodeList.h>
#include <Poco/DOM/Text.h>
#include <Poco/XML/XMLWriter.h>

#include "KMCommon/common/XmlText.h"

const char* const kXFLNamespace = "http://ns.adobe.com/xfl/2008/";
const char* const kXSINamespace = "http://www.w3.org/2001/XMLSchema-instance";

namespace {

// Innermost open batch on this thread; null when none is open.
thread_local XFLAppendBatch* t_openBatch = nullptr;

}  // namespace

XFLDocument XFLNewDocument()
{
    XFLDocument doc = new Poco::XML::Document;
    doc->suspendEvents();
    return doc;
}

XFLAppendBatch::XFLAppendBatch(XFLElement& parent, XFLDocument& doc, Scope scope)
    : m_parent(parent), m_doc(doc), m_scope(scope), m_outer(t_openBatch)
{
    t_openBatch = this;
}

XFLAppendBatch::~XFLAppendBatch()
{
    // The stack is restored before flushing, so it stays right even when Flush throws.
    t_openBatch = m_outer;
    try {
        Flush();
    } catch (const std::exception&) {
        // Only while an export is failing anyway (out of memory).
    }
}

std::vector<XFLElement>* XFLAppendBatch::Holds(XFLElement& parent)
{
    // kChildren claims only the batch's own parent; kListsBelow claims only that parent's direct
    // children, not the parent itself.
    if (m_scope == kChildren ? parent.get() != m_parent.get() : parent->parentNode() != m_parent.get())
        return nullptr;
    // There is one entry per distinct parent, found by linear search, so the children of each
    // parent keep their order of appending.
    for (Pending& p : m_pending)
        if (p.parent.get() == parent.get())
            return &p.children;
    return &m_pending.emplace_back(Pending{parent, {}}).children;
}

void XFLAppendBatch::Flush()
{
    for (Pending& p : m_pending) {
        if (p.children.empty())
            continue;
        // Inserting before a fragment's first child costs nothing; the
        // fragment then joins the parent with one walk of its list.
        Poco::AutoPtr<Poco::XML::DocumentFragment> fragment = m_doc->createDocumentFragment();
        // Inserting in reverse before the first child restores the order: A, B, C go in as C, then
        // B before C, then A before B.
        for (auto it = p.children.rbegin(); it != p.children.rend(); ++it)
            fragment->insertBefore(it->get(), fragment->firstChild());
        p.children.clear();
        p.parent->appendChild(fragment);
    }
    m_pending.clear();
}

XFLElement XFLAppend(XFLElement& parent, XFLDocument& doc, const std::string& name)
{
    XFLElement e = doc->createElement(name);
    // The innermost batch that claims the parent wins; when none does, the element is attached at
    // once.
    for (XFLAppendBatch* batch = t_openBatch; batch; batch = batch->m_outer)
        if (std::vector<XFLElement>* held = batch->Holds(parent)) {
            held->push_back(e);
            return e;
        }
    parent->appendChild(e);
    return e;
}

XFLElement XFLFirstOrAppend(XFLElement& root, XFLDocument& doc, const std::string& name)
{
    // The lists asked for ("symbols", "media", "fonts") are children of the
    // document's root and hold no element of those names: looked for there
    // first, as the search of the whole tree costs as much as the document.
    for (Poco::XML::Node* child = root->firstChild(); child; child = child->nextSibling())
        if (child->nodeType() == Poco::XML::Node::ELEMENT_NODE && child->nodeName() == name)
            return XFLElement(static_cast<Poco::XML::Element*>(child), true);
    // The search covers all descendants in document order, so item(0) is the first match. The true
    // flag makes the returned AutoPtr take its own reference while the tree keeps the node.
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
    // Sanitising comes before the split, so the pieces are cut from the text that is actually
    // written.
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
