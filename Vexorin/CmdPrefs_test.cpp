// The prefs and probe commands, run in process with HOME and XDG_CONFIG_HOME
// in a scratch folder.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "Platform/testsupport/TestSupport.h"
#include "SWFBase/SWFSDK/FWriterTestUtil_test.h"
#include "Vexorin/Commands.h"

namespace {

// Outcome of one in-process command line: the exit status and everything the command wrote to its
// two streams.
struct CliRun {
    int status;
    std::string out, err;
};

// Runs the command line with string streams in place of stdout and stderr, so a test can inspect
// both outputs and the status without starting a process.
CliRun Vexorin(const std::vector<std::string>& args)
{
    std::ostringstream out, err;
    const int status = vex::app::RunCommandLine(args, out, err);
    return {status, out.str(), err.str()};
}

// Copies the file's bytes into a string unchanged, so bytes that are not valid UTF-8 still compare
// byte for byte.
std::string ReadText(const std::string& path)
{
    std::vector<uint8_t> bytes = vex::test::ReadFile(path);
    return std::string(bytes.begin(), bytes.end());
}

// A fixed interpreter path; every test that needs it skips its Python part when this file is not
// executable.
constexpr const char* kPython = "/usr/bin/python3";

// Checks the stored file with Python's json: exactly the 29 keys under
// "User Preferences", each with its JSON type; prints what differs.
constexpr const char* kCheckScript = R"(
import json, sys
d = json.load(open(sys.argv[1], encoding='utf-8'))['User Preferences']
lists = {'RecentFilesArray', 'ExportPathArray', 'FlexExportPathArray'}
keys = ['BrwFileNoParse', 'BackColor', 'PromptWhenSaving', 'MaxSavedRecentFiles', 'OpenLastType',
        'CustomFolderForOpen', 'RecentFilesArray', 'Ident', 'GenComment', 'Braces', 'SnapToFile',
        'UseSWFasSubDir', 'ExportFramesOfSprite', 'UseFlexasSubDir', 'CreateForlderForSymbol',
        'ConvertSTToShape', 'ExportAllToFla', 'GenGuideLine', 'WhetherOpenInFlash',
        'WriteUserInformation', 'Motion', 'EportResPath', 'EportFlexComboxPath', 'MultiExportOutput',
        'HowToSelFlaVersion', 'SnapPath', 'pathForAppLaunch', 'ExportPathArray', 'FlexExportPathArray']
bad = sorted(set(d) ^ set(keys))
for k in keys:
    want = list if k in lists else int if k == 'HowToSelFlaVersion' else str
    if not isinstance(d.get(k), want) or (want is list and not all(isinstance(x, str) for x in d[k])):
        bad.append(k)
for pair in sys.argv[2:]:
    k, v = pair.split('=', 1)
    if d.get(k) != v:
        bad.append(k + '=' + repr(d.get(k)))
print(' '.join(bad) if bad else 'ok', end='')
)";

// Each test gets a fresh ScratchHome, so stored preferences never carry over from one test to the
// next.
class CmdPrefs : public ::testing::Test {
protected:
    std::string File() const { return m_scratch.config() + "/vexorin/defaults.json"; }
    // Only stdout is returned, with its trailing newline; a failed get yields whatever it printed,
    // usually nothing.
    std::string Get(const std::string& key) { return Vexorin({"prefs", "get", key}).out; }
    // "ok" when Python finds the file as it should be.
    std::string PythonCheck(const std::vector<std::string>& expected = {})
    {
        // The script is passed with -c, so in Python sys.argv[1] is the stored file and each
        // further argument is a key=value pair to compare.
        std::vector<std::string> args = {kPython, "-c", kCheckScript, File()};
        args.insert(args.end(), expected.begin(), expected.end());
        std::string out;
        // The runner's result is not checked; any Python failure leaves output other than "ok",
        // and the caller's comparison fails.
        vex::swfsdk::test::RunCapture(args, &out);
        return out;
    }

    vex::test::ScratchHome m_scratch;
    // Declared after m_scratch so the scratch home already exists when its path is read here.
    const std::string m_home = m_scratch.home();
};

