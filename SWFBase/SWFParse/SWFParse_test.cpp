/*
 * Tests for CSWFParse and its header check. Each test builds movie bytes with the swftest helpers,
 * writes them into a ScratchDir and loads them through Load. The loading tests cover the accepted
 * and refused headers, the header fields, truncated and corrupted input, and compressed input that
 * inflates too far. The reader tests cover bit, string and rectangle primitives, the ID list and
 * the minimum versions. A corpus test checks the parser against a separate zlib walk of the tag
 * headers, and the progress tests check notification through the "ImportSWF" subject and
 * cancellation.
 */
#include "SWFBase/SWFParse/SWFParse.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <thread>

#include "Platform/testsupport/SwfBytes.h"
#include "Platform/testsupport/TestSupport.h"
#include "SWFBase/SWFParse/SWFHeaderCheck.h"
#include "SWFBase/SWFParse/SWFParseTestMovie_test.h"
#include "SWFBase/SWFParse/SWFTag.h"
#include "KMCommon/common/Subject.h"

using namespace swftest;

namespace {

// Three records: a SetBackgroundColor of 0x123456, one ShowFrame and the End; HeaderFields relies
// on both the colour and the count of 3.
Bytes OneFrameTags()
{
    Bytes t;
    Append(t, Tag(9, {0x12, 0x34, 0x56}));  // SetBackgroundColor
    Append(t, Tag(1, {}));
    Append(t, Tag(0, {}));
    return t;
}

// The file name is set before parsing because it changes the outcome: the projector bytes load
// under "game.EXE" but are refused under "game.bin".
bool Load(CSWFParse& p, const std::string& path, const std::string& name = "movie.swf")
{
    p.m_strFileName = name;
    return p.ParseFileStructure(path.c_str(), false);
}

}  // namespace

TEST(SWFLoad, HeaderTable)
{
    vex::test::ScratchDir dir;
    Bytes plain = Movie(OneFrameTags());
    Bytes packed = Movie(OneFrameTags(), 9, true);
    // Dropping the last 6 bytes cuts the compressed stream short; the load still succeeds, so the
    // case skips the length check.
    Bytes truncated(packed.begin(), packed.begin() + packed.size() - 6);
    Bytes tooLong = plain;
    // A declared length of 0x7FFFFFFF, far beyond the file, still loads, and m_nDataLength comes
    // out as the real movie size.
    tooLong[4] = 0xFF, tooLong[5] = 0xFF, tooLong[6] = 0xFF, tooLong[7] = 0x7F;
    // These two cases mark the lower bound: a declared FileLength of 20 fails as "too short" and
    // 21 passes, matching the `declared <= 20` rule in IndependentWalk.
    Bytes len20 = {'F', 'W', 'S', 6, 20, 0, 0, 0};
    len20.resize(40, 0);
    Bytes len21 = len20;
    len21[4] = 21;
    // 0x46000 filler bytes come before a plain movie, so the signature is found only past that
    // offset.
    Bytes projector(0x46000, 'M');
    Append(projector, plain);
    Bytes lzma = plain;
    lzma[0] = 'Z';
    Bytes gif = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0};

    struct Case {
        const char* name;
        const char* file;
        Bytes data;
        bool ok;
        const char* reason;  // part of the failure reason
        uint32_t dataLength; // 0: do not check
    };
    const Case cases[] = {
        {"FWS", "a.swf", plain, true, "", static_cast<uint32_t>(plain.size())},
        {"CWS", "b.swf", packed, true, "", static_cast<uint32_t>(plain.size())},
        {"truncated CWS", "c.swf", truncated, true, "", 0},
        {"length beyond file", "d.swf", tooLong, true, "", static_cast<uint32_t>(plain.size())},
        {"FileLength 20", "e.swf", len20, false, "too short", 0},
        {"FileLength 21", "f.swf", len21, true, "", 0},
        {"projector", "game.EXE", projector, true, "", static_cast<uint32_t>(plain.size())},
        {"projector without exe name", "game.bin", projector, false, "not a SWF", 0},
        {"LZMA", "g.swf", lzma, false, "unsupported compression", 0},
        {"not a movie", "h.gif", gif, false, "not a SWF", 0},
        {"empty file", "i.swf", {}, false, "header", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = Write(dir, c.file, c.data);
        CSWFParse p;
        EXPECT_EQ(Load(p, path, c.file), c.ok) << p.GetLastError();
        if (c.ok) {
            // Compressed input also yields a buffer starting "FW", so after loading m_pData holds
            // the inflated movie under a plain signature.
            EXPECT_EQ(p.m_pData[0], 'F');
            EXPECT_EQ(p.m_pData[1], 'W');
            if (c.dataLength) {
                EXPECT_EQ(p.m_nDataLength, c.dataLength);
            }
        } else {
            EXPECT_NE(p.GetLastError().find(c.reason), std::string::npos) << p.GetLastError();
        }
    }
    CSWFParse missing;
    // A path that does not exist makes the load fail.
    EXPECT_FALSE(Load(missing, dir.file("nothing.swf")));
}

