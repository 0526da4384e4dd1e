// Bodies whose printed source must say what the compiled code does: each table
// holds small hand-assembled bodies and the text they print.
#include <gtest/gtest.h>

#include "SWFBase/ASDecompile/AS3TestBlock_test.h"
#include "SWFBase/ASDecompile/HTMLTag.h"

namespace {

// Checks that small hand-assembled method bodies print as source that does what their bytecode
// does. Fixture builds one code segment whose pool holds a set of qualified names and a string,
// plus one method with a body, and Print runs PrintedBody over that segment and method for the
// bytes of an AS3Asm. Each TEST lists Case rows of a label, code and wanted text, and RunCases
// compares each printout and names the label on a mismatch. Tests that need more, such as
// exception tables or several scripts, add them through the same reader before printing. AS3Asm
// labels (at, to, lookupswitch) name positions, so branches need no hand-counted offsets.
struct Fixture {
    CHTMLScope plain{false};
    AS3abcCodeSegment seg{nullptr, 0, 72, nullptr};
    AS3abcReaderAccess b{seg};
    AS3Method* method = nullptr;
    uint32_t f, g, x, n, refs, trace, bitmap, vector, obj, str;

    Fixture() {
        // Every name has an empty namespace string, and the expected texts show them bare as f, g,
        // x and so on.
        f = b.QName("", "f");
        g = b.QName("", "g");
        x = b.QName("", "x");
        n = b.QName("", "n");
        refs = b.QName("", "refs");
        trace = b.QName("", "trace");
        bitmap = b.QName("", "Bitmap");
        vector = b.QName("", "Vector");
        obj = b.QName("", "o");
        str = b.String("a");
        method = &b.Method({0});
        b.Body(*method, {}, 8);
    }
    // Prints the fixture's method using the given bytes as its code.
    std::string Print(const AS3Asm& a) { return PrintedBody(seg, method, a.code()); }
};

struct Case {
    const char* what;
    AS3Asm code;
    const char* want;
};

void RunCases(Fixture& fx, const std::vector<Case>& cases) {
    // The label rides on the failure message, so a failing row is named.
    for (const Case& c : cases) EXPECT_EQ(fx.Print(c.code), c.want) << c.what;
}

}  // namespace

