/*
 * Tests how the constant pool and class model turn indexes into text: identifier escaping,
 * multiname texts by kind, access keywords from namespace kinds, constant values and HTML
 * escaping. A second group covers method signatures and parameter names, the per-class choice
 * between short and qualified names (which records imports), method markers in statement text,
 * out-of-range lookups and trait kind tests. Each test builds its pool with AS3abcReaderAccess on
 * an empty segment, so an index is whatever the builder returned.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>

#include "SWFBase/ASDecompile/AS3TestBlock_test.h"
#include "SWFBase/ASDecompile/HTMLTag.h"

namespace {

TEST(AS3Names, ValidNameWritesBlanksAndControlsInHex) {
    const std::pair<std::string, std::string> cases[] = {
        {"a b", "a20b"}, {"\tx", "_9x"}, {" a", "_20a"}, {"plain", "plain"}, {"", ""}, {"\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},
    };
    // A blank or control character becomes its hex digits with no leading zero; at the start of a
    // name a "_" is put before them. Multibyte UTF-8 letters pass unchanged, and an empty name
    // stays empty.
    for (const auto& [in, want] : cases) EXPECT_EQ(AS3Multiname::GetValidName(in), want) << in;
}

TEST(AS3Names, NameTextsByKind) {
    CHTMLScope plain(false);
    AS3abcCodeSegment seg(nullptr, 0, 72, nullptr);
    AS3abcReaderAccess b(seg);
    const uint32_t sprite = b.QName("flash.display", "Sprite");
    const uint32_t bare = b.QName("", "Sprite");
    // The last argument marks this name as an attribute, so its texts start with "@".
    const uint32_t attr = b.QName("", "id", 0x16, true);
    const uint32_t vec = b.QName("__AS3__.vec", "Vector");
    const uint32_t intName = b.QName("", "int");
    const uint32_t vecInt = b.TypeName(vec, intName);
    AS3Multiname multi;
    multi.SetKind(AS3_Multiname);
    multi.m_name = b.String("foo");
    const uint32_t m = b.Multiname(multi);
    AS3Multiname late;
    late.SetKind(AS3_MultinameL);
    const uint32_t ml = b.Multiname(late);
    const AS3ConstantPool& p = b.pool();
    struct Case { uint32_t index; const char* shortName; const char* fullName; const char* ns; };
    // A MultinameL with no name gives an empty short text but "{}" as its full text; index 9999 is
    // past the table and gives empty text for all three calls.
    const Case cases[] = {
        {sprite, "Sprite", "flash.display::Sprite", "flash.display"},
        {bare, "Sprite", "Sprite", ""},
        {attr, "@id", "@id", ""},
        {vecInt, "Vector.<int>", "__AS3__.vec::Vector.<int>", "__AS3__.vec"},
        {m, "foo", "foo", ""},
        {ml, "", "{}", ""},
        {9999, "", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(p.GetMNQNameString(c.index), c.shortName) << c.index;
        EXPECT_EQ(p.GetMNFulNameString(c.index), c.fullName) << c.index;
        EXPECT_EQ(p.GetMNNameSpaceString(c.index), c.ns) << c.index;
    }
    // Without a pool to look names up in, a multiname yields empty text.
    EXPECT_EQ(p.MultiNameRef(sprite).GetQNameString(nullptr), "");
    EXPECT_EQ(p.MultiNameRef(sprite).GetFullNameString(nullptr), "");
}

TEST(AS3Names, SelfReferencingTypeNameEnds) {
    AS3abcCodeSegment seg(nullptr, 0, 72, nullptr);
    AS3abcReaderAccess b(seg);
    const uint32_t self = static_cast<uint32_t>(b.pool().m_multinames.size());
    // The type name uses its own index as both base and parameter, so rendering it recurses.
    b.TypeName(self, self);
    const std::string text = b.pool().GetMNQNameString(self);
    // Rendering must end, put "*" where the cycle is, and stay under 1 MiB; the last two calls
    // only need to return.
    EXPECT_NE(text.find('*'), std::string::npos);
    EXPECT_LT(text.size(), 1u << 20);
    b.pool().GetMNFulNameString(self);
    b.pool().GetMNNameSpaceString(self);
}

TEST(AS3Names, AccessKeywordsByNamespaceKind) {
    CHTMLScope plain(false);
    AS3abcCodeSegment seg(nullptr, 0, 72, nullptr);
    AS3abcReaderAccess b(seg);
    // Of these namespace kinds only three give a keyword; the others give none.
    const std::pair<uint8_t, std::string> cases[] = {
        {0x05, "private "}, {0x18, "protected "}, {0x16, "public "}, {0x17, ""}, {0x08, ""}, {0x1A, ""},
    };
    for (const auto& [kind, want] : cases) EXPECT_EQ(b.pool().GetQNameTypeString(b.QName("p", "x", kind)), want);
    AS3Multiname multi;
    multi.SetKind(AS3_Multiname);
    // A multiname that is not a QName gives no access keyword.
    EXPECT_EQ(b.pool().GetQNameTypeString(b.Multiname(multi)), "");
}

TEST(AS3Names, ConstantValueTexts) {
    CHTMLScope plain(false);
    AS3abcCodeSegment seg(nullptr, 0, 72, nullptr);
    AS3abcReaderAccess b(seg);
    AS3ConstantPool& p = b.pool();
    p.m_ints.push_back(-7);
    p.m_uints.push_back(4000000000u);
    // Every table's index 0 is taken already, so the values pushed here are read at index 1 and
    // the doubles set here at 0 to 4.
    p.m_doubles = {0.0, 1.5, 1e21, std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::infinity()};
    const uint32_t s = b.String("a\"b");
    const uint32_t ns = b.Namespace(0x16, "flash.events");
    const uint32_t mn = b.QName("flash.display", "Sprite");
    struct Case { uint32_t index; uint8_t kind; const char* text; };
    // Strings are quoted with inner quotes escaped. A large double lists in full digits rather
    // than in exponent form. A double index past the table gives "0". Kinds 0x0A to 0x0C ignore
    // the index, and kinds 0x02 and 0x42 give empty text.
    const Case cases[] = {
        {0, 0x00, "undefined"}, {s, 0x01, "\"a\\\"b\""}, {1, 0x03, "-7"}, {1, 0x04, "4000000000"},
        {1, 0x06, "1.5"}, {2, 0x06, "1000000000000000000000"}, {3, 0x06, "NaN"}, {4, 0x06, "-Infinity"}, {99, 0x06, "0"},
        {ns, 0x16, "flash.events"}, {mn, 0x07, "flash.display::Sprite"}, {0, 0x0A, "false"},
        {0, 0x0B, "true"}, {0, 0x0C, "null"}, {1, 0x02, ""}, {1, 0x42, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(p.GetValueString(c.index, c.kind), c.text) << int(c.kind);
}

TEST(AS3Names, StringValuesAreEscapedForHtml) {
    CHTMLScope html(true);
    AS3abcCodeSegment seg(nullptr, 0, 72, nullptr);
    AS3abcReaderAccess b(seg);
    // Escaping for HTML applies to string constants as well.
    const std::string text = b.pool().GetValueString(b.String("<script>"), 0x01);
    EXPECT_EQ(text.find("<script>"), std::string::npos);
    EXPECT_NE(text.find("&lt;script&gt;"), std::string::npos);
}

TEST(AS3Names, NamesAreEscapedOnlyInHtml) {
    AS3abcCodeSegment seg(nullptr, 0, 72, nullptr);
    AS3abcReaderAccess b(seg);
    // In plain text the name comes back as it was given.
    const uint32_t name = b.QName("pkg<i>", "A&<script>");
    {
        CHTMLScope html(true);
        // Both the package and the name are escaped, including "&".
        EXPECT_EQ(b.pool().GetMNQNameString(name), "A&amp;&lt;script&gt;");
        EXPECT_EQ(b.pool().GetMNFulNameString(name), "pkg&lt;i&gt;::A&amp;&lt;script&gt;");
    }
    CHTMLScope plain(false);
    EXPECT_EQ(b.pool().GetMNQNameString(name), "A&<script>");
}

TEST(AS3Names, TraitKindKeywords) {
    // Eight names in kind order; kinds 1 and 5 both list as "function", and the last is empty.
    const char* want[] = {"var", "function", "function get", "function set", "class", "function", "const", ""};
    for (int i = 0; i < 8; ++i) EXPECT_STREQ(AS3TraitKindNames[i], want[i]);
}

// ---------------------------------------------------------------- class model

TEST(AS3ClassModel, ParameterNamesAndSignatures) {
    CHTMLScope plain(false);
    AS3abcCodeSegment seg(nullptr, 0, 72, nullptr);
    AS3abcReaderAccess b(seg);
    const uint32_t mouse = b.QName("flash.events", "MouseEvent");
    const uint32_t intT = b.QName("", "int");
    const uint32_t str = b.QName("", "String");
    const uint32_t voidT = b.QName("", "void");
    AS3Method& listener = b.Method({mouse, mouse});
    AS3Method& typed = b.Method({intT, str}, AS3MethodInfo::HasOptional, voidT);
    typed.m_info.m_options.push_back({0x01, b.String("x")});
    AS3Method& restOnly = b.Method({}, AS3MethodInfo::NeedRest);
    // Parameters typed 0 list with no type.
    AS3Method& twoRest = b.Method({0, 0}, AS3MethodInfo::NeedRest);
    AS3Method& args = b.Method({0}, AS3MethodInfo::NeedArguments);
    struct Case { AS3Method* m; const char* signature; std::vector<std::string> names; };
    // Only the first MouseEvent parameter is named "event". The optional default comes from the
    // options entry, and the return type follows " : ". NeedRest appends "... args" both to the
    // signature and to the names, while NeedArguments adds "arguments" to the names only.
    const Case cases[] = {
        {&listener, "function f(event:flash.events::MouseEvent, param2:flash.events::MouseEvent)", {"event", "param2"}},
        {&typed, "function f(param1:int, param2:String = \"x\") : void", {"param1", "param2"}},
        {&restOnly, "function f(... args)", {"args"}},
        {&twoRest, "function f(param1, param2, ... args)", {"param1", "param2", "args"}},
        {&args, "function f(param1)", {"param1", "arguments"}},
    };
    for (const auto& c : cases) {
        std::ostringstream out;
        c.m->m_info.DumpDefinition(out, &seg, c.m, "f", "");
        EXPECT_EQ(out.str(), c.signature);
        std::vector<std::string> names;
        c.m->GetParamName(names);
        EXPECT_EQ(names, c.names);
    }
    // Index 2 is past the two parameters.
    EXPECT_EQ(typed.m_info.GenParamName(&seg, 2), "");
}

TEST(AS3ClassModel, NamesInsideAClassDecideImports) {
    AS3abcCodeSegment seg(nullptr, 0, 72, nullptr);
    AS3abcReaderAccess b(seg);
    // Each step changes the class's name state, so the order of steps decides each expected text.
    const uint32_t self = b.QName("my.pkg", "Main");
    const uint32_t pointA = b.QName("a", "Point");
    const uint32_t pointB = b.QName("b", "Point");
    const uint32_t sibling = b.QName("my.pkg", "Helper");
    const uint32_t pointOwn = b.QName("my.pkg", "Point");
    const uint32_t helperA = b.QName("a", "Helper");
    const uint32_t xml = b.QName("http://www.w3.org/1999/xhtml", "div");
    AS3Class& c = b.Class(self);
    EXPECT_EQ(c.GetClassFullName(), "my.pkg::Main");
    EXPECT_EQ(c.GetClassQName(), "Main");
    EXPECT_EQ(c.GetClassPackageName(), "my.pkg");
    // Point from "a" takes the short name and imports "a"; a Point from "b" is then qualified. A
    // name from a URI-like namespace stays short and adds no import.
    const std::pair<uint32_t, std::string> steps[] = {
        {pointA, "Point"}, {pointB, "b::Point"}, {pointA, "Point"}, {sibling, "Helper"}, {xml, "div"},
        // An own or imported package does not make a taken short name its own.
        {pointOwn, "my.pkg::Point"}, {helperA, "a::Helper"}, {sibling, "Helper"},
    };
    for (const auto& [index, want] : steps) EXPECT_EQ(c.GetMultiNameStringInClass(index), want);
    // Only the package that won a short name is recorded.
    EXPECT_EQ(c.m_importPackages, (std::set<std::string>{"a"}));
}

TEST(AS3ClassModel, MethodIndexInStatementText) {
    AS3abcCodeSegment seg(nullptr, 0, 72, nullptr);
    // The n-th marker, counted from 0, holds the method index between its "@%@" delimiters.
    const std::string two = "x = @%@function ()@%@4@%@ + @%@function ()@%@17@%@;";
    const std::pair<uint8_t, int> cases[] = {{0, 4}, {1, 17}, {2, -1}};
    // Asking past the last marker gives -1, as does text without any marker.
    for (const auto& [n, want] : cases) EXPECT_EQ(seg.GetMethodIndex(two, n), want);
    EXPECT_EQ(seg.GetMethodIndex("no function", 0), -1);
}

TEST(AS3ClassModel, LookupsAnswerNothingOutOfRange) {
    AS3abcCodeSegment seg(nullptr, 0, 72, nullptr);
    AS3abcReaderAccess b(seg);
    // Namespace kind 0x05 lists as private, and only that class is found by name.
    AS3Class& hidden = b.Class(b.QName("", "Hidden", 0x05));
    b.Class(b.QName("", "Shown", 0x16));
    EXPECT_EQ(seg.FindPrivateClass("Hidden"), &hidden);
    EXPECT_EQ(seg.FindPrivateClass("Shown"), nullptr);
    // Two classes exist, so index 2 is out of range; no methods were added, so method 0 is out of
    // range too.
    EXPECT_EQ(seg.GetClass(2), nullptr);
    EXPECT_EQ(seg.GetMethod(0), nullptr);
}

}  // namespace

namespace {

TEST(AS3ClassModel, TraitKindsUseTheLowFourBits) {
    struct Case { uint8_t kind; bool variable, function, isClass; };
    // Only the low four bits count: kinds 0 and 6 are variables, 1 and 2 are functions, 4 is a
    // class, and 9, 0xC and 0xE are none of these.
    const Case cases[] = {
        {0x00, true, false, false}, {0x06, true, false, false}, {0x41, false, true, false},
        {0x22, false, true, false}, {0x04, false, false, true}, {0x09, false, false, false},
        {0x0E, false, false, false}, {0x0C, false, false, false},
    };
    for (const auto& c : cases) {
        AS3Trait t;
        t.m_kind = c.kind;
        EXPECT_EQ(t.IsVariable(), c.variable) << int(c.kind);
        EXPECT_EQ(t.IsFunction(), c.function) << int(c.kind);
        EXPECT_EQ(t.IsClass(), c.isClass) << int(c.kind);
    }
}

}  // namespace
