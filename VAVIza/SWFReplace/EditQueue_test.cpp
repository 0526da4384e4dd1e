// The edit queue and saving, without any window: one request per character,
// temporary names, builds, Save and Save As, with failures injected.
#include <gtest/gtest.h>

#include <memory>

#include <sys/stat.h>

#include <set>
#include <string>
#include <thread>

#include "KMCommon/MacCommon/FileUtil.h"
#include "Platform/testsupport/SwfBytes.h"
#include "Platform/testsupport/TestSupport.h"
#include "SWFBase/SWFParse/SWFParse.h"
#include "SWFBase/SWFParse/SWFTag.h"
#include "VAVIza/SWFReplace/EditQueue.h"
#include "VAVIza/SWFReplace/ReplaceTestMovie_test.h"

namespace {

using vex::test::Bytes;

// The root node's key; the tests pass an empty root value, so the root entry starts with an empty
// swfPath.
const char kRoot[] = "root";

struct Movie : vex::test::ReplaceTestMovie {
    using ReplaceTestMovie::ReplaceTestMovie;
    // n only counts down on matching kinds, so n = 1 yields the second text record; the result is
    // null when there are fewer.
    CSWFTag* Tag(int kroKind, size_t n = 0) const
    {
        for (CSWFTag* t : parse.m_pRootTag->m_childList)
            if (t->GetKroType() == kroKind && n-- == 0)
                return t;
        return nullptr;
    }
};

// A text request whose font settings carry the new string, an installed font name and a height,
// which is what the real build lays out.
CompositeRep TextEdit(CSWFTag* tag, const std::string& text)
{
    CompositeRep r;
    r.tag = tag;
    r.kind = kRepText;
    r.fontSettings.kind = 1;
    r.fontSettings.text = text;
    r.fontSettings.fontName = "DejaVu Sans";
    r.fontSettings.height = 12;
    return r;
}

class EditQueueTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        VEX_REQUIRE_FIXTURES();
        const Bytes original = vex::test::ReadFile(vex::test::Fixture("corpus/avm2/statictext_text/test.swf"));
        // The fixture is copied into the scratch folder so that Save may overwrite it.
        ASSERT_TRUE(WriteFileAtomic(moviePath, original.data(), original.size()));
        // 0640 differs from the 0600 of temporary files, which lets the save test tell that the
        // target keeps its own mode.
        chmod(moviePath.c_str(), 0640);
        movie = std::make_unique<Movie>(moviePath);
        ASSERT_TRUE(movie->ok);
        // The cache folder must exist, because GetTempFile with an explicit folder does not create
        // it.
        CheckPathAndCreate(cache + "/");
    }
    vex::test::ScratchDir dir;
    const std::string moviePath = dir.file("movie.swf");
    const std::string cache = dir.file("cache");
    std::unique_ptr<Movie> movie;
};

TEST_F(EditQueueTest, OneRequestPerCharacterMovedToTheEnd)
{
    EditQueue queue(kRoot, cache);
    CSWFTag* a = movie->Tag(kKindText, 0);
    CSWFTag* b = movie->Tag(kKindText, 1);
    ASSERT_TRUE(a && b);
    // A second node whose tag has a's character id.
    CSWFTag twin(a->m_tagPair.id, a->m_tagPair.type, 0, a->m_tagPair.offset, a->m_tagPair.length);
    queue.Enter("a", TextEdit(a, "one"), {"", "one", {}}, {});
    queue.Enter("b", TextEdit(b, "two"), {"", "two", {}}, {});
    // Re-entering "a" removes its first request and appends the new one, so the order becomes b,
    // then a with "three".
    queue.Enter("a", TextEdit(a, "three"), {"", "three", {}}, {});
    ASSERT_EQ(queue.Requests().size(), 2u);
    EXPECT_EQ(queue.Requests()[0].tag, b);
    EXPECT_EQ(queue.Requests()[1].fontSettings.text, "three");
    // The twin shares a's id, so it displaces a's request even though it is a different tag
    // object.
    queue.Enter("twin", TextEdit(&twin, "four"), {"", "four", {}}, {});
    ASSERT_EQ(queue.Requests().size(), 2u);
    EXPECT_EQ(queue.Requests()[1].tag, &twin);
    // Both nodes keep their entries; the root entry is there.
    EXPECT_EQ(queue.Entries().size(), 4u);
    EXPECT_TRUE(queue.HasRoot());

    // A reset drops the node's entry and its character's requests.
    EXPECT_TRUE(queue.Reset("b", b));
    EXPECT_EQ(queue.Requests().size(), 1u);
    EXPECT_EQ(queue.Entries().count("b"), 0u);
    EXPECT_TRUE(queue.HasRoot());
    // Null tags and tags of a non-edited kind are rejected and nothing is removed.
    EXPECT_FALSE(queue.Reset("x", nullptr));
    EXPECT_FALSE(queue.Reset("frame", movie->Tag(kKindOther)));
    queue.Discard();
    EXPECT_TRUE(queue.Requests().empty());
    EXPECT_TRUE(queue.Entries().empty());
}

