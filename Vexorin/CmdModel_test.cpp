// vexorin model: small hand-made movies whose imported timelines are known,
// and hostile ones that must be refused or survive.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "KMCommon/common/CodePage.h"
#include "Platform/testsupport/TestSupport.h"
#include "SWFBase/SWFParse/SWFBitmapTestTools_test.h"
#include "SWFBase/SWFParse/SWFParse.h"
#include "SWFBase/SWFParse/SWFTag.h"
#include "VAVIza/CSWFLib/kroDataKeeper.h"
#include "VAVIza/CSWFLib/kroMP3Utils.h"
#include "VAVIza/CSWFLib/kroLibrary.h"
#include "VAVIza/CSWFLib/kroMovieClip.h"
#include "VAVIza/CSWFLib/kroSWFImporter.h"
#include "VAVIza/CSWFLib/kroVideo.h"
#include "Vexorin/CliRun_test.h"
#include "Vexorin/ModelWalk_test.h"
#include "Vexorin/MovieBytes_test.h"

namespace vex::test {
namespace {

using B = std::vector<uint8_t>;

// Packs values into bytes from the most significant bit down, as a SWF bit field; the last byte
// may be left partly filled and its unused low bits stay zero.
class Bits {
public:
    // Writes the low n bits of v, highest first; bits of v above n are ignored, and n of 0 writes
    // nothing.
    void Put(uint32_t v, int n)
    {
        for (int i = n - 1; i >= 0; --i) {
            // A fresh zero byte is appended only when the previous one is full, so a call that
            // starts mid-byte keeps filling the same byte.
            if (m_used == 0) m_out.push_back(0);
            // 0x80 >> m_used picks the next free bit from the top. For example, after Put(0, 1)
            // and Put(0, 1), Put(16, 5) sets bit 0x20, giving 0x20 after three calls.
            if ((v >> i) & 1) m_out.back() |= static_cast<uint8_t>(0x80 >> m_used);
            // Counts bits used in the current byte modulo 8; wrapping to 0 makes the next bit
            // start a new byte.
            m_used = (m_used + 1) & 7;
        }
    }
    // Returns a copy, so the writer can go on adding bits afterwards.
    B Take() { return m_out; }

private:
    B m_out;
    // Bits already taken in m_out.back(), 0 to 7; 0 means the next bit needs a new byte.
    int m_used = 0;
};

// MATRIX with a translation only (16-bit fields).
B Translate(int x, int y)
{
    // Two clear flag bits, a 5-bit width of 16, then x and y in 16 bits each: 39 bits, padded to 5
    // bytes. Coordinates are masked to their low 16 bits, so -1 is written as 0xFFFF.
    Bits b;
    b.Put(0, 1);
    b.Put(0, 1);
    b.Put(16, 5);
    b.Put(static_cast<uint32_t>(x) & 0xFFFF, 16);
    b.Put(static_cast<uint32_t>(y) & 0xFFFF, 16);
    return b.Take();
}

// The fields of one placement, gathered so that PlaceObject2 can test each one for its flag.
struct Place {
    uint16_t depth = 1;
    int id = -1;  // -1: a move of what is there
    // No value leaves both the matrix flag and the matrix out of the record.
    std::optional<std::pair<int, int>> at;
    std::string name;
    // 0 writes no clip depth; any other value makes the placement a mask over the depths up to it.
    uint16_t clipDepth = 0;
};

// Builds the body of a placement record: a flag byte, then only the fields whose flags are set, in
// the flag bits' order.
B PlaceObject2(uint16_t depth, int id, std::optional<std::pair<int, int>> at = {}, std::string name = {},
               uint16_t clipDepth = 0)
{
    const Place p{depth, id, at, std::move(name), clipDepth};
    uint8_t flags = 0;
    // Exactly one of 0x01 and 0x02 is set: a negative id marks a move of what is at the depth, and
    // any id from 0 up is written as a character reference.
    if (p.id < 0) flags |= 0x01;
    if (p.id >= 0) flags |= 0x02;
    if (p.at) flags |= 0x04;
    if (!p.name.empty()) flags |= 0x20;
    if (p.clipDepth) flags |= 0x40;
    // The flags come first, so every flag must be settled before the body grows.
    B body{flags};
    PutU16(body, p.depth);
    // Ids above 0xFFFF are cut to 16 bits by the cast; the hostile test passes 0xFFFF itself.
    if (p.id >= 0) PutU16(body, static_cast<uint16_t>(p.id));
    if (p.at) {
        B m = Translate(p.at->first, p.at->second);
        body.insert(body.end(), m.begin(), m.end());
    }
    if (!p.name.empty()) {
        // The name goes in as raw bytes with a NUL end, so a name with an embedded NUL would end
        // early.
        body.insert(body.end(), p.name.begin(), p.name.end());
        body.push_back(0);
    }
    if (p.clipDepth) PutU16(body, p.clipDepth);
    return body;
}

// An empty shape: no styles, no records.
B Shape(uint16_t id) { return MovieBytes::Id(id, {0x00, 0x00, 0x00, 0x00, 0x00}); }
// A 16-bit value written through PutU16, as a tag body of its own.
B Word(uint16_t v)
{
    B b;
    PutU16(b, v);
    return b;
}
// The string's bytes with a terminating NUL; an empty string gives the single byte 0.
B Text(const std::string& s)
{
    B b(s.begin(), s.end());
    b.push_back(0);
    return b;
}

// A sprite of the given control tags (ShowFrame tags included by the caller).
B Sprite(uint16_t id, uint16_t frames, const B& tags)
{
    // The sprite's id, then its frame count, then its control tags as given.
    B body = MovieBytes::Id(id);
    PutU16(body, frames);
    body.insert(body.end(), tags.begin(), tags.end());
    // An empty tag of code 0 closes the sprite's tag list; callers must not add one themselves.
    AppendTag(body, 0, {});
    return body;
}

// One 16-bit mono 5.5 kHz uncompressed sound format byte.
constexpr uint8_t kPcmFormat = 0x32;

// Runs the model command on the movie, written to a scratch file, with any extra arguments after
// the path. It returns standard output; with no status pointer it also expects exit status 0, and
// with one it stores the status unchecked.
std::string Model(const MovieBytes& movie, std::vector<std::string> extra = {}, int* status = nullptr)
{
    ScratchDir dir;
    const std::string path = dir.file("movie.swf");
    movie.Write(path);
    std::vector<std::string> args{"model", path};
    args.insert(args.end(), extra.begin(), extra.end());
    CliResult r = Cli(args);
    if (status) *status = r.status;
    else EXPECT_EQ(r.status, 0) << r.err;
    return r.out;
}

// The lines of the dump from `from` on, `count` of them.
std::string Lines(const std::string& dump, const std::string& from, int count)
{
    // The dump text from the first match of `from` on, up to and including its count-th newline,
    // or to the end if there are fewer lines.
    size_t at = dump.find(from);
    // A marker in place of an empty string, so a failed comparison shows which line was missing.
    if (at == std::string::npos) return "(no " + from + ")";
    size_t end = at;
    // Each pass moves to the next newline after end. For count 3, end stops at the third newline,
    // so three whole lines are returned.
    for (int i = 0; i < count && end != std::string::npos; ++i) end = dump.find('\n', end + 1);
    return dump.substr(at, end == std::string::npos ? std::string::npos : end - at + 1);
}

struct TimelineCase {
    const char* what;
    std::function<MovieBytes()> build;
    // Compared as a prefix of the dump from the MainMovie timeline on, so later timelines may
    // follow.
    const char* expected;  // the MainMovie timeline
};

// Lets googletest print a case by its description rather than by its bytes.
void PrintTo(const TimelineCase& c, std::ostream* os) { *os << c.what; }

class ModelTimeline : public ::testing::TestWithParam<TimelineCase> {};

TEST_P(ModelTimeline, LayersAndSpans)
{
    const std::string dump = Model(GetParam().build());
    // A missing MainMovie heading gives npos; taking the smaller of it and the size turns that
    // into an empty string, so the comparison fails instead of substr throwing.
    const std::string main = dump.substr(std::min(dump.find("  timeline \"MainMovie\""), dump.size()));
    const std::string expected = GetParam().expected;
    EXPECT_EQ(main.substr(0, expected.size()), expected) << dump;
}

// One empty shape placed once at the origin and left for ten frames, which gives a single static
// span 0+10.
MovieBytes StillShape()
{
    MovieBytes m;
    m.Tag(2, Shape(1)).Tag(26, PlaceObject2(1, 1, std::pair{0, 0}));
    for (int f = 0; f < 10; ++f) m.ShowFrame();
    return m;
}

// Places shape 1 at the origin in frame 0, then moves it 100 units right in each frame
// 1..movingFrames. Moving(4, 10) moves through frames 1 to 4 and is still from frame 4 on, so the
// case expects span 0+4 tween and then span 4+6 static.
MovieBytes Moving(int movingFrames, int frames)
{
    MovieBytes m;
    m.Tag(2, Shape(1)).Tag(26, PlaceObject2(1, 1, std::pair{0, 0})).ShowFrame();
    for (int f = 1; f < frames; ++f) {
        // Id -1 makes this a move of the character already at depth 1, not a new placement.
        if (f <= movingFrames) m.Tag(26, PlaceObject2(1, -1, std::pair{100 * f, 0}));
        m.ShowFrame();
    }
    return m;
}

// Placed for frames 0-2, gone for frames 3-5, placed again for frames 6-7: eight frames and three
// spans.
MovieBytes RemovedAndBack()
{
    MovieBytes m;
    m.Tag(2, Shape(1)).Tag(26, PlaceObject2(1, 1)).ShowFrame().ShowFrame().ShowFrame();
    // Removes depth 1, given as a 16-bit word.
    m.Tag(28, Word(1)).ShowFrame().ShowFrame().ShowFrame();
    m.Tag(26, PlaceObject2(1, 1)).ShowFrame().ShowFrame();
    return m;
}

MovieBytes Masked()
{
    MovieBytes m;
    m.Tag(2, Shape(1));
    // Depth 2 has clip depth 4, so it masks depths 3 and 4; the expected dump lists the mask
    // layer, then depth 4, then depth 3.
    m.Tag(26, PlaceObject2(2, 1, {}, "", 4)).Tag(26, PlaceObject2(3, 1)).Tag(26, PlaceObject2(4, 1));
    m.ShowFrame().ShowFrame();
    return m;
}

// A bitmap character, id 3, placed straight onto the main timeline at depth 1.
MovieBytes ImagePlaced()
{
    MovieBytes m;
    m.Tag(21, MovieBytes::Id(3, {0xFF, 0xD8, 0xFF, 0xD9})).Tag(26, PlaceObject2(1, 3)).ShowFrame();
    return m;
}

MovieBytes TwoLabels()
{
    MovieBytes m;
    m.Tag(2, Shape(1)).Tag(26, PlaceObject2(1, 1)).ShowFrame().ShowFrame().ShowFrame();
    // Both labels fall in frame 3, and each gets its own label layer in the expected dump.
    m.Tag(43, Text("a")).Tag(43, Text("b")).ShowFrame().ShowFrame();
    return m;
}

MovieBytes FrameActions()
{
    MovieBytes m;
    m.ShowFrame().ShowFrame();
    // Two action tags in frame 2, then one more in frame 5; the expected spans count the actions
    // per frame and run to the next frame that has any.
    m.Tag(12, {0x07, 0x00}).Tag(12, {0x06, 0x00}).ShowFrame().ShowFrame().ShowFrame();
    m.Tag(12, {0x07, 0x00}).ShowFrame();
    return m;
}

MovieBytes StreamRuns()
{
    // Blocks in frames 0, 1, 2 and 5, 6.
    MovieBytes m;
    // The stream head, which must come before the blocks so the blocks have a format to belong to.
    m.Tag(18, {0x00, kPcmFormat, 10, 0});
    const B block(20, 0x11);
    for (int f = 0; f < 7; ++f) {
        // Frames 3 and 4 get no block. As the expected dump shows, the gap is counted into the
        // first run, which becomes 0+5.
        if (f != 3 && f != 4) m.Tag(19, block);
        m.ShowFrame();
    }
    return m;
}

// A sound of id 5 started in frame 0; the format byte lets the same movie test other encodings.
MovieBytes EventSound(uint8_t format = kPcmFormat)
{
    MovieBytes m;
    B sound{0x05, 0x00, format};
    // Ten samples at the 16-bit mono format need 10 × 2 = 20 bytes, which is the amount of data
    // appended next.
    PutU32(sound, 10);
    sound.insert(sound.end(), 20, 0x22);
    // The start tag names sound id 5, the same id the sound was defined under.
    m.Tag(14, sound).Tag(15, {0x05, 0x00, 0x00}).ShowFrame();
    return m;
}

// Each case gives the movie and the MainMovie timeline the dump must begin with. Spans are written
// as first frame + frame count.
const TimelineCase kTimelines[] = {
    {"still", StillShape,
     "  timeline \"MainMovie\" 10 frames\n    layer \"Layer 1\"\n      span 0+10 static\n        key 1\n"},
    {"moving", [] { return Moving(9, 10); },
     "  timeline \"MainMovie\" 10 frames\n    layer \"Layer 1\"\n      span 0+10 tween\n        key 1 instances=10\n"},
    {"moving then still", [] { return Moving(4, 10); },
     "  timeline \"MainMovie\" 10 frames\n    layer \"Layer 1\"\n      span 0+4 tween\n        key 1 instances=4\n"
     "      span 4+6 static\n        key 1\n"},
    {"removed and placed again", RemovedAndBack,
     "  timeline \"MainMovie\" 8 frames\n    layer \"Layer 1\"\n      span 0+3 static\n        key 1\n"
     "      span 3+3 empty\n      span 6+2 static\n        key 1\n"},
    {"mask", Masked,
     "  timeline \"MainMovie\" 2 frames\n    layer \"Mask Layer 2\" mask\n      span 0+2 static\n        key 1 clip=4\n"
     "    layer \"Masked Layer 4 - 2\" masked\n      span 0+2 static\n        key 1\n"
     "    layer \"Masked Layer 3 - 2\" masked\n      span 0+2 static\n        key 1\n"},
    // A bitmap placed on a timeline is an instance of its own.
    {"image placed", ImagePlaced,
     "  timeline \"MainMovie\" 1 frames\n    layer \"Layer 1\"\n      span 0+1 static\n        key 3\n"},
    {"two labels in a frame", TwoLabels,
     "  timeline \"MainMovie\" 5 frames\n    layer \"Label Layer\"\n      span 0+3 empty\n      span 3+1 empty label=\"a\"\n"
     "    layer \"Label Layer\"\n      span 0+3 empty\n      span 3+1 empty label=\"b\"\n"
     "    layer \"Layer 1\"\n      span 0+5 static\n"},
    {"frame actions", FrameActions,
     "  timeline \"MainMovie\" 6 frames\n    layer \"Action Layer\"\n      span 0+2 empty\n"
     "      span 2+3 empty actions=2\n      span 5+1 empty actions=1\n"},
    {"stream sound runs", StreamRuns,
     "  timeline \"MainMovie\" 7 frames\n    layer \"Stream Sound Layer\"\n"
     "      span 0+5 empty stream-sound=\"streamsound 0\"\n      span 5+2 empty stream-sound=\"streamsound 0\"\n"},
    {"event sound", [] { return EventSound(); },
     "  timeline \"MainMovie\" 1 frames\n    layer \"Event Sound Layer\"\n      span 0+1 empty event-sound=\"sound 5\"\n"},
    // G.711 sounds are decoded to samples the model keeps.
    {"A-law event sound", [] { return EventSound(0x72); },
     "  timeline \"MainMovie\" 1 frames\n    layer \"Event Sound Layer\"\n      span 0+1 empty event-sound=\"sound 5\"\n"},
    {"mu-law event sound", [] { return EventSound(0x82); },
     "  timeline \"MainMovie\" 1 frames\n    layer \"Event Sound Layer\"\n      span 0+1 empty event-sound=\"sound 5\"\n"},
};

// googletest accepts only letters, digits and underscores in test names, so each other character
// becomes '_'; "moving then still" becomes moving_then_still.
INSTANTIATE_TEST_SUITE_P(Cases, ModelTimeline, ::testing::ValuesIn(kTimelines),
                         [](const auto& info) {
                             std::string n;
                             for (const char* p = info.param.what; *p; ++p) n += isalnum(*p) ? *p : '_';
                             return n;
                         });

// A shape placed at the given positions, one frame each.
MovieBytes Path(const std::vector<std::pair<int, int>>& points)
{
    // One frame per point: the first point places shape 1 at depth 1, and every later point moves
    // it.
    MovieBytes m;
    m.Tag(2, Shape(1));
    for (size_t i = 0; i < points.size(); ++i) m.Tag(26, PlaceObject2(1, i ? -1 : 1, points[i])).ShowFrame();
    return m;
}

TEST(Model, TweensFoundWhereTheMotionChanges)
{
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> points;
        const char* expected;
    };
    // line moves 100 units a frame; stop moves 200 a frame, halts at 600 for frames 3-5, then
    // moves on; arc has 12 points 10 degrees apart on a radius of 4000.
    std::vector<std::pair<int, int>> line, stop, arc;
    for (int i = 0; i < 10; ++i) line.push_back({100 * i, 0});
    for (int x : {0, 200, 400, 600, 600, 600, 800, 1000, 1200}) stop.push_back({x, 0});
    for (int i = 0; i < 12; ++i) {
        // The angle in radians for i × 10 degrees.
        const double a = i * 10 * 3.14159265358979 / 180;
        arc.push_back({static_cast<int>(4000 * std::cos(a)), static_cast<int>(4000 * std::sin(a))});
    }
    const Case cases[] = {
        {"straight at constant speed", line,
         "    layer \"Layer 1\"\n      span 0+9 tween\n        key 1 instances=9\n"
         "      span 9+1 static\n        key 1 instances=1\n"},
        {"stops for two frames", stop,
         "    layer \"Layer 1\"\n      span 0+3 tween\n        key 1 instances=3\n"
         "      span 3+2 tween\n        key 1 instances=2\n      span 5+3 tween\n        key 1 instances=3\n"
         "      span 8+1 static\n        key 1 instances=1\n"},
        {"along an arc", arc,
         "    layer \"Layer 1\" guides=1\n      span 0+11 tween\n        key 1 instances=11\n"
         "      span 11+1 static\n        key 1 instances=1\n"},
    };
    // Each path is run twice, once with --tweens and once without it, to compare detection with
    // none.
    for (const Case& c : cases) {
        const std::string dump = Model(Path(c.points), {"--tweens"});
        EXPECT_NE(dump.find(c.expected), std::string::npos) << c.what << '\n' << dump;
        // Without detection the placement stays one moving span.
        const std::string plain = Model(Path(c.points));
        // The single span covers every frame of the path, for example 0+9 for the nine stop
        // points.
        EXPECT_NE(plain.find("      span 0+" + std::to_string(c.points.size()) + " tween\n"), std::string::npos)
            << c.what << '\n' << plain;
    }
}

// The sprite places shape 1 for frames 0-11, removes it in frame 12, and declares 20 frames; the
// dummy layer then makes the timeline reach the declared length.
TEST(Model, SpritesGetTimelinesAndADummyLayerToTheirLength)
{
    B inner;
    AppendTag(inner, 26, PlaceObject2(1, 1));
    // Empty tags of code 1 end frames inside the sprite, one per frame.
    for (int f = 0; f < 12; ++f) AppendTag(inner, 1, {});
    AppendTag(inner, 28, Word(1));
    for (int f = 12; f < 20; ++f) AppendTag(inner, 1, {});
    MovieBytes m;
    // The sprite is placed under the name "clip", which must show up in the MainMovie key.
    m.Tag(2, Shape(1)).Tag(39, Sprite(2, 20, inner)).Tag(26, PlaceObject2(1, 2, {}, "clip")).ShowFrame();
    const std::string dump = Model(m);
    EXPECT_EQ(Lines(dump, "movie", 3),
              "movie 1 frames, 2 objects\n  shape 1 \"shape 1\": fills=0 lines=0 records=0\n"
              "  sprite 2 \"sprite 2\": frames=20\n");
    // Six lines: the heading, two lines for Layer 1, and three for the dummy layer.
    EXPECT_EQ(Lines(dump, "  timeline \"sprite 2\"", 6),
              "  timeline \"sprite 2\" 20 frames\n    layer \"Layer 1\"\n      span 0+12 static\n        key 1\n"
              "    layer \"Dummy Layer\"\n      span 0+20 empty\n");
    EXPECT_NE(dump.find("        key 2 name=\"clip\"\n"), std::string::npos) << dump;
}

TEST(Model, LoneClassRegistrationBecomesTheSpriteClass)
{
    // Object.registerClass("a", b) as one DoInitAction block.
    B actions{0x96, 0x04, 0x00, 0x00, 'b', 0x00, 0x00};  // push "b"
    actions.insert(actions.end(), {0x1C});               // getVariable
    actions.insert(actions.end(), {0x96, 0x04, 0x00, 0x00, 'a', 0x00, 0x00});
    actions.insert(actions.end(), {0x96, 0x05, 0x00, 0x07, 0x02, 0x00, 0x00, 0x00});  // push 2
    actions.insert(actions.end(), {0x96, 0x08, 0x00, 0x00, 'O', 'b', 'j', 'e', 'c', 't', 0x00});
    actions.insert(actions.end(), {0x1C});
    actions.insert(actions.end(), {0x96, 0x0F, 0x00, 0x00, 'r', 'e', 'g', 'i', 's', 't', 'e', 'r', 'C', 'l', 'a', 's',
                                   's', 0x00});
    actions.insert(actions.end(), {0x52, 0x17, 0x00});  // callMethod, pop
    MovieBytes m(7);
    B init = MovieBytes::Id(2, actions);
    // The init actions are tied to sprite 2 by the id at their start.
    m.Tag(39, Sprite(2, 1, TagRecord(1, {}))).Tag(59, init).ShowFrame();
    const std::string dump = Model(m);
    EXPECT_NE(dump.find("  sprite 2 \"sprite 2\" class=\"b\": frames=1\n"), std::string::npos) << dump;
}

// Each listed tag code is given bodies of 0 to 9 bytes of 0xFF, followed by a placement of a
// character id that is never defined; that is 34 codes × 6 lengths = 204 movies.
TEST(Model, HostileMoviesAreRefusedOrImported)
{
    // Truncated records of every character kind, and a movie of no tags.
    const uint16_t codes[] = {2, 6, 7, 10, 11, 13, 14, 15, 17, 20, 21, 22, 26, 32, 33, 34, 35, 36, 37,
                              39, 46, 48, 56, 57, 59, 60, 61, 62, 70, 71, 75, 76, 83, 84};
    for (uint16_t code : codes) {
        for (size_t len : {0, 1, 2, 3, 5, 9}) {
            MovieBytes m;
            m.Tag(code, B(len, 0xFF)).Tag(26, PlaceObject2(1, 0xFFFF)).ShowFrame();
            int status = -1;
            Model(m, {}, &status);
            // Only exit status 0 (imported) or 1 (refused input) is allowed; a crash or any other
            // status fails the case.
            EXPECT_TRUE(status == 0 || status == 1) << code << ' ' << len;
        }
    }
}

TEST(Model, NamesFromTheMovieAreEscaped)
{
    MovieBytes m;
    // The body holds a count of 1, then id 1, then a NUL-terminated name mixing a quote, a
    // backslash, a newline, a control byte and a byte that is not valid UTF-8.
    m.Tag(2, Shape(1)).Tag(56, [] {
        B b = Word(1);
        PutU16(b, 1);
        for (char c : std::string("a\"b\\c\nd\x01\xff")) b.push_back(static_cast<uint8_t>(c));
        b.push_back(0);
        return b;
    }());
    m.ShowFrame();
    // Dump text depends on the process-wide encoding setting, so it is saved here and restored
    // once the command has run.
    const int saved = GetLocalLangEncodingCode();
    SetLocalLangEncodingCode(0);  // the C library's conversion: bytes it cannot read are taken one by one
    const std::string dump = Model(m);
    SetLocalLangEncodingCode(saved);
    // The byte that is not UTF-8 makes the name legacy text.
    EXPECT_NE(dump.find(R"(link="a\"b\\c\nd\x01)" "\xC3\xBF\""), std::string::npos) << dump;
}

// Valid UTF-8 in a name stays as it is; a name holding a sequence that is not
// valid UTF-8 (overlong, a surrogate, past U+10FFFF, cut short) is read as
// legacy text, as texts are.
TEST(Model, NamesKeepValidUtf8)
{
    // label is what the movie holds; shown is the quoted form the dump must print.
    struct Case {
        const char* label;
        const char* shown;
    } cases[] = {
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "\"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\""},
        {"edges \xC2\x80 \xED\x9F\xBF \xEE\x80\x80 \xF4\x8F\xBF\xBF", "\"edges \xC2\x80 \xED\x9F\xBF \xEE\x80\x80 \xF4\x8F\xBF\xBF\""},
        {"surrogate \xED\xA0\x80", "\"surrogate \xC3\xAD\xC2\xA0\xC2\x80\""},
        {"overlong \xC1\xBF \xE0\x80\xAF", "\"overlong \xC3\x81\xC2\xBF \xC3\xA0\xC2\x80\xC2\xAF\""},
        {"past the last \xF4\x90\x80\x80", "\"past the last \xC3\xB4\xC2\x90\xC2\x80\xC2\x80\""},
        {"cut \xE2\x82", "\"cut \xC3\xA2\xC2\x82\""},
        {"lone \x80 and \xFF", "\"lone \xC2\x80 and \xC3\xBF\""},
    };
    MovieBytes m;
    // Each label is put in a frame of its own, so every label gets its own span.
    for (const Case& c : cases) m.Tag(43, Text(c.label)).ShowFrame();
    const int saved = GetLocalLangEncodingCode();
    SetLocalLangEncodingCode(0);  // the C library's conversion: bytes it cannot read are taken one by one
    const std::string dump = Model(m);
    SetLocalLangEncodingCode(saved);
    for (const Case& c : cases)
        EXPECT_NE(dump.find(std::string(" label=") + c.shown + "\n"), std::string::npos) << c.shown << "\n" << dump;
}

