/*
 * Keeps a movie clip's timeline: each layer holds frame clips laid end to end with guide lines for
 * curved paths, and a movie clip holds its layers in order plus the current layer, time and a
 * layer-name counter. A sprite owns one movie clip and points it back at itself. After inserting
 * or removing clips, the layer recomputes each clip's m_start from the end of the clip before it,
 * so edits must go through those methods. Writing goes layer, then clips, then guides; reading
 * picks one of several stored forms by the document version reported by kroDataKeeper.
 */
#include "VAVIza/CSWFLib/kroMovieClip.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "VAVIza/CSWFLib/kroBinStream.h"
#include "VAVIza/CSWFLib/kroDataKeeper.h"
#include "VAVIza/CSWFLib/kroResNames.h"
#include "VAVIza/CSWFLib/kroSound.h"
#include "VAVIza/CSWFLib/kroSoundInfo.h"
#include "VAVIza/CSWFLib/kroSoundInfo.h"

namespace {

// Smallest stream forms, for checking counts before allocating.
constexpr uint32_t kMinLayerBytes = 4 + 4 + 4 + 4 + 4;
// kMinLayerBytes is the per-item floor in ReadLayers, and kMinSpanBytes is the per-frame-clip
// floor in kroLayer::ReadFromBinStream.
constexpr uint32_t kMinSpanBytes = 4 + 2 + 2 + 4 + 4 + 1 + 4 + 13 + 1 + 4 + 20 + 6;

// For example, NameWithNumber("Layer", 3) gives "Layer 3"; GetLayerImportDepth later reads the
// number back from such names.
std::string NameWithNumber(const char* text, long n) { return std::string(text) + " " + std::to_string(n); }

}  // namespace

// --- kroLayer ---

kroLayer::kroLayer(const char* name, unsigned int length) : m_name(name ? name : "")
{
    // A positive length starts the layer with one clip at frame 0, clamped to kroMaxFrames; a
    // length of 0 leaves the layer with no clips.
    if (length) InsertFrameClip(new kroFrameClip(0, static_cast<unsigned short>(std::min(length, kroMaxFrames))), 0, true);
}

kroLayer::~kroLayer() { Clear(); }

// Both lists own their entries, so clearing them ends the clips and guide lines together.
void kroLayer::Clear()
{
    m_frameClips.clear();
    m_guideLines.clear();
}

int kroLayer::GetMaxTime() const
{
    // Because clips are laid end to end, the last clip's End() is the layer's length.
    return m_frameClips.empty() ? 0 : static_cast<int>(m_frameClips.back()->End());
}

// Sums clip lengths rather than reading m_start. With lengths 5 and 3, frame 4 maps to the first
// clip, frame 5 to the second, and frame 8 to end().
kroLayer::FrameClipList::iterator kroLayer::GetFrameClipIndex(unsigned short frame)
{
    uint32_t at = 0;
    for (auto it = m_frameClips.begin(); it != m_frameClips.end(); ++it) {
        at += (*it)->m_length;
        if (frame < at) return it;
    }
    return m_frameClips.end();
}

kroFrameClip* kroLayer::GetFrameClip(unsigned short frame)
{
    auto it = GetFrameClipIndex(frame);
    return it == m_frameClips.end() ? nullptr : it->get();
}

