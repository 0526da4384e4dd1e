/*
 * Writes the model's library and a timeline out as a SWF movie by building writer objects into an
 * FObjCollection. CreateMovieTwips clears every object's id. It then defines classes, first-frame
 * exports, sprites with init actions that nothing places, and fonts whose glyphs no text draws.
 * WriteFrames then walks the play list frame by frame and defines each object the first time it is
 * placed. A nonzero m_id marks an object as already written in this movie; buttons carrying a
 * placement's own actions are written again and their id reset afterwards. Enter and Leave bracket
 * sprite and button definitions to refuse cycles and deep nesting, and Fail keeps the first reason
 * any step gives.
 */
#include "VAVIza/CSWFLib/kroSWFMovieEngine.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <vector>

#include "SWFBase/SWFParse/SWFFilter.h"
#include "SWFBase/SWFSDK/FCT.h"
#include "SWFBase/SWFSDK/FDTBitmaps.h"
#include "SWFBase/SWFSDK/FDTButtons.h"
#include "SWFBase/SWFSDK/FDTShapes.h"
#include "SWFBase/SWFSDK/FDTSounds.h"
#include "SWFBase/SWFSDK/FFilter.h"
#include "SWFBase/SWFSDK/FObj.h"
#include "SWFBase/SWFSDK/FSWFStream.h"
#include "SWFBase/SWFSDK/FWriterSupport.h"
#include "SWFBase/SWFSDK/SWFTagCodes.h"
#include "SWFBase/SWFSDK/SWFTypes.h"
#include "VAVIza/CSWFLib/MixedMP3StreamSound.h"
#include "VAVIza/CSWFLib/kroAction.h"
#include "VAVIza/CSWFLib/kroButton.h"
#include "VAVIza/CSWFLib/kroDataKeeper.h"
#include "VAVIza/CSWFLib/kroFont.h"
#include "VAVIza/CSWFLib/kroImage.h"
#include "VAVIza/CSWFLib/kroLibrary.h"
#include "VAVIza/CSWFLib/kroMorphShape.h"
#include "VAVIza/CSWFLib/kroMovieClip.h"
#include "VAVIza/CSWFLib/kroPlayList.h"
#include "VAVIza/CSWFLib/kroSound.h"
#include "VAVIza/CSWFLib/kroSoundInfo.h"
#include "VAVIza/CSWFLib/kroText.h"
#include "VAVIza/CSWFLib/kroVideo.h"

