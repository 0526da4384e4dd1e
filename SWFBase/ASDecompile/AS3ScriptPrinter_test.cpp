/*
 * Tests how a script's own code is found and printed. HasOwnCode decides whether a script holds
 * anything beyond setting up its classes, and DumpCode prints its package-level definitions and
 * initialiser statements. A fixture builds an in-memory block through AS3abcReaderAccess, with one
 * class Main and a few pool names. Script() then builds each initialiser from a fixed class-setup
 * prefix, the test's own bytes and a closing returnvoid. Each test adds method, slot or const
 * traits to the script before asking about it.
 */
#include "SWFBase/ASDecompile/AS3abcCodeSegment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "SWFBase/ASDecompile/AS3TestBlock_test.h"
#include "SWFBase/ASDecompile/HTMLTag.h"

namespace {

using Code = std::vector<uint8_t>;

// A block with one class Main and scripts built per test.
struct ScriptFixture {
    // Held for the fixture's whole life, as the printer holds one around its own lookups, so the
    // text the tests search is free of the view's markup.
    CHTMLScope plain{false};
    // Null data with size 0 copies no bytes, so the block has only what the builder below puts
    // into its tables.
    AS3abcCodeSegment seg{nullptr, 0, 72, nullptr};
    // Must be declared after seg: members are initialised in declaration order, and the builder's
    // constructor already reserves space in seg's vectors.
    AS3abcReaderAccess b{seg};
    uint32_t main, object, trace, helper, count, hi;

