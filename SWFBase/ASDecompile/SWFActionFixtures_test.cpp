// Every ActionScript 1/2 block of the shared movies decodes to text, and the
// coloured page shows the same text as the plain view.
#include <gtest/gtest.h>
#include <time.h>

#include <filesystem>

#include "Platform/testsupport/TestSupport.h"
#include "SWFBase/ASDecompile/ActionTestSupport_test.h"
#include "SWFBase/ASDecompile/HTMLTag.h"
#include "SWFBase/ASDecompile/SWFActionSegment.h"

using namespace actiontest;

namespace {

// The CPU time of this thread: a busy machine does not make a block slow.
double CpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

std::vector<std::string> FixtureMovies()
{
    // Folders that are missing are skipped, but the named movie is always added. The sorting keeps
    // the failure order stable from run to run.
    std::vector<std::string> movies;
    for (const char* dir : {"corpus/avm1", "corpus/from_gnash"}) {
        std::string root = vex::test::Fixture(dir);
        if (root.empty() || !std::filesystem::exists(root)) continue;
        for (const auto& e : std::filesystem::recursive_directory_iterator(root))
            if (e.is_regular_file() && e.path().extension() == ".swf") movies.push_back(e.path().string());
    }
    movies.push_back(vex::test::Fixture("real/soundmanager2.swf"));
    std::sort(movies.begin(), movies.end());
    return movies;
}

// Page text back to plain text: spans removed, entities decoded.
std::string Unhtml(const std::string& html)
{
    CHTMLScope on(true);
    std::string text = CHTMLTag::Instance()->RemoveHTMLTags(html);
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&') {
            // Only &lt;, &gt; and &amp; are decoded. After a match, i skips the rest of the entity
            // and the loop's ++i takes its last character; for "&lt;", i advances 3, then 1.
            if (text.compare(i, 4, "&lt;") == 0) { out += '<'; i += 3; continue; }
            if (text.compare(i, 4, "&gt;") == 0) { out += '>'; i += 3; continue; }
            if (text.compare(i, 5, "&amp;") == 0) { out += '&'; i += 4; continue; }
        }
        out += text[i];
    }
    return out;
}

std::string Source(const ActionBlock& b, bool html)
{
    CHTMLScope scope(html);
    // Init blocks pass 4 as the segment's second argument, and all other blocks pass 1.
    CSWFActionSegment segment(b.bytes.data(), b.bytes.size(), b.version, b.init ? 4 : 1, 0, nullptr, 0, 0, 1);
    return segment.GetCodeString(true, 0, 4);
}

TEST(ActionFixtures, EveryBlockDecodesAndBothViewsAgree)
{
    VEX_REQUIRE_FIXTURES();
    size_t blocks = 0, movies = 0;
    for (const std::string& path : FixtureMovies()) {
        std::vector<ActionBlock> found = FindActionBlocks(vex::test::ReadFile(path));
        movies += !found.empty();
        for (const ActionBlock& b : found) {
            ++blocks;
            const double start = CpuSeconds();
            std::string plain = Source(b, false);
            std::string html = Source(b, true);
            std::string back = Unhtml(html);
            if (back != plain) {
                size_t i = 0;
                while (i < back.size() && i < plain.size() && back[i] == plain[i]) ++i;
                // Shows 160 characters starting up to 80 before the first differing position, so
                // the difference sits near the middle of the excerpt.
                size_t from = i > 80 ? i - 80 : 0;
                ADD_FAILURE() << path << "\nhtml:  " << back.substr(from, 160) << "\nplain: " << plain.substr(from, 160);
            }
            EXPECT_EQ(plain.find("<span"), std::string::npos) << path;
            // The limit of 30 CPU seconds per block covers both views and the conversion back to
            // plain text.
            EXPECT_LT(CpuSeconds() - start, 30.0) << path;
        }
    }
    // These floors keep a shrunken corpus from passing with little coverage.
    EXPECT_GT(movies, 100u);
    EXPECT_GT(blocks, 300u);
}

TEST(ActionFixtures, SourceShowsWhatTheMovieWasWrittenFrom)
{
    VEX_REQUIRE_FIXTURES();
    std::vector<ActionBlock> found = FindActionBlocks(vex::test::ReadFile(vex::test::Fixture("real/soundmanager2.swf")));
    ASSERT_FALSE(found.empty());
    std::string all;
    for (const ActionBlock& b : found) all += Source(b, false);
    for (const char* piece : {"#initclip 1", "try", "new ContextMenu()", "for (var prop in this.id3)",
                              "for (var _loc4 = 0; _loc4 < sounds.length; ++_loc4)", "} // end of for", "else"})
        EXPECT_NE(all.find(piece), std::string::npos) << piece;
}

TEST(ActionFixtures, TruncatedRealBlocksNeverCrash)
{
    VEX_REQUIRE_FIXTURES();
    std::vector<ActionBlock> found = FindActionBlocks(vex::test::ReadFile(vex::test::Fixture("real/soundmanager2.swf")));
    ASSERT_FALSE(found.empty());
    const Bytes& whole = found.front().bytes;
    // The step is 1 + size/60, giving about 60 cut points; for example, a 600-byte block gives a
    // step of 11 and cuts at 0, 11, …, 594. Both the head and the tail of each cut are decoded,
    // and each tail starts in the middle of the stream.
    for (size_t cut = 0; cut < whole.size(); cut += 1 + whole.size() / 60) {
        Bytes part(whole.begin(), whole.begin() + cut);
        Bytes tail(whole.begin() + cut, whole.end());
        for (const Bytes* b : {&part, &tail}) {
            CSWFActionSegment s(b->data(), b->size(), 8, 1, 0, nullptr, 0, 0, 1);
            EXPECT_NE(s.GetCodeString(true, 1, 2), nullptr);
        }
    }
}

}  // namespace