namespace {

// Hit areas flattened from nested timelines: more than this many is a
// movie built to exhaust us.
constexpr size_t kMaxHitTimelines = 4096;

// Objects that carry a timeline of their own; TimelineOf answers for exactly these kinds.
bool IsSpriteOrButton(const kroObj* obj)
{
    return obj->IsGObjInstanceOf(kroFamilySprite) || obj->m_objType == kroTypeButton;
}

// Null for anything without a timeline, and FlattenHitArea skips such work items.
kroMovieClip* TimelineOf(kroObj* obj)
{
    if (auto* sprite = dynamic_cast<kroSprite*>(obj)) return sprite->m_pMovieClip.get();
    if (auto* button = dynamic_cast<kroButton*>(obj)) return button->m_pMovieClip.get();
    return nullptr;
}

// Button records always take a color transform; when CreateCXForm gives none, a fallback with
// every multiplier at 256 and no additions is used.
FCXFormWAlpha* CreateButtonCXForm(const kroCxform* c)
{
    if (FCXFormWAlpha* made = kroSWFEngine::CreateCXForm(c)) return made;
    return new FCXFormWAlpha(0, 0, 256, 256, 256, 256, 0, 0, 0, 0);
}

// Swaps a placement's own actions into a button for the time one of its
// definitions is generated; the button's own container comes back after.
class ButtonActionsScope {
public:
    // m_key stays null unless the placement carries actions. Swapping its container into the
    // button makes CreateButton write the placement's actions as the button's own.
    ButtonActionsScope(kroButton* button, kroCharacterKey* key)
        : m_button(button), m_key(key && key->m_action && key->m_action->HasAction() ? key : nullptr)
    {
        if (m_key) std::swap(m_button->m_pAction, m_key->m_action);
    }
    // Swapping again restores both containers exactly, whichever way the scope is left.
    ~ButtonActionsScope()
    {
        if (m_key) std::swap(m_button->m_pAction, m_key->m_action);
    }
    bool Active() const { return m_key != nullptr; }

private:
    kroButton* m_button;
    kroCharacterKey* m_key;
};

// One filter of a placement written back as the record it was read from.
class FilterRecord : public FFilter {
public:
    // The filter id goes to FFilter; the body bytes are filled by Take before the record is
    // written.
    explicit FilterRecord(const CSWFFilter& f) : FFilter(f.m_nFilterID) {}
    void WriteToSWFStream(FSWFStream* out) override { out->WriteLargeData(m_bytes.data(), m_bytes.size()); }
    // False for a filter of no known layout.
    bool Take(const CSWFFilter& f);

private:
    void U8(uint32_t v) { m_bytes.push_back(static_cast<uint8_t>(v)); }
    // Little endian: U16(0x1234) pushes 0x34, then 0x12.
    void U16(uint32_t v) { U8(v), U8(v >> 8); }
    void U32(uint32_t v) { U16(v), U16(v >> 16); }
    void F32(float v)
    {
        // The float's bit pattern is copied out and written as a little-endian 32-bit value.
        uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        U32(bits);
    }
    std::vector<uint8_t> m_bytes;
};

bool FilterRecord::Take(const CSWFFilter& f)
{
    if (const auto* s = dynamic_cast<const CSWFFilterShadow*>(&f)) {
        U32(s->m_color), U32(s->m_blurX), U32(s->m_blurY), U32(s->m_angle), U32(s->m_distance);
        U16(s->m_strength), U8(s->m_flags);
    } else if (const auto* b = dynamic_cast<const CSWFFilterBlur*>(&f)) {
        U32(b->m_blurX), U32(b->m_blurY), U8(b->m_passes);
    } else if (const auto* g = dynamic_cast<const CSWFFilterGlow*>(&f)) {
        U32(g->m_color), U32(g->m_blurX), U32(g->m_blurY), U16(g->m_strength), U8(g->m_flags);
    } else if (const auto* v = dynamic_cast<const CSWFFilterBevel*>(&f)) {
        U32(v->m_color1), U32(v->m_color2), U32(v->m_blurX), U32(v->m_blurY), U32(v->m_angle);
        U32(v->m_distance), U16(v->m_strength), U8(v->m_flags);
    } else if (const auto* gg = dynamic_cast<const CSWFFilterGradientGlow*>(&f)) {
        // The count is a single byte, so at most 255 entries are written, and never more than the
        // shorter of the two lists.
        const size_t n = std::min<size_t>({gg->m_colors.size(), gg->m_ratios.size(), 255});
        U8(static_cast<uint32_t>(n));
        for (size_t i = 0; i < n; ++i) U32(gg->m_colors[i]);
        for (size_t i = 0; i < n; ++i) U8(gg->m_ratios[i]);
        U32(gg->m_blurX), U32(gg->m_blurY), U32(gg->m_angle), U32(gg->m_distance), U16(gg->m_strength);
        U8(gg->m_flags);
    } else if (const auto* c = dynamic_cast<const CSWFConvolutionFilter*>(&f)) {
        // Dimensions and values are written only when the values fill the matrix; otherwise 0 by 0
        // with no values is written. Either way the count read back matches the floats that
        // follow: a 3 by 3 matrix with 9 values writes 9 floats.
        const bool whole = c->m_matrix.size() == size_t{c->m_matrixX} * c->m_matrixY;
        U8(whole ? c->m_matrixX : 0), U8(whole ? c->m_matrixY : 0), F32(c->m_divisor), F32(c->m_bias);
        if (whole)
            for (float x : c->m_matrix) F32(x);
        U32(c->m_defaultColor), U8(c->m_flags);
    } else if (const auto* a = dynamic_cast<const CSWFFilterAdjustColor*>(&f)) {
        for (float x : a->m_matrix) F32(x);
    } else {
        // The caller drops a filter that gets no record rather than writing an empty one.
        return false;
    }
    return true;
}

// Keeps only the low 16 bits, so callers check lengths before they get here.
void PutU16(std::vector<uint8_t>& out, size_t v)
{
    out.push_back(static_cast<uint8_t>(v & 0xFF));
    out.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
}

// One opcode byte, then a 16-bit length of the string plus 2, covering the zero byte before the
// text and the terminating zero, then that zero byte, the text and the terminator.
void PushString(std::vector<uint8_t>& out, const std::string& s)
{
    out.push_back(0x96);
    PutU16(out, s.size() + 2);
    out.push_back(0);
    out.insert(out.end(), s.begin(), s.end());
    out.push_back(0);
}

// Collects a clip's own action container first, then every frame clip's action on every layer.
void ScriptsOf(const kroMovieClip& clip, std::vector<const kroAction*>& out)
{
    if (clip.m_pAction) out.push_back(clip.m_pAction.get());
    for (const auto& layer : clip.m_layerList)
        for (const auto& fc : layer->m_frameClips)
            if (fc->m_action) out.push_back(fc->m_action.get());
}

// Whether the movie's own scripts define the class: an ActionScript 2 class
// of that name, or a function given to the name (`Name = function`,
// `_global.Name = ...`). Registering anything else would name a class that
// does not exist.
class DefinedClasses {
public:
    DefinedClasses(const kroLibrary& library, const kroMovieClip* main)
    {
        std::vector<const kroAction*> scripts;
        if (main) ScriptsOf(*main, scripts);
        for (const auto& obj : library.m_objList)
            if (const auto* sprite = dynamic_cast<const kroSprite*>(obj.get()); sprite && sprite->m_pMovieClip)
                ScriptsOf(*sprite->m_pMovieClip, scripts);
        for (const kroAction* action : scripts)
            for (const BinActionSeg& block : action->ActiveBlocks()) {
                kroAction one;
                one.m_swfVersion = action->m_swfVersion;
                one.m_type = action->m_type;
                one.m_codeBlocks.push_back(block);
                one.DecompileImportAction();
                if (one.IsAS20Class()) m_classes.insert(one.GetAS20ClassName());
                m_text += one.m_sourceCode;
                m_text += '\n';
            }
    }
    // A name counts as defined if it is a detected class name, or if either text pattern appears
    // anywhere in the joined source.
    bool Has(const std::string& name) const
    {
        return m_classes.count(name) || m_text.find(name + " = function") != std::string::npos ||
               m_text.find("_global." + name + " =") != std::string::npos;
    }

private:
    std::set<std::string> m_classes;
    std::string m_text;
};

}  // namespace

