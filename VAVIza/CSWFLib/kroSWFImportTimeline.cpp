// Timeline import: a SWF display list per frame becomes layers per depth with
// frame spans and keys; labels, frame actions, event and stream sounds each
// go on layers of their own; clip actions and button sounds.
#include <algorithm>
#include <memory>
#include <set>
#include <unordered_map>

#include "SWFBase/ASDecompile/SWFActionSegment.h"
#include "SWFBase/SWFParse/SWFBitmapTagSupport.h"
#include "SWFBase/SWFParse/SWFFilter.h"
#include "SWFBase/SWFParse/SWFParse.h"
#include "SWFBase/SWFParse/SWFTag.h"
#include "SWFBase/SWFSDK/SWFTagCodes.h"
#include "VAVIza/CSWFLib/kroAction.h"
#include "VAVIza/CSWFLib/kroButton.h"
#include "VAVIza/CSWFLib/kroLibrary.h"
#include "VAVIza/CSWFLib/kroMovieClip.h"
#include "VAVIza/CSWFLib/kroResNames.h"
#include "VAVIza/CSWFLib/kroSWFImporter.h"
#include "VAVIza/CSWFLib/kroSound.h"
#include "VAVIza/CSWFLib/kroSoundInfo.h"
#include "VAVIza/CSWFLib/kroTransAdaptor.h"

namespace {

using swfmedia::Cursor;

// Frames past this do not fit 16-bit frame numbers: timelines stop there.
constexpr unsigned long kMaxFrameIndex = kroMaxFrames - 1;

// Joins the text, a space and the number, so ("x", 3) gives "x 3".
std::string NameWithNumber(const char* text, long n) { return std::string(text) + " " + std::to_string(n); }

// A null layer or null text gives false.
bool IsNamed(const kroLayer* layer, const char* text) { return layer && text && layer->m_name == text; }

kroFrameClip* LastSpan(kroLayer* layer)
{
    return !layer || layer->m_frameClips.empty() ? nullptr : layer->m_frameClips.back().get();
}

// Bits 0x300 hold the span's tween kind; only they are replaced and the other flags are kept.
void SetTweenBits(kroFrameClip* fc, uint32_t bits) { fc->m_flags = (fc->m_flags & ~0x300u) | bits; }

// A SOUNDINFO record, read whole before anything is changed.
struct SoundInfoFields {
    uint8_t flags = 0;
    uint32_t inPoint = 0, outPoint = 0;
    uint16_t loops = 0;
    std::vector<kroSoundEnvelope> envelope;
};

// Reads the flags, then the optional in-point, out-point, loop count and envelope, in that order.
// Bytes left are checked before each read, so short data gives false without reading past the end,
// and f may be partly filled then. An envelope is a count byte followed by 8 bytes per point: a
// 32-bit mark and 16-bit left and right levels. Three points, for example, need 24 bytes.
bool ReadSoundInfo(Cursor& c, SoundInfoFields& f)
{
    if (c.Left() < 1) return false;
    f.flags = c.U8();
    if (f.flags & kroSoundInfo::kHasInPoint) {
        if (c.Left() < 4) return false;
        f.inPoint = c.U32();
    }
    if (f.flags & kroSoundInfo::kHasOutPoint) {
        if (c.Left() < 4) return false;
        f.outPoint = c.U32();
    }
    if (f.flags & kroSoundInfo::kHasLoops) {
        if (c.Left() < 2) return false;
        f.loops = c.U16();
    }
    if (f.flags & kroSoundInfo::kHasEnvelope) {
        if (c.Left() < 1) return false;
        const uint8_t n = c.U8();
        if (c.Left() < 8u * n) return false;
        for (uint8_t i = 0; i < n; ++i) {
            const uint32_t mark = c.U32();
            const uint16_t left = c.U16();
            const uint16_t right = c.U16();
            f.envelope.emplace_back(mark, left, right);
        }
    }
    return true;
}

// The flags are replaced whole, but only the fields whose flags are set are copied; the others
// keep what info already held. The envelope array is rebuilt, and its count fits a byte because
// the read count was one.
void ApplySoundInfo(const SoundInfoFields& f, kroSoundInfo& info)
{
    info.m_flags = f.flags;
    if (f.flags & kroSoundInfo::kHasInPoint) info.m_inPoint = f.inPoint;
    if (f.flags & kroSoundInfo::kHasOutPoint) info.m_outPoint = f.outPoint;
    if (f.flags & kroSoundInfo::kHasLoops) info.m_loopCount = f.loops;
    if (f.flags & kroSoundInfo::kHasEnvelope) {
        info.m_envCount = static_cast<uint8_t>(f.envelope.size());
        info.m_envelopes.reset();
        if (!f.envelope.empty()) {
            info.m_envelopes = std::make_unique<kroSoundEnvelope[]>(f.envelope.size());
            for (size_t i = 0; i < f.envelope.size(); ++i) f.envelope[i].Copy(&info.m_envelopes[i]);
        }
    }
}

// The preset effect an envelope of one or two points stands for.
uint8_t EnvelopeEffect(const std::vector<kroSoundEnvelope>& e, uint32_t length, uint8_t current)
{
    constexpr uint16_t kFull = kroSoundInfo::kFullLevel;
    auto is = [](const kroSoundEnvelope& p, uint16_t l, uint16_t r) { return p.m_leftLevel == l && p.m_rightLevel == r; };
    if (e.size() == 2) {
        const kroSoundEnvelope& a = e[0];
        const kroSoundEnvelope& b = e[1];
        if (a.m_mark44 == 0 && is(a, 0, kFull) && b.m_mark44 == length && is(b, kFull, 0))
            return kroSoundInfo::kEffectFadeRightToLeft;
        if (a.m_mark44 == 0 && is(a, kFull, 0) && b.m_mark44 == length && is(b, 0, kFull))
            return kroSoundInfo::kEffectFadeLeftToRight;
        if (a.m_mark44 == 0 && is(a, 0, 0) && is(b, kFull, kFull)) return kroSoundInfo::kEffectFadeIn;
        if (is(a, kFull, kFull) && b.m_mark44 == length && is(b, 0, 0)) return kroSoundInfo::kEffectFadeOut;
        return current;
    }
    if (e.size() == 1) {
        if (e[0].m_mark44 == 0 && is(e[0], 0, kFull)) return kroSoundInfo::kEffectRight;
        if (e[0].m_mark44 == 0 && is(e[0], kFull, 0)) return kroSoundInfo::kEffectLeft;
        return current;
    }
    return kroSoundInfo::kEffectNone;
}

}  // namespace