// Listing prints one "key<TAB>value" line per key: strings quoted as JSON, integers bare, lists as
// JSON arrays, with path defaults built from HOME.
TEST_F(CmdPrefs, ListsEveryKeyInTableOrder)
{
    const CliRun r = Vexorin({"prefs"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::istringstream lines(r.out);
    std::vector<std::string> all;
    for (std::string line; std::getline(lines, line);)
        all.push_back(line);
    // 29 is the same key count that kCheckScript demands of the stored file.
    ASSERT_EQ(all.size(), 29u);
    EXPECT_EQ(all[0], "BrwFileNoParse\t\"false\"");
    EXPECT_EQ(all[24], "HowToSelFlaVersion\t0");
    EXPECT_EQ(all[25], "SnapPath\t\"" + m_home + "/Desktop\"");
    EXPECT_EQ(all[28], "FlexExportPathArray\t[\"" + m_home + "/Desktop\",\"" + m_home + "\",\"" +
                           m_home + "/Documents\",\"" + m_home + "/Downloads\"]");
    // Listing writes nothing.
    EXPECT_FALSE(vex::test::ReadFile(File()).size());
}

// The cases share one stored table and run in order, so each expected value is the last one a
// successful set stored; e.g. "yes" fails with 2 and GenComment still reads "true" from the row
// before. Defaults show through too: Braces reads "1" and Ident "4" before any set succeeds.
TEST_F(CmdPrefs, SetChecksTheFormOfEachKind)
{
    struct Case {
        std::vector<std::string> values;
        const char* key;
        int status;
        const char* get;  // after the run
    };
    // Captured so the relative SnapPath set below can be checked against the directory it resolves
    // from.
    const std::string cwd = std::filesystem::current_path().string();
    const Case kCases[] = {
        {{"true"}, "GenComment", 0, "true\n"},
        {{"yes"}, "GenComment", 2, "true\n"},
        {{"true", "false"}, "GenComment", 2, "true\n"},
        {{"#A0b1C2"}, "BackColor", 0, "#A0b1C2\n"},
        {{"#12345"}, "BackColor", 2, "#A0b1C2\n"},
        {{"123456"}, "BackColor", 2, "#A0b1C2\n"},
        {{"2"}, "OpenLastType", 0, "2\n"},
        {{"3"}, "OpenLastType", 2, "2\n"},
        {{"02"}, "OpenLastType", 2, "2\n"},
        {{"2"}, "Braces", 2, "1\n"},
        {{"0"}, "Braces", 0, "0\n"},
        {{"2"}, "HowToSelFlaVersion", 0, "2\n"},
        {{"3"}, "HowToSelFlaVersion", 2, "2\n"},
        {{"-1"}, "HowToSelFlaVersion", 2, "2\n"},
        {{"-1"}, "MaxSavedRecentFiles", 0, "-1\n"},
        {{"1x"}, "MaxSavedRecentFiles", 2, "-1\n"},
        {{"99999999999"}, "MaxSavedRecentFiles", 2, "-1\n"},
        {{""}, "Ident", 2, "4\n"},
        {{"8"}, "Ident", 0, "8\n"},
        {{""}, "CustomFolderForOpen", 0, "\n"},
        {{"/srv/../srv/movies/"}, "MultiExportOutput", 0, "/srv/movies\n"},
        {{"/a/b.swf", "/c d.swf"}, "RecentFilesArray", 0, "/a/b.swf\n/c d.swf\n"},
        {{}, "RecentFilesArray", 0, ""},
        {{"/a", ""}, "RecentFilesArray", 2, ""},
        {{"/a\xFF"}, "RecentFilesArray", 2, ""},
        {{"/m\xC3"}, "MultiExportOutput", 2, "/srv/movies\n"},
        {{}, "GenComment", 2, "true\n"},
    };
    for (const Case& c : kCases) {
        std::vector<std::string> args = {"prefs", "set", c.key};
        args.insert(args.end(), c.values.begin(), c.values.end());
        const CliRun r = Vexorin(args);
        EXPECT_EQ(r.status, c.status) << c.key << " " << r.err;
        // Checked after failed runs too, so a rejected set must leave the stored value as it was;
        // "/srv/../srv/movies/" shows a path being normalised to "/srv/movies".
        EXPECT_EQ(Get(c.key), c.get) << c.key;
    }
    // A relative path is stored as an absolute one under the current directory.
    ASSERT_EQ(Vexorin({"prefs", "set", "SnapPath", "shots/today"}).status, 0);
    EXPECT_EQ(Get("SnapPath"), cwd + "/shots/today\n");

    // Without the interpreter, the checks made through the command above still count; only the
    // file check is skipped.
    if (::access(kPython, X_OK) != 0)
        GTEST_SKIP() << "no " << kPython;
    // The script compares stored values with the given strings, so passing here means Ident is
    // stored as the JSON string "8" and MaxSavedRecentFiles as "-1"; only HowToSelFlaVersion is a
    // JSON integer.
    EXPECT_EQ(PythonCheck({"GenComment=true", "Ident=8", "MaxSavedRecentFiles=-1"}), "ok");
    // After a reset, the file must still have all 29 keys with their types and hold the defaults
    // again.
    ASSERT_EQ(Vexorin({"prefs", "reset"}).status, 0);
    EXPECT_EQ(PythonCheck({"GenComment=false", "Ident=4", "SnapPath=" + m_home + "/Desktop"}), "ok");
}

// Each malformed command exits 2 and names the prefs usage on stderr; key names match
// case-sensitively, so "brwfilenoparse" is unknown.
TEST_F(CmdPrefs, UsageErrors)
{
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"prefs", "get"},
                                               {"prefs", "get", "NoSuchKey"},
                                               {"prefs", "set", "brwfilenoparse", "true"},
                                               {"prefs", "frob"},
                                               {"prefs", "reset", "now"},
                                               {"prefs", "get", "Ident", "Motion"}}) {
        const CliRun r = Vexorin(args);
        EXPECT_EQ(r.status, 2) << args.back();
        EXPECT_NE(r.err.find("usage: vexorin prefs"), std::string::npos) << r.err;
    }
}

