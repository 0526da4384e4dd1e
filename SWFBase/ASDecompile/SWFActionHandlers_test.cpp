// Handler edge cases, read from the flat statement list (decoding without the
// structuring passes) so each table row shows one handler's own text.
#include <gtest/gtest.h>

#include "SWFBase/ASDecompile/ActionTestSupport_test.h"
#include "SWFBase/ASDecompile/HTMLTag.h"
#include "SWFBase/ASDecompile/SWFActionDecompiler.h"

using namespace actiontest;

namespace {

// Builds the bytes, decodes them at the given player version (6 unless a row asks otherwise) and
// joins the text of the statements one per line. Hidden statements and statements with code 0 are
// left out, so a row compares only the text that its own actions produce.
std::string Decoded(const Asm& a, uint32_t version = 6)
{
    const Bytes& b = a.bytes();
    CSWFActionDecompiler d(b.data(), static_cast<uint32_t>(b.size()), version);
    d.DumpActionStatement(true);
    std::string out;
    for (const CSWFStatement* s : d.m_statements)
        if (s->m_type != kStHidden && s->m_code != 0) out += s->m_text + "\n";
    return out;
}

// One table row: the label reported on a mismatch, the assembled actions, and the exact expected
// text, with a newline after each statement.
struct Case {
    const char* name;
    Asm code;
    const char* want;
};

// Each row is decoded on its own at version 6. EXPECT_EQ does not stop the test, so a failing row
// names itself and the remaining rows still run.
void RunCases(const std::vector<Case>& cases)
{
    for (const Case& c : cases) EXPECT_EQ(Decoded(c.code), c.want) << c.name;
}

// Appends action 0x26 to the given code; the expected texts show it as trace (...). A row can then
// show the value left on the stack as an expression.
Asm T(Asm a) { return a.op(0x26); }

// Names that do not spell an identifier are wrapped in eval, such as a leading digit or the word
// true. The name "/:$version" becomes getVersion(), and an empty target with property index 0
// reads as the clip's own _x. Member names with a space, a colon, a hash or a number use brackets,
// while a UTF-8 name stays dotted.
TEST(ActionHandlers, VariablesPropertiesMembers)
{
    // The increment row pushes a name, reads the same name, applies 0x50 and sets it, which prints
    // as x++. The compound row keeps the longer x = x + 5 form. When a value is stored to register
    // 0 and then pushed, the assignment itself becomes the value, as in b = 5.
    RunCases({
        {"variable", T(Asm().var("x")), "trace (x);\n"},
        {"version", T(Asm().var("/:$version")), "trace (getVersion());\n"},
        {"digit name", T(Asm().var("1abc")), "trace (eval(\"1abc\"));\n"},
        {"true name", T(Asm().var("true")), "trace (eval(true));\n"},
        {"computed name", T(Asm().var("a").var("b").op(0x47).op(0x1C)), "trace (eval(a + b));\n"},
        {"assign string", Asm().push({S("x"), S("s")}).op(0x1D), "x = \"s\";\n"},
        {"computed target", Asm().var("y").push({S("v")}).op(0x1C).op(0x1D), "set(y, v);\n"},
        {"increment", Asm().push({S("x")}).var("x").op(0x50).op(0x1D), "x++;\n"},
        {"postfix value", T(Asm().var("x").push({S("x")}).var("x").op(0x50).op(0x1D)), "trace (x++);\n"},
        {"value of assignment", T(Asm().push({S("b"), I(5)}).store(0).op(0x1D).push({R(0)})).op(0), "trace (b = 5);\n"},
        {"assignment statement", Asm().push({S("b"), I(5)}).store(0).op(0x1D).push({R(0)}).op(0x17).op(0),
         "(b = 5);\n"},
        {"compound stays", Asm().push({S("x")}).var("x").push({I(5)}).op(0x47).op(0x1D), "x = x + 5;\n"},
        {"own property", T(Asm().push({S(""), I(0)}).op(0x22)), "trace (_x);\n"},
        {"clip property", T(Asm().var("mc").push({I(13)}).op(0x22)), "trace (getProperty(mc, _name));\n"},
        {"set property", Asm().var("mc").push({I(7), B(false)}).op(0x23), "setProperty(mc, _visible, false);\n"},
        {"local", Asm().push({S("a"), I(1)}).op(0x3C).push({S("b")}).op(0x41), "var a = 1;\nvar b;\n"},
        {"member of expression", T(Asm().var("a").var("b").op(0x47).push({S("length")}).op(0x4E)),
         "trace ((a + b).length);\n"},
        {"numeric member", T(Asm().var("o").push({I(0)}).op(0x4E)), "trace (o[0]);\n"},
        {"spaced member", T(Asm().var("o").push({S("a b")}).op(0x4E)), "trace (o[\"a b\"]);\n"},
        {"colon member", T(Asm().var("ns").push({S("attributes")}).op(0x4E).push({S("xmlns:n1")}).op(0x4E)),
         "trace (ns.attributes[\"xmlns:n1\"]);\n"},
        {"hash member", Asm().var("o").push({S("a#b")}).var("v").op(0x4F), "o[\"a#b\"] = v;\n"},
        {"non-ASCII member", T(Asm().var("o").push({S("caf\xc3\xa9")}).op(0x4E)), "trace (o.caf\xc3\xa9);\n"},
        {"eval of a register", T(Asm().push({R(3)}).op(0x1C)), "trace (eval(_loc3));\n"},
        {"eval of a call", T(Asm().push({I(0), S("f")}).op(0x3D).op(0x1C)), "trace (eval(f()));\n"},
        {"eval of a parameter",
         Asm().function2("g", {{1, "name"}}, 0, 0, 7).push({R(1)}).op(0x1C).op(0x26),
         "function g(name)\ntrace (eval(name));\n"},
        {"literal object get", T(Asm().push({S("abc"), S("x")}).op(0x4E)), "trace (\"abc\".x);\n"},
        {"literal object set", Asm().push({S("abc"), S("x")}).var("v").op(0x4F), "abc.x = v;\n"},
    });
}

// A method name that is undefined or empty calls the object itself, so o(a) is printed rather than
// o.undefined(a). In the array row the items are pushed last first: a, 2, 1, count 3 prints [1, 2,
// "a"]. In the object row each pair is pushed as name then value, so x, 1, y, "b", count 2 prints
// {x: 1, y: "b"}. The clip depth loses 16384: 16390 prints as 6, and i + 16384 prints as i.
TEST(ActionHandlers, CallsObjectsClipsUrls)
{
    // The 0x83 rows cover these cases. A URL starting "FSCommand:" prints as fscommand. An empty
    // URL with window "_level1" prints as unloadMovieNum(1), and a window "_levelN" with a URL
    // prints as loadMovieNum. The 0x9A flag byte selects loadMovie (0x40), loadVariablesNum
    // (0x80), loadVariables (0xC0), and GET (0x01) or POST (0x02); an empty URL with 0x40 prints
    // as unloadMovie. Frame operand 0 prints as frame 1.
    RunCases({
        {"call undefined method", T(Asm().var("a").push({I(1)}).var("o").push({Undef()}).op(0x52)),
         "trace (o(a));\n"},
        {"numeric method", T(Asm().push({I(0)}).var("o").push({I(0)}).op(0x52)), "trace (o[0]());\n"},
        {"spaced method", T(Asm().push({I(0)}).var("o").push({S("a b")}).op(0x52)), "trace (o[\"a b\"]());\n"},
        {"call empty method name", T(Asm().push({I(0)}).var("o").push({S("")}).op(0x52)), "trace (o());\n"},
        {"new undefined method", T(Asm().push({I(0)}).var("cls").push({Undef()}).op(0x53)), "trace (new cls());\n"},
        {"new empty method name", T(Asm().var("a").push({I(1)}).var("cls").push({S("")}).op(0x53)),
         "trace (new cls(a));\n"},
        {"new spaced method", T(Asm().push({I(0)}).var("o").push({S("a b")}).op(0x53)), "trace (new o[\"a b\"]());\n"},
        {"new", T(Asm().push({I(0), S("Date")}).op(0x40)), "trace (new Date());\n"},
        {"new method", T(Asm().push({I(0)}).var("o").push({S("m")}).op(0x53)), "trace (new o.m());\n"},
        {"array", T(Asm().push({S("a"), I(2), I(1), I(3)}).op(0x42)), "trace ([1, 2, \"a\"]);\n"},
        {"object", T(Asm().push({S("x"), I(1), S("y"), S("b"), I(2)}).op(0x43)), "trace ({x: 1, y: \"b\"});\n"},
        {"clone offset", Asm().var("src").var("name").push({I(16384)}).var("i").op(0x47).op(0x24),
         "duplicateMovieClip(src, name, i);\n"},
        {"clone integer", Asm().var("src").var("name").push({I(16390)}).op(0x24), "duplicateMovieClip(src, name, 6);\n"},
        {"drag", Asm().push({I(0), I(1)}).var("t").op(0x27), "startDrag (t, true);\n"},
        {"drag bounds", Asm().push({I(1), I(2), I(3), I(4), I(1), I(0)}).var("t").op(0x27),
         "startDrag (t, false, 1, 2, 3, 4);\n"},
        {"goto", Asm().act(0x81, {0, 0}), "gotoAndStop(1);\n"},
        {"fscommand", Asm().act(0x83, {'F', 'S', 'C', 'o', 'm', 'm', 'a', 'n', 'd', ':', 'q', 0, 0}),
         "fscommand(\"q\");\n"},
        {"unload level", Asm().act(0x83, {0, '_', 'l', 'e', 'v', 'e', 'l', '1', 0}), "unloadMovieNum(1);\n"},
        {"load level", Asm().act(0x83, {'u', 0, '_', 'l', 'e', 'v', 'e', 'l', '0', 0}), "loadMovieNum(\"u\", 0);\n"},
        {"get url", Asm().act(0x83, {'u', 0, 0}), "getURL(\"u\");\n"},
        {"load movie", Asm().push({S("u"), S("t")}).act(0x9A, {0x40}), "loadMovie(\"u\", \"t\");\n"},
        {"load variables num", Asm().push({S("u"), S("_level0")}).act(0x9A, {0x80}),
         "loadVariablesNum(\"u\", 0);\n"},
        {"load variables", Asm().push({S("u"), S("t")}).act(0x9A, {0xC0}), "loadVariables(\"u\", \"t\");\n"},
        {"get with GET", Asm().push({S("u"), S("t")}).act(0x9A, {0x01}), "getURL(\"u\", \"t\", \"GET\");\n"},
        {"get with POST", Asm().push({S("u"), S("t")}).act(0x9A, {0x02}), "getURL(\"u\", \"t\", \"POST\");\n"},
        {"unload movie", Asm().push({S(""), S("t")}).act(0x9A, {0x40}), "unloadMovie(\"t\");\n"},
    });
}

// Returning undefined prints a bare return. Returning a __get__ member is printed commented out,
// with the prefix stripped. The two scene-bias bytes after flag 0x02 are read but not shown. A
// target of "_target" and a popped A.prototype print nothing. An If whose offset lands before the
// block start still prints a numbered goto.
TEST(ActionHandlers, StatementsAndFlow)
{
    RunCases({
        {"return undefined", Asm().push({Undef()}).op(0x3E), "return;\n"},
        {"return getter", Asm().var("o").push({S("__get__x")}).op(0x4E).op(0x3E), "//return (o.x);\n"},
        {"stop", Asm().op(0x07), "stop ();\n"},
        {"goto and play", Asm().var("f").act(0x9F, {0x01}), "gotoAndPlay(f);\n"},
        {"scene bias", Asm().var("f").act(0x9F, {0x02, 5, 0}), "gotoAndStop(f);\n"},
        {"wait", Asm().act(0x8A, {0, 0, 0}).op(0x06), "ifFrameLoaded(1)\nplay ();\n"},
        {"set target", Asm().act(0x8B, {'m', 0}).act(0x8B, {0}), "tellTarget(\"m\")\n// End of TellTarget\n"},
        {"target2 self", Asm().push({S("_target")}).op(0x1C).op(0x20), ""},
        {"pop prototype", Asm().var("A").push({S("prototype")}).op(0x4E).op(0x17), ""},
        {"throw", Asm().var("e").op(0x2A), "throw e;\n"},
        {"call", Asm().push({S("fr")}).act(0x9E, {}), "call(\"fr\");\n"},
        {"label", Asm().act(0x8C, {'i', 0}), "gotoAndStop(\"i\");\n"},
        {"if before start", Asm().var("c").branch(0x9D, -200), "if (c) goto 11\n"},
        {"with", Asm().var("o").act(0x94, {0, 0}), "with (o)\n"},
    });
    // From here the expected texts carry span markup, so colouring is on while this object lives.
    CHTMLScope on(true);
    // The keyword sits inside two nested blue spans, and that exact nesting is part of what is
    // checked.
    EXPECT_EQ(Decoded(T(Asm().var("x"))),
              "<span class=\"blue\"><span class=\"blue\">trace</span></span> (x);\n");
    // Idioms are recognised on the uncoloured text: the page shows what the file shows.
    EXPECT_EQ(Decoded(Asm().push({Undef()}).op(0x3E)), "<span class=\"blue\">return</span>;\n");
}

// Every action that carries a string from the movie, given text that would
// close a literal or a name and run code: it stays inside a literal, or a name
// that only spells an identifier.
TEST(ActionHandlers, MovieStringsNeverBecomeCode)
{
    // The text closes a string literal and a call, calls another function and then opens a new
    // literal. The second string is how that text must appear once escaped: in outer quotes, with
    // each inner quote backslashed.
    const std::string evil = "x\"); evil(); trace(\"";
    const std::string quoted = "\"x\\\"); evil(); trace(\\\"\"";
    auto str = [](const std::string& s) { return S(s); };
    // Movie strings inside action bodies end with a zero byte, so each helper string gets one.
    auto bytes = [](const std::string& s) {
        Bytes b(s.begin(), s.end());
        b.push_back(0);
        return b;
    };
    // The 0x83 body holds the address and then the window, each ending with a zero byte. The
    // window's newline must come out as the \n escape.
    Bytes url = bytes(evil);
    const Bytes window = bytes("_blank\n");
    url.insert(url.end(), window.begin(), window.end());
    // The flag is 0x01 without bit 4, the try size is 1, and the catch and finally sizes are 0.
    // Because bit 4 is clear, a catch variable name follows rather than a register.
    Bytes tryBody{0x01, 1, 0, 0, 0, 0, 0};  // a try of one byte, an empty catch
    const Bytes name = bytes(evil);
    tryBody.insert(tryBody.end(), name.begin(), name.end());
    struct Row {
        const char* name;
        Asm code;
        std::string want;
    };
    // Strings placed in a literal are escaped. Strings used as function, parameter or catch names
    // have every character outside an identifier replaced by an underscore. For example, x");
    // evil(); trace(" has four characters between x and evil, four between evil and trace and two
    // after trace, giving x____evil____trace__. Keyword member names go in brackets.
    const Row rows[] = {
        {"frame label", Asm().act(0x8C, bytes(evil)), "gotoAndStop(" + quoted + ");\n"},
        {"tell target", Asm().act(0x8B, bytes(evil)).op(0x06).act(0x8B, {0}),
         "tellTarget(" + quoted + ")\nplay ();\n// End of TellTarget\n"},
        {"address and window", Asm().act(0x83, url), "getURL(" + quoted + ", \"_blank\\n\");\n"},
        {"pushed string", T(Asm().push({str(evil)})), "trace (" + quoted + ");\n"},
        {"pooled string", T(Asm().pool({evil}).push({C8(0)})), "trace (" + quoted + ");\n"},
        {"variable read", T(Asm().var(evil)), "trace (eval(" + quoted + "));\n"},
        {"variable set", Asm().push({str(evil), I(1)}).op(0x1D), "eval(" + quoted + ") = 1;\n"},
        {"local", Asm().push({str(evil)}).op(0x41), "var eval(" + quoted + ");\n"},
        {"function and parameter", Asm().function(evil, {evil}, 0),
         "function x____evil____trace__(x____evil____trace__)\n"},
        {"catch variable", Asm().act(0x8F, tryBody).op(0x07).op(0x06),
         "try\nstop ();\n// End of try\ncatch (x____evil____trace__)\n// End of catch\nplay ();\n"},
        {"keyword member read", T(Asm().var("o").push({str("function")}).op(0x4E)), "trace (o[\"function\"]);\n"},
        {"keyword member set", Asm().var("base").push({str("true"), I(1)}).op(0x4F), "base[\"true\"] = 1;\n"},
        {"keyword method", Asm().push({I(0)}).var("o").push({str("delete")}).op(0x52).op(0x17),
         "o[\"delete\"]();\n"},
        {"keyword deleted", Asm().var("o").push({str("class")}).op(0x3A).op(0x17), "delete o[\"class\"];\n"},
    };
    // Only hidden statements are filtered here, so any statement with code 0 would show in the
    // text.
    for (const Row& r : rows) {
        const Bytes& b = r.code.bytes();
        CSWFActionDecompiler d(b.data(), static_cast<uint32_t>(b.size()), 6);
        d.DumpActionStatement(true);
        std::string all;
        for (const CSWFStatement* s : d.m_statements)
            if (s->m_type != kStHidden) all += s->m_text + "\n";
        EXPECT_EQ(all, r.want) << r.name;
    }
}

// The flag 0x05 has bit 4 set, so a catch register index (2) follows the three sizes (1, 12, 0)
// instead of a name. The catch variable then prints as _loc2 and is assigned to e inside the
// catch.
TEST(ActionHandlers, CatchIntoARegisterNamesIt)
{
    Asm a = Asm().act(0x8F, {0x05, 1, 0, 12, 0, 0, 0, 2}).op(0x07).push({S("e")}).push({R(2)}).op(0x3C).op(0);
    const Bytes& b = a.bytes();
    CSWFActionDecompiler d(b.data(), static_cast<uint32_t>(b.size()), 6);
    d.DumpActionStatement(true);
    std::string all;
    // Nothing is filtered, so the closing marker from the final 0 action is part of the expected
    // text.
    for (const CSWFStatement* s : d.m_statements) all += s->m_text + "\n";
    EXPECT_EQ(all, "try\nstop ();\n// End of try\ncatch (_loc2)\nvar e = _loc2;\n// End of catch\n// End of the action\n");
}

// The catch size is 0 and the name e follows the sizes. The play () after "// End of catch" shows
// that the next action lands outside the empty block.
TEST(ActionHandlers, EmptyCatchIsKept)
{
    // catch (e) {} has no bytes, only the flag: dropping it would let the error through.
    Asm a = Asm().act(0x8F, {0x01, 1, 0, 0, 0, 0, 0, 'e', 0}).op(0x07).op(0x06).op(0);
    const Bytes& b = a.bytes();
    CSWFActionDecompiler d(b.data(), static_cast<uint32_t>(b.size()), 6);
    d.DumpActionStatement(true);
    std::string all;
    for (const CSWFStatement* s : d.m_statements) all += s->m_text + "\n";
    EXPECT_EQ(all, "try\nstop ();\n// End of try\ncatch (e)\n// End of catch\nplay ();\n// End of the action\n");
}

TEST(ActionHandlers, TellTargetsKeepTheirTarget)
{
    // A SetTarget to "mc" and the empty SetTarget that ends it are followed by a SetTarget2 whose
    // target is the variable t.
    Asm a = Asm().act(0x8B, {'m', 'c', 0}).act(0x8B, {0}).var("t").op(0x20);
    const Bytes& b = a.bytes();
    CSWFActionDecompiler d(b.data(), static_cast<uint32_t>(b.size()), 6);
    d.DumpActionStatement(true);
    std::vector<std::string> targets;
    for (const CSWFStatement* s : d.m_statements)
        if (s->m_type == kStTellTarget && !s->m_operands.empty()) targets.push_back(s->m_operands[0]->m_text);
    EXPECT_EQ(targets, (std::vector<std::string>{"mc", "t"}));
}

TEST(ActionHandlers, JumpToTheFunctionTailReturns)
{
    // function f() { if (c) return; trace(x); } with the body's tail padded.
    Asm body = Asm().var("c").op(0x12).if_(5).jump(8).var("x").op(0x26).raw({1, 1, 1});
    // The function's declared size is the whole padded body, so the function ends right after the
    // padding.
    Asm a = Asm().function("f", {}, static_cast<uint16_t>(body.size())).raw(body.bytes()).op(0);
    const Bytes& b = a.bytes();
    CSWFActionDecompiler d(b.data(), static_cast<uint32_t>(b.size()), 6);
    d.DumpActionStatement(true);
    bool sawReturn = false;
    // Only the presence of a return is checked, not where it appears.
    for (const CSWFStatement* s : d.m_statements) sawReturn = sawReturn || s->m_text == "return;";
    EXPECT_TRUE(sawReturn);
}

}  // namespace
