#include "SWFBase/ASDecompile/AS3Decompiler.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "Platform/testsupport/Regex_test.h"
#include "Platform/testsupport/TestSupport.h"
#include "SWFBase/ASDecompile/AS3TestBlock_test.h"
#include "SWFBase/ASDecompile/AS3TestMovie_test.h"
#include "SWFBase/ASDecompile/HTMLTag.h"

namespace {

using Code = std::vector<uint8_t>;
using Lines = std::vector<std::string>;

// Registers the names that the tables use as catch types and variable names; QName returns the
// indices that the table entries refer to.
struct TryFixture {
    CHTMLScope plain{false};
    AS3abcCodeSegment seg{nullptr, 0, 72, nullptr};
    AS3abcReaderAccess b{seg};
    uint32_t f = b.QName("", "f");
    uint32_t error = b.QName("", "Error");
    uint32_t typeError = b.QName("", "TypeError");
    uint32_t e = b.QName("", "e");
    uint32_t e2 = b.QName("", "e2");
};

// Blocks as the compilers lay them out: the guarded code jumps past the
// clauses, each clause but the last jumps there too; a finally runs from the
// target of the jump at the end of its range up to a lookupswitch whose case 0
// goes back to the rethrowing handler.
TEST(AS3DecompilerTry, ClausesFromTheExceptionTable) {
    TryFixture fx;
    const uint8_t f = static_cast<uint8_t>(fx.f);
    const Code call = {0x5D, f, 0x4F, f, 0x00};  // f()
    // Takes head by value, so each call builds a fresh vector and the shared pieces such as call
    // stay unchanged.
    auto with = [&](Code head, const Code& tail) {
        head.insert(head.end(), tail.begin(), tail.end());
        return head;
    };
    struct Case {
        const char* name;
        Code code;
        // An entry whose type and name are both 0 prints as a finally, as the catch-and-finally
        // and finally-alone cases show.
        std::vector<AS3Exception> table;
        Lines shown;
    };
    const std::vector<Case> cases = {
        {"two clauses",
         with(call, {0x10, 0x0A, 0x00, 0x00, 0x5A, 0x00, 0x29, 0x10, 0x03, 0x00, 0x00, 0x5A, 0x01, 0x29, 0x47}),
         {{0, 5, 9, fx.typeError, fx.e}, {0, 5, 16, fx.error, fx.e2}},
         {"try", "f()", "// end try", "catch (e:TypeError)", "// end catch", "catch (e2:Error)", "// end catch",
          "return"}},
        {"a try inside a catch, code after it",
         with(with(with(call, {0x10, 0x14, 0x00, 0x00, 0x5A, 0x01, 0x29}), call),
              with(with({0x10, 0x03, 0x00, 0x00, 0x5A, 0x00, 0x29}, call), {0x47})),
         {{12, 17, 21, fx.typeError, fx.e2}, {0, 5, 9, fx.error, fx.e}},
         {"try", "f()", "// end try", "catch (e:Error)", "try", "f()", "// end try", "catch (e2:TypeError)",
          "// end catch", "f()", "// end catch", "return"}},
        {"catch and finally",
         with(with(call, {0x10, 0x03, 0x00, 0x00, 0x5A, 0x00, 0x29, 0x24, 0xFF, 0x10, 0x0B, 0x00, 0x00, 0x5A, 0x01,
                          0x29, 0x24, 0x00, 0x10, 0x02, 0x00, 0x00, 0x09, 0x03}),
              with(call, {0x1B, 0x08, 0x00, 0x00, 0x00, 0xF9, 0xFF, 0xFF, 0x47})),
         {{0, 5, 9, fx.error, fx.e}, {0, 14, 18, 0, 0}},
         {"try", "f()", "// end try", "catch (e:Error)", "// end catch", "finally", "f()", "// end finally",
          "return"}},
        {"finally alone",
         with(with(call, {0x24, 0xFF, 0x10, 0x0B, 0x00, 0x00, 0x5A, 0x00, 0x29, 0x24, 0x00, 0x10, 0x02, 0x00, 0x00,
                          0x09, 0x03}),
              with(call, {0x1B, 0x08, 0x00, 0x00, 0x00, 0xF9, 0xFF, 0xFF, 0x47})),
         {{0, 7, 11, 0, 0}},
         {"try", "f()", "// end try", "finally", "f()", "// end finally", "return"}},
        // A range that does not end in a jump past its clauses marks nothing.
        {"no jump after the guarded code", with(call, {0x5A, 0x00, 0x29, 0x47}), {{0, 5, 5, fx.error, fx.e}},
         {"f()", "return"}},
    };
    // Each case gets a new method from the same builder, so tables from earlier cases do not carry
    // over.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AS3Method& m = fx.b.Method({});
        // The table has to be set before Decode, because the try blocks are read from the body's
        // exception table.
        fx.b.Body(m, {}, 3).m_exceptions = c.table;
        EXPECT_EQ(Shown(*Decode(fx.seg, &m, c.code)), c.shown);
    }
}