// Only position 1 is checked, where CreateSpriteLayer's second layer is expected. If another layer
// sits there, the result is null.
kroLayer* GetMovieClipActionLayer(kroMovieClip* clip)
{
    if (!clip || clip->m_layerList.size() < 2) return nullptr;
    kroLayer* layer = clip->m_layerList[1].get();
    return IsNamed(layer, ext_res_actionLayerName) ? layer : nullptr;
}

kroLayer* GetMovieClipStreamSoundLayer(kroMovieClip* clip)
{
    if (!clip || clip->m_layerList.empty()) return nullptr;
    kroLayer* layer = clip->m_layerList[0].get();
    return IsNamed(layer, ext_res_streamSoundLayerName) ? layer : nullptr;
}

// One timeline being imported, with its layers by name (a timeline only
// gains layers until it is finished).
struct kroSWFImporter::Timeline {
    CSWFSpriteTag* tag = nullptr;
    kroSprite* sprite = nullptr;
    kroMovieClip* clip = nullptr;
    kroLayer* actionLayer = nullptr;
    kroLayer* soundLayer = nullptr;
    std::unordered_map<std::string, kroLayer*> byName;

    kroLayer* Find(const std::string& name)
    {
        auto it = byName.find(name);
        return it == byName.end() ? nullptr : it->second;
    }
};

// Once the instance budget is passed the flag stays set, and every later call returns false; frame
// and display-list loops stop on it.
bool kroSWFImporter::CountInstance()
{
    if (++m_instances > kMaxInstances) m_overBudget = true;
    return !m_overBudget;
}

// Missing inputs still return true, with nothing imported. The layers must exist before the action
// and sound layers are looked up. Each frame then takes its display list, its control tags and its
// stream sound, and FinishTimeline tidies the result.
bool kroSWFImporter::ImportSWFSprite(CSWFSpriteTag* tag, kroSprite* sprite)
{
    if (!tag || !sprite || !sprite->m_pMovieClip || !m_pParse || !m_pLibrary) return true;
    Timeline t;
    t.tag = tag;
    t.sprite = sprite;
    t.clip = sprite->m_pMovieClip.get();
    CreateSpriteLayer(t);
    t.actionLayer = GetMovieClipActionLayer(t.clip);
    t.soundLayer = GetMovieClipStreamSoundLayer(t.clip);
    ImportInitActions(t);
    const size_t frames = std::min<size_t>(tag->m_frameList.size(), kMaxFrameIndex);
    for (size_t f = 0; f < frames && !m_overBudget; ++f) {
        const auto frame = static_cast<unsigned short>(f);
        ImportDisplayList(t, frame);
        ImportControlTags(t, frame);
        if (CSWFTag* head = tag->m_frameList[f]->m_pStreamHead) ImportStreamSound(t, frame, head);
    }
    FinishTimeline(t);
    return true;
}

