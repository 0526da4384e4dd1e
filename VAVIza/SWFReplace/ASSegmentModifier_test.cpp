#include "VAVIza/SWFReplace/ASSegmentModifier.h"

#include <gtest/gtest.h>

#include <functional>

#include "SWFBase/ASDecompile/AS3abcCodeSegment.h"
#include "VAVIza/SWFReplace/ABCSegmentModifier.h"
#include "VAVIza/SWFReplace/ScriptReplace_test.h"

namespace {

using namespace scripttest;

// A small assembler with labels: branch offsets and sizes are computed here,
// apart from the modifier.
constexpr int kEnd = -1;
// One assembler item, read in this order: a label when mark is not -2 (it adds no bytes); else raw
// bytes when raw is non-empty; else an action with the given code whose body is head, then one
// 16-bit field per fields entry, then tail.
struct Item {
    int mark = -2;  // a label at this place
    Bytes raw;
    uint8_t code = 0;
    Bytes head, tail;
    std::vector<std::pair<int, int>> fields;  // from (kEnd: the action's end) -> to label
    bool isSigned = false;
};

Item Raw(Bytes b)
{
    Item i;
    i.raw = std::move(b);
    return i;
}
Item Mark(int label)
{
    Item i;
    i.mark = label;
    return i;
}
Item Sized(uint8_t code, Bytes head, std::vector<std::pair<int, int>> fields, Bytes tail = {}, bool isSigned = false)
{
    Item i;
    i.code = code;
    i.head = std::move(head);
    i.tail = std::move(tail);
    i.fields = std::move(fields);
    i.isSigned = isSigned;
    return i;
}
// A Jump or If: one signed offset, counted from the end of the action to the label, which is how
// the walker reads branches.
Item Branch(uint8_t code, int label) { return Sized(code, {}, {{kEnd, label}}, {}, true); }

// Two passes. The first fixes every label's position from item sizes alone, so forward labels are
// known before any field is written. The second emits the bytes. A label that is never marked
// makes at() throw.
Bytes Assemble(const std::vector<Item>& items)
{
    std::map<int, int64_t> at;
    int64_t pos = 0;
    auto size = [](const Item& i) -> int64_t {
        return i.mark != -2 ? 0
               : !i.raw.empty() ? static_cast<int64_t>(i.raw.size())
                                : 3 + static_cast<int64_t>(i.head.size() + 2 * i.fields.size() + i.tail.size());
    };
    for (const Item& i : items) {
        if (i.mark != -2)
            at[i.mark] = pos;
        pos += size(i);
    }
    Bytes out;
    for (const Item& i : items) {
        if (i.mark != -2)
            continue;
        if (!i.raw.empty()) {
            out = Cat({out, i.raw});
            continue;
        }
        // The position just past this action, which is the base of kEnd fields.
        const int64_t end = static_cast<int64_t>(out.size()) + size(i);
        Bytes body = i.head;
        for (auto [from, to] : i.fields)
            body = Cat({body, U16(static_cast<uint16_t>(at.at(to) - (from == kEnd ? end : at.at(from))))});
        out = Cat({out, Act(i.code, Cat({body, i.tail}))});
    }
    return out;
}

// A Push of one value of type 5, which the walker reads as a single byte; five bytes in all.
const Bytes kPushTrue = Act(0x96, {5, 1});

struct BlockCase {
    const char* name;
    std::function<std::vector<Item>(const std::string& bb)> items;
};

// Each block is assembled with "bb" and with its replacement "bbXYZ"; the
// modifier must turn the first into the second.
const BlockCase kBlockCases[] = {
    {"pool crossed by a forward If and a backward Jump",
     [](const std::string& bb) {
         // The pool lies between the first If and its target, so with bbXYZ the If's offset grows
         // by 3. The Jump's negative offset back to label 0 also grows by 3 in size. The second If
         // has nothing before its label and stays 0.
         return std::vector<Item>{Mark(0), Raw(kPushTrue), Branch(0x9D, 4), Raw(Pool({"a", bb})),
                                  Branch(0x99, 0), Mark(4), Raw(kPushTrue), Branch(0x9D, 5), Mark(5),
                                  Raw(kEndAction)};
     }},
    {"push inside a function body",
     [](const std::string& bb) {
         // The function size spans the Push of the string and the byte after it, so it grows by 3;
         // the parameter name p stays as it is.
         return std::vector<Item>{Sized(0x9B, Cat({Str("f"), U16(1), Str("p")}), {{kEnd, 1}}), Raw(PushStr(bb)),
                                  Raw({0x3E}), Mark(1), Raw(kEndAction)};
     }},
    {"DefineFunction2 with a replaced parameter name",
     [](const std::string& bb) {
         // The replaced string is also a parameter name in the DefineFunction2 head. Its growth
         // must not count in the size, which starts at the action's end. The Push after label 1
         // lies outside the function.
         return std::vector<Item>{
             Sized(0x8E, Cat({Str("g"), U16(1), {3}, U16(0), {1}, Str(bb)}), {{kEnd, 1}}), Raw(PushStr(bb)),
             Raw({0x3E}), Mark(1), Raw(PushStr(bb)), Raw(kEndAction)};
     }},
    {"With around a SetTarget",
     [](const std::string& bb) {
         // The With size covers the SetTarget, whose string grows.
         return std::vector<Item>{Raw(PushStr("t")), Sized(0x94, {}, {{kEnd, 1}}), Raw(Act(0x8B, Str(bb))), Mark(1),
                                  Raw(kEndAction)};
     }},
    {"Try with a named catch",
     [](const std::string& bb) {
         // Try flags 0 put a catch name after the three sizes. The try, catch and finally parts
         // each span one or two items, and only the first two grow by 3.
         return std::vector<Item>{Sized(0x8F, {0x00}, {{kEnd, 1}, {1, 2}, {2, 3}}, Str(bb)), Raw(PushStr(bb)),
                                  Mark(1), Raw(PushStr(bb)), Raw({0x2A}), Mark(2), Raw(kPushTrue), Mark(3),
                                  Raw(kEndAction)};
     }},
    {"GetURL, GotoLabel and a scene-bias GotoFrame2",
     [](const std::string& bb) {
         // 0x9F has no walker, so its body is copied unchanged with or without the two extra
         // bytes, while the GetURL and GotoLabel strings are replaced.
         return std::vector<Item>{Raw(Act(0x83, Cat({Str(bb), Str("_blank")}))), Raw(Act(0x8C, Str(bb))),
                                  Raw(Act(0x9F, {0x02, 5, 0})), Raw(Act(0x9F, {0x01})), Raw(kEndAction)};
     }},
    {"a block without strings",
     [](const std::string&) {
         // This case assembles to the same bytes for both strings, so the test expects the
         // modified flag to stay clear.
         return std::vector<Item>{Mark(0), Raw(kPushTrue), Branch(0x9D, 1), Raw(Act(0x81, U16(3))), Branch(0x99, 0),
                                  Mark(1), Raw(Act(0x87, {1})), Raw(Act(0x9E, {})), Raw(kEndAction)};
     }},
};

// Runs the rewriter over the block and returns it so that its output and flag can be checked.
std::unique_ptr<ASSegmentModifier> Rewrite(const Bytes& block)
{
    auto m = std::make_unique<ASSegmentModifier>();
    m->SetBuffer(block.data(), static_cast<uint32_t>(block.size()), false);
    m->Modify();
    return m;
}

}  // namespace

