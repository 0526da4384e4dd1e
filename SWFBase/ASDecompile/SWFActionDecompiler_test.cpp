#include "SWFBase/ASDecompile/SWFActionDecompiler.h"

#include <gtest/gtest.h>

#include <random>

#include "SWFBase/ASDecompile/ActionTestSupport_test.h"
#include "SWFBase/ASDecompile/HTMLTag.h"
#include "SWFBase/ASDecompile/SWFActionSegment.h"

using namespace actiontest;

namespace {

// Source text of a DoAction block, lines joined by '\n'.
std::string Code(const Bytes& bytes, uint32_t version = 6, bool endComments = false)
{
    // Only the bytes and the version vary here; the other segment arguments are fixed for every
    // call made through Code.
    CSWFActionSegment segment(bytes.data(), bytes.size(), version, 1, 0, nullptr, 0, 0, 1);
    // endComments switches trailer comments such as "// End of ifFrameLoaded" on, as
    // IfFrameLoadedEndsAtBlockEnd shows. The expected bodies carry the four-space indent that goes
    // with the last argument.
    std::string text = segment.GetCodeString(endComments, 0, 4);
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // A \r is dropped only when a \n follows it, so "a\r\nb" becomes "a\nb" while a lone \r
        // stays. Expectations can therefore be written with \n alone.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        out += text[i];
    }
    return out;
}

std::string Code(const Asm& a, uint32_t version = 6) { return Code(a.bytes(), version); }

// Appends the action that the expected text prints as trace (...), so its operand is whatever
// expression the builder left on the stack.
Asm Trace(Asm a) { return a.op(0x26); }

// One table row: name labels a failure, want is the whole expected text including the final
// newline, and version defaults to 6 as in Code.
struct Case {
    const char* name;
    Asm code;
    const char* want;
    uint32_t version = 6;
};

void RunCases(const std::vector<Case>& cases)
{
    // EXPECT rather than ASSERT, so every row runs even after one fails.
    for (const Case& c : cases) EXPECT_EQ(Code(c.code, c.version), c.want) << c.name;
}

