// Movie assembly: header, compression, frame rate, character IDs, progress,
// cancelling, and whole-file writes that never damage an existing file.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <zlib.h>

#include <csignal>
#include <cstdint>
#include <dirent.h>
#include <string>
#include <thread>
#include <vector>

#include "Platform/testsupport/TestSupport.h"
#include "SWFBase/SWFSDK/SWFTypes.h"
#include "KMCommon/common/Subject.h"
#include "SWFBase/SWFSDK/FCT.h"
#include "SWFBase/SWFSDK/FDTShapes.h"
#include "SWFBase/SWFSDK/FObj.h"
#include "SWFBase/SWFSDK/FSWFStream.h"
#include "SWFBase/SWFSDK/FWriterTestUtil_test.h"

using vex::swfsdk::test::Hex;

namespace {

// Only xmax and ymax are set; the minima keep SRECT's default values.
SRECT Frame(int32_t w, int32_t h) {
    SRECT r;
    r.xmax = w;
    r.ymax = h;
    return r;
}

// A 200 by 200 square traced by four straight edges from the origin, with one opaque red solid
// fill.
FDTDefineShape* RedSquare() {
    auto* s = new FDTDefineShape3(new FRect(0, 0, 200, 200));
    s->AddSolidFillStyle(new FColor(255, 0, 0, 255));
    s->FinishStyleArrays();
    s->AddShapeRec(new FShapeRecChange(0, 0, 0, 1, 1, 0, 0, 1, 0, 0, nullptr, nullptr));
    s->AddShapeRec(new FShapeRecEdgeStraight(200, 0));
    s->AddShapeRec(new FShapeRecEdgeStraight(0, 200));
    s->AddShapeRec(new FShapeRecEdgeStraight(-200, 0));
    s->AddShapeRec(new FShapeRecEdgeStraight(0, -200));
    s->AddShapeRec(new FShapeRecEnd);
    return s;
}

// A one-frame movie showing one shape.
void FillMovie(FObjCollection& movie) {
    FDTDefineShape* shape = RedSquare();
    // The ID is read right after construction, before the shape is added, and the placement below
    // refers to it.
    const unsigned short id = shape->ID();
    movie.AddFObj(new FCTSetBackgroundColor(new FColor(0, 0, 255)));
    movie.AddFObj(shape);
    movie.AddFObj(new FCTPlaceObject2(0, 0, 1, 0, 1, id, new FMatrix, nullptr, 0, nullptr, 0));
    movie.AddFObj(new FCTShowFrame);
}

// Fixed 2000 by 1000 frame; the CreateMovie result is checked, but the bytes are returned either
// way.
std::vector<uint8_t> Assemble(FObjCollection& movie, unsigned char version, bool compress, float rate = 12) {
    FSWFStream out;
    EXPECT_TRUE(movie.CreateMovie(&out, Frame(2000, 1000), rate, version, compress));
    return out.TakeBytes();
}

uint32_t LE32(const std::vector<uint8_t>& b, size_t at) {
    // Little-endian read; the top byte is cast first so shifting it by 24 cannot overflow a signed
    // int.
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

size_t CountFiles(const std::string& dir) {
    size_t n = 0;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            n += e->d_name[0] != '.';
        closedir(d);
    }
    return n;
}

}  // namespace

TEST(FObjCollection, HeaderAndCompressionByVersion) {
    FObjCollection::ResetCharacterID();
    FObjCollection plain;
    FillMovie(plain);
    // Plain version 6 output is the reference: its length field must equal the whole file size.
    const std::vector<uint8_t> fws = Assemble(plain, 6, false);
    ASSERT_GT(fws.size(), 8u);
    EXPECT_EQ(std::string(fws.begin(), fws.begin() + 3), "FWS");
    EXPECT_EQ(LE32(fws, 4), fws.size());

    struct Row { unsigned char version; bool compress; const char* signature; };
    // Version 5 with compression requested still yields FWS, since Assemble compresses only from
    // version 6; version 10 without compression is plain.
    for (Row r : {Row{5, true, "FWS"}, Row{6, true, "CWS"}, Row{10, false, "FWS"}}) {
        FObjCollection::ResetCharacterID();
        FObjCollection movie;
        FillMovie(movie);
        const std::vector<uint8_t> bytes = Assemble(movie, r.version, r.compress);
        EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 3), r.signature) << int(r.version);
        EXPECT_EQ(bytes[3], r.version);
        // The length field always holds the uncompressed length.
        EXPECT_EQ(LE32(bytes, 4), fws.size());
        std::vector<uint8_t> body(bytes.begin() + 8, bytes.end());
        if (r.signature[0] == 'C') {
            // The inflated body must be exactly the reference size minus the 8-byte header.
            std::vector<uint8_t> inflated(fws.size() - 8);
            uLongf n = inflated.size();
            ASSERT_EQ(uncompress(inflated.data(), &n, body.data(), body.size()), Z_OK);
            ASSERT_EQ(n, inflated.size());
            body = inflated;
        }
        // Decompressed or plain, every body must match the reference byte for byte.
        EXPECT_EQ(Hex(body), Hex(std::vector<uint8_t>(fws.begin() + 8, fws.end())));
    }
}