// The class name is pushed, then one opcode, then the linkage name, then a fixed tail; the result
// is empty when either name cannot be pushed.
std::vector<uint8_t> kroSWFMovieEngine::RegisterClassCode(const std::string& className, const std::string& linkName)
{
    // PushString's length field counts the string plus 2. A name of 65534 characters would need
    // 65536, which does not fit 16 bits.
    if (className.size() + 2 > 0xFFFF || linkName.size() + 2 > 0xFFFF) return {};
    std::vector<uint8_t> out;
    PushString(out, className);
    out.push_back(0x1C);
    PushString(out, linkName);
    static const uint8_t kTail[] = {0x96, 13, 0, 7, 2, 0, 0, 0, 0, 'O', 'b', 'j', 'e', 'c', 't', 0, 0x1C,
                                    0x96, 15, 0, 0, 'r', 'e', 'g', 'i', 's', 't', 'e', 'r', 'C', 'l', 'a', 's',
                                    's', 0, 0x52, 0x17, 0x00};
    out.insert(out.end(), std::begin(kTail), std::end(kTail));
    return out;
}

// Where the tags of a timeline's frames go: a sprite or the movie itself.
struct kroSWFMovieEngine::FrameSink {
    FObjCollection* col = nullptr;
    FDTSprite* sprite = nullptr;
    void Add(FObj* obj) { sprite ? sprite->AddFObj(obj) : col->AddFObj(obj); }
};

// Only the first reason survives, and the result is always false, so callers write return
// Fail(...), or Fail(...), 0 where an id is expected.
bool kroSWFMovieEngine::Fail(const std::string& reason)
{
    if (m_error.empty()) m_error = reason;
    return false;
}

// Refuses an object already being written further up, and nesting at kMaxNesting. Each successful
// Enter must be paired with a Leave on every path, or later definitions would see stale state.
bool kroSWFMovieEngine::Enter(kroObj* obj)
{
    if (m_inProgress.count(obj)) return Fail("\"" + obj->m_name + "\" contains itself");
    if (m_nesting >= kMaxNesting) return Fail("timelines nested too deeply");
    m_inProgress.insert(obj);
    ++m_nesting;
    return true;
}

void kroSWFMovieEngine::Leave(kroObj* obj)
{
    m_inProgress.erase(obj);
    --m_nesting;
}

// A nonzero id means the object was already written in this movie, since CreateMovieTwips clears
// all ids first; otherwise it is defined now.
bool kroSWFMovieEngine::GenerateUsed(FObjCollection* col, kroObj* obj)
{
    if (obj->m_id != 0) return true;
    return CreateGObj(col, obj);
}

// Writes one definition into the collection and stores its id in the object; a link type of 2
// writes an import record instead, and a link type of 1 adds an export record after the
// definition.
bool kroSWFMovieEngine::CreateGObj(FObjCollection* col, kroObj* obj)
{
    if (!col || !obj) return Fail("no object to write");
    if (obj->m_id != 0) return Fail("\"" + obj->m_name + "\" defined twice");
    if (obj->m_linkType == 2) {
        // A zero from the counter is taken as ids running out, as the check below reports.
        obj->m_id = FObjCollection::Increment();
        col->AddFObj(new FDTDefineImportAssets(obj->m_id, obj->m_linkName, obj->m_linkURL));
        return obj->m_id != 0 || Fail("more characters than a movie holds");
    }
    unsigned short id = 0;
    switch (obj->m_objType) {
    case kroTypeShape:
        if (auto* shape = dynamic_cast<kroShape*>(obj)) id = CreateShape(col, shape);
        break;
    case kroTypeMorphShape: {
        auto* morph = dynamic_cast<kroMorphShape*>(obj);
        if (!morph) break;
        std::list<kroObj*> used;
        // Every object a morph shape uses must be an image, and each is written before the morph
        // shape's own record.
        morph->GetUsedObjs(used);
        for (kroObj* u : used) {
            auto* image = dynamic_cast<kroImage*>(u);
            if (!image) return Fail("a morph shape fills with something other than an image");
            if (!(image->m_id = CreateImage(col, image))) return Fail("an image of a morph shape cannot be written");
        }
        // Runs after the images have received their ids.
        if (!morph->UpdateMorphShapeData()) return Fail("a morph shape's bytes cannot be read");
        id = CreateBlockTag(col, morph);
        break;
    }
    case kroTypeText:
        if (auto* text = dynamic_cast<kroText*>(obj)) id = CreateText(col, text);
        break;
    case kroTypeSound:
        if (auto* sound = dynamic_cast<kroSound*>(obj)) id = CreateSound(col, sound);
        break;
    case kroTypeVideo:
        if (auto* video = dynamic_cast<kroVideo*>(obj)) {
            // Only the stream head is defined here; frame blocks are written when placements show
            // them.
            auto* head = new FDTVideoStreamHead(video->m_frameCount, video->m_width, video->m_height, video->m_flags,
                                                static_cast<unsigned char>(video->m_codec));
            id = head->ID();
            col->AddFObj(head);
        }
        break;
    case kroTypeImage:
        if (auto* image = dynamic_cast<kroImage*>(obj)) id = CreateImage(col, image);
        break;
    case kroTypeButton:
        if (auto* button = dynamic_cast<kroButton*>(obj)) id = CreateButton(col, button);
        break;
    // Sprites get their timeline written; any other type is written from its stored block.
    default:
        if (auto* sprite = dynamic_cast<kroSprite*>(obj))
            id = CreateSprite(col, sprite);
        else
            id = CreateBlockTag(col, obj);
        break;
    }
    // Every builder above signals failure with id 0.
    if (id == 0) return Fail("\"" + obj->m_name + "\" cannot be written");
    obj->m_id = id;
    if (obj->m_linkType == 1) col->AddFObj(new FDTDefineExportAssets(obj->m_id, obj->m_linkName));
    return true;
}

