#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>

#include "Platform/testsupport/TestSupport.h"
#include "SWFBase/ASDecompile/ActionTestSupport_test.h"
#include "SWFBase/ASDecompile/HTMLTag.h"
#include "SWFBase/ASDecompile/SWFActionDecompiler.h"
#include "SWFBase/ASDecompile/SWFActionSegment.h"

using namespace actiontest;

namespace {

// Drops each carriage return that comes just before a line feed, so "a\r\nb\r" becomes "a\nb\r". A
// lone carriage return is kept. This lets the expected strings use plain newlines.
std::string Lines(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) out += text[i];
    return out;
}

// Source of a DoInitAction block without its #initclip lines.
std::string Code(const Bytes& bytes, bool endComments = false, bool html = false)
{
    // The scope object lives until the function returns, so the html flag stays in force while the
    // segment is built and printed.
    CHTMLScope scope(html);
    // Passes 1 where RealClasses passes 4 for init blocks; with 1, the text comes out without the
    // #initclip lines the comment above names.
    CSWFActionSegment segment(bytes.data(), bytes.size(), 8, 1, 0, nullptr, 0, 0, 1);
    return Lines(segment.GetCodeString(endComments, 0, 4));
}

std::string ClassName(const Bytes& bytes)
{
    CSWFActionDecompiler d(bytes.data(), static_cast<uint32_t>(bytes.size()), 8);
    // Both ClassName and RealClasses run the statement dump before reading the class name.
    d.DumpActionStatement(false);
    return d.GetAS20ClassName();
}

// push _global; GetVariable; push name; GetMember
Asm& GlobalMember(Asm& a, const std::string& name) { return a.var("_global").push({S(name)}).op(0x4E); }

// The compiler's class block: existence test of _global.<path>, then `body`,
// then the closing ASSetPropFlags call whose result the test's Pop drops, and End.
Bytes ClassBlock(const std::string& name, const Asm& body)
{
    // Works on a copy so the caller's body stays as given while the closing call is added.
    Asm tail = body;
    // Arguments go on in reverse order, then the count 3 and the name, so the call reads
    // ASSetPropFlags(<register 2>, null, 1) as in the plain-code test.
    tail.push({I(1), Null(), R(2), I(3), S("ASSetPropFlags")}).op(0x3D);
    Asm a;
    a.pool({});
    // The two Not actions turn the fetched value into a boolean for If. The jump offset equals the
    // tail size, so a true test skips the whole body and lands on the Pop.
    GlobalMember(a, name).op(0x12).op(0x12).if_(static_cast<int16_t>(tail.size()));
    // Pop drops the call result, then End closes the block.
    a.raw(tail.bytes()).op(0x17).op(0x00);
    return a.bytes();
}

// push _global; GetVariable; push name; function(params){body}; StoreRegister 1; SetMember
Asm Constructor(const std::string& name, const std::vector<std::string>& params, const Asm& body)
{
    Asm a;
    // The function's declared length is the body size, so the function covers exactly the bytes
    // appended after it.
    a.var("_global").push({S(name)}).function("", params, static_cast<uint16_t>(body.size())).raw(body.bytes());
    // The function is kept in register 1 while SetMember stores it as _global.<name>. Members set
    // through register 1 then print as static.
    a.store(1).op(0x4F);
    // The prototype into register 2.
    a.push({R(1), S("prototype")}).op(0x4E).store(2).op(0x17);
    return a;
}

// reg 1 gives a static method (static function make()) and reg 2 an instance method. A name like
// __get__x prints as an accessor, function get x().
Asm Method(uint8_t reg, const std::string& name, const Asm& body)
{
    Asm a;
    a.push({R(reg), S(name)}).function("", {}, static_cast<uint16_t>(body.size())).raw(body.bytes()).op(0x4F);
    return a;
}

// As with Method, reg 1 yields static var and reg 2 a plain var with its initial value.
Asm Field(uint8_t reg, const std::string& name, int value)
{
    Asm a;
    a.push({R(reg), S(name), I(value)}).op(0x4F);
    return a;
}

Asm Cat(std::initializer_list<Asm> parts)
{
    Asm out;
    // Joins the parts' bytes in order. Jump offsets inside each part stay valid because each part
    // is self-contained.
    for (const Asm& p : parts) out.raw(p.bytes());
    return out;
}

