/*
 * Writes the binary records of one timeline: a page record holding its layers, each layer holding
 * its frame records, and each frame holding its drawn shape and one instance record per placed
 * object. Every record goes through CFLAPageStorage::WriteEntry, which assigns the record's index
 * before calling its Write. A Write therefore returns that index, and records nested inside it get
 * later ones. The page first builds a flat layer list, then writes it from the back, nesting mask
 * and guide groups under their parent entry. Shape-tween spans are split here into a tweened start
 * frame and a one-frame end frame that carry generated shapes.
 */
#include "FLAConvert/FlaLib/FLAPage.h"

#include <algorithm>

#include "FLAConvert/FlaLib/FLABinStream.h"
#include "FLAConvert/FlaLib/FLAContents.h"
#include "FLAConvert/FlaLib/FLAGuideLayer.h"
#include "FLAConvert/FlaLib/FLAInstance.h"
#include "FLAConvert/FlaLib/FLAMorphShape.h"
#include "FLAConvert/FlaLib/FLAScript.h"
#include "FLAConvert/FlaLib/FLAShapeRecord.h"
#include "VAVIza/CSWFLib/kroAction.h"
#include "VAVIza/CSWFLib/kroFrameClip.h"
#include "VAVIza/CSWFLib/kroMorphShape.h"
#include "VAVIza/CSWFLib/kroMovieClip.h"
#include "VAVIza/CSWFLib/kroShape.h"
#include "VAVIza/CSWFLib/kroSound.h"
#include "VAVIza/CSWFLib/kroSoundInfo.h"
#include "VAVIza/CSWFLib/kroText.h"

namespace {

// The global document version picks several version bytes and the optional trailing fields below.
int Version() { return CFLAContents::m_flaVersion; }

void Tail(oFLABinStream& os, std::initializer_list<uint8_t> bytes)
{
    for (uint8_t b : bytes) os.U8(b);
}

// The placement at i, or the last one the key has (null for none).
const kroCharacter* PlacementAt(const kroCharacterKey& key, unsigned long i)
{
    // With 3 placements, index 5 gives placement 2; a key with none gives null.
    const int n = key.GetCharacterCount();
    if (n <= 0) return nullptr;
    return key.GetCharacter(std::min<unsigned long>(i, static_cast<unsigned long>(n - 1)));
}

bool HasText(const kroAction* a) { return a && !a->m_sourceCode.empty(); }

}  // namespace

// --- frames ---

CFLAFrame::~CFLAFrame()
{
    // Frames built for shape tweens are created with new in CFLALayer::Write and passed with
    // borrowed false, so they are deleted here; spans taken from the layer stay with it.
    if (!m_borrowed) delete m_fc;
}

int64_t CFLAFrame::WriteCKey(kroCharacterKey* key, CFLAPageStorage& storage)
{
    if (!key || !key->m_obj || key->GetCharacterCount() <= 0) return -1;
    kroObj* obj = key->m_obj;
    switch (obj->m_objType) {
    case kroTypeVideo: {
        CFLAVideo r(key, true);
        return storage.WriteEntry(r);
    }
    case kroTypeShape: {
        CFLASymbol r(key, true);
        return storage.WriteEntry(r);
    }
    case kroTypeText: {
        const auto* text = dynamic_cast<const kroText*>(obj);
        // Static text becomes a symbol instance only when the storage asks for text as symbols;
        // all other text is written as a text record, and an object that is not a kroText writes
        // nothing.
        if (text && text->m_textType == gtextStatic && storage.m_textAsSymbol) {
            CFLASymbol r(key, true);
            return storage.WriteEntry(r);
        }
        if (!text) return -1;
        CFLAText r(key, true);
        return storage.WriteEntry(r);
    }
    case kroTypeButton: {
        CFLAButton r(key, true);
        return storage.WriteEntry(r);
    }
    case kroTypeSprite:
    case kroTypeSpriteExt: {
        CFLASprite r(key, true);
        return storage.WriteEntry(r);
    }
    case kroTypeImage: {
        // Placed through the graphic symbol that draws it, when there is one.
        const auto* symbols = storage.get_os().m_bitmapSymbols;
        // The map goes from the image's id to a symbol id, which replaces the key's own id in the
        // record; without the map or an entry, nothing is written.
        if (!symbols) return -1;
        const auto it = symbols->find(obj->m_id);
        if (it == symbols->end()) return -1;
        CFLASymbol r(key, true);
        r.m_characterId = it->second;
        return storage.WriteEntry(r);
    }
    default:
        return -1;
    }
}