TEST(FObjCollection, FrameRateAndEmptyMovie) {
    struct Row { float rate; const char* hex; };
    // 24.0 has fraction 0 and whole part 24 (0x18); 0 gives two zero bytes.
    for (Row r : {Row{12.5f, "800c"}, Row{24.0f, "0018"}, Row{0.0f, "0000"}}) {
        FObjCollection empty;
        const std::vector<uint8_t> bytes = Assemble(empty, 6, false, r.rate);
        // header, RECT (0..2000, 0..1000: 13-bit fields), rate, frame count 0, End
        EXPECT_EQ(Hex(bytes), std::string("4657530615000000" "60003e80001f40") + r.hex + "0000" "0000") << r.rate;
    }
}

TEST(FObjCollection, IdsRestartAfterEachMovie) {
    FObjCollection::ResetCharacterID();
    FObjCollection movie;
    FillMovie(movie);
    // Assembly resets this thread's counter to 0, so the next shape constructed takes ID 1.
    Assemble(movie, 6, false);
    FDTDefineShape next(new FRect(0, 0, 0, 0));
    EXPECT_EQ(next.ID(), 1);
}

TEST(FObjCollection, IdCounterIsPerThread) {
    FObjCollection::ResetCharacterID();
    // The main thread's counter reaches 2; the worker's own copy starts at 0 and returns 1, and
    // the main thread then continues at 3.
    FObjCollection::Increment();
    FObjCollection::Increment();
    unsigned short workerFirst = 0;
    std::thread worker([&] { workerFirst = FObjCollection::Increment(); });
    worker.join();
    EXPECT_EQ(workerFirst, 1);
    EXPECT_EQ(FObjCollection::Increment(), 3);
}

TEST(FObjCollection, ReportsProgressAndStopsWhenCancelled) {
    // Collects each integer passed to Update as the progress value.
    struct Recorder : CObserver {
        std::vector<intptr_t> values;
        void Update(void* data) override { values.push_back(reinterpret_cast<intptr_t>(data)); }
    } recorder;
    CSubject subject;
    subject.Attach(&recorder);
    // The recorder expects progress through the subject registered under the name CreateMovie.
    CSubjectManager::Instance()->Register("CreateMovie", &subject);

    FObjCollection movie;
    for (int i = 0; i < 4; ++i)
        movie.AddFObj(new FCTShowFrame);
    // A zero cancel byte lets all four objects be written.
    const volatile unsigned char cancel = 0;
    movie.m_pCancel = &cancel;
    const std::vector<uint8_t> all = Assemble(movie, 6, false);
    // With 4 objects, i / 4 * 10 + 90 gives 90, 92.5, 95 and 97.5, truncated to 90, 92, 95 and 97.
    EXPECT_EQ(recorder.values, (std::vector<intptr_t>{90, 92, 95, 97}));

    const volatile unsigned char stop = 1;
    // A set cancel byte stops after the first ShowFrame; the frame count still reads 4 because it
    // was counted when the objects were added.
    movie.m_pCancel = &stop;
    const std::vector<uint8_t> cut = Assemble(movie, 6, false);
    CSubjectManager::Instance()->UnRegister("CreateMovie");
    // One ShowFrame written, then the End tag.
    EXPECT_EQ(cut.size() + 6, all.size());
}

TEST(FObjCollection, RefusesAStreamThatIsNotEmpty) {
    FObjCollection movie;
    FSWFStream used;
    used.WriteByte(1);
    // A single byte already in the stream makes CreateMovie refuse before writing.
    EXPECT_FALSE(movie.CreateMovie(&used, Frame(20, 20), 12, 6, false));
}

TEST(FObjCollection, FailedWriteLeavesExistingFileIntact) {
    vex::test::ScratchDir dir;
    const std::string path = dir.file("movie.swf");
    {
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("old movie", f);
        std::fclose(f);
    }
    FObjCollection movie;
    FillMovie(movie);
    // Writes beyond 16 bytes fail (root included), like a full disk.
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // SIGXFSZ is ignored so that exceeding the limit makes the write fail with an error instead of
    // ending the process.
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 16;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool written = movie.CreateMovie(path.c_str(), Frame(2000, 1000), 12, 6, false);
    // The limit and the signal handler are restored before any expectation, so later writes are
    // not capped.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);

    EXPECT_FALSE(written);
    // The old contents survive the failed write.
    const std::vector<uint8_t> kept = vex::test::ReadFile(path);
    EXPECT_EQ(std::string(kept.begin(), kept.end()), "old movie");
    EXPECT_EQ(CountFiles(dir.path()), 1u);  // no temporary file left behind

    // A path inside a directory that does not exist also fails.
    EXPECT_FALSE(movie.CreateMovie(dir.file("missing/movie.swf").c_str(), 2000, 1000, 12, 6, false));
    // Without the size limit a compressed write succeeds and replaces the old file, which now
    // starts with the 'C' signature.
    ASSERT_TRUE(movie.CreateMovie(path.c_str(), 2000, 1000, 12, 6, true));
    const std::vector<uint8_t> now = vex::test::ReadFile(path);
    ASSERT_GT(now.size(), 8u);
    EXPECT_EQ(now[0], 'C');
}
