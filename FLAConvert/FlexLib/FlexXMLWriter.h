// A small XML writer for the Flex project files and MXML documents. It keeps
// attributes in the order they are given (MXML readers show them so, and the
// library writers sort them by name) and pretty prints: one tab per level, LF
// line ends, text and CDATA kept on the line of their element.
//
// Everything it writes stays well formed: names are checked, values escaped,
// and text that XML cannot carry (control characters other than tab, LF and
// CR; bytes that are not UTF-8; U+FFFE and U+FFFF) throws FlexXMLError, as
// do an end without a start and a second root element.
#pragma once

#include <ostream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

class FlexXMLError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class FlexXMLWriter {
public:
    // Name and value pairs in writing order. A name given twice is written
    // once, at its first place, with its last value.
    using Attributes = std::vector<std::pair<std::string, std::string>>;

    explicit FlexXMLWriter(std::ostream& out) : m_out(out) {}

    void StartDocument();  // the XML declaration
    void StartElement(const std::string& name, const Attributes& attributes = {});
    void EndElement();  // ends the innermost open element
    void Characters(const std::string& text);
    // One CDATA section; text holding "]]>" is split over two sections there.
    void CData(const std::string& text);
    void DataElement(const std::string& name, const std::string& text, const Attributes& attributes = {});
    // Throws when an element is still open.
    void EndDocument();

    // Whether `text` is UTF-8 made only of characters XML allows.
    static bool IsXMLText(const std::string& text);
    static bool IsXMLName(const std::string& name);

private:
    void CloseStartTag();
    void NewLine();

    std::ostream& m_out;
    std::vector<std::string> m_open;
    bool m_rootWritten = false;
    bool m_startTagOpen = false;
    bool m_contentWritten = false;
};