TEST(ActionExpressions, OperatorsAndBuiltIns)
{
    // Operands are pushed left first. For example, a, b, c followed by two subtractions prints a -
    // (b - c), while subtracting before pushing c prints a - b - c. Pushing 0 before x prints
    // unary minus, but 1 stays as 1 - x. A literal on the left of a less-than moves to the right
    // as x > 5, while the strict comparison keeps its sides. The or/and rows use the Dup, If, Pop
    // pattern that ParseActionDup recognises. The empty-stack rows show that missing operands
    // print as null.
    RunCases({
        {"right nesting", Trace(Asm().var("a").var("b").var("c").op(0x0B).op(0x0B)), "trace (a - (b - c));\n"},
        {"left nesting", Trace(Asm().var("a").var("b").op(0x0B).var("c").op(0x0B)), "trace (a - b - c);\n"},
        {"negation", Trace(Asm().push({I(0)}).var("x").op(0x0B)), "trace (-x);\n"},
        {"one minus", Trace(Asm().push({I(1)}).var("x").op(0x0B)), "trace (1 - x);\n"},
        {"literal moves right", Trace(Asm().push({I(5)}).var("x").op(0x48)), "trace (x > 5);\n"},
        {"strict keeps side", Trace(Asm().push({I(5)}).var("x").op(0x66)), "trace (5 === x);\n"},
        {"not of less", Trace(Asm().var("a").var("b").op(0x48).op(0x12)), "trace (a >= b);\n"},
        {"double not", Trace(Asm().var("a").op(0x12).op(0x12)), "trace (a);\n"},
        {"old add keeps quotes", Trace(Asm().push({S("ab"), S("cd")}).op(0x0A)), "trace (\"ab\" + \"cd\");\n", 4},
        {"old add of a number and a string", Trace(Asm().push({S("300"), S("150a")}).op(0x0A)),
         "trace (300 + \"150a\");\n", 4},
        {"old less of strings", Trace(Asm().var("a").push({S("b c")}).op(0x0F)), "trace (a < \"b c\");\n", 4},
        {"old equals of strings", Trace(Asm().push({S("x"), S("y")}).op(0x0E)), "trace (\"x\" == \"y\");\n", 4},
        {"add2 keeps quotes", Trace(Asm().push({S("abc"), S("def")}).op(0x47)), "trace (\"abc\" + \"def\");\n"},
        {"precedence", Trace(Asm().var("a").var("b").op(0x47).var("c").op(0x0C)), "trace ((a + b) * c);\n"},
        {"substring", Trace(Asm().var("s").push({I(2), I(3)}).op(0x15)), "trace (substring(s, 2, 3));\n"},
        {"getTimer", Trace(Asm().op(0x34)), "trace (getTimer());\n"},
        {"cast", Trace(Asm().var("Foo").var("o").op(0x2B)), "trace ((Foo)(o));\n"},
        {"delete member", Asm().var("this").push({S("x")}).op(0x3A).op(0x17), "delete this.x;\n"},
        {"delete bracket", Asm().var("o").push({S("a b")}).op(0x3A).op(0x17), "delete o[\"a b\"];\n"},
        {"or", Trace(Asm().var("a").op(0x4C).if_(8).op(0x17).var("b")), "trace (a || b);\n"},
        {"and", Trace(Asm().var("a").op(0x4C).op(0x12).if_(8).op(0x17).var("b")), "trace (a && b);\n"},
        {"dup of nothing", Asm().op(0x4C).op(0x26), "trace (null);\n"},
        {"empty stack add", Trace(Asm().op(0x0A)), "trace (null + null);\n"},
        {"typeof", Trace(Asm().var("x").op(0x44)), "trace (typeof(x));\n"},
    });
}

TEST(ActionPush, LiteralsAndRegisters)
{
    // At version 4, a string of plain decimal digits, optionally led by a minus, prints as a
    // number. A leading zero, a plus sign, a space, any letter, or a value beyond 32 bits keeps it
    // quoted, and from version 5 on it always stays quoted. Special doubles print as Number
    // constants. A pool index past the pool prints NULL. A register read before any store prints
    // as _locN, and the first store declares it with var. Register 0 read back prints the stored
    // expression itself.
    RunCases({
        {"v4 integer string", Trace(Asm().push({S("42")})), "trace (42);\n", 4},
        {"v5 string stays", Trace(Asm().push({S("42")})), "trace (\"42\");\n", 5},
        {"v4 mixed string", Trace(Asm().push({S("4a")})), "trace (\"4a\");\n", 4},
        {"v4 leading zero", Trace(Asm().push({S("010")})), "trace (\"010\");\n", 4},
        {"v4 sign and space", Asm().push({S("+1")}).op(0x26).push({S(" 5")}).op(0x26),
         "trace (\"+1\");\ntrace (\" 5\");\n", 4},
        {"v4 beyond 32 bits", Trace(Asm().push({S("99999999999")})), "trace (\"99999999999\");\n", 4},
        {"v4 negative", Trace(Asm().push({S("-12")})), "trace (-12);\n", 4},
        {"infinity", Trace(Asm().push({Dbits(0x7FF00000, 0)})), "trace (Number.POSITIVE_INFINITY);\n"},
        {"max", Trace(Asm().push({Dbits(0x7FEFFFFF, 0xFFFFFFFF)})), "trace (Number.MAX_VALUE);\n"},
        {"nan", Trace(Asm().push({Dbits(0x7FF80000, 0)})), "trace (Number.NaN);\n"},
        {"tiny double", Trace(Asm().push({D(1e-20)})), "trace (1e-20);\n"},
        {"double", Trace(Asm().push({D(2.5)})), "trace (2.5);\n"},
        {"nearly one", Trace(Asm().push({D(0.99999999999)})), "trace (0.99999999999);\n"},
        {"small", Trace(Asm().push({D(1e-15)})), "trace (1e-15);\n"},
        {"many digits", Trace(Asm().push({D(127.99609375)})), "trace (127.99609375);\n"},
        {"whole double", Trace(Asm().push({D(4294967295.0)})), "trace (4294967295);\n"},
        {"large fraction", Trace(Asm().push({D(10485760.5)})), "trace (10485760.5);\n"},
        {"float", Trace(Asm().push({F(0.1f)})), "trace (0.1);\n"},
        {"whole float", Trace(Asm().push({F(3.0f)})), "trace (3);\n"},
        {"integer", Trace(Asm().push({I(-7)})), "trace (-7);\n"},
        {"keywords", Asm().push({Null(), Undef(), B(true)}).op(0x26).op(0x26).op(0x26),
         "trace (true);\ntrace (undefined);\ntrace (null);\n"},
        {"escaped string", Trace(Asm().push({S("a\"b\n")})), "trace (\"a\\\"b\\n\");\n"},
        {"pool", Trace(Asm().pool({"x", "y"}).push({C8(1)})), "trace (\"y\");\n"},
        {"pool bad index", Trace(Asm().pool({"x"}).push({C8(5)})), "trace (NULL);\n"},
        {"register before store", Trace(Asm().push({R(3)})), "trace (_loc3);\n"},
        {"register after store", Asm().push({I(1)}).store(3).op(0x17).push({R(3)}).op(0x26),
         "var _loc3 = 1;\ntrace (_loc3);\n"},
        {"store undefined", Asm().push({Undef()}).store(3).op(0x17).push({Undef()}).store(3).op(0x17),
         "var _loc3;\n_loc3 = undefined;\n"},
        {"register 0 copies", Asm().var("a").var("b").op(0x47).store(0).push({R(0)}).op(0x26),
         "trace (a + b);\n"},
    });
}