TEST(SWFLoad, HeaderFields)
{
    vex::test::ScratchDir dir;
    // The rectangle is given in twips: 8019 / 20 = 400.95 pixels wide, which the parser rounds up
    // to 401 and GetSWFFrameSize truncates to 400; 6000 / 20 = 300 is exact for both.
    std::string path = Write(dir, "m.swf", Movie(OneFrameTags(), 8, true, Rect(0, 8019, 0, 6000)));
    CSWFParse p;
    ASSERT_TRUE(Load(p, path));
    EXPECT_TRUE(p.m_bCompressed);
    EXPECT_EQ(p.m_nSWFVersion, 8);
    EXPECT_EQ(p.m_nFrameWidth, 401);  // rounded up
    EXPECT_EQ(p.m_nFrameHeight, 300);
    EXPECT_FLOAT_EQ(p.m_fFrameRate, 24.0f);
    EXPECT_EQ(p.m_nFrameCount, 1);
    EXPECT_EQ(p.m_nBackColor, 0x123456u);
    EXPECT_EQ(p.m_nTagCount, 3u);

    CSWFHeaderCheck check;
    int w = 0, h = 0;
    EXPECT_TRUE(check.GetSWFFrameSize(path, w, h));
    EXPECT_EQ(w, 400);  // truncated
    EXPECT_EQ(h, 300);
    EXPECT_FALSE(check.GetSWFFrameSize(dir.file("none.swf"), w, h));

    // Header only: the flags and colour, no tree.
    CSWFParse header;
    header.m_strFileName = "m.swf";
    ASSERT_TRUE(header.ParseFileStructure(path.c_str(), true));
    EXPECT_EQ(header.m_nBackColor, 0x123456u);
    // A header-only load still reads the background colour, but it builds no children under the
    // root tag.
    EXPECT_TRUE(header.m_pRootTag->m_childList.empty());
}

TEST(SWFLoad, TruncatedAndGarbageNeverCrash)
{
    vex::test::ScratchDir dir;
    Bytes movie = Movie(OneFrameTags());
    // Every prefix, and a few byte flips, of a small movie load or fail cleanly.
    for (size_t n = 0; n <= movie.size(); ++n) {
        Bytes cut(movie.begin(), movie.begin() + n);
        std::string path = Write(dir, "cut.swf", cut);
        CSWFParse p;
        Load(p, path);
    }
    // Flips start at index 8, so the signature and declared length stay valid while the body is
    // garbled.
    for (size_t i = 8; i < movie.size(); ++i) {
        Bytes bad = movie;
        bad[i] ^= 0xFF;
        std::string path = Write(dir, "bad.swf", bad);
        CSWFParse p;
        Load(p, path);
    }
    // A tag whose long length runs past the data is read as End.
    Bytes tags = Tag(2, Bytes(10, 0), true);
    // Bytes 2 to 5 of the long-form header hold the 32-bit length; setting them to 0xFFFFFFFF
    // makes the tag overrun the data.
    tags[2] = 0xFF, tags[3] = 0xFF, tags[4] = 0xFF, tags[5] = 0xFF;
    CSWFParse p;
    ASSERT_TRUE(Load(p, Write(dir, "long.swf", Movie(tags))));
    EXPECT_TRUE(p.m_pRootTag->m_childList.empty());
}

