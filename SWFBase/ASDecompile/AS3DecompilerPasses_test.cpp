#include <gtest/gtest.h>

#include "SWFBase/ASDecompile/AS3TestBlock_test.h"
#include "SWFBase/ASDecompile/HTMLTag.h"

namespace {

using Code = std::vector<uint8_t>;
using Texts = std::vector<std::string>;

// Members are initialised in declaration order, so seg exists before b wraps it, and b exists
// before the constructor uses it.
struct Fixture {
    CHTMLScope plain{false};
    AS3abcCodeSegment seg{nullptr, 0, 72, nullptr};
    AS3abcReaderAccess b{seg};
    AS3Method* method = nullptr;
    // Kept in one byte because the tests splice it into the code as a single byte.
    uint8_t f = 0;

    Fixture() {
        f = static_cast<uint8_t>(b.QName("", "f"));
        method = &b.Method({});
        // Gives the method a body so that Decode has one to read; later tests push traits onto
        // this same body.
        b.Body(*method, {}, 8);
    }
    // Decodes the bytes as the body of method within seg and returns the printed lines, so the
    // same fixture can run many cases one after another.
    Texts Run(const Code& code) { return Shown(*Decode(seg, method, code)); }
};

// In every loop case the expected text has a "// label" line right after the loop header, and
// loops other than do-while close with "// end while".
TEST(AS3Passes, Loops) {
    Fixture fx;
    const uint8_t f = fx.f;
    // what names the case in the failure message, because all cases share one EXPECT line.
    struct Case { const char* what; Code code; Texts want; };
    const Case cases[] = {
        {"while",
         {0x10, 0x06, 0x00, 0x00, 0x09, 0x5D, f, 0x4F, f, 0x00, 0xD1, 0x24, 0x0A, 0x15, 0xF3, 0xFF, 0xFF},
         {"while (_loc_1 < 10)", "// label", "f()", "// end while"}},
        {"do-while",
         {0x10, 0x06, 0x00, 0x00, 0x09, 0x5D, f, 0x4F, f, 0x00, 0x5D, f, 0x46, f, 0x00, 0xD6, 0xD2, 0x24, 0x0A,
          0x15, 0xEC, 0xFF, 0xFF},
         {"do", "// label", "f()", "var _loc_2:* = f()", "while (_loc_2 < 10)"}},
        {"endless",
         {0x10, 0x06, 0x00, 0x00, 0x09, 0x5D, f, 0x4F, f, 0x00, 0x10, 0xF6, 0xFF, 0xFF},
         {"while (true)", "// label", "f()", "// end while"}},
        {"break",
         {0x10, 0x05, 0x00, 0x00, 0x09, 0x10, 0x09, 0x00, 0x00, 0xD1, 0x24, 0x0A, 0x15, 0xF4, 0xFF, 0xFF, 0x02,
          0x02, 0x47},
         {"while (_loc_1 < 10)", "// label", "break;", "// end while", "return"}},
        {"continue",
         {0x10, 0x09, 0x00, 0x00, 0x09, 0x5D, f, 0x4F, f, 0x00, 0x10, 0x00, 0x00, 0x00, 0xD1, 0x24, 0x0A, 0x15,
          0xEF, 0xFF, 0xFF},
         {"while (_loc_1 < 10)", "// label", "f()", "continue;", "// end while"}},
    };
    // All cases reuse one fixture and one method, so each Run decodes its bytes against the same
    // body.
    for (const auto& c : cases) EXPECT_EQ(fx.Run(c.code), c.want) << c.what;
}

// Runs the same bytes twice, differing only in the one byte chosen by each, and expects the
// matching header and end line for for-in or for-each.
TEST(AS3Passes, ForInAndForEach) {
    Fixture fx;
    const uint8_t f = fx.f;
    for (const bool each : {false, true}) {
        const Code code = {0x24, 0x00, 0xD7, 0xD1, 0x63, 0x04, 0x10, 0x0C, 0x00, 0x00, 0x09, 0x62, 0x04, 0xD3,
                           static_cast<uint8_t>(each ? 0x23 : 0x1E), 0x63, 0x05, 0x5D, f, 0x4F, f, 0x00, 0x32, 0x04,
                           0x03, 0x11, 0xED, 0xFF, 0xFF, 0x47};
        // Without an activation the loop variable prints as the register name _loc_5 and the
        // iterated object as _loc_1.
        const Texts want = each ? Texts{"for each (_loc_5 in _loc_1)", "// label", "f()", "// end of for each ... in",
                                        "return"}
                                : Texts{"for (_loc_5 in _loc_1)", "// label", "f()", "// end of for ... in", "return"};
        EXPECT_EQ(fx.Run(code), want);
    }
}

TEST(AS3Passes, ForInWithActivation) {
    // In a method with an activation the loop variable is slot 1 (n) of it.
    Fixture fx;
    // The trait named n with slot id 1 lets the loop variable print by name instead of as a
    // register.
    AS3Trait slot;
    slot.m_name = fx.b.QName("", "n");
    slot.m_slotId = 1;
    // GetMethodBody returns a const pointer, so the test casts it away to add the trait after the
    // fixture built the body; this must happen before Run.
    const_cast<AS3MethodBody*>(fx.method->GetMethodBody())->m_traits.push_back(slot);
    const uint8_t f = fx.f;
    for (const bool each : {false, true}) {
        const Code code = {0x57, 0x2A, 0xD5, 0x30, 0x24, 0x00, 0xD7, 0xD2, 0x63, 0x04, 0x10, 0x0E, 0x00, 0x00,
                           0x09, 0x65, 0x00, 0x62, 0x04, 0xD3, static_cast<uint8_t>(each ? 0x23 : 0x1E), 0x6D, 0x01,
                           0x5D, f, 0x4F, f, 0x00, 0x32, 0x04, 0x03, 0x11, 0xEB, 0xFF, 0xFF, 0x47};
        const Texts want = each ? Texts{"for each (n in _loc_2)", "// label", "f()", "// end of for each ... in",
                                        "return"}
                                : Texts{"for (n in _loc_2)", "// label", "f()", "// end of for ... in", "return"};
        EXPECT_EQ(fx.Run(code), want);
    }
}

TEST(AS3Passes, SlotsOfAnActivationKeptInARegister) {
    // newactivation; setlocal1; trace(_loc_1.<slot 1>): the slot is the body's own n.
    Fixture fx;
    AS3Trait slot;
    slot.m_name = fx.b.QName("", "n");
    slot.m_slotId = 1;
    const_cast<AS3MethodBody*>(fx.method->GetMethodBody())->m_traits.push_back(slot);
    const uint8_t f = fx.f;
    // Expects the slot read through the register to print as n inside the call, not as a register
    // or slot expression.
    EXPECT_EQ(fx.Run({0x57, 0xD5, 0x5D, f, 0xD1, 0x6C, 0x01, 0x4F, f, 0x01, 0x47}), (Texts{"f(n)", "return"}));
}

// The expected text shows that two conditions joined by a short-circuit branch merge into one if
// with || or &&, and that a chain ends with a single "// end else if".
TEST(AS3Passes, IfElseChains) {
    Fixture fx;
    const uint8_t f = fx.f;
    struct Case { const char* what; Code code; Texts want; };
    const Case cases[] = {
        {"if", {0xD1, 0x12, 0x05, 0x00, 0x00, 0x5D, f, 0x4F, f, 0x00, 0x47}, {"if (_loc_1)", "f()", "// end if", "return"}},
        {"if or with a conversion",
         {0xD1, 0x2A, 0x76, 0x11, 0x02, 0x00, 0x00, 0x29, 0xD2, 0x12, 0x05, 0x00, 0x00, 0x5D, f, 0x4F, f, 0x00, 0x47},
         {"if (_loc_1 || _loc_2)", "f()", "// end if", "return"}},
        {"if and with a conversion",
         {0xD1, 0x2A, 0x76, 0x12, 0x02, 0x00, 0x00, 0x29, 0xD2, 0x12, 0x05, 0x00, 0x00, 0x5D, f, 0x4F, f, 0x00, 0x47},
         {"if (_loc_1 && _loc_2)", "f()", "// end if", "return"}},
        {"if comparison", {0xD1, 0x24, 0x05, 0x15, 0x05, 0x00, 0x00, 0x5D, f, 0x4F, f, 0x00, 0x47},
         {"if (_loc_1 >= 5)", "f()", "// end if", "return"}},
        {"if else if else",
         {0xD1, 0x12, 0x09, 0x00, 0x00, 0x5D, f, 0x4F, f, 0x00, 0x10, 0x13, 0x00, 0x00, 0xD2, 0x12, 0x09, 0x00,
          0x00, 0x5D, f, 0x4F, f, 0x00, 0x10, 0x05, 0x00, 0x00, 0x5D, f, 0x4F, f, 0x00, 0x47},
         {"if (_loc_1)", "f()", "else if (_loc_2)", "f()", "else", "f()", "// end else if", "return"}},
    };
    for (const auto& c : cases) EXPECT_EQ(fx.Run(c.code), c.want) << c.what;
}

// The bytes jump over the case bodies to a dispatch placed after them, as the inline comments
// mark. The expected text puts a break after cases 1 and 2 but none after default, which falls
// through to the end of the switch.
TEST(AS3Passes, Switch) {
    Fixture fx;
    const uint8_t f = fx.f;
    const Code code = {
        0x10, 0x1A, 0x00, 0x00,                                                  // jump to the dispatch
        0x09, 0x5D, f, 0x4F, f, 0x00, 0x10, 0x2F, 0x00, 0x00,                   // case 1
        0x09, 0x5D, f, 0x4F, f, 0x00, 0x10, 0x25, 0x00, 0x00,                   // case 2
        0x09, 0x5D, f, 0x4F, f, 0x00,                                           // default
        0xD1, 0xD6,                                                              // the value into a register
        0x24, 0x01, 0xD2, 0x1A, 0x00, 0x00, 0x00, 0x24, 0x02, 0xD2, 0x1A, 0x00, 0x00, 0x00, 0xD2,
        0x1B, 0xE9, 0xFF, 0xFF, 0x02, 0xD5, 0xFF, 0xFF, 0xDF, 0xFF, 0xFF, 0xE9, 0xFF, 0xFF,  // lookupswitch
        0x47};
    EXPECT_EQ(fx.Run(code), (Texts{"switch(_loc_1)", "case 1:", "f()", "break;", "// end case", "case 2:", "f()",
                                   "break;", "// end case", "default:", "f()", "// end default", "// end switch",
                                   "return"}));
}

// The same switch sits inside a while loop: the jump out of case 1 must print as continue and the
// jump out of case 2 as break, and the call after the switch stays inside the loop.
TEST(AS3Passes, ContinueInSwitchInLoop) {
    Fixture fx;
    const uint8_t f = fx.f;
    const Code code = {
        0x10, 0x43, 0x00, 0x00, 0x09,                                            // while: jump to the condition
        0x10, 0x1A, 0x00, 0x00,                                                  // jump to the dispatch
        0x09, 0x5D, f, 0x4F, f, 0x00, 0x10, 0x34, 0x00, 0x00,                   // case 1: continue
        0x09, 0x5D, f, 0x4F, f, 0x00, 0x10, 0x25, 0x00, 0x00,                   // case 2: break
        0x09, 0x5D, f, 0x4F, f, 0x00,                                           // default
        0xD1, 0xD6,
        0x24, 0x01, 0xD2, 0x1A, 0x00, 0x00, 0x00, 0x24, 0x02, 0xD2, 0x1A, 0x00, 0x00, 0x00, 0xD2,
        0x1B, 0xE9, 0xFF, 0xFF, 0x02, 0xD5, 0xFF, 0xFF, 0xDF, 0xFF, 0xFF, 0xE9, 0xFF, 0xFF,  // lookupswitch
        0x5D, f, 0x4F, f, 0x00,                                                  // after the switch
        0xD1, 0x24, 0x0A, 0x15, 0xB6, 0xFF, 0xFF,                                // while (_loc_1 < 10)
        0x47};
    EXPECT_EQ(fx.Run(code), (Texts{"while (_loc_1 < 10)", "// label", "switch(_loc_1)", "case 1:", "f()",
                                   "continue;", "// end case", "case 2:", "f()", "break;", "// end case",
                                   "default:", "f()", "// end default", "// end switch", "f()", "// end while",
                                   "return"}));
}

// Nothing about the output is checked; the test passes as long as every Run returns.
TEST(AS3Passes, HostileSwitchAndBranches) {
    Fixture fx;
    // Case targets past the dispatch, branches to nowhere, a lookupswitch with no top jump.
    const Code codes[] = {
        {0x10, 0x04, 0x00, 0x00, 0x09, 0xD1, 0xD6, 0xD2, 0x1B, 0x10, 0x00, 0x00, 0x01, 0x20, 0x00, 0x00, 0x30, 0x00, 0x00},
        {0xD1, 0x12, 0xFF, 0xFF, 0x7F, 0x10, 0x00, 0x00, 0x80},
        {0xD1, 0x1B, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
        {0x10, 0xFC, 0xFF, 0xFF, 0x09, 0x10, 0xFB, 0xFF, 0xFF},
    };
    for (const auto& code : codes) fx.Run(code);
}

}  // namespace