kroFrameClip* kroLayer::InsertFrameClip(kroFrameClip* fc, unsigned short frame, bool extend)
{
    // Ownership is taken at once, so on every nullptr return fc has already been deleted and the
    // caller must not touch it.
    std::unique_ptr<kroFrameClip> owned(fc);
    if (!fc || fc->m_length == 0) return nullptr;
    fc->m_pLayer = this;
    const uint32_t maxTime = static_cast<uint32_t>(GetMaxTime());
    // Inside the used range: the clip is inserted at frame and every later clip shifts right by
    // its length, so the grown total must stay within kroMaxFrames.
    if (frame < maxTime) {
        if (maxTime + fc->m_length > kroMaxFrames) return nullptr;
        // Splitting first guarantees that a clip starts exactly at frame, so the insert lands on a
        // boundary instead of inside a clip.
        ConvertToKeyFrame(frame);
        auto at = GetFrameClipIndex(frame);
        auto inserted = m_frameClips.insert(at, std::move(owned));
        // Only the clips after the inserted one get new m_start values, each taken from its
        // predecessor's End().
        UpdateStartTime(inserted->get());
        return fc;
    }
    // At or past the end: a non-null last clip is either stretched up to frame (extend) or
    // followed by a gap clip. For example, with the last clip at 0 of length 5 and frame 8, the
    // gap clip covers frames 5 to 7.
    if (static_cast<uint32_t>(frame) + fc->m_length > kroMaxFrames) return nullptr;
    if (!m_frameClips.empty()) {
        kroFrameClip* last = m_frameClips.back().get();
        if (!last->IsNull()) {
            if (extend) {
                // With the last clip starting at 2 and frame 8, its length becomes 6. A refusal
                // from ChangeLength aborts the whole insert.
                if (!last->ChangeLength(static_cast<unsigned short>(frame - last->m_start))) return nullptr;
            } else if (frame > last->End()) {
                auto gap = std::make_unique<kroFrameClip>(static_cast<unsigned short>(last->End()),
                                                          static_cast<unsigned short>(frame - last->End()));
                gap->m_pLayer = this;
                m_frameClips.push_back(std::move(gap));
            }
        }
    } else if (frame != 0) {
        // On an empty layer, a filler clip covers frames 0 to frame-1 so the new clip starts where
        // asked.
        auto gap = std::make_unique<kroFrameClip>(0, frame);
        gap->m_pLayer = this;
        m_frameClips.push_back(std::move(gap));
    }
    m_frameClips.push_back(std::move(owned));
    return fc;
}

// Makes a clip boundary at frame. If a clip already starts there, that clip is returned; otherwise
// the covering clip keeps its first `at` frames and a new clip with the same flags takes the rest.
// For example, a clip at 4 of length 6 split at 7 becomes length 3, plus a new clip at 7 of length
// 3. A frame past the end gives nullptr.
kroFrameClip* kroLayer::ConvertToKeyFrame(unsigned short frame)
{
    uint32_t start = 0;
    auto it = m_frameClips.begin();
    for (; it != m_frameClips.end(); ++it) {
        if (frame < start + (*it)->m_length) break;
        start += (*it)->m_length;
    }
    if (it == m_frameClips.end()) return nullptr;
    kroFrameClip* old = it->get();
    const uint32_t at = frame - start;
    if (at == 0) return old;
    auto split = std::make_unique<kroFrameClip>(frame, static_cast<unsigned short>(old->m_length - at));
    split->m_flags = old->m_flags;
    split->m_pLayer = this;
    // Keys are split at the same offset; only the parts BreakApart returns move into the new clip.
    for (auto& key : old->m_keys)
        if (kroCharacterKey* part = key->BreakApart(at)) split->AppendKey(part);
    old->m_length = static_cast<unsigned short>(at);
    kroFrameClip* result = split.get();
    m_frameClips.insert(std::next(it), std::move(split));
    return result;
}

kroFrameClip* kroLayer::ConvertToFrame(unsigned short) { return nullptr; }

kroFrameClip* kroLayer::RemoveFrameClip(unsigned short frame)
{
    auto it = GetFrameClipIndex(frame);
    if (it == m_frameClips.end()) return nullptr;
    // The caller owns the returned clip; later clips move down through UpdateAllStartTime.
    kroFrameClip* fc = it->release();
    m_frameClips.erase(it);
    UpdateAllStartTime();
    return fc;
}

void kroLayer::UpdateStartTime(const kroFrameClip* fc)
{
    // A clip not in this layer changes nothing. fc's own m_start is taken as correct and only its
    // followers are recomputed.
    auto it = std::find_if(m_frameClips.begin(), m_frameClips.end(), [fc](const auto& p) { return p.get() == fc; });
    if (it == m_frameClips.end()) return;
    for (auto prev = it++; it != m_frameClips.end(); prev = it++)
        (*it)->m_start = static_cast<unsigned short>((*prev)->End());
}