TEST_F(CmdPrefs, NonAsciiPathsComeBackByteForByte)
{
    // The path mixes two-, three- and four-byte UTF-8 sequences with a space.
    const std::string path = "/m\xC3\xBC" "de/\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E/\xF0\x9F\x8E\xAC f.swf";
    ASSERT_EQ(Vexorin({"prefs", "set", "pathForAppLaunch", path}).status, 0);
    EXPECT_EQ(Get("pathForAppLaunch"), path + "\n");
    EXPECT_NE(ReadText(File()).find(path), std::string::npos);
    if (::access(kPython, X_OK) != 0)
        GTEST_SKIP() << "no " << kPython;
    EXPECT_EQ(PythonCheck({"pathForAppLaunch=" + path}), "ok");
}

// A truncated file still lets get succeed with the default Ident of 4 and a warning naming the
// file; after a later set, its old text survives beside it with ".broken" appended.
TEST_F(CmdPrefs, BrokenFileIsMovedAsideNotLost)
{
    ::mkdir((m_scratch.config()).c_str(), 0700);
    ::mkdir((m_scratch.config() + "/vexorin").c_str(), 0700);
    // The closing braces are missing, so the JSON cannot be parsed.
    std::ofstream(File()) << "{\"User Preferences\": {\"Ident\": \"9\"";
    const CliRun list = Vexorin({"prefs", "get", "Ident"});
    EXPECT_EQ(list.status, 0);
    EXPECT_EQ(list.out, "4\n");
    EXPECT_NE(list.err.find(File()), std::string::npos) << list.err;

    ASSERT_EQ(Vexorin({"prefs", "set", "Ident", "6"}).status, 0);
    EXPECT_EQ(ReadText(File() + ".broken"), "{\"User Preferences\": {\"Ident\": \"9\"");
    EXPECT_EQ(Get("Ident"), "6\n");
}

// A file nested past the reader's limit, or a FIFO in its place: the defaults
// with a warning, never a failure or a wait.
TEST_F(CmdPrefs, UnreadableFileFallsBackToTheDefaults)
{
    ::mkdir((m_scratch.config()).c_str(), 0700);
    ::mkdir((m_scratch.config() + "/vexorin").c_str(), 0700);
    // 100000 nested brackets go past the reader's nesting limit while staying well-formed.
    const std::string deep = "{\"User Preferences\": " + std::string(100000, '[') + std::string(100000, ']') + "}";
    for (const bool fifo : {false, true}) {
        // Cleared each round because mkfifo fails when the path already exists.
        std::filesystem::remove(File());
        if (fifo)
            ASSERT_EQ(::mkfifo(File().c_str(), 0600), 0);
        else
            std::ofstream(File()) << deep;
        // A FIFO with no writer would block a plain open for reading; the command must return with
        // the defaults instead.
        const CliRun r = Vexorin({"prefs", "get", "Ident"});
        EXPECT_EQ(r.status, 0) << fifo;
        EXPECT_EQ(r.out, "4\n");
        EXPECT_NE(r.err.find("using the defaults"), std::string::npos) << r.err;
    }
}

