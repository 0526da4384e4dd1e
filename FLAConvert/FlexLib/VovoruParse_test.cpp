// The rebuilding rules fed with hand-made statement lists: no bytecode is
// decoded, each method index of the block answers the statements a test gives.
#include "FLAConvert/FlexLib/VovoruParse.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <sstream>

#include "FLAConvert/FlexLib/FlexTreeDump_test.h"
#include "SWFBase/ASDecompile/AS3TestBlock_test.h"
#include "SWFBase/ASDecompile/HTMLTag.h"
#include "SWFBase/ASDecompile/SWFStatement.h"

namespace {

// An operand as the decompiler builds it: text and arguments.
struct Op {
    // Printed text of the operand, which the parser matches on.
    std::string text;
    // Operands inside this one, copied in the same order into m_args by Make.
    std::vector<Op> args;
};

// Builds the operand tree recursively, each argument becoming a child operand of its parent.
CSWFOperand* Make(const Op& op)
{
    auto* o = new CSWFOperand();
    o->m_text = op.text;
    for (const Op& a : op.args)
        o->m_args.push_back(Make(a));
    return o;
}

// A string literal as printed, wrapped in double quotes: Str("ok") has the text "ok" with its
// quotes.
Op Str(const std::string& s) { return {"\"" + s + "\"", {}}; }
// A function marker naming a method index of the block. Fn(3) is read as method 3, and an index
// outside the fixture's 32 methods is refused.
Op Fn(int method) { return {"@%@function ()@%@" + std::to_string(method) + "@%@", {}}; }

// An object literal: {key:value, ...} with keys and values alternating.
Op Obj(const std::vector<std::pair<std::string, Op>>& pairs)
{
    // Args alternate key and value, so two pairs give four args. Keys a and b with values 1 and 2
    // print {a:1, b:2}.
    Op o{"{", {}};
    for (size_t i = 0; i < pairs.size(); ++i) {
        o.text += (i ? ", " : "") + pairs[i].first + ":" + pairs[i].second.text;
        o.args.push_back({pairs[i].first, {}});
        o.args.push_back(pairs[i].second);
    }
    o.text += "}";
    return o;
}

Op Desc(const std::vector<std::pair<std::string, Op>>& pairs)
{
    // The descriptor's only argument is the object literal holding type, id, events and factories.
    Op literal = Obj(pairs);
    return {"new UIComponentDescriptor(" + literal.text + ")", {literal}};
}

Op Array(const std::vector<Op>& items)
{
    // The items are both the args and, joined by ", ", the printed text: items a and b print [a,
    // b].
    Op a{"[", items};
    for (size_t i = 0; i < items.size(); ++i)
        a.text += (i ? ", " : "") + items[i].text;
    a.text += "]";
    return a;
}

// A statement for HandSource to build: its code, its printed text, its operands and a statement
// kind, plain unless a case needs another.
struct St {
    uint16_t code;
    std::string text;
    std::vector<Op> operands;
    uint16_t type = kStPlain;
};

// this.<target> = <value>, as setproperty prints it.
St Set(const std::string& target, const Op& value) { return {0x61, target + " = " + value.text, {{target, {}}, value}}; }
// Return with a value, which factories use to hand back their object literal.
St Return(const Op& value) { return {0x48, "return " + value.text, {value}}; }
// Bare return: handler inlining drops it, and the style and factory readers in these tests stop at
// it.
St ReturnVoid() { return {0x47, "return", {}}; }
// A call whose single operand is the whole call text.
St Call(const std::string& text) { return {0x4F, text, {{text, {}}}}; }

// Answers hand-made statements for the methods a test gives, nothing else.
class HandSource : public FlexMethodSource {
public:
    // Statement lists per method index; an index without a list decodes to null.
    std::map<uint32_t, std::vector<St>> methods;
    // Every requested index in request order, unknown ones included, so tests can count and order
    // decodes.
    std::vector<uint32_t> asked;

protected:
    std::unique_ptr<FlexMethodCode> DoDecompile(AS3abcCodeSegment*, AS3Class*, uint32_t method,
                                                const std::string&) override
    {
        // Recorded before the lookup so that a failing request is counted too.
        asked.push_back(method);
        auto it = methods.find(method);
        if (it == methods.end())
            return nullptr;
        auto code = std::make_unique<FlexMethodCode>();
        for (const St& s : it->second) {
            auto st = std::make_unique<CSWFStatement>(s.type, s.code, 0, s.text, 0);
            for (const Op& o : s.operands)
                st->m_operands.push_back(Make(o));
            // The statements list holds raw pointers, while owned keeps the objects alive along
            // with the returned code.
            code->statements.push_back(st.get());
            code->owned.push_back(std::move(st));
        }
        return code;
    }
};

// A block with one class "Main": method 0 its constructor, 1 its static
// initialiser, and 30 more methods free for factories and members.
struct Fixture {
    CHTMLScope plain{false};
    AS3abcCodeSegment seg{nullptr, 0, 82, nullptr};
    AS3abcReaderAccess b{seg};
    HandSource source;
    // The parser decodes only through source, so no bytecode is needed.
    CVovoruParse parse{&source};
    AS3Class* cls = nullptr;