void kroLayer::UpdateAllStartTime()
{
    if (m_frameClips.empty()) return;
    // Anchors the first clip at 0 so the cascade rebuilds every start time.
    m_frameClips.front()->m_start = 0;
    UpdateStartTime(m_frameClips.front().get());
}

void kroLayer::SetClipDepth(int depth)
{
    for (auto& fc : m_frameClips) fc->SetClipDepth(depth);
}

int kroLayer::GetMaxDepth() const
{
    int depth = 0;
    for (const auto& fc : m_frameClips) depth = std::max(depth, fc->GetMaxDepth());
    return depth;
}

void kroLayer::GetShowList(std::vector<kroCharacter*>& out, unsigned short frame)
{
    // Only the clip covering frame contributes; a frame past the end adds nothing.
    if (kroFrameClip* fc = GetFrameClip(frame)) fc->GetShowList(out, frame);
}

void kroLayer::GetUsedObjs(std::list<kroObj*>& used) const
{
    for (const auto& fc : m_frameClips) fc->GetUsedObjs(used);
}

bool kroLayer::IsNull() const
{
    return std::all_of(m_frameClips.begin(), m_frameClips.end(), [](const auto& fc) { return fc->IsNull(); });
}

// Fills out with n points along a guide line from (x1,y1) to (x2,y2). Both ends must be nearest to
// the same guide and closer than 20 units to it, or false is returned. The work runs on a copy, so
// the layer's guides are never changed by the splits made here.
bool kroLayer::GetTPointList(long x1, long y1, long x2, long y2, int n, tPoint* out) const
{
    if (m_guideLines.empty() || n < 1 || !out) return false;
    const tPoint a{static_cast<int32_t>(x1), static_cast<int32_t>(y1)};
    const tPoint b{static_cast<int32_t>(x2), static_cast<int32_t>(y2)};
    const tGuidLine* bestA = nullptr;
    const tGuidLine* bestB = nullptr;
    double distA = 65536.0, distB = 65536.0;
    for (const auto& line : m_guideLines) {
        tGuidPoint* start = nullptr;
        tPoint nearest;
        const double da = tGuidLineNearestPoint(*line, a, start, nearest);
        const double db = tGuidLineNearestPoint(*line, b, start, nearest);
        if (da < distA) distA = da, bestA = line.get();
        if (db < distB) distB = db, bestB = line.get();
    }
    if (!bestA || bestA != bestB || distA >= 20.0 || distB >= 20.0) return false;
    kroGuidLinePtr copy(new tGuidLine);
    tGuidLineCreate(*copy);
    tGuidLineClone(*copy, *bestA);
    auto anchorNear = [&copy](const tPoint& p) -> tGuidPoint* {
        tGuidPoint* q = tGuidLineQuery(*copy, p.x, p.y, 60);
        // A queried point within 60 units is used as an anchor unless it is the head or a control
        // point; otherwise the nearest segment is split at the nearest point to make one.
        if (q != copy->head && q->type != kGuidPointControl) return q;
        tGuidPoint* start = nullptr;
        tPoint nearest;
        tGuidLineNearestPoint(*copy, p, start, nearest);
        if (!start || start == copy->head || !tGuidLineSplit(*copy, start, nearest)) return nullptr;
        return start->next->next;
    };
    tGuidPoint* from = anchorNear(a);
    tGuidPoint* to = anchorNear(b);
    if (!from || !to || from == to) return false;
    // Direction 0 when to comes after from in point order, 1 otherwise.
    const int forward = tGuidPointIndex(*copy, to) > tGuidPointIndex(*copy, from) ? 0 : 1;
    return tGuidLineSplit(*copy, from, to, n, forward, out);
}