// An unwritable folder: exit 1 and the old file as it was. Root writes
// anywhere, so a root run drops to another user in a child process first.
TEST_F(CmdPrefs, UnwritableFolderFailsAndKeepsTheOldFile)
{
    // The first set creates the file holding Ident 6, which must survive the failed save below.
    ASSERT_EQ(Vexorin({"prefs", "set", "Ident", "6"}).status, 0);
    const std::string before = ReadText(File());
    const std::string folder = m_scratch.config() + "/vexorin";
    // Every folder on the way stays traversable and the file readable; only the vexorin folder
    // becomes 0555, so nothing can be created or renamed inside it.
    for (const std::string& p : {m_scratch.dir().path(), m_scratch.config(), folder})
        ::chmod(p.c_str(), 0755);
    ::chmod(File().c_str(), 0644);
    ::chmod(folder.c_str(), 0555);

    int status = -1;
    // Root ignores permission bits, so the failing save runs in a child that first gives up root.
    if (::geteuid() == 0) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The group is changed first, because after setuid gives up root, setgid would no
            // longer be permitted; 99 marks a failed drop and differs from the expected 1.
            if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                ::_exit(99);
            std::ostringstream out, err;
            ::_exit(vex::app::RunCommandLine({"prefs", "set", "Ident", "7"}, out, err));
        }
        int wstatus = 0;
        ASSERT_EQ(::waitpid(child, &wstatus, 0), child);
        ASSERT_TRUE(WIFEXITED(wstatus));
        status = WEXITSTATUS(wstatus);
    } else {
        const CliRun r = Vexorin({"prefs", "set", "Ident", "7"});
        status = r.status;
        EXPECT_NE(r.err.find("cannot save"), std::string::npos) << r.err;
    }
    ::chmod(folder.c_str(), 0700);
    EXPECT_EQ(status, 1);
    // A failed save must leave the old file byte-identical, still reading Ident 6.
    EXPECT_EQ(ReadText(File()), before);
    EXPECT_EQ(Get("Ident"), "6\n");
}

// --- probe

std::string Seed(const std::string& name)
{
    // The seed files come from the FLV probe fuzzing corpus in the source tree.
    return vex::test::SourceDir() + "SWFBase/Fuzz/seeds/flvprobe/" + name;
}

// An FLV prints every header field and its play time; an F4V prints only its type and size. The
// made file is a bare 9-byte FLV header (signature, version 1, flags 5 for audio and video, data
// offset 9) with no tags, so no play time can be found.
TEST(CmdProbe, Summaries)
{
    const std::string flv = Seed("flv1-mp3-stereo.flv");
    const CliRun r = Vexorin({"probe", flv});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "type flv\nfile-size " + std::to_string(vex::test::ReadFile(flv).size()) +
                         "\nsignature FLV\nversion 1\nvideo 1\ncodec 2\nsound 1\nsound-format 2\n"
                         "sound-type 1\nsound-rate 3\nsample-size 16\nplay-time 1019\n");
    const std::string f4v = Seed("h264-aac.f4v");
    const CliRun r4 = Vexorin({"probe", f4v});
    ASSERT_EQ(r4.status, 0) << r4.err;
    EXPECT_EQ(r4.out, "type f4v\nfile-size " + std::to_string(vex::test::ReadFile(f4v).size()) + "\n");

    vex::test::ScratchDir dir;
    std::ofstream(dir.file("empty.flv"), std::ios::binary) << std::string("FLV\1\5\0\0\0\x09", 9);
    const CliRun empty = Vexorin({"probe", dir.file("empty.flv")});
    EXPECT_EQ(empty.status, 0);
    EXPECT_NE(empty.out.find("\nplay-time unknown\n"), std::string::npos) << empty.out;
}

// Each case pairs an exit status with text stderr must contain: usage errors exit 2, input errors
// exit 1, and stdout stays empty in every case.
TEST(CmdProbe, Failures)
{
    vex::test::ScratchDir dir;
    std::ofstream(dir.file("notes.txt")) << "plain text\n";
    const std::string movie = vex::test::SourceDir() + "samples/sample.swf";
    const std::pair<std::vector<std::string>, std::pair<int, const char*>> kCases[] = {
        {{"probe"}, {2, "usage: vexorin probe"}},
        {{"probe", "a", "b"}, {2, "usage: vexorin probe"}},
        {{"probe", dir.file("missing.flv")}, {1, "cannot open"}},
        {{"probe", dir.path()}, {1, "not a regular file"}},
        {{"probe", dir.file("notes.txt")}, {1, "neither an FLV nor an F4V file"}},
        {{"probe", movie}, {1, "vexorin info"}},
    };
    for (const auto& [args, expected] : kCases) {
        const CliRun r = Vexorin(args);
        EXPECT_EQ(r.status, expected.first) << args.back();
        EXPECT_NE(r.err.find(expected.second), std::string::npos) << r.err;
        // An input error prints one stderr line; a usage error prints two, the message and the
        // usage.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), expected.first == 1 ? 1 : 2) << r.err;
        EXPECT_TRUE(r.out.empty());
    }
}

}  // namespace
