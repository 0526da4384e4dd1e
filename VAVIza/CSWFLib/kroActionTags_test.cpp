// Editable action trees: names, AVM1 records checked against hand-written
// bytes and against what the decompiler prints of them, streams and copies.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "SWFBase/ASDecompile/SWFActionSegment.h"
#include "SWFBase/SWFSDK/FAction.h"
#include "SWFBase/SWFSDK/FCT.h"
#include "SWFBase/SWFSDK/FWriterTestUtil_test.h"
#include "VAVIza/CSWFLib/kroAction.h"
#include "VAVIza/CSWFLib/kroActionTags.h"
#include "VAVIza/CSWFLib/kroModel_test.h"

namespace {

using Bytes = std::vector<uint8_t>;
using vex::swfsdk::test::Hex;
using vex::swfsdk::test::Written;

// The fixture adds nothing to kro_test::ModelTest. Every test below runs under it and uses the
// kro_test helpers to load and read streams.
class ActionTags : public kro_test::ModelTest {};

// --- hand-written AVM1 ---
Bytes Cat(std::initializer_list<Bytes> parts)
{
    // Joins the parts in argument order. An empty list gives empty bytes, which is how a case says
    // that a builder emits nothing.
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}
// A Push string value: type 0, the text, its 0 byte.
Bytes S(const std::string& text)
{
    // For example, S("x") is 00 78 00: three bytes, which is the text length plus two.
    Bytes b{0x00};
    b.insert(b.end(), text.begin(), text.end());
    b.push_back(0);
    return b;
}
// A Push integer value: type 7, then the value in little-endian order, so I(7) is 07 07 00 00 00.
Bytes I(uint32_t v) { return {0x07, uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }
// An action with a payload: code, u16 length, the payload.
Bytes Act(uint8_t code, const Bytes& payload)
{
    // The length is the payload size, low byte first. For example, Act(0x8c, {'L', 0}) gives 8c 02
    // 00 4c 00.
    return Cat({{code, uint8_t(payload.size()), uint8_t(payload.size() >> 8)}, payload});
}
// All values go into one 0x96 action. Push({S("x"), S("hi")}) has a 3 + 4 = 7 byte payload, so it
// starts 96 07 00.
Bytes Push(std::initializer_list<Bytes> values) { return Act(0x96, Cat(values)); }
// Push float values: type 1, then an IEEE single in little-endian order. 0x40000000 is 2.0,
// 0x40a00000 is 5.0 and 0x40c00000 is 6.0.
const Bytes kFloat0{0x01, 0x00, 0x00, 0x00, 0x00};
const Bytes kFloat2{0x01, 0x00, 0x00, 0x00, 0x40};
const Bytes kFloat5{0x01, 0x00, 0x00, 0xa0, 0x40};
const Bytes kFloat6{0x01, 0x00, 0x00, 0xc0, 0x40};

Bytes RecordBytes(CSWFActionTag& tag)
{
    // Also sets tag.m_recordCount, which the builder test checks after this call. The records
    // belong to the caller, so they are deleted once their bytes are written.
    ActionRecords records;
    tag.GetActionRecord(&records);
    Bytes out = Written([&](FSWFStream* s) {
        for (FActionRecord* r : records) r->WriteToSWFStream(s);
    });
    DeleteActionRecords(records);
    return out;
}

// What the decompiler prints of a block, without spaces, tabs and line ends.
std::string Decompiled(const Bytes& records)
{
    // A copy with a 0 end byte added, because the segment is given a whole terminated block.
    Bytes block = records;
    block.push_back(0);
    CSWFActionSegment segment(block.data(), block.size(), 8, 1, 0, nullptr, 0, 0, 1);
    std::string out;
    for (char c : std::string(segment.GetCodeString(false, 0, 4)))
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') out += c;
    return out;
}

// Default-constructs a T, applies the setter, and hands the tag back through its base class.
template <class T>
std::unique_ptr<CSWFActionTag> Make(const std::function<void(T&)>& set)
{
    auto t = std::make_unique<T>();
    set(*t);
    return t;
}

// One builder under test: its expected name (from both GetActionName and GetActionDes), its record
// bytes and the m_recordCount it must set. Empty bytes with a count of 0 mean the input produces
// no records.
struct BuilderCase {
    const char* what;
    std::function<std::unique_ptr<CSWFActionTag>()> make;
    std::string name;
    Bytes bytes;
    uint32_t count;
    std::string decompiled;  // "" when the name is no statement
};

// The cases are built anew on each call, so each test gets fresh tags that it owns.
std::vector<BuilderCase> Cases()
{
    // Returns a raw pointer because a composite owns its children and deletes them with itself.
    auto play = [] { return new CActionPlay(); };
    return {
        {"assign text", [] { return Make<CActionAssign>([](auto& a) { a.m_varName = "x"; a.m_text = "hi"; }); },
         "x = \"hi\"", Cat({Push({S("x"), S("hi")}), {0x1d}}), 2, "x=\"hi\";"},
        {"assign double", [] { return Make<CActionAssign>([](auto& a) { a.m_varName = "v"; a.m_valueType = 6; a.m_double = 1.5; }); },
         "v = 1.5", Cat({Push({S("v"), {0x06, 0x00, 0x00, 0xf8, 0x3f, 0x00, 0x00, 0x00, 0x00}}), {0x1d}}), 2, "v=1.5;"},
        {"assign integer", [] { return Make<CActionAssign>([](auto& a) { a.m_varName = "n"; a.m_valueType = 7; a.m_int = 7; }); },
         "n = 7", Cat({Push({S("n"), I(7)}), {0x1d}}), 2, "n=7;"},
        {"assign boolean", [] { return Make<CActionAssign>([](auto& a) { a.m_varName = "b"; a.m_valueType = 5; a.m_bool = true; }); },
         "b = 1", Cat({Push({S("b"), {0x05, 0x01}}), {0x1d}}), 2, "b=true;"},
        {"assign of an unknown type", [] { return Make<CActionAssign>([](auto& a) { a.m_varName = "x"; a.m_valueType = 3; }); },
         "x = ", {}, 0, ""},
        {"assign too long to push", [] { return Make<CActionAssign>([](auto& a) { a.m_varName = "x"; a.m_text.assign(70000, 'a'); }); },
         "x = \"" + std::string(70000, 'a') + "\"", {}, 0, ""},
        {"getURL nothing", [] { return Make<CActionGetURL>([](auto&) {}); }, "getURL(\"\",\"\")", {}, 0, ""},
        {"getURL target only", [] { return Make<CActionGetURL>([](auto& a) { a.m_target = "t"; }); },
         "getURL(\"\",\"t\")", Cat({Push({S(""), S("t")}), {0x9a, 0x01, 0x00, 0x00}}), 2,
         "unloadMovie(\"t\");"},  // an empty URL unloads the target
        {"fscommand", [] { return Make<CActionFSCommand>([](auto& a) { a.m_command = "quit"; }); },
         "fscommand(\"quit\",\"\")", Cat({Push({S("FSCommand:quit"), S("")}), {0x9a, 0x01, 0x00, 0x00}}), 2,
         "getURL(\"FSCommand:quit\",\"\");"},
        {"javascript", [] { return Make<CActionJavaScript>([](auto& a) { a.m_script = "alert(1)"; }); },
         "javaScript:\"alert(1)\"", Cat({Push({S("javascript:alert(1);void(0);"), S("")}), {0x9a, 0x01, 0x00, 0x00}}), 2,
         "getURL(\"javascript:alert(1);void(0);\",\"\");"},
        {"mailto body", [] { return Make<CActionMailto>([](auto& a) { a.m_to = "a@b"; a.m_body = "hi"; }); },
         "mailto:a@b;CC:;subject:", Cat({Push({S("mailto:a@b?body=hi"), S("")}), {0x9a, 0x01, 0x00, 0x00}}), 2,
         "getURL(\"mailto:a@b?body=hi\",\"\");"},
        {"mailto cc and body", [] { return Make<CActionMailto>([](auto& a) { a.m_to = "a@b"; a.m_cc = "c"; a.m_body = "hi"; }); },
         "mailto:a@b;CC:c;subject:", Cat({Push({S("mailto:a@b?cc=c&body=hi"), S("")}), {0x9a, 0x01, 0x00, 0x00}}), 2,
         "getURL(\"mailto:a@b?cc=c&body=hi\",\"\");"},
        {"loadMovieNum", [] { return Make<CActionLoadImgMovie>([](auto& a) { a.m_url = "m.swf"; a.m_level = 2; }); },
         "loadMovieNum(\"m.swf\",2)", Cat({Push({S("m.swf"), S("_level2")}), {0x9a, 0x01, 0x00, 0x40}}), 2,
         "loadMovieNum(\"m.swf\",2);"},
        {"unloadMovieNum", [] { return Make<CActionLoadImgMovie>([](auto& a) { a.m_url = "m.swf"; a.m_level = 2; a.m_unload = true; }); },
         "unloadMovieNum(2)", Cat({Push({S(""), S("_level2")}), {0x9a, 0x01, 0x00, 0x00}}), 2, "unloadMovieNum(2);"},
        {"goto frame 0", [] { return Make<CActionGotoFrame>([](auto&) {}); }, "gotoAndPlay(0)", {}, 0, ""},
        {"goto frame 5", [] { return Make<CActionGotoFrame>([](auto& a) { a.m_frame = 5; }); },
         "gotoAndPlay(5)", Cat({Push({kFloat5}), {0x9f, 0x01, 0x00, 0x01}}), 2, "gotoAndPlay(5);"},
        {"goto label", [] { return Make<CActionGotoFrame>([](auto& a) { a.m_gotoType = 1; a.m_label = "L"; a.m_play = false; }); },
         "gotoAndStop(\"L\")", Act(0x8c, {'L', 0x00}), 1,
         "gotoAndStop(\"L\");"},
        {"next frame", [] { return Make<CActionGotoFrame>([](auto& a) { a.m_gotoType = 2; a.m_play = false; }); },
         "nextFrame()", {0x04, 0x07}, 2, "nextFrame();stop();"},
        {"previous frame", [] { return Make<CActionGotoFrame>([](auto& a) { a.m_gotoType = 3; }); },
         "prevFrame()", {0x05, 0x06}, 2, "prevFrame();play();"},
        {"startDrag this", [] { return Make<CActionStartDrag>([](auto& a) { a.m_target = "this"; }); },
         "startDrag(\"this\")", {}, 0, ""},
        {"startDrag constrained", [] {
             return Make<CActionStartDrag>([](auto& a) {
                 a.m_target = "this.mc";
                 a.m_constrain = true;
                 a.m_left = 1, a.m_top = 2, a.m_right = 3, a.m_bottom = 4;
             });
         },
         "startDrag(\"this.mc\")", Cat({Push({I(1), I(2), I(3), I(4), I(1), I(0), S("mc")}), {0x27}}), 2,
         "startDrag(\"mc\",false,1,2,3,4);"},
        {"play", [] { return std::make_unique<CActionPlay>(); }, "play()", {0x06}, 1, "play();"},
        {"stop", [] { return std::make_unique<CActionStop>(); }, "stop()", {0x07}, 1, "stop();"},
        {"stop all sounds", [] { return std::make_unique<CActionStopAllSounds>(); }, "stopAllSounds()", {0x09}, 1,
         "stopAllSounds();"},
        {"stop drag", [] { return std::make_unique<CActionStopDrag>(); }, "stopDrag()", {0x28}, 1, "stopDrag();"},
        {"ifFrameLoaded 3", [play] {
             // Frame 3 pushes float 2, the zero-based index. The 0x8d action's skip byte 02 covers
             // the two plays, giving a count of 4: push, wait and two plays.
             auto t = std::make_unique<CActionIfFrameLoaded>();
             t->m_frame = 3;
             t->Add(play(), 0, nullptr);
             t->Add(play(), 0, nullptr);
             return t;
         },
         "ifFrameLoaded(3)", Cat({Push({kFloat2}), {0x8d, 0x01, 0x00, 0x02, 0x06, 0x06}}), 4,
         // The action waits for the zero-based frame index it pushes.
         "ifFrameLoaded(2){play();play();}"},
        {"ifFrameLoaded 0", [play] {
             // Frame 0 has no zero-based index to push, so the whole tag emits nothing, child
             // included.
             auto t = std::make_unique<CActionIfFrameLoaded>();
             t->Add(play(), 0, nullptr);
             return t;
         },
         "ifFrameLoaded(0)", {}, 0, ""},
        {"ifFrameLoaded guarding 256 records", [play] {
             // 256 guarded records cannot fit the one-byte skip count of 0x8d, so the expected
             // result is no records at all.
             auto t = std::make_unique<CActionIfFrameLoaded>();
             t->m_frame = 1;
             for (int i = 0; i < 256; ++i) t->Add(play(), 0, nullptr);
             return t;
         },
         "ifFrameLoaded(1)", {}, 0, ""},
        {"tellTarget", [play] {
             // Expected: SetTarget "mc" with "this." dropped, then the child's play, then
             // SetTarget with an empty name to return to the original timeline. That makes three
             // records.
             auto t = std::make_unique<CActionSetTarget>();
             t->m_target = "this.mc";
             t->Add(play(), 0, nullptr);
             return t;
         },
         "tellTarget(\"this.mc\")", Cat({Act(0x8b, {'m', 'c', 0x00}), {0x06}, Act(0x8b, {0x00})}), 3,
         "tellTarget(\"mc\"){play();}"},
        {"tellTarget this", [play] {
             // An empty target emits only the children's records, without a SetTarget pair around
             // them.
             auto t = std::make_unique<CActionSetTarget>();
             t->Add(play(), 0, nullptr);
             return t;
         },
         "tellTarget(\"\")", {0x06}, 1, "play();"},
        {"transform add", [] {
             return Make<CActionTransform>([](auto& a) {
                 a.m_target = "this.ball";
                 a.AddTransform(0, 2, 10);
             });
         },
         "transform:this.ball",
         Cat({Push({S("ball")}), Push({kFloat0}), Push({S("ball")}), Push({kFloat0}), {0x22}, Push({S("10")}), {0x0a, 0x23}}),
         8, "setProperty(\"ball\",_x,getProperty(\"ball\",_x)+\"10\");"},
        {"transform set", [] {
             return Make<CActionTransform>([](auto& a) {
                 a.m_target = "ball";
                 a.AddTransform(6, 1, 0.5);
                 a.AddTransform(1, 9, 1);  // no such operation: nothing
             });
         },
         "transform:ball", Cat({Push({S("ball")}), Push({kFloat6}), Push({S("0.5")}), {0x23}}),
         4, "setProperty(\"ball\",_alpha,\"0.5\");"},
        {"transform this", [] {
             // A target of "this" alone is expected to yield no records.
             return Make<CActionTransform>([](auto& a) {
                 a.m_target = "this";
                 a.AddTransform(0, 1, 1);
             });
         },
         "transform:this", {}, 0, ""},
    };
}

TEST_F(ActionTags, BuildersEmitTheirRecords)
{
    // Each case also checks that Clone keeps the kind and emits the same bytes. This covers the
    // Copy of every class in the cases.
    for (const BuilderCase& c : Cases()) {
        std::unique_ptr<CSWFActionTag> tag = c.make();
        EXPECT_EQ(tag->GetActionName(), c.name) << c.what;
        EXPECT_EQ(tag->GetActionDes(), c.name) << c.what;
        const Bytes bytes = RecordBytes(*tag);
        EXPECT_EQ(Hex(bytes), Hex(c.bytes)) << c.what;
        EXPECT_EQ(tag->m_recordCount, c.count) << c.what;
        // A copy emits the same records.
        std::unique_ptr<CSWFActionTag> copy(tag->Clone());
        ASSERT_TRUE(copy) << c.what;
        EXPECT_EQ(copy->m_kind, tag->m_kind);
        EXPECT_EQ(Hex(RecordBytes(*copy)), Hex(c.bytes)) << c.what;
    }
}

TEST_F(ActionTags, DecompilerPrintsTheStatementOfEachBuilder)
{
    for (const BuilderCase& c : Cases()) {
        if (c.decompiled.empty()) continue;
        EXPECT_EQ(Decompiled(c.bytes), c.decompiled) << c.what;
    }
}

TEST_F(ActionTags, CompositeBuilderKeepsEarlierRecordsFirst)
{
    // A Stop is already in the list, so the composite must append after it rather than replace or
    // prepend. Frame 1 pushes float 0.
    ActionRecords records;
    records.push_back(new FActionSimple(0x07));
    CActionIfFrameLoaded t;
    t.m_frame = 1;
    t.Add(new CActionPlay(), 0, nullptr);
    t.GetActionRecord(&records);
    const Bytes bytes = Written([&](FSWFStream* s) {
        for (FActionRecord* r : records) r->WriteToSWFStream(s);
    });
    DeleteActionRecords(records);
    EXPECT_EQ(Hex(bytes), Hex(Cat({{0x07}, Push({kFloat0}), {0x8d, 0x01, 0x00, 0x01, 0x06}})));
}

TEST_F(ActionTags, ListNames)
{
    // The expected names show clip codes 18 and 17 as load and enterFrame, and code 1 in a clip
    // list as an empty name. Button codes 1 and 4 print as press and keyPress with the key
    // character, and key 0 prints empty quotes. Type 1 gives a commented showFrame line and type 4
    // gives no name.
    const struct {
        int type;
        std::vector<uint32_t> events;
        uint8_t key;
        std::string name;
    } cases[] = {
        {3, {18, 17}, 0, "on(load,enterFrame)"},
        {3, {1, 18}, 0, "on(,load)"},
        {2, {1, 4}, 'a', "on(press,keyPress \"a\")"},
        {2, {4}, 0, "on(keyPress \"\")"},
        {1, {}, 0, "//on(showFrame)"},
        {4, {}, 0, ""},
    };
    for (const auto& c : cases) {
        CSWFActionList list(c.type);
        for (uint32_t e : c.events) list.SetEvent(e);
        list.m_keyCode = c.key;
        EXPECT_EQ(list.GetActionName(), c.name) << c.type;
    }
    // A repeated event code is stored once, and a frame list ignores SetEvent.
    CSWFActionList clip(3);
    clip.SetEvent(18);
    clip.SetEvent(18);
    EXPECT_EQ(clip.m_events.size(), 1u);
    CSWFActionList frame(1);
    frame.SetEvent(5);
    EXPECT_TRUE(frame.m_events.empty());
}

TEST_F(ActionTags, ListBytesByType)
{
    // An empty frame list is just the end byte. Its DoAction tag header is (12 << 6) | 1 = 0x0301,
    // written low byte first as 01 03, followed by that single byte.
    CSWFActionList frame(1);
    EXPECT_EQ(Hex(frame.GetActionBin()), "00");
    std::unique_ptr<FCTDoAction> empty(frame.GetDoActionTag());
    ASSERT_TRUE(empty);
    EXPECT_EQ(Hex(Written([&](FSWFStream* s) { empty->WriteToSWFStream(s); })), "0103" "00");
    EXPECT_EQ(frame.GetClipActRecord(), nullptr);
    EXPECT_EQ(frame.GetBtnActCond(), nullptr);

    frame.Add(new CActionPlay(), 0, nullptr);
    EXPECT_EQ(Hex(frame.GetActionBin()), "0600");
    // An init-actions list gives the same bytes as a frame list but no DoAction tag.
    CSWFActionList init(4);
    init.Add(new CActionStop(), 0, nullptr);
    EXPECT_EQ(Hex(init.GetActionBin()), "0700");
    EXPECT_EQ(init.GetDoActionTag(), nullptr);

    // Clip list: flags (load), record length, the play and its end byte, then a 0 byte.
    CSWFActionList clip(3);
    // The record length 2 counts only the play and its end byte.
    clip.SetEvent(18);
    clip.Add(new CActionPlay(), 0, nullptr);
    EXPECT_EQ(Hex(clip.GetActionBin()), "01000000" "02000000" "0600" "00");
    // Button list: press and key 'a' (0x61 << 9): condition 0xC204.
    CSWFActionList button(2);
    // The leading 06 00 matches the six bytes of the size field, the condition, the play and its
    // end byte. The press adds 0x04 to the key bits 0xC200.
    button.SetEvent(1);
    button.SetEvent(4);
    button.m_keyCode = 'a';
    button.Add(new CActionPlay(), 0, nullptr);
    EXPECT_EQ(Hex(button.GetActionBin()), "0600" "04c2" "0600" "00");
}

TEST_F(ActionTags, AddAndRemove)
{
    // Add with where 0 and a null reference appends. A reference that is not a child, as with the
    // stranger below, sends where 1 to the front. Remove only unlinks, so the test deletes x
    // itself, and the composite deletes the children still in it.
    CCompositeActionTag c;
    auto* a = new CActionPlay();
    auto* b = new CActionStop();
    auto* x = new CActionStopDrag();
    c.Add(a, 0, nullptr);
    c.Add(b, 0, a);  // after a
    c.Add(x, 1, b);  // before b
    EXPECT_EQ(std::vector<CSWFActionTag*>(c.m_children.begin(), c.m_children.end()), (std::vector<CSWFActionTag*>{a, x, b}));
    CActionPlay stranger;
    auto* front = new CActionStopAllSounds();
    c.Add(front, 1, &stranger);
    EXPECT_EQ(c.m_children.front(), front);
    c.Remove(x);
    EXPECT_EQ(c.m_children.size(), 3u);
    delete x;
    EXPECT_TRUE(c.IsFirstChild(front));
    EXPECT_TRUE(c.IsLastChild(b));
}

TEST_F(ActionTags, TransformEntries)
{
    // After ChangeValue and ChangeOperator there is one entry for property 0, and it then emits
    // the eight records of an add.
    CActionTransform t;
    t.m_target = "ball";
    t.ChangeValue(0, 3);
    EXPECT_EQ(RecordBytes(t).size(), 0u);  // operation 0 until set
    t.ChangeOperator(0, 2);
    EXPECT_EQ(t.m_changes.size(), 1u);
    RecordBytes(t);
    EXPECT_EQ(t.m_recordCount, 8u);
    // Whatever AddTransform does with a second property 0 entry, RemoveTransform(0) leaves only
    // the property 1 entry.
    t.AddTransform(1, 1, 2);
    t.AddTransform(0, 1, 4);
    t.RemoveTransform(0);
    ASSERT_EQ(t.m_changes.size(), 1u);
    EXPECT_EQ(t.m_changes[0].property, 1);
}

// Every kind on the stream and back; the assignment keeps its variable name.
TEST_F(ActionTags, TreesStreamAndCopy)
{
    // A button list with key 'k', holding every builder case and a plain composite. This sends
    // every kind code through the stored form at once.
    kroAction a;
    a.m_type = actionSegButton;
    auto list = a.NewLocalAction(1);
    list->m_keyCode = 'k';
    for (const BuilderCase& c : Cases()) list->Add(c.make().release(), 0, nullptr);
    auto* composite = new CCompositeActionTag();
    composite->Add(new CActionPlay(), 0, nullptr);
    list->Add(composite, 0, nullptr);
    // The text is taken before AddLocalAction takes the list away.
    const std::string text = kroAction::GetVer10LocalActionTagSourceCode(list.get(), 0);
    a.AddLocalAction(std::move(list), 0, nullptr);
    // Written, read back and cloned; the pseudo-source text must come out the same each time.
    oBinStream s;
    a.WriteToBinStream(s);
    kro_test::MaybeSeed("stored-tree", {0x02}, s);
    kroAction back;
    ASSERT_TRUE(kro_test::ReadWhole(back, s));
    ASSERT_EQ(back.m_localActions.size(), 1u);
    const CSWFActionList& l = *back.m_localActions.front();
    EXPECT_EQ(l.m_listType, actionSegButton);
    EXPECT_EQ(l.m_keyCode, 'k');
    // The list read back holds the single event code 1 and the key from before it was stored.
    EXPECT_EQ(l.m_events, std::vector<uint32_t>{1});
    EXPECT_EQ(kroAction::GetVer10LocalActionTagSourceCode(&l, 0), text);
    const auto* assign = dynamic_cast<const CActionAssign*>(l.m_children.front());
    ASSERT_TRUE(assign);
    EXPECT_EQ(assign->m_varName, "x");
    std::unique_ptr<kroObj> clone(back.Clone());
    EXPECT_EQ(kroAction::GetVer10LocalActionTagSourceCode(
                  static_cast<kroAction*>(clone.get())->m_localActions.front().get(), 0),
              text);
}

// Unknown kinds and deep nesting fail the read without leaks.
TEST_F(ActionTags, StoredTreesThatCannotBeRead)
{
    // Stores one child of kind 99, which Create does not know. The read must fail and must leave
    // no half-built child behind.
    oBinStream unknown;
    unknown << 1u << static_cast<unsigned char>(99) << 0u;
    CSWFActionList list;
    iBinStream in;
    kro_test::Load(in, unknown);
    EXPECT_FALSE(list.ReadFromBinStream(in));
    EXPECT_TRUE(list.m_children.empty());

    // A hundred composites, each claiming one child. The read is expected to fail at this depth.
    oBinStream deep;
    for (int i = 0; i < 100; ++i) deep << 1u << static_cast<unsigned char>(kActionTagComposite);
    deep << 0u;
    CCompositeActionTag top;
    iBinStream in2;
    kro_test::Load(in2, deep);
    EXPECT_FALSE(top.ReadFromBinStream(in2));
}

TEST_F(ActionTags, ContainerTextOfVersion10Actions)
{
    // The container text uses \r\n line ends and one tab per level. Passing 2 as the indent puts
    // two tabs before a tag's line.
    kroAction a;
    auto list = a.NewLocalAction(0);
    list->Add(new CActionPlay(), 0, nullptr);
    list->Add(new CActionStop(), 0, nullptr);
    a.AddLocalAction(std::move(list), 0, nullptr);
    EXPECT_EQ(a.GetVer10LocalActionSourceCode(), "//on(showFrame)\r\n{\r\n\tplay();\r\n\tstop();\r\n}\r\n");
    EXPECT_EQ(kroAction::GetVer10LocalActionTagSourceCode(a.m_localActions.front()->m_children.front(), 2),
              "\t\tplay();\r\n");
    // This switches the action to source code. The text then starts with the version 1.0 header
    // comment.
    a.SetVer10ActionSourceCode();
    EXPECT_TRUE(a.m_useSourceCode);
    EXPECT_EQ(a.m_sourceCode.rfind("//The action code from version 1.0\r\n", 0), 0u) << a.m_sourceCode;
    // With imported blocks, their text comes first and a blank line follows it.
    a.m_codeBlocks.push_back(BinActionSeg{{0x06, 0x00}, 0, 0, false});
    a.SetVer10ActionSourceCode();
    EXPECT_NE(a.m_sourceCode.find("\r\n\r\n//The action code from version 1.0\r\n"), std::string::npos);

    // Lists go before or after a reference, else to the front or end.
    kroAction order;
    auto first = order.NewLocalAction(0);
    const CSWFActionList* firstPtr = first.get();
    order.AddLocalAction(std::move(first), 0, nullptr);
    auto second = order.NewLocalAction(0);
    const CSWFActionList* secondPtr = second.get();
    order.AddLocalAction(std::move(second), 1, firstPtr);
    EXPECT_EQ(order.m_localActions.front().get(), secondPtr);
}

}  // namespace