kroLayer* kroLayer::Clone() const
{
    // Created with length 0 so that only the copied clips are present. m_sid stays unset here;
    // kroMovieClip::Clone copies it.
    auto* layer = new kroLayer(m_name.c_str(), 0);
    layer->m_bOption1 = m_bOption1;
    layer->m_bOption2 = m_bOption2;
    layer->m_bMask = m_bMask;
    layer->m_bMasked = m_bMasked;
    for (const auto& fc : m_frameClips) {
        kroFrameClip* copy = fc->Clone();
        copy->m_pLayer = layer;
        layer->m_frameClips.emplace_back(copy);
    }
    for (const auto& line : m_guideLines) {
        kroGuidLinePtr copy(new tGuidLine);
        tGuidLineCreate(*copy);
        tGuidLineClone(*copy, *line);
        layer->m_guideLines.push_back(std::move(copy));
    }
    return layer;
}

void kroLayer::WriteToBinStream(oBinStream& s) const
{
    // This order must match ReadFromBinStream field for field: sid, name, four flags, clip count
    // and clips, then guide count and guides.
    s << m_sid << m_name << m_bOption1 << m_bOption2 << m_bMask << m_bMasked;
    s << static_cast<uint32_t>(m_frameClips.size());
    for (const auto& fc : m_frameClips) fc->WriteToBinStream(s);
    s << static_cast<uint32_t>(m_guideLines.size());
    for (const auto& line : m_guideLines) kroGuidLineSerializer::WriteToBinStream(line.get(), s);
}

bool kroLayer::ReadFromBinStream(iBinStream& s)
{
    uint32_t count = 0;
    s >> m_sid >> m_name >> m_bOption1 >> m_bOption2 >> m_bMask >> m_bMasked >> count;
    if (!s.CheckCount(count, kMinSpanBytes)) return false;
    // Counting starts from the frames already present, so the kroMaxFrames limit covers the whole
    // layer, not just the clips read here.
    uint32_t frames = static_cast<uint32_t>(GetMaxTime());
    for (uint32_t i = 0; i < count; ++i) {
        auto fc = std::make_unique<kroFrameClip>(0, 1);
        fc->m_pLayer = this;
        kroFrameClip* read = fc.get();
        // Each clip is appended before it is read, so a failed read leaves a partly read clip
        // owned by the layer.
        m_frameClips.push_back(std::move(fc));
        if (!read->ReadFromBinStream(s)) return false;
        frames += read->m_length;
        if (frames > kroMaxFrames) {
            s.SetError();
            return false;
        }
    }
    s >> count;
    if (!s.CheckCount(count, 4)) return false;
    for (uint32_t i = 0; i < count; ++i) {
        kroGuidLinePtr line(kroGuidLineSerializer::ReadFromBinStream(s));
        if (!line) return false;
        m_guideLines.push_back(std::move(line));
    }
    return s.Good();
}

// --- kroMovieClip ---

kroMovieClip::~kroMovieClip() = default;

void kroMovieClip::Adopt(kroLayer* layer)
{
    layer->m_pMovieClip = this;
    // The sid is the counter's current value; only GenerateNextLayerName advances the counter, so
    // layers adopted between two calls share a sid.
    layer->m_sid = static_cast<uint32_t>(m_layerCounter);
}

void kroMovieClip::AddLayer(kroLayer* layer)
{
    if (!layer) return;
    Adopt(layer);
    m_layerList.emplace_back(layer);
}

kroLayer* kroMovieClip::InsertLayerBefore(kroLayer* existing, kroLayer* layer)
{
    if (!layer) return nullptr;
    // A null or foreign existing layer gives -1, and the new layer then goes to the end.
    const int i = GetLayerIndex(existing);
    Adopt(layer);
    if (i < 0) m_layerList.emplace_back(layer);
    else m_layerList.emplace(m_layerList.begin() + i, layer);
    return layer;
}

kroLayer* kroMovieClip::InsertLayerAfter(kroLayer* existing, kroLayer* layer)
{
    if (!layer) return nullptr;
    const int i = GetLayerIndex(existing);
    Adopt(layer);
    if (i < 0) m_layerList.emplace_back(layer);
    else m_layerList.emplace(m_layerList.begin() + i + 1, layer);
    return layer;
}