// Builds one placement, removal or move record for a play-list entry, and defines the placed
// object first if it is not yet written.
std::unique_ptr<FCT> kroSWFMovieEngine::CreatePlaceObject(FObjCollection* col, const kroPlayObj& play)
{
    kroCharacter* ch = play.m_character;
    kroCharacterKey* key = ch ? ch->m_key : nullptr;
    kroObj* obj = key ? key->m_obj : nullptr;
    if (!col || !obj) {
        Fail("a placement without an object");
        return nullptr;
    }
    // A removal needs only the depth.
    if (play.m_bRemove) return std::make_unique<FCTRemoveObject2>(key->m_depth);

    // A move does not name the character: a button is generated only when
    // a placement brings it (else every frame of a tween defined another).
    auto* button = obj->m_objType == kroTypeButton && play.m_bPlace ? dynamic_cast<kroButton*>(obj) : nullptr;
    bool ownButton = false;
    if (button) {
        ButtonActionsScope scope(button, key);
        ownButton = scope.Active();
        // A new button definition is written when the placement brings its own actions or when the
        // button has not been written yet.
        if (ownButton || button->m_id == 0) {
            const unsigned short id = CreateButton(col, button);
            if (id == 0) return nullptr;
            button->m_id = id;
        }
    }
    // Only a placement defines an object; a move relies on the earlier placement having done so.
    if (play.m_bPlace && obj->m_id == 0 && !CreateGObj(col, obj)) return nullptr;
    // Objects not exported in the first frame get their export record where they are placed.
    if (play.m_bPlace && obj->m_linkType == 1 && !obj->m_bExportInFirstFrame)
        col->AddFObj(new FDTDefineExportAssets(obj->m_id, obj->m_linkName));
    // Each frame number of a stream once: placements that show it again
    // (another span, a move back) find it there.
    if (auto* video = dynamic_cast<kroVideo*>(obj);
        video && video->m_frameCount && m_videoFrames.insert({obj->m_id, ch->m_ratio}).second) {
        const size_t frame = ch->m_ratio % video->m_frameCount;
        if (frame < video->m_frames.size()) {
            const std::vector<uint8_t>& data = video->m_frames[frame].data;
            // At least one byte is allocated, so an empty frame still gets a buffer.
            auto* bytes = new unsigned char[data.size() ? data.size() : 1];
            std::copy(data.begin(), data.end(), bytes);
            col->AddFObj(new FDTVideoStreamBlock(obj->m_id, ch->m_ratio, data.size(), bytes));
        }
    }
    // Only a placement carries the instance name.
    FString* name = play.m_bPlace && !key->m_name.empty() ? new FString(key->m_name) : nullptr;
    // Filters, blend modes and bitmap caching need PlaceObject3, which movies
    // from version 8 on read.
    const bool blend = key->m_blendMode > 1;
    std::unique_ptr<FCTPlaceObject2> place;
    // Below version 8, or without any of these features, PlaceObject2 is used, and blend, caching
    // and filters are left out.
    if (m_version >= 8 && (blend || key->m_bCacheAsBitmap || !ch->m_filters.empty())) {
        auto three = std::make_unique<FCTPlaceObject3>(
            play.m_bClip, play.m_bRatio, play.m_bPlace, play.m_bMove, blend, false, key->m_depth, nullptr, obj->m_id,
            CreateMatrix(&ch->m_matrix), CreateCXForm(&ch->m_cxform), ch->m_ratio, name, key->m_clipDepth,
            key->m_blendMode);
        // Filters without a known layout are skipped; the others keep their order.
        for (const auto& filter : ch->m_filters) {
            if (!filter) continue;
            auto record = std::make_unique<FilterRecord>(*filter);
            if (record->Take(*filter)) three->AddFilter(record.release());
        }
        if (key->m_bCacheAsBitmap) three->SetCacheAsBitmap(m_version >= 10);
        place = std::move(three);
    } else {
        place = std::make_unique<FCTPlaceObject2>(play.m_bClip, play.m_bRatio, play.m_bPlace, play.m_bMove,
                                                  key->m_depth, obj->m_id, CreateMatrix(&ch->m_matrix),
                                                  CreateCXForm(&ch->m_cxform), ch->m_ratio, name, key->m_clipDepth);
    }
    // Clip actions go only on the placement of a sprite-family object, and must be of the sprite
    // action kind.
    if (obj->IsGObjInstanceOf(kroFamilySprite) && key->m_action && play.m_bPlace) {
        if (key->m_action->m_type != actionSegSprite) {
            Fail("clip actions of the wrong kind");
            return nullptr;
        }
        if (!key->m_action->AddToMovieClip(place.get())) {
            Fail("clip actions too long for a record");
            return nullptr;
        }
    }
    // Its next placement generates a button of its own.
    if (ownButton) button->m_id = 0;
    return place;
}

bool kroSWFMovieEngine::PlaceSpriteCharacter(FObjCollection* col, FDTSprite* sprite, const kroPlayObj& play)
{
    std::unique_ptr<FCT> tag = CreatePlaceObject(col, play);
    // Without a sprite the built record is released with the unique_ptr and nothing is added.
    if (!tag || !sprite) return false;
    sprite->AddFObj(tag.release());
    return true;
}