TEST(SWFReader, Primitives)
{
    vex::test::ScratchDir dir;
    Bytes tags;
    Append(tags, Tag(1, {}));
    Bytes movie = Movie(tags);
    // Trailing bytes after the End: colour, a rectangle with xmin > xmax, an unterminated string.
    CSWFParse p;
    ASSERT_TRUE(Load(p, Write(dir, "p.swf", movie)));
    uint32_t base = p.m_nTagsStart;
    // Writes three bytes over the tag area and shrinks m_nDataLength to base + 3, so the reader
    // sees exactly 12 34 56 and then the end of the data.
    p.m_pData[base] = 0x12, p.m_pData[base + 1] = 0x34;  // overwrite the ShowFrame header
    p.m_nPos = base;
    p.m_pData[base + 2] = 0x56;
    p.m_nDataLength = base + 3;
    // Read without alpha, the colour comes back with a top byte of 0xFF.
    EXPECT_EQ(p.GetColor(false), 0xFF123456u);
    // Reads past the data answer zero and leave the buffer alone.
    EXPECT_EQ(p.GetDWord(), 0u);
    EXPECT_EQ(p.GetBits(7), 0u);
    p.m_nPos = base;
    // The string stops at the data end with no NUL and moves m_nPos to base + 3, so a second read
    // returns an empty string.
    EXPECT_STREQ(p.GetString(), "\x12\x34\x56");  // ends at the data end without a NUL
    EXPECT_EQ(p.m_nPos, base + 3);
    EXPECT_STREQ(p.GetString(), "");

    // Bit fields and a swapped rectangle.
    Bytes r = Rect(100, -50, 30, 20, 12);
    std::copy(r.begin(), r.end(), p.m_pData + base);
    p.m_nDataLength = base + static_cast<uint32_t>(r.size());
    p.m_nPos = base;
    SRECT rc;
    p.GetRect(&rc);
    EXPECT_EQ(rc.xmin, -50);
    EXPECT_EQ(rc.xmax, 100);
    EXPECT_EQ(rc.ymin, 20);
    EXPECT_EQ(rc.ymax, 30);
    p.m_nPos = base;
    p.InitBits();
    EXPECT_EQ(p.GetBits(5), 12u);
    EXPECT_EQ(p.GetSBits(12), 100);
    EXPECT_EQ(p.GetSBits(12), -50);
}

TEST(SWFReader, IdList)
{
    struct Case {
        std::vector<unsigned short> ids;
        unsigned short minFree, maxUsed;
    };
    // The lowest free ID starts at 1: {1,2,4} gives 3 free and 4 as the highest used, an empty
    // list gives 1 and 0, and {2,3} gives 1 and 3.
    const Case cases[] = {
        {{1, 2, 4}, 3, 4},
        {{}, 1, 0},
        {{2, 3}, 1, 3},
    };
    for (const Case& c : cases) {
        CSWFParse p;
        for (unsigned short id : c.ids)
            p.AddID(id, false);
        EXPECT_EQ(p.GetMinAvailableID(), c.minFree);
        EXPECT_EQ(p.GetMaxUsedID(), c.maxUsed);
    }
}

TEST(SWFReader, MinimumVersion)
{
    vex::test::ScratchDir dir;
    struct Case {
        int code;
        int minVersion;
    };
    const Case cases[] = {{43, 6}, {70, 8}, {76, 9}, {82, 9}, {91, 10}, {56, 6}, {57, 6}};
    for (const Case& c : cases) {
        // Each case uses a four-zero-byte body followed by End, so only the tag code decides
        // m_nMinVersion.
        Bytes tags = Tag(c.code, {0, 0, 0, 0});
        Append(tags, Tag(0, {}));
        CSWFParse p;
        ASSERT_TRUE(Load(p, Write(dir, "v.swf", Movie(tags))));
        EXPECT_EQ(p.m_nMinVersion, c.minVersion) << c.code;
    }
}

// --- The whole corpus against an independent walk of the tag headers ---