TEST(ActionPush, ValuesCutByTheEndEndThePush)
{
    // Declared length 10, only an integer's type byte and two bytes left.
    Bytes cut = {0x96, 10, 0, 0, 'a', 0, 7, 1, 2};
    EXPECT_EQ(Code(Asm().raw(cut).op(0x26)), "");  // the Push body swallows the Trace byte
    // Dropping the last two bytes cuts into the final pushed value; only the absence of a throw is
    // checked.
    Bytes clipped = Asm().push({S("a"), I(1)}).bytes();
    clipped.pop_back();
    clipped.pop_back();
    EXPECT_NO_THROW(Code(clipped));
}

TEST(ActionFunctions, HeadsAndBodies)
{
    Asm body = Trace(Asm().var("a"));
    // The declared code size equals body.size(), so exactly the body's trace is decoded inside the
    // function and printed indented under its head.
    Asm named = Asm().function("f", {"a", "b"}, static_cast<uint16_t>(body.size())).raw(body.bytes()).op(0);
    EXPECT_EQ(Code(named), "function f(a, b)\n{\n    trace (a);\n}\n");

    Asm body2 = Trace(Asm().push({R(1)})).raw(Trace(Asm().push({R(2)})).bytes());
    // The extra 6 bytes cover the third trace: a push of one register value (a 3-byte action
    // header, plus a type byte and a register index) and the one-byte trace. With these flags the
    // expected text shows register 1 as this and register 2 as _root, while register 3 carries the
    // parameter name p.
    Asm preload = Asm().function2("g", {{3, "p"}}, 0x41, 0, static_cast<uint16_t>(body2.size() + 6))
                      .raw(body2.bytes())
                      .raw(Trace(Asm().push({R(3)})).bytes())
                      .op(0);
    EXPECT_EQ(Code(preload), "function g(p)\n{\n    trace (this);\n    trace (_root);\n    trace (p);\n}\n");

    // A nameless function between a pushed name and the action the expected text shows as an
    // assignment prints as a function literal assigned to h, closed by a semicolon.
    Asm literal = Asm().push({S("h")})
                      .function("", {}, static_cast<uint16_t>(body.size()))
                      .raw(body.bytes())
                      .op(0x1D)
                      .op(0);
    EXPECT_EQ(Code(literal), "h = function ()\n{\n    trace (a);\n};\n");
}

