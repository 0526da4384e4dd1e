#include "SWFBase/ASDecompile/AS3Decompiler.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "SWFBase/ASDecompile/AS3TestBlock_test.h"
#include "SWFBase/ASDecompile/HTMLTag.h"

namespace {

using Code = std::vector<uint8_t>;

// A block with a few names and a plain method of five registers.
struct Fixture {
    // HTML escaping is off while the fixture lives; StringsAreEscapedInHtmlMode opens its own
    // scope set to true inside it.
    CHTMLScope plain{false};
    AS3abcCodeSegment seg{nullptr, 0, 72, nullptr};
    // b adds constant-pool names, strings, multinames, methods and bodies to seg, so every index a
    // test uses belongs to this one segment.
    AS3abcReaderAccess b{seg};
    AS3Method* method = nullptr;
    // Multiname indices returned by QName, written into the test bytecode as operands.
    uint32_t x, y, f, foo, xml, regexp, vector, intName, error, e, n;

    Fixture() {
        x = b.QName("", "x");
        y = b.QName("", "y");
        f = b.QName("", "f");
        foo = b.QName("", "Foo");
        xml = b.QName("", "XML");
        regexp = b.QName("", "RegExp");
        vector = b.QName("", "Vector");
        intName = b.QName("", "int");
        error = b.QName("", "Error");
        e = b.QName("", "e");
        n = b.QName("", "n");
        // A method with no declared parameters whose body has five registers; Run decodes every
        // body against it.
        method = &b.Method({});
        b.Body(*method, {}, 5);
    }
    std::unique_ptr<CAS3Decompiler> Run(const Code& code) { return Decode(seg, method, code); }
};

// ---------------------------------------------------------------- registers

TEST(AS3Decompiler, RegisterNames) {
    Fixture fx;
    AS3Class& cls = fx.b.Class(fx.foo);
    AS3Method& twoRest = fx.b.Method({0, 0}, AS3MethodInfo::NeedRest);
    fx.b.Body(twoRest, {}, 5);
    AS3Method& oneArgs = fx.b.Method({0}, AS3MethodInfo::NeedArguments);
    fx.b.Body(oneArgs, {}, 5);
    AS3Method& statik = fx.b.Method({});
    fx.b.Body(statik, {}, 1);
    statik.SetStatic(true);
    struct Case { AS3Method* m; AS3Class* c; std::vector<std::string> names; };
    // Register names follow the method's shape: register 0 is this, or the class name for a static
    // method decoded with a class. One paramN follows per declared parameter, then args for
    // NeedRest or arguments for NeedArguments, then _loc_N named by index. For twoRest that gives
    // this, param1, param2, args, and _loc_4 for the fifth of five registers.
    const Case cases[] = {
        {&twoRest, nullptr, {"this", "param1", "param2", "args", "_loc_4"}},
        {&oneArgs, nullptr, {"this", "param1", "arguments", "_loc_3", "_loc_4"}},
        {&statik, &cls, {"Foo"}},
        {&statik, nullptr, {"this"}},
    };
    for (const auto& c : cases) {
        AS3AVMEnv env;
        env.InitEnv(c.c, c.m, "");
        std::vector<std::string> names;
        for (CSWFOperand* r : env.m_regs) names.push_back(r->m_text);
        EXPECT_EQ(names, c.names);
    }
    AS3AVMEnv env;
    env.InitEnv(nullptr, &twoRest, "");
    // The rest register counts as a parameter, while the register after it is a local that has no
    // stored value yet.
    EXPECT_TRUE(env.m_regs[3]->IsParam());
    EXPECT_TRUE(env.m_regs[4]->IsLocalVar() && env.m_regs[4]->IsUndefReg());
}

TEST(AS3Decompiler, HugeLocalCountIsCapped) {
    Fixture fx;
    AS3Method& m = fx.b.Method({});
    // 0x80000000 locals would mean two billion register operands; InitEnv keeps at most 65536, yet
    // GetRegister still names any index, here _loc_100000.
    fx.b.Body(m, {}, 0x80000000u);
    AS3AVMEnv env;
    env.InitEnv(nullptr, &m, "");
    EXPECT_LE(env.m_regs.size(), 65536u);
    // The test takes ownership of the operand GetRegister returns for an index past the table.
    std::unique_ptr<CSWFOperand> far(env.GetRegister(100000));
    EXPECT_EQ(far->m_text, "_loc_100000");
}

// ---------------------------------------------------------------- values

TEST(AS3Decompiler, PushedValues) {
    Fixture fx;
    AS3ConstantPool& p = fx.b.pool();
    // A pushed value's pool index is its position in the table, so appending puts 4294967295 at
    // index 1, behind the entry already at 0.
    p.m_uints.push_back(4294967295u);
    // Entry 0 of the double table is a placeholder, so the cases address 2.0 as index 1 through
    // 127.99609375 as index 9.
    p.m_doubles = {0.0, 2.0, 0.5, 1.0 / 3.0, 1e-10, std::numeric_limits<double>::infinity(), 1e21,
                   10485760.5, 4294967295.0, 127.99609375};
    // String indices are cast to one byte because each case writes them as a one-byte operand,
    // which works only while indices stay below 128.
    const uint8_t quote = static_cast<uint8_t>(fx.b.String("a\"b"));
    struct Case { Code code; const char* text; uint8_t valueType; };
    // Worked example for the third case: the five operand bytes, read seven bits at a time, give
    // 0xFFFFFF38, which as a signed 32-bit value is -200. Doubles print in shortest round-trip
    // form, whole ones without a fraction and 1e21 with all its digits, while the uint at index 1
    // still carries kValInt.
    const Case cases[] = {
        {{0x24, 0xFF}, "-1", kValInt},
        {{0x24, 0x7F}, "127", kValInt},
        {{0x25, 0xB8, 0xFE, 0xFF, 0xFF, 0x0F}, "-200", kValInt},
        {{0x2E, 0x01}, "4294967295", kValInt},
        {{0x2F, 0x01}, "2", kValDouble},
        {{0x2F, 0x02}, "0.5", kValDouble},
        {{0x2F, 0x03}, "0.3333333333333333", kValDouble},
        {{0x2F, 0x04}, "1e-10", kValDouble},
        {{0x2F, 0x05}, "Infinity", kValDouble},
        {{0x2F, 0x06}, "1000000000000000000000", kValDouble},
        {{0x2F, 0x07}, "10485760.5", kValDouble},
        {{0x2F, 0x08}, "4294967295", kValDouble},
        {{0x2F, 0x09}, "127.99609375", kValDouble},
        {{0x2C, quote}, "\"a\\\"b\"", kValString},
        {{0x28}, "NaN", kValUndefined},
        {{0x20}, "null", kValNull},
    };
    for (const auto& c : cases) {
        auto d = fx.Run(c.code);
        EXPECT_EQ(TopText(*d), c.text);
        // ASSERT returns from the whole test on an empty stack, so no later case runs after such a
        // failure.
        ASSERT_FALSE(d->m_opStack.empty());
        EXPECT_EQ(d->m_opStack.back()->m_valueType, c.valueType) << c.text;
    }
}

TEST(AS3Decompiler, StringsAreEscapedInHtmlMode) {
    Fixture fx;
    // Inside this scope string literals are escaped, so "<b>" must appear only as &lt;b&gt;.
    CHTMLScope html(true);
    const uint8_t s = static_cast<uint8_t>(fx.b.String("<b>"));
    auto d = fx.Run({0x2C, s});
    EXPECT_NE(TopText(*d).find("&lt;b&gt;"), std::string::npos);
    EXPECT_EQ(TopText(*d).find("<b>"), std::string::npos);
}

// Expressions left on the stack or written as statements by short sequences.
TEST(AS3Decompiler, ExpressionSequences) {
    Fixture fx;
    const uint8_t x = static_cast<uint8_t>(fx.x);
    const uint8_t f = static_cast<uint8_t>(fx.f);
    struct Case { Code code; const char* top; std::vector<std::string> statements; };
    // Each case gives the text expected on top of the stack ("<empty>" when nothing is left) and
    // the statements written. The cases show subtraction from 0 printed as negation, and a
    // comparison whose constant comes first flipped so the register stays on the left (_loc_1 >
    // 5). They also show a sum used as a factor parenthesized while a product inside a sum is not.
    const Case cases[] = {
        {{0xD1, 0x24, 0x01, 0xA0}, "(_loc_1 + 1)", {}},
        {{0xD1, 0x91}, "(_loc_1 + 1)", {}},
        {{0xD1, 0x24, 0x02, 0xA0}, "_loc_1 + 2", {}},
        {{0xD1, 0x24, 0x01, 0xA1}, "(_loc_1 - 1)", {}},
        {{0xD1, 0x2A, 0x12, 0x02, 0x00, 0x00, 0x29, 0xD2, 0x48}, "<empty>", {"return _loc_1 && _loc_2"}},
        {{0xD1, 0x2A, 0x11, 0x02, 0x00, 0x00, 0x29, 0xD2, 0x48}, "<empty>", {"return _loc_1 || _loc_2"}},
        // Conversions between the dup and the branch of && and ||.
        {{0xD1, 0x2A, 0x76, 0x12, 0x02, 0x00, 0x00, 0x29, 0xD2, 0x48}, "<empty>", {"return _loc_1 && _loc_2"}},
        {{0xD1, 0x2A, 0x82, 0x11, 0x02, 0x00, 0x00, 0x29, 0xD2, 0x48}, "<empty>", {"return _loc_1 || _loc_2"}},
        {{0xD1, 0x2A, 0x80, x, 0x76, 0x11, 0x02, 0x00, 0x00, 0x29, 0xD2, 0x48}, "<empty>", {"return _loc_1 || _loc_2"}},
        {{0xD1, 0x2A, 0x76, 0x12, 0x02, 0x00, 0x00, 0x29, 0xD2, 0x2A, 0x76, 0x11, 0x02, 0x00, 0x00, 0x29, 0xD1, 0x48},
         "<empty>", {"return _loc_1 && _loc_2 || _loc_1"}},
        {{0xD1, 0x2A}, "_loc_1", {}},
        {{0x5D, f, 0x46, f, 0x00, 0x29}, "<empty>", {"f()"}},
        // A property read alone may run a getter: it stays a statement.
        {{0xD1, 0x66, x, 0x29}, "<empty>", {"_loc_1.x"}},
        {{0x92, 0x03}, "<empty>", {"_loc_3++"}},
        {{0x94, 0x03}, "<empty>", {"_loc_3--"}},
        {{0x82}, "<empty>", {}},
        {{0x29}, "<empty>", {}},
        {{0xD1, 0xD2, 0xAD, 0x96}, "_loc_1 >= _loc_2", {}},
        {{0xD1, 0x96}, "!_loc_1", {}},
        {{0xD1, 0x24, 0x05, 0xAD}, "_loc_1 < 5", {}},
        {{0x24, 0x05, 0xD1, 0xAD}, "_loc_1 > 5", {}},
        {{0xD1, 0xD2, 0x2B, 0xA1}, "_loc_2 - _loc_1", {}},
        {{0x24, 0x00, 0xD1, 0xA1}, "-_loc_1", {}},
        {{0xD1, 0x95}, "typeof(_loc_1)", {}},
        {{0xD1, 0x86, x}, "_loc_1 as x", {}},
        {{0xD1, 0xB2, x}, "_loc_1 is x", {}},
        {{0xD1, 0x24, 0x03, 0x24, 0x04, 0xA2, 0xA0}, "_loc_1 + 3 * 4", {}},
        {{0xD1, 0xD2, 0xA0, 0x24, 0x04, 0xA2}, "(_loc_1 + _loc_2) * 4", {}},
    };
    for (const auto& c : cases) {
        auto d = fx.Run(c.code);
        EXPECT_EQ(TopText(*d), c.top) << c.top;
        EXPECT_EQ(Shown(*d), c.statements) << c.top;
    }
}

TEST(AS3Decompiler, LocalStores) {
    Fixture fx;
    AS3Method& withParam = fx.b.Method({0});
    fx.b.Body(withParam, {}, 4);
    struct Case { AS3Method* m; Code code; std::vector<std::string> statements; };
    // The first case stores to one register twice: the first store declares it as var _loc_3:*,
    // the second is a plain assignment. Two cases expect no statement at all. withParam has one
    // parameter, so its register 1 prints as param1.
    const Case cases[] = {
        {fx.method, {0x24, 0x05, 0xD7, 0x24, 0x06, 0xD7}, {"var _loc_3:* = 5", "_loc_3 = 6"}},
        {fx.method, {0xD3, 0xD7}, {}},
        {&withParam, {0xD1, 0x91, 0xD5}, {"param1 = param1 + 1"}},
        {fx.method, {0x57, 0xD5}, {}},
    };
    for (const auto& c : cases) {
        auto d = Decode(fx.seg, c.m, c.code);
        EXPECT_EQ(Shown(*d), c.statements);
    }
}

TEST(AS3Decompiler, ArgumentListOrder) {
    Fixture fx;
    auto d = fx.Run({0x24, 0x01, 0x24, 0x02, 0x24, 0x03});
    // DoParamsParse formats the top count values; with false the deepest of them comes first, with
    // true the last pushed comes first, and a count of 0 gives "()". StrRemoveQuotation leaves a
    // quoted empty string as it is, while StrRemoveBracket strips one pair of outer parentheses.
    EXPECT_EQ(d->DoParamsParse(3, false, nullptr), "(1, 2, 3)");
    auto e = fx.Run({0x24, 0x01, 0x24, 0x02, 0x24, 0x03});
    EXPECT_EQ(e->DoParamsParse(3, true, nullptr), "(3, 2, 1)");
    EXPECT_EQ(e->DoParamsParse(0, true, nullptr), "()");
    EXPECT_EQ(CAS3Decompiler::StrRemoveQuotation("\"ab\""), "ab");
    EXPECT_EQ(CAS3Decompiler::StrRemoveQuotation("\"\""), "\"\"");
    EXPECT_EQ(CAS3Decompiler::StrRemoveBracket("(a)"), "a");
}

// ---------------------------------------------------------------- names and calls

TEST(AS3Decompiler, PropertiesCallsAndConstructions) {
    Fixture fx;
    // As in PushedValues, every index is written as a single operand byte, so it must stay below
    // 128.
    const uint8_t x = static_cast<uint8_t>(fx.x), y = static_cast<uint8_t>(fx.y), f = static_cast<uint8_t>(fx.f);
    const uint8_t foo = static_cast<uint8_t>(fx.foo), xml = static_cast<uint8_t>(fx.xml);
    const uint8_t re = static_cast<uint8_t>(fx.regexp), vec = static_cast<uint8_t>(fx.vector);
    const uint8_t intName = static_cast<uint8_t>(fx.intName);
    const uint8_t tag = static_cast<uint8_t>(fx.b.String("<a>"));
    const uint8_t pattern = static_cast<uint8_t>(fx.b.String("a+"));
    const uint8_t flags = static_cast<uint8_t>(fx.b.String("g"));
    const uint8_t a = static_cast<uint8_t>(fx.b.String("a"));
    const uint8_t bName = static_cast<uint8_t>(fx.b.String("b"));
    // A multiname of kind AS3_MultinameL takes its name from the stack, so reading through it
    // prints as an index expression such as _loc_1[_loc_2].
    AS3Multiname late;
    late.SetKind(AS3_MultinameL);
    const uint8_t ml = static_cast<uint8_t>(fx.b.Multiname(late));
    // AS3_MultinameA with no name set prints as the any-attribute form .@* in the cases below.
    AS3Multiname anyAttr;
    anyAttr.SetKind(AS3_MultinameA);
    const uint8_t attr = static_cast<uint8_t>(fx.b.Multiname(anyAttr));
    struct Case { Code code; const char* top; std::vector<std::string> statements; };
    // Constructing XML from a string prints as the literal itself, and RegExp with pattern and
    // flags as /a+/g. A read, add and write of the same property collapses to x++ or x--, while
    // writing to a different property keeps the full assignment. Unnamed slots print as _slotN,
    // and domain-memory loads and stores print as li8, lf64, sxi16, si8 and sf64 calls.
    const Case cases[] = {
        {{0x5D, f, 0x46, f, 0x00}, "f()", {}},
        {{0xD0, 0x04, x}, "super.x", {}},
        {{0xD0, 0xD1, 0x45, f, 0x01}, "super.f(_loc_1)", {}},
        {{0xD0, 0x4E, f, 0x00}, "<empty>", {"super.f()"}},
        // super() that runs first goes without saying; its receiver is taken all the same.
        {{0xD0, 0x49, 0x00}, "<empty>", {}},
        {{0xD0, 0xD1, 0x49, 0x01}, "<empty>", {"super(_loc_1)"}},
        {{0x5D, foo, 0x24, 0x01, 0x4A, foo, 0x01}, "new Foo(1)", {}},
        {{0x5D, foo, 0x4A, foo, 0x00}, "new Foo()", {}},
        {{0x60, foo, 0x42, 0x00}, "new Foo", {}},
        {{0x60, foo, 0xD1, 0x42, 0x01}, "new Foo(_loc_1)", {}},
        {{0x60, xml, 0x2C, tag, 0x42, 0x01}, "<a>", {}},
        {{0x60, re, 0x2C, pattern, 0x2C, flags, 0x42, 0x02}, "/a+/g", {}},
        {{0x2C, a, 0x24, 0x01, 0x2C, bName, 0x24, 0x02, 0x55, 0x02}, "{a:1, b:2}", {}},
        {{0x55, 0x00}, "{}", {}},
        {{0x56, 0x00}, "[]", {}},
        {{0xD1, 0xD2, 0x56, 0x02}, "[_loc_1, _loc_2]", {}},
        {{0xD1, 0xD2, 0xA0, 0x66, x}, "(_loc_1 + _loc_2).x", {}},
        {{0xD1, 0xD2, 0x66, ml}, "_loc_1[_loc_2]", {}},
        {{0xD1, 0x66, attr}, "_loc_1.@*", {}},
        {{0xD0, 0xD0, 0x66, x, 0x91, 0x61, x}, "<empty>", {"this.x++"}},
        {{0xD0, 0xD0, 0x66, x, 0x93, 0x61, x}, "<empty>", {"this.x--"}},
        {{0xD0, 0xD0, 0x66, x, 0x24, 0x01, 0xA0, 0x61, x}, "<empty>", {"this.x++"}},
        {{0xD0, 0xD0, 0x66, y, 0x91, 0x61, x}, "<empty>", {"this.x = this.y + 1"}},
        {{0x60, vec, 0x60, intName, 0x53, 0x01}, "Vector.<int>", {}},
        {{0xD1, 0x6A, x, 0x29}, "<empty>", {"delete _loc_1.x"}},
        {{0x40, 0x63}, "", {}},
        {{0xD1, 0x43, 0x63, 0x00}, "_loc_1.()", {}},
        {{0xD1, 0x58, 0x09}, "new ()", {}},
        // Slots nothing names still print as one place.
        {{0x6E, 0x01}, "_slot1", {}},
        {{0xD1, 0x6F, 0x01}, "<empty>", {"_slot1 = _loc_1"}},
        {{0xD1, 0x1C, 0x5D, x, 0x66, x}, "x", {"with (_loc_1)"}},
        // A function value is called with its own name; the receiver only binds this.
        {{0xD1, 0x20, 0x41, 0x00}, "_loc_1()", {}},
        {{0xD1, 0xD0, 0xD2, 0x41, 0x01}, "_loc_1(_loc_2)", {}},
        {{0x60, vec, 0x60, intName, 0x53, 0x01, 0x64, 0xD1, 0x41, 0x01}, "Vector.<int>(_loc_1)", {}},
        {{0xD0, 0x30, 0x64, 0x46, f, 0x00}, "f()", {}},
        {{0xD0, 0x30, 0x65, 0x00, 0x46, f, 0x00}, "f()", {}},
        // getouterscope reads its index.
        {{0x67, 0x01, 0x46, f, 0x00}, "f()", {}},
        // Domain memory.
        {{0xD1, 0x35}, "li8(_loc_1)", {}},
        {{0xD1, 0x39}, "lf64(_loc_1)", {}},
        {{0xD1, 0x52}, "sxi16(_loc_1)", {}},
        {{0xD1, 0xD2, 0x3A}, "<empty>", {"si8(_loc_1, _loc_2)"}},
        {{0xD1, 0xD2, 0x3E}, "<empty>", {"sf64(_loc_1, _loc_2)"}},
    };
    for (const auto& c : cases) {
        auto d = fx.Run(c.code);
        EXPECT_EQ(TopText(*d), c.top) << c.top;
        EXPECT_EQ(Shown(*d), c.statements) << c.top;
    }
}

TEST(AS3Decompiler, ActivationSlots) {
    Fixture fx;
    AS3Trait slot;
    slot.m_name = fx.n;
    slot.m_slotId = 1;
    // The trait is added through const_cast because GetMethodBody gives a const pointer; slot 1 of
    // the activation is then named n.
    const_cast<AS3MethodBody*>(fx.method->GetMethodBody())->m_traits.push_back(slot);
    const uint8_t f = static_cast<uint8_t>(fx.f);
    // The first store into slot 1 declares var n:int, the later store of a call is a plain
    // assignment, and the final read leaves n on the stack, checked at the end of the test.
    auto d = fx.Run({0x57, 0x30, 0x65, 0x00, 0x24, 0x05, 0x6D, 0x01, 0x65, 0x00, 0x5D, f, 0x46, f, 0x00, 0x6D,
                     0x01, 0x65, 0x00, 0x6C, 0x01});
    EXPECT_EQ(Shown(*d), (std::vector<std::string>{"var n:int = 5", "n = f()"}));
    // Constants, this and literals stored in a slot keep their value.
    const uint8_t x = static_cast<uint8_t>(fx.x);
    struct Case { Code code; const char* want; };
    // Each case stores one kind of value into slot 1; only the start "var n:" and the end " =
    // value" of the first statement are compared.
    const Case cases[] = {
        {{0x57, 0x30, 0x65, 0x00, 0x24, 0x01, 0x6D, 0x01}, " = 1"},
        {{0x57, 0x30, 0x65, 0x00, 0x26, 0x6D, 0x01}, " = true"},
        {{0x57, 0x30, 0x65, 0x00, 0xD0, 0x6D, 0x01}, " = this"},
        {{0x57, 0x30, 0x65, 0x00, 0x56, 0x00, 0x6D, 0x01}, " = []"},
        {{0x57, 0x30, 0x65, 0x00, 0x55, 0x00, 0x6D, 0x01}, " = {}"},
        {{0x57, 0x30, 0x65, 0x00, 0x60, x, 0x6D, 0x01}, " = x"},
    };
    for (const auto& c : cases) {
        auto e = fx.Run(c.code);
        // ASSERT ends the whole test when a case writes no statement, before front() would be read
        // from an empty vector.
        ASSERT_FALSE(Shown(*e).empty()) << c.want;
        const std::string first = Shown(*e).front();
        // rfind from position 0 can only match at the start, so this checks a prefix.
        EXPECT_EQ(first.rfind("var n:", 0), 0u) << first;
        EXPECT_TRUE(first.size() > std::strlen(c.want) &&
                    first.compare(first.size() - std::strlen(c.want), std::string::npos, c.want) == 0)
            << first;
    }
    EXPECT_EQ(TopText(*d), "n");
}

TEST(AS3Decompiler, GlobalSlotsInsideFunctions) {
    // A function with an activation (slot 1: n) reads and writes slot 1 of the
    // global object, which its script names g.
    Fixture fx;
    AS3Trait slot;
    slot.m_name = fx.n;
    slot.m_slotId = 1;
    const_cast<AS3MethodBody*>(fx.method->GetMethodBody())->m_traits.push_back(slot);
    // The script is created from the test method's index and given a slot trait 1 named g, while
    // slot 1 of the method's own activation stays named n.
    AS3ScriptInfo& script = fx.b.Script(fx.method->m_index);
    script.m_traits.push_back(AS3abcReaderAccess::Trait(fx.b.QName("", "g"), AS3Trait::Slot, 1));
    struct Case { Code code; std::vector<std::string> statements; };
    // Each case reads or writes slot 1 of the global object; the last one also writes the
    // activation's slot 1, so both n and g appear.
    const Case cases[] = {
        {{0x57, 0x30, 0x64, 0x6C, 0x01, 0x48}, {"return g"}},
        {{0x57, 0x30, 0x64, 0x24, 0x05, 0x6D, 0x01}, {"g = 5"}},
        {{0x57, 0x30, 0x65, 0x00, 0x24, 0x05, 0x6D, 0x01, 0x64, 0x65, 0x00, 0x6C, 0x01, 0x6D, 0x01},
         {"var n:int = 5", "g = n"}},
    };
    for (const auto& c : cases) {
        auto d = fx.Run(c.code);
        EXPECT_EQ(Shown(*d), c.statements) << c.statements.back();
    }
}

TEST(AS3Decompiler, AssignmentValuesKeptInRegisters) {
    Fixture fx;
    AS3Trait slot;
    slot.m_name = fx.n;
    slot.m_slotId = 1;
    const_cast<AS3MethodBody*>(fx.method->GetMethodBody())->m_traits.push_back(slot);
    const uint8_t x = static_cast<uint8_t>(fx.x);
    const uint8_t y = static_cast<uint8_t>(fx.y);
    const uint8_t f = static_cast<uint8_t>(fx.f);
    // f() as a value; the activation with slot 1 (n) set to 0.
    const Code call = {0x5D, f, 0x46, f, 0x00};
    const Code activation = {0x57, 0x30, 0x65, 0x00, 0x24, 0x00, 0x6D, 0x01};
    // Concatenates byte sequences in order so cases can reuse call and activation.
    auto join = [](std::vector<Code> parts) {
        Code all;
        for (const Code& p : parts) all.insert(all.end(), p.begin(), p.end());
        return all;
    };
    struct Case { Code code; std::vector<std::string> statements; };
    // The temporary becomes a var only where its value is used by more than one statement;
    // otherwise the assignment itself is printed as the value, so f() still appears exactly once.
    const Case cases[] = {
        // o.x = f(); the value kept in _loc_3 and dropped: dup; setlocal; store; getlocal; kill; pop.
        {join({{0xD1}, call, {0x2A, 0xD7, 0x61, x, 0xD3, 0x08, 0x03, 0x29}}), {"_loc_1.x = f()"}},
        // The same with a conversion before a register store, and with the scope object and swap of a slot store.
        {join({call, {0x2A, 0xD7, 0x82, 0xD6, 0xD3, 0x08, 0x03, 0x29}}), {"var _loc_2:* = f()"}},
        {join({activation, call, {0x2A, 0xD7, 0x65, 0x00, 0x2B, 0x6D, 0x01, 0xD3, 0x08, 0x03, 0x29}}),
         {"var n:int = 0", "n = f()"}},
        // b.y = a.x = f() and f(x = 1): the assignment is the value.
        {join({{0xD1, 0xD2}, call, {0x2A, 0xD7, 0x61, x, 0xD3, 0x08, 0x03, 0x61, y}}), {"_loc_1.y = (_loc_2.x = f())"}},
        {{0x5D, f, 0x5E, x, 0x24, 0x01, 0x2A, 0xD7, 0x61, x, 0xD3, 0x08, 0x03, 0x4F, f, 0x01}, {"f((x = 1))"}},
        // Killed later: f() is still called once.
        {join({{0xD1, 0xD2}, call, {0x2A, 0xD7, 0x61, x, 0xD3, 0x61, y, 0x08, 0x03}}),
         {"var _loc_3:* = f()", "_loc_2.x = _loc_3", "_loc_1.y = _loc_3"}},
        // f(i++) with i in a register and the value of i++ kept in a temporary.
        {{0x5D, f, 0xD2, 0x75, 0x2A, 0x91, 0x82, 0xD6, 0xD7, 0xD3, 0x4F, f, 0x01}, {"f(_loc_2++)"}},
        // ... unless the temporary is read again.
        {{0x5D, f, 0xD2, 0x75, 0x2A, 0x91, 0x82, 0xD6, 0xD7, 0xD3, 0x4F, f, 0x01, 0x5D, f, 0xD3, 0x4F, f, 0x01},
         {"var _loc_3:* = _loc_2++", "f(_loc_3)", "f(_loc_3)"}},
        // f(n++) with n in a slot of the activation.
        {join({activation, {0x5D, f, 0x65, 0x00, 0x6C, 0x01, 0x75, 0x2A, 0x91, 0x82, 0x65, 0x00, 0x2B, 0x6D, 0x01,
                            0xD7, 0xD3, 0x4F, f, 0x01}}),
         {"var n:int = 0", "f(n++)"}},
        // f(this.x++): the object is kept in a register until it is killed.
        {{0x5D, f, 0xD0, 0x2A, 0xD7, 0x66, x, 0x75, 0x2A, 0x91, 0x63, 0x04, 0xD3, 0x62, 0x04, 0x61, x, 0x08, 0x04,
          0x08, 0x03, 0x4F, f, 0x01},
         {"f(this.x++)"}},
    };
    for (const auto& c : cases) {
        auto d = fx.Run(c.code);
        EXPECT_EQ(Shown(*d), c.statements) << (c.statements.empty() ? "" : c.statements.back());
    }
}

TEST(AS3Decompiler, UIComponentDescriptorLookup) {
    Fixture fx;
    // The descriptor name is a QName in the mx.core package; the check is true only for the run
    // whose code looks that name up, decoded with a class.
    const uint8_t ui = static_cast<uint8_t>(fx.b.QName("mx.core", "UIComponentDescriptor"));
    EXPECT_FALSE(fx.Run({0x5D, static_cast<uint8_t>(fx.x)})->HasUIComponentDescriptor());
    AS3Class& cls = fx.b.Class(fx.b.QName("app", "Main"));
    // Decode's fourth argument is the class the method is decoded in.
    EXPECT_TRUE(Decode(fx.seg, fx.method, {0x5D, ui}, &cls)->HasUIComponentDescriptor());
}

// ---------------------------------------------------------------- control flow

TEST(AS3Decompiler, Branches) {
    Fixture fx;
    // Nine padding bytes put the branch at offset 10; its signed 24-bit offset 6 is added to the
    // position after the operand, 14, giving target 20. In the second case offset -5 from position
    // 5 gives 0.
    Code padded(9, 0x02);
    padded.push_back(0xD1);
    const Code iftrue = {0x11, 0x06, 0x00, 0x00};
    padded.insert(padded.end(), iftrue.begin(), iftrue.end());
    // code0 is the opcode kept on the last statement and target its absolute branch target.
    struct Case { Code code; std::vector<std::string> statements; uint16_t code0; uint32_t target; };
    // Negated branches print their condition inside !( ), so the text keeps the jump's sense; an
    // unconditional jump prints only as a comment.
    const Case cases[] = {
        {padded, {"if (_loc_1) goto 20"}, 0x11, 20},
        {{0xD1, 0x11, 0xFB, 0xFF, 0xFF}, {"if (_loc_1) goto 0"}, 0x11, 0},
        {{0xD1, 0xD2, 0xAD, 0x12, 0x00, 0x00, 0x00}, {"if (!(_loc_1 < _loc_2)) goto 7"}, 0x12, 7},
        {{0xD1, 0x12, 0x00, 0x00, 0x00}, {"if (!_loc_1) goto 5"}, 0x12, 5},
        {{0xD1, 0xD2, 0x14, 0x00, 0x00, 0x00}, {"if (!(_loc_1 == _loc_2)) goto 6"}, 0x14, 6},
        {{0xD1, 0xD2, 0x1A, 0x00, 0x00, 0x00}, {"if (!(_loc_1 === _loc_2)) goto 6"}, 0x1A, 6},
        {{0xD1, 0xD2, 0x0C, 0x00, 0x00, 0x00}, {"if (!(_loc_1 < _loc_2)) goto 6"}, 0x0C, 6},
        {{0xD1, 0xD2, 0x17, 0x00, 0x00, 0x00}, {"if (_loc_1 > _loc_2) goto 6"}, 0x17, 6},
        {{0x10, 0x02, 0x00, 0x00}, {"// Jump to 6"}, 0x10, 6},
    };
    for (const auto& c : cases) {
        auto d = fx.Run(c.code);
        EXPECT_EQ(Shown(*d), c.statements);
        ASSERT_FALSE(d->m_statements.empty());
        EXPECT_EQ(d->m_statements.back()->m_code, c.code0);
        EXPECT_EQ(d->m_statements.back()->m_target, c.target);
    }
}

TEST(AS3Decompiler, ConditionalExpressionAndIfElse) {
    Fixture fx;
    // c ? 1 : 2 returned.
    auto d = fx.Run({0xD1, 0x12, 0x06, 0x00, 0x00, 0x24, 0x01, 0x10, 0x02, 0x00, 0x00, 0x24, 0x02, 0x48});
    EXPECT_EQ(Shown(*d), (std::vector<std::string>{"return _loc_1 ? (1) : (2)"}));
    // if-else whose first part leaves nothing: the if and the jump stay for the passes.
    auto e = fx.Run({0xD1, 0x12, 0x06, 0x00, 0x00, 0xD2, 0x29, 0x10, 0x01, 0x00, 0x00, 0x02, 0x47});
    EXPECT_EQ(Shown(*e), (std::vector<std::string>{"if (_loc_1)", "else", "// end else if", "return"}));
}

TEST(AS3Decompiler, LookupSwitch) {
    Fixture fx;
    // Worked example: the default offset 10 counts from the switch's own offset 1, giving m_target
    // 11. The count 1 is followed by two case offsets, 20 and 30, listed as read.
    auto d = fx.Run({0xD1, 0x1B, 0x0A, 0x00, 0x00, 0x01, 0x14, 0x00, 0x00, 0x1E, 0x00, 0x00});
    ASSERT_EQ(d->m_statements.size(), 1u);
    EXPECT_EQ(d->m_statements[0]->m_text, "switch(_loc_1) branch count is:<1>[20, 30] default offset is:<10>");
    EXPECT_EQ(d->m_statements[0]->m_target, 11u);
    // A case count far beyond the code ends at the code's end.
    auto e = fx.Run({0xD1, 0x1B, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x07, 0x01, 0x02, 0x03});
    EXPECT_EQ(e->m_pos, e->m_length);
    ASSERT_EQ(e->m_statements.size(), 1u);
}

TEST(AS3Decompiler, ScopesAndWith) {
    Fixture fx;
    auto d = fx.Run({0xD1, 0x1C, 0x02, 0x1D});
    ASSERT_EQ(Shown(*d), (std::vector<std::string>{"with (_loc_1)", "// end with"}));
    // The with's end offset is 3, the position of the fourth and last byte of the body.
    EXPECT_EQ(d->m_statements[0]->m_endOffset, 3u);
    // Pushing a scope without with writes nothing.
    EXPECT_TRUE(Shown(*fx.Run({0xD1, 0x30, 0x1D})).empty());
    // A with that never closes, and a popscope on an empty scope stack.
    EXPECT_EQ(Shown(*fx.Run({0xD1, 0x1C, 0x1D, 0x1D, 0xD2, 0x1C})).size(), 3u);
}

TEST(AS3Decompiler, TryCatch) {
    Fixture fx;
    const uint8_t f = static_cast<uint8_t>(fx.f);
    AS3Method& m = fx.b.Method({});
    AS3MethodBody& body = fx.b.Body(m, {}, 2);
    // The exception covers offsets 0 to 5 and is handled at 9, with type Error and variable e. The
    // jump at 5 lands on 12, past the handler, so try and catch wrap the code on each side of it.
    body.m_exceptions.push_back({0, 5, 9, fx.error, fx.e});
    auto d = Decode(fx.seg, &m, {0x5D, f, 0x4F, f, 0x00, 0x10, 0x03, 0x00, 0x00, 0x5A, 0x00, 0x29, 0x47});
    EXPECT_EQ(Shown(*d), (std::vector<std::string>{"try", "f()", "// end try", "catch (e:Error)", "// end catch",
                                                   "return"}));
    // An exception whose range ends past every statement marks nothing.
    body.m_exceptions[0] = {0, 200, 300, fx.error, fx.e};
    auto e = Decode(fx.seg, &m, {0x5A, 0x00, 0x29, 0x5A, 0x07, 0x47});
    EXPECT_EQ(Shown(*e), (std::vector<std::string>{"return"}));
}

TEST(AS3Decompiler, RegistersBeyondTheMethod) {
    Fixture fx;
    AS3Method& m = fx.b.Method({});
    fx.b.Body(m, {}, 3);
    // Register 7 of a three-register method is still named _loc_7 when read, and killing it writes
    // nothing.
    EXPECT_EQ(TopText(*Decode(fx.seg, &m, {0x62, 0x07})), "_loc_7");
    EXPECT_TRUE(Shown(*Decode(fx.seg, &m, {0x08, 0x07})).empty());
}

TEST(AS3Decompiler, IgnoredOpcodesTakeOneByte) {
    Fixture fx;
    int ignored = 0;
    for (int op = 0; op < 256; ++op) {
        const auto handler = CAS3Decompiler::m_as3PCodeTable[op].handler;
        auto d = fx.Run({});
        // The decoded buffer is replaced by four bytes with m_pos at 1, as if the opcode at 0 had
        // just been read, so a handler that reads no operand leaves m_pos at 1.
        delete[] d->m_codeBytes;
        d->m_codeBytes = new unsigned char[4]{static_cast<unsigned char>(op), 0x81, 0x81, 0x01};
        d->m_length = 4;
        d->m_pos = 1;
        const size_t statements = d->m_statements.size();
        (d.get()->*handler)();
        // A handler counts as ignored only if the position, operand stack, statements and
        // m_orphans are all as they were.
        if (d->m_pos == 1 && d->m_opStack.empty() && d->m_statements.size() == statements &&
            d->m_orphans.empty())
            ++ignored;
        EXPECT_EQ(std::strncmp(CAS3Decompiler::m_as3PCodeTable[op].name, "_as3_", 5), 0);
    }
    // The 92 empty handlers, plus the conversions that meet an empty stack.
    EXPECT_GE(ignored, 92);
    EXPECT_STREQ(CAS3Decompiler::m_as3PCodeTable[0xD0].name, "_as3_getlocal <0>");
    EXPECT_STREQ(CAS3Decompiler::m_as3PCodeTable[0xB5].name, "_as3_OP_0xB5");
}

TEST(AS3Decompiler, HostileBodiesStayBounded) {
    Fixture fx;
    struct Case { const char* what; Code code; };
    std::vector<Case> cases;
    Code doubling = {0xD1};
    // Each dup and add doubles the expression, so copying text would grow it to 2 to the power
    // 4000 copies; the text of statements and stack together must stay under 64 MiB.
    for (int i = 0; i < 4000; ++i) doubling.insert(doubling.end(), {0x2A, 0xA0});
    cases.push_back({"dup add doubling", doubling});
    Code viaRegister = {0xD1, 0xD6};
    // The same doubling, through a register store followed by two reads of it.
    for (int i = 0; i < 3000; ++i) viaRegister.insert(viaRegister.end(), {0xD2, 0xD2, 0xA0, 0xD6});
    cases.push_back({"register doubling", viaRegister});
    Code deep = {0xD1};
    // Builds an expression tree 20000 multiplications deep.
    for (int i = 0; i < 20000; ++i) deep.insert(deep.end(), {0x24, 0x03, 0xA2});
    cases.push_back({"deep tree", deep});
    // The remaining cases carry huge element, pair or argument counts read from the code, or
    // operands cut off at the end.
    cases.push_back({"huge argument count", {0xD1, 0x56, 0xFF, 0xFF, 0xFF, 0xFF, 0x07}});
    cases.push_back({"huge pairs", {0xD1, 0x55, 0xFF, 0xFF, 0xFF, 0xFF, 0x07}});
    cases.push_back({"huge call", {0x5D, 0x01, 0x46, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0x07}});
    cases.push_back({"truncated operands", {0x46, 0xFF}});
    cases.push_back({"truncated dup", {0xD1, 0x2A, 0x12, 0x00}});
    for (const auto& c : cases) {
        auto d = fx.Run(c.code);
        size_t text = 0;
        for (const CSWFStatement* st : d->m_statements) text += st->m_text.size();
        for (const CSWFOperand* op : d->m_opStack) text += op->m_text.size();
        EXPECT_LT(text, 64u * 1024 * 1024) << c.what;
    }
}

}  // namespace