namespace {

// getlocal0 followed by pushscope is the usual method prologue, and the expected texts show that
// it prints nothing.
AS3Asm Head() { return AS3Asm().op(kAS3_getlocal0).op(kAS3_pushscope); }

TEST(AS3Meaning, SuperCallWithoutArgumentsAfterOtherCode) {
    Fixture fx;
    // A super() call with no arguments is left out only when it comes first in the body; after
    // another statement, or with arguments, it must print.
    RunCases(fx, {
        {"after a statement",
         Head().op(kAS3_findpropstrict, fx.trace).op(kAS3_pushstring, fx.str).op(kAS3_callpropvoid, fx.trace, 1)
             .op(kAS3_getlocal0).op(kAS3_constructsuper, 0).op(kAS3_returnvoid),
         "trace(\"a\");\nsuper();\nreturn;\n"},
        {"first", Head().op(kAS3_getlocal0).op(kAS3_constructsuper, 0).op(kAS3_returnvoid), "return;\n"},
        {"with arguments", Head().op(kAS3_getlocal0).op(kAS3_getlocal1).op(kAS3_constructsuper, 1).op(kAS3_returnvoid),
         "super(param1);\nreturn;\n"},
    });
}

TEST(AS3Meaning, ObjectKeptInALocalIsMadeOnce) {
    Fixture fx;
    // The constructed object is dup'ed into register 2 and used twice afterwards. It must print as
    // one declaration with a single new, not as a second constructor call.
    RunCases(fx, {
        {"dup and setlocal",
         AS3Asm().op(kAS3_findpropstrict, fx.bitmap).op(kAS3_getlocal1).op(kAS3_constructprop, fx.bitmap, 1)
             .op(kAS3_dup).op(kAS3_setlocal2).byte(kAS3_pushbyte, 5).op(kAS3_setproperty, fx.x)
             .op(kAS3_getlocal2).op(kAS3_returnvalue),
         "var _loc_2:* = new Bitmap(param1);\n_loc_2.x = 5;\nreturn _loc_2;\n"},
    });
}

TEST(AS3Meaning, VectorOfAnything) {
    Fixture fx;
    // TypeName(vector, 0) is a Vector type name whose parameter index is 0. Both it and applytype
    // over null print as Vector.<*>.
    const uint32_t any = fx.b.TypeName(fx.vector, 0);
    RunCases(fx, {
        {"type name", AS3Asm().op(kAS3_getlex, any).op(kAS3_returnvalue), "return Vector.<*>;\n"},
        {"applied null", AS3Asm().op(kAS3_getlex, fx.vector).op(kAS3_pushnull).op(kAS3_applytype, 1)
                             .op(kAS3_construct, 0).op(kAS3_returnvalue),
         "return new Vector.<*>;\n"},
    });
}

TEST(AS3Meaning, ExpressionForms) {
    Fixture fx;
    AS3Multiname anyAttr;
    anyAttr.SetKind(AS3_MultinameA);
    const uint32_t attrs = fx.b.Multiname(anyAttr);
    AS3Multiname anyName;
    anyName.SetKind(AS3_Multiname);
    const uint32_t all = fx.b.Multiname(anyName);
    AS3Multiname lateAttr;
    lateAttr.SetKind(AS3_MultinameLA);
    const uint32_t late = fx.b.Multiname(lateAttr);
    const uint32_t toString = fx.b.QName("", "toString");
    // A number receiver needs parentheses. The MultinameA and Multiname kinds with no name set
    // print as the wildcards @* and *. MultinameLA takes its name from the stack as .@[...]. A
    // getproperty dropped by pop stays as a statement.
    RunCases(fx, {
        {"method of a number", AS3Asm().byte(kAS3_pushbyte, 0).byte(kAS3_pushbyte, 16)
                                   .op(kAS3_callproperty, toString, 1).op(kAS3_returnvalue),
         "return (0).toString(16);\n"},
        {"descendant attributes", AS3Asm().op(kAS3_getlocal1).op(kAS3_getdescendants, attrs).op(kAS3_returnvalue),
         "return param1..@*;\n"},
        {"descendants", AS3Asm().op(kAS3_getlocal1).op(kAS3_getdescendants, all).op(kAS3_returnvalue),
         "return param1..*;\n"},
        {"attribute by name", AS3Asm().op(kAS3_getlocal1).op(kAS3_getlocal2).op(kAS3_getproperty, late)
                                  .op(kAS3_returnvalue),
         "return param1.@[_loc_2];\n"},
        {"getter read alone", AS3Asm().op(kAS3_getlocal1).op(kAS3_getproperty, fx.x).op(kAS3_pop).op(kAS3_returnvoid),
         "param1.x;\nreturn;\n"},
    });
}

}  // namespace

namespace {

TEST(AS3Meaning, ContinueInASwitchRunsTheLoopStep) {
    Fixture fx;
    auto call = [&fx](AS3Asm& a, uint32_t name) -> AS3Asm& {
        return a.op(kAS3_findpropstrict, name).op(kAS3_callpropvoid, name, 0);
    };
    // Laid out as a for loop: a jump to the condition at the bottom, the loop top, the case
    // bodies, and then the dispatch. The dispatch copies param1 to register 2, compares it with 1
    // and 2 using ifstrictne to the next instruction, and indexes the lookupswitch with register
    // 2.
    AS3Asm inSwitch = AS3Asm().to(kAS3_jump, "cond").at("top").op(kAS3_label).to(kAS3_jump, "dispatch")
                          .at("c1").op(kAS3_label);
    // Case c1 jumps to the loop step, which must print as param1++ followed by continue inside the
    // switch.
    call(inSwitch, fx.f).to(kAS3_jump, "step").at("c2").op(kAS3_label);
    call(inSwitch, fx.f).to(kAS3_jump, "end").at("default").op(kAS3_label);
    call(inSwitch, fx.f).at("dispatch").op(kAS3_getlocal1).op(kAS3_setlocal2).byte(kAS3_pushbyte, 1)
        .op(kAS3_getlocal2).to(kAS3_ifstrictne, "n1").at("n1").byte(kAS3_pushbyte, 2).op(kAS3_getlocal2)
        .to(kAS3_ifstrictne, "n2").at("n2").op(kAS3_getlocal2).lookupswitch("default", {"c1", "c2", "default"})
        .at("end");
    // After the switch come g() and the step inclocal_i 1, then the condition param1 < 10 that
    // loops back to top.
    call(inSwitch, fx.g).at("step").op(kAS3_inclocal_i, 1).at("cond").op(kAS3_getlocal1).byte(kAS3_pushbyte, 10)
        .to(kAS3_iflt, "top").op(kAS3_returnvoid);
    RunCases(fx, {
        {"continue in a switch in a for loop", inSwitch,
         "while (param1 < 10)\n{\n    // label\n    switch(param1)\n    {\n        case 1:\n        {\n"
         "            f();\n            param1++;\n            continue;\n        }// end case\n        case 2:\n"
         "        {\n            f();\n            break;\n        }// end case\n        default:\n        {\n"
         "            f();\n        }// end default\n    }// end switch\n    g();\n    param1++;\n}// end while\n"
         "return;\n"},
    });
}

}  // namespace

