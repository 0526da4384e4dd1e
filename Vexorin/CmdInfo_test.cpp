/*
 * Drives the info command through RunCommandLine on fixture movies and scratch files, checking
 * exit status, standard output and error text. A known compressed movie must report its signature,
 * version, frame size and a tag line. A text file and a missing path must each fail with status 1
 * and a one-line reason, and a call with no movie must give status 2. Every .swf fixture found
 * must end with status 0 or 1, never anything else.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "Platform/testsupport/TestSupport.h"
#include "Vexorin/Commands.h"

namespace {

struct InfoRun {
    int status;
    std::string out, err;
};

// Runs "info PATH" through the full command line with captured streams, so argument dispatch is
// exercised as well.
InfoRun Info(const std::string& path)
{
    std::ostringstream out, err;
    int status = vex::app::RunCommandLine({"info", path}, out, err);
    return {status, out.str(), err.str()};
}

}  // namespace

TEST(CmdInfo, RealMovieAndFailures)
{
    VEX_REQUIRE_FIXTURES();
    InfoRun ok = Info(vex::test::Fixture("real/soundmanager2.swf"));
    EXPECT_EQ(ok.status, 0) << ok.err;
    EXPECT_NE(ok.out.find("signature: CWS\nversion: 8\n"), std::string::npos) << ok.out;
    EXPECT_NE(ok.out.find("frame size: 16 x 16\n"), std::string::npos);
    EXPECT_NE(ok.out.find("tags: "), std::string::npos);

    vex::test::ScratchDir dir;
    const std::string notMovie = dir.file("notes.txt");
    FILE* f = fopen(notMovie.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fputs("plain text, not a movie\n", f);
    fclose(f);
    struct Case {
        std::string path;
        const char* reason;
    };
    const Case cases[] = {
        {notMovie, "not a SWF movie"},
        {dir.file("missing.swf"), "cannot open"},
    };
    for (const Case& c : cases) {
        InfoRun r = Info(c.path);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
        // Exactly one newline means the whole reason fits on a single line.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1);
    }
    std::ostringstream out, err;
    // A missing movie is a usage error, status 2, not an input failure.
    EXPECT_EQ(vex::app::RunCommandLine({"info"}, out, err), 2);
}

TEST(CmdInfo, EveryFixtureGivesStatusZeroOrOneWithReason)
{
    VEX_REQUIRE_FIXTURES();
    int runs = 0;
    // Walks every fixture folder, including nested ones, and keeps only regular files ending in
    // .swf.
    for (auto& e : std::filesystem::recursive_directory_iterator(vex::test::FixturesDir())) {
        if (!e.is_regular_file() || e.path().extension() != ".swf")
            continue;
        InfoRun r = Info(e.path().string());
        SCOPED_TRACE(e.path().string());
        EXPECT_TRUE(r.status == 0 || r.status == 1);
        if (r.status == 1) {
            EXPECT_FALSE(r.err.empty());
        } else {
            EXPECT_NE(r.out.find("tags: "), std::string::npos);
        }
        ++runs;
    }
    // More than 100 runs guards against the walk quietly finding few or no fixtures.
    EXPECT_GT(runs, 100);
}