    Fixture()
    {
        // 32 empty methods make indices 0 to 31 valid for markers; 999 and 999999 fall outside.
        for (int i = 0; i < 32; ++i)
            b.Method({});
        cls = &b.Class(b.QName("", "Main"), b.QName("mx.core", "Application"));
        cls->m_instance.m_iinit = 0;
        cls->m_class.m_cinit = 1;
        // Reserving keeps valid the references returned by Trait and the m_pTrait pointers taken
        // during classification, up to 32 traits per list.
        cls->m_instance.m_traits.reserve(32);
        cls->m_class.m_traits.reserve(32);
    }

    // Adds an instance trait, or a static class trait when classTrait is set, and returns a
    // reference to the stored copy.
    AS3Trait& Trait(const std::string& name, uint8_t kind, uint32_t method = 0, bool classTrait = false,
                    uint8_t nsKind = 0x16)
    {
        AS3Trait t;
        t.m_name = b.QName("", name, nsKind);
        t.m_kind = kind;
        t.m_methodIndex = method;
        t.SetParentSeg(&seg);
        std::vector<AS3Trait>& list = classTrait ? cls->m_class.m_traits : cls->m_instance.m_traits;
        t.SetStatic(classTrait);
        list.push_back(t);
        return list.back();
    }

    std::string Tree()
    {
        // Runs the whole class parse, so every test calling Tree also runs classification,
        // bindings and styles.
        parse.ParseFlexClass(cls);
        return flextest::DumpTree(parse.m_pFlexRoot);
    }
};

// The dump of a root that no descriptor renamed.
const std::string kRoot = "mx:root xmlns:mx=\"http://www.adobe.com/2006/mxml\"";

// ---------------------------------------------------------------- the tree

TEST(FlexTree, DescriptorTreeWithFactoriesStylesAndEvents)
{
    Fixture fx;
    fx.Trait("onClick", AS3Trait::Method, 10);
    fx.source.methods[10] = {Call("trace(\"a\")"), {0x61, "this.x = \"b\"", {}}, ReturnVoid()};
    // The constructor's descriptor gives the root type and its properties factory, method 2. The
    // plain assignments after it add layout and viewSourceURL to the root.
    fx.source.methods[0] = {
        Set("this._documentDescriptor_",
            Desc({{"type", {"Application", {}}},
                  {"propertiesFactory", Fn(2)}})),
        Set("this.layout", Str("absolute")),
        Set("this.viewSourceURL", Str("src/index.html")),
    };
    // percentWidth 100 is written as width="100%". The Button's events name onClick twice and a
    // missing handler, which becomes an empty attribute. The wrapped Label item does not begin
    // with the descriptor and is skipped.
    fx.source.methods[2] = {Return(Obj({{"percentWidth", {"100", {}}},
                                        {"childDescriptors",
                                         Array({Desc({{"type", {"Button", {}}},
                                                      {"id", Str("ok")},
                                                      {"events", Obj({{"click", Str("onClick")},
                                                                      {"rollOver", Str("missing")},
                                                                      {"rollOut", Str("onClick")}})},
                                                      {"stylesFactory", Fn(3)},
                                                      {"propertiesFactory", Fn(4)}}),
                                                {"x(new UIComponentDescriptor({type:Label}))", {}}})}}))};
    // Style reading stops at the bare return, so this.late never appears. fontSize is read without
    // the this. prefix, and 255 prints as #000000ff.
    fx.source.methods[3] = {Set("this.color", {"255", {}}), Set("fontSize", {"12", {}}), ReturnVoid(),
                            Set("this.late", {"1", {}})};
    fx.source.methods[4] = {Return(Obj({{"label", Str("OK")}}))};
    EXPECT_EQ(fx.Tree(), "mx:Application xmlns:mx=\"http://www.adobe.com/2006/mxml\" width=\"100%\" "
                         "layout=\"absolute\" viewSourceURL=\"src/index.html\"\n"
                         "  mx:Button id=\"ok\" label=\"OK\" color=\"#000000ff\" fontSize=\"12\" "
                         "click=\"{trace('a');this.x = 'b';}\" rollOver=\"\" rollOut=\"{trace('a');this.x = 'b';}\"\n");
    // The handler left the script block (the last inlining set the flag).
    ASSERT_EQ(fx.parse.m_listMemberFunc.size(), 1u);
    EXPECT_EQ(fx.parse.m_listMemberFunc.front().m_nFlag, 33);
}

TEST(FlexTree, ConstructorStatementCases)
{
    struct Case {
        const char* what;
        std::vector<St> ctor;
        std::string want;
    } cases[] = {
        {"a descriptor inside a call is found",
         {{0x61, "this.d = wrap(new UIComponentDescriptor({type:Canvas}))",
           {{"this.d", {}}, {"wrap(new UIComponentDescriptor({type:Canvas}))", {Desc({{"type", {"Canvas", {}}}})}}}}},
         "mx:Canvas xmlns:mx=\"http://www.adobe.com/2006/mxml\"\n"},
        {"mx_internal statements are ignored even with a descriptor",
         {Set("mx_internal::_d", Desc({{"type", {"Canvas", {}}}}))}, kRoot + "\n"},
        {"a text holding name is read like layout",
         {Set("this.username", Str("bob"))}, kRoot + " username=\"bob\"\n"},
        {"a target of five characters or fewer names nothing",
         {Set("this.", Str("layout")), Set("name", Str("x"))}, kRoot + "\n"},
        {"assignments without a value are skipped",
         {{0x61, "this.layout", {{"this.layout", {}}}}}, kRoot + "\n"},
        {"statements of other kinds and codes are skipped",
         {{0x61, "this.layout = \"a\"", {{"this.layout", {}}, Str("a")}, kStIf}, {0x4E, "layout", {}}}, kRoot + "\n"},
        {"only the root descriptor renames the root; its id is not added",
         {Set("this.a", Desc({{"type", {"VBox", {}}}, {"id", Str("top")}})),
          Set("this.b", Desc({{"type", {"Label", {}}}, {"id", Str("second")}}))},
         "mx:VBox xmlns:mx=\"http://www.adobe.com/2006/mxml\"\n  mx:Label id=\"second\"\n"},
        {"listener registrations add inlined handlers to the root",
         {{0x4F, "this.addEventListener(\"creationComplete\", onReady)",
           {{"this.addEventListener(\"creationComplete\", onReady)", {Str("creationComplete"), {"onReady", {}}}}}},
          {0x4F, "this.addEventListener(\"a\")", {{"this.addEventListener(\"a\")", {Str("a")}}}}},
         kRoot + " creationComplete=\"\"\n"},
        {"event pairs without a colon are skipped",
         {Set("this.d", Desc({{"type", {"Canvas", {}}}, {"events", {"{click, show:\"h\"}", {}}}}))},
         "mx:Canvas xmlns:mx=\"http://www.adobe.com/2006/mxml\" show=\"\"\n"},
        {"a descriptor without a type has an empty name",
         {Set("this.d", Desc({{"type", {"Canvas", {}}}})), Set("this.e", Desc({{"id", Str("x")}}))},
         "mx:Canvas xmlns:mx=\"http://www.adobe.com/2006/mxml\"\n  mx: id=\"x\"\n"},
    };
    // A fresh fixture per case keeps a renamed root or an inlined handler from one case out of the
    // next; the case text is printed on failure.
    for (const Case& c : cases) {
        Fixture fx;
        fx.source.methods[0] = c.ctor;
        EXPECT_EQ(fx.Tree(), c.want) << c.what;
    }
}

TEST(FlexTree, ChildItemsMustBeginWithTheDescriptor)
{
    Fixture fx;
    fx.source.methods[0] = {Set("this.d", Desc({{"type", {"VBox", {}}}, {"propertiesFactory", Fn(5)}}))};
    // The first item wraps its descriptor in f(...), so its text does not begin with the
    // descriptor and it yields no element; only the Button is added.
    fx.source.methods[5] = {Return(Obj({{"childDescriptors",
                                         Array({{"f(new UIComponentDescriptor({type:Label}))",
                                                 {Desc({{"type", {"Label", {}}}})}},
                                                Desc({{"type", {"Button", {}}}})})}}))};
    EXPECT_EQ(fx.Tree(), "mx:VBox xmlns:mx=\"http://www.adobe.com/2006/mxml\"\n  mx:Button\n");
}

TEST(FlexTree, FactoryMarkersOutsideTheBlockAreIgnored)
{
    Fixture fx;
    // Fn(999999) lies beyond the fixture's 32 methods, so it is refused before any decode is
    // requested.
    fx.source.methods[0] = {Set("this.d", Desc({{"type", {"VBox", {}}},
                                                {"propertiesFactory", Fn(0)},
                                                {"stylesFactory", Fn(999999)}}))};
    EXPECT_EQ(fx.Tree(), "mx:VBox xmlns:mx=\"http://www.adobe.com/2006/mxml\"\n");
    // Static initialiser, constructor; method 0 is a method of the block, read
    // once more as the factory (it returns nothing).
    EXPECT_EQ(fx.source.asked, (std::vector<uint32_t>{1, 0, 0}));
}

TEST(FlexTree, FactoriesThatReferToThemselvesEnd)
{
    Fixture fx;
    fx.source.methods[0] = {Set("this.d", Desc({{"type", {"Canvas", {}}}, {"propertiesFactory", Fn(6)}}))};
    // 6 -> Box(7) -> Canvas(6): the second visit of 6 is not entered again.
    fx.source.methods[6] = {Return(Obj({{"childDescriptors",
                                         Array({Desc({{"type", {"Box", {}}}, {"propertiesFactory", Fn(7)},
                                                      {"stylesFactory", Fn(7)}})})}}))};
    // Panel's factory is 7 while 7 is already on the path, so Panel is added but not expanded,
    // like the inner Canvas.
    fx.source.methods[7] = {Return(Obj({{"childDescriptors",
                                         Array({Desc({{"type", {"Canvas", {}}}, {"propertiesFactory", Fn(6)}}),
                                                Desc({{"type", {"Panel", {}}}, {"propertiesFactory", Fn(7)}})})}}))};
    EXPECT_EQ(fx.Tree(), "mx:Canvas xmlns:mx=\"http://www.adobe.com/2006/mxml\"\n"
                         "  mx:Box\n"
                         "    mx:Canvas\n"
                         "    mx:Panel\n");
}

TEST(FlexTree, FanOutOfFactoriesIsBounded)
{
    // Every factory returns two children built by the next one: without a
    // budget 2^30 elements.
    Fixture fx;
    fx.source.methods[0] = {Set("this.d", Desc({{"type", {"Canvas", {}}}, {"propertiesFactory", Fn(2)}}))};
    for (int m = 2; m < 32; ++m) {
        Op child = Desc({{"type", {"Box", {}}}, {"propertiesFactory", Fn(m + 1)}});
        fx.source.methods[m] = {Return(Obj({{"childDescriptors", Array({child, child})}}))};
    }
    fx.Tree();
    // Decode stops calling the source once the class's 4096 decodes are used, so asked cannot pass
    // 4096; 5000 leaves a margin.
    EXPECT_LE(fx.source.asked.size(), 5000u);
}

TEST(FlexTree, DeeplyNestedOperandsEnd)
{
    Fixture fx;
    Op op = Desc({{"type", {"Label", {}}}});
    // 150 wrapping calls f(...) around one Label descriptor. The expected plain root shows the
    // descriptor at the bottom is not reached, and the walk still ends.
    for (int i = 0; i < 150; ++i)
        op = {"f(" + op.text + ")", {op}};
    fx.source.methods[0] = {{0x61, "this.d = " + op.text, {{"this.d", {}}, op}}};
    EXPECT_EQ(fx.Tree(), kRoot + "\n");
}

TEST(FlexTree, ApplicationStylesKeepOnlyTwo)
{
    Fixture fx;
    // Both constructor statements name a factory. From method 8 only backgroundColor and
    // verticalAlign are kept: fontSize is dropped, 16777215 prints as #00ffffff, and reading stops
    // at the return before "top". Method 9 adds a second verticalAlign, and its statement without
    // operands is skipped.
    fx.source.methods[0] = {Set("this.styleDeclaration.defaultFactory", Fn(8)), Set("this.other", Fn(9))};
    fx.source.methods[8] = {Set("this.fontSize", {"10", {}}), Set("this.backgroundColor", {"16777215", {}}),
                            Set("this.verticalAlign", Str("middle")), ReturnVoid(),
                            Set("this.verticalAlign", Str("top"))};
    fx.source.methods[9] = {Set("this.verticalAlign", Str("bottom")), {0x61, "backgroundColor", {}}};
    EXPECT_EQ(fx.Tree(), kRoot + " backgroundColor=\"#00ffffff\" verticalAlign=\"middle\" verticalAlign=\"bottom\"\n");
}

// ---------------------------------------------------------------- members

TEST(FlexMembers, VariableFlags)
{
    Fixture fx;
    fx.parse.m_szClassName = "Main";
    const std::pair<const char*, int> cases[] = {
        {"_1504counter", 0}, {"_000x", 1}, {"_12", 1}, {"_ab12", 1},
        {"x_embed_mxml_y", 0}, {"_documentDescriptor_", 0}, {"_bindingsByDestination", 0}, {"_watchers", 0},
        {"_Main_Label1", 0}, {"xMain_a", 0}, {"_Main", 1}, {"_Mainly_a", 1},
        {"_Main_NumberValidator1", 0}, {"_Other_NumberValidator1", 1},
        {"_Main_StylesInit_done", 0}, {"_watcherSetupUtil", 0}, {"title", 1},
    };
    // "_Main_NumberValidator1" is also caught by the class-name rule, and
    // "_Other_NumberValidator1" matches no rule, since "_Other_" is not "_Main_".
    for (const auto& [name, flag] : cases) {
        CVovoruParse::MemberVariable mv;
        mv.m_szName = name;
        fx.parse.CheckMemberVarFlag(mv);
        EXPECT_EQ(mv.m_nFlag, flag) << name;
    }
}

TEST(FlexMembers, FunctionFlags)
{
    Fixture fx;
    fx.parse.m_szClassName = "Main";
    // The tree is built so that the validator case has a root to attach its element to.
    fx.parse.BuildFlexObjectTree();
    AS3Trait& getter = fx.Trait("g", AS3Trait::Getter, 20);
    AS3Trait& setter = fx.Trait("s", AS3Trait::Setter, 21);
    AS3Trait& method = fx.Trait("m", AS3Trait::Method, 22);
    const struct {
        const char* name;
        AS3Trait* trait;
        int flag;
    } cases[] = {
        {"status", &method, 21}, {"initialize", &method, 21}, {"_Main_bindingExprs", &method, 21},
        {"_Main_StylesInit", &method, 23}, {"Main", &method, 22}, {"_Main_bindingsSetup", &method, 24},
        {"formatString", &method, 25}, {"_Main_Array1_c", &method, 25}, {"_Main_StringValidator1_i", &method, 30},
        {"_Main_XMLList2_c", &method, 25}, {"counter", &getter, 27}, {"counter", &setter, 28},
        {"Validator", &method, 20}, {"refresh", &method, 20},
    };
    // "Validator" alone lacks "_Main_" and keeps 20. "counter" gets 27 or 28 from its trait kind
    // only because no name rule matches. "_Main_StringValidator1_i" holds String but also
    // Validator, so it reaches 30.
    for (const auto& c : cases) {
        CVovoruParse::MemberFunction mf;
        mf.m_szName = c.name;
        mf.m_pTrait = c.trait;
        fx.parse.CheckMemberFuncFlag(mf);
        EXPECT_EQ(mf.m_nFlag, c.flag) << c.name;
    }
}

TEST(FlexMembers, ClassificationDropsGeneratedMembersAndReadsCreators)
{
    Fixture fx;
    // A slot with digits after its underscore, dropped as a backing field.
    fx.Trait("_1504384counter", AS3Trait::Slot, 0, false, 0x05);
    fx.Trait("counter", AS3Trait::Getter, 20);
    fx.Trait("counter", AS3Trait::Setter, 21);
    fx.Trait("initialize", AS3Trait::Method, 22);
    fx.Trait("status", AS3Trait::Method, 22);
    fx.Trait("title", AS3Trait::Slot, 0, false, 0x16);
    fx.Trait("formatString", AS3Trait::Method, 23);
    fx.Trait("_Main_Array1_c", AS3Trait::Method, 24);
    fx.Trait("_Main_XMLList1_c", AS3Trait::Method, 25);
    fx.Trait("_Main_XMLList2_c", AS3Trait::Method, 26);
    fx.Trait("LIMIT", AS3Trait::Const, 0, true);
    fx.Trait("MAX", AS3Trait::Const, 0, true).SetStatic(false);
    fx.Trait("count", AS3Trait::Slot, 0, true);
    fx.Trait("helper", AS3Trait::Method, 0, true);
    // In the static initialiser, count takes its first store, 1, and LIMIT takes "x" with its
    // quotes. No store names MAX, so its value stays empty.
    fx.source.methods[1] = {Set("count", {"1", {}}), Set("count", {"2", {}}), Set("LIMIT", Str("x"))};
    // A user method whose name merely holds "String", read like a creator.
    fx.source.methods[23] = {{99, "var _loc_1:* = a + b", {{"_loc_1", {}}, {"a + b", {}}}},
                             Set("label", {"_loc_1", {}}), ReturnVoid()};
    fx.source.methods[24] = {{99, "var _loc_1:* = [\"a\"]", {{"_loc_1", {}}, Array({Str("a")})}},
                             Set("colours", {"_loc_1", {}}), Return({"_loc_1", {}})};
    fx.source.methods[25] = {{99, "var _loc_1:* = new XMLList(\"<a/>\")", {{"_loc_1", {}}, {"new XMLList(\"<a/>\")", {}}}},
                             Set("menu", {"_loc_1", {}}), Return({"_loc_1", {}})};
    // Too short to hold the text between the parenthesis and the quote.
    fx.source.methods[26] = {{99, "x", {{"_loc_1", {}}, {"XMLList", {}}}}, Set("menu2", {"_loc_1", {}})};
    fx.parse.ParseFlexClass(fx.cls);

    std::ostringstream vars;
    for (const auto& v : fx.parse.m_listMemberVar)
        vars << v.m_szDecl << v.m_szName << ":" << v.m_szType << "=" << v.m_szValue << " (" << v.m_nFlag << ")\n";
    // Order: the instance slot title, then the variables read from formatString and _Main_Array1_c
    // in trait order, then the class traits. helper is a method, and initialize and status carry
    // flag 21, so none of these appear.
    EXPECT_EQ(vars.str(), "public var title:= (1)\n"
                          "public var label:String=a + b (1)\n"
                          "public var colours:Array=[\"a\"] (1)\n"
                          "public static const LIMIT:=\"x\" (2)\n"
                          "public const MAX:= (1)\n"
                          "public static var count:=1 (2)\n");
    std::ostringstream funcs;
    for (const auto& f : fx.parse.m_listMemberFunc)
        funcs << f.m_szName << " " << f.m_nFlag << "\n";
    // _Main_XMLList2_c keeps flag 25 even though its text is too short to yield a list.
    EXPECT_EQ(funcs.str(), "counter 27\ncounter 28\nformatString 25\n_Main_Array1_c 25\n_Main_XMLList1_c 25\n"
                           "_Main_XMLList2_c 25\n");
    ASSERT_EQ(fx.parse.m_listXMLList.size(), 1u);
    EXPECT_EQ(fx.parse.m_listXMLList.front().m_szID, "menu");
    EXPECT_EQ(fx.parse.m_listXMLList.front().m_szXML, "<a/>");
}

TEST(FlexMembers, CreatorsWithTooFewStatementsProduceNothing)
{
    Fixture fx;
    fx.Trait("_Main_String1_c", AS3Trait::Method, 20);
    fx.Trait("_Main_Array1_c", AS3Trait::Method, 21);
    fx.Trait("_Main_XMLList1_c", AS3Trait::Method, 22);
    // Only two statements, below the three a creator needs.
    fx.source.methods[20] = {Set("_loc_1", Str("a")), Set("greeting", {"_loc_1", {}})};
    // Three statements, but the second has no value operand, so no name is read.
    fx.source.methods[21] = {Set("_loc_1", Str("a")), {0x61, "x", {{"x", {}}}}, ReturnVoid()};
    // The XMLList text is found, but there is no second statement to give the id.
    fx.source.methods[22] = {Set("_loc_1", {"new XMLList(\"<a/>\")", {}})};
    fx.parse.ParseFlexClass(fx.cls);
    EXPECT_TRUE(fx.parse.m_listMemberVar.empty());
    EXPECT_TRUE(fx.parse.m_listXMLList.empty());
    for (const auto& f : fx.parse.m_listMemberFunc)
        EXPECT_EQ(f.m_nFlag, 25) << f.m_szName;
}

TEST(FlexMembers, ValidatorsNeedSixStatementsAndComeBeforeDescriptors)
{
    // Builds a creator with the given number of property stores: one store gives five statements,
    // two give six.
    auto validator = [](int properties) {
        std::vector<St> list = {{99, "var _loc_1:* = new NumberValidator()", {{"_loc_1", {}}, {"new NumberValidator()", {}}}},
                                Call("_loc_1.initialized(this, \"v\")")};
        for (int i = 0; i < properties; ++i)
            list.push_back(Set("_loc_1.p" + std::to_string(i), Str("v" + std::to_string(i))));
        list.push_back(Set("_Main_NumberValidator1", {"_loc_1", {}}));
        list.push_back(Return({"_loc_1", {}}));
        return list;
    };
    for (int properties : {1, 2}) {
        Fixture fx;
        fx.Trait("_Main_NumberValidator1_i", AS3Trait::Method, 20);
        fx.source.methods[20] = validator(properties);
        fx.source.methods[0] = {Set("this.d", Desc({{"type", {"Application", {}}}, {"propertiesFactory", Fn(2)}}))};
        fx.source.methods[2] = {Return(Obj({{"childDescriptors", Array({Desc({{"type", {"Label", {}}}})})}}))};
        const std::string want = properties == 1
                                     ? "mx:Application xmlns:mx=\"http://www.adobe.com/2006/mxml\"\n  mx:Label\n"
                                     : "mx:Application xmlns:mx=\"http://www.adobe.com/2006/mxml\"\n"
                                       "  mx:NumberValidator id=\"_Main_NumberValidator1\" p0=\"v0\" p1=\"v1\"\n"
                                       "  mx:Label\n";
        // One property gives five statements, under the six ParseValidators needs, so only the
        // Label remains. With two, the validator element comes before the Label because
        // classification runs before the constructor.
        EXPECT_EQ(fx.Tree(), want) << properties;
        // Flag 30 is set before ParseValidators runs, so it holds even when no element is made.
        EXPECT_EQ(fx.parse.m_listMemberFunc.front().m_nFlag, 30);
    }
}

TEST(FlexMembers, HandlersInlineEveryStatementButReturn)
{
    Fixture fx;
    fx.Trait("onA", AS3Trait::Method, 20);
    fx.Trait("onB", AS3Trait::Method, 21);
    fx.source.methods[20] = {Call("trace(\"one\")"), Set("this.label", Str("two")), ReturnVoid()};
    fx.source.methods[21] = {Call("\"quoted\"")};
    fx.parse.ParseFlexClass(fx.cls);
    // trace("one") and this.label = "two" are kept with their quotes made single, and the bare
    // return is dropped.
    EXPECT_EQ(fx.parse.GetEventsFunc("onA"), "{trace('one');this.label = 'two';}");
    // The only statement, "quoted", loses its quotes and gains a semicolon.
    EXPECT_EQ(fx.parse.GetEventsFunction(fx.parse.m_listMemberFunc, "onB"), "{quoted;}");
    EXPECT_EQ(fx.parse.GetEventsFunc("none"), "");
    EXPECT_EQ(fx.parse.GetEventsFunction(fx.parse.m_listMemberFunc, "none"), "");
    std::vector<int> flags;
    for (const auto& f : fx.parse.m_listMemberFunc)
        flags.push_back(f.m_nFlag);
    // The misses changed no flag: onA holds 33 from GetEventsFunc and onB 32 from
    // GetEventsFunction.
    EXPECT_EQ(flags, (std::vector<int>{33, 32}));
}

TEST(FlexMembers, SetFlexVersionKeepsThreeOrFour)
{
    CVovoruParse parse;
    const std::pair<int, int> cases[] = {{4, 4}, {3, 3}, {5, 3}, {2, 3}, {-1, 3}};
    for (const auto& [given, want] : cases) {
        // Setting 4 first shows that a value outside three and four replaces it with 3 rather than
        // leaving 4.
        parse.SetFlexVersion(4);
        parse.SetFlexVersion(given);
        EXPECT_EQ(parse.GetFlexVersion(), want) << given;
    }
}

}  // namespace

