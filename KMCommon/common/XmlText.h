// Movie text made safe for XML documents.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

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
// UTF-8 text for writers that escape by themselves (DOM attributes, text
// and CDATA nodes): malformed UTF-8 and encoded surrogates become U+FFFD,
// other characters XML does not allow are dropped.
std::string XmlSanitize(const std::string& utf8);
// The text cut so that no piece holds "]]>": each piece goes into a CDATA
// section of its own, one ending with "]]" and the next starting with ">".
// Always at least one piece.
std::vector<std::string> XmlCDataPieces(const std::string& text);