// ---------------------------------------------------------------- fixtures

std::string ReadText(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Comments and string literals out, so braces and clauses count as code.
std::string CodeOnly(const std::string& text) {
    // The string alternatives are tried before the comment alternatives at each position, so a
    // "//" inside a string literal is swallowed with the string. Each match becomes one space so
    // that the tokens on either side stay apart.
    static const std::regex token(R"re("(?:[^"\\\n]|\\.)*"|'(?:[^'\\\n]|\\.)*'|//[^\n]*|/\*[\s\S]*?\*/)re");
    return std::regex_replace(text, token, " ");
}

std::vector<std::string> CatchClauses(const std::string& code) {
    // Only clauses written as a name, a colon and a type made of word characters are matched; a
    // clause without a type is not counted on either side.
    static const std::regex clause(R"(catch\s*\(\s*(\w+)\s*:\s*(\w+)\s*\))");
    std::vector<std::string> out;
    for (auto it = std::sregex_iterator(code.begin(), code.end(), clause); it != std::sregex_iterator(); ++it)
        out.push_back((*it)[1].str() + ":" + (*it)[2].str());
    return out;
}

// Compiler tests with several clauses per try and tries nested in clauses:
// the printed clauses follow the source's, and every block closes.
TEST(AS3DecompilerTry, FixtureClausesFollowTheSources) {
    VEX_REQUIRE_FIXTURES();
    CHTMLScope plain{false};
    const std::string base = vex::test::Fixture("corpus/from_avmplus/as3/Statements/Exceptions/");
    int checked = 0;
    for (const char* name : {"NestedTryWithMultipleCatchInsideFourthCatchWithoutMatchingCatch",
                             "NestedTryWithMultipleCatchInsideFinally", "MultipleCatchBlocksArgument",
                             "MultipleCatchBlocksReference", "MultipleCatchBlocksWithVerify1"}) {
        SCOPED_TRACE(name);
        const std::filesystem::path dir = base + name;
        const std::string source = CodeOnly(ReadText(dir / "Test.as"));
        std::string printed;
        // Every ABC block in the movie is parsed, and the source-mode dump of each script with its
        // own code is appended, so printed holds all of the movie's scripts.
        for (const auto& block : as3test::ReadAbcBlocks((dir / "test.swf").string())) {
            AS3abcCodeSegment seg(block.body.data(), block.body.size(), block.tagCode, nullptr);
            seg.ParseStructure(false);
            for (AS3ScriptInfo& script : seg.GetScripts()) {
                if (!script.HasOwnCode()) continue;
                std::ostringstream out;
                script.DumpCode(out, AS3SourceMode, true, 0, 4);
                printed += CodeOnly(out.str());
            }
        }
        ASSERT_FALSE(printed.empty());
        // Equal counts of opening and closing braces stand in for every block being closed.
        EXPECT_EQ(std::count(printed.begin(), printed.end(), '{'), std::count(printed.begin(), printed.end(), '}'));
        // Compares whole sequences of name:type pairs, so both the order and the number of clauses
        // must match the source.
        EXPECT_EQ(CatchClauses(printed), CatchClauses(source));
        // "new catch" is the name given to the object made for a catch scope, so finding it means
        // a catch variable was not resolved to its declared name.
        EXPECT_EQ(printed.find("new catch"), std::string::npos);
        ++checked;
    }
    // Confirms that all five directories reached the end of the loop body.
    EXPECT_EQ(checked, 5);
}

}  // namespace