namespace {

struct Walk {
    bool ok = false;
    int version = 0;
    int frameCount = 0;
    uint32_t tags = 0;
};

// Inflates (zlib directly) and walks the top-level tag headers.
Walk IndependentWalk(const Bytes& file)
{
    Walk w;
    // Only input of at least 8 bytes starting "FWS" or "CWS" is walked; 'Z' input falls out here
    // with ok false.
    if (file.size() < 8 || file[1] != 'W' || file[2] != 'S' || (file[0] != 'F' && file[0] != 'C'))
        return w;
    // The top byte is cast to uint32_t before the shift so that it never shifts into the sign bit
    // of int.
    uint32_t declared = file[4] | file[5] << 8 | file[6] << 16 | uint32_t(file[7]) << 24;
    if (declared <= 20)
        return w;
    Bytes data(file.begin(), file.begin() + 8);
    if (file[0] == 'F') {
        // For an uncompressed movie the data is clipped to the smaller of the declared length and
        // the file size.
        data.assign(file.begin(), file.begin() + std::min<size_t>(declared, file.size()));
    } else {
        z_stream zs{};
        inflateInit(&zs);
        // The output buffer is sized to the declared length and shrunk afterwards to what inflate
        // actually produced. Z_BUF_ERROR is accepted so that truncated streams are walked as far
        // as they go, as the reader does.
        data.resize(declared);
        zs.next_in = const_cast<uint8_t*>(file.data() + 8);
        zs.avail_in = static_cast<uInt>(file.size() - 8);
        zs.next_out = data.data() + 8;
        zs.avail_out = declared - 8;
        int rc = inflate(&zs, Z_SYNC_FLUSH);
        data.resize(8 + zs.total_out);
        inflateEnd(&zs);
        if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR)
            return w;
    }
    auto byte = [&](size_t i) -> uint32_t { return i < data.size() ? data[i] : 0; };
    w.version = file[3];
    // The rectangle's field width sits in the top 5 bits of byte 8, and the rectangle takes (5 +
    // 4n + 7) / 8 bytes. For n = 15 that is 9 bytes, so pos = 17; the frame count follows the
    // 2-byte rate at pos + 2, and pos + 4 is the first tag.
    size_t nbits = byte(8) >> 3;
    size_t pos = 8 + (5 + 4 * nbits + 7) / 8;
    w.frameCount = static_cast<int>(byte(pos + 2) | byte(pos + 3) << 8);
    pos += 4;
    // A record cut by the end of the data still counts, as it does for the reader.
    const vex::test::TagWalk walk = vex::test::WalkTags(data, pos);
    w.tags = static_cast<uint32_t>(walk.tags.size()) + (walk.truncated ? 1 : 0);
    w.ok = true;
    return w;
}