int64_t CFLAFrame::Write(CFLAPageStorage& storage)
{
    oFLABinStream& os = storage.get_os();
    const int v = Version();
    os.U8(0);
    // Only a kroShape on the frame clip is written as the drawn shape; for shape-tween frames this
    // is the state built by FLAMorphStartState or FLAMorphEndState.
    if (auto* shape = dynamic_cast<kroShape*>(m_fc ? m_fc->m_pObj.get() : nullptr)) {
        CFLAShape record(shape, true);
        storage.WriteEntry(record);
    }
    if (m_fc)
        for (const auto& key : m_fc->m_keys) WriteCKey(key.get(), storage);
    os.U16(0);
    storage.WriteContainerBloak();
    os.U8(v <= 7 ? 2 : 3);
    unsigned char fixed[38] = {};
    fixed[2] = fixed[14] = 1;
    fixed[24] = 5;
    os.WriteArrayData(fixed, sizeof fixed);
    os.U8(v <= 6 ? 22 : v == 7 ? 23 : 24);
    os.U16(m_fc ? m_fc->m_length : 0);

    // Frames without a clip read a default-constructed tween parameter set, so the rotation fields
    // below still have values.
    static const kroMotionTweenParam kNoTween;
    const kroMotionTweenParam& t = m_fc ? m_fc->m_motionParam : kNoTween;
    // Motion flags: orient to path sets 0x01, scale sets 0x06, snap sets 0x10. A shape tween
    // writes type 2 with flags 0, and anything else writes type 0 with flags 0.
    if (m_tween == kFLATweenMotion) {
        uint8_t flags = 0;
        if (t.m_bOrientToPath) flags |= 0x01;
        if (t.m_bTweenScale) flags |= 0x06;
        if (t.m_bSnapToPath) flags |= 0x10;
        Tail(os, {1, flags});
    } else {
        Tail(os, {static_cast<uint8_t>(m_tween == kFLATweenShape ? 2 : 0), 0});
    }
    os.U16(0);

    const kroSoundInstance* sound = m_fc ? m_fc->m_sound.get() : nullptr;
    // No sound, or a sound without its object, writes id 0, loop count 0 and code 0.
    if (!sound || !sound->m_soundObj) {
        os.U32(0);
        os.U16(0);
        os.U8(0);
    } else {
        os.U32(sound->m_soundObj->m_id);
        // Stream sounds take their loop count from the instance, cut to 16 bits, and code 3. Other
        // sounds use their sound info: code 1 for sync-no-multiple, 2 for stop, else 0.
        if (sound->m_soundType == kroSoundInstance::soundStream) {
            os.U16(static_cast<uint16_t>(sound->m_loopCount));
            os.U8(3);
        } else {
            const kroSoundInfo& info = sound->m_soundInfo;
            os.U16(info.m_loopCount);
            os.U8(info.IsSyncNoMultiple() ? 1 : info.IsSyncStop() ? 2 : 0);
        }
    }
    static const unsigned char kMarks[10] = {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x3F, 0xFF, 0xFF};
    os.WriteArrayData(kMarks, sizeof kMarks);
    os.WriteShortString(m_fc ? m_fc->m_label : std::string());
    // m_extra follows the span's own script; the layer sets it only for the first frame record of
    // the current layer.
    FLAWriteAction(m_fc ? m_fc->m_action.get() : nullptr, os, m_extra);
    // Rotate mode 3 is written as 2, mode 2 as 1, and any other as 0.
    os.U32(t.m_rotateMode == 3 ? 2 : t.m_rotateMode == 2 ? 1 : 0);
    os.U32(static_cast<uint32_t>(t.m_rotateTimes));
    os.U32(0);
    os.U32(0);
    os.U32(0);
    os.WriteShortString(std::string());
    os.U32(1);
    os.U32(0);
    os.U32(0);
    if (v >= 8) {
        os.U32(1);
        os.U32(0);
    }
    // The index was assigned by WriteEntry before this call.
    return m_index;
}

// --- layers ---

CFLALayer::~CFLALayer()
{
    if (!m_borrowed) delete m_layer;
}

