/*
 * Checks both play-list builders against tables of small timelines. Each case builds layers on a
 * fresh clip, builds the list and compares a one-line text dump with the expected text. The dump
 * shows the entry order within each frame, the flags, the key depth and, where flagged, the ratio
 * and clip depth. One string therefore pins down the depth assignment as well as the entries.
 */
#include "VAVIza/CSWFLib/kroPlayList.h"

#include <functional>
#include <sstream>

#include "VAVIza/CSWFLib/kroButton.h"
#include "VAVIza/CSWFLib/kroModel_test.h"
#include "VAVIza/CSWFLib/kroMovieClip.h"
#include "VAVIza/CSWFLib/kroSound.h"
#include "VAVIza/CSWFLib/kroSoundInfo.h"

namespace {

using kro_test::ModelTest;

class PlayListTest : public ModelTest {};

// The lists as text: "frame: entry entry; ..." for the frames with entries.
std::string Describe(const kroSpritePlayList& list)
{
    // Frames without entries are left out, so an expected string names only the frames where
    // something happens. Each entry prints its flag words in a fixed order, then @depth, then /r
    // ratio when m_bRatio is set and /c clip depth when m_bClip is set.
    std::ostringstream out;
    for (size_t f = 0; f < list.FrameCount(); ++f) {
        const auto& entries = list.Frame(static_cast<unsigned short>(f));
        if (entries.empty()) continue;
        out << f << ':';
        for (const kroPlayObj& p : entries) {
            out << ' ';
            if (p.m_bLabel) out << "label=" << p.m_label;
            if (p.m_bAction) out << "action";
            if (p.m_bStreamStart) out << "stream+";
            if (p.m_bStreamEnd) out << "stream-";
            if (p.m_bEventSound) out << "event";
            if (p.m_bRemove) out << "remove";
            if (p.m_bPlace) out << "place";
            if (p.m_bMove) out << "move";
            // Entries such as labels and sounds have no character, so they print only their flag
            // words.
            if (p.m_character && p.m_character->m_key) {
                out << '@' << p.m_character->m_key->m_depth;
                if (p.m_bRatio) out << "/r" << p.m_character->m_ratio;
                if (p.m_bClip) out << "/c" << p.m_character->m_key->m_clipDepth;
            }
        }
        out << "; ";
    }
    return out.str();
}

// Each button entry prints "sound" if it has a sound and @depth if it has a character, followed by
// its state letters U, O, D and H.
std::string Describe(const kroButtonPlayList& list)
{
    std::ostringstream out;
    for (const kroBtnPlayObj& e : list.Entries()) {
        out << (e.m_sound ? "sound" : "") << (e.m_character ? "@" + std::to_string(e.m_character->m_key->m_depth) : "")
            << ' ' << (e.m_bUp ? "U" : "") << (e.m_bOver ? "O" : "") << (e.m_bDown ? "D" : "") << (e.m_bHit ? "H" : "")
            << "; ";
    }
    return out.str();
}

// other has the same type as shape but is a separate object, so a key switched to it no longer
// matches the earlier instance.
struct Objects {
    kroObj shape, morph, other;
    kroSprite sprite;
    kroSound sound;
    Objects()
    {
        shape.m_objType = kroTypeShape;
        morph.m_objType = kroTypeMorphShape;
        other.m_objType = kroTypeShape;
    }
};

// The length sets how many frames the new layer spans; the layer goes to the clip straight away.
kroLayer* NewLayer(kroMovieClip& clip, unsigned int length)
{
    auto* layer = new kroLayer("L", length);
    clip.AddLayer(layer);
    return layer;
}

// Adds obj to the frame clip at frame with a default matrix and colour transform, and returns the
// new key.
kroCharacterKey* Place(kroLayer* layer, kroObj* obj, unsigned short frame = 0)
{
    return layer->GetFrameClip(frame)->AddCharacter(obj, kroMatrix(), kroCxform(), 0, nullptr);
}

TEST_F(PlayListTest, SpriteLists)
{
    struct Case {
        const char* name;
        std::function<void(kroMovieClip&, Objects&)> build;
        const char* expected;
    };
    const Case cases[] = {
        {"one static span reaching the end", [](kroMovieClip& c, Objects& o) { Place(NewLayer(c, 10), &o.shape); },
         "0: place@1; "},
        {"consecutive spans of one instance: a move, not remove and place",
         [](kroMovieClip& c, Objects& o) {
             kroLayer* l = NewLayer(c, 10);
             Place(l, &o.shape);
             // Keying frame 5 starts a second span whose key matches the first, so the removal at
             // 5 becomes a move.
             l->ConvertToKeyFrame(5);
         },
         "0: place@1; 5: move@1; "},
        {"different objects: remove and place",
         [](kroMovieClip& c, Objects& o) {
             kroLayer* l = NewLayer(c, 10);
             Place(l, &o.shape);
             l->ConvertToKeyFrame(5);
             // Pointing the second span's key at another object breaks the match, so frame 5 keeps
             // the removal and adds a placement.
             l->GetFrameClip(5)->m_keys.front()->SetObj(&o.other);
         },
         "0: place@1; 5: remove@1 place@1; "},
        {"static morph of four frames",
         [](kroMovieClip& c, Objects& o) { Place(NewLayer(c, 4), &o.morph); },
         "0: place@1/r0; 1: move@1/r16384; 2: move@1/r32768; 3: move@1/r49152; "},
        {"sprite placed at frame 7 carries ratio 7",
         [](kroMovieClip& c, Objects& o) {
             // The empty 9-frame layer makes the clip 9 frames long, so a span at 7 and 8 fits.
             NewLayer(c, 9);
             kroLayer* l = NewLayer(c, 7);
             l->InsertFrameClip(new kroFrameClip(7, 2), 7, false);
             Place(l, &o.sprite, 7);
         },
         "7: place@1/r7; "},
        {"span ending early is removed",
         [](kroMovieClip& c, Objects& o) {
             // The 6-frame layer makes the clip longer than the 3-frame span, so the span's
             // removal at frame 3 falls inside the clip.
             NewLayer(c, 6);
             Place(NewLayer(c, 3), &o.shape);
         },
         "0: place@1; 3: remove@1; "},
        {"tween span moves every frame",
         [](kroMovieClip& c, Objects& o) {
             kroLayer* l = NewLayer(c, 3);
             kroFrameClip* fc = l->GetFrameClip(0);
             // Motion without the static flag makes the span a tween. The key switches to one
             // character per frame so that each frame has a character to move to.
             fc->m_flags = kroFrameMotion | kroFrameHasCharacter;
             Place(l, &o.shape)->ChangeToMultiCharacters();
         },
         "0: place@1; 1: move@1; 2: move@1; "},
        {"mask above two masked layers",
         [](kroMovieClip& c, Objects& o) {
             kroLayer* mask = NewLayer(c, 2);
             mask->m_bMask = true;
             Place(mask, &o.shape);
             // The mask takes depth 1 with clip depth 4, and the masked layers take 2 and 3.
             for (int i = 0; i < 2; ++i) {
                 kroLayer* l = NewLayer(c, 2);
                 l->m_bMasked = true;
                 Place(l, &o.other);
             }
         },
         "0: place@1/c4 place@2 place@3; "},
        {"label, actions, sounds come first",
         [](kroMovieClip& c, Objects& o) {
             kroLayer* l = NewLayer(c, 3);
             kroFrameClip* fc = l->GetFrameClip(0);
             fc->m_label = "go";
             // The frame clip already holds a sound instance. Making it a stream on a three-frame
             // span gives stream+ at 0 and stream- at 2, both ahead of the placement.
             fc->m_sound->m_soundType = kroSoundInstance::soundStream;
             fc->m_sound->m_soundObj = &o.sound;
             Place(l, &o.shape);
         },
         "0: stream+ label=go place@1; 2: stream-; "},
        {"a span of no frames adds nothing",
         [](kroMovieClip& c, Objects& o) {
             kroLayer* l = NewLayer(c, 2);
             // Spans of no frames come only from a stored document.
             auto* empty = new kroFrameClip(2, 0);
             // The span goes onto the layer by hand after its own span. It carries a label and a
             // stream sound that would add entries if its length were not 0.
             empty->m_pLayer = l;
             l->m_frameClips.emplace_back(empty);
             empty->m_label = "none";
             empty->m_sound->m_soundType = kroSoundInstance::soundStream;
             empty->m_sound->m_soundObj = &o.sound;
             Place(l, &o.shape);
         },
         "0: place@1; "},
    };
    // Each case gets fresh objects and a fresh owning sprite, so keys and depths from one case do
    // not carry into the next.
    for (const Case& c : cases) {
        Objects objects;
        kroSprite owner;
        c.build(*owner.m_pMovieClip, objects);
        kroSpritePlayList list;
        EXPECT_TRUE(list.Create(*owner.m_pMovieClip)) << c.name;
        EXPECT_EQ(Describe(list), c.expected) << c.name;
    }
}

TEST_F(PlayListTest, ButtonLists)
{
    struct Case {
        const char* name;
        std::function<void(kroMovieClip&, Objects&)> build;
        const char* expected;
    };
    const Case cases[] = {
        {"static span over three states leaves the hit state empty",
         [](kroMovieClip& c, Objects& o) { Place(NewLayer(c, 3), &o.shape); }, "@1 UOD; "},
        {"up state only is extended to every state",
         [](kroMovieClip& c, Objects& o) {
             kroLayer* l = NewLayer(c, 4);
             Place(l, &o.shape);
             l->ConvertToKeyFrame(1);
             // Clearing the keys of the span from frame 1 leaves a character only in the up state,
             // so the builder stretches it to every state.
             l->GetFrameClip(1)->m_keys.clear();
         },
         "@1 UODH; "},
        {"hit-only layer and an event sound on over",
         [](kroMovieClip& c, Objects& o) {
             kroLayer* l = NewLayer(c, 4);
             // Frame 3 holds a hit-only character. The span from 1 carries only an event sound,
             // which shows as its own entry for over.
             l->ConvertToKeyFrame(3);
             Place(l, &o.shape, 3);
             kroFrameClip* over = l->ConvertToKeyFrame(1);
             over->m_sound->m_soundType = kroSoundInstance::soundEvent;
             over->m_sound->m_soundObj = &o.sound;
         },
         "sound O; @1 H; "},
        {"spans from frame 4 on do not count",
         [](kroMovieClip& c, Objects& o) {
             // The only keyed span starts at frame 4, past the hit state, so nothing is listed.
             kroLayer* l = NewLayer(c, 6);
             l->ConvertToKeyFrame(4);
             Place(l, &o.shape, 4);
         },
         ""},
    };
    for (const Case& c : cases) {
        Objects objects;
        kroButton owner;
        // The button needs a clip set before it can be built into a list.
        owner.m_pMovieClip = std::make_unique<kroMovieClip>();
        c.build(*owner.m_pMovieClip, objects);
        kroButtonPlayList list;
        EXPECT_TRUE(list.Create(*owner.m_pMovieClip)) << c.name;
        EXPECT_EQ(Describe(list), c.expected) << c.name;
    }
}

}  // namespace
