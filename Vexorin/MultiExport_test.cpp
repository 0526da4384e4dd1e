// Batch conversion: kind folders and names for small hand-made movies, script
// files, names from hostile movies kept inside the output folder, the run's
// summary, cancel, and which files a folder walk adds. Written files are read
// back by other programs (ImageMagick, ffprobe, xmllint) and by our reader.
#include <gtest/gtest.h>

#include <pthread.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "KMCommon/common/LogWriter.h"
#include "Platform/testsupport/MovieCheck.h"
#include "Platform/testsupport/TestSupport.h"
#include "SWFBase/SWFParse/SWFParse.h"
#include "Vexorin/AppHooks.h"
#include "Vexorin/CliRun_test.h"
#include "Vexorin/Commands.h"
#include "Vexorin/MovieBytes_test.h"
#include "Vexorin/MultiExport.h"
#include "Vexorin/MultiExportRun.h"
#include "Vexorin/PreferenceData.h"

using vex::test::Cli;
using vex::test::CliResult;
using vex::test::MovieBytes;
using Bytes = std::vector<uint8_t>;
namespace fs = std::filesystem;

namespace {

// Takes `a` by value, appends `b` and returns the copy, so the caller's first argument is left as
// it was and calls can nest, as the sprite body and the exported-names tag below do.
Bytes Cat(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The bytes of `s` followed by one zero byte, so "hello" gives six bytes; the edit-text and
// exported-name bodies are built from this zero-terminated form.
Bytes Str(const std::string& s)
{
    Bytes b(s.begin(), s.end());
    b.push_back(0);
    return b;
}

// Every regular file under `dir`, relative to it, sorted.
std::set<std::string> Files(const std::string& dir)
{
    std::set<std::string> out;
    // With no output folder the answer is an empty set rather than an iterator error, so cases
    // that expect nothing written (a kind absent from the movie, a cancelled run) compare against
    // an empty set.
    if (!fs::exists(dir))
        return out;
    // Paths are made relative to `dir`, so "out0/m/shape/shape 1.swf" is listed as "m/shape/shape
    // 1.swf" and can be compared directly with the expected sets.
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file())
            out.insert(fs::relative(e.path(), dir).string());
    return out;
}

std::string ReadText(const std::string& path)
{
    // Binary mode keeps every byte, including the three-byte byte-order mark the checks compare; a
    // missing file reads as an empty string, so a later compare fails instead of crashing.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool Succeeds(const std::string& command)
{
    // Runs through the shell with both outputs discarded; true only for exit status 0, so a tool
    // that is not installed also counts as failure.
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

std::string Quoted(const std::string& path)
{
    // Wraps the path in single quotes and turns each embedded quote into '\'' (close, escaped
    // quote, reopen), so "it's" becomes 'it'\''s'; output names such as "image 3" contain spaces.
    std::string q = "'";
    for (char c : path)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

MovieBytes& Shape(MovieBytes& m, uint16_t id)
{
    // Every shape gets the same fixed body after its id, so two shapes differ only in id and the
    // files "shape 1.swf" and "shape 2.swf" come from the ids alone. Returns `m` so tags chain.
    return m.Tag(2, MovieBytes::Id(id, {0x00, 0x00, 0x00, 0x00, 0x00}));
}

// A sprite of `frames` frames, each with a DoAction (stop) when `actions`.
MovieBytes& Sprite(MovieBytes& m, uint16_t id, uint16_t frames, bool actions)
{
    // The body starts with the id and the frame count. Each frame adds an optional action record
    // and then the same two closing bytes, and two more bytes end the body. With frames = 2 the
    // frame export gives "frame1.swf" and "frame2.swf".
    Bytes body = MovieBytes::Id(id, MovieBytes::Id(frames));
    for (uint16_t f = 0; f < frames; ++f) {
        if (actions)
            body = Cat(body, vex::test::TagRecord(12, {0x07, 0x00}));
        body = Cat(body, {0x40, 0x00});
    }
    return m.Tag(39, Cat(body, {0x00, 0x00}));
}

// A 2x2 ARGB lossless bitmap.
MovieBytes& Bitmap(MovieBytes& m, uint16_t id)
{
    // 2 × 2 pixels × 4 bytes = 16 bytes, all 0xFF.
    Bytes pixels(16, 0xFF);
    // compressBound gives the worst-case size for the buffer; compress writes the real length back
    // into `size`, and the resize trims the buffer to it.
    uLongf size = compressBound(pixels.size());
    Bytes packed(size);
    compress(packed.data(), &size, pixels.data(), pixels.size());
    packed.resize(size);
    return m.Tag(36, MovieBytes::Id(id, Cat({5, 2, 0, 2, 0}, packed)));
}

// 100 samples of 16-bit mono uncompressed sound at 5.5 kHz.
MovieBytes& Sound(MovieBytes& m, uint16_t id)
{
    Bytes body = MovieBytes::Id(id, {0x32, 100, 0, 0, 0});
    // 100 samples × 2 bytes = 200 zero bytes of sample data after the header.
    body.resize(body.size() + 200, 0);
    return m.Tag(14, body);
}

MovieBytes& EditText(MovieBytes& m, uint16_t id, const std::string& text)
{
    // The text goes in through Str, so it ends in a zero byte; "hello" is what the .txt checks
    // read back.
    return m.Tag(37, MovieBytes::Id(id, Cat({0x00, 0x80, 0x00, 0x00}, Str(text))));
}

// One movie with one tag of most kinds.
void KindsMovie(const std::string& path)
{
    // The ids fix the names the kind cases expect: shapes 1 and 2, image 3, sound 4, text 5,
    // sprite 6. The three ShowFrame calls give frame1 to frame3.
    MovieBytes m(10);
    m.Tag(69, {0x08, 0, 0, 0});  // file attributes: a misc tag
    Shape(m, 1);
    Shape(m, 2);
    Bitmap(m, 3);
    Sound(m, 4);
    EditText(m, 5, "hello");
    Sprite(m, 6, 2, false);
    m.Tag(18, {0x02, 0x02, 0x00, 0x00});  // a stream head without blocks
    m.ShowFrame().ShowFrame().ShowFrame();
    m.Write(path);
}

// A button with `blocks` condition action records (stop, play, ...).
MovieBytes& Button(MovieBytes& m, uint16_t id, int blocks)
{
    // Each block's first byte is 0 on the last block and 6 on the others. Even blocks take 0x07
    // and odd blocks 0x06, so blocks = 2 gives stop then play, and the export splits button 2 into
    // "action segment1" and "action segment2".
    Bytes body = MovieBytes::Id(id, {0x00, 0x03, 0x00, 0x00});
    for (int i = 0; i < blocks; ++i) {
        const bool last = i + 1 == blocks;
        body = Cat(body, {static_cast<uint8_t>(last ? 0 : 6), 0x00, 0x08, 0x00,
                          static_cast<uint8_t>(i % 2 ? 0x06 : 0x07), 0x00});
    }
    return m.Tag(34, body);
}

// ActionScript 3 block of one class `cls` in package `package` (DoABC2 body).
Bytes AbcBlock(const std::string& package, const std::string& cls)
{
    // Builds the block by hand. Strings are written as a u30 length and then their bytes, so their
    // positions in the pool are fixed by the loop below.
    Bytes a = {1, 0, 0, 0, 'b', 0, 16, 0, 46, 0, 0, 0, 0};
    // Writes `v` seven bits at a time, low bits first, setting the high bit while more follow: 300
    // gives 0xAC then 0x02, and 0 gives a single 0x00.
    auto u30 = [&](uint32_t v) {
        do {
            uint8_t b = v & 0x7F;
            v >>= 7;
            a.push_back(v ? (b | 0x80) : b);
        } while (v);
    };
    auto str = [&](const std::string& s) {
        u30(static_cast<uint32_t>(s.size()));
        a.insert(a.end(), s.begin(), s.end());
    };
    u30(5);
    // The order is empty, package, class, "Object"; later entries refer to these by position, so
    // reordering would change which name the class and its package get.
    for (const std::string& s : {std::string(), package, cls, std::string("Object")})
        str(s);
    u30(3);
    a.insert(a.end(), {0x16});
    u30(2);
    a.insert(a.end(), {0x16});
    u30(1);
    u30(0);
    u30(3);  // multinames: package::cls, Object
    a.insert(a.end(), {0x07});
    u30(1);
    u30(3);
    a.insert(a.end(), {0x07});
    u30(2);
    u30(4);
    u30(3);  // methods: iinit, cinit, script init
    for (int i = 0; i < 3; ++i)
        a.insert(a.end(), {0, 0, 0, 0});
    u30(0);  // metadata
    u30(1);  // one class
    a.insert(a.end(), {1, 2, 0x01, 0, 0, 0});
    a.insert(a.end(), {1, 0});
    a.insert(a.end(), {1, 2, 1, 1, 0x04, 1, 0});  // script: init 2, class trait
    u30(3);
    // All three method bodies are identical except that each starts with its own index `m` (0, 1,
    // 2).
    for (int m = 0; m < 3; ++m)
        a.insert(a.end(), {static_cast<uint8_t>(m), 1, 1, 0, 1, 1, 0x47, 0, 0});
    return a;
}

std::string Batch(const std::string& out, std::vector<std::string> more, CliResult* result = nullptr)
{
    // Every call gets "--out" and "--resources" before the case's own arguments, so callers pass
    // only kinds, switches and movies. The answer is stdout; `result`, when given, receives status
    // and stderr too.
    std::vector<std::string> args = {"batch", "--out", out, "--resources"};
    args.insert(args.end(), more.begin(), more.end());
    CliResult r = Cli(args);
    if (result)
        *result = r;
    return r.out;
}

bool ReadsBack(const std::string& path)
{
    // True when the parser accepts the written file's structure; the second argument is passed as
    // false.
    CSWFParse movie;
    return movie.ParseFileStructure(path.c_str(), false);
}

class BatchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Runs before each test. `dir` is a member, so it already exists here; HOME is overwritten
        // (third argument 1) with the scratch folder for the whole process.
        RegisterApplicationHooks();
        setenv("HOME", dir.path().c_str(), 1);
    }
    vex::test::ScratchDir dir;
};

}  // namespace

TEST(BatchNames, FileNameAndFolder)
{
    // Only the last extension is dropped: "a.b.swf" gives "a.b", while ".swf" stays whole. A path
    // with no "/" answers false and leaves the preset "kept" and "kept/" untouched.
    struct Case {
        const char* path;
        bool ok;
        const char* name;
        const char* folder;
    } cases[] = {
        {"/Users/u/a.b.swf", true, "a.b", "/Users/u/"},
        {"/x/.swf", true, ".swf", "/x/"},
        {"/x/movie", true, "movie", "/x/"},
        {"nopath.swf", false, "kept", "kept/"},
    };
    for (const Case& c : cases) {
        // A fresh engine for each case, with name and path preset, so the failing case can show
        // that nothing was overwritten.
        CMultiExportCenter engine;
        engine.m_fileName = "kept";
        engine.m_filePath = "kept/";
        EXPECT_EQ(engine.GetFileNameAndPath(c.path), c.ok) << c.path;
        EXPECT_EQ(engine.m_fileName, c.name) << c.path;
        EXPECT_EQ(engine.m_filePath, c.folder) << c.path;
    }
    // A movie named with dots only gets a folder of its own inside the output.
    CMultiExportCenter engine;
    engine.SetExportPath("/out");
    // Dropping ".swf" from "...swf" leaves "..", which must still give a folder under "/out/" with
    // no "/../" in it.
    engine.GetFileNameAndPath("/in/...swf");
    EXPECT_EQ(engine.MovieFolder().rfind("/out/", 0), 0u);
    EXPECT_EQ(engine.MovieFolder().find("/../"), std::string::npos) << engine.MovieFolder();
}

TEST(BatchNames, MissingFileKeepsThePreviousMovie)
{
    vex::test::ScratchDir dir;
    const std::string movie = dir.file("a.swf");
    KindsMovie(movie);
    CMultiExportCenter engine;
    // A good parse leaves this thread's parser instance in place; the failed parse of a missing
    // file must not replace it or change m_fileName.
    ASSERT_TRUE(engine.ParseTheFile(movie));
    CSWFParse* parsed = CMultiSWFParse::Instance();
    EXPECT_FALSE(engine.ParseTheFile(dir.file("missing.swf")));
    EXPECT_EQ(CMultiSWFParse::Instance(), parsed);
    EXPECT_EQ(engine.m_fileName, "a");
    // Frees this thread's parser so it does not carry into later tests run on the same thread.
    CMultiSWFParse::ReleaseInstance();
}

TEST_F(BatchTest, KindFoldersHoldWhatTheSwitchesChoose)
{
    const std::string movie = dir.file("m.swf");
    KindsMovie(movie);
    struct Case {
        std::vector<std::string> args;
        std::set<std::string> files;
    } cases[] = {
        {{"--kinds", "shape"}, {"m/shape/shape 1.swf", "m/shape/shape 2.swf"}},
        {{"--kinds", "image", "--as-swf", "image"}, {"m/image/image 3.swf"}},
        {{"--kinds", "sound", "--as-swf", "sound"}, {"m/sound/sound 4.swf"}},
        {{"--kinds", "text", "--as-swf", "text"}, {"m/text/text 5.swf"}},
        {{"--kinds", "text"}, {"m/text/text 5.txt"}},
        {{"--kinds", "sprite"}, {"m/sprite/sprite 6.swf"}},
        {{"--kinds", "sprite", "--sprite-frames"},
         {"m/sprite/sprite 6.swf", "m/sprite/sprite 6/frame1.swf", "m/sprite/sprite 6/frame2.swf"}},
        {{"--kinds", "frame"}, {"m/frame/frame1.swf", "m/frame/frame2.swf", "m/frame/frame3.swf"}},
        {{"--kinds", "misc"}, {"m/misc tags/File Attributes 0.swf"}},
        {{"--kinds", "button,video,font,morph,action"}, {}},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Each case writes to its own folder (out0, out1, …), so files left by one case cannot
        // show up in the next case's set.
        const std::string out = dir.file("out" + std::to_string(n++));
        std::vector<std::string> args = c.args;
        args.push_back(movie);
        CliResult r;
        Batch(out, args, &r);
        EXPECT_EQ(r.status, vex::app::kExitOk) << c.args[1] << r.err;
        std::set<std::string> files = Files(out);
        EXPECT_EQ(files, c.files) << c.args[1];
        for (const std::string& f : files)
            if (f.size() > 4 && f.compare(f.size() - 4, 4, ".swf") == 0) {
                const std::string path = out + "/" + f;
                EXPECT_TRUE(ReadsBack(path)) << f;
                const Bytes bytes = vex::test::ReadFile(path);
                if (!bytes.empty() && bytes[0] == 'F') {
                    EXPECT_EQ(vex::test::CheckMovieStructure(bytes), std::vector<std::string>()) << f;
                }
            }
    }
    // The text file: the byte-order mark and the text, never an HTML page.
    for (const char* html : {"", "--html"}) {
        const std::string out = dir.file(std::string("text") + html);
        std::vector<std::string> args = {"--kinds", "text", movie};
        if (*html)
            args.push_back(html);
        Batch(out, args);
        EXPECT_EQ(ReadText(out + "/m/text/text 5.txt"), "\xEF\xBB\xBFhello") << html;
    }
}

TEST_F(BatchTest, MediaFilesOpenInOtherPrograms)
{
    const std::string movie = dir.file("m.swf");
    KindsMovie(movie);
    const std::string out = dir.file("out");
    CliResult r;
    Batch(out, {"--kinds", "image,sound", movie}, &r);
    ASSERT_EQ(r.status, vex::app::kExitOk) << r.err;
    std::set<std::string> files = Files(out);
    ASSERT_EQ(files.size(), 2u);
    for (const std::string& f : files) {
        const std::string path = Quoted(out + "/" + f);
        // The image folder's file goes to ImageMagick's identify and the other file, the sound, to
        // ffprobe; exit status 0 means the program recognised the file.
        if (f.rfind("m/image/", 0) == 0)
            EXPECT_TRUE(Succeeds("identify " + path)) << f;
        else
            EXPECT_TRUE(Succeeds("ffprobe -v error " + path)) << f;
    }
}

TEST_F(BatchTest, ScriptFilesOfTimelinesButtonsAndSprites)
{
    // Two buttons (one and two blocks), sprite 3 with a stop in its frame, init actions for sprite
    // 3, a placement of sprite 3 carrying a clip event, and a frame action; each feeds one or more
    // of the names below.
    MovieBytes m(6);
    Button(m, 1, 1);
    Button(m, 2, 2);
    Sprite(m, 3, 1, true);
    m.Tag(59, MovieBytes::Id(3, {0x06, 0x00}));  // init actions of sprite 3
    // Sprite 3 placed with a clip event (play), then the frame's own stop.
    m.Tag(26, {0x82, 1, 0, 3, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 0x06, 0x00, 0, 0, 0, 0});
    m.Tag(12, {0x07, 0x00});
    m.ShowFrame();
    const std::string movie = dir.file("s.swf");
    m.Write(movie);

    // Each name is expected once with the run's extension, beside a folder of the same name
    // without it, as with "MainMovie.as" and "MainMovie/".
    const std::set<std::string> names = {
        "s/action/MainMovie",
        "s/action/MainMovie/MainMovie_frame1",
        "s/action/MainMovie/MainMovie_frame1_clip action segment 3(sprite3)",
        "s/action/MainMovie/MainMovie_frame1_action segment 2",
        "s/action/button 1",
        "s/action/button 2/button 2_action segment1",
        "s/action/button 2/button 2_action segment2",
        "s/action/sprite 3",
        "s/action/sprite 3/sprite 3_frame1",
    };
    for (const char* ext : {".as", ".html"}) {
        const std::string out = dir.file(std::string("out") + ext);
        std::vector<std::string> args = {"--kinds", "action", movie};
        if (std::string(ext) == ".html")
            args.push_back("--html");
        CliResult r;
        Batch(out, args, &r);
        ASSERT_EQ(r.status, vex::app::kExitOk) << r.err;
        std::set<std::string> expected;
        for (const std::string& n : names)
            expected.insert(n + ext);
        EXPECT_EQ(Files(out), expected) << ext;
        for (const std::string& f : Files(out)) {
            const std::string text = ReadText(out + "/" + f);
            ASSERT_EQ(text.compare(0, 3, "\xEF\xBB\xBF"), 0) << f;
            if (std::string(ext) == ".as") {
                // Nineteen characters after the three-byte mark: the header every .as listing
                // starts with.
                EXPECT_EQ(text.compare(3, 19, "// Action script..."), 0) << f;
            } else {
                // "<html>\n" is seven characters; the listing header must also be inside the page,
                // and xmllint must parse the page as HTML.
                EXPECT_EQ(text.compare(3, 7, "<html>\n"), 0) << f;
                EXPECT_NE(text.find("// Action script..."), std::string::npos) << f;
                EXPECT_TRUE(Succeeds("xmllint --html --noout " + Quoted(out + "/" + f))) << f;
            }
        }
    }
    // The frame's file: the clip event first, then the frame's header and code.
    const std::string frame = ReadText(dir.file("out.as/s/action/MainMovie/MainMovie_frame1.as"));
    // The clip event's "play" must come before the frame header and the frame's "stop" after it;
    // this holds the order in which the two sources are written.
    const size_t header = frame.find("// [Action in Frame 1]");
    ASSERT_NE(header, std::string::npos) << frame;
    EXPECT_LT(frame.find("play"), header) << frame;
    EXPECT_GT(frame.find("stop"), header) << frame;
    // P-code listings when asked, with the extension of the file kind.
    const std::string out = dir.file("pcode");
    Batch(out, {"--kinds", "action", "--code", "pcode", movie});
    // Same movie, same file name and extension, but the P-code listing of button 1 must differ
    // from the source listing.
    EXPECT_NE(ReadText(out + "/s/action/button 1.as"), ReadText(dir.file("out.as/s/action/button 1.as")));
}

TEST_F(BatchTest, ClassesLandInTheirPackageFolders)
{
    struct Case {
        std::string package, cls, file;
    } cases[] = {
        {"com.example", "Main", "a/action/com/example/Main.as"},
        {"", "Main", "a/action/Main.as"},
    };
    // A package becomes nested folders ("com/example"); an empty package puts the class directly
    // in "action". Exactly one file is expected per run, and each case has its own output folder.
    for (const Case& c : cases) {
        MovieBytes m(10);
        m.Tag(69, {0x08, 0, 0, 0}).Tag(82, AbcBlock(c.package, c.cls)).ShowFrame();
        const std::string movie = dir.file("a.swf");
        m.Write(movie);
        const std::string out = dir.file("out" + c.package);
        CliResult r;
        Batch(out, {"--kinds", "action", movie}, &r);
        EXPECT_EQ(r.status, vex::app::kExitOk) << r.err;
        EXPECT_EQ(Files(out), std::set<std::string>{c.file}) << c.package;
        const std::string text = ReadText(out + "/" + c.file);
        EXPECT_EQ(text.compare(0, 3, "\xEF\xBB\xBF"), 0);
        EXPECT_NE(text.find("class Main"), std::string::npos) << text;
    }
}

TEST_F(BatchTest, HostileNamesWriteNothingOutsideTheOutputFolder)
{
    // The cases climb out with ".."; hide a "/" after a zero byte (the length-7 constructor keeps
    // the NUL) together with an absolute exported name; and use 300-character parts, longer than a
    // 255-byte file name.
    const std::string longName(300, 'x');
    struct Case {
        std::string package, cls, exported;
    } cases[] = {
        {"..", "..", "../../../escaped"},
        {"a./../..", std::string("x\0/../y", 7), "/tmp/escaped"},
        {longName + ".b", longName, longName + "/" + longName},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string root = dir.file("case" + std::to_string(n++) + "/");
        mkdir(root.c_str(), 0777);
        MovieBytes m(10);
        m.Tag(69, {0x08, 0, 0, 0});
        Shape(m, 1);
        Sprite(m, 2, 2, true);
        Button(m, 3, 2);
        // Three id-and-name pairs follow the leading two bytes: the shape gets the name, the
        // sprite the name + "s", the button the name + "b".
        m.Tag(56, Cat({3, 0}, Cat(MovieBytes::Id(1, Str(c.exported)),
                                  Cat(MovieBytes::Id(2, Str(c.exported + "s")),
                                      MovieBytes::Id(3, Str(c.exported + "b"))))));
        m.Tag(82, AbcBlock(c.package, c.cls)).ShowFrame();
        const std::string movie = root + "in.swf";
        m.Write(movie);
        for (const char* html : {"", "--html"}) {
            std::vector<std::string> args = {"--kinds", "all", "--sprite-frames", movie};
            if (*html)
                args.push_back(html);
            CliResult r;
            // Both runs write into the same "out"; a run may fail, but it must never be rejected
            // as a usage error.
            Batch(root + "out", args, &r);
            EXPECT_NE(r.status, vex::app::kExitUsage) << r.err;
        }
        // Only the movie and the output folder are there; every file inside.
        std::set<std::string> top;
        // Anything written beside "in.swf" and "out" would have escaped the output folder.
        for (const auto& e : fs::directory_iterator(root))
            top.insert(e.path().filename().string());
        EXPECT_EQ(top, (std::set<std::string>{"in.swf", "out"}));
        const std::string real = fs::canonical(root + "out").string() + "/";
        for (const auto& e : fs::recursive_directory_iterator(root + "out")) {
            EXPECT_FALSE(e.is_symlink()) << e.path();
            // Canonical paths resolve "..", so each entry must still start with the canonical
            // output folder plus "/".
            EXPECT_EQ(fs::canonical(e.path()).string().rfind(real, 0), 0u) << e.path();
            EXPECT_LE(e.path().filename().string().size(), 255u);
        }
        // More than three files ensures output was produced, so the checks above cannot pass
        // merely because nothing was written.
        EXPECT_GT(Files(root + "out").size(), 3u);
    }
    // The absolute exported name "/tmp/escaped" must not have become a real file.
    EXPECT_FALSE(fs::exists("/tmp/escaped.swf"));
}

TEST_F(BatchTest, SummaryCountsConvertedAndFailedMovies)
{
    const std::string a = dir.file("a.swf"), b = dir.file("b.swf"), c = dir.file("c.swf");
    KindsMovie(a);
    // `b` is plain text, so it fails to parse while `a` and `c` convert.
    std::ofstream(b) << "not a movie";
    KindsMovie(c);
    // The FLA version choice is held at 0 for the run only.
    PreferenceData& prefs = PreferenceData::sharedPreferenceData();
    // The preference is set to 2 before the run and must still read 2 afterwards.
    prefs.SetPreferenceItem(PreferenceValue(std::string("2")), "HowToSelFlaVersion");
    CliResult r;
    Batch(dir.file("out"), {"--kinds", "shape", "--log", a, b, c}, &r);
    EXPECT_EQ(prefs.GetPreferenceInteger("HowToSelFlaVersion"), 2);
    const std::string log = ReadText(CLogWriter::Instance()->GetLogFilePath());
    EXPECT_NE(log.find(" : " + b + " could not be read\n"), std::string::npos) << log;
    EXPECT_NE(log.find(" : Export Resources : " + c + "\n"), std::string::npos) << log;
    // One failed movie makes the whole run exit with the failed status, while stdout lists only
    // the converted movies and the summary, and stderr has a single line naming `b`.
    EXPECT_EQ(r.status, vex::app::kExitFailed);
    EXPECT_EQ(r.out, "Export Resources : " + a + "\nExport Resources : " + c +
                         "\n2 converted, 0 interrupted, 1 failed.\n");
    EXPECT_NE(r.err.find(b), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;

    // The output folder with and without its final "/", relative or not.
    Batch(dir.file("o1"), {"--kinds", "shape", a, c});
    // The trailing "/" and the relative "o3" (run from inside the scratch folder, then restored)
    // must write the same files as "o1".
    Batch(dir.file("o2/"), {"--kinds", "shape", a, c});
    const fs::path before = fs::current_path();
    fs::current_path(dir.path());
    Batch("o3", {"--kinds", "shape", a, c});
    fs::current_path(before);
    EXPECT_EQ(Files(dir.file("o1")), Files(dir.file("o2")));
    EXPECT_EQ(Files(dir.file("o1")), Files(dir.file("o3")));
    // Two movies × two shapes = 4 files.
    EXPECT_EQ(Files(dir.file("o1")).size(), 4u);
}

TEST_F(BatchTest, UsageErrors)
{
    const std::string movie = dir.file("m.swf");
    KindsMovie(movie);
    // Rejected in turn: no --out, no --resources, no movie, an unknown kind, a kind --as-swf does
    // not take, an unknown code form, and a folder holding no movie. None may create the output
    // folder.
    const std::vector<std::vector<std::string>> cases = {
        {"batch", "--resources", movie},
        {"batch", "--out", dir.file("o"), movie},
        {"batch", "--out", dir.file("o"), "--resources"},
        {"batch", "--out", dir.file("o"), "--resources", "--kinds", "shape,spline", movie},
        {"batch", "--out", dir.file("o"), "--resources", "--as-swf", "font", movie},
        {"batch", "--out", dir.file("o"), "--resources", "--code", "asm", movie},
        {"batch", "--out", dir.file("o"), "--resources", dir.file("empty-folder")},
    };
    mkdir(dir.file("empty-folder").c_str(), 0777);
    for (const auto& args : cases)
        EXPECT_EQ(Cli(args).status, vex::app::kExitUsage) << args.back();
    EXPECT_FALSE(fs::exists(dir.file("o")));
}

TEST_F(BatchTest, CancelDuringTheFirstMovieStopsAfterIt)
{
    MultiExportInputs inputs;
    for (const char* name : {"a.swf", "b.swf", "c.swf"}) {
        KindsMovie(dir.file(name));
        inputs.movies.push_back(dir.file(name));
    }
    inputs.outputFolder = dir.file("out");
    CMultiExportRun* self = nullptr;
    // Captures `self` by reference: it is set only after construction but before Start, so the
    // worker finds it set when it reaches the first resource step and cancels there.
    inputs.onResourceStep = [&self](const std::string&) { self->Cancel(); };
    CMultiExportRun run(inputs);
    self = &run;
    ASSERT_EQ(run.Start(), 0);
    std::vector<MultiExportUpdate::Kind> kinds;
    MultiExportUpdate update;
    do {
        // Waits up to five minutes for each update; a timeout fails the test instead of hanging
        // it.
        ASSERT_TRUE(run.TakeUpdate(update, std::chrono::minutes(5)));
        kinds.push_back(update.kind);
    } while (update.kind != MultiExportUpdate::kFinished);
    run.Join();
    using U = MultiExportUpdate;
    // Modal (begin), tips, progress, modal (end), finished: one movie was begun before the cancel
    // took effect.
    EXPECT_EQ(kinds, (std::vector<U::Kind>{U::kModal, U::kTips, U::kProgress, U::kModal, U::kFinished}));
    // The cancel came before its first resource: none was written.
    EXPECT_EQ(update.text, "0 converted, 1 interrupted, 0 failed. 2 not converted: the run was cancelled.");
    EXPECT_TRUE(Files(dir.file("out")).empty());
    EXPECT_TRUE(run.Summary().cancelled);
    EXPECT_FALSE(run.Exporting());
    EXPECT_FALSE(run.Canceling());
    // The first movie's folder is made before its resource step, so "out/a" exists but holds no
    // files, and "out/b" was never begun.
    EXPECT_TRUE(fs::exists(dir.file("out/a")));
    EXPECT_FALSE(fs::exists(dir.file("out/b")));
}

// Movies of one name from different folders each get a folder of their own,
// named in their step lines; a folder there before the run is written into.
TEST_F(BatchTest, SameNamedMoviesGetFoldersOfTheirOwn)
{
    std::vector<std::string> movies;
    for (const char* sub : {"a", "b", "c"}) {
        fs::create_directories(dir.file(sub));
        movies.push_back(dir.file(std::string(sub) + "/test.swf"));
        KindsMovie(movies.back());
    }
    // "out/test" exists before the run; the first movie writes into it and the later ones get
    // "test 2" and "test 3".
    fs::create_directories(dir.file("out/test"));
    CliResult r;
    std::vector<std::string> args = {"--kinds", "shape"};
    args.insert(args.end(), movies.begin(), movies.end());
    Batch(dir.file("out"), args, &r);
    EXPECT_EQ(r.status, vex::app::kExitOk) << r.err;
    EXPECT_EQ(r.out, "Export Resources : " + movies[0] + "\nExport Resources : " + movies[1] +
                         " (into the folder \"test 2\")\nExport Resources : " + movies[2] +
                         " (into the folder \"test 3\")\n3 converted, 0 interrupted, 0 failed.\n");
    const std::set<std::string> shapes = {"shape/shape 1.swf", "shape/shape 2.swf"};
    for (const char* folder : {"out/test", "out/test 2", "out/test 3"})
        EXPECT_EQ(Files(dir.file(folder)), shapes) << folder;
}

// A sound no file can be made of (Nellymoser): export and batch both say
// so and exit 1.
TEST_F(BatchTest, UnwritableResourceFailsExportAndBatchAlike)
{
    const std::string movie = dir.file("n.swf");
    MovieBytes m(10);
    // The same layout as Sound but with a different format byte and 64 bytes of 0x11, a sound for
    // which no file can be written.
    Bytes sound = MovieBytes::Id(4, {0x62, 100, 0, 0, 0});
    sound.resize(sound.size() + 64, 0x11);
    m.Tag(14, sound).ShowFrame().Write(movie);
    const std::vector<std::vector<std::string>> runs = {
        {"export", movie, "--out", dir.file("e")},
        {"batch", "--out", dir.file("b"), "--resources", "--kinds", "sound", movie},
    };
    for (const auto& args : runs) {
        CliResult r = Cli(args);
        EXPECT_EQ(r.status, vex::app::kExitFailed) << args[0] << ": " << r.err;
        EXPECT_NE(r.err.find("could not be written"), std::string::npos) << args[0] << ": " << r.err;
    }
}

// SIGINT to the program converting many small movies: it stops after the
// movie in hand, counts the rest as not converted, leaves no half-written
// file and exits 1.
TEST_F(BatchTest, InterruptStopsTheRunBetweenMovies)
{
    constexpr int kMovies = 300;
    fs::create_directories(dir.file("in"));
    KindsMovie(dir.file("in/0.swf"));
    for (int i = 1; i < kMovies; ++i)
        fs::copy_file(dir.file("in/0.swf"), dir.file("in/" + std::to_string(i) + ".swf"));
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    const std::string out = dir.file("out");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        dup2(pipeEnds[1], 1);
        close(pipeEnds[0]);
        // The child's stdout is the pipe. If execl returns, _exit(127) ends the child without
        // running the rest of the test in it.
        execl(VEXORIN_PROGRAM, VEXORIN_PROGRAM, "batch", "--out", out.c_str(), "--resources", "--kinds", "shape",
              dir.file("in").c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    // The parent closes its own write end so that read returns 0 once the child exits; otherwise
    // the loop would block forever.
    close(pipeEnds[1]);
    std::string text;
    char buf[4096];
    bool sent = false;
    for (ssize_t n; (n = read(pipeEnds[0], buf, sizeof buf)) > 0;) {
        text.append(buf, static_cast<size_t>(n));
        // Once the second movie is under way.
        if (!sent && std::count(text.begin(), text.end(), '\n') >= 2) {
            kill(child, SIGINT);
            sent = true;
        }
    }
    close(pipeEnds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(sent) << text;
    ASSERT_TRUE(WIFEXITED(status)) << text;
    EXPECT_EQ(WEXITSTATUS(status), 1) << text;
    // Every newline except the summary's is a step line, so `steps` counts the movies begun.
    const size_t steps = static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) - 1;
    EXPECT_LT(steps, kMovies / 2u) << text;
    EXPECT_NE(text.find(" not converted: the run was cancelled."), std::string::npos) << text;
    // No temporary ".vextmp" file may remain anywhere under the output after the interrupt.
    for (const auto& e : fs::recursive_directory_iterator(out))
        EXPECT_EQ(e.path().filename().string().find(".vextmp"), std::string::npos) << e.path();
    // At most one top-level entry per movie begun.
    EXPECT_LE(static_cast<size_t>(std::distance(fs::directory_iterator(out), fs::directory_iterator())), steps);
}

TEST(BatchFiles, FolderWalkAndAddingRules)
{
    vex::test::ScratchDir dir;
    const std::string top = dir.file("in");
    for (const char* d : {"in", "in/sub", "in/x.app", "in/y.rtfd", "other"})
        mkdir(dir.file(d).c_str(), 0777);
    for (const char* f : {"in/a.swf", "in/B.SWF", "in/c.txt", "in/sub/d.swf", "in/x.app/e.swf",
                          "in/y.rtfd/f.swf", "other/g.swf"})
        std::ofstream(dir.file(f)) << "x";
    // "loop" links back to "in" and "linked" links to a folder; neither may be entered, so
    // "other/g.swf" is never reached. "l.swf" links to a file and is taken.
    ASSERT_EQ(symlink("..", dir.file("in/sub/loop").c_str()), 0);
    ASSERT_EQ(symlink(dir.file("other").c_str(), dir.file("in/linked").c_str()), 0);
    ASSERT_EQ(symlink(dir.file("in/a.swf").c_str(), dir.file("in/l.swf").c_str()), 0);

    std::vector<std::string> rows;
    AddMovieFiles(rows, top, false);
    // "B.SWF" is skipped because its extension is not exactly "swf", "c.txt" is skipped, and the
    // files inside "x.app" and "y.rtfd" are not reached.
    EXPECT_EQ(rows, (std::vector<std::string>{top + "/a.swf", top + "/l.swf", top + "/sub/d.swf"}));
    AddMovieFiles(rows, top + "/a.swf", false);  // listed already
    AddMovieFiles(rows, top + "/B.SWF", false);  // not "swf"
    EXPECT_EQ(rows.size(), 3u);
    // With `anyFile` the name "B.SWF" is accepted and goes to the end of the list.
    AddMovieFiles(rows, top + "/B.SWF", true);   // named by the user
    EXPECT_EQ(rows.back(), top + "/B.SWF");
}

TEST(BatchFiles, WorkerStackIsLarge)
{
    pthread_t thread;
    size_t seen = 0;
    // A lambda without captures converts to the function pointer the call takes; it reads its own
    // thread's stack size into `arg`.
    auto entry = [](void* arg) -> void* {
        pthread_attr_t attr;
        if (pthread_getattr_np(pthread_self(), &attr) == 0) {
            pthread_attr_getstacksize(&attr, static_cast<size_t*>(arg));
            pthread_attr_destroy(&attr);
        }
        return nullptr;
    };
    ASSERT_EQ(CreateThreadWithLargeStack(entry, &seen, &thread), 0);
    pthread_join(thread, nullptr);
    // 8 << 20 = 8388608 bytes, 8 MiB.
    EXPECT_GE(seen, size_t{8} << 20);
}

// The batch's parser, Flex parser and Flex exporter are one per thread: a
// worker never shares the caller's.
TEST(BatchSingletons, OnePerThread)
{
    void* mine[3] = {CMultiSWFParse::Instance(), CMultiFlexParse::Instance(), CMultiFlexExport::Instance()};
    // Repeated calls on one thread return the same instances.
    EXPECT_EQ(mine[0], CMultiSWFParse::Instance());
    EXPECT_EQ(mine[1], CMultiFlexParse::Instance());
    EXPECT_EQ(mine[2], CMultiFlexExport::Instance());
    void* other[3] = {};
    // The thread releases its instances before ending; they must differ from this thread's, which
    // are released at the end of the test.
    std::thread([&] {
        other[0] = CMultiSWFParse::Instance();
        other[1] = CMultiFlexParse::Instance();
        other[2] = CMultiFlexExport::Instance();
        CMultiSWFParse::ReleaseInstance();
        CMultiFlexParse::ReleaseInstance();
        CMultiFlexExport::ReleaseInstance();
    }).join();
    for (int i = 0; i < 3; ++i)
        EXPECT_NE(mine[i], other[i]) << i;
    CMultiSWFParse::ReleaseInstance();
    CMultiFlexParse::ReleaseInstance();
    CMultiFlexExport::ReleaseInstance();
}