bool kroSWFMovieEngine::PlaceCharacter(FObjCollection* col, const kroPlayObj& play)
{
    std::unique_ptr<FCT> tag = CreatePlaceObject(col, play);
    if (!tag) return false;
    col->AddFObj(tag.release());
    return true;
}

// Writes each frame of the clip's play list into the sink: placements, stream sound starts and
// ends, frame actions, event sounds and labels, then a stream block, then ShowFrame.
bool kroSWFMovieEngine::WriteFrames(FObjCollection* col, FrameSink& sink, kroMovieClip* clip, bool streams,
                                    bool progress)
{
    kroSpritePlayList list;
    // The play list lays the layers out onto depths and fails when there are more layers than
    // depths.
    if (!list.Create(*clip)) return Fail("more layers than SWF depths hold");

    std::unique_ptr<CMixedMP3StreamSound> mixer;
    // The document's export settings are the defaults. When the clip's streams report several,
    // those defaults are used again in place of the clip's own settings.
    unsigned long rate = GetDocExportSampleRate();
    unsigned short bitRate = m_docExportBitRate;
    unsigned char stereo = m_docExportSampleChannel;
    bool several = false;
    if (streams && clip->GetStreamSoundProperties(rate, bitRate, stereo, several)) {
        if (several) {
            rate = GetDocExportSampleRate();
            bitRate = m_docExportBitRate;
            stereo = m_docExportSampleChannel;
        }
        mixer = std::make_unique<CMixedMP3StreamSound>();
        if (mixer->init(m_frameRate, stereo, kroSound::GetU8SampleRate(static_cast<uint32_t>(rate)), bitRate) != 0)
            return Fail("stream sound at " + std::to_string(rate) + " Hz and the frame rate cannot be written");
        // The stream head goes into the sink before any frame's tags.
        sink.Add(mixer->GetStreamHead().release());
    }

    // Maps each stream instance to the mixer track ids it started. An instance that ends is
    // removed only after that frame's block, as the comment below says.
    std::map<kroSoundInstance*, std::vector<uint32_t>> tracks;
    std::vector<kroSoundInstance*> ending;
    const size_t frames = list.FrameCount();
    for (size_t frame = 0; frame < frames; ++frame) {
        for (const kroPlayObj& p : list.Frame(static_cast<unsigned short>(frame))) {
            if (p.m_character) {
                std::unique_ptr<FCT> tag = CreatePlaceObject(col, p);
                if (!tag) return Fail("a placement cannot be written");
                sink.Add(tag.release());
            }
            if (mixer && p.m_bStreamStart) {
                if (!p.m_sound || p.m_sound->m_soundType != kroSoundInstance::soundStream)
                    return Fail("a stream start without a stream sound");
                tracks[p.m_sound].push_back(mixer->AddSoundTrack(p.m_sound, static_cast<uint32_t>(frame)));
            } else if (mixer && p.m_bStreamEnd) {
                ending.push_back(p.m_sound);
            }
            if (p.m_bAction) {
                if (!p.m_action) return Fail("frame actions missing");
                if (sink.sprite)
                    p.m_action->AddToFrame(sink.sprite);
                else
                    p.m_action->AddToFrame(sink.col);
            }
            if (p.m_bEventSound && p.m_sound) {
                kroSound* sound = p.m_sound->m_soundObj;
                if (!sound) return Fail("an event sound without its sound");
                if (sound->m_id == 0 && !(sound->m_id = CreateSound(col, sound)))
                    return Fail("\"" + sound->m_name + "\" cannot be written");
                const bool added =
                    sink.sprite ? CreateSpriteEventSound(sink.sprite, p.m_sound) : CreateEventSound(sink.col, p.m_sound);
                if (!added) return Fail("an event sound cannot be written");
            }
            if (p.m_bLabel) sink.Add(new FCTFrameLabel(new FString(p.m_label)));
        }
        // One block is asked for per frame, with a flag on the last frame; the mixer may have no
        // block to give.
        if (mixer)
            if (std::unique_ptr<FDTSoundStreamBlock> block = mixer->GetNextStreamBlock(frame + 1 == frames))
                sink.Add(block.release());
        // A stream ends after its last frame has sounded.
        for (kroSoundInstance* sound : ending) {
            // ending only receives instances while a mixer exists, so mixer is never null here.
            for (uint32_t id : tracks[sound]) mixer->RemoveSoundTrack(id);
            tracks.erase(sound);
        }
        ending.clear();
        sink.Add(new FCTShowFrame());
        if (progress) {
            // Progress runs from 30 toward 90: with 4 frames it reports 30, 45, 60 and 75.
            // Cancelling is checked only where progress is reported.
            vex::swfsdk::ReportCreateMovieProgress(
                static_cast<int>(static_cast<float>(frame) / static_cast<float>(frames) * 60.0f + 30.0f));
            if (m_bCancel) return Fail("cancelled");
        }
    }
    return true;
}

// The sprite's id is read from its tag before the frames are written. Definitions its frames need
// go into the collection first, so the sprite's tag and then its init actions follow them.
unsigned short kroSWFMovieEngine::CreateSprite(FObjCollection* col, kroSprite* sprite)
{
    if (!col || !sprite || !sprite->m_pMovieClip) return Fail("a sprite without a timeline"), 0;
    if (!Enter(sprite)) return 0;
    auto tag = std::make_unique<FDTSprite>(0);
    const unsigned short id = tag->ID();
    FrameSink sink{col, tag.get()};
    const bool ok = WriteFrames(col, sink, sprite->m_pMovieClip.get(), m_bWholeMovie, false);
    Leave(sprite);
    // Leave has already run, so failing here leaves the nesting state balanced.
    if (!ok || id == 0) return Fail("more characters than a movie holds"), 0;
    col->AddFObj(tag.release());
    if (const kroAction* init = sprite->m_pMovieClip->m_pAction.get()) init->AddDoInitAction(col, id);
    return id;
}