// trace(this.<member>);
Asm TraceThis(const std::string& member)
{
    Asm a;
    // Reads this.<member> and hands it to trace (0x26).
    a.var("this").push({S(member)}).op(0x4E).op(0x26);
    return a;
}

}  // namespace

TEST(ActionClass, ClassTestsNameTheClass)
{
    struct Case {
        const char* name;
        Bytes bytes;
        const char* want;
    } cases[] = {
        {"after a constant pool", ClassBlock("Foo", Asm()), "Foo"},
        {"first fetch without a pool", [] {
             // A class test not preceded by a constant pool is not taken as a class test, so no
             // name is found.
             Asm a;
             GlobalMember(a, "Foo").op(0x12).op(0x12).if_(0).op(0x00);
             return a.bytes();
         }(), ""},
        {"not followed by If", [] {
             // A fetch followed by trace instead of a second Not and If is not a class test
             // either.
             Asm a;
             a.pool({});
             GlobalMember(a, "Foo").op(0x12).op(0x26).op(0x00);
             return a.bytes();
         }(), ""},
        {"package path", [] {
             Asm a;
             a.pool({});
             // Each package level gets its own test. The name is the deepest tested path joined
             // with dots.
             GlobalMember(a, "com").op(0x12).op(0x12).if_(0);
             GlobalMember(a, "com").push({S("foo")}).op(0x4E).op(0x12).op(0x12).if_(0);
             GlobalMember(a, "com").push({S("foo")}).op(0x4E).push({S("Bar")}).op(0x4E).op(0x12).op(0x12).if_(0);
             return a.op(0x00).bytes();
         }(), "com.foo.Bar"},
    };
    for (const Case& c : cases) EXPECT_EQ(ClassName(c.bytes), c.want) << c.name;
}

TEST(ActionClass, RebuildsTheClass)
{
    // function Ball(r) { this.size = r; }, radius = 0 on the prototype,
    // count = 0 on the constructor, grow() reading this.size, a getter, and
    // shrink() reading the method grow (which needs no declaration).
    Asm ctorBody;
    // this.size = r inside the constructor is what produces the var size declaration above the
    // constructor in the output.
    ctorBody.var("this").push({S("size")}).var("r").op(0x4F);
    // Members come out in the order they were stored, after the fields the constructor assigns.
    Bytes ball = ClassBlock("Ball", Cat({Constructor("Ball", {"r"}, ctorBody), Field(2, "radius", 0),
                                         Field(1, "count", 0), Method(2, "grow", TraceThis("size")),
                                         Method(2, "__get__area", Asm().push({I(1)}).op(0x3E)),
                                         Method(2, "shrink", TraceThis("grow"))}));
    EXPECT_EQ(ClassName(ball), "Ball");
    // Passing true for endComments adds the End of the function and End of Class comments.
    // PackagedClassWithSuperclass passes false and gets bare braces.
    EXPECT_EQ(Code(ball, true),
              "class Ball\n"
              "{\n"
              "    var size;\n"
              "    function Ball(r)\n"
              "    {\n"
              "        this.size = r;\n"
              "    } // End of the function\n"
              "    var radius = 0;\n"
              "    static var count = 0;\n"
              "    function grow()\n"
              "    {\n"
              "        trace (this.size);\n"
              "    } // End of the function\n"
              "    function get area()\n"
              "    {\n"
              "        return (1);\n"
              "    } // End of the function\n"
              "    function shrink()\n"
              "    {\n"
              "        trace (this.grow);\n"
              "    } // End of the function\n"
              "} // End of Class\n");
    // The HTML page shows the same class.
    std::string html = Code(ball, true, true);
    // In HTML mode the keyword sits in a span, so the test looks for the closing tag right before
    // the name.
    EXPECT_NE(html.find("class</span> Ball"), std::string::npos) << html;
}