// Finds the mask layer named for depth, then looks through the run of masked layers right below
// it. The new layer goes after the masked layer with the smallest import depth still above its
// own, or straight after the mask if none is found. For example, with masked depths 10 and 7 below
// the mask and d = 5, it goes after the 7. No sid is assigned here.
bool kroMovieClip::InsertMaskedLayer(kroLayer* layer, unsigned short depth)
{
    if (!layer) return false;
    const int mask = GetLayerIndex(GetLayer(NameWithNumber(ext_res_maskLayerName, depth).c_str()));
    if (mask < 0) return false;
    const int d = GetLayerImportDepth(layer);
    size_t anchor = static_cast<size_t>(mask);
    int bound = 65535;
    for (size_t i = anchor + 1; i < m_layerList.size() && m_layerList[i]->m_bMasked; ++i) {
        const int depthHere = GetLayerImportDepth(m_layerList[i].get());
        if (depthHere > d && depthHere < bound) {
            anchor = i;
            bound = depthHere;
        }
    }
    layer->m_pMovieClip = this;
    m_layerList.emplace(m_layerList.begin() + static_cast<std::ptrdiff_t>(anchor) + 1, layer);
    return true;
}

void kroMovieClip::GenerateNextLayerName(std::string& name)
{
    // Increments before naming, so a counter at 2 yields the name numbered 3.
    ++m_layerCounter;
    name = NameWithNumber(ext_res_layerName, m_layerCounter);
}

kroLayer* kroMovieClip::GetLayer(const char* name) const
{
    if (!name) return nullptr;
    for (const auto& layer : m_layerList)
        if (layer->m_name == name) return layer.get();
    return nullptr;
}

kroLayer* kroMovieClip::GetLayerBySId(unsigned long id) const
{
    // Returns the first match, since sids can repeat.
    for (const auto& layer : m_layerList)
        if (layer->m_sid == id) return layer.get();
    return nullptr;
}

int kroMovieClip::GetLayerIndex(const kroLayer* layer) const
{
    if (!layer) return -1;
    for (size_t i = 0; i < m_layerList.size(); ++i)
        if (m_layerList[i].get() == layer) return static_cast<int>(i);
    return -1;
}

kroLayer* kroMovieClip::GetMaskLayer(const kroLayer* layer) const
{
    // Searches from the layer itself toward index 0; an unknown layer starts at -1 and finds
    // nothing.
    for (int i = GetLayerIndex(layer); i >= 0; --i)
        if (m_layerList[static_cast<size_t>(i)]->m_bMask) return m_layerList[static_cast<size_t>(i)].get();
    return nullptr;
}

bool kroMovieClip::HasInstance(const kroObj* obj) const
{
    std::vector<InstanceLocation> found;
    return FindInstance(obj, found);
}

bool kroMovieClip::FindInstance(const kroObj* obj, std::vector<InstanceLocation>& out) const
{
    // Records at most one location per clip, because break leaves that clip's keys. A null obj
    // matches nothing. out is appended to rather than cleared, so the result is true whenever out
    // is nonempty.
    for (const auto& layer : m_layerList)
        for (const auto& fc : layer->m_frameClips)
            for (const auto& key : fc->m_keys)
                if (obj && key->m_obj == obj) {
                    out.push_back({m_pOwner, layer.get(), fc.get(), key.get()});
                    break;
                }
    return !out.empty();
}

unsigned short kroMovieClip::GetMaxTime() const
{
    int t = 0;
    for (const auto& layer : m_layerList) t = std::max(t, layer->GetMaxTime());
    return static_cast<unsigned short>(std::min<int>(t, kroMaxFrames));
}

void kroMovieClip::GetShowList(std::vector<kroCharacter*>& out, unsigned short frame) const
{
    // Walks layers from the back of the list to the front.
    for (auto it = m_layerList.rbegin(); it != m_layerList.rend(); ++it) (*it)->GetShowList(out, frame);
}