// Walks the hit state's nested timelines breadth first and turns every object that has no timeline
// into a hit-only record of the button. The depths of these records count up from 1.
bool kroSWFMovieEngine::FlattenHitArea(FObjCollection* col, FDTDefineButton2* tag, const kroCharacter* ch)
{
    struct Work {
        kroMovieClip* clip;
        kroMatrix matrix;
        kroCxform cxform;
    };
    std::deque<Work> work{{TimelineOf(ch->m_key->m_obj), ch->m_matrix, ch->m_cxform}};
    std::set<const kroMovieClip*> visited;
    uint32_t depth = 1;
    while (!work.empty()) {
        Work w = work.front();
        work.pop_front();
        // Each timeline is expanded once, even when several placements show it.
        if (!w.clip || !visited.insert(w.clip).second) continue;
        if (visited.size() > kMaxHitTimelines) return Fail("hit areas nested too deeply");
        std::vector<kroCharacter*> shown;
        w.clip->GetShowList(shown, 0);
        for (const kroCharacter* c : shown) {
            kroObj* obj = c->m_key ? c->m_key->m_obj : nullptr;
            if (!obj) continue;
            // Combines the child's transform and colors with those accumulated from the timelines
            // above it.
            const kroMatrix m = c->m_matrix * w.matrix;
            const kroCxform cx = c->m_cxform * w.cxform;
            if (IsSpriteOrButton(obj)) {
                work.push_back({TimelineOf(obj), m, cx});
                continue;
            }
            if (!GenerateUsed(col, obj)) return false;
            // Depths are 16-bit, so the 65536th part is refused.
            if (depth > 0xFFFF) return Fail("a hit area of too many parts");
            tag->AddButtonRecord(new FButtonRecord2(1, 0, 0, 0, obj->m_id, static_cast<unsigned short>(depth++),
                                                    CreateMatrix(&m), CreateButtonCXForm(&cx)));
        }
    }
    return true;
}

// Builds a DefineButton2 from the button's play list. It also builds a sound record from the first
// sound on each state, and adds the button's own actions. Enter and Leave bracket all of this, so
// Leave runs before any return.
unsigned short kroSWFMovieEngine::CreateButton(FObjCollection* col, kroButton* button)
{
    if (!col || !button || !button->m_pMovieClip) return Fail("a button without a timeline"), 0;
    if (!Enter(button)) return 0;
    auto tag = std::make_unique<FDTDefineButton2>(0);
    const unsigned short id = tag->ID();
    kroButtonPlayList list;
    // An alternative with Fail yields false and records the reason, leaving the loop below to stop
    // at once.
    bool ok = list.Create(*button->m_pMovieClip) || Fail("more layers than SWF depths hold");
    kroSoundInstance* slots[4] = {};
    for (const kroBtnPlayObj& e : list.Entries()) {
        if (!ok) break;
        if (kroCharacter* ch = e.m_character) {
            kroCharacterKey* key = ch->m_key;
            kroObj* obj = key ? key->m_obj : nullptr;
            if (!obj) continue;
            bool ownButton = false;
            if (auto* nested = obj->m_objType == kroTypeButton ? dynamic_cast<kroButton*>(obj) : nullptr) {
                ButtonActionsScope scope(nested, key);
                ownButton = scope.Active();
                if (ownButton || nested->m_id == 0) {
                    nested->m_id = CreateButton(col, nested);
                    ok = nested->m_id != 0;
                }
            } else {
                ok = GenerateUsed(col, obj);
            }
            if (!ok) break;
            // A sprite or button in the hit state keeps one record for its visible states only;
            // its hit area is written as the flattened parts.
            if (IsSpriteOrButton(obj) && e.m_bHit) {
                if (e.m_bDown || e.m_bOver || e.m_bUp)
                    tag->AddButtonRecord(new FButtonRecord2(0, e.m_bDown, e.m_bOver, e.m_bUp, obj->m_id, key->m_depth,
                                                            CreateMatrix(&ch->m_matrix),
                                                            CreateButtonCXForm(&ch->m_cxform)));
                ok = FlattenHitArea(col, tag.get(), ch);
            } else {
                tag->AddButtonRecord(new FButtonRecord2(e.m_bHit, e.m_bDown, e.m_bOver, e.m_bUp, obj->m_id,
                                                        key->m_depth, CreateMatrix(&ch->m_matrix),
                                                        CreateButtonCXForm(&ch->m_cxform)));
            }
            // The next placement of that nested button writes a definition of its own.
            if (ownButton) obj->m_id = 0;
        }
        if (e.m_sound) {
            // Slot order is up, over, down, hit, which is the argument order of the sound record
            // below; the first entry with a sound on a state claims its slot.
            const bool states[4] = {e.m_bUp, e.m_bOver, e.m_bDown, e.m_bHit};
            for (int i = 0; i < 4; ++i)
                if (states[i] && !slots[i]) slots[i] = e.m_sound;
        }
    }
    std::unique_ptr<FDTDefineButtonSound> sounds;
    if (ok && (slots[0] || slots[1] || slots[2] || slots[3])) {
        unsigned short ids[4] = {};
        FSoundInfo* infos[4] = {};
        for (int i = 0; i < 4 && ok; ++i) {
            if (!slots[i]) continue;
            kroSound* sound = slots[i]->m_soundObj;
            // A slot whose instance has no sound object keeps id 0 and gets no info.
            if (!sound) continue;
            if (sound->m_id == 0 && !(sound->m_id = CreateSound(col, sound)))
                ok = Fail("\"" + sound->m_name + "\" cannot be written");
            ids[i] = sound->m_id;
        }
        for (int i = 0; i < 4 && ok; ++i)
            if (ids[i]) infos[i] = CreateSoundInfo(&slots[i]->m_soundInfo);
        if (ok)
            sounds = std::make_unique<FDTDefineButtonSound>(id, ids[0], infos[0], ids[1], infos[1], ids[2], infos[2],
                                                            ids[3], infos[3]);
    }
    if (ok && button->m_pAction && !button->m_pAction->AddToButton(tag.get()))
        ok = Fail("button actions too long for a record");
    Leave(button);
    if (!ok) return 0;
    // Checked after Leave so the nesting stays balanced.
    if (id == 0) return Fail("more characters than a movie holds"), 0;
    col->AddFObj(tag.release());
    if (sounds) col->AddFObj(sounds.release());
    return id;
}