// ---------------------------------------------------------------- bindings and styles

namespace {

// A slot store _loc_1[0] = new Binding(this, marker, null, "dest"). The call's second argument
// names the source method, and its last names the destination as element.property.
St Binding(const std::string& destination, int source)
{
    const Op call{"new Binding(this, " + Fn(source).text + ", null, \"" + destination + "\")",
                  {{"this", {}}, Fn(source), {"null", {}}, Str(destination)}};
    return {0x6D, "_loc_1[0] = " + call.text, {{"_loc_1[0]", {}}, call}};
}

TEST(FlexBindings, BindingsBecomeAttributesOfTheirTargets)
{
    Fixture fx;
    fx.Trait("_Main_bindingsSetup", AS3Trait::Method, 20);
    fx.source.methods[0] = {Set("this.d", Desc({{"type", {"Application", {}}}, {"propertiesFactory", Fn(2)}}))};
    fx.source.methods[2] = {Return(Obj({{"childDescriptors",
                                         Array({Desc({{"type", {"Label", {}}}, {"id", Str("title")}}),
                                                Desc({{"type", {"Image", {}}}, {"id", Str("logo")}})})}}))};
    fx.source.methods[20] = {
        Binding("title.text", 21),       // dotted expression
        Binding("title.toolTip", 22),    // bare name
        Binding("logo.source", 23),      // source is always braced
        Binding("title.color", 24),      // colour rule
        Binding("nodot", 21),            // no element
        Binding("missing.text", 21),     // no element
        {0x6D, "x = new Binding(this)", {{"x", {}}, {"new Binding(this)", {{"this", {}}}}}},
        {0x61, "y = new Binding(a, b, c, \"title.alpha\")", {}},  // not a slot assignment
    };
    fx.source.methods[21] = {{0x48, "return user.name", {{"user.name", {}}}}};
    // The returned local holds a bare name, giving toolTip="hint" without braces, while the return
    // of user.name in method 21 is braced.
    fx.source.methods[22] = {{99, "var _loc_1:* = hint", {{"_loc_1", {}}, {"hint", {}}}}, Return({"_loc_1", {}})};
    fx.source.methods[23] = {{0x48, "return picture", {{"picture", {}}}}};
    fx.source.methods[24] = {{0x48, "return 255", {{"255", {}}}}};
    // 255 from method 24 prints as #000000ff. nodot and missing.text find no element and add
    // nothing.
    EXPECT_EQ(fx.Tree(), "mx:Application xmlns:mx=\"http://www.adobe.com/2006/mxml\"\n"
                         "  mx:Label id=\"title\" text=\"{user.name}\" toolTip=\"hint\" color=\"#000000ff\"\n"
                         "  mx:Image id=\"logo\" source=\"{picture}\"\n");
    // Seven records, one per statement coded 0x6D, the single-argument Binding included; the 0x61
    // line makes none.
    EXPECT_EQ(fx.parse.m_listElementStyle.size(), 7u);
    // Flag 24 set during classification is left unchanged by the binding reader.
    EXPECT_EQ(fx.parse.m_listMemberFunc.front().m_nFlag, 24);
}

TEST(FlexStyles, StylesInitBecomesStyleSheetText)
{
    Fixture fx;
    fx.Trait("_Main_StylesInit", AS3Trait::Method, 20);
    // An embedded resource whose ref name matches a style value turns that value into a class
    // reference.
    fx.parse.m_listEmbedRes.emplace_back("Main__embed_css_logo_png", 3);
    fx.parse.m_listEmbedRes.back().m_szRefName = "_embed_css_logo_png";
    fx.source.methods[20] = {
        {0x6D, "_loc_1 = StyleManager.getStyleDeclaration(\".box\")", {}},
        Set("_loc_2", Fn(21)),
        {0x6D, "_loc_1 = StyleManager.getStyleDeclaration(\"\")", {}},     // empty selector
        Set("_loc_2", Fn(22)),
        {0x6D, "_loc_1 = StyleManager.getStyleDeclaration(\")", {}},      // too short: skipped
        {0x6D, "_loc_1 = StyleManager.getStyleDeclaration(\"Button\")", {}},
        Set("_loc_2", Fn(999)),                                             // no such method: no rule
    };
    // Array brackets are stripped, and null and the ref name become ClassReference(...). Arial
    // loses its quotes, the one-operand statement is skipped, and reading stops at the return.
    fx.source.methods[21] = {Set("this.fillColors", {"[\"#ff0000\", \"#00ff00\"]", {}}),
                             Set("this.skin", {"null", {}}),
                             Set("fontFamily", Str("Arial")),
                             Set("this.icon", {"_embed_css_logo_png", {}}),
                             {0x61, "odd", {{"odd", {}}}},
                             ReturnVoid(),
                             Set("this.late", {"1", {}})};
    fx.source.methods[22] = {Set("this.color", {"255", {}})};
    fx.parse.ParseFlexClass(fx.cls);
    EXPECT_TRUE(fx.parse.HasStyle());
    // The empty selector still gives a rule, with a blank selector line. Button's method 999 lies
    // outside the block, so it gives no rule.
    EXPECT_EQ(fx.parse.GetFlexStyle(), "\r\n        .box\r\n        {\r\n"
                                       "            fillColors : \"#ff0000\", \"#00ff00\";\r\n"
                                       "            skin : ClassReference(null);\r\n"
                                       "            fontFamily : Arial;\r\n"
                                       "            icon : ClassReference(\"Main__embed_css_logo_png\");\r\n"
                                       "        }\r\n    "
                                       "\r\n        \r\n        {\r\n"
                                       "            color : 255;\r\n"
                                       "        }\r\n    ");
}

TEST(FlexStyles, NoStylesGiveNoText)
{
    Fixture fx;
    fx.parse.ParseFlexClass(fx.cls);
    EXPECT_FALSE(fx.parse.HasStyle());
    // Without a _Main_StylesInit member no rule is read, and the style text is empty.
    EXPECT_EQ(fx.parse.GetFlexStyle(), "");
}

TEST(FlexResources, HolderNamesBecomeClassReferences)
{
    Fixture fx;
    fx.parse.m_listEmbedRes.emplace_back("Main_logo", 3);
    fx.parse.m_listEmbedRes.back().m_szRefName = "_embed_mxml_logo_png";
    fx.parse.m_listEmbedRes.emplace_back("Main_unused", 4);  // no holder: finds nothing
    fx.source.methods[0] = {Set("this.d", Desc({{"type", {"Image", {}}}, {"propertiesFactory", Fn(2)}}))};
    // Both values equal the holder name, but only source becomes {Main_logo}; alt keeps its text.
    fx.source.methods[2] = {Return(Obj({{"source", {"_embed_mxml_logo_png", {}}}, {"alt", {"_embed_mxml_logo_png", {}}}}))};
    EXPECT_EQ(fx.Tree(), "mx:Image xmlns:mx=\"http://www.adobe.com/2006/mxml\" source=\"{Main_logo}\" "
                         "alt=\"_embed_mxml_logo_png\"\n");
}

}  // namespace