void kroMovieClip::GetUsedObjs(std::list<kroObj*>& used) const
{
    for (const auto& layer : m_layerList) layer->GetUsedObjs(used);
}

void kroMovieClip::ChangeCurrentTime(unsigned short frame)
{
    m_curTime = frame;
    m_pCurFrameClip = nullptr;
    // An out-of-range m_curLayer leaves no current clip.
    if (m_curLayer >= 0 && static_cast<size_t>(m_curLayer) < m_layerList.size())
        m_pCurFrameClip = m_layerList[static_cast<size_t>(m_curLayer)]->GetFrameClip(frame);
}

kroFrameClip* kroMovieClip::GetEmptyFrameLabelFC(unsigned short frame) const
{
    // Layer 0 is skipped; the match must start exactly at frame.
    for (size_t i = 1; i < m_layerList.size(); ++i)
        for (const auto& fc : m_layerList[i]->m_frameClips)
            if (fc->m_start == frame && fc->m_label.empty()) return fc.get();
    return nullptr;
}

// A clip counts when its own sound is a stream, or otherwise when it has a video stream sound. The
// first such clip sets the outputs and any later one only sets several. Video sounds always use
// the custom export fields. If neither export mode applies, or the stream has no sound object, the
// outputs are left as passed in.
bool kroMovieClip::GetStreamSoundProperties(unsigned long& rate, unsigned short& bitRate, unsigned char& stereo,
                                            bool& several) const
{
    several = false;
    bool found = false;
    for (const auto& layer : m_layerList) {
        for (const auto& fc : layer->m_frameClips) {
            const kroSoundInstance* own = fc->m_sound.get();
            const bool ownStream = own && own->m_soundType == kroSoundInstance::soundStream;
            kroSound* videoSound = ownStream ? nullptr : fc->GetFirstVideoStreamSound();
            if (!ownStream && !videoSound) continue;
            if (found) {
                several = true;
                continue;
            }
            found = true;
            const kroSound* sound = ownStream ? own->m_soundObj : videoSound;
            if (!sound) continue;
            const uint8_t mode = ownStream ? sound->m_exportMode : uint8_t{kroSound::kExportCustom};
            if (mode == kroSound::kExportClosest) {
                uint32_t hz = 0;
                uint16_t bits = 0;
                uint8_t st = 0;
                sound->GetClosedExportProperties(hz, bits, st);
                rate = hz;
                bitRate = bits;
                stereo = st;
            } else if (mode == kroSound::kExportCustom) {
                rate = kroSound::GetU32SampleRate(sound->m_exportSampleRate);
                bitRate = sound->m_exportBitRate;
                stereo = sound->m_exportStereo;
            }
        }
    }
    return found;
}

kroFrameClip* kroMovieClip::GetEmptyEventSoundFC(unsigned short frame) const
{
    // Layer 0 is skipped; the match must start at frame and carry a sound instance of type
    // soundNone.
    for (size_t i = 1; i < m_layerList.size(); ++i)
        for (const auto& fc : m_layerList[i]->m_frameClips)
            if (fc->m_start == frame && fc->m_sound && fc->m_sound->m_soundType == kroSoundInstance::soundNone) return fc.get();
    return nullptr;
}

// Layers are deep-copied and keep their sids. m_pOwner still points at the original's owner until
// kroSprite::Copy re-points it, and the current layer and current clip are not carried over.
kroMovieClip* kroMovieClip::Clone() const
{
    auto* clip = new kroMovieClip();
    for (const auto& layer : m_layerList) {
        kroLayer* copy = layer->Clone();
        copy->m_pMovieClip = clip;
        copy->m_sid = layer->m_sid;
        clip->m_layerList.emplace_back(copy);
    }
    clip->m_curTime = m_curTime;
    clip->m_layerCounter = m_layerCounter;
    clip->m_nExtra = m_nExtra;
    clip->m_pOwner = m_pOwner;
    if (m_pAction) clip->m_pAction.reset(static_cast<kroAction*>(m_pAction->Clone()));
    clip->m_intList1 = m_intList1;
    clip->m_intList2 = m_intList2;
    return clip;
}

