#include <gtest/gtest.h>

#include <random>

#include "SWFBase/ASDecompile/ActionTestSupport_test.h"
#include "SWFBase/ASDecompile/SWFActionDecompiler.h"

using namespace actiontest;

namespace {

std::vector<ComponentInitValue> Values(const Asm& a, uint32_t version = 6)
{
    const Bytes& bytes = a.bytes();
    CSWFActionDecompiler d(bytes.data(), static_cast<uint32_t>(bytes.size()), version);
    std::vector<ComponentInitValue> out;
    d.DumpComponentInitValue(out);
    return out;
}

// Expected record; the member lists default to empty, so most cases give only type, name and
// value.
struct Want {
    int type;
    const char* name;
    const char* value;
    std::vector<std::string> memberNames = {};
    std::vector<std::string> memberValues = {};
};

void Expect(const std::vector<ComponentInitValue>& got, const std::vector<Want>& want, const char* what)
{
    // The size check is fatal, so the loop below never indexes past either vector; each mismatch
    // reports the case name and record index.
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i].m_type, want[i].type) << what << " #" << i;
        EXPECT_EQ(got[i].m_name, want[i].name) << what << " #" << i;
        EXPECT_EQ(got[i].m_value, want[i].value) << what << " #" << i;
        EXPECT_EQ(got[i].m_memberNames, want[i].memberNames) << what << " #" << i;
        EXPECT_EQ(got[i].m_memberValues, want[i].memberValues) << what << " #" << i;
    }
}

}  // namespace

TEST(ComponentInitValues, Cases)
{
    // Types follow ComponentInitValue's codes; 0 means no type was set, as in the null-first and
    // short-store cases.
    struct Case {
        const char* name;
        Asm code;
        std::vector<Want> want;
    } cases[] = {
        {"string", Asm().push({S("label"), S("Button")}).op(0x1D), {{5, "label", "Button"}}},
        {"object with member",
         Asm().push({S("x"), I(0)}).op(0x43).op(0x1D).push({S("x")}).op(0x1C).push({S("a"), I(1)}).op(0x4F),
         {{3, "x", "{}", {"a"}, {"1"}}}},
        {"array", Asm().push({S("list"), I(0)}).op(0x42).op(0x1D), {{2, "list", "[]"}}},
        {"integer", Asm().push({S("n"), I(12)}).op(0x1D), {{6, "n", "12"}}},
        {"float", Asm().push({S("n"), F(0.5f)}).op(0x1D), {{6, "n", "0.5"}}},
        {"boolean", Asm().push({S("on"), B(true)}).op(0x1D), {{7, "on", "true"}}},
        {"doubles",
         Asm().push({S("a"), D(1e-17)}).op(0x1D).push({S("b"), D(1.7976931348623157e308)}).op(0x1D)
             .push({S("c"), Dbits(0x7FF00000, 0)}).op(0x1D).push({S("d"), D(-2.25)}).op(0x1D)
             .push({S("e"), D(0.99999999999)}).op(0x1D).push({S("f"), D(1e39)}).op(0x1D),
         {{6, "a", "1e-17"}, {6, "b", "Number.MAX_VALUE"}, {6, "c", "Infinity"}, {6, "d", "-2.25"},
          {6, "e", "0.99999999999"}, {6, "f", "999999999999999939709166371603178586112"}}},
        {"two stores in order", Asm().push({S("a"), S("1")}).op(0x1D).push({S("b"), B(false)}).op(0x1D),
         {{5, "a", "1"}, {7, "b", "false"}}},
        {"null keeps type", Asm().push({S("a"), I(3)}).op(0x1D).push({S("b"), Null()}).op(0x1D),
         {{6, "a", "3"}, {6, "b", "null"}}},
        {"first null starts unset", Asm().push({S("a"), Null()}).op(0x1D), {{0, "a", "null"}}},
        {"constant pool", Asm().pool({"name", "v"}).push({C8(0), C8(1), C8(5)}).op(0x1D),
         {{5, "v", "NULL"}}},
        {"pool entries", Asm().pool({"name", "v"}).push({C8(0), C8(1)}).op(0x1D), {{5, "name", "v"}}},
        {"get member names object",
         Asm().push({S("o"), I(0)}).op(0x43).op(0x1D).push({S("o"), S("p")}).op(0x4E).push({S("q"), I(2)}).op(0x4F),
         {{3, "o", "{}"}}},
        {"short store", Asm().push({S("a")}).op(0x1D), {{0, "", ""}}},
        {"empty block", Asm(), {}},
    };
    for (const Case& c : cases) Expect(Values(c.code), c.want, c.name);
}

TEST(ComponentInitValues, AppendsAfterExistingEntries)
{
    // One number store, run after the caller has already put a record in the vector.
    const Bytes bytes = Asm().push({S("a"), I(1)}).op(0x1D).bytes();
    CSWFActionDecompiler d(bytes.data(), static_cast<uint32_t>(bytes.size()), 6);
    // The pre-filled record must survive: DumpComponentInitValue adds after existing entries and
    // never clears the vector.
    std::vector<ComponentInitValue> out(1);
    out[0].m_name = "kept";
    d.DumpComponentInitValue(out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].m_name, "kept");
    EXPECT_EQ(out[1].m_name, "a");
}

// 600 repeated pool references to one 60000-character entry would build 36,000,000 characters, so
// the value must come back as kTooLargeMarker.
TEST(ComponentInitValues, RepeatedPoolEntriesAreBounded)
{
    Bytes refs;
    for (int i = 0; i < 600; ++i) refs.insert(refs.end(), {8, 0});
    Asm a;
    a.pool({std::string(60000, 'a')}).act(0x96, refs).op(0x1D);
    auto values = Values(a);
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(values[0].m_value, kTooLargeMarker);
}

TEST(ComponentInitValues, RepeatedStoresAreBounded)
{
    // Each bare store repeats the 60000-character record before it.
    Asm a;
    // One named 60000-character store, then 1000 bare stores that each repeat it, about 60,000,000
    // characters if all were kept.
    a.push({S("name"), S(std::string(60000, 'v'))}).op(0x1D);
    for (int i = 0; i < 1000; ++i) a.op(0x1D);
    auto values = Values(a);
    // The text budget must cut the run short while still allowing more than 100 records, and the
    // last record kept must hold the full string.
    EXPECT_GT(values.size(), 100u);
    EXPECT_LT(values.size(), 1000u);
    EXPECT_EQ(values.back().m_value, std::string(60000, 'v'));
}

TEST(ComponentInitValues, TruncatedAndRandomBlocks)
{
    // A push whose body runs past the block end is clipped, not over-read.
    Bytes cut = Asm().push({S("a"), S("b")}).op(0x1D).bytes();
    // Byte 1 is the low byte of the push's length field, so the stated length now runs past the
    // block end.
    cut[1] = 0x40;
    Asm a;
    a.raw(cut);
    // Only absence of a crash or over-read is checked here, so the result is ignored.
    Values(a);
    // The fixed seed makes the 300 random blocks, each 0 to 63 bytes long, the same on every run.
    std::mt19937 rng(11);
    for (int round = 0; round < 300; ++round) {
        Bytes bytes(rng() % 64);
        for (auto& b : bytes) b = static_cast<uint8_t>(rng());
        Values(Asm().raw(bytes));
    }
}