int64_t CFLALayer::Write(CFLAPageStorage& storage)
{
    oFLABinStream& os = storage.get_os();
    const int v = Version();
    os.U8(0);
    const kroMovieClip* clip = m_clip ? m_clip : (m_layer ? m_layer->m_pMovieClip : nullptr);
    // The page's init action is pending only for the current layer and only when it has source
    // text. The lambda hands it to the first frame record written and then clears it, so later
    // frames get none.
    const kroAction* pending = m_current && clip && HasText(clip->m_pAction.get()) ? clip->m_pAction.get() : nullptr;
    auto frame = [&](kroFrameClip* fc, int32_t tween, bool borrowed) {
        CFLAFrame record(fc, tween, borrowed, pending);
        pending = nullptr;
        storage.WriteEntry(record);
    };
    if (m_layer) {
        for (const auto& owned : m_layer->m_frameClips) {
            kroFrameClip* fc = owned.get();
            if (!fc) continue;
            const kroCharacterKey* key = fc->m_keys.empty() ? nullptr : fc->m_keys.front().get();
            const auto* morph = key ? dynamic_cast<const kroMorphShape*>(key->m_obj) : nullptr;
            const kroCharacter* first = key ? PlacementAt(*key, 0) : nullptr;
            // A span is split only when its first key holds a morph shape with at least one
            // placement and the span has frames. Anything else is written as it is, borrowed, and
            // gets a motion tween when the clip's motion flag is set.
            if (!morph || !first || fc->m_length == 0) {
                frame(fc, (fc->m_flags & kroFrameMotion) ? kFLATweenMotion : kFLATweenNone, true);
                continue;
            }
            // A span starting at 10 with length 5 becomes a shape-tweened start frame at 10 of
            // length 4 and an untweened end frame at 14 of length 1. A span of length 1 keeps only
            // a start frame of length 1, and no end state is built.
            const unsigned short head = fc->m_length == 1 ? 1 : static_cast<unsigned short>(fc->m_length - 1);
            auto start = new kroFrameClip(fc->m_start, head);
            start->m_pObj = FLAMorphStartState(*morph, first->m_matrix);
            frame(start, kFLATweenShape, false);
            if (fc->m_length >= 2) {
                auto end = new kroFrameClip(static_cast<unsigned short>(fc->m_start + fc->m_length - 1), 1);
                // The end state uses the placement at the span's last frame, or the key's last
                // placement when there are fewer; placement 0 exists, so this is never null.
                end->m_pObj = FLAMorphEndState(*morph, PlacementAt(*key, fc->m_length - 1u)->m_matrix);
                frame(end, kFLATweenNone, false);
            }
        }
    }
    os.U16(0);
    storage.WriteContainerBloak();
    os.U8(v <= 6 ? 10 : 11);
    os.WriteShortString(m_layer ? m_layer->m_name : std::string());
    os.U8(m_current ? 1 : 0);
    os.U8(m_kind == kFLALayerGuide ? 1 : 0);
    os.U8(0);
    os.U32(0xFFFFFFFFu);
    os.U32(0x0000FFFFu);
    os.U32(0);
    os.U32(1);
    // Guide layers also set the earlier flag byte; this kind byte is 4 for a mask, 1 for a guide,
    // and 0 for normal, guided and masked layers.
    os.U8(m_kind == kFLALayerMask ? 4 : m_kind == kFLALayerGuide ? 1 : 0);
    return m_index;
}

// --- pages ---

CFLAPage::~CFLAPage()
{
    if (!m_borrowed) delete m_clip;
}

void CFLAPage::MakeFLALayerList(LayerList& list) const
{
    if (!m_clip) return;
    const auto& layers = m_clip->m_layerList;
    // Every entry starts not current and carries the page's clip, so the init action can follow
    // whichever entry Write marks current.
    auto entry = [&](kroLayer* l, int32_t kind, bool borrowed, uint16_t size) {
        return std::make_unique<CFLALayer>(l, kind, borrowed, size, false, m_clip);
    };
    for (size_t i = 0; i < layers.size();) {
        kroLayer* layer = layers[i].get();
        if (!layer) {
            ++i;
            continue;
        }
        // A mask collects the masked layers right after it, stopping at the first one that is null
        // or not masked; they are all borrowed.
        if (layer->m_bMask) {
            size_t masked = 0;
            size_t j = i + 1;
            for (; j < layers.size() && layers[j] && layers[j]->m_bMasked; ++j, ++masked)
                list.push_back(entry(layers[j].get(), kFLALayerMasked, true, 1));
            // The mask goes just before the last masked entry, so masked layers A, B, C give A, B,
            // mask, C. The last entry's group size counts the mask and the masked layers, 4 here.
            // A mask with no masked layers is pushed alone with size 1.
            auto mask = entry(layer, kFLALayerMask, true, 1);
            if (masked == 0)
                list.push_back(std::move(mask));
            else
                list.insert(list.end() - 1, std::move(mask));
            list.back()->m_groupSize = static_cast<uint16_t>(std::min<size_t>(1 + masked, 0xFFFF));
            i = j;
            continue;
        }
        ++i;
        // Other layers without frame spans get no entry.
        if (layer->m_frameClips.empty()) continue;
        // A generated guide layer is owned by its entry (borrowed false). It comes right before
        // the layer it guides, which carries group size 2.
        if (std::unique_ptr<kroLayer> guide = FLABuildGuideLayer(layer)) {
            list.push_back(entry(guide.release(), kFLALayerGuide, false, 1));
            list.push_back(entry(layer, kFLALayerGuided, true, 2));
        } else {
            list.push_back(entry(layer, kFLALayerNormal, true, 1));
        }
    }
}