// Adds the stream sound layer and the action layer first, then one layer per depth used in any
// frame, from the highest depth to the lowest. With depths {1, 5, 9}, the depth layers are added
// for 9, 5, then 1, and the layer counter is raised to at least 9.
void kroSWFImporter::CreateSpriteLayer(Timeline& t)
{
    kroMovieClip* clip = t.clip;
    for (const char* name : {ext_res_streamSoundLayerName, ext_res_actionLayerName}) {
        auto* layer = new kroLayer(name, 0);
        clip->AddLayer(layer);
        t.byName.emplace(layer->m_name, layer);
    }
    std::set<unsigned short> depths;
    const size_t frames = std::min<size_t>(t.tag->m_frameList.size(), kMaxFrameIndex);
    for (size_t f = 0; f < frames; ++f)
        for (const CSWFCharacter* c : t.tag->m_frameList[f]->m_displayList)
            if (c && c->m_pVal) depths.insert(c->m_pVal->m_nDepth);
    for (auto it = depths.rbegin(); it != depths.rend(); ++it) {
        const std::string name = NameWithNumber(ext_res_layerName, *it);
        // A depth name that matches a layer already made is not added twice.
        if (t.byName.count(name)) continue;
        auto* layer = new kroLayer(name.c_str(), 0);
        clip->AddLayer(layer);
        t.byName.emplace(name, layer);
    }
    if (!depths.empty() && clip->m_layerCounter < *depths.rbegin()) clip->m_layerCounter = *depths.rbegin();
}

void kroSWFImporter::ImportInitActions(Timeline& t)
{
    kroMovieClip* clip = t.clip;
    for (const CSWFActionSegment* seg : t.tag->m_actionList) {
        if (!seg || seg->m_blockType != actionSegInit) continue;
        if (!clip->m_pAction) {
            clip->m_pAction = std::make_unique<kroAction>();
            clip->m_pAction->m_swfVersion = static_cast<uint32_t>(m_pParse->m_nSWFVersion);
            clip->m_pAction->m_type = actionSegInit;
        }
        BinActionSeg block;
        if (seg->m_bytes && seg->m_length) block.data.assign(seg->m_bytes, seg->m_bytes + seg->m_length);
        block.isInitAction = true;
        block.keyCode = seg->GetDoInitActionNum();
        // Whether this block defines a class (the whole text says it of the last block only).
        kroAction one;
        one.m_swfVersion = clip->m_pAction->m_swfVersion;
        one.m_type = actionSegInit;
        one.m_codeBlocks.push_back(block);
        one.DecompileImportAction();
        if (one.IsAS20Class()) clip->m_pAction->m_extraFlag = true;
        clip->m_pAction->m_codeBlocks.push_back(std::move(block));
    }
    if (!clip->m_pAction) return;
    kroAction* action = clip->m_pAction.get();
    action->DecompileImportAction();
    action->m_useSourceCode = false;

    // A lone class registration becomes the sprite's class.
    const std::string& text = action->m_sourceCode;
    // The test before the substr keeps its length from going negative. The middle text m must hold
    // a single CRLF, at its end, and begin with the registration call.
    const size_t p = text.find("\r\n");
    if (p == std::string::npos || text.size() < p + 16) return;
    const std::string m = text.substr(p + 2, text.size() - 14 - (p + 2));
    static const char kRegister[] = "Object.registerClass(";
    if (m.size() < 2 || m.find("\r\n") != m.size() - 2 || m.compare(0, sizeof kRegister - 1, kRegister) != 0) return;
    const size_t comma = m.find(", ");
    const size_t close = m.find(')');
    // Both marks, in this order, or the actions stay.
    if (comma == std::string::npos || close == std::string::npos || close < comma + 2) return;
    // The class name is the text between the first ", " and the first ')'. For a middle of
    // Object.registerClass("a", B);\r\n, that is B.
    t.sprite->m_linkClass = m.substr(comma + 2, close - comma - 2);
    // Only the link class stays; the action is dropped.
    clip->m_pAction.reset();
}

