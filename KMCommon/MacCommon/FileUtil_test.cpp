/*
 * Tests the file, folder, temporary-name and time helpers against a scratch folder that each test
 * makes for itself. The fixture's hooks point the temporary and log folders inside that scratch
 * folder before each test body runs, and reset them afterwards, so later tests never reach this
 * test's paths. Cases cover folder creation and failing writes, atomic writes through links,
 * FIFOs, sockets and devices, exclusive temporary names, side files, stale-file cleanup and the
 * output budget. They also cover deletes and tree deletion limits, path-component cleaning,
 * IsPathUnder and local-time breakdown. The plain TEST cases make their own scratch folders.
 */
#include "KMCommon/MacCommon/FileUtil.h"

#include <gtest/gtest.h>

#include <ctime>
#include <fstream>
#include <iterator>
#include <thread>
#include <memory>
#include <random>
#include <filesystem>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "KMCommon/common/AppHooks.h"
#include "KMCommon/common/UTF8.h"
#include "Platform/testsupport/TestSupport.h"

namespace fs = std::filesystem;

namespace {

// Points the application's temporary and log folders into a scratch folder.
class FileUtilTest : public testing::Test {
protected:
    // Runs before every fixture test, so UA_GetTempPath and UA_GetLogPath, which read the hooks,
    // answer inside this test's scratch folder.
    void SetUp() override
    {
        LibHooks hooks;
        const std::string root = m_dir.path();
        // The lambdas capture `root` by value, so they stay valid after SetUp returns. The missing
        // '/' lets TemporaryNamesAreReservedExclusively check that UA_GetTempPath appends one.
        hooks.getTempPath = [root] { return root + "tmp"; };  // no trailing '/' on purpose
        hooks.getLogPath = [root] { return root + "logs/"; };
        RegisterLibHooks(hooks);
    }
    // Registering a default LibHooks drops the scratch answers, so tests that run later, including
    // the plain TEST cases, do not see this test's folders.
    void TearDown() override { RegisterLibHooks(LibHooks()); }

    // Each caller appends a relative name directly, so this relies on m_dir.path() ending with
    // '/'.
    std::string Path(const std::string& rel) const { return m_dir.path() + rel; }
    // A failing ASSERT inside a helper only leaves Touch; the calling test goes on.
    void Touch(const std::string& rel) const { ASSERT_EQ(UA_WriteFile(Path(rel), "x", 1), 1); }