    // The pool indices kept here are later cast to single bytes inside hand-written code.
    ScriptFixture() {
        main = b.QName("", "Main");
        object = b.QName("", "Object");
        trace = b.QName("", "trace");
        // helper and count use namespace kind 0x17, not the builder's default kind.
        helper = b.QName("", "helper", 0x17);
        count = b.QName("", "count", 0x17);
        hi = b.String("hi");
        // As the first class, Main has class index 0, which is the index the newclass operand in
        // Script() uses.
        b.Class(main);
    }
    // An initialiser that sets up Main, then runs `more`.
    AS3ScriptInfo& Script(const Code& more) {
        // Every index is written as one byte, so this code decodes correctly only while each pool
        // index stays below 128, the largest value a one-byte u30 can hold.
        Code code = {0xD0, 0x30,                                         // getlocal0, pushscope
                     0x65, 0x00, 0x60, U8(object), 0x30,                 // getscopeobject 0, getlex Object, pushscope
                     0x60, U8(object), 0x58, 0x00, 0x1D, 0x68, U8(main)};  // getlex, newclass 0, popscope, initproperty
        code.insert(code.end(), more.begin(), more.end());
        // The closing return is hidden by the printer, so it never shows in the text.
        code.push_back(0x47);  // returnvoid
        AS3Method& init = b.Method({});
        b.Body(init, code, 1);
        // Each call appends a new script. Earlier references stay valid only because the builder
        // reserved room for 16 scripts.
        AS3ScriptInfo& script = b.Script(init.m_index);
        // The Class trait is what lets the printer recognise the assignment to Main as class setup
        // and hide it.
        script.m_traits.push_back(AS3abcReaderAccess::Trait(main, AS3Trait::Class, 0));
        return script;
    }
    static uint8_t U8(uint32_t v) { return static_cast<uint8_t>(v); }
    // Passes end comments on, brace style 0 and an indent width of 4, so level-1 lines start with
    // four spaces.
    static std::string Text(AS3ScriptInfo& script, uint8_t mode = AS3SourceMode) {
        std::ostringstream out;
        script.DumpCode(out, mode, true, 0, 4);
        return out.str();
    }
};

TEST(AS3ScriptPrinter, OnlyScriptsWithCodeOfTheirOwn) {
    ScriptFixture fx;
    AS3ScriptInfo& setupOnly = fx.Script({});
    // Only a Class trait, and every statement is either setup or the return, so nothing of the
    // script's own is left.
    EXPECT_FALSE(setupOnly.HasOwnCode());
    // trace("hi") after the class setup.
    AS3ScriptInfo& statements =
        fx.Script({0x5D, fx.U8(fx.trace), 0x2C, fx.U8(fx.hi), 0x4F, fx.U8(fx.trace), 0x01});
    // The trace call survives the hiding of setup statements, so the script has code of its own.
    EXPECT_TRUE(statements.HasOwnCode());
    AS3ScriptInfo& function = fx.Script({});
    AS3Method& body = fx.b.Method({});
    fx.b.Body(body, {0x47}, 1);
    function.m_traits.push_back(AS3abcReaderAccess::Trait(fx.helper, AS3Trait::Method, body.m_index));
    EXPECT_TRUE(function.HasOwnCode());
    AS3ScriptInfo& variable = fx.Script({});
    variable.m_traits.push_back(AS3abcReaderAccess::Trait(fx.count, AS3Trait::Slot, 1));
    // A Slot trait answers true in the same way, without any statements.
    EXPECT_TRUE(variable.HasOwnCode());
}

TEST(AS3ScriptPrinter, PrintsDefinitionsAndStatementsWithoutClassSetup) {
    ScriptFixture fx;
    AS3ScriptInfo& script =
        fx.Script({0x5D, fx.U8(fx.trace), 0x2C, fx.U8(fx.hi), 0x4F, fx.U8(fx.trace), 0x01});
    AS3Method& body = fx.b.Method({});
    fx.b.Body(body, {0x47}, 1);
    script.m_traits.push_back(AS3abcReaderAccess::Trait(fx.helper, AS3Trait::Method, body.m_index));
    script.m_traits.push_back(AS3abcReaderAccess::Trait(fx.count, AS3Trait::Slot, 1));
    const std::string text = fx.Text(script);
    EXPECT_NE(text.find("package "), std::string::npos) << text;
    // Level 1 with width 4 gives the four leading spaces.
    EXPECT_NE(text.find("    var count:*;"), std::string::npos) << text;
    EXPECT_NE(text.find("function helper()"), std::string::npos) << text;
    EXPECT_NE(text.find("    trace(\"hi\");"), std::string::npos) << text;
    // The setproperty that stores Main is hidden as class setup.
    EXPECT_EQ(text.find("Main ="), std::string::npos) << text;
    // The trailing returnvoid is hidden, so no line starts with return.
    EXPECT_EQ(text.find("\r\n    return"), std::string::npos) << text;
    // Balanced braces: the package block and the function body each open and close once.
    EXPECT_EQ(std::count(text.begin(), text.end(), '{'), std::count(text.begin(), text.end(), '}')) << text;
    // The listings show the initialiser.
    EXPECT_NE(fx.Text(script, AS3PCodeMode).find("_as3_newclass"), std::string::npos);
}

TEST(AS3ScriptPrinter, NamespacesAndGlobalSlotsOfTheScriptItself) {
    ScriptFixture fx;
    AS3ScriptInfo& first = fx.Script({});
    first.m_traits.push_back(AS3abcReaderAccess::Trait(fx.b.QName("", "first", 0x16), AS3Trait::Slot, 2));
    // trace(<slot 2 of the global object>) in the second script.
    AS3ScriptInfo& second = fx.Script({0x5D, fx.U8(fx.trace), 0x64, 0x6C, 0x02, 0x4F, fx.U8(fx.trace), 0x01});
    // Both scripts use slot id 2. The expected text shows that the second script's read resolves
    // to its own trait, not to the first script's.
    second.m_traits.push_back(AS3abcReaderAccess::Trait(fx.b.QName("", "second", 0x16), AS3Trait::Slot, 2));
    AS3Trait ns = AS3abcReaderAccess::Trait(fx.b.QName("", "mx_internal", 0x16), AS3Trait::Const, 3);
    ns.m_valueKind = 0x08;
    // A const whose value refers to a pool namespace entry, which is expected to print as a
    // namespace declaration holding that string.
    ns.m_valueIndex = fx.b.Namespace(0x08, "http://www.adobe.com/2006/flex/mx/internal");
    second.m_traits.push_back(ns);
    const std::string text = fx.Text(second);
    EXPECT_NE(text.find("    trace(second);"), std::string::npos) << text;
    EXPECT_NE(text.find("    public namespace mx_internal = \"http://www.adobe.com/2006/flex/mx/internal\";"),
              std::string::npos)
        << text;
}

}  // namespace
