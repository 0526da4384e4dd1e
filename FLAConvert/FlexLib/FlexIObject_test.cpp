/*
 * Unit tests for the MXML element type and the text helpers. Table-driven cases pin AddProperty's
 * normalisation and the colour conversion; other tests check first-match editing and deletion, the
 * document-order search, teardown of a very deep tree, and the bracket, quote, brace and escape
 * helpers. Trees are built by hand with Child, and PropsOf flattens the parallel attribute lists
 * so they can be compared.
 */
#include "FLAConvert/FlexLib/FlexIObject.h"

#include <gtest/gtest.h>

#include <iterator>
#include <vector>

#include "FLAConvert/FlexLib/FlexParseStrategy.h"

namespace {

using Props = std::vector<std::pair<std::string, std::string>>;

Props PropsOf(const CFlexIObject& e)
{
    Props out;
    auto v = e.m_listPropValues.begin();
    for (const std::string& n : e.m_listPropNames)
        out.emplace_back(n, v != e.m_listPropValues.end() ? *v++ : "<missing>");
    return out;
}

CFlexIObject* Child(CFlexIObject& parent, const std::string& name)
{
    auto* e = new CFlexIObject();
    e->m_szName = name;
    e->m_szPrefix = "mx";
    // The parent owns the child and frees it in its destructor.
    parent.m_listChildren.push_back(e);
    return e;
}

TEST(FlexIObject, AddPropertyNormalisesKnownNames)
{
    struct Case {
        std::string name, value, wantName, wantValue;
    } cases[] = {
        {"percentWidth", "50", "width", "50%"},
        {"percentWidth", "50%", "width", "50%"},
        {"percentWidth", "", "width", ""},
        {"percentHeight", "7", "height", "7%"},
        {"color", "16711680", "color", "#00ff0000"},
        {"color", "255", "color", "#000000ff"},
        {"color", "", "color", "#00000000"},
        {"color", "red", "color", "#00000000"},
        {"color", "-1", "color", "#ffffffff"},
        {"selectedColor", "  +16", "selectedColor", "#00000010"},
        {"backgroundColor", "16777215", "backgroundColor", "#00ffffff"},
        {"fillColors", "[\"#ff0000\", \"#00ff00\"]", "fillColors", "[#ff0000, #00ff00]"},
        {"dataProvider", "", "dataProvider", "@d@@d@"},
        {"dataProvider", "list", "dataProvider", "@d@list@d@"},
        {"columns", "", "columns", "{}"},
        {"columns", "[a]", "columns", "{[a]}"},
        {"label", "\"x\"", "label", "\"x\""},
    };
    // Each case uses a fresh element, so exactly one attribute is expected.
    for (const Case& c : cases) {
        CFlexIObject e;
        e.AddProperty(c.name, c.value);
        EXPECT_EQ(PropsOf(e), (Props{{c.wantName, c.wantValue}})) << c.name << " = " << c.value;
    }
}

TEST(FlexIObject, ColourStringsAreEightDigits)
{
    const std::pair<const char*, const char*> cases[] = {
        {"0", "00000000"}, {"1", "00000001"}, {"4294967295", "ffffffff"}, {"4294967296", "00000000"},
        {"99999999999999999999999", "ffffffff"}, {"-99999999999999999999999", "00000000"}, {"12abc", "0000000c"}, {"-16777216", "ff000000"},
    };
    // The cases cover saturation: values past 2^63 clamp to INT64_MAX (low word ffffffff) or
    // INT64_MIN (low word 0), and 4294967296 wraps to zero.
    for (const auto& [text, want] : cases)
        EXPECT_EQ(CFlexIObject::dwToColorString(text), want) << text;
}

TEST(FlexIObject, RepeatedNamesKeepBothAndDeleteRemovesTheFirst)
{
    CFlexIObject e;
    e.AddProperty("a", "1");
    e.AddProperty("b", "2");
    e.AddProperty("a", "3");
    EXPECT_EQ(PropsOf(e), (Props{{"a", "1"}, {"b", "2"}, {"a", "3"}}));
    // Only the first "a" goes; the later one and its value keep their order.
    EXPECT_TRUE(e.DeletePropertyByName("a"));
    EXPECT_EQ(PropsOf(e), (Props{{"b", "2"}, {"a", "3"}}));
    EXPECT_FALSE(e.DeletePropertyByName("c"));
    // Lists out of step: nothing is removed.
    e.m_listPropValues.pop_back();
    // Names hold two entries and values one, so the delete refuses and both names stay.
    EXPECT_FALSE(e.DeletePropertyByName("b"));
    EXPECT_EQ(e.m_listPropNames.size(), 2u);
}

TEST(FlexIObject, ModifyByValueAndByName)
{
    CFlexIObject e;
    e.AddProperty("a", "1");
    e.AddProperty("b", "1");
    // Both values are "1"; only the first one, under "a", changes.
    EXPECT_TRUE(e.ModifiyPropertyByVal("1", "x"));
    EXPECT_TRUE(e.ModifiyPropertyByName("b", "16711680"));  // stored as given
    EXPECT_FALSE(e.ModifiyPropertyByName("c", "y"));
    EXPECT_FALSE(e.ModifiyPropertyByVal("zz", "y"));
    EXPECT_EQ(PropsOf(e), (Props{{"a", "x"}, {"b", "16711680"}}));
}

TEST(FlexIObject, FindItemByPropertyIsDepthFirstInDocumentOrder)
{
    CFlexIObject root;
    root.m_szName = "Application";
    root.AddProperty("id", "app");
    CFlexIObject* box = Child(root, "HBox");
    CFlexIObject* first = Child(*box, "Button");
    first->AddProperty("label", "go");
    CFlexIObject* second = Child(root, "Button");
    second->AddProperty("label", "go");

    // The nested Button comes before the root's second Button in document order.
    EXPECT_EQ(CFlexIObject::FindItemByProperty(&root, "go", false), first);
    EXPECT_EQ(CFlexIObject::FindItemByProperty(&root, "label", true), first);
    EXPECT_EQ(CFlexIObject::FindItemByProperty(&root, "app", false), &root);
    // "id" is a name, not a value, so a value search misses it.
    EXPECT_EQ(CFlexIObject::FindItemByProperty(&root, "id", false), nullptr);
    EXPECT_EQ(CFlexIObject::FindItemByProperty(&root, "", true), nullptr);
    EXPECT_EQ(CFlexIObject::FindItemByProperty(nullptr, "go", false), nullptr);
    // The root's prefix was never set, so the name starts with a colon.
    EXPECT_EQ(root.GetElementName(), ":Application");
}

TEST(FlexIObject, DeepTreesAreDestroyedWithoutRecursion)
{
    auto* root = new CFlexIObject();
    CFlexIObject* at = root;
    // The chain is 200000 levels deep, and both the search and the destructor walk it with an
    // explicit stack.
    for (int i = 0; i < 200000; ++i)
        at = Child(*at, "Box");
    at->AddProperty("id", "deepest");
    EXPECT_EQ(CFlexIObject::FindItemByProperty(root, "deepest", false), at);
    delete root;
}

TEST(FlexText, RemoveOnePairSquareBrackets)
{
    const std::pair<const char*, const char*> cases[] = {
        {"[a, b]", "a, b"}, {"[[a]]", "[a]"}, {"[a", "[a"}, {"a]", "a]"}, {"]a[", "a"}, {"", ""},
    };
    // Unmatched brackets leave the text alone; a reversed pair is still removed.
    for (const auto& [in, want] : cases)
        EXPECT_EQ(RemoveOnePairSquareBrackets(in), want) << in;
}

TEST(FlexText, RemoveAllSemicolonRemovesDoubleQuotes)
{
    // Semicolons stay; only the double quotes are removed.
    EXPECT_EQ(RemoveAllSemicolon("\"a\";\"b\""), "a;b");
}

TEST(FlexText, TransferToHtmlResolvesEscapes)
{
    const std::pair<const char*, const char*> cases[] = {
        {"a\\nb", "a\nb"},
        {"\\x and \\t", "\\x and \t"},
        {"say \\\"hi\\\"", "say \"hi\""},
        {"it\\'s", "it's"},
        {"end\\", "end\\"},
        {"\\\\n", "\\\n"},
        {"", ""},
    };
    // Covers a lone trailing backslash and an escaped backslash whose second backslash still
    // starts a newline escape.
    for (const auto& [in, want] : cases)
        EXPECT_EQ(TransferToHtml(in), want) << in;
}

TEST(FlexText, StrRemoveBraceAndQuotation)
{
    const std::pair<const char*, const char*> braces[] = {
        {"{a}", "a"}, {"{}", "{}"}, {"{a", "{a"}, {"a}", "a}"}, {"{a, b}", "a, b"}, {"", ""},
    };
    for (const auto& [in, want] : braces)
        EXPECT_EQ(CFlexParseStrategy::StrRemoveBrace(in), want) << in;
    const std::pair<const char*, const char*> quotes[] = {
        {"\"a\"", "a"}, {"\"\"", ""}, {"\"", "\""}, {"\"a", "\"a"}, {"a", "a"}, {"", ""},
    };
    // Two braces alone stay, while two double quotes alone become empty.
    for (const auto& [in, want] : quotes)
        EXPECT_EQ(CFlexParseStrategy::StrRemoveQuotation(in), want) << in;
}

}  // namespace