// The mask range runs from maskBase to maskTop, and a character with a clip depth opens a new
// range only outside the current one. With a mask at depth 3 and clip depth 6, depths 4 to 6 are
// masked and 7 is plain. A second clipping character at depth 5 lies inside that range, so it
// counts as masked.
void kroSWFImporter::ImportDisplayList(Timeline& t, unsigned short f)
{
    const CSWFFrame* frame = t.tag->m_frameList[f];
    long maskBase = -1, maskTop = -1;
    for (const CSWFCharacter* c : frame->m_displayList) {
        const CSWFCharacterVal* v = c ? c->m_pVal : nullptr;
        if (!v) continue;
        // When the budget runs out, the rest of the frame is skipped.
        if (!CountInstance()) return;
        const long d = v->m_nDepth;
        if (v->m_nClipDepth != 0 && (d > maskTop || d <= maskBase)) {
            maskBase = d;
            maskTop = v->m_nClipDepth;
        }
        const bool isMask = d == maskBase;
        const bool isMasked = !isMask && maskBase < d && d <= maskTop;
        std::string name;
        if (isMask)
            name = NameWithNumber(ext_res_maskLayerName, d);
        else if (isMasked)
            name = NameWithNumber(ext_res_maskedLayerName, d) + " - " + std::to_string(maskBase);
        else
            name = NameWithNumber(ext_res_layerName, d);

        if (kroLayer* layer = t.Find(name)) {
            kroFrameClip* last = LastSpan(layer);
            // A placement that is not new continues the last span when End() equals this frame;
            // otherwise a fresh one-frame span starts.
            if (!c->m_bNewPlacement && last && last->End() == f)
                ContinuePlacement(layer, last, f, v, c->m_bModified);
            else
                CreateNewFC(layer, f, v);
            continue;
        }
        // A mask or masked layer seen for the first time.
        auto* layer = new kroLayer(name.c_str(), 0);
        kroLayer* depthLayer = t.Find(NameWithNumber(ext_res_layerName, d));
        if (isMask) {
            layer->m_bMask = true;
            t.clip->InsertLayerBefore(depthLayer, layer);
        } else {
            layer->m_bMasked = true;
            if (!t.clip->InsertMaskedLayer(layer, static_cast<unsigned short>(maskBase)))
                t.clip->InsertLayerBefore(depthLayer, layer);
        }
        t.byName.emplace(name, layer);
        kroFrameClip* last = LastSpan(depthLayer);
        if (!c->m_bNewPlacement && last && last->End() == f) {
            // The placement so far moves over to the new layer.
            kroFrameClip* moved = depthLayer->RemoveFrameClip(last->m_start);
            // If removing or reinserting fails, a fresh span is created below instead.
            moved = moved ? layer->InsertFrameClip(moved, moved->m_start, true) : nullptr;
            if (moved) {
                ContinuePlacement(layer, moved, f, v, c->m_bModified);
                continue;
            }
        }
        CreateNewFC(layer, f, v);
    }
}

// Handles three cases for the placement. An unchanged placement on a span without motion just
// grows the character list and the span by one frame. An unchanged placement after motion ends the
// motion: the frame before becomes a two-frame static key. A changed placement adds a character
// with the new values and marks the span as motion.
void kroSWFImporter::ContinuePlacement(kroLayer* layer, kroFrameClip* fc, unsigned short f, const CSWFCharacterVal* v,
                                       bool modified)
{
    if (fc->m_keys.empty()) return;
    kroCharacterKey* key = fc->m_keys.front().get();
    if (!modified && !(fc->m_flags & kroFrameMotion)) {
        key->ChangeCListSize(static_cast<unsigned long>(key->GetCharacterCount()) + 1);
        // The length counts frames from the span's start to this frame inclusive: start 4 and
        // frame 7 give 4.
        fc->m_length = static_cast<uint16_t>(f + 1 - fc->m_start);
        return;
    }
    if (!modified) {
        // The movement stops: its last frame and this one make a static span.
        kroFrameClip* nf = layer->ConvertToKeyFrame(static_cast<unsigned short>(f - 1));
        if (!nf || nf->m_keys.empty()) return;
        SetTweenBits(nf, kroFrameStatic);
        kroCharacterKey* first = nf->m_keys.front().get();
        first->ChangeToSingleCharacter();
        first->ChangeCListSize(2);
        nf->m_length = 2;
        return;
    }
    key->ChangeToMultiCharacters();
    auto* ch = new kroCharacter();
    kroTransAdaptor::FMX2GMX(v->m_matrix, ch->m_matrix);
    kroTransAdaptor::FCX2GCX(v->m_cxform, ch->m_cxform);
    ch->m_ratio = v->m_nRatio;
    // Filters are cloned, so the character holds its own copies.
    for (CSWFFilter* filter : v->m_filters)
        if (filter)
            if (CSWFFilter* copy = filter->Clone()) ch->m_filters.emplace_back(copy);
    ch->m_key = key;
    key->IncreaseCList(ch);
    SetTweenBits(fc, kroFrameMotion);
    fc->m_length = static_cast<uint16_t>(f + 1 - fc->m_start);
}