TEST(ActionClass, PackagedClassWithSuperclass)
{
    // if (!_global.shapes) _global.shapes = new Object();
    Asm package;
    package.var("_global").push({S("shapes"), I(0), S("Object")}).op(0x40).op(0x4F);
    Asm a;
    a.pool({});
    // The jump covers the package-creating store, so it runs only when _global.shapes is missing.
    GlobalMember(a, "shapes").op(0x12).op(0x12).if_(static_cast<int16_t>(package.size())).raw(package.bytes());

    // _global.shapes.Ball = function (r) {...}; _global.shapes.Ball extends Shape;
    Asm ctorBody;
    ctorBody.var("this").push({S("size")}).var("r").op(0x4F);
    Asm ctor;
    GlobalMember(ctor, "shapes").push({S("Ball")}).function("", {"r"}, static_cast<uint16_t>(ctorBody.size()));
    ctor.raw(ctorBody.bytes()).store(1).op(0x4F);
    // Extends (0x69) takes the subclass from below the superclass on the stack. That is what gives
    // "extends Shape" in the class head.
    GlobalMember(ctor, "shapes").push({S("Ball")}).op(0x4E).var("Shape").op(0x69);
    // The prototype is read only after Extends replaced it, then kept in register 2 for the
    // instance members.
    ctor.push({R(1), S("prototype")}).op(0x4E).store(2).op(0x17);
    Asm tail = Cat({ctor, Field(2, "radius", 0), Field(1, "count", 0), Method(2, "grow", TraceThis("size"))});
    tail.push({I(1), Null(), R(2), I(3), S("ASSetPropFlags")}).op(0x3D);

    // The class test is on the full path shapes.Ball, which is what ClassName reports.
    GlobalMember(a, "shapes").push({S("Ball")}).op(0x4E).op(0x12).op(0x12).if_(static_cast<int16_t>(tail.size()));
    a.raw(tail.bytes()).op(0x17).op(0x00);
    EXPECT_EQ(ClassName(a.bytes()), "shapes.Ball");
    EXPECT_EQ(Code(a.bytes()),
              "class shapes.Ball extends Shape\n"
              "{\n"
              "    var size;\n"
              "    function Ball(r)\n"
              "    {\n"
              "        this.size = r;\n"
              "    }\n"
              "    var radius = 0;\n"
              "    static var count = 0;\n"
              "    function grow()\n"
              "    {\n"
              "        trace (this.size);\n"
              "    }\n"
              "}\n");
}

TEST(ActionClass, HeadsAndMembers)
{
    struct Case {
        const char* name;
        Asm body;
        std::vector<std::string> want;  // lines that must appear
    } cases[] = {
        {"static accessor", Method(1, "__set__size", Asm()), {"    static function set size()"}},
        {"instance accessor", Method(2, "__get__size", Asm()), {"    function get size()"}},
        {"static method", Method(1, "make", Asm()), {"    static function make()"}},
        {"class register member", Asm().push({R(1), S("count")}).op(0x4E).op(0x26),
         {"    static var count;", "    trace (count);"}},
        {"prototype register member", Asm().push({R(2), S("size")}).op(0x4E).op(0x26),
         {"    var size;", "    trace (size);"}},
        {"parameter hides member",
         Asm().push({R(2), S("set")})
             .function2("", {{2, "x"}}, 0x01, 0, 11)
             .push({R(1), S("x"), R(2)})
             .op(0x4F)
             .op(0x4F),
         {"    function set(x)", "        this.x = x;"}},
        {"member named default", Method(2, "m", Asm().var("this").push({S("default"), I(1)}).op(0x4F)),
         {"        this[\"default\"] = 1;"}},
        {"inheritance",
         [] {
             Asm a;
             // Storing new Bar() as Foo.prototype, and into register 2, is read as inheritance.
             GlobalMember(a, "Foo").push({S("prototype"), I(0), S("Bar")}).op(0x40).store(2).op(0x4F);
             return a;
         }(),
         {"class Foo extends Bar"}},
        {"interfaces",
         [] {
             Asm a;
             // The interfaces, then their count, then the class go on the stack for ImplementsOp
             // (0x2C). They are printed in pop order, so IB comes before IA.
             GlobalMember(a, "IA");
             GlobalMember(a, "IB").push({I(2)});
             GlobalMember(a, "Foo").op(0x2C);
             return a;
         }(),
         {"class Foo implements IB, IA"}},
    };
    for (const Case& c : cases) {
        // Each case body follows an empty constructor inside the usual class block.
        std::string text = Code(ClassBlock("Foo", Cat({Constructor("Foo", {}, Asm()), c.body})));
        for (const std::string& line : c.want) EXPECT_NE(text.find(line + "\n"), std::string::npos) << c.name << "\n" << text;
        // The closing ASSetPropFlags call is consumed by class mode and must not appear as a
        // statement.
        EXPECT_EQ(text.find("ASSetPropFlags"), std::string::npos) << c.name;
        // Register reads must come out as member or parameter names, never as generated _loc
        // names.
        EXPECT_EQ(text.find("_loc"), std::string::npos) << c.name << "\n" << text;
    }
}