// No path gives usage status 2; a file of four bytes that are not a movie gives status 1 and an
// error message.
TEST(Model, UsageAndUnreadableMovies)
{
    EXPECT_EQ(Cli({"model"}).status, 2);
    ScratchDir dir;
    const std::string path = dir.file("bad.swf");
    MovieBytes().Write(path);
    // These bytes overwrite the movie just written, so the file exists but cannot be parsed.
    B junk{'N', 'O', 'P', 'E'};
    FILE* f = fopen(path.c_str(), "wb");
    fwrite(junk.data(), 1, junk.size(), f);
    fclose(f);
    CliResult r = Cli({"model", path});
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(r.err.empty());
}

// 64-bit FNV-1a over the bytes; empty input returns the offset basis unchanged.
uint64_t Fnv1a(const std::vector<uint8_t>& data)
{
    uint64_t h = 0xCBF29CE484222325ull;
    for (uint8_t b : data) h = (h ^ b) * 0x100000001B3ull;
    return h;
}

// ffprobe's count of one stream's frames (nb_read_frames), -1 when it gives none.
int FfprobeFrames(const std::string& movie, const char* stream, const ScratchDir& dir)
{
    // ffprobe's answer goes to frames.txt in dir; a failed run gives -1. A second call with the
    // same dir overwrites the file.
    if (!RunTool({"ffprobe", "-v", "error", "-count_frames", "-select_streams", stream, "-show_entries",
                  "stream=nb_read_frames", "-of", "csv=p=0", movie},
                 dir.file("frames.txt")))
        return -1;
    std::ifstream in(dir.file("frames.txt"));
    // Stays -1 if the file holds no number.
    int frames = -1;
    in >> frames;
    return frames;
}