// Makes a one-frame span for a new placement, importing the character on demand if it is not yet
// known. Missing characters, type 0, sounds and fonts leave the span empty. Otherwise one key is
// added with the placement's values and any clip actions.
kroFrameClip* kroSWFImporter::CreateNewFC(kroLayer* layer, unsigned short frame, const CSWFCharacterVal* v)
{
    const unsigned short id = v->m_nID;
    kroObj* obj = nullptr;
    // A sprite placing itself, directly or through others, gets an empty span.
    if (!m_inProgress.count(id)) {
        obj = FindCharacter(id);
        if (!obj) obj = ImportById(id);
    }
    kroFrameClip* fc = layer->InsertFrameClip(new kroFrameClip(frame, 1), frame, false);
    if (!fc) return nullptr;
    if (!obj || obj->m_objType == 0 || obj->m_objType == kroTypeSound || obj->m_objType == kroTypeFont)
        return fc;
    kroMatrix m;
    kroCxform cx;
    kroTransAdaptor::FMX2GMX(v->m_matrix, m);
    kroTransAdaptor::FCX2GCX(v->m_cxform, cx);
    kroCharacterKey* key = fc->AddCharacter(obj, m, cx, v->m_nRatio, &v->m_filters);
    key->m_name = v->m_strName;
    key->m_clipDepth = v->m_nClipDepth;
    key->m_sourceDepth = v->m_nDepth;
    key->m_bCacheAsBitmap = v->m_nCacheAsBitmap;
    key->m_blendMode = v->m_nBlendMode;
    // The length must fit the 32-bit parameter of ImportClipAction.
    if (v->m_pActions && v->m_nActionLength && v->m_nActionLength <= UINT32_MAX) {
        auto action = std::make_unique<kroAction>();
        action->m_type = actionSegSprite;
        action->m_swfVersion = static_cast<uint32_t>(m_pParse->m_nSWFVersion);
        ImportClipAction(v->m_pActions, static_cast<uint32_t>(v->m_nActionLength), action->m_codeBlocks);
        action->DecompileImportAction();
        action->m_useSourceCode = false;
        key->m_action = std::move(action);
    }
    if (obj->IsGObjInstanceOf(kroTypeButton)) {
        const auto* button = static_cast<const kroButton*>(obj);
        // A button's own action, when present, replaces any clip action set just above.
        if (button->m_pAction)
            key->m_action.reset(static_cast<kroAction*>(button->m_pAction->Clone()));
    }
    return fc;
}

void kroSWFImporter::ImportControlTags(Timeline& t, unsigned short f)
{
    for (const CSWFTag* tag : t.tag->m_frameList[f]->m_controlTags) {
        if (!tag) continue;
        switch (tag->Code()) {
        case kTagFrameLabel: ImportFrameLabel(t.clip, f, tag->Desc()); break;
        case kTagStartSound: ImportStartSound(t.clip, f, tag); break;
        case kTagDoAction: ImportDoAction(t, f, tag); break;
        default: break;
        }
    }
    kroFrameClip* fc = t.actionLayer ? t.actionLayer->GetFrameClip(f) : nullptr;
    if (fc && fc->m_start == f && fc->m_action) {
        fc->m_action->DecompileImportAction();
        fc->m_action->m_useSourceCode = false;
    }
}