// The main timeline writes into the collection itself, with streams and progress on.
bool kroSWFMovieEngine::CreateMovieImpl(FObjCollection* col, kroMovieClip* clip, float frameRate)
{
    if (!col || !clip) return Fail("a movie without a timeline");
    m_frameRate = frameRate;
    FrameSink sink{col, nullptr};
    return WriteFrames(col, sink, clip, true, true);
}

// Pixels are converted to twips at 20 per pixel: a width of 550 gives 11000.
bool kroSWFMovieEngine::CreateMovie(const char* path, kroMovieClip* clip, float frameRate, unsigned long background,
                                    unsigned long width, unsigned long height, bool compress, unsigned char version,
                                    bool withoutLibrary)
{
    kroRect stage;
    stage.left = 0;
    stage.top = 0;
    stage.right = static_cast<int32_t>(width * 20);
    stage.bottom = static_cast<int32_t>(height * 20);
    return CreateMovieTwips(path, clip, frameRate, background, stage, compress, version, withoutLibrary);
}

// Resets this engine's state and the character numbering, writes the leading records and up-front
// definitions, then the frames, then the file.
bool kroSWFMovieEngine::CreateMovieTwips(const char* path, kroMovieClip* clip, float frameRate,
                                         unsigned long background, const kroRect& stage, bool compress,
                                         unsigned char version, bool withoutLibrary)
{
    m_error.clear();
    m_inProgress.clear();
    m_nesting = 0;
    m_version = version;
    m_videoFrames.clear();
    vex::swfsdk::ReportCreateMovieProgress(0);
    m_bWholeMovie = true;
    kroLibrary* library = kroDataKeeper::Instance()->GetLibrary();
    if (!library || !clip) return Fail("no movie to write");
    // Every object starts unwritten, so ids mean written in this movie only, and numbering starts
    // again.
    library->ClearAllObjID();
    library->RefreshFontCharacters();
    m_frameRate = frameRate;
    FObjCollection::ResetCharacterID();
    FObjCollection col;
    // Movies from version 8 on must open with their file attributes; the
    // model holds ActionScript 1 and 2 only.
    if (version >= 8) col.AddFObj(new FCTFileAttributes(false, false, false));
    // The first argument takes the top byte of background, then the low, second and third bytes
    // follow: 0x80332211 gives 0x80, 0x11, 0x22, 0x33.
    col.AddFObj(new FCTSetBackgroundColor(CreateColor(static_cast<unsigned char>(background >> 24),
                                                      static_cast<unsigned char>(background & 0xFF),
                                                      static_cast<unsigned char>((background >> 8) & 0xFF),
                                                      static_cast<unsigned char>((background >> 16) & 0xFF), true)));
    if (!withoutLibrary) {
        // Classes must be sprites and are defined before anything else.
        for (const auto& cls : library->m_classList) {
            if (!cls->IsGObjInstanceOf(kroFamilySprite)) return Fail("a class that is not a sprite");
            if (cls->m_id == 0 && !CreateGObj(&col, cls.get())) return false;
        }
        std::vector<kroObj*> first;
        std::unique_ptr<DefinedClasses> defined;
        // The key code of a sprite's init action block, or −1 when it has none.
        auto initKey = [](const kroObj* o) -> int {
            const auto* sprite = dynamic_cast<const kroSprite*>(o);
            const BinActionSeg* seg = sprite ? sprite->GetDoInitActionSeg() : nullptr;
            return seg ? seg->keyCode : -1;
        };
        // A sprite's class is registered by its init actions, wherever its
        // export stands: one exported after the first frame keeps it too.
        for (const auto& objPtr : library->m_objList) {
            kroObj* obj = objPtr.get();
            if (obj->m_linkType != 1) continue;
            auto* sprite = dynamic_cast<kroSprite*>(obj);
            if (sprite && sprite->m_pMovieClip && !sprite->m_linkClass.empty() &&
                (defined ? *defined : *(defined = std::make_unique<DefinedClasses>(*library, clip)))
                    .Has(sprite->m_linkClass)) {
                const std::vector<uint8_t> code = RegisterClassCode(sprite->m_linkClass, sprite->m_linkName);
                if (code.empty()) return Fail("a class or linkage name too long to register");
                kroMovieClip& mc = *sprite->m_pMovieClip;
                if (!mc.m_pAction) {
                    mc.m_pAction = std::make_unique<kroAction>();
                    mc.m_pAction->m_type = actionSegInit;
                    mc.m_pAction->m_swfVersion = 7;
                    // Its blocks are bytes, not text to compile.
                    mc.m_pAction->m_useSourceCode = false;
                }
                // Added beside the sprite's own init actions, which stay;
                // once, however often the movie is written.
                std::list<BinActionSeg>& blocks = mc.m_pAction->ActiveBlocks();
                // The registration is compared by its bytes, so writing the movie again does not
                // add a second copy.
                if (std::none_of(blocks.begin(), blocks.end(), [&](const BinActionSeg& b) { return b.data == code; })) {
                    BinActionSeg seg;
                    seg.data = code;
                    seg.isInitAction = true;
                    blocks.push_back(std::move(seg));
                }
            }
        }
        // Sorts first-frame exports by init key. With keys arriving as 5, −1 and 3: [5], then [5,
        // −1], then 3 goes before 5, the last greater key, giving [3, 5, −1]. Objects without a
        // key are appended.
        for (const auto& objPtr : library->m_objList) {
            kroObj* obj = objPtr.get();
            if (obj->m_linkType != 1 || !obj->m_bExportInFirstFrame) continue;
            const int key = initKey(obj);
            auto at = first.end();
            if (key >= 0 && !first.empty()) {
                // Before the last collected sprite whose init block has a greater key.
                for (auto it = first.end(); it != first.begin();) {
                    --it;
                    if (initKey(*it) > key) {
                        at = it;
                        break;
                    }
                }
            }
            first.insert(at, obj);
        }
        for (kroObj* obj : first)
            if (obj->m_id == 0 && !CreateGObj(&col, obj)) return false;
        // What scripts reach without a placement: the init actions of a
        // sprite nothing places, and fonts that texts name (HTML, embedded
        // fonts) but draw no glyph of, kept whole as read.
        for (const auto& objPtr : library->m_objList) {
            kroObj* obj = objPtr.get();
            if (obj->m_id != 0) continue;
            const auto* sprite = dynamic_cast<const kroSprite*>(obj);
            const auto* font = obj->m_objType == kroTypeFont ? dynamic_cast<const kroFont*>(obj) : nullptr;
            const bool initActions = sprite && sprite->m_pMovieClip && sprite->GetDoInitActionSeg();
            // Only a record that defines the font stands alone: a font
            // information record without its outlines would name a font the
            // movie never defines.
            const bool unusedFont =
                font && font->m_pData && font->m_nDataLen > 0 && font->m_tagCode != kTagDefineFontInfo &&
                font->m_tagCode != kTagDefineFontInfo2 &&
                std::none_of(font->m_glyphCache.begin(), font->m_glyphCache.end(),
                             [](const auto& glyph) { return glyph.second && glyph.second->m_bUsed; });
            // Written only after the placed exports, so nothing defined above is written twice.
            if ((initActions || unusedFont) && !CreateGObj(&col, obj)) return false;
        }
    }
    // The frames come after every up-front definition.
    if (!CreateMovieImpl(&col, clip, frameRate)) return false;
    // A failure that was recorded without stopping the frames still fails the movie.
    if (!m_error.empty()) return false;
    // Lets the collection see cancelling while it writes the file.
    col.m_pCancel = reinterpret_cast<const volatile unsigned char*>(&m_bCancel);
    // SRECT takes the bounds in the order left, right, top, bottom.
    SRECT frame{stage.left, stage.right, stage.top, stage.bottom};
    if (!col.CreateMovie(path, frame, frameRate, version, compress)) return Fail("the movie file cannot be written");
    // A cancel that arrives while the file is written still fails the result.
    return !m_bCancel || Fail("cancelled");
}

