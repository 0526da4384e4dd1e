/*
 * Checks the bytes CFLAPageStorage writes: the one counter that numbers classes and objects
 * together, the version byte after new and known class tags, the switch to a longer tag form at
 * index 32767, and the length of the container block in each version. Marker writes a single byte
 * and returns its own index, so every expected stream is made of tags and marker bytes. Each case
 * runs under a VersionScope for the version it checks.
 */
#include "FLAConvert/FlaLib/FLAPageStorage.h"

#include <gtest/gtest.h>

#include "FLAConvert/FlaLib/FlaTest_test.h"

using namespace fla_test;

namespace {

// A record that writes one marker byte.
class Marker : public CFLAEntry {
public:
    explicit Marker(const char* name) : CFLAEntry(name) {}
    // Returning m_index makes WriteEntry's result show the number the storage gave this record.
    int64_t Write(CFLAPageStorage& s) override
    {
        s.get_os().U8(0xEE);
        return m_index;
    }
};

TEST(FLAPageStorage, NumbersClassesAndObjectsTogether)
{
    VersionScope v(8);
    oFLABinStream os;
    CFLAPageStorage st(&os);
    // Trace: CPicPage takes class index 1 and a object 2, b reuses class 1 and is object 3, then
    // CPicLayer is class 4 and c is object 5.
    Marker a("CPicPage"), b("CPicPage"), c("CPicLayer");
    EXPECT_EQ(st.WriteEntry(a), 2);
    EXPECT_EQ(st.WriteEntry(b), 3);
    EXPECT_EQ(st.WriteEntry(c), 5);
    // The second record starts with a short known-class tag and not with the full class name,
    // because its class was already written.
    EXPECT_EQ(Hex(Written(os)), Norm("FF FF 01 00 08 00 43 50 69 63 50 61 67 65 04 EE"
                                     "01 80 04 EE"
                                     "FF FF 01 00 09 00 43 50 69 63 4C 61 79 65 72 04 EE"));
    // Reset starts the numbering again, as for a new stream, so b is written as the first object
    // of a new class and gets index 2 again.
    st.Reset();
    EXPECT_EQ(st.WriteEntry(b), 2);
}

TEST(FLAPageStorage, VersionBytesAfterNewAndKnownClasses)
{
    // From version 9 the byte after a new class differs from the byte after a known one; before
    // that both are the same.
    const struct {
        int version;
        const char* bytes;  // after a new class, then after a known one
    } cases[] = {
        {6, "01 01"}, {7, "02 02"}, {8, "04 04"}, {9, "05 04"}, {10, "05 04"},
    };
    for (const auto& c : cases) {
        VersionScope v(c.version);
        oFLABinStream os;
        CFLAPageStorage st(&os);
        Marker a("X"), b("X");
        st.WriteEntry(a);
        st.WriteEntry(b);
        const auto bytes = Written(os);
        // A new class header takes seven bytes before its version byte, the marker ends at 8, the
        // known tag takes two more, so the version bytes sit at offsets 7 and 11 of 13.
        ASSERT_EQ(bytes.size(), 13u) << c.version;
        EXPECT_EQ(Hex(bytes, 7, 1) + " " + Hex(bytes, 11, 1), Norm(c.bytes)) << c.version;
    }
}

TEST(FLAPageStorage, IndicesAroundTheShortLimit)
{
    VersionScope v(7);
    const struct {
        uint32_t classIndex;
        const char* tag;
    } tags[] = {
        {32766, "FE FF"},
        // 0x8000 | 32767 would read as a new class.
        {32767, "FF 7F FF 7F 00 80"},
        {40000, "FF 7F 40 9C 00 80"},
    };
    for (const auto& t : tags) {
        oFLABinStream os;
        CFLAPageStorage st(&os);
        // The class and counter are seeded so the record takes the known-class path with a large
        // index and does not write a name.
        st.m_classes["X"] = t.classIndex;
        st.m_counter = 50000;
        Marker m("X");
        // A known class takes no number, so only the object advances the counter: 50000 becomes
        // 50001.
        EXPECT_EQ(st.WriteEntry(m), 50001);
        EXPECT_EQ(Hex(Written(os)), Norm(std::string(t.tag) + " 02 EE")) << t.classIndex;
    }
    const struct {
        uint32_t index;
        const char* ref;
    } refs[] = {
        {2, "02 00"}, {32766, "FE 7F"}, {32767, "FF 7F FF 7F 00 00"}, {40000, "FF 7F 40 9C 00 00"},
    };
    for (const auto& r : refs) {
        oFLABinStream os;
        CFLAPageStorage st(&os);
        CFLAPageStorage::WriteEntryID(st, r.index);
        EXPECT_EQ(Hex(Written(os)), Norm(r.ref)) << r.index;
    }
}

TEST(FLAPageStorage, ContainerBlockPerVersion)
{
    for (int version = 6; version <= 10; ++version) {
        VersionScope v(version);
        oFLABinStream os;
        CFLAPageStorage st(&os);
        const int n = st.WriteContainerBloak();
        // The block is 8 bytes up to version 7 and 10 bytes from version 8 on.
        EXPECT_EQ(n, version >= 8 ? 10 : 8);
        EXPECT_EQ(Hex(Written(os)), Norm(version >= 8 ? "00000080 00000080 0000" : "00000080 00000080"));
    }
}

}  // namespace