std::vector<std::string> FixtureMovies()
{
    std::vector<std::string> out;
    std::string root = vex::test::FixturesDir();
    if (root.empty())
        return out;
    // Collects every .swf file below the fixtures folder and sorts the list so the order is the
    // same on every run; the list is empty when no fixtures folder exists.
    for (auto& e : std::filesystem::recursive_directory_iterator(root))
        if (e.is_regular_file() && e.path().extension() == ".swf")
            out.push_back(e.path().string());
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

TEST(SWFCorpus, HeadersAndTagCountsAgreeWithIndependentWalk)
{
    VEX_REQUIRE_FIXTURES();
    auto movies = FixtureMovies();
    ASSERT_GT(movies.size(), 100u);
    int parsed = 0;
    for (const std::string& path : movies) {
        SCOPED_TRACE(path);
        Bytes file = vex::test::ReadFile(path);
        Walk w = IndependentWalk(file);
        CSWFParse p;
        p.m_strFileName = std::filesystem::path(path).filename().string();
        bool ok = p.ParseFileStructure(path.c_str(), false);
        // 'Z' files are handled before w.ok is checked, because IndependentWalk also rejects them
        // but the parser must give the specific reason.
        if (!file.empty() && file[0] == 'Z') {
            EXPECT_FALSE(ok);
            EXPECT_NE(p.GetLastError().find("unsupported compression"), std::string::npos);
            continue;
        }
        if (!w.ok) {
            EXPECT_FALSE(ok);
            EXPECT_FALSE(p.GetLastError().empty());
            continue;
        }
        ASSERT_TRUE(ok) << p.GetLastError();
        ++parsed;
        EXPECT_EQ(p.m_nSWFVersion, w.version);
        EXPECT_EQ(p.m_nFrameCount, w.frameCount);
        // The parser's count includes End and any record cut short at the end of the data, as
        // w.tags does.
        EXPECT_EQ(p.m_nTagCount, w.tags);
    }
    EXPECT_GT(parsed, 100);
}

// --- progress subjects ---

namespace {
struct Recorder : CObserver {
    std::vector<intptr_t> values;
    // Each progress value arrives as the notification's pointer payload and is stored as an
    // integer.
    void Update(void* data) override { values.push_back(reinterpret_cast<intptr_t>(data)); }
};
}  // namespace

TEST(SWFProgress, ImportSWFReceivesZeroToForty)
{
    vex::test::ScratchDir dir;
    Bytes tags;
    for (int i = 0; i < 20; ++i)
        Append(tags, Tag(1, {}));
    Append(tags, Tag(0, {}));
    std::string path = Write(dir, "p.swf", Movie(tags));

    CSubject subject;
    Recorder rec;
    subject.Attach(&rec);
    // The subject is registered under "ImportSWF" before the load so the parser can find it and
    // report its progress there.
    CSubjectManager::Instance()->Register("ImportSWF", &subject);
    {
        CSWFParse p;
        ASSERT_TRUE(Load(p, path));
    }
    // The parser leaves the caller's subject registered and alive.
    EXPECT_EQ(CSubjectManager::Instance()->GetSubject("ImportSWF"), &subject);
    CSubjectManager::Instance()->UnRegister("ImportSWF");
    ASSERT_FALSE(rec.values.empty());
    // Across the 21 records, the reported values stay within 0 to 40 and never decrease.
    EXPECT_GE(rec.values.front(), 0);
    EXPECT_LE(rec.values.back(), 40);
    EXPECT_TRUE(std::is_sorted(rec.values.begin(), rec.values.end()));

    // Suspended subjects only count.
    subject.Suspend();
    subject.Notify(nullptr);
    EXPECT_EQ(subject.PendingCount(), 1u);
    size_t before = rec.values.size();
    subject.Resume();
    EXPECT_EQ(rec.values.size(), before);

    // Registries are per thread: another thread sees none of ours.
    CSubjectManager::Instance()->Register("ImportSWF", &subject);
    CSubject* seen = &subject;
    std::thread([&seen] { seen = CSubjectManager::Instance()->GetSubject("ImportSWF"); }).join();
    EXPECT_EQ(seen, nullptr);
    // Registering null and then unregistering leaves the name with no subject.
    CSubjectManager::Instance()->Register("ImportSWF", nullptr);
    CSubjectManager::Instance()->UnRegister("ImportSWF");
    EXPECT_EQ(CSubjectManager::Instance()->GetSubject("ImportSWF"), nullptr);
}

TEST(SWFProgress, CancelFailsTheParse)
{
    vex::test::ScratchDir dir;
    Bytes tags;
    for (int i = 0; i < 5; ++i)
        Append(tags, Tag(43, {'a', 0}));
    Append(tags, Tag(0, {}));
    std::string path = Write(dir, "c.swf", Movie(tags));

    struct Canceller : CObserver {
        CSWFParse* parser = nullptr;
        // The first progress notification sets m_bCancel, which makes the whole load fail.
        void Update(void*) override { parser->m_bCancel = true; }
    } cancel;
    CSubject subject;
    subject.Attach(&cancel);
    CSubjectManager::Instance()->Register("ImportSWF", &subject);
    CSWFParse p;
    // The parser pointer must be set before Load, because Update dereferences it unchecked.
    cancel.parser = &p;
    EXPECT_FALSE(Load(p, path));
    CSubjectManager::Instance()->UnRegister("ImportSWF");
}

TEST(SWFLoad, CompressedFlood)
{
    // A few kilobytes that inflate to millions of ShowFrame tags are refused
    // instead of filling memory with frames.
    vex::test::ScratchDir dir;
    Bytes tags;
    tags.reserve(8u << 20);
    // 3 << 19 = 1,572,864 ShowFrame records of 2 bytes each, about 3 MiB of tags in a file kept
    // under 100,000 bytes.
    for (int i = 0; i < (3 << 19); ++i)
        Append(tags, Tag(1, {}));
    Append(tags, Tag(0, {}));
    std::string path = Write(dir, "flood.swf", Movie(tags, 10, true));
    EXPECT_LT(vex::test::ReadFile(path).size(), 100000u);
    CSWFParse p;
    EXPECT_FALSE(Load(p, path));
    EXPECT_NE(p.GetLastError().find("too large"), std::string::npos);
}