void kroMovieClip::WriteToBinStream(oBinStream& s) const
{
    s << static_cast<uint32_t>(m_layerList.size());
    for (const auto& layer : m_layerList) layer->WriteToBinStream(s);
    // With no skipped string list between the layers and these fields, this is the newest form,
    // read by the last branch of ReadFromBinStream.
    s << m_curLayer << m_curTime << m_layerCounter << m_nExtra;
    s << static_cast<bool>(m_pAction);
    if (m_pAction) m_pAction->WriteToBinStream(s);
    for (const auto* list : {&m_intList1, &m_intList2}) {
        s << static_cast<uint32_t>(list->size());
        for (int32_t v : *list) s << v;
    }
}

bool kroMovieClip::ReadLayers(iBinStream& s)
{
    uint32_t count = 0;
    s >> count;
    if (!s.CheckCount(count, kMinLayerBytes)) return false;
    for (uint32_t i = 0; i < count; ++i) {
        auto layer = std::make_unique<kroLayer>("", 0);
        layer->m_pMovieClip = this;
        kroLayer* read = layer.get();
        // Appended before reading, as in kroLayer, so a failure leaves a partly read layer in the
        // list.
        m_layerList.push_back(std::move(layer));
        if (!read->ReadFromBinStream(s)) return false;
    }
    return s.Good();
}

// Init actions and the two integer lists.
bool kroMovieClip::ReadTail(iBinStream& s)
{
    bool hasAction = false;
    s >> hasAction;
    m_pAction.reset();
    // The action is kept only after it reads fully; a failed read leaves m_pAction empty.
    if (hasAction && s.Good()) {
        auto action = std::make_unique<kroAction>();
        if (!action->ReadFromBinStream(s)) return false;
        m_pAction = std::move(action);
    }
    for (auto* list : {&m_intList1, &m_intList2}) {
        uint32_t count = 0;
        s >> count;
        list->clear();
        if (!s.CheckCount(count, 4)) return false;
        list->resize(count);
        for (int32_t& v : *list) s >> v;
    }
    return s.Good();
}

namespace {

// Reads and discards a counted list of strings stored by older forms.
bool SkipStrings(iBinStream& s)
{
    uint32_t count = 0;
    s >> count;
    if (!s.CheckCount(count, 4)) return false;
    std::string skipped;
    for (uint32_t i = 0; i < count && s.Good(); ++i) s >> skipped;
    return s.Good();
}

}  // namespace

bool kroMovieClip::ReadFromBinStream_1_0(iBinStream& s, bool withTail)
{
    if (!ReadLayers(s)) return false;
    // A leading layer without clips is dropped, and an empty result gets one one-frame layer, so
    // the list always ends up nonempty.
    if (!m_layerList.empty() && m_layerList.front()->m_frameClips.empty()) m_layerList.erase(m_layerList.begin());
    if (m_layerList.empty()) AddLayer(new kroLayer(ext_res_layerName, 1));
    if (!SkipStrings(s)) return false;
    // This form stores no current layer, and since the list is nonempty here, it is always set to
    // 0.
    m_curLayer = m_layerList.empty() ? -1 : 0;
    s >> m_curTime >> m_layerCounter >> m_nExtra;
    if (withTail) return ReadTail(s);
    return s.Good();
}

bool kroMovieClip::ReadFromBinStream_1_60(iBinStream& s)
{
    if (!ReadLayers(s) || !SkipStrings(s)) return false;
    s >> m_curLayer >> m_curTime >> m_layerCounter >> m_nExtra;
    return ReadTail(s);
}