namespace {

TEST(AS3Meaning, SwitchCasesByTheIndexTheirComparisonPushes) {
    // switch (param1) { case 5: f(); break; default: g(); break; case 7: f(); }
    Fixture fx;
    // The case bodies come first, in the order case 5, default, case 7, and each ends with a jump
    // to end.
    AS3Asm a = AS3Asm().to(kAS3_jump, "dispatch");
    for (const auto& [label, name] : {std::pair{"c5", fx.f}, std::pair{"d", fx.g}, std::pair{"c7", fx.f}})
        a.at(label).op(kAS3_label).op(kAS3_findpropstrict, name).op(kAS3_callpropvoid, name, 0).to(kAS3_jump, "end");
    a.at("dispatch").op(kAS3_getlocal1).op(kAS3_setlocal2);
    // A matching comparison pushes the case's index in the lookupswitch table and jumps to sw: 5
    // pushes 0 (c5), 7 pushes 2 (c7), and no match pushes 1, which is d, the default.
    a.byte(kAS3_pushbyte, 5).op(kAS3_getlocal2).to(kAS3_ifstrictne, "n1").byte(kAS3_pushbyte, 0).to(kAS3_jump, "sw");
    a.at("n1").byte(kAS3_pushbyte, 7).op(kAS3_getlocal2).to(kAS3_ifstrictne, "n2").byte(kAS3_pushbyte, 2)
        .to(kAS3_jump, "sw");
    // kill 2 before the switch drops the temporary register that holds param1.
    a.at("n2").byte(kAS3_pushbyte, 1).at("sw").op(kAS3_kill, 2).lookupswitch("d", {"c5", "d", "c7"});
    a.at("end").op(kAS3_returnvoid);
    // Cases print in code order, so default stands between case 5 and case 7.
    RunCases(fx, {{"default between cases", a,
                   "switch(param1)\n{\n    case 5:\n    {\n        f();\n        break;\n    }// end case\n"
                   "    default:\n    {\n        g();\n        break;\n    }// end default\n    case 7:\n    {\n"
                   "        f();\n        break;\n    }// end case\n}// end switch\nreturn;\n"}});
}

}  // namespace

namespace {

TEST(AS3Meaning, CodeAJumpSkipsReadsAsSkipped) {
    Fixture fx;
    auto call = [](AS3Asm& a, uint32_t name) -> AS3Asm& {
        return a.op(kAS3_findpropstrict, name).op(kAS3_callpropvoid, name, 0);
    };
    // An unconditional jump over f() reads as if (false) around it, while a jump to the very next
    // instruction prints nothing.
    AS3Asm skip = AS3Asm().to(kAS3_jump, "after");
    call(skip, fx.f).at("after");
    call(skip, fx.g).op(kAS3_returnvoid);
    AS3Asm nothing = AS3Asm().to(kAS3_jump, "next").at("next");
    call(nothing, fx.g).op(kAS3_returnvoid);
    // A jump back into the skipped code: no block can say it.
    AS3Asm entered = AS3Asm().to(kAS3_jump, "after").at("in");
    // The iftrue back to in enters the skipped code from below, so that code must not become an if
    // (false) block.
    call(entered, fx.f).at("after").op(kAS3_getlocal1).to(kAS3_iftrue, "in").op(kAS3_returnvoid);
    RunCases(fx, {
        {"constant false", skip, "if (false)\n{\n    f();\n}// end if\ng();\nreturn;\n"},
        {"to the next statement", nothing, "g();\nreturn;\n"},
    });
    EXPECT_EQ(fx.Print(entered).find("if (false)"), std::string::npos);
}

}  // namespace

