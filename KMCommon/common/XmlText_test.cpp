/*
 * Table tests for XmlSanitize and XmlCDataPieces. For each CDATA case the pieces are also joined
 * again, to check that splitting loses no bytes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KMCommon/common/XmlText.h"

namespace {

TEST(XmlText, Sanitize)
{
    struct Case {
        std::string in, out;
    };
    const std::vector<Case> cases = {
        {"plain <&> stays", "plain <&> stays"},
        {std::string("a\x01\x1F\tb\nc\rd\x7F", 10), "a\tb\nc\rd\x7F"},
        {"\xC3\xA9\xE2\x84\xA2\xF0\x9F\x98\x80", "\xC3\xA9\xE2\x84\xA2\xF0\x9F\x98\x80"},
        {"x\xEF\xBF\xBEy\xEF\xBF\xBFz", "xyz"},                  // U+FFFE, U+FFFF
        {"\xFFz\xC3", "\xEF\xBF\xBDz\xEF\xBF\xBD"},              // stray bytes, cut sequence
        {"\xC0\xAF", "\xEF\xBF\xBD"},                            // overlong
        {"\xED\xA0\x80", "\xEF\xBF\xBD"},                        // encoded surrogate
        {"\xF4\x90\x80\x80", "\xEF\xBF\xBD"},                    // beyond U+10FFFF
        {std::string("\0", 1), ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(XmlSanitize(c.in), c.out) << c.in;
}

TEST(XmlText, CDataPieces)
{
    struct Case {
        std::string in;
        std::vector<std::string> out;
    };
    const std::vector<Case> cases = {
        {"", {""}},
        {"stop();", {"stop();"}},
        {"if (a[b[i]]>0) x();", {"if (a[b[i]]", ">0) x();"}},
        {"]]>]]>", {"]]", ">]]", ">"}},
        {"]]]>", {"]]]", ">"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(XmlCDataPieces(c.in), c.out) << c.in;
        std::string joined;
        for (const std::string& p : XmlCDataPieces(c.in))
            joined += p;
        // Joining all pieces must give back the input exactly.
        EXPECT_EQ(joined, c.in);
    }
}

}  // namespace
