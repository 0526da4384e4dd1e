#include "SWFBase/Fuzz/HostileInputs.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <string>

#include "Platform/testsupport/TestSupport.h"
#include "SWFBase/ASDecompile/AS3abcCodeSegment.h"
#include "SWFBase/ASDecompile/HTMLTag.h"
#include "SWFBase/ASDecompile/SWFActionSegment.h"
#include "SWFBase/Fuzz/FuzzInput.h"
#include "SWFBase/SWFParse/SWFParse.h"

namespace {

using vex::fuzz::Bytes;
using vex::fuzz::HostileInput;

// The small hostile inputs; the big ones only run through the replay programs
// (they are about time and memory, which a unit test does not measure).
constexpr size_t kSmall = 64 * 1024;

// The kind is rebuilt with 1 + k % 4 as the fuzz target does, but flags and aux stay 0. Mode 0
// gives source text, mode 1 P-code and mode 2 the raw listing. The result is copied into a
// std::string while seg still exists.
std::string Action1Text(const Bytes& input, int mode, bool html)
{
    CHTMLScope scope(html);
    Bytes block(input.begin() + vex::fuzz::kAction1HeaderSize, input.end());
    CSWFActionSegment seg(block.data(), block.size(), input[0], static_cast<unsigned char>(1 + input[1] % 4), 0,
                          nullptr, 0, 0, 1);
    const char* text = mode == 0 ? seg.GetCodeString(true, 0, 4) : mode == 1 ? seg.GetPCode() : seg.GetRawData();
    return text ? text : "";
}

// Built once: the big inputs take a moment to make.
const std::vector<HostileInput>& Inputs()
{
    // A function-local static, built on the first call and then shared by every test.
    static const std::vector<HostileInput> inputs = vex::fuzz::HostileInputs();
    return inputs;
}

std::string Action1TextOf(const std::string& name, int mode, bool html)
{
    // Returns the first match by target and name. An unknown name records a non-fatal failure and
    // returns an empty string, so the caller's own checks fail too.
    for (const HostileInput& in : Inputs())
        if (in.target == "asdecompile1" && in.name == name) return Action1Text(in.bytes, mode, html);
    ADD_FAILURE() << "no input " << name;
    return "";
}

TEST(HostileInputs, NamesAreUniquePerTarget)
{
    std::set<std::string> seen;
    for (const HostileInput& in : Inputs())
        EXPECT_TRUE(seen.insert(in.target + "/" + in.name).second) << in.name;
    EXPECT_GE(seen.size(), 20u);
}

TEST(HostileInputs, SmallActionBlocksGiveTextInEveryMode)
{
    for (const HostileInput& in : Inputs()) {
        // At about 40 KB, dup-add-chain-20000 passes this size filter, but the nested-function and
        // million-increment blocks do not.
        if (in.target != "asdecompile1" || in.bytes.size() > kSmall || in.open) continue;
        for (int mode = 0; mode < 3; ++mode)
            for (bool html : {false, true})
                EXPECT_FALSE(Action1Text(in.bytes, mode, html).empty()) << in.name << " mode " << mode;
    }
}

TEST(HostileInputs, DoublingChainStaysBounded)
{
    // 64 doublings would be 2^64 nodes if every Dup copied its tree.
    const std::string text = Action1TextOf("dup-add-chain-64", 0, false);
    EXPECT_NE(text.find("x ="), std::string::npos) << text.substr(0, 200);
    // Output may run up to the segment's own output cap, plus a 4 KiB margin.
    EXPECT_LT(text.size(), CSWFActionSegment::kMaxOutput + 4096);
}

TEST(HostileInputs, HugeArgumentCountsTakeOnlyTheOperandsPresent)
{
    for (const char* name : {"callfunction-count-7fffffff", "callfunction-count-minus-1", "initarray-count-7fffffff",
                             "initobject-count-7fffffff", "newobject-count-7fffffff", "callmethod-count-7fffffff"}) {
        const std::string text = Action1TextOf(name, 0, false);
        // Each case must still produce its assignment, in under 4 KiB, which holds only if the
        // huge counts are limited to the operands actually present.
        EXPECT_NE(text.find(" = "), std::string::npos) << name << "\n" << text;
        EXPECT_LT(text.size(), 4096u) << name;
    }
}

TEST(HostileInputs, ScriptTagInAStringShowsAsText)
{
    const std::string plain = Action1TextOf("script-tag-string", 0, false);
    // Plain mode keeps the markup verbatim. In all three modes, HTML output must contain it only
    // in escaped form.
    EXPECT_NE(plain.find("<script>alert("), std::string::npos) << plain;
    for (int mode = 0; mode < 3; ++mode) {
        const std::string html = Action1TextOf("script-tag-string", mode, true);
        EXPECT_EQ(html.find("<script"), std::string::npos) << "mode " << mode << "\n" << html;
        EXPECT_EQ(html.find("<img"), std::string::npos) << "mode " << mode << "\n" << html;
        EXPECT_EQ(html.find("<a href"), std::string::npos) << "mode " << mode << "\n" << html;
    }
    const std::string source = Action1TextOf("script-tag-string", 0, true);
    EXPECT_NE(source.find("&lt;script&gt;"), std::string::npos) << source;
    EXPECT_NE(source.find("a&amp;b"), std::string::npos) << source;
}

std::string DumpClasses(const Bytes& input, uint8_t mode, bool html)
{
    CHTMLScope scope(html);
    // Always uses tag code 72. AbcInput leaves header bit 0 clear, which selects that same kind.
    Bytes body(input.begin() + vex::fuzz::kAbcHeaderSize, input.end());
    AS3abcCodeSegment seg(body.data(), body.size(), 72, nullptr);
    seg.ParseStructure(false);
    std::ostringstream out;
    for (AS3Class& cls : seg.GetClasses()) cls.Dump(out, 1, mode, true, 0, 4);
    return out.str();
}

TEST(HostileInputs, Abc3BlocksPrintTheirClass)
{
    size_t blocks = 0;
    for (const HostileInput& in : Inputs()) {
        if (in.target != "asdecompile3" || in.open) continue;
        ++blocks;
        for (uint8_t mode : {AS3SourceMode, AS3PCodeMode, AS3RawMode}) {
            const std::string text = DumpClasses(in.bytes, mode, false);
            EXPECT_NE(text.find("class Foo"), std::string::npos) << in.name << " mode " << int(mode) << "\n" << text;
            // Each dump must name class Foo and stay under 1 MiB, whatever counts the block
            // claims.
            EXPECT_LT(text.size(), 1u << 20) << in.name;
            EXPECT_FALSE(DumpClasses(in.bytes, mode, true).empty()) << in.name;
        }
    }
    EXPECT_GE(blocks, 8u);
}

TEST(HostileInputs, SelfReferencingTypeNameEndsInAStar)
{
    for (const HostileInput& in : Inputs()) {
        if (in.name != "typename-self") continue;
        const std::string text = DumpClasses(in.bytes, AS3SourceMode, false);
        EXPECT_NE(text.find("var x:"), std::string::npos) << text;
        // The self-naming slot type must print a '*' type rather than recurse.
        EXPECT_NE(text.find('*'), std::string::npos) << text;
    }
}

TEST(HostileInputs, MoviesLoadOrFailWithAReason)
{
    vex::test::ScratchDir dir;
    for (const HostileInput& in : Inputs()) {
        if (in.target != "swfparse" || in.open) continue;
        // The parser takes a file path, so each movie is written to a scratch file. The inner
        // block closes it before parsing.
        const std::string path = dir.file(in.name + ".swf");
        {
            FILE* f = std::fopen(path.c_str(), "wb");
            ASSERT_NE(f, nullptr);
            std::fwrite(in.bytes.data(), 1, in.bytes.size(), f);
            std::fclose(f);
        }
        CSWFParse parser;
        const bool ok = parser.ParseFileStructure(path.c_str(), false);
        // Either outcome passes, but a failed load must leave an error message.
        if (!ok) {
            EXPECT_FALSE(parser.GetLastError().empty()) << in.name;
        }
        // The reader never holds more than what the header declares.
        if (in.name == "inflation-beyond-declared-length") {
            EXPECT_LE(parser.m_nDataLength, 1024u);
        }
    }
}

}  // namespace