namespace {

TEST(AS3Meaning, StepOfAMemberUsedAsAValueIsPrefix) {
    Fixture fx;
    // param1.refs is read, decremented and stored back, and its new value is kept in register 3
    // and compared with 0. The whole must read as a prefix decrement inside the condition.
    AS3Asm a = AS3Asm().op(kAS3_getlocal1).op(kAS3_dup).op(kAS3_getproperty, fx.refs).op(kAS3_decrement)
                   .op(kAS3_dup).op(kAS3_setlocal3).op(kAS3_setproperty, fx.refs).op(kAS3_getlocal3).op(kAS3_kill, 3)
                   .byte(kAS3_pushbyte, 0).to(kAS3_ifnle, "L").op(kAS3_findpropstrict, fx.f)
                   .op(kAS3_callpropvoid, fx.f, 0).at("L").op(kAS3_returnvoid);
    // The same with param1.x as the object, so the member chain is read once and printed whole.
    AS3Asm b = AS3Asm().op(kAS3_getlocal1).op(kAS3_getproperty, fx.x).op(kAS3_dup).op(kAS3_getproperty, fx.refs).op(kAS3_decrement)
                   .op(kAS3_dup).op(kAS3_setlocal3).op(kAS3_setproperty, fx.refs).op(kAS3_getlocal3).op(kAS3_kill, 3)
                   .byte(kAS3_pushbyte, 0).to(kAS3_ifnle, "L").op(kAS3_findpropstrict, fx.f)
                   .op(kAS3_callpropvoid, fx.f, 0).at("L").op(kAS3_returnvoid);
    // ifnle skips f() unless the value is <= 0, so f() sits inside the if.
    RunCases(fx, {
        {"prefix decrement in a condition", a, "if (--param1.refs <= 0)\n{\n    f();\n}// end if\nreturn;\n"},
        {"of a member", b, "if (--param1.x.refs <= 0)\n{\n    f();\n}// end if\nreturn;\n"},
    });
}

}  // namespace

namespace {

// Tries laid out as the compiler does: the guarded code jumps past the clauses;
// a clause binds its variable in a scope of its own; a finally runs from where
// the normal way out and the rethrowing handler both jump (each pushing which way
// it resumes) to a lookupswitch that goes back to the rethrow.
struct TryLayout {
    // The bytes of the body and the exception table entries that go with them.
    AS3Asm code;
    std::vector<AS3Exception> table;
};

void CatchClause(AS3Asm& a, uint32_t index) {
    // The catch scope from newcatch is kept in register 2 and pushed as a scope. The caught value
    // is stored into slot 1 of that scope, then the scope is popped and register 2 killed.
    a.op(kAS3_getlocal0).op(kAS3_pushscope).op(kAS3_newcatch, index).op(kAS3_dup).op(kAS3_setlocal2).op(kAS3_dup)
        .op(kAS3_pushscope).op(kAS3_swap).op(kAS3_setslot, 1).op(kAS3_popscope).op(kAS3_kill, 2);
}

// try { body } catch (var) {} [finally { f(); }]
TryLayout Try(uint32_t var, bool withCatch, bool withFinally, uint32_t f, bool emptyBody) {
    TryLayout t;
    AS3Asm& a = t.code;
    // from and to bound the guarded code; with emptyBody they are the same offset.
    a.at("from");
    if (!emptyBody) a.op(kAS3_findpropstrict, f).op(kAS3_callpropvoid, f, 0);
    // This jump past the clauses is the one Parse_as3_jump uses to set the try's end.
    a.at("to").to(kAS3_jump, "normal");
    if (withCatch) {
        a.at("catch");
        CatchClause(a, 0);
    }
    a.at("normal");
    if (withFinally) {
        // The normal way out pushes 0xFF and jumps to fin. finTo ends the finally's guarded range
        // just before that jump, and handler is where the rethrowing clause starts.
        a.byte(kAS3_pushbyte, 0xFF).at("finTo").to(kAS3_jump, "fin").at("handler");
        // The handler keeps the caught value in register 3, pushes 0 and jumps to fin. After f(),
        // the lookupswitch sends 0 to rethrow, and sends 0xFF, which is the signed byte -1 and
        // outside the one-entry table, to end. newcatch takes index 1 when a catch entry comes
        // first in the table.
        a.op(kAS3_getlocal0).op(kAS3_pushscope).op(kAS3_newcatch, withCatch ? 1 : 0).op(kAS3_dup).op(kAS3_setlocal2)
            .op(kAS3_pushscope).op(kAS3_popscope).op(kAS3_kill, 2).op(kAS3_coerce_a).op(kAS3_setlocal3)
            .byte(kAS3_pushbyte, 0).to(kAS3_jump, "fin").op(kAS3_label).op(kAS3_pop).at("rethrow").op(kAS3_label)
            .op(kAS3_getlocal3).op(kAS3_kill, 3).op(kAS3_throw).byte(kAS3_pushbyte, 0xFF).op(kAS3_popscope)
            .op(kAS3_kill, 2).at("fin").op(kAS3_findpropstrict, f).op(kAS3_callpropvoid, f, 0)
            .lookupswitch("end", {"rethrow"});
    }
    a.at("end").op(kAS3_returnvoid);
    // The catch entry covers from to to and holds var in its last field; the finally entry covers
    // from to finTo and runs handler.
    if (withCatch) t.table.push_back({a.offset("from"), a.offset("to"), a.offset("catch"), 0, var});
    if (withFinally) t.table.push_back({a.offset("from"), a.offset("finTo"), a.offset("handler"), 0, 0});
    return t;
}

TEST(AS3Meaning, TryWithoutGuardedCode) {
    Fixture fx;
    const uint32_t a = fx.b.QName("", "a");
    struct TryCase {
        const char* what;
        TryLayout layout;
        const char* want;
    };
    // Empty guarded code must still print an empty try block.
    const std::vector<TryCase> cases = {
        {"empty try, catch", Try(a, true, false, fx.f, true),
         "try\n{\n}// end try\ncatch (a)\n{\n}// end catch\nreturn;\n"},
        {"empty try, catch, finally", Try(a, true, true, fx.f, true),
         "try\n{\n}// end try\ncatch (a)\n{\n}// end catch\nfinally\n{\n    f();\n}// end finally\nreturn;\n"},
        {"empty try, finally", Try(a, false, true, fx.f, true),
         "try\n{\n}// end try\nfinally\n{\n    f();\n}// end finally\nreturn;\n"},
        {"try, catch, finally", Try(a, true, true, fx.f, false),
         "try\n{\n    f();\n}// end try\ncatch (a)\n{\n}// end catch\nfinally\n{\n    f();\n}// end finally\nreturn;\n"},
    };
    for (const TryCase& c : cases) {
        // The table is set on the shared method before each print, replacing the previous case's
        // table.
        fx.method->GetMethodBody()->m_exceptions = c.layout.table;
        EXPECT_EQ(fx.Print(c.layout.code), c.want) << c.what;
    }
}

}  // namespace

