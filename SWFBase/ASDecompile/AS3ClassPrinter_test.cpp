/*
 * Tests how AS3 classes print. Classes from the fixture movies are parsed and dumped in every
 * view, and small classes are built by hand so exact source text can be compared. Each hand-built
 * test starts from PrintFixture, which makes class Foo with its own constructor and class
 * initialiser in an empty segment. The test then adds traits or replaces method code before
 * calling Print, which dumps in source mode. The expected texts use CR LF line ends and four
 * spaces per level.
 */
#include "SWFBase/ASDecompile/AS3abcCodeSegment.h"

#include <gtest/gtest.h>

#include <sstream>

#include "Platform/testsupport/TestSupport.h"
#include "SWFBase/ASDecompile/AS3TestMovie_test.h"
#include "SWFBase/ASDecompile/HTMLTag.h"

namespace {

// The scope object lives until return, so the html choice holds for the whole Dump. Dump gets the
// same arguments as PrintFixture::Print with end comments on and brace style 0.
std::string DumpClass(AS3Class& c, bool html, uint8_t mode = AS3SourceMode) {
    CHTMLScope scope(html);
    std::ostringstream out;
    c.Dump(out, 1, mode, true, 0, 4);
    return out.str();
}

// Only checks that dumping runs and that non-private classes name a package; the text itself is
// not compared.
TEST(AS3ClassPrinter, EveryFixtureClassPrints) {
    VEX_REQUIRE_FIXTURES();
    size_t classes = 0;
    for (const std::string& path : as3test::AbcFixtureMovies()) {
        for (const auto& block : as3test::ReadAbcBlocks(path)) {
            AS3abcCodeSegment seg(block.body.data(), block.body.size(), block.tagCode, nullptr);
            seg.ParseStructure(false);
            for (AS3Class& c : seg.GetClasses()) {
                // Every class in one of the six views: source, P-code, raw; plain or HTML.
                const uint8_t mode = static_cast<uint8_t>(classes % 3 + 1);
                // Worked case: the fifth class (classes == 4) gets mode 4 % 3 + 1 = 2 and HTML,
                // since 4 / 3 = 1 is odd. The six combinations repeat every six classes.
                const std::string text = DumpClass(c, (classes / 3) % 2 != 0, mode);
                // A file-private class stands outside any package.
                if (!c.IsPrivate()) {
                    EXPECT_NE(text.find("package"), std::string::npos) << path;
                }
                ++classes;
            }
            // Script dumps are made only to run that path; their output is not checked.
            for (size_t i = 0; i < seg.GetScripts().size(); ++i) {
                std::ostringstream out;
                seg.GetScripts()[i].Dump(out, 0, static_cast<unsigned long>(i));
            }
        }
    }
    // The lower bound ensures the fixture movies really supplied classes, so the loop above did
    // not pass on empty input.
    EXPECT_GT(classes, 100u);
}

// For each block, all class dumps are joined first. A class or method name is then found anywhere
// in that joined text, not only in its own class's dump.
TEST(AS3ClassPrinter, RealMoviesShowEveryClassAndMethodName) {
    VEX_REQUIRE_FIXTURES();
    for (const char* movie : {"real/soundmanager2_flash9.swf", "real/ZeroClipboard.swf", "real/jquery.jplayer.swf"}) {
        SCOPED_TRACE(movie);
        auto blocks = as3test::ReadAbcBlocks(vex::test::Fixture(movie));
        // ASSERT_FALSE returns from the whole test, so a movie without blocks also skips the
        // movies after it.
        ASSERT_FALSE(blocks.empty());
        for (const auto& block : blocks) {
            AS3abcCodeSegment seg(block.body.data(), block.body.size(), block.tagCode, nullptr);
            seg.ParseStructure(false);
            std::string all;
            for (AS3Class& c : seg.GetClasses()) all += DumpClass(c, false);
            for (AS3Class& c : seg.GetClasses()) {
                EXPECT_NE(all.find("class " + c.GetClassQName()), std::string::npos) << c.GetClassFullName();
                for (const AS3Trait& t : c.m_instance.m_traits) {
                    // Only function traits are checked; slots and other kinds are skipped.
                    if (!t.IsFunction()) continue;
                    const std::string name = seg.GetConstantPool().GetMNQNameString(t.m_name);
                    // The leading space and the "(" match the name as printed in a declaration
                    // such as "function name(".
                    EXPECT_NE(all.find(" " + name + "("), std::string::npos) << name;
                }
            }
        }
    }
}

}  // namespace

#include "SWFBase/ASDecompile/AS3TestBlock_test.h"
#include "SWFBase/ASDecompile/SWFActionSegment.h"

