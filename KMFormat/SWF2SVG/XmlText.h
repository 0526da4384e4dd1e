// Movie text made safe for XML documents.
#pragma once

#include <cstdint>
#include <string>

// UTF-8 text escaped for element content and attribute values: & < > " '
// become references, tabs and line breaks character references, and
// whatever XML does not allow (other control characters, surrogates,
// U+FFFE and U+FFFF, malformed UTF-8) is dropped.
std::string XmlEscape(const std::string& utf8);
// One character for an XML document as written by XmlEscape; empty when XML
// does not allow it.
std::string XmlChar(uint32_t code);
// Whether XML allows the character at all.
bool XmlAllowed(uint32_t code);