namespace {

// Two scripts that both have a slot 1; the second one's initialiser makes a
// function (and that one another) that reads slot 1 of the global object.
TEST(AS3Meaning, ClosureReadsItsOwnScriptsSlot) {
    Fixture fx;
    AS3abcReaderAccess& b = fx.b;
    const uint32_t first = b.QName("", "first");
    const uint32_t second = b.QName("", "second");
    // Four methods: the two script initialisers, outer made by init2, and inner made by outer.
    AS3Method& init1 = b.Method({});
    AS3Method& init2 = b.Method({});
    AS3Method& outer = b.Method({});
    AS3Method& inner = b.Method({});
    const AS3Asm read = AS3Asm().op(kAS3_getglobalscope).op(kAS3_getslot, 1).op(kAS3_returnvalue);
    b.Body(init1, Head().op(kAS3_returnvoid).code(), 2);
    b.Body(init2, Head().op(kAS3_newfunction, outer.m_index).op(kAS3_pop).op(kAS3_returnvoid).code(), 2);
    b.Body(outer, AS3Asm().op(kAS3_newfunction, inner.m_index).op(kAS3_pop).op(kAS3_returnvoid).code(), 2);
    b.Body(inner, read.code(), 2);
    // Both scripts have a slot trait numbered 1, named first and second.
    b.Script(init1.m_index).m_traits.push_back(AS3abcReaderAccess::Trait(first, AS3Trait::Slot, 1));
    b.Script(init2.m_index).m_traits.push_back(AS3abcReaderAccess::Trait(second, AS3Trait::Slot, 1));
    // From inner, slot 1 of the global object belongs to init2's script, because outer and inner
    // are made inside it; from init1 the same slot is first.
    EXPECT_EQ(PrintedBody(fx.seg, &inner, read.code()), "return second;\n");
    EXPECT_EQ(PrintedBody(fx.seg, &init1, read.code()), "return first;\n");
}

}  // namespace