bool kroMovieClip::ReadFromBinStream(iBinStream& s)
{
    iBinStream::Nest nest(s);
    if (!nest.ok()) return false;
    // Existing layers are dropped before reading, so the clip holds only what the stream gives.
    m_layerList.clear();
    m_pCurFrameClip = nullptr;
    const kroDataKeeper* keeper = kroDataKeeper::Instance();
    // The tests run from the oldest form up; each branch sees only versions that failed the tests
    // before it.
    if (keeper->CheckDocVersion(kroDocVer_1_0) == 0) return ReadFromBinStream_1_0(s, false);
    if (keeper->CheckDocVersion(kroDocVer_1_5) <= 0) return ReadFromBinStream_1_0(s, true);
    if (keeper->CheckDocVersion(kroDocVer_1_60) <= 0) return ReadFromBinStream_1_60(s);
    if (!ReadLayers(s)) return false;
    s >> m_curLayer >> m_curTime >> m_layerCounter >> m_nExtra;
    return ReadTail(s);
}

int GetLayerImportDepth(const kroLayer* layer)
{
    if (!layer) return -1;
    const std::string& name = layer->m_name;
    for (size_t i = 0; i < name.size(); ++i)
        if (std::isdigit(static_cast<unsigned char>(name[i]))) return std::atoi(name.c_str() + i);
    return -1;
}

// --- kroSprite ---

kroSprite::kroSprite() : m_pMovieClip(std::make_unique<kroMovieClip>())
{
    m_objType = kroTypeSprite;
    m_pMovieClip->m_pOwner = this;
}

kroSprite::kroSprite(kroObj* obj, const kroMatrix& m, const kroCxform& c) : kroSprite()
{
    std::string name;
    m_pMovieClip->GenerateNextLayerName(name);
    // The new sprite gets one layer, one frame long, holding obj.
    auto* layer = new kroLayer(name.c_str(), 1);
    m_pMovieClip->AddLayer(layer);
    kroMatrix placed = m;
    // Translation is cleared so the instance sits at the sprite's origin while scale and rotation
    // stay.
    placed.m_x = placed.m_y = 0;
    layer->m_frameClips.front()->AddCharacter(obj, placed, c, 0, nullptr);
}

kroSprite::~kroSprite() = default;

int kroSprite::Copy(kroObj* target) const
{
    // Returns -1 when the base copy fails. A target that is not a sprite, or is this object, gets
    // only the base fields and still returns 1.
    if (!target || kroObj::Copy(target) != 1) return -1;
    auto* sprite = dynamic_cast<kroSprite*>(target);
    if (!sprite || sprite == this) return 1;
    sprite->m_pMovieClip.reset(m_pMovieClip->Clone());
    // The clone's owner pointer is moved to the target, since Clone keeps the original's.
    sprite->m_pMovieClip->m_pOwner = sprite;
    sprite->m_strExtra = m_strExtra;
    sprite->m_bExtra1 = m_bExtra1;
    sprite->m_bExtra2 = m_bExtra2;
    return 1;
}

kroObj* kroSprite::Clone() const { return kroCloneAs<kroSprite>(*this); }

void kroSprite::GetUsedObjs(std::list<kroObj*>& used) const { m_pMovieClip->GetUsedObjs(used); }

const BinActionSeg* kroSprite::GetDoInitActionSeg() const
{
    if (!m_pMovieClip->m_pAction) return nullptr;
    // Returns the first code block marked as an init action.
    for (const BinActionSeg& b : m_pMovieClip->m_pAction->m_codeBlocks)
        if (b.isInitAction) return &b;
    return nullptr;
}

void kroSprite::WriteToBinStream(oBinStream& s) const
{
    kroObj::WriteToBinStream(s);
    m_pMovieClip->WriteToBinStream(s);
    s << m_strExtra << m_bExtra1 << m_bExtra2;
}

bool kroSprite::ReadFromBinStream(iBinStream& s)
{
    if (!kroObj::ReadFromBinStream(s)) return false;
    // A fresh clip replaces the old one before reading, so a failed read leaves a partly filled
    // clip that still points to this sprite.
    m_pMovieClip = std::make_unique<kroMovieClip>();
    m_pMovieClip->m_pOwner = this;
    if (!m_pMovieClip->ReadFromBinStream(s)) return false;
    s >> m_strExtra >> m_bExtra1 >> m_bExtra2;
    return s.Good();
}