// Layers are walked in list order, and the stream sound and action layers are skipped. The first
// other layer that is not a label layer gets a new label layer before it. A label layer already
// covering f is remembered and the search goes on; one with f free takes a new span. If only
// covering label layers were met, the last of them has its label overwritten; if none were met, a
// label layer is appended.
void kroSWFImporter::ImportFrameLabel(kroMovieClip* clip, unsigned short f, const std::string& label)
{
    kroFrameClip* target = nullptr;
    kroFrameClip* remembered = nullptr;
    bool stopped = false;
    for (size_t i = 0; i < clip->m_layerList.size() && !stopped; ++i) {
        kroLayer* layer = clip->m_layerList[i].get();
        if (IsNamed(layer, ext_res_streamSoundLayerName) || IsNamed(layer, ext_res_actionLayerName)) continue;
        if (!IsNamed(layer, ext_res_labelLayerName)) {
            auto* labels = clip->InsertLayerBefore(layer, new kroLayer(ext_res_labelLayerName, 0));
            target = labels->InsertFrameClip(new kroFrameClip(f, 1), f, true);
            stopped = true;
        } else if (kroFrameClip* covering = layer->GetFrameClip(f)) {
            remembered = covering;
        } else {
            target = layer->InsertFrameClip(new kroFrameClip(f, 1), f, true);
            stopped = true;
        }
    }
    if (!stopped) {
        if (remembered) {
            target = remembered;
        } else {
            auto* labels = new kroLayer(ext_res_labelLayerName, 0);
            clip->AddLayer(labels);
            target = labels->InsertFrameClip(new kroFrameClip(f, 1), f, true);
        }
    }
    if (target) target->m_label = label;
}

// Tries the clip's empty event sound span first. Otherwise the layers are searched much as for
// labels, skipping the stream sound, action and label layers. The tag is read only when the chosen
// span has a sound instance.
void kroSWFImporter::ImportStartSound(kroMovieClip* clip, unsigned short f, const CSWFTag* tag)
{
    kroFrameClip* target = clip->GetEmptyEventSoundFC(f);
    for (size_t i = 0; !target && i < clip->m_layerList.size(); ++i) {
        kroLayer* layer = clip->m_layerList[i].get();
        if (IsNamed(layer, ext_res_streamSoundLayerName) || IsNamed(layer, ext_res_actionLayerName) ||
            IsNamed(layer, ext_res_labelLayerName))
            continue;
        if (!IsNamed(layer, ext_res_eventSoundLayerName)) {
            auto* sounds = clip->InsertLayerBefore(layer, new kroLayer(ext_res_eventSoundLayerName, 0));
            target = sounds->InsertFrameClip(new kroFrameClip(f, 1), f, true);
            break;
        }
        if (!layer->GetFrameClip(f)) {
            target = layer->InsertFrameClip(new kroFrameClip(f, 1), f, true);
            break;
        }
    }
    if (!target) {
        auto* sounds = new kroLayer(ext_res_eventSoundLayerName, 0);
        clip->AddLayer(sounds);
        target = sounds->InsertFrameClip(new kroFrameClip(f, 1), f, true);
    }
    if (target && target->m_sound) ImportStartSoundTag(tag, target->m_sound.get());
}

// All DoAction blocks of a frame end up as code blocks of one action on the action layer's span
// there. Without an action layer nothing is imported.
void kroSWFImporter::ImportDoAction(Timeline& t, unsigned short f, const CSWFTag* tag)
{
    if (!t.actionLayer) return;
    kroFrameClip* fc = t.actionLayer->GetFrameClip(f);
    if (!fc) fc = t.actionLayer->InsertFrameClip(new kroFrameClip(f, 1), f, true);
    if (!fc) return;
    if (!fc->m_action) {
        fc->m_action = std::make_unique<kroAction>();
        fc->m_action->m_swfVersion = static_cast<uint32_t>(m_pParse->m_nSWFVersion);
        fc->m_action->m_type = actionSegFrame;
    }
    BinActionSeg block;
    GetTagData(tag, block.data, false);
    fc->m_action->m_codeBlocks.push_back(std::move(block));
}