TEST(ASSegmentModifierTest, StringsChangeLengthWithEveryOffsetAndSizeFollowing)
{
    StringMap strings(StringMap::Map{{"bb", "bbXYZ"}});
    for (const BlockCase& c : kBlockCases) {
        SCOPED_TRACE(c.name);
        const Bytes before = Assemble(c.items("bb")), after = Assemble(c.items("bbXYZ"));
        const auto m = Rewrite(before);
        EXPECT_EQ(m->Output(), after);
        EXPECT_EQ(m->IsModified(), before != after);
        // Whatever Targets reports for the input must also hold for the output.
        EXPECT_EQ(Targets(m->Output()), Targets(before));
    }
}

// The first round has no StringMap at all and the second an empty one. Either way the block comes
// back byte for byte and unmodified.
TEST(ASSegmentModifierTest, WithoutFunctionOrAnswerTheBlockComesBackAsItWas)
{
    const Bytes block = Assemble(kBlockCases[0].items("bb"));
    for (bool withFunction : {false, true}) {
        std::unique_ptr<StringMap> strings;
        if (withFunction)
            strings = std::make_unique<StringMap>();
        const auto m = Rewrite(block);
        EXPECT_EQ(m->Output(), block);
        EXPECT_FALSE(m->IsModified());
        if (strings) {
            // The empty map is still offered each string operand once, in block order: here the
            // two pool entries.
            EXPECT_EQ(strings->offered, (std::vector<std::string>{"a", "bb"}));
        }
    }
}