TEST_F(EditQueueTest, TemporaryNamesAreTakenOnce)
{
    // Each call scans from counter 0 and takes the first name not on disk: the second call gets 1,
    // while a new prefix starts back at 0.
    EXPECT_EQ(GetTempFile(cache, nullptr, nullptr), cache + "/Temp~0.tmp");
    EXPECT_EQ(GetTempFile(cache, nullptr, nullptr), cache + "/Temp~1.tmp");
    EXPECT_EQ(GetTempFile(cache, "~tag_", "swf"), cache + "/Temp~tag_0.swf");
    struct stat st {};
    ASSERT_EQ(stat((cache + "/Temp~0.tmp").c_str(), &st), 0);
    // The mode comes from open's 0600.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // open fails with ENOENT in a missing folder, which ends the search with an empty name.
    EXPECT_EQ(GetTempFile(dir.file("missing"), nullptr, nullptr), "");

    // Two threads never receive the same name.
    std::vector<std::string> names[2];
    std::thread t0([&] { for (int i = 0; i < 50; ++i) names[0].push_back(GetTempFile(cache, "~t", "swf")); });
    std::thread t1([&] { for (int i = 0; i < 50; ++i) names[1].push_back(GetTempFile(cache, "~t", "swf")); });
    t0.join();
    t1.join();
    std::set<std::string> all(names[0].begin(), names[0].end());
    all.insert(names[1].begin(), names[1].end());
    // 100 distinct non-empty names show that exclusive creation keeps concurrent callers apart.
    EXPECT_EQ(all.size(), 100u);
    EXPECT_EQ(all.count(""), 0u);
}

TEST_F(EditQueueTest, PreviewsSaveAndSaveAs)
{
    EditQueue queue(kRoot, cache);
    CSWFTag* text = movie->Tag(kKindText);
    // Nothing queued: the movie itself is shown.
    EXPECT_EQ(queue.ShowTheTempFile(&movie->parse), moviePath);
    queue.Enter("t", TextEdit(text, "Vexorin"), {"", "Vexorin", {}}, {});
    // A new build per preview.
    EXPECT_EQ(queue.ShowTheTempFile(&movie->parse), cache + "/Temp~replace_0.swf");
    EXPECT_EQ(queue.ShowTheTempFile(&movie->parse), cache + "/Temp~replace_1.swf");
    const std::string built = queue.Entries().at(kRoot).swfPath;
    EXPECT_EQ(built, cache + "/Temp~replace_1.swf");

    // Save As onto the copy itself does nothing.
    EXPECT_EQ(queue.SaveAs(&movie->parse, built), EditQueue::kNothingToDo);
    EXPECT_EQ(queue.Requests().size(), 1u);
    const std::string other = dir.file("other.swf");
    EXPECT_EQ(queue.SaveAs(&movie->parse, other), EditQueue::kSaved);
    // The saved file matches the reused build byte for byte, because CurrentBuild found it still
    // on disk.
    EXPECT_EQ(vex::test::ReadFile(other), vex::test::ReadFile(built));
    EXPECT_TRUE(queue.Requests().empty());

    // Save As after a discard copies the unedited movie.
    queue.Enter("t", TextEdit(text, "x"), {"", "x", {}}, {});
    // Discard also removes the root entry, so SaveAs falls back to copying the movie's own file.
    queue.Discard();
    const std::string plain = dir.file("plain.swf");
    EXPECT_EQ(queue.SaveAs(&movie->parse, plain), EditQueue::kSaved);
    EXPECT_EQ(vex::test::ReadFile(plain), vex::test::ReadFile(moviePath));

    // Save puts the modified movie in place, keeping the file's mode.
    queue.Enter("t", TextEdit(text, "saved"), {"", "saved", {}}, {});
    // The root value passed to Enter has an empty swfPath, so Save builds anew instead of reusing
    // an earlier file.
    EXPECT_EQ(queue.Save(&movie->parse), EditQueue::kSaved);
    EXPECT_TRUE(queue.Requests().empty());
    Movie back(moviePath);
    ASSERT_TRUE(back.ok);
    EXPECT_EQ(back.Tag(kKindText)->GetProperty("Text String"), "saved");
    struct stat st {};
    ASSERT_EQ(stat(moviePath.c_str(), &st), 0);
    // The saved target keeps its 0640 mode through the default atomic write.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(EditQueueTest, FailedSavesLeaveTheTargetAndTheQueue)
{
    const Bytes original = vex::test::ReadFile(moviePath);
    CSWFTag* text = movie->Tag(kKindText);
    struct Case {
        const char* name;
        int build;         // what the injected build answers; -1 the real one
        bool writeEmpty;   // the build writes an empty file
        bool writeFails;   // putting the file in place fails
        EditQueue::SaveResult result;
    } cases[] = {
        {"failing build", 3, false, false, EditQueue::kBuildFailed},
        {"empty result", 0, true, false, EditQueue::kBadResult},
        {"failing rename", -1, false, true, EditQueue::kWriteFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditQueue queue(kRoot, cache);
        if (c.build >= 0)
            queue.m_build = [&](CSWFParse*, const std::vector<CompositeRep>&, const char* out) {
                if (c.writeEmpty)
                    WriteFileAtomic(out, "", 0);
                return c.build;
            };
        if (c.writeFails)
            queue.m_write = [](const std::string&, const std::vector<uint8_t>&) { return false; };
        queue.Enter("t", TextEdit(text, "lost?"), {"", "lost?", {}}, {});
        const auto requests = queue.Requests().size();
        const auto entries = queue.Entries().size();
        EXPECT_EQ(queue.Save(&movie->parse), c.result);
        // In the empty-result case SaveAs reuses the empty file that Save's build left, so it
        // fails the same way.
        EXPECT_EQ(queue.SaveAs(&movie->parse, moviePath), c.result);
        // Every failure leaves the target bytes and the whole queue unchanged.
        EXPECT_EQ(vex::test::ReadFile(moviePath), original);
        EXPECT_EQ(queue.Requests().size(), requests);
        EXPECT_EQ(queue.Entries().size(), entries);
    }
}

}  // namespace