TEST(ActionClass, InheritanceInHtmlMode)
{
    Asm a;
    GlobalMember(a, "Foo").push({S("prototype"), I(0), S("Bar")}).op(0x40).store(2).op(0x4F);
    std::string html = Code(ClassBlock("Foo", Cat({Constructor("Foo", {}, Asm()), a})), false, true);
    EXPECT_NE(html.find("extends</span> Bar"), std::string::npos) << html;
}

TEST(ActionClass, InterfacesAndUnrecognisedShapes)
{
    // _global.IFoo = function () {}; followed by Pop and End.
    Asm iface;
    iface.pool({});
    // The offset is the byte length of the constructor store that follows, so a true test skips it
    // and lands on the Pop.
    GlobalMember(iface, "IFoo").op(0x12).op(0x12).if_(14);
    // A class block whose constructor has no body and no members prints as an empty interface.
    iface.var("_global").push({S("IFoo")}).function("", {}, 0).op(0x4F).op(0x17).op(0x00);
    EXPECT_EQ(Code(iface.bytes()), "interface IFoo\n{\n}\n");

    // interface IFoo extends IA, IB: the bases are named to Implements after the constructor.
    Asm bases;
    bases.var("_global").push({S("IFoo")}).function("", {}, 0).op(0x4F);
    GlobalMember(bases, "IB");
    GlobalMember(bases, "IA").push({I(2)});
    GlobalMember(bases, "IFoo").op(0x2C);
    Asm extending;
    extending.pool({});
    GlobalMember(extending, "IFoo").op(0x12).op(0x12).if_(static_cast<int16_t>(bases.size()));
    extending.raw(bases.bytes()).op(0x17).op(0x00);
    EXPECT_EQ(Code(extending.bytes()), "interface IFoo extends IA, IB\n{\n}\n");

    // A constructor stored into some other path is an ordinary assignment.
    Asm other;
    other.pool({});
    GlobalMember(other, "com").op(0x12).op(0x12).if_(0);
    GlobalMember(other, "com").push({S("Bar")}).op(0x4E).op(0x12).op(0x12).if_(0);
    GlobalMember(other, "org").push({S("Bar")}).function("", {}, 0).op(0x4F).op(0x00);
    // The class tests name com and com.Bar, but the function is stored under org, so it stays an
    // assignment.
    EXPECT_NE(Code(other.bytes()).find("_global.org.Bar = function ()"), std::string::npos) << Code(other.bytes());

    // Without a class test the same code is left alone.
    Asm plain;
    plain.var("_global").push({S("Foo")}).function("", {}, 0).op(0x4F);
    // Without a class test, the flags call prints with its arguments in source order.
    plain.push({I(1), Null(), S("o"), I(3), S("ASSetPropFlags")}).op(0x3D).op(0x17).op(0x00);
    EXPECT_EQ(Code(plain.bytes()), "_global.Foo = function ()\n{\n};\nASSetPropFlags(\"o\", null, 1);\n");
}