// Splits the stream blocks into runs, and a frame gap between blocks starts a new run. Each run's
// length counts its blocks, not its frames. With f 3 and blocks at frames 3, 4, 5, 8, 9, the runs
// are (3, 3 blocks) and (8, 2 blocks).
void kroSWFImporter::ImportStreamSound(Timeline& t, unsigned short f, CSWFTag* head)
{
    std::vector<CSWFTag*> run;
    unsigned long start = f, prev = f, n = 0;
    for (CSWFTag* b : head->m_childList) {
        if (!b || b->Code() != kTagSoundStreamBlock) continue;
        const auto wide = m_pParse->m_streamBlockFrames.find(b);
        // The parser's map gives a block's frame when it has one; otherwise the tag's own number
        // is used.
        const unsigned long bf = wide != m_pParse->m_streamBlockFrames.end() ? wide->second : b->m_tagPair.num;
        // Blocks past the last frame a timeline can hold are dropped.
        if (bf >= kMaxFrameIndex) break;
        if (bf > prev) {
            if (n > 0) AddStreamSoundSpan(t, head, run, static_cast<unsigned short>(start), n, false);
            run.clear();
            start = bf;
            n = 0;
        }
        run.push_back(b);
        ++n;
        prev = bf + 1;
    }
    if (n > 0) AddStreamSoundSpan(t, head, run, static_cast<unsigned short>(start), n, true);
}

// A temporary head tag that lists only this run's blocks is used to export their sound data. Its
// list is emptied before it goes out of scope. The exported buffer is held by data, so unique_ptr
// releases it with delete[] on every return.
void kroSWFImporter::AddStreamSoundSpan(Timeline& t, CSWFTag* head, const std::vector<CSWFTag*>& blocks,
                                        unsigned short start, unsigned long length, bool lastRun)
{
    if (!t.soundLayer) return;
    CSWFTag work(head->ID(), head->Code(), head->m_tagPair.num, head->m_tagPair.offset, head->m_tagPair.length);
    work.m_childList = blocks;
    unsigned char* bytes = nullptr;
    unsigned long size = 0;
    const bool exported = m_pParse->ExportSoundData(&bytes, &size, &work) && bytes && size <= UINT32_MAX;
    work.m_childList.clear();
    std::unique_ptr<uint8_t[]> data(bytes);
    // The last run gets no span without data, but earlier runs still get a span whose sound is
    // empty.
    if (lastRun && (!exported || size == 0)) return;
    const unsigned long room = kroMaxFrames - start;
    // The span length is cut to kroMaxFrames - start so the span stays inside the timeline.
    auto* fc = new kroFrameClip(start, static_cast<unsigned short>(std::min(length, room)));
    auto sound = std::make_unique<kroSound>();
    fc->m_sound->m_soundType = kroSoundInstance::soundStream;
    fc->m_sound->m_soundObj = sound.get();
    fc->m_sound->m_hasLoops = false;
    fc->m_sound->m_loopCount = 1;
    // The sound leaves the unique_ptr only after the span is placed, so a failed insert frees it.
    if (!t.soundLayer->InsertFrameClip(fc, start, true)) return;
    kroSound* entered = sound.release();
    AddToLibrary(entered, head);
    if (exported) entered->SetImportData(std::move(data), static_cast<uint32_t>(size));
}

// Layers that are null are removed. A dummy layer holding the full frame count is added when no
// layer reaches the sprite's last frame. The first layer becomes current, or -1 when none are
// left.
void kroSWFImporter::FinishTimeline(Timeline& t)
{
    kroMovieClip* clip = t.clip;
    auto& layers = clip->m_layerList;
    layers.erase(std::remove_if(layers.begin(), layers.end(), [](const auto& layer) { return layer->IsNull(); }),
                 layers.end());
    const unsigned long frames = std::min<unsigned long>(t.tag->m_frameList.size(), kroMaxFrames);
    if (clip->GetMaxTime() < frames)
        clip->AddLayer(new kroLayer(ext_res_dummyLayerName, static_cast<unsigned int>(frames)));
    clip->m_curLayer = layers.empty() ? -1 : 0;
}

// The body is a 16-bit sound id followed by a SOUNDINFO record. It needs a known sound that has
// raw data. The record is read whole first, so a failure leaves the instance untouched. A loop
// count also goes onto the instance, and an envelope sets the preset effect, judged against the
// sound's maximum position.
bool kroSWFImporter::ImportStartSoundTag(const CSWFTag* tag, kroSoundInstance* instance)
{
    std::vector<uint8_t> body;
    if (!instance || !GetTagData(tag, body, false) || body.size() < 2) return false;
    Cursor c(body.data(), body.size());
    kroObj* obj = FindCharacter(c.U16());
    if (!obj || !obj->IsGObjInstanceOf(kroTypeSound)) return false;
    auto* sound = static_cast<kroSound*>(obj);
    if (sound->GetRawDataLen() == 0) return false;
    SoundInfoFields f;
    if (!ReadSoundInfo(c, f)) return false;
    instance->m_soundType = kroSoundInstance::soundEvent;
    instance->m_soundObj = sound;
    kroSoundInfo& info = instance->m_soundInfo;
    ApplySoundInfo(f, info);
    if (f.flags & kroSoundInfo::kHasLoops) {
        instance->m_loopCount = f.loops;
        instance->m_hasLoops = true;
    }
    if (f.flags & kroSoundInfo::kHasEnvelope) info.m_effect = EnvelopeEffect(f.envelope, sound->GetMaxPos44(), info.m_effect);
    return true;
}

