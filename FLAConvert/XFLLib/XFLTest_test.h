// Test helpers of the XFL writer: a scratch document, element texts, and
// xmllint as the judge of well-formedness.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include <Poco/DOM/Document.h>

#include "FLAConvert/XFLLib/XFLXml.h"
#include "Platform/testsupport/TestSupport.h"
#include "SWFBase/SWFSDK/FWriterTestUtil_test.h"

namespace xfltest {

// A document with a root element "r" to append to.
struct Doc {
    XFLDocument doc = new Poco::XML::Document;
    XFLElement root = doc->createElement("r");
    std::string Text() const { return XFLSerialize(root); }
};

// name="value" pairs sorted by name and joined by blanks (the DOM writer
// orders attributes by name).
inline std::string SortedAttributes(const std::string& text)
{
    std::vector<std::string> pairs;
    for (size_t at = 0; at < text.size();) {
        const size_t open = text.find('"', at);
        const size_t close = open == std::string::npos ? open : text.find('"', open + 1);
        if (close == std::string::npos)
            break;
        const size_t start = text.find_first_not_of(' ', at);
        pairs.push_back(text.substr(start, close + 1 - start));
        at = close + 1;
    }
    std::sort(pairs.begin(), pairs.end());
    std::string out;
    for (const std::string& p : pairs)
        out += (out.empty() ? "" : " ") + p;
    return out;
}

// The attributes of the first element named `name` below root, sorted.
inline std::string Attributes(const XFLElement& root, const std::string& name)
{
    const std::string text = XFLSerialize(root);
    const size_t at = text.find("<" + name + " ");
    if (at == std::string::npos)
        return text.find("<" + name) == std::string::npos ? "<missing>" : "";
    const size_t from = at + name.size() + 2;
    size_t end = text.find('>', from);
    if (end != std::string::npos && text[end - 1] == '/')
        --end;
    return SortedAttributes(text.substr(from, end - from));
}

// Empty when xmllint reads the text as well-formed XML (or is missing);
// else its complaint.
inline std::string XmlLintProblem(const std::string& text)
{
    using vex::swfsdk::test::RunCapture;
    static const bool have = RunCapture({"xmllint", "--version"}, nullptr) == 0;
    if (!have)
        return {};
    vex::test::ScratchDir dir;
    const std::string file = dir.file("doc.xml");
    std::ofstream(file, std::ios::binary) << text;
    std::string out;
    return RunCapture({"xmllint", "--noout", file}, &out) == 0 ? std::string() : "xmllint refuses:\n" + text;
}

}  // namespace xfltest
