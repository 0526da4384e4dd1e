#include <gtest/gtest.h>

#include "SWFBase/ASDecompile/ActionTestSupport_test.h"
#include "SWFBase/ASDecompile/HTMLTag.h"
#include "SWFBase/ASDecompile/SWFActionDecompiler.h"
#include "SWFBase/ASDecompile/SWFActionSegment.h"

using namespace actiontest;

namespace {

// Builds a segment over the assembled bytes with the fixed arguments every table case shares and
// asks for its text with an indent of 4. It drops each '\r' so expectations can be written with
// '\n' alone; the sprite head check below shows the raw text uses "\r\n".
std::string Code(const Asm& a, bool endComments = false, int braceStyle = 0)
{
    const Bytes& bytes = a.bytes();
    CSWFActionSegment segment(bytes.data(), bytes.size(), 6, 1, 0, nullptr, 0, 0, 1);
    std::string text = segment.GetCodeString(endComments, braceStyle, 4);
    std::string out;
    for (char c : text)
        if (c != '\r') out += c;
    return out;
}

// x < 10 as the compiler leaves a loop test: !(x < 10).
Asm& LoopTest(Asm& a, const char* x) { return a.var(x).push({I(10)}).op(0x48).op(0x12); }

// One table row: the name is streamed on failure so a broken row can be found.
struct Case {
    const char* name;
    Asm code;
    const char* want;
};

// Label "top" opens the body and the test at the end branches back to it, which is the shape
// expected to print as do-while.
Asm DoWhile()
{
    Asm a;
    a.at("top").var("i").op(0x26).push({S("i"), I(1)}).op(0x1D);
    a.var("i").push({I(10)}).op(0x48).to(0x9D, "top");
    return a;
}

// The test at "top" branches out to "end", and the body jumps back to "top". With withBreak, a
// jump to "end" sits mid-body and trace (j) after it is still expected in the output.
Asm While(bool withBreak)
{
    Asm a;
    LoopTest(a.at("top"), "i").to(0x9D, "end");
    a.var("i").op(0x26);
    if (withBreak) a.to(0x99, "end").var("j").op(0x26);
    a.to(0x99, "top").at("end").op(0x07);
    return a;
}

// The initial assignment sits before "top" and the increment after the body, so all three parts
// are expected to fold into one for header.
Asm For()
{
    Asm a;
    a.push({S("i"), I(0)}).op(0x1D);
    LoopTest(a.at("top"), "i").to(0x9D, "end");
    a.var("i").op(0x26);
    a.push({S("i")}).var("i").op(0x50).op(0x1D);
    a.to(0x99, "top").at("end").op(0x00);
    return a;
}

// The open-source compiler's for: the step sits ahead of the test and the
// first round jumps over it.
Asm ForStepFirst(bool inFunction)
{
    Asm loop;
    loop.push({S("i"), I(0)}).op(0x1D).to(0x99, "test");
    loop.at("step").push({S("i")}).var("i").op(0x50).op(0x1D);
    LoopTest(loop.at("test"), "i").to(0x9D, "end");
    loop.var("i").op(0x26).to(0x99, "step");
    // Outside a function the loop is followed by a stop that stays outside it in the output.
    if (!inFunction) return loop.at("end").op(0x07);
    // The loop ends the function body: its exit is the body's end.
    loop.at("end");
    // The function's body length is the loop's byte size, so "end" falls exactly on the body's end
    // and the trailing stop prints after the closing brace.
    return Asm().function("f", {}, static_cast<uint16_t>(loop.size())).raw(loop.bytes()).op(0x07);
}

// for (var a in o) { for (var b in o) trace (b); } with the inner value kept
// in a register of its own.
Asm NestedForIn()
{
    Asm a;
    // Register 0 holds each outer enumerated value and register 1 the loop variable, which prints
    // as _loc1.
    a.var("o").op(0x55).at("outer").store(0).push({Null()}).op(0x49).to(0x9D, "outerEnd");
    a.push({R(0)}).store(1).op(0x17);
    // The inner loop uses registers 7 and 2, and register 2 prints as _loc2.
    a.var("o").op(0x55).at("inner").store(7).push({Null()}).op(0x49).to(0x9D, "innerEnd");
    a.push({R(7)}).store(2).op(0x17).push({R(2)}).op(0x26);
    a.to(0x99, "inner").at("innerEnd").to(0x99, "outer").at("outerEnd").op(0x07);
    return a;
}

// while ((f = l.shift()) != undefined) trace (f);
Asm ShiftLoop()
{
    Asm a;
    // The call result is stored in register 1 inside the test itself, so the test is expected to
    // print as a comma expression.
    a.at("top").push({I(0)}).var("l").push({S("shift")}).op(0x52).store(1);
    a.push({Undef()}).op(0x49).op(0x12).op(0x12).to(0x9D, "end");
    a.push({R(1)}).op(0x26).to(0x99, "top").at("end").op(0x07);
    return a;
}

Asm Continue()
{
    Asm a;
    LoopTest(a.at("top"), "i").to(0x9D, "end");
    a.var("c").op(0x12).to(0x9D, "skip").to(0x99, "top");  // if (c) continue;
    a.at("skip").var("i").op(0x26).to(0x99, "top").at("end").op(0x00);
    return a;
}

// Each case test branches to its own body and a plain jump reaches the default body at "other".
// Every body but the last jumps to "end", which gives the break lines.
Asm Switch()
{
    Asm a;
    a.var("x").push({I(1)}).op(0x66).to(0x9D, "one");
    a.var("x").push({I(2)}).op(0x66).to(0x9D, "two");
    a.to(0x99, "other");
    a.at("one").var("a").op(0x26).to(0x99, "end");
    a.at("two").var("b").op(0x26).to(0x99, "end");
    a.at("other").var("c").op(0x26);
    a.at("end").op(0x07);
    return a;
}

// Case bodies in another order than their tests.
Asm SwitchOutOfOrder()
{
    // There is no default: the fall-through jump goes straight to "end". The expected output
    // orders cases by body position, so case 2 prints first.
    Asm a;
    a.var("x").push({I(1)}).op(0x66).to(0x9D, "one");
    a.var("x").push({I(2)}).op(0x66).to(0x9D, "two");
    a.to(0x99, "end");
    a.at("two").var("b").op(0x26).to(0x99, "end");
    a.at("one").var("a").op(0x26).to(0x99, "end");
    a.at("end").op(0x07);
    return a;
}

Asm IfElse(bool elseIf)
{
    Asm a;
    a.var("a").push({I(1)}).op(0x67).op(0x12).to(0x9D, "else");  // a <= 1: skip the then-part
    a.var("big").op(0x26).to(0x99, "end");
    a.at("else");
    // The else-if variant adds a second test on b that skips to "last" for the final else.
    if (elseIf) a.var("b").op(0x12).to(0x9D, "last").var("mid").op(0x26).to(0x99, "end").at("last");
    a.var("small").op(0x26);
    a.at("end").op(0x07);
    return a;
}

Asm CommaRun()
{
    Asm a;
    // Each round assigns through register 0, then pushes register 0 and pops it. The three runs
    // are expected to merge into one parenthesized comma statement.
    for (const char* v : {"a", "b", "c"}) a.push({S(v), I(1)}).store(0).op(0x1D).push({R(0)}).op(0x17);
    return a.op(0x00);
}

TEST(ActionStructure, LoopsSwitchAndBranches)
{
    const Case cases[] = {
        {"do-while", DoWhile(), "do\n{\n    trace (i);\n    i = 1;\n} while (i < 10)\n"},
        {"while", While(false), "while (i < 10)\n{\n    trace (i);\n}\nstop ();\n"},
        {"break at offset 0", While(true), "while (i < 10)\n{\n    trace (i);\n    break;\n    trace (j);\n}\nstop ();\n"},
        {"continue", Continue(), "while (i < 10)\n{\n    if (c)\n    {\n        continue;\n    }\n    trace (i);\n}\n"},
        {"for", For(), "for (i = 0; i < 10; i++)\n{\n    trace (i);\n}\n"},
        {"for with the step first", ForStepFirst(false), "for (i = 0; i < 10; i++)\n{\n    trace (i);\n}\nstop ();\n"},
        {"nested for in", NestedForIn(),
         "for (var _loc1 in o)\n{\n    for (var _loc2 in o)\n    {\n        trace (_loc2);\n    }\n}\nstop ();\n"},
        {"stored call in a loop test", ShiftLoop(),
         "while (_loc1 = l.shift(), _loc1 != undefined)\n{\n    trace (_loc1);\n}\nstop ();\n"},
        {"for ending a function", ForStepFirst(true),
         "function f()\n{\n    for (i = 0; i < 10; i++)\n    {\n        trace (i);\n    }\n}\nstop ();\n"},
        {"switch", Switch(),
         "switch (x)\n{\n    case 1:\n    {\n        trace (a);\n        break;\n    }\n    case 2:\n    {\n"
         "        trace (b);\n        break;\n    }\n    default:\n    {\n        trace (c);\n    }\n}\nstop ();\n"},
        {"labels keep their bodies", SwitchOutOfOrder(),
         "switch (x)\n{\n    case 2:\n    {\n        trace (b);\n        break;\n    }\n    case 1:\n    {\n"
         "        trace (a);\n        break;\n    }\n}\nstop ();\n"},
        {"if else", IfElse(false),
         "if (a > 1)\n{\n    trace (big);\n}\nelse\n{\n    trace (small);\n}\nstop ();\n"},
        {"else if", IfElse(true),
         "if (a > 1)\n{\n    trace (big);\n}\nelse if (b)\n{\n    trace (mid);\n}\nelse\n{\n    trace (small);\n}\n"
         "stop ();\n"},
        {"comma run", CommaRun(), "(a = 1, b = 1, c = 1);\n"},
        {"goto and play", Asm().act(0x81, {4, 0}).op(0x06), "gotoAndPlay(5);\n"},
        {"label and play", Asm().act(0x8C, {'i', 'n', 0}).op(0x06), "gotoAndPlay(\"in\");\n"},
        {"goto then stop", Asm().act(0x81, {4, 0}).op(0x07), "gotoAndStop(5);\nstop ();\n"},
        {"open tellTarget", Asm().act(0x8B, {'m', 'c', 0}).op(0x07), "tellTarget(\"mc\")\n{\n    stop ();\n}\n"},
        {"register 0 store kept", Asm().push({S("b"), I(5)}).store(0).op(0x1D).op(0x07), "b = 5;\nstop ();\n"},
        {"property outside table", Asm().var("mc").push({I(99)}).op(0x22).op(0x26), "trace (getProperty(mc, 99));\n"},
        {"scene bias", Asm().var("f").act(0x9F, {0x03, 1, 0}).var("g").act(0x9F, {0x02, 1, 0}),
         "gotoAndPlay(f);\ngotoAndStop(g);\n"},
    };
    // The row name is printed beside any mismatch.
    for (const Case& c : cases) EXPECT_EQ(Code(c.code), c.want) << c.name;
}

TEST(ActionStructure, BraceStyleAndEndComments)
{
    // Brace style 1 puts opening braces on the header line. With end comments on, the if/else
    // closer is expected to read "end else if".
    EXPECT_EQ(Code(IfElse(false), true, 1),
              "if (a > 1) {\n    trace (big);\n}\nelse {\n    trace (small);\n} // end else if\nstop ();\n");
    EXPECT_EQ(Code(While(false), true), "while (i < 10)\n{\n    trace (i);\n} // end while\nstop ();\n");
}

TEST(ActionStructure, ButtonAndClipHeads)
{
    // type, flags and aux go into the segment's fourth, fifth and eighth constructor arguments.
    // Per the rows, type 2 gives on (...), type 3 gives onClipEvent (...) or on (...), and type 4
    // gives #initclip.
    struct Head { uint8_t type; uint32_t flags; uint8_t aux; const char* want; } heads[] = {
        {2, 0, 0, "on (release)\n{\n    stop ();\n}\n"},
        {2, 0x0005, 0, "on (press, rollOver)\n{\n    stop ();\n}\n"},
        {2, 0x4020, 0, "on (dragOver, keyPress \"<Space>\")\n{\n    stop ();\n}\n"},
        {2, 10 << 9, 0, "on (keyPress \"\\x0a\")\n{\n    stop ();\n}\n"},
        {2, 'A' << 9, 0, "on (keyPress \"A\")\n{\n    stop ();\n}\n"},
        {3, 0x20000, 10, "on (keyPress \"\\x0a\")\n{\n    stop ();\n}\n"},
        {3, 0x20000, 200, "on (keyPress \"\\xc8\")\n{\n    stop ();\n}\n"},
        {3, 0x40000, 0, "onClipEvent (construct)\n{\n    stop ();\n}\n"},
        {3, 0x3, 0, "onClipEvent (load, enterFrame)\n{\n    stop ();\n}\n"},
        {3, 0x401, 0, "on (press)\n{\n    stop ();\n}\n"},
        {3, 0, 0, "onClipEvent ()\n{\n    stop ();\n}\n"},
        {4, 0, 0, "#initclip 1\nstop ();\n#endinitclip\n"},
    };
    // Every head wraps the same one-byte body, which prints as stop ().
    Bytes stop{0x07};
    for (const Head& h : heads) {
        CSWFActionSegment s(stop.data(), stop.size(), 6, h.type, h.flags, nullptr, 0, h.aux, 1);
        std::string text = s.GetCodeString(true, 0, 4), out;
        for (char c : text)
            if (c != '\r') out += c;
        EXPECT_EQ(out, h.want) << h.flags;
        // Asks a second time to check that the text does not change between requests.
        EXPECT_EQ(std::string(s.GetCodeString(true, 0, 4)), text);  // a second request gives the same text
    }
    CSWFActionSegment clip(stop.data(), stop.size(), 6, 3, 0x1, nullptr, 0, 0, 1);
    // Sprite 7 and frame 2 are expected to show in the header comment as "sprite 7 in frame 3".
    // This output is not stripped, so it keeps its "\r\n" endings, indent 2 and brace style 1.
    clip.SetSpriteSeg(7, 2);
    EXPECT_EQ(std::string(clip.GetCodeString(true, 1, 2)),
              "// [onClipEvent of sprite 7 in frame 3]\r\nonClipEvent (load) {\r\n  stop ();\r\n}\r\n");
}

TEST(ActionStructure, HtmlKeepsTheSameStructure)
{
    for (const Asm& a : {DoWhile(), While(true), For(), Switch(), IfElse(true), CommaRun()}) {
        std::string plain = Code(a, true);
        std::string html;
        {
            // The scope sits in its own block so HTML mode ends before the next plain Code call.
            // Stripping tags from the HTML text must then give back the plain text exactly.
            CHTMLScope on(true);
            html = CHTMLTag::Instance()->RemoveHTMLTags(Code(a, true));
        }
        EXPECT_EQ(html, plain);
    }
}

TEST(ActionStructure, MovieTextIsEscapedInHtml)
{
    CHTMLScope on(true);
    // Script-like text from the movie goes through a pushed string, a frame label and a URL pair,
    // and each must come out as entities and never as raw tags.
    Asm a = Asm().push({S("<script>x</script>")}).op(0x26).act(0x8C, {'<', 'b', '>', 0});
    a.act(0x83, {'<', 'u', '>', 0, '&', 0});
    std::string text = Code(a);
    EXPECT_NE(text.find("getURL(<span class=\"brown\">\"&lt;u&gt;\"</span>, <span class=\"brown\">\"&amp;\"</span>);"),
              std::string::npos);
    EXPECT_EQ(text.find("<script>"), std::string::npos);
    EXPECT_NE(text.find("&lt;script&gt;"), std::string::npos);
    EXPECT_NE(text.find("&lt;b&gt;"), std::string::npos);
}

TEST(ActionStructure, StringsCannotPoseAsFunctions)
{
    Asm body = Asm().var("secret").op(0x26);
    // An anonymous function followed by a pop is expected to print with a trailing ";".
    Asm a = Asm().function("", {}, static_cast<uint16_t>(body.size())).raw(body.bytes()).op(0x17);
    a.push({S("@%@x@%@0@%@")}).op(0x26).op(0);
    // Per the expected text, each '@' in the string prints as \x40, so the output never holds the
    // "@%@" run the string carries.
    EXPECT_EQ(Code(a), "function ()\n{\n    trace (secret);\n};\ntrace (\"@%\\x40x@%\\x400@%\\x40\");\n");
}

TEST(ActionStructure, LongBlocksFinish)
{
    // Many forward branches and comma statements: the passes stay bounded.
    Asm a;
    // There are 8000 rounds of a forward branch to "end" plus a register-0 comma assignment.
    // Reaching the trailing stop shows the passes finished.
    for (int i = 0; i < 8000; ++i) a.var("c").to(0x9D, "end").push({S("v"), I(i)}).store(0).op(0x1D).push({R(0)}).op(0x17);
    a.at("end").op(0x07);
    std::string text = Code(a);
    EXPECT_NE(text.find("stop ();"), std::string::npos);
}

}  // namespace