// Walks a clip-action list: a reserved 16-bit word, the all-events flags, then records until the
// flags are zero. Each record is its flags, a 32-bit size, a key code when flag 0x20000 is set,
// then its actions. Flags take 4 bytes from SWF version 6 and 2 bytes before. In version 6 the
// first record's flags sit at bytes 6 to 9, its size at 10 to 13 and its actions from 14. The
// return value is the position reached.
uint32_t kroSWFImporter::ImportClipAction(const uint8_t* bytes, uint32_t length, std::list<BinActionSeg>& blocks) const
{
    if (!bytes) return 0;
    const bool wide = m_pParse && m_pParse->m_nSWFVersion >= 6;
    const uint32_t flagBytes = wide ? 4 : 2;
    // Reserved word and the all-events flags come first.
    uint32_t pos = 2 + flagBytes;
    auto readFlags = [&](uint32_t& flags) {
        // pos never passes length here, so the subtraction cannot wrap.
        if (length - pos < flagBytes) return false;
        Cursor c(bytes + pos, flagBytes);
        flags = wide ? c.U32() : c.U16();
        pos += flagBytes;
        return true;
    };
    uint32_t flags = 0;
    if (length < pos || !readFlags(flags)) return std::min(pos, length);
    while (flags) {
        if (length - pos < 4) break;
        uint32_t size = Cursor(bytes + pos, 4).U32();
        pos += 4;
        // A record larger than what is left stops the walk; the blocks read so far stay.
        if (size > length - pos) break;
        uint8_t keyCode = 0;
        if (flags & 0x20000) {
            // A key-press record holds its key code first.
            if (size < 1) break;
            // The key code counts within the record size, so it is taken out of both size and
            // position.
            keyCode = bytes[pos];
            --size;
            ++pos;
        }
        BinActionSeg block;
        block.data.assign(bytes + pos, bytes + pos + size);
        block.flags = flags;
        block.keyCode = keyCode;
        blocks.push_back(std::move(block));
        pos += size;
        if (pos >= length || !readFlags(flags)) break;
    }
    return pos;
}

// The body is a button id, then a sound id for each of four states, each followed by a SOUNDINFO
// when the id is not 0. A sound goes onto the span at the state's frame on the button's depth-1
// layer. A short body, or an id that names a non-sound, gives false, and states already applied
// stay.
bool kroSWFImporter::ImportButtonSoundTag(const CSWFTag* tag)
{
    std::vector<uint8_t> body;
    if (!GetTagData(tag, body, false) || body.size() < 2) return false;
    Cursor c(body.data(), body.size());
    auto* button = dynamic_cast<kroButton*>(FindCharacter(c.U16()));
    if (!button) return false;
    kroLayer* layer = button->m_pMovieClip ? button->m_pMovieClip->GetLayer(NameWithNumber(ext_res_layerName, 1).c_str())
                                           : nullptr;
    for (unsigned short state = 0; state < 4; ++state) {
        if (c.Left() < 2) return false;
        const uint16_t id = c.U16();
        if (id == 0) continue;
        kroObj* obj = FindCharacter(id);
        SoundInfoFields f;
        if (obj && !obj->IsGObjInstanceOf(kroTypeSound)) return false;
        // An unknown sound id still has its record read, so the next state starts at the right
        // byte.
        if (!ReadSoundInfo(c, f)) return false;
        if (!obj) continue;
        kroFrameClip* fc = layer ? layer->GetFrameClip(state) : nullptr;
        if (!fc || !fc->m_sound) continue;
        fc->m_sound->m_soundType = kroSoundInstance::soundEvent;
        fc->m_sound->m_soundObj = static_cast<kroSound*>(obj);
        ApplySoundInfo(f, fc->m_sound->m_soundInfo);
    }
    return true;
}