TEST(ActionClass, RealClasses)
{
    // Skips when the fixture files are not present.
    VEX_REQUIRE_FIXTURES();
    std::string all;
    for (const ActionBlock& b :
         FindActionBlocks(vex::test::ReadFile(vex::test::Fixture("real/soundmanager2.swf")))) {
        CSWFActionDecompiler d(b.bytes.data(), static_cast<uint32_t>(b.bytes.size()), b.version);
        d.DumpActionStatement(false);
        if (b.init) {
            EXPECT_EQ(d.GetAS20ClassName(), "SoundManager2");
        }
        // Init blocks get 4 so their text keeps the #initclip lines that the last piece checks.
        CSWFActionSegment segment(b.bytes.data(), b.bytes.size(), b.version, b.init ? 4 : 1, 0, nullptr, 0, 0, 1);
        all += Lines(segment.GetCodeString(true, 0, 4));
    }
    EXPECT_EQ(all.find("class SoundManager2\n{\n"), all.find("class "));  // one class
    for (const char* piece : {"    function SoundManager2()\n", "    static function main(mc)\n",
                              "        app = new SoundManager2();\n", "} // End of Class\n#endinitclip"})
        EXPECT_NE(all.find(piece), std::string::npos) << piece;
    EXPECT_EQ(all.find("ASSetPropFlags"), std::string::npos);

    // Interfaces and a class implementing them, beside their sources.
    std::string oop;
    for (const ActionBlock& b :
         FindActionBlocks(vex::test::ReadFile(vex::test::Fixture("corpus/avm1/as2_oop/test.swf"))))
        if (b.init) oop += Code(b.bytes);
    for (const char* name : {"MyInterface", "MyOtherInterface", "NotMyInterface"})
        EXPECT_NE(oop.find(std::string("interface ") + name + "\n{\n}\n"), std::string::npos) << name;
    std::ifstream source(vex::test::Fixture("corpus/avm1/as2_oop/MyObject.as"));
    std::stringstream text;
    text << source.rdbuf();
    for (const char* method : {"a", "b", "c"}) {
        // Checks the fixture source really declares each method before looking for it in the
        // output.
        ASSERT_NE(text.str().find(std::string("function ") + method + "()"), std::string::npos);
        EXPECT_NE(oop.find(std::string("    function ") + method + "()\n"), std::string::npos) << method;
    }
    EXPECT_NE(oop.find("class MyObject implements MyOtherInterface, MyInterface\n"), std::string::npos) << oop;
}

TEST(ActionClass, DamagedClassBlocksStillGiveText)
{
    // Class blocks with bytes changed at random: class mode meets truncated
    // tests, stray registers and missing operands.
    std::vector<Bytes> seeds = {ClassBlock("Foo", Cat({Constructor("Foo", {"a"}, TraceThis("x")), Field(2, "y", 1),
                                                      Method(1, "__get__z", TraceThis("z"))}))};
    if (!vex::test::FixturesDir().empty())
        for (const ActionBlock& b :
             FindActionBlocks(vex::test::ReadFile(vex::test::Fixture("corpus/avm1/as2_oop/test.swf"))))
            if (b.init) seeds.push_back(b.bytes);
    // A fixed seed makes every run mutate the same bytes, so a failure can be replayed.
    std::mt19937 rng(5);
    for (const Bytes& seed : seeds) {
        for (int round = 0; round < 60; ++round) {
            Bytes bytes = seed;
            // Overwrites three random positions, which may hit action codes, lengths or operands.
            for (int k = 0; k < 3; ++k) bytes[rng() % bytes.size()] = static_cast<uint8_t>(rng());
            // Every fourth round also cuts the block to a random shorter length, possibly zero.
            if (round % 4 == 0) bytes.resize(rng() % bytes.size());
            // The result is discarded; the test only needs decoding to return, with HTML mode
            // switched on every other round.
            Code(bytes, true, round % 2 == 0);
        }
    }
}

TEST(ActionClass, MemberListsAreCapped)
{
    // A damaged block can name members without end; the declaration keeps the first 4096.
    Asm reads;
    // Each register-2 read followed by Pop names one more prototype member to declare.
    for (int i = 0; i < 5000; ++i) reads.push({R(2), S("m" + std::to_string(i))}).op(0x4E).op(0x17);
    std::string text = Code(ClassBlock("Foo", Cat({Constructor("Foo", {}, Asm()), reads})));
    size_t start = text.find("    var m0, m1, ");
    ASSERT_NE(start, std::string::npos);
    std::string line = text.substr(start, text.find('\n', start) - start);
    // A line of 4096 names separated by commas holds 4095 commas.
    EXPECT_EQ(std::count(line.begin(), line.end(), ','), 4095) << line.substr(line.size() - 40);
}