namespace {

// Members initialise in declaration order. The plain-text scope exists before anything prints, and
// seg must stay declared before b, which is built from it.
struct PrintFixture {
    CHTMLScope plain{false};
    // An empty segment: nothing is parsed from data, and the builder fills its pool, methods and
    // classes.
    AS3abcCodeSegment seg{nullptr, 0, 72, nullptr};
    AS3abcReaderAccess b{seg};
    AS3Class* cls = nullptr;

    // public class Foo in a.b extending flash.display::Sprite, with an empty
    // constructor and class initialiser of its own.
    PrintFixture() {
        cls = &b.Class(b.QName("a.b", "Foo"), b.QName("flash.display", "Sprite"));
        AS3Method& iinit = b.Method({});
        b.Body(iinit, {0x47}, 1);
        AS3Method& cinit = b.Method({});
        b.Body(cinit, {0x47}, 1);
        // The class finds its initialisers by method index, so both are linked through m_index.
        cls->m_instance.m_iinit = iinit.m_index;
        cls->m_class.m_cinit = cinit.m_index;
    }
    // Appends a static slot of type int whose initial value is read from the pool by valueIndex
    // and valueKind. The returned reference points into the vector and holds only until the next
    // push_back.
    AS3Trait& StaticVar(const std::string& name, uint32_t valueIndex, uint8_t valueKind) {
        AS3Trait t;
        t.m_name = b.QName("a.b", name);
        t.m_kind = AS3Trait::Slot;
        t.m_typeName = b.QName("", "int");
        t.m_valueIndex = valueIndex;
        t.m_valueKind = valueKind;
        t.SetParentSeg(&seg);
        t.SetStatic(true);
        cls->m_class.m_traits.push_back(t);
        return cls->m_class.m_traits.back();
    }
    // Makes a method from the given code and links it to Foo through an instance method trait, so
    // it prints as a member.
    AS3Method& Member(const std::string& name, std::vector<uint8_t> code) {
        AS3Method& m = b.Method({});
        b.Body(m, std::move(code), 1);
        AS3Trait t;
        t.m_name = b.QName("a.b", name);
        t.m_kind = AS3Trait::Method;
        t.m_methodIndex = m.m_index;
        t.SetParentSeg(&seg);
        cls->m_instance.m_traits.push_back(t);
        return m;
    }
    // endComments adds "// end function" after bodies. brace 1 puts the opening brace on the
    // signature line, as CodeStyles shows.
    std::string Print(bool endComments = true, int brace = 0) {
        std::ostringstream out;
        cls->Dump(out, 1, AS3SourceMode, endComments, brace, 4);
        return out.str();
    }
};

// Expected: the package, an import of the base class's package, and the constructor with its
// return. The class initialiser adds no text of its own here.
TEST(AS3ClassPrinter, ClassLayout) {
    PrintFixture fx;
    EXPECT_EQ(fx.Print(),
              "package a.b\r\n{\r\n    import flash.display.*;\r\n\r\n"
              "    public class Foo extends Sprite\r\n    {\r\n"
              "\r\n        public function Foo()\r\n        {\r\n            return;\r\n        }// end function\r\n"
              "\r\n    }\r\n}\r\n");
    // Printing again gives the same imports.
    EXPECT_EQ(fx.Print(), fx.Print());
}

TEST(AS3ClassPrinter, StaticInitialValues) {
    PrintFixture fx;
    // Reset keeps entry 0 in every table, so this 5 lands at index 1, which x's trait names below
    // with kind 0x03.
    fx.b.pool().m_ints.push_back(5);
    fx.StaticVar("x", 1, 0x03);
    fx.StaticVar("y", 0, 0);
    // Multiname indexes are cut to one byte to be spliced into the code bytes, so these tests hold
    // only while the indexes stay below 256.
    const uint8_t x = static_cast<uint8_t>(fx.cls->m_class.m_traits[0].m_name);
    const uint8_t y = static_cast<uint8_t>(fx.cls->m_class.m_traits[1].m_name);
    AS3MethodBody* cinit = fx.seg.GetMethod(fx.cls->m_class.m_cinit)->GetMethodBody();
    // The expected text shows both assignments folded into the declarations. y gets 7 though its
    // trait's own value kind is 0, and no separate "x = 5;" is left in the output.
    cinit->m_code = {0x5E, x, 0x24, 0x05, 0x68, x, 0x5E, y, 0x24, 0x07, 0x68, y, 0x47};
    const std::string text = fx.Print();
    EXPECT_NE(text.find("        public static var x:int = 5;\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("        public static var y:int = 7;\r\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("x = 5;"), std::string::npos) << text;
}

// A static slot whose value is made in the class initialiser must print as the whole function text
// after "=". kFuncMark must not appear anywhere in the output.
TEST(AS3ClassPrinter, StaticFunctionValuesPrintInFull) {
    PrintFixture fx;
    fx.StaticVar("handler", 0, 0);
    const uint8_t h = static_cast<uint8_t>(fx.cls->m_class.m_traits[0].m_name);
    AS3Method& f = fx.b.Method({});
    fx.b.Body(f, {0x47}, 1);
    AS3MethodBody* cinit = fx.seg.GetMethod(fx.cls->m_class.m_cinit)->GetMethodBody();
    cinit->m_code = {0x5E, h, 0x40, static_cast<uint8_t>(f.m_index), 0x68, h, 0x47};
    const std::string text = fx.Print();
    EXPECT_NE(text.find("public static var handler:int = function ()\r\n"), std::string::npos) << text;
    EXPECT_EQ(text.find(kFuncMark), std::string::npos) << text;
}

// With end comments off and brace style 1, each "{" ends the signature line and the next member
// follows directly with no blank line.
TEST(AS3ClassPrinter, CodeStyles) {
    PrintFixture fx;
    fx.Member("a", {0x47});
    fx.Member("b", {0x47});
    const std::string off = fx.Print(false, 1);
    EXPECT_EQ(off.find("// end function"), std::string::npos);
    EXPECT_NE(off.find("public function a() {\r\n            return;\r\n        }\r\n        public function b() {"),
              std::string::npos)
        << off;
}

TEST(AS3ClassPrinter, ClosuresAndCycles) {
    PrintFixture fx;
    // Method a makes a closure of method b; b makes a closure of a, and of itself.
    AS3Method& a = fx.Member("a", {});
    AS3Method& bm = fx.b.Method({});
    fx.b.Body(bm, {0x40, static_cast<uint8_t>(a.m_index), 0x29, 0x40, static_cast<uint8_t>(bm.m_index), 0x29,
                   0x40, 0x7F, 0xD5, 0x47},
              2);
    a.GetMethodBody()->m_code = {0x40, static_cast<uint8_t>(bm.m_index), 0xD5, 0x47};
    const std::string text = fx.Print();
    // Printing must finish despite the methods referring to each other. The closure stored in a
    // local must print as a function expression.
    EXPECT_NE(text.find("_loc_1 = function ()\r\n"), std::string::npos) << text;
    // A class trait naming its own class prints nothing more.
    AS3Trait self;
    self.m_kind = AS3Trait::Class;
    self.m_classIndex = fx.cls->m_index;
    self.SetParentSeg(&fx.seg);
    fx.cls->m_instance.m_traits.push_back(self);
    EXPECT_FALSE(fx.Print().empty());
}

TEST(AS3ClassPrinter, FunctionExpressions) {
    // Member a of Foo makes the function expression `function (x) { return x; }`
    // (K in the code), whose own name (if any) is N.
    constexpr uint8_t K = 0xF0, N = 0xF1;
    struct Case { std::vector<uint8_t> code; const char* shown; };
    const Case cases[] = {
        // var f = function fact(x) {...}: the name is bound in a scope object of its own.
        {{0xD0, 0x30, 0x55, 0x00, 0x1C, 0x40, K, 0x2A, 0x65, 0x01, 0x2B, 0x61, N, 0x1D, 0xD5, 0x47},
         "_loc_1 = function fact(param1)\r\n"},
        // (function (x) {...})(8): called where it is made.
        {{0x40, K, 0x64, 0x24, 0x08, 0x41, 0x01, 0x29, 0x47},
         "(function (param1)\r\n            {\r\n                return param1;\r\n            }// end function\r\n            )(8);"},
    };
    for (const auto& c : cases) {
        PrintFixture fx;
        // The inner method takes one parameter, and its body prints as "return param1;".
        AS3Method& inner = fx.b.Method({0});
        fx.b.Body(inner, {0xD1, 0x48}, 2);
        const uint32_t name = fx.b.QName("", "fact");
        std::vector<uint8_t> code = c.code;
        // Every byte equal to K becomes the inner method's index, and every byte equal to N
        // becomes the multiname index of "fact".
        for (uint8_t& byte : code) {
            if (byte == K) byte = static_cast<uint8_t>(inner.m_index);
            if (byte == N) byte = static_cast<uint8_t>(name);
        }
        fx.Member("a", code);
        const std::string text = fx.Print();
        EXPECT_NE(text.find(c.shown), std::string::npos) << text;
        // No "with" may appear, and the inner body must print exactly once: the first and last
        // finds of "return param1;" are the same position.
        EXPECT_EQ(text.find("with"), std::string::npos) << text;
        EXPECT_EQ(text.find("return param1;"), text.rfind("return param1;")) << text;
    }
}

TEST(AS3ClassPrinter, InterfaceWithoutBodies) {
    PrintFixture fx;
    // Marking Foo as an interface makes it print with the interface keyword and no constructor.
    fx.cls->m_instance.m_flags = AS3InstanceInfo::Interface;
    // The constructor is replaced by a method given no body.
    AS3Method& iinit = fx.b.Method({});
    fx.cls->m_instance.m_iinit = iinit.m_index;
    const std::string text = fx.Print();
    EXPECT_NE(text.find("public interface Foo extends Sprite"), std::string::npos) << text;
    // An interface has no constructor.
    EXPECT_EQ(text.find("function Foo("), std::string::npos) << text;
}

// Each case puts one statement in a decoded method and prints it at depth 2 (eight spaces). A "//
// Jump" plain statement prints as ";", and hidden or code-0 statements print nothing. kStIfEnd
// prints one level shallower, so its output starts with four spaces.
TEST(AS3ClassPrinter, StatementPrinting) {
    PrintFixture fx;
    AS3Method& m = fx.Member("a", {});
    auto d = Decode(fx.seg, &m, {}, fx.cls, false);
    struct Case { uint16_t type; uint16_t code; const char* text; const char* out; };
    const Case cases[] = {
        {kStPlain, 0x10, "// Jump to 4", "        ;\r\n"},
        {kStPlain, 0x09, "// label", "        // label\r\n"},
        {kStPlain, 0x4F, "f()", "        f();\r\n"},
        {kStPlain, 0x09, "case 2:", "        case 2:\r\n"},
        {kStPlain, 0, "x", ""},
        {kStHidden, 0x4F, "x", ""},
        {kStIf, 0, "if (a)", "        if (a)\r\n        {\r\n"},
        {kStIfEnd, 0, "// end if", "    }// end if\r\n"},
        {kStBreak, 0, "break;", "        break;\r\n"},
    };
    for (const auto& c : cases) {
        // The statement list holds raw pointers, so the previous statements are deleted before the
        // list is replaced.
        for (CSWFStatement* st : d->m_statements) delete st;
        d->m_statements = {new CSWFStatement(c.type, c.code, 0, c.text, 0)};
        std::ostringstream out;
        fx.seg.GenStatement(out, d.get(), 2);
        EXPECT_EQ(out.str(), c.out) << c.text;
    }
}

TEST(AS3ClassPrinter, ListingsAndBytecode2Blocks) {
    VEX_REQUIRE_FIXTURES();
    auto blocks = as3test::ReadAbcBlocks(vex::test::Fixture("real/ZeroClipboard.swf"));
    ASSERT_FALSE(blocks.empty());
    AS3abcCodeSegment seg(blocks[0].body.data(), blocks[0].body.size(), blocks[0].tagCode, nullptr);
    seg.ParseStructure(false);
    // The P-code view must show the getlocal mnemonic line with three tabs, and the raw view a
    // "//d0 " entry.
    for (uint8_t mode : {AS3PCodeMode, AS3RawMode}) {
        std::ostringstream out;
        seg.GetClasses()[0].Dump(out, 1, mode, true, 0, 4);
        EXPECT_NE(out.str().find(mode == AS3PCodeMode ? "\t\t\t_as3_getlocal <0> " : "//d0 "), std::string::npos);
    }
    // Whole-block dumps: the P-code listing is checked for seven statements, the second of which
    // holds the constant pool header.
    AS3abcCodeSegment whole(blocks[0].body.data(), blocks[0].body.size(), 82, nullptr);
    whole.DumpPCode(false);
    ASSERT_EQ(whole.GetStatements().size(), 7u);
    EXPECT_NE(whole.GetStatements()[1]->m_text.find("// Constant Pool //"), std::string::npos);
    // An action block of bytecode version 2 prints through the same entries.
    CSWFActionSegment action(blocks[0].body.data(), blocks[0].body.size(), 10, 1, 0, nullptr, 0, 0, 2);
    // rfind(text, 0) == 0 tests that the code string starts with the script count line.
    EXPECT_EQ(std::string(action.GetCodeString(true, 0, 4)).rfind("\t//script count: ", 0), 0u);
    EXPECT_NE(std::string(action.GetPCode()).find("\t\r\n///////////////////\r\n// Constant Pool //"),
              std::string::npos);
    AS3abcCodeSegment source(blocks[0].body.data(), blocks[0].body.size(), 82, nullptr);
    // The source dump of the whole block is expected as a single statement carrying the script
    // count.
    source.DumpASCode();
    ASSERT_EQ(source.GetStatements().size(), 1u);
    EXPECT_NE(source.GetStatements()[0]->m_text.find("//script count: "), std::string::npos);
}

}  // namespace