TEST(ActionFrame, JumpsIntoActionsLandInside)
{
    // Jump +4 over the next action's header: its handler must not run and
    // decoding resumes one byte into its body.
    Asm a = Asm().jump(4).act(0x96, {0x07, 0x06, 0x26, 0, 0, 0, 0, 0, 0, 0});
    // The bytes inside the skipped push body are decoded as actions of their own, which is where
    // the play and trace lines come from.
    EXPECT_EQ(Code(a), "\nplay ();\ntrace (null);\n");

    // If +3 lands on the next action's body: the If disappears.
    Asm b = Asm().var("c").if_(3).act(0x96, {0x07, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(Code(b).find("if"), std::string::npos);

    // Offsets 1 and 2 land inside the next action's header.
    for (int16_t d : {1, 2}) EXPECT_NO_THROW(Code(Asm().jump(d).act(0x96, {7, 1, 0, 0, 0}).op(0x07)));
}

TEST(ActionFrame, IfFrameLoadedEndsAtBlockEnd)
{
    // The frame field 0 prints as ifFrameLoaded(1) because ParseActionWaitForFrame adds one. The
    // skip count 2 places the next two actions inside the braces, and the block end closes them.
    Asm a = Asm().act(0x8A, {0, 0, 2}).op(0x06).op(0x07);
    EXPECT_EQ(Code(a.bytes(), 6, true), "ifFrameLoaded(1)\n{\n    play ();\n    stop ();\n} // End of ifFrameLoaded\n");
}

TEST(ActionFrame, FunctionBasesKeepOuterOperands)
{
    // With one operand pushed, the first pop returns it, and a second pop on the now empty stack
    // still returns an operand, whose text is null. The caller owns both and deletes both.
    CSWFActionDecompiler d(nullptr, 0, 6);
    d.PushOp(new CSWFOperand());
    CSWFOperand* popped = d.PopTopOp();
    CSWFOperand* extra = d.PopTopOp();
    EXPECT_EQ(extra->m_text, "null");
    delete popped;
    delete extra;
}

TEST(ActionFrame, NestingAndExpressionBudgets)
{
    // 2000 nested function headers, each claiming the rest of the block.
    Asm nested;
    // Each head declares 0xFFFF bytes, more than the block holds, so every function nests inside
    // the previous one 2000 levels deep.
    for (int i = 0; i < 2000; ++i) nested.function("", {}, 0xFFFF);
    EXPECT_NO_THROW(Code(nested));

    // Dup/Add doubling and a long unary chain stay bounded.
    Asm doubling = Asm().var("x");
    // Each round duplicates the whole expression and adds the copy to it, so its full text would
    // double 4000 times. The output must carry kTooLargeMarker and stay under 200 KiB.
    for (int i = 0; i < 4000; ++i) doubling.op(0x4C).op(0x47);
    std::string text = Code(Trace(doubling));
    EXPECT_NE(text.find(kTooLargeMarker), std::string::npos);
    EXPECT_LT(text.size(), 200u * 1024);

    Asm chain = Asm().var("x");
    // 20000 pairs of unary actions give a chain deep enough to reach the same marker.
    for (int i = 0; i < 20000; ++i) chain.op(0x12).op(0x50);
    EXPECT_NE(Code(Trace(chain)).find(kTooLargeMarker), std::string::npos);
}

TEST(ActionFrame, CountsAreClampedToTheStack)
{
    // The count 1000000 is far more than the stack holds, so only a is taken as an argument.
    // Likewise 2000000000 leaves an array of the two remaining values.
    EXPECT_EQ(Code(Trace(Asm().var("a").push({I(1000000), S("f")}).op(0x3D))), "trace (f(a));\n");
    EXPECT_EQ(Code(Trace(Asm().push({I(2), I(1), I(2000000000)}).op(0x42))), "trace ([1, 2]);\n");
}

TEST(ActionFrame, RandomAndTruncatedBytesAlwaysGiveText)
{
    // A fixed seed makes the random blocks the same on every run.
    std::mt19937 rng(1234);
    for (int round = 0; round < 3000; ++round) {
        Bytes b(rng() % 200);
        for (auto& x : b) x = static_cast<uint8_t>(rng());
        // Bias towards real action codes so handlers get exercised.
        for (size_t i = 0; i < b.size(); i += 1 + rng() % 7) b[i] = static_cast<uint8_t>(0x80 | (rng() % 0x20));
        // Version 4 to 9, a second argument of 1 to 4, and a random third argument vary the
        // segment setup across rounds.
        CSWFActionSegment s(b.data(), b.size(), 4 + rng() % 6, 1 + rng() % 4, rng(), nullptr, 0, 0, 1);
        // Coloured output is on for even rounds. Only a non-null result is required, whatever the
        // end-comment and middle arguments.
        CHTMLScope html(round % 2 == 0);
        EXPECT_NE(s.GetCodeString(round % 3 == 0, round % 2, 4), nullptr);
    }
}

// Well-formed actions with random branches, bodies and scopes: every pass and
// the printer meet tangled but decodable control flow.
TEST(ActionFrame, RandomControlFlowAlwaysGivesText)
{
    // Each round builds 5 to 64 actions whose branch offsets fall in -50..69, so targets can point
    // backwards, forwards, or outside the block.
    std::mt19937 rng(99);
    for (int round = 0; round < 700; ++round) {
        Asm a;
        int n = 5 + static_cast<int>(rng() % 60);
        for (int i = 0; i < n; ++i) {
            int16_t off = static_cast<int16_t>(static_cast<int>(rng() % 120) - 50);
            switch (rng() % 16) {
            case 0: a.var("v"); break;
            case 1: a.push({I(static_cast<int32_t>(rng() % 5)), S("s")}); break;
            case 2: a.op(0x47); break;
            case 3: a.op(0x48).op(0x12); break;
            case 4: a.if_(off); break;
            case 5: a.jump(off); break;
            case 6: a.op(0x1D); break;
            case 7: a.op(0x17); break;
            case 8: a.op(0x26); break;
            case 9: a.function(rng() % 2 ? "" : "f", {"p"}, static_cast<uint16_t>(rng() % 40)); break;
            // A try record laid out as ParseActionTry reads it: a flags byte, three 16-bit sizes,
            // and a catch name, so its ranges overlap other structures.
            case 10: a.act(0x8F, {static_cast<uint8_t>(rng() % 8), static_cast<uint8_t>(rng() % 20), 0,
                                   static_cast<uint8_t>(rng() % 20), 0, static_cast<uint8_t>(rng() % 9), 0, 'e', 0});
                break;
            // An action whose body is one random 16-bit size below 30.
            case 11: a.act(0x94, {static_cast<uint8_t>(rng() % 30), 0}); break;
            case 12: a.store(static_cast<uint8_t>(rng() % 4)); break;
            case 13: a.op(0x4C); break;
            case 14: a.push({R(static_cast<uint8_t>(rng() % 4))}).op(0x50); break;
            default: a.var("x").push({I(1)}).op(0x66); break;
            }
        }
        const Bytes& b = a.bytes();
        // Coloured and plain output alternate by round.
        CHTMLScope html(round % 2 == 0);
        CSWFActionSegment s(b.data(), b.size(), 7, 1, 0, nullptr, 0, 0, 1);
        EXPECT_NE(s.GetCodeString(round % 3 != 0, round % 2, 4), nullptr);
    }
}

}  // namespace