// One layer shows the object at frame 0, shifted by (−x, −y) so that point sits at the origin; the
// movie is written without the library. The width and height are divided by 20 and multiplied
// back, so 1010 becomes 1000.
bool kroSWFMovieEngine::CreatePreview(const char* path, kroObj* obj, float frameRate, unsigned long background, int x,
                                      int y, unsigned long width, unsigned long height, unsigned char version)
{
    if (!obj) return Fail("no object to preview");
    kroMovieClip clip;
    auto* layer = new kroLayer("Layer 1", obj->m_objType == kroTypeMorphShape ? 24 : 1);
    clip.AddLayer(layer);
    kroFrameClip* fc = layer->GetFrameClip(0);
    if (!fc) return Fail("no frame to preview in");
    fc->AddCharacter(obj, kroMatrix(1, 1, 0, 0, -x, -y), kroCxform(), 0, nullptr);
    m_bWholeMovie = false;
    // The writing's result: a preview that could not be written is no success.
    return CreateMovie(path, &clip, frameRate, background, width / 20, height / 20, false, version, true);
}

bool kroSWFMovieEngine::CreatePreview(const char* path, kroObj* obj, float frameRate, unsigned long background,
                                      unsigned char version)
{
    if (!obj) return Fail("no object to preview");
    const kroRect& b = obj->m_bounds;
    // Width and height are computed in 64 bits and clamped at 0, so inverted bounds give an empty
    // stage instead of wrapping.
    return CreatePreview(path, obj, frameRate, background, b.left, b.top,
                         static_cast<unsigned long>(std::max<int64_t>(0, int64_t{b.right} - b.left)),
                         static_cast<unsigned long>(std::max<int64_t>(0, int64_t{b.bottom} - b.top)), version);
}