// Movies of other makers: videos have the frames ffprobe counts; the stream
// sound lies on the stream sound layer over the whole movie and holds
// ffprobe's samples but the decoder delay (ffprobe counts every MP3 frame).
TEST(Model, VideoAndStreamSoundAgreeWithFfprobe)
{
    VEX_REQUIRE_FIXTURES();
    if (!HaveTool("ffprobe", "-version")) GTEST_SKIP() << "ffprobe not installed";
    struct Case {
        const char* movie;
        const char* video;   // the video's line up to its frame count
        const char* stream;  // the stream sound line up to its sample count, or null
        int samplesPerFrame;
        const char* layer;
    };
    const Case cases[] = {
        {"media/flv1-mp3-stream.swf", "  video 0 \"streamvideo 0\": codec=2 160x120 frames=",
         "  sound 0 \"streamsound 0\": mp3 22050 Hz mono ", 576,
         "    layer \"Stream Sound Layer\"\n      span 0+24 empty stream-sound=\"streamsound 0\"\n"},
        {"corpus/visual/video/colorconversion/vp6a/test.swf", "  video 0 \"streamvideo 0\": codec=5 640x480 frames=",
         nullptr, 0, nullptr},
        {"corpus/visual/video/vp6_alphaoffset/test.swf", "  video 0 \"streamvideo 0\": codec=5 976x400 frames=",
         nullptr, 0, nullptr},
    };
    // Each case checks the video frame count; only cases with a stream line go on to check the
    // sound samples and the layer.
    for (const Case& c : cases) {
        const std::string movie = Fixture(c.movie);
        ScratchDir dir;
        const int frames = FfprobeFrames(movie, "v", dir);
        ASSERT_GT(frames, 0) << c.movie;
        CliResult r = Cli({"model", movie});
        ASSERT_EQ(r.status, 0) << r.err;
        // The expected line ends right after the frame count, so a count with more digits does not
        // match.
        EXPECT_NE(r.out.find(c.video + std::to_string(frames) + "\n"), std::string::npos) << r.out;
        if (!c.stream)
            continue;
        const int mp3Frames = FfprobeFrames(movie, "a", dir);
        ASSERT_GT(mp3Frames, 0) << c.movie;
        // Every MP3 frame of this layer has 576 samples, and the decoder delay is taken off once.
        // For example, 100 frames would give 57600 samples minus kroMP3Utils::kDecoderDelay.
        const long samples = static_cast<long>(mp3Frames) * c.samplesPerFrame - kroMP3Utils::kDecoderDelay;
        EXPECT_NE(r.out.find(c.stream + std::to_string(samples) + " samples\n"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find(c.layer), std::string::npos) << r.out;
    }
}

// The zip-packed authoring documents of the fixtures: their linkage class
// names and identifiers, and the lines of their texts, are in the model of
// the movie made from them.
TEST(Model, AgreesWithTheAuthoringDocuments)
{
    VEX_REQUIRE_FIXTURES();
    if (!HaveTool("/usr/bin/python3", "--version")) GTEST_SKIP() << "/usr/bin/python3 not installed";
    std::vector<std::string> documents;
    // Only zip-packed documents, those whose first bytes are "PK", and only those with a .swf
    // beside them are handed to the script.
    for (const std::string& path : FixtureFiles(".fla")) {
        std::ifstream f(path, std::ios::binary);
        char magic[2] = {};
        f.read(magic, 2);
        std::filesystem::path movie = path;
        movie.replace_extension(".swf");
        if (magic[0] == 'P' && magic[1] == 'K' && std::filesystem::exists(movie)) documents.push_back(path);
    }
    std::vector<std::string> args{"/usr/bin/python3", SourceDir() + "Vexorin/authoring_facts.py"};
    args.insert(args.end(), documents.begin(), documents.end());
    ScratchDir dir;
    ASSERT_TRUE(RunTool(args, dir.file("facts.txt")));
    // The script's output is grouped by "file <path>" lines; lines before the first such heading
    // have no group and are dropped.
    std::map<std::string, std::vector<std::string>> facts;
    std::ifstream in(dir.file("facts.txt"));
    std::vector<std::string>* current = nullptr;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("file ", 0) == 0)
            current = &facts[line.substr(5)];
        else if (current)
            current->push_back(line);
    }
    int checked = 0;
    for (const auto& [document, lines] : facts) {
        // Documents with no facts are skipped without running the command.
        if (lines.empty()) continue;
        std::filesystem::path movie = document;
        movie.replace_extension(".swf");
        CliResult r = Cli({"model", movie.string()});
        ASSERT_EQ(r.status, 0) << movie << r.err;
        // The movie's texts may be wrapped otherwise: lines compare without blanks and breaks.
        auto squash = [](const std::string& text) {
            std::string out;
            for (size_t i = 0; i < text.size(); ++i) {
                // A written "\n" escape is skipped as two characters, and blanks and tabs are
                // dropped. For example, "a b\nc" squashes to "abc".
                if (text.compare(i, 2, "\\n") == 0)
                    ++i;
                else if (text[i] != ' ' && text[i] != '\t')
                    out += text[i];
            }
            return out;
        };
        const std::string texts = squash(r.out);
        for (const std::string& line : lines) {
            const size_t blank = line.find(' ');
            // Each fact line is a kind, one space, then the value; the text kind is matched
            // against the squashed dump, and any other kind is matched as ` kind="value"`.
            const std::string kind = line.substr(0, blank), value = line.substr(blank + 1);
            if (kind == "text")
                EXPECT_NE(texts.find(squash(value)), std::string::npos) << document << ": " << line;
            else
                EXPECT_NE(r.out.find(" " + kind + "=\"" + value + "\""), std::string::npos) << document << ": " << line;
            ++checked;
        }
    }
    // Guards against the whole test passing with no documents found or no facts read.
    EXPECT_GT(checked, 50);
}