    vex::test::ScratchDir m_dir;
};

// The result of stat is not checked, so a missing path gives 0 from the zeroed struct. The 07777
// mask keeps the permission and special bits and drops the file-type bits.
mode_t Mode(const std::string& path)
{
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

TEST_F(FileUtilTest, CreatesFoldersUpToTheLastSlash)
{
    // With a trailing '/', all three folders are made.
    EXPECT_TRUE(CheckPathAndCreate(Path("a/b/c/")));
    EXPECT_TRUE(PathIsDirectory(Path("a/b/c")));
    // Without one, "f" counts as a file name, so only d and e are made and f does not exist
    // afterwards.
    EXPECT_TRUE(CheckPathAndCreate(Path("d/e/f")));
    EXPECT_TRUE(PathIsDirectory(Path("d/e")));
    EXPECT_FALSE(PathFileExists(Path("d/e/f")));
    EXPECT_EQ(UA_CreateDirectory(Path("a/b/c/")), 1);  // existing folders are fine

    // a/b already exists, so nothing needs creating. a/missing does not, so the next check is
    // true.
    EXPECT_FALSE(HaveCreateTips(Path("a/b/file.txt")));
    EXPECT_TRUE(HaveCreateTips(Path("a/missing/more/file.txt")));
}

TEST_F(FileUtilTest, UnmakeableFoldersAndFilesFail)
{
    // A regular file named "plain" sits where a folder would be needed, so every path below it
    // fails however the process is privileged.
    Touch("plain");
    // A regular file in the way stops even a privileged user.
    EXPECT_EQ(CreateDirectory(Path("plain/sub/")), 0);
    EXPECT_EQ(UA_WriteFile(Path("plain/sub/x.bin"), "abc", 3), 0);
    EXPECT_FALSE(CreateFlashTrustCFG("text", Path("plain/sub/trust.cfg")));
    // `out` is preset to show that a failing call empties it rather than leaving it untouched.
    std::string out = "stale";
    EXPECT_EQ(GetTempFileName(Path("plain/"), "p", 0, out), 0);
    EXPECT_EQ(out, "");
    EXPECT_EQ(GetTempFileNameSuffix(Path("plain/").c_str(), "p", ".swf", out), -1);
    EXPECT_EQ(out, "");
    EXPECT_EQ(CreateTempFolder(Path("plain/"), "p"), "");
    // Over-long paths are failures, not truncations.
    const std::string longPath = Path(std::string(5000, 'n') + "/x.bin");
    EXPECT_EQ(UA_WriteFile(longPath, "abc", 3), 0);
    EXPECT_EQ(CreateDirectory(longPath), 0);
    // Path("") is the scratch folder itself, ending with '/', so there is no file name to write.
    EXPECT_EQ(UA_WriteFile(Path(""), "abc", 3), 0);  // a folder is no file name
}

TEST_F(FileUtilTest, WritesAtomicallyWithBom)
{
    ASSERT_EQ(UA_WriteFile(Path("t.html"), std::string("abc"), true), 1);
    // With `bom` set, the three BOM bytes come before "abc", six bytes in all.
    EXPECT_EQ(vex::test::ReadFile(Path("t.html")), (std::vector<uint8_t>{0xEF, 0xBB, 0xBF, 'a', 'b', 'c'}));
    ASSERT_EQ(UA_WriteFile(Path("t.html"), std::string("z"), false), 1);  // replaces
    EXPECT_EQ(vex::test::ReadFile(Path("t.html")), (std::vector<uint8_t>{'z'}));
    // A null pointer with size 0 still creates an empty file.
    ASSERT_EQ(UA_WriteFile(Path("empty"), nullptr, 0), 1);
    EXPECT_TRUE(PathFileExists(Path("empty")));
    // No temporary names left behind; the mode follows the umask.
    size_t entries = 0;
    for (const auto& e : fs::directory_iterator(m_dir.path())) {
        (void)e;
        ++entries;
    }
    // Exactly t.html and empty remain, so no temporary name used by the writes survived.
    EXPECT_EQ(entries, 2u);
    // umask can only be read by setting it, so the old mask is put back at once. With a mask of
    // 022 the expected mode is 0666 & ~022 = 0644.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    EXPECT_EQ(Mode(Path("t.html")), 0666 & ~mask);
}

// Reads until end of file. On a FIFO this blocks until the writer closes its end.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A regular file is replaced; a link stays a link and the file it leads to
// (existing or not yet) gets the bytes; a FIFO keeps being a FIFO and its
// reader gets the bytes; a socket gets them over a connection; a character
// device is written, not replaced.
TEST_F(FileUtilTest, AtomicWriteKeepsLinksFifosDevicesAndSockets)
{
    Touch("plain");
    ASSERT_TRUE(WriteFileAtomic(Path("plain"), "new", 3));
    EXPECT_EQ(ReadAll(Path("plain")), "new");

    Touch("target");
    ASSERT_EQ(::symlink("target", Path("link").c_str()), 0);
    // link2 leads to link, which leads to target. Both links must still be links afterwards, and
    // the bytes must land in target.
    ASSERT_EQ(::symlink(Path("link").c_str(), Path("link2").c_str()), 0);
    ASSERT_TRUE(WriteFileAtomic(Path("link2"), "via", 3));
    EXPECT_TRUE(fs::is_symlink(Path("link")));
    EXPECT_TRUE(fs::is_symlink(Path("link2")));
    EXPECT_EQ(ReadAll(Path("target")), "via");
    // The dangling link's relative target "later" does not exist yet. The write creates it and the
    // link stays.
    ASSERT_EQ(::symlink("later", Path("dangling").c_str()), 0);
    ASSERT_TRUE(WriteFileAtomic(Path("dangling"), "made", 4));
    EXPECT_TRUE(fs::is_symlink(Path("dangling")));
    EXPECT_EQ(ReadAll(Path("later")), "made");
    // A link to itself can never be resolved, so the write must fail.
    ASSERT_EQ(::symlink("loop", Path("loop").c_str()), 0);
    EXPECT_FALSE(WriteFileAtomic(Path("loop"), "x", 1));

    const std::string fifo = Path("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string received;
    // Opening a FIFO for writing waits for a reader, so the reader runs on its own thread. It is
    // joined before `received` is checked.
    std::thread reader([&] { received = ReadAll(fifo); });
    const bool fifoWritten = WriteFileAtomic(fifo, "piped", 5);
    reader.join();
    EXPECT_TRUE(fifoWritten);
    EXPECT_EQ(received, "piped");
    EXPECT_TRUE(fs::is_fifo(fifo));

    const std::string sock = Path("sock");
    int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // sun_path is fixed in size. The copy adds no terminator and relies on `addr` being zeroed so
    // the byte after the path is NUL.
    ASSERT_LT(sock.size(), sizeof addr.sun_path);
    std::copy(sock.begin(), sock.end(), addr.sun_path);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::listen(listener, 1), 0);
    std::string overSocket;
    // Accepts one connection and reads until the writer closes it, so `overSocket` holds
    // everything sent.
    std::thread server([&] {
        int c = ::accept(listener, nullptr, nullptr);
        char buf[64];
        for (ssize_t n; c >= 0 && (n = ::read(c, buf, sizeof buf)) > 0;)
            overSocket.append(buf, static_cast<size_t>(n));
        if (c >= 0)
            ::close(c);
    });
    const bool socketWritten = WriteFileAtomic(sock, "socket", 6);
    server.join();
    ::close(listener);
    EXPECT_TRUE(socketWritten);
    EXPECT_EQ(overSocket, "socket");
    EXPECT_TRUE(fs::is_socket(sock));

    // The link leads to a character device. The bytes are written into it, and both the device and
    // the link are left as they were.
    ASSERT_EQ(::symlink("/dev/null", Path("null").c_str()), 0);
    EXPECT_TRUE(WriteFileAtomic(Path("null"), "gone", 4));
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    EXPECT_TRUE(fs::is_symlink(Path("null")));
}

TEST_F(FileUtilTest, TemporaryNamesAreReservedExclusively)
{
    // The hook's answer had no trailing '/', and UA_GetTempPath adds it.
    EXPECT_EQ(UA_GetTempPath(), m_dir.path() + "tmp/");
    EXPECT_EQ(UA_GetLogPath(), m_dir.path() + "logs/");

    std::string a, b;
    ASSERT_EQ(GetTempFileNameSuffix(nullptr, "p", ".swf", a), 0);
    ASSERT_EQ(GetTempFileNameSuffix(nullptr, "p", ".swf", b), 0);
    // Each name is reserved by creating its file, so two calls in a row cannot return the same
    // name.
    EXPECT_NE(a, b);
    for (const std::string& name : {a, b}) {
        EXPECT_EQ(name.rfind(m_dir.path() + "tmp/p", 0), 0u) << name;
        // The length is the prefix path, plus six generated characters, plus four for ".swf".
        EXPECT_EQ(name.size(), (m_dir.path() + "tmp/p").size() + 6 + 4);
        EXPECT_EQ(name.substr(name.size() - 4), ".swf");
        EXPECT_TRUE(PathFileExists(name));
        // Reserving creates the file empty; nothing is written into it.
        EXPECT_TRUE(vex::test::ReadFile(name).empty());
    }
    // The application's own temporary folder is private.
    EXPECT_EQ(Mode(m_dir.path() + "tmp"), 0700u);

    std::string t;
    // The number 7 is passed to show that it has no effect on the name.
    ASSERT_NE(GetTempFileName(m_dir.path(), "q", 7, t), 0);
    EXPECT_EQ(t.substr(t.size() - 4), ".tmp");
    EXPECT_TRUE(PathFileExists(t));
    EXPECT_EQ(Mode(t), 0600u);

    std::string none;
    // With both prefix and suffix null, the name is the folder plus the six generated characters.
    ASSERT_EQ(GetTempFileNameSuffix(m_dir.path().c_str(), nullptr, nullptr, none), 0);
    EXPECT_EQ(none.size(), m_dir.path().size() + 6);

    const std::string folder = CreateTempFolder(m_dir.path(), "f");
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '/');
    EXPECT_TRUE(PathIsDirectory(folder));
    EXPECT_EQ(Mode(folder), 0700u);
}

TEST_F(FileUtilTest, SideFilesAreNewAndWhole)
{
    const std::string dir = Path("side/");
    ASSERT_TRUE(CheckPathAndCreate(dir));
    // The second call writes zero bytes, which must still give a file of its own under a different
    // name.
    const std::string a = WriteNewSideFile(dir, "fla_tmp_as_", ".as", "abc", 3);
    const std::string b = WriteNewSideFile(dir, "fla_tmp_as_", ".as", "", 0);
    ASSERT_FALSE(a.empty());
    ASSERT_FALSE(b.empty());
    EXPECT_NE(a, b);
    for (const std::string& name : {a, b}) {
        EXPECT_EQ(name.rfind(dir + "fla_tmp_as_", 0), 0u) << name;
        // The length is the prefix path, plus four random characters, plus three for ".as".
        EXPECT_EQ(name.size(), (dir + "fla_tmp_as_").size() + 4 + 3) << name;
        EXPECT_EQ(name.substr(name.size() - 3), ".as");
    }
    EXPECT_EQ(vex::test::ReadFile(a), (std::vector<uint8_t>{'a', 'b', 'c'}));
    EXPECT_TRUE(vex::test::ReadFile(b).empty());
    // Only the two files: no temporary is left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2);

    // A folder that is missing or cannot be written gives no file.
    EXPECT_EQ(WriteNewSideFile(Path("missing/"), "p", ".as", "x", 1), "");
    // Root ignores permission bits, so the read-only case is only checked for other users.
    if (::geteuid() != 0) {
        ASSERT_EQ(::chmod(dir.c_str(), 0500), 0);
        EXPECT_EQ(WriteNewSideFile(dir, "p", ".as", "x", 1), "");
        // Write permission is restored so the scratch folder can be removed afterwards.
        ASSERT_EQ(::chmod(dir.c_str(), 0700), 0);
    }
}

// Leftovers of ended runs go; files of the user's, recent ones and ones a
// running process holds stay.
TEST_F(FileUtilTest, StaleTemporaryFilesOfEndedRunsAreRemoved)
{
    ASSERT_TRUE(CheckPathAndCreate(Path("a/b/c/")));
    // Columns: whether the file is made an hour old, whether a live descriptor holds it, and
    // whether it should be gone after a plain cleanup or a cache-folder cleanup. With depth 2,
    // files in the root, a or a/b are scanned, but a/b/c is not. ".vextmp-toolong" has seven
    // characters after the dash, not six. "Temp~notes.txt" has no number before its extension.
    struct Case {
        std::string rel;
        bool old, held;
        bool removed, removedInCache;  // by a plain cleanup, by one of the cache folder
    } cases[] = {
        {".vextmp-Ab3xYz", true, false, true, true},
        {"a/b/.vextmp-Ab3xYz", true, false, true, true},
        {"a/b/c/.vextmp-Ab3xYz", true, false, false, false},  // deeper than asked
        {".vextmp-Qq1111", false, false, false, false},        // just written
        {".vextmp-Held11", true, true, false, false},
        {".vextmp-toolong", true, false, false, false},
        {"user.txt", true, false, false, false},
        {"Temp~replace_0.swf", true, false, false, true},
        {"Temp~notes.txt", true, false, false, false},
    };
    for (const Case& c : cases) {
        Touch(c.rel);
        if (c.old) {
            // An hour back is well past the one-minute grace. Flags 0 set the times on the file
            // itself.
            const struct timespec times[2] = {{std::time(nullptr) - 3600, 0}, {std::time(nullptr) - 3600, 0}};
            ASSERT_EQ(::utimensat(AT_FDCWD, Path(c.rel).c_str(), times, 0), 0);
        }
        // The descriptor is handed over and kept open, so this process holds the lock for the rest
        // of the run.
        if (c.held) HoldTempFile(::open(Path(c.rel).c_str(), O_RDONLY | O_CLOEXEC));
    }
    // The plain cleanup runs first and the cache cleanup second, on the same files. This works
    // because every file the plain run removes is also expected gone in the cache run.
    for (const bool cache : {false, true}) {
        RemoveStaleTempFiles(m_dir.path(), 2, cache);
        for (const Case& c : cases) EXPECT_EQ(fs::exists(Path(c.rel)), !(cache ? c.removedInCache : c.removed)) << c.rel;
    }
}

// Writes stop at the budget of a run and go on once it ends.
TEST_F(FileUtilTest, OutputBudgetStopsWrites)
{
    // Zero movie bytes give the 1 GiB floor. 8 MiB × 256 = 2 GiB, which is above the floor.
    EXPECT_EQ(OutputBudget::ForMovies(0), uint64_t(1) << 30);
    EXPECT_EQ(OutputBudget::ForMovies(uint64_t(8) << 20), uint64_t(2) << 30);
    {
        OutputBudget budget(10);
        // The smaller outer budget still limits writes while the larger inner one exists.
        OutputBudget inner(uint64_t(1) << 40);  // the outer, smaller one holds
        EXPECT_TRUE(WriteFileAtomic(Path("a"), "123456", 6));
        EXPECT_FALSE(OutputBudget::Spent());
        // 6 bytes fit in 10, leaving 4. The next 6 would pass the budget, so the write is refused,
        // "b" is never created and the budget is marked spent.
        EXPECT_FALSE(WriteFileAtomic(Path("b"), "123456", 6));
        EXPECT_TRUE(OutputBudget::Spent());
        // Only one byte, within the 4 left, yet it is refused, because a spent budget stops every
        // later write and side file.
        EXPECT_FALSE(WriteFileAtomic(Path("c"), "1", 1));
        EXPECT_EQ(WriteNewSideFile(m_dir.path(), "s", ".as", "1", 1), "");
        EXPECT_TRUE(fs::exists(Path("a")));
        EXPECT_FALSE(fs::exists(Path("b")));
    }
    // Both budgets have ended at the closing brace, so the same write now succeeds.
    EXPECT_TRUE(WriteFileAtomic(Path("b"), "123456", 6));
}

TEST_F(FileUtilTest, Deletes)
{
    EXPECT_EQ(DeleteIfExist(Path("missing")), 0);
    // A missing parent folder also counts as "does not exist", not as a failure.
    EXPECT_EQ(DeleteIfExist(Path("missing/deeper")), 0);
    EXPECT_EQ(DeleteFile(Path("missing")), -1);
    Touch("f");
    EXPECT_EQ(FileStripPath(Path("f")), "f");
    // FileStripPath answers empty for a path that does not exist.
    EXPECT_EQ(FileStripPath(Path("g")), "");
    EXPECT_EQ(DeleteIfExist(Path("f")), 0);
    EXPECT_FALSE(PathFileExists(Path("f")));
}

TEST_F(FileUtilTest, TreeDeletesStayInsideOwnFolders)
{
    ASSERT_TRUE(CheckPathAndCreate(Path("tmp/preview/sub/")));
    Touch("tmp/preview/sub/x");
    Touch("outside");
    // A link inside the tree to a file outside it: the link goes, the file stays.
    fs::create_symlink(Path("outside"), Path("tmp/preview/link"));

    EXPECT_FALSE(DeleteAppFolderTree(""));
    // The scratch root is above the temporary folder, so it is not one of the application's
    // folders.
    EXPECT_FALSE(DeleteAppFolderTree(m_dir.path()));
    // The ".." is resolved, which lands on "outside", and that is refused.
    EXPECT_FALSE(DeleteAppFolderTree(Path("tmp/../outside")));
    EXPECT_TRUE(PathFileExists(Path("outside")));

    EXPECT_TRUE(DeleteAppFolderTree(Path("tmp/preview/")));
    EXPECT_FALSE(PathFileExists(Path("tmp/preview")));
    EXPECT_TRUE(PathFileExists(Path("outside")));
    // A path equal to the temporary folder itself is allowed.
    EXPECT_TRUE(DeleteAppFolderTree(Path("tmp/")));
    EXPECT_FALSE(PathFileExists(Path("tmp")));

    // A hook answering the file-system root does not open everything up.
    LibHooks hooks;
    // Even with the temporary folder answered as "/", a file elsewhere must not become deletable.
    hooks.getTempPath = [] { return std::string("/"); };
    RegisterLibHooks(hooks);
    EXPECT_FALSE(DeleteAppFolderTree(Path("outside")));
    EXPECT_TRUE(PathFileExists(Path("outside")));
}

TEST(SafePathComponent, MakesOneHarmlessComponent)
{
    // The third case is built with an explicit length of 5 so the embedded NUL is kept. "a.b."
    // shows that only leading dots are replaced, not trailing ones.
    const struct {
        std::string in, out;
    } cases[] = {
        {"Shape 12", "Shape 12"},
        {"a/b\\c", "a_b_c"},
        {std::string("a\0b\x01\x7f", 5), "a_b__"},
        {".", "_"},
        {"..", "__"},
        {".hidden", "_hidden"},
        {"a.b.", "a.b."},
        {"", "_"},
        {"x<y>z:|?*\"", "x_y_z_____"},
        {"\xE4\xB8\xAD\xE6\x96\x87", "\xE4\xB8\xAD\xE6\x96\x87"},   // readable UTF-8 stays
        {"a\xE9z", "a_z"},                                          // stray byte
        {"a\xC2\x85z\xC2\xA0", "a_z\xC2\xA0"},                          // C1 control; no-break space stays
        {"\xE4\xB8", "__"},                                         // cut-off character
    };
    for (const auto& c : cases)
        EXPECT_EQ(SafePathComponent(c.in), c.out) << testing::PrintToString(c.in);

    const std::string longA = std::string(300, 'a');
    // The two names differ only in the last byte, which lies beyond the cut. Only the hash of the
    // whole name can tell their outputs apart.
    const std::string longB = std::string(299, 'a') + "b";
    const std::string safeA = SafePathComponent(longA);
    EXPECT_LE(safeA.size(), 200u);
    EXPECT_EQ(safeA, SafePathComponent(longA));  // stable
    EXPECT_NE(safeA, SafePathComponent(longB));  // long names stay distinct
    std::string wide;
    for (int i = 0; i < 100; ++i)
        wide += "\xE4\xB8\xAD";
    const std::string safeWide = SafePathComponent(wide);
    EXPECT_LE(safeWide.size(), 200u);
    // 189 bytes are 63 whole three-byte characters, so the kept prefix ends on a character
    // boundary. The next byte is '_', not the start of a cut character.
    EXPECT_EQ(safeWide.substr(0, 189), wide.substr(0, 189));  // whole characters only
    EXPECT_EQ(safeWide[189], '_');
}

TEST(SafePathComponent, RandomNamesComeOutHarmless)
{
    // A fixed seed makes every run test the same 2000 names, with lengths from 0 to 299. About one
    // byte in three is drawn from a small pool of troublesome bytes; the rest are any byte at all.
    std::mt19937 rng(5);
    for (int round = 0; round < 2000; ++round) {
        std::string name(rng() % 300, '\0');
        for (char& c : name)
            c = static_cast<char>(rng() % 3 == 0 ? "./\\\0\xC2\x80\xE4"[rng() % 7] : rng() % 256);
        const std::string safe = SafePathComponent(name);
        ASSERT_FALSE(safe.empty());
        EXPECT_LE(safe.size(), 200u);
        EXPECT_EQ(safe.find_first_of(std::string("/\\\0", 3)), std::string::npos);
        EXPECT_NE(safe[0], '.');
        // A null result from the UTF-8 conversion marks output that is not valid UTF-8.
        std::unique_ptr<wchar_t[]> w(CUTF8::UTF2WSTR(safe.data(), safe.size()));
        EXPECT_NE(w, nullptr) << "not UTF-8: " << testing::PrintToString(safe);
    }
}

TEST(IsPathUnder, FollowsDotsAndLinks)
{
    vex::test::ScratchDir dir;
    // The root has a trailing '/', while one case gives it without one. Both must count as the
    // root.
    const std::string root = dir.path() + "out/";
    fs::create_directories(root + "sub");
    fs::create_directories(dir.path() + "elsewhere");
    // "escape" lies inside the root by name, but it leads outside, so paths through it are not
    // under the root.
    fs::create_symlink(dir.path() + "elsewhere", root + "escape");
    const struct {
        std::string path;
        bool under;
    } cases[] = {
        {root + "a.png", true},
        {root + "sub/new/deeper.xml", true},
        {root, true},
        {dir.path() + "out", true},
        {root + "sub/../a.png", true},
        {root + "../a.png", false},
        {root + "sub/../../elsewhere/a.png", false},
        {dir.path() + "outside/a.png", false},
        {dir.path() + "out2/a.png", false},
        {root + "escape/a.png", false},
        {"", false},
    };
    // "sub/new" does not exist; only the existing part is resolved. "out2" shares a prefix with
    // "out" as a string but is not inside it.
    for (const auto& c : cases)
        EXPECT_EQ(IsPathUnder(root, c.path), c.under) << c.path;
    EXPECT_FALSE(IsPathUnder("", root));
    // Movie names made safe always stay under the root.
    for (const char* name : {"..", "../../etc/passwd", "/abs", "a/../../b"})
        EXPECT_TRUE(IsPathUnder(root, root + SafePathComponent(name))) << name;
}

TEST(FileTime, BreaksDownLocalTime)
{
    std::tm tm{};
    tm.tm_year = 2011 - 1900;
    tm.tm_mon = 2;
    tm.tm_mday = 5;
    tm.tm_hour = 14;
    tm.tm_min = 7;
    tm.tm_sec = 9;
    // A value of -1 lets mktime decide daylight saving, so converting back to local time gives the
    // same fields.
    tm.tm_isdst = -1;
    const std::time_t t = std::mktime(&tm);
    DMac_DayDate d{};
    DMac_DayTime h{};
    GetDMacDateTime(t, &d, &h);
    EXPECT_EQ(d.year, 2011);
    // tm_mon counts from 0, so 2 in the input comes back as month 3.
    EXPECT_EQ(d.month, 3);
    EXPECT_EQ(d.day, 5);
    EXPECT_EQ(d.hour, 14);
    EXPECT_EQ(h.day, 5);
    EXPECT_EQ(h.minute, 7);
    EXPECT_EQ(h.second, 9);
    const int32_t now = GetSysTimeSince1970();
    // 1600000000 seconds lies in 2020, so this only confirms a real clock is behind the value.
    EXPECT_GT(now, 1600000000);
}

TEST(FileUtil, ClockSourceReplacesTheSystemClock)
{
    SetSysTimeSource([]() -> int32_t { return 12345; });
    EXPECT_EQ(GetSysTimeSince1970(), 12345);
    // The source is shared by the whole process, so the system clock is restored for the tests
    // that follow.
    SetSysTimeSource(nullptr);
    EXPECT_GT(GetSysTimeSince1970(), 1600000000);
}

}  // namespace