TEST(ASSegmentModifierTest, DamagedBlocksComeBackUnchanged)
{
    StringMap strings(StringMap::Map{{"bb", "bbXYZ"}});
    const Bytes push = PushStr("bb");
    // Each case ends the rewrite early: an action of 50 bytes with 2 left, a code byte with no
    // length word, a Jump of 1 that lands inside the Push that grows, and a function size of 40
    // that reaches past the block. The Push replaced before the fault must not survive.
    const struct {
        const char* name;
        Bytes block;
    } cases[] = {
        {"an action length past the block", Cat({push, {0x96, 50, 0, 0, 'x'}})},
        {"a code without its length word", Cat({push, {0x96}})},
        {"a jump into the middle of an action across a change", Cat({Act(0x99, U16(1)), push, kEndAction})},
        {"a function size past the block across a change", Cat({Act(0x9B, Cat({Str("f"), U16(0), U16(40)})), push})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto m = Rewrite(c.block);
        EXPECT_EQ(m->Output(), c.block);
        EXPECT_FALSE(m->IsModified());
    }
}

TEST(ASSegmentModifierTest, OperandsOverrunningTheirActionAreCopiedAsTheyAre)
{
    StringMap strings(StringMap::Map{{"bb", "bbXYZ"}, {"b", "B"}});
    // The map holds b as well as bb, so any string wrongly taken from a damaged action would show
    // in the output.
    const struct {
        const char* name;
        Bytes action;
    } cases[] = {
        {"a Push string without its zero", Act(0x96, {0, 'b', 'b'})},
        {"a Push double cut short", Act(0x96, {6, 1, 2, 3})},
        {"a pool counting more strings than it holds", Act(0x88, Cat({U16(3), Str("b"), Str("bb")}))},
        {"a function head without its size", Act(0x9B, Cat({Str("bb"), U16(2), Str("b")}))},
        {"a Try cut before its catch name", Act(0x8F, Cat({{0}, U16(0), U16(0), U16(0), {'b', 'b'}}))},
        {"a GotoFrame2 scene bias cut short", Act(0x9F, {0x02, 5})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The damaged action is kept; the string after it is still replaced.
        const Bytes block = Cat({c.action, Act(0x8B, Str("bb")), kEndAction});
        const auto m = Rewrite(block);
        EXPECT_EQ(m->Output(), Cat({c.action, Act(0x8B, Str("bbXYZ")), kEndAction}));
        // The damaged action does not stop the rest of the block: the SetTarget after it still
        // changes, so the flag is set.
        EXPECT_TRUE(m->IsModified());
    }
}

TEST(ASSegmentModifierTest, QuotationMarksAndActionLength)
{
    // Two characters are too few, so a bare pair of quotes stays as it is. So do texts quoted on
    // one side only.
    const std::pair<std::string, std::string> quotes[] = {
        {"\"abc\"", "abc"}, {"\"a\"", "a"}, {"\"\"", "\"\""}, {"\"ab", "\"ab"}, {"ab\"", "ab\""}, {"x", "x"}};
    for (const auto& [in, out] : quotes)
        EXPECT_EQ(ASSegmentModifier::StrRemoveQuotation(in), out) << in;

    ASSegmentModifier m;
    // overlong declares 9 body bytes where only 1 follows.
    const Bytes fits = Act(0x96, {5, 1}), overlong = {0x96, 9, 0, 5};
    m.SetBuffer(fits.data(), static_cast<uint32_t>(fits.size()), false);
    EXPECT_TRUE(m.CheckActionLength());
    m.SetBuffer(overlong.data(), static_cast<uint32_t>(overlong.size()), false);
    m.Modify();
    EXPECT_EQ(m.Output(), overlong);
}

// ------------------------------------------------------------ ActionScript 3


TEST(ABCSegmentModifierTest, ReplacesTheNamedEntriesAndCopiesEverythingElse)
{
    // 200 is at least 128, so its U30 length needs a second byte and every later pool byte shifts.
    const std::string longer(200, 'L');  // a length that takes two U30 bytes
    for (bool doAbc82 : {false, true}) {
        SCOPED_TRACE(doAbc82 ? "DoABC" : "DoABCDefine");
        const Bytes block = AbcBlock({"one", "two", "three", "four", "five"}, doAbc82);
        // The replacements come out of index order. The one at index 0 must have no effect, and
        // the pool read back still holds the empty string there.
        std::vector<Replacement> reps = {{"five", "http://x/5", 5}, {"", "zero", 0}, {"two", longer, 2}};
        ABCSegmentModifier m;
        m.m_tagCode = doAbc82 ? 82 : 72;
        m.SetBuffer(block.data(), static_cast<uint32_t>(block.size()), false);
        m.Modify(reps);
        ASSERT_TRUE(m.IsModified());
        const Bytes out = m.TakeOutput();
        EXPECT_EQ(out, AbcBlock({"one", longer, "three", "four", "http://x/5"}, doAbc82));

        // Read back by the decompiler's own reader.
        AS3abcCodeSegment back(out.data(), out.size(), m.m_tagCode, nullptr);
        back.ParseStructure(true);
        // Six: the five strings plus entry 0.
        ASSERT_EQ(back.GetConstantPool().GetStringCount(), 6u);
        EXPECT_EQ(back.GetConstantPool().GetString(2), longer);
        EXPECT_EQ(back.GetConstantPool().GetString(5), "http://x/5");
        EXPECT_EQ(back.GetConstantPool().GetString(0), "");
    }
}

TEST(ABCSegmentModifierTest, DamagedPoolsGiveNoOutput)
{
    const Bytes block = AbcBlock({"one", "two"}, false);
    // Three truncations of the same block, the last one 8 bytes short of its end. None may yield
    // output, even though the replacement names a real entry.
    for (size_t cut : {size_t{3}, size_t{9}, block.size() - 8}) {
        SCOPED_TRACE(cut);
        std::vector<Replacement> reps = {{"two", "2", 2}};
        ABCSegmentModifier m;
        m.m_tagCode = 72;
        m.SetBuffer(block.data(), static_cast<uint32_t>(cut), false);
        m.Modify(reps);
        EXPECT_FALSE(m.IsModified());
        EXPECT_TRUE(m.TakeOutput().empty());
    }
}