// The library ids are the ids of the top-level character tags; the main
// timeline has a frame per ShowFrame; its labels are the FrameLabel tags,
// frame for frame; videos hold the VideoFrame bodies.
TEST(Model, AgreesWithAnIndependentWalkOfTheFixtures)
{
    VEX_REQUIRE_FIXTURES();
    if (!HaveTool("/usr/bin/python3", "--version")) GTEST_SKIP() << "/usr/bin/python3 not installed";
    // A share of the corpus, its videos and every made or shipped movie.
    const std::vector<std::string> chosen = FixtureMovieShare(23, "/video/");
    // Each chosen movie must have its walk, or the comparison below would look up a missing entry.
    const std::map<std::string, MovieWalk> walks = WalkMovies(chosen);
    ASSERT_EQ(walks.size(), chosen.size());
    // Character tags that may give no object: DefineFont (glyphs only), sounds
    // and videos whose data does not convert.
    const std::set<int> optional{10, 14, 60};
    int compared = 0;
    for (const std::string& path : chosen) {
        const MovieWalk& w = walks.at(path);
        // Movies the walk marks skip, and those the parser rejects, are left out of the count of
        // compared movies.
        if (w.skip) continue;
        CSWFParse parse;
        if (!parse.ParseFileStructure(path.c_str(), false)) continue;
        auto* root = dynamic_cast<CSWFSpriteTag*>(parse.m_pRootTag);
        ASSERT_NE(root, nullptr);
        // Mirrors the import the command runs: a guard, a fresh data keeper and its library, the
        // hooks installed, then the import.
        kroConversionGuard guard;
        kroDataKeeper::ReleaseInstance();
        kroLibrary* lib = kroDataKeeper::Instance()->GetLibrary();
        kroSWFImporter::InstallLibraryHooks(lib);
        kroSWFImporter::m_usingSymbolName = false;
        {
            kroSprite movie;
            kroSWFImporter importer(&parse, lib);
            ASSERT_TRUE(importer.ImportSWFMovie(root, &movie, true)) << path;
            std::set<int> libIds;
            std::vector<const kroVideo*> videos;
            // libIds gathers the ids of library objects that come from a tag; videos collects each
            // video object for the frame check.
            for (const auto& obj : lib->m_objList) {
                // Stream sounds, placeholders of imported symbols and the
                // library's stand-in font for texts have no tag.
                if (obj->m_linkType == 2 || (obj->m_id == 0 && (obj->m_objType == kroTypeSound || obj->m_objType == kroTypeFont)))
                    continue;
                libIds.insert(obj->m_id);
                if (auto* v = dynamic_cast<const kroVideo*>(obj.get())) videos.push_back(v);
            }
            // Every library id must belong to a tag, and every tagged character must reach the
            // library unless its code is one that may give no object.
            for (int id : libIds) EXPECT_TRUE(w.ids.count(id)) << path << " id " << id;
            for (const auto& [id, code] : w.ids)
                if (!optional.count(code)) {
                    EXPECT_TRUE(libIds.count(id)) << path << " id " << id << " code " << code;
                }
            // max(model, walk) equals the model's length only when the model has at least as many
            // frames as the walk counted; the check runs only when the parse reported no error and
            // the walk's count stays below 65535.
            if (parse.GetLastError().empty() && w.frames < 65535) {
                EXPECT_EQ(std::max<int>(movie.m_pMovieClip->GetMaxTime(), w.frames), movie.m_pMovieClip->GetMaxTime())
                    << path;
            }
            std::multiset<std::pair<int, std::string>> labels;
            for (const auto& layer : movie.m_pMovieClip->m_layerList)
                for (const auto& fc : layer->m_frameClips)
                    if (!fc->m_label.empty()) labels.insert({fc->m_start, fc->m_label});
            // Labels are compared only when every label is printable ASCII without blanks; a byte
            // at or above 0x80 reads as negative when char is signed, so such labels also skip the
            // comparison.
            if (std::all_of(w.labels.begin(), w.labels.end(), [](const auto& l) {
                    return std::all_of(l.second.begin(), l.second.end(), [](char c) { return c > 0x20 && c < 0x7F; });
                })) {
                EXPECT_EQ(labels, w.labels) << path;
            }
            // Checked only when the walk saw video and the library holds exactly one video; each
            // frame becomes its size and a 16-digit FNV-1a digest.
            if (!w.video.empty() && videos.size() == 1) {
                std::vector<std::string> frames;
                for (const VideoDataBlock& b : videos.front()->m_frames) {
                    char digest[17];
                    snprintf(digest, sizeof digest, "%016llx", static_cast<unsigned long long>(Fnv1a(b.data)));
                    frames.push_back(std::to_string(b.Size()) + " " + digest);
                }
                EXPECT_EQ(frames, w.video) << path;
                EXPECT_EQ(videos.front()->m_frameCount, w.video.size()) << path;
            }
        }
        // Released after the block, once the sprite and importer built on the library have been
        // destroyed.
        kroDataKeeper::ReleaseInstance();
        ++compared;
    }
    // Guards against most movies being skipped without notice.
    EXPECT_GT(compared, 30);
}

}  // namespace
}  // namespace vex::test