void CFLAPage::WriteFLALayerList(LayerList& list, CFLAPageStorage& storage)
{
    oFLABinStream& os = storage.get_os();
    size_t end = list.size();  // entries [0, end) are left to write
    // Each step takes the group that ends at end-1; its size is read from that last entry and
    // capped at the entries left.
    while (end > 0) {
        CFLALayer& last = *list[end - 1];
        const size_t n = std::min<size_t>(last.m_groupSize, end);
        const bool group = (last.m_kind == kFLALayerGuided || last.m_kind == kFLALayerMasked) && n >= 2;
        // A single entry is followed by 0, 0, 1, 1. Its first two bytes are what WriteEntryID
        // writes for index 0, in the place where a group member writes its parent's index.
        if (!group) {
            storage.WriteEntry(last);
            Tail(os, {0, 0, 1, 1});
            --end;
            continue;
        }
        // The parent is the entry just before the last: the mask of a mask group or the generated
        // guide of a guided pair. It is written right after the last entry, in that entry's
        // parent-index place, so it has its index before any sibling refers to it.
        CFLALayer& parent = *list[end - 2];
        storage.WriteEntry(last);
        storage.WriteEntry(parent);
        Tail(os, {0, 0, 1, 1});
        Tail(os, {1, 1});
        // k runs from end-3 down to end-n, writing the remaining members back to front, each
        // followed by the parent's index. For A, B, mask, C (n 4) the order is C, mask, B, A; for
        // a guided pair the loop does not run.
        for (size_t k = end - 2; k-- > end - n;) {
            storage.WriteEntry(*list[k]);
            CFLAPageStorage::WriteEntryID(storage, parent.m_index);
            Tail(os, {1, 1});
        }
        // The group ends with one more copy of the parent's index.
        CFLAPageStorage::WriteEntryID(storage, parent.m_index);
        end -= n;
    }
}

int64_t CFLAPage::Write(CFLAPageStorage& storage)
{
    oFLABinStream& os = storage.get_os();
    const int v = Version();
    os.U8(0);
    LayerList list;
    MakeFLALayerList(list);
    // The count field is 16 bits and counts one more than the list.
    if (list.size() + 1 > 0xFFFF) return -1;
    // The current entry is the first one in list order whose layer has frame spans, generated ones
    // included, else the first entry. An empty list marks none.
    auto withFrames = std::find_if(list.begin(), list.end(),
                                   [](const auto& e) { return e->m_layer && !e->m_layer->m_frameClips.empty(); });
    if (withFrames != list.end())
        (*withFrames)->m_current = true;
    else if (!list.empty())
        list.front()->m_current = true;
    WriteFLALayerList(list, storage);
    os.U16(0);
    storage.WriteContainerBloak();
    os.U8(v <= 6 ? 3 : v == 7 ? 5 : 7);
    // The check above keeps this value within 16 bits.
    os.U16(static_cast<uint16_t>(list.size() + 1));
    if (v >= 7) os.U16(1);
    if (v >= 8) os.U32(0);
    os.U32(0);
    return m_index;
}

int64_t FLAWriteMovieClipToBinStream(kroMovieClip* clip, oFLABinStream& os, bool textAsSymbol)
{
    // A fresh storage restarts class and object indices for each stream. The result counts every
    // byte from the leading 1 on.
    const uint64_t before = os.Size();
    CFLAPageStorage storage(&os);
    storage.m_textAsSymbol = textAsSymbol;
    CFLAPage page(clip, true);
    os.U8(1);
    // The page is the stream's first record, so WriteEntry gives it index 2 unless its Write fails
    // with -1.
    if (storage.WriteEntry(page) <= 0) return -1;
    return static_cast<int64_t>(os.Size() - before);
}
