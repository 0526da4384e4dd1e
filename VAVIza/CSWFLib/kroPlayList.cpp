/*
 * Builds SWF display-list form from a movie clip's layered timeline. Each Create method first adds
 * sound entries (for sprites, labels and actions as well) while walking the layers in list order.
 * It then walks the layers in reverse and hands each one to AddLayer with a running depth, which
 * AddLayer moves past the layer's widest frame clip. AddLayer writes every key's depth as it goes,
 * so building a list also changes the keys. For sprites, a span's end leaves a removal that the
 * next span of the same instance turns into a move.
 */
#include "VAVIza/CSWFLib/kroPlayList.h"

#include <algorithm>

#include "VAVIza/CSWFLib/kroAction.h"

#include "VAVIza/CSWFLib/kroFrameClip.h"
#include "VAVIza/CSWFLib/kroMovieClip.h"
#include "VAVIza/CSWFLib/kroObj.h"
#include "VAVIza/CSWFLib/kroSoundInfo.h"
#include "VAVIza/CSWFLib/kroVideo.h"

namespace {

// SWF depths are 16-bit; depth 0 is not used.
constexpr int kMaxDepth = 0xFFFF;

// A span counts as a tween only when the motion flag is set and the static flag is clear; a span
// with both flags is treated as static.
bool IsStatic(const kroFrameClip& fc) { return (fc.m_flags & kroFrameStatic) != 0; }
bool IsTween(const kroFrameClip& fc) { return (fc.m_flags & kroFrameMotion) && !(fc.m_flags & kroFrameStatic); }

// Decides whether a removal entry and a new key are the same instance, so that the removal can
// become a move. Depth, object, name and action object must all match. Actions are compared by
// pointer, so keys with equal but separate action objects do not match.
bool SameInstanceAt(const kroCharacterKey* a, const kroCharacterKey* b)
{
    return a->m_depth == b->m_depth && a->m_obj == b->m_obj && a->m_name == b->m_name &&
           a->m_action.get() == b->m_action.get();
}

}  // namespace

const std::vector<kroPlayObj>& kroSpritePlayList::Frame(unsigned short frame) const
{
    // The empty list is a function-level static, so an out-of-range frame can return a reference
    // that outlives the call.
    static const std::vector<kroPlayObj> kNone;
    return frame < m_frames.size() ? m_frames[frame] : kNone;
}

// Appends a blank entry to the frame and returns it, or null past the end. The pointer goes stale
// at the next append to the same frame, because emplace_back may reallocate, so callers fill it in
// at once.
kroPlayObj* kroSpritePlayList::At(uint32_t frame)
{
    if (frame >= m_frames.size()) return nullptr;
    return &m_frames[frame].emplace_back();
}

bool kroSpritePlayList::Create(kroMovieClip& clip)
{
    // Clearing before resizing makes every frame start empty, even when a list is rebuilt at the
    // same length.
    m_frames.clear();
    m_removals.clear();
    m_maxTime = clip.GetMaxTime();
    // Both per-frame tables get one slot per frame up to GetMaxTime; At turns down any frame
    // beyond that.
    m_frames.resize(m_maxTime);
    m_removals.resize(m_maxTime);

    // First pass, in layer list order. Sounds, labels and actions go in before any placement, so
    // in each frame they come ahead of the display entries that AddLayer adds later.
    for (const auto& layer : clip.m_layerList) {
        for (const auto& fc : layer->m_frameClips) {
            kroSoundInstance* sound = fc->m_sound.get();
            // A span of no frames has no frame to put anything at.
            if (fc->m_length == 0) continue;
            // A stream sound gets two entries on the same sound: the start at the span's first
            // frame and the end at its last. For example, a span at 0 of length 3 gives stream+ at
            // 0 and stream- at 2. A one-frame span puts both on the same frame as separate
            // entries.
            if (sound && sound->m_soundType == kroSoundInstance::soundStream) {
                if (kroPlayObj* p = At(fc->m_start)) {
                    p->m_sound = sound;
                    p->m_bStreamStart = true;
                }
                if (kroPlayObj* p = At(fc->End() - 1)) {
                    p->m_sound = sound;
                    p->m_bStreamEnd = true;
                }
            }
            if (!fc->m_label.empty())
                if (kroPlayObj* p = At(fc->m_start)) {
                    p->m_label = fc->m_label;
                    p->m_bLabel = true;
                }
            // An action object with nothing in it adds no entry.
            if (fc->m_action && fc->m_action->HasAction())
                if (kroPlayObj* p = At(fc->m_start)) {
                    p->m_action = fc->m_action.get();
                    p->m_bAction = true;
                }
            if (sound && sound->m_soundType == kroSoundInstance::soundEvent)
                if (kroPlayObj* p = At(fc->m_start)) {
                    p->m_sound = sound;
                    p->m_bEventSound = true;
                }
        }
    }

    // A timeline read from a movie keeps its depths (and masks their clip
    // depths) when every key has one; else depths follow the layers.
    m_sourceDepths = [&clip] {
        // True only if there is at least one key and no key has a negative source depth, so an
        // empty timeline uses layer depths.
        bool any = false;
        for (const auto& layer : clip.m_layerList)
            for (const auto& fc : layer->m_frameClips)
                for (const auto& key : fc->m_keys) {
                    if (key->m_sourceDepth < 0) return false;
                    any = true;
                }
        return any;
    }();

    // depth is the next free SWF depth. The layers are walked from the end of the list, so the
    // last layer gets the lowest depths.
    int depth = 1;
    const kroLayer* lastMask = nullptr;
    for (auto it = clip.m_layerList.rbegin(); it != clip.m_layerList.rend(); ++it) {
        kroLayer* layer = it->get();
        // A mask is added once, since a masked layer below it may already have added it. Its clip
        // depth is the running depth after everything added so far, and one more depth is then
        // reserved. For example, with a mask over two masked layers of one key each: the first
        // masked layer adds the mask at 1 and itself at 2, the second gets 3, and the mask gets
        // clip depth 4 while depth moves to 5.
        if (layer->m_bMask) {
            if (layer != lastMask) {
                AddLayer(layer, depth);
                lastMask = layer;
            }
            if (!m_sourceDepths) layer->SetClipDepth(depth);
            ++depth;
            continue;
        }
        // A masked layer reached before its mask pulls the mask in first, so the mask takes the
        // lower depth and its entries precede the masked content in each frame.
        if (layer->m_bMasked) {
            kroLayer* mask = clip.GetMaskLayer(layer);
            if (mask && mask != lastMask) {
                AddLayer(mask, depth);
                lastMask = mask;
            }
        }
        AddLayer(layer, depth);
    }
    // At one depth in one frame a removal goes before the placement that
    // follows it (keys of one depth may sit on different layers).
    if (m_sourceDepths)
        for (auto& list : m_frames)
            std::stable_partition(list.begin(), list.end(), [](const kroPlayObj& p) { return p.m_bRemove; });
    // depth - 1 is the highest depth handed out. Depths kept from the source are not checked
    // against the limit here.
    return m_sourceDepths || depth - 1 <= kMaxDepth;
}

void kroSpritePlayList::AddLayer(kroLayer* layer, int& depth)
{
    // Within a frame clip the keys take consecutive depths from d0 by their position, so the key
    // in the same position in the next span gets the same depth. The layer uses as many depths as
    // its largest frame clip has keys.
    const int d0 = depth;
    int reached = d0;
    for (const auto& fcPtr : layer->m_frameClips) {
        kroFrameClip& fc = *fcPtr;
        const bool tween = IsTween(fc);
        // Spans that are neither static nor tween, and spans of no frames, get no entries, and
        // their keys keep whatever depth they had.
        if ((!IsStatic(fc) && !tween) || fc.m_length == 0) continue;
        const uint32_t start = fc.m_start;
        const uint32_t length = fc.m_length;
        int d = d0;
        for (const auto& keyPtr : fc.m_keys) {
            kroCharacterKey* key = keyPtr.get();
            // The depth is written even when no entry follows, and d advances for every key, so a
            // skipped key still uses up a depth.
            key->m_depth = static_cast<uint16_t>(m_sourceDepths ? key->m_sourceDepth : d);
            kroCharacter* first = key->GetCharacter(0);
            ++d;
            // A key is listed only with a first character and an object; a span starting past the
            // last frame has no list to go into.
            if (!first || !key->m_obj || start >= m_frames.size()) continue;

            std::vector<kroPlayObj>& list = m_frames[start];
            // index staying at list.size() means no matching removal. Only removals at this start
            // frame and this depth are searched.
            size_t index = list.size();
            if (auto at = m_removals[start].find(key->m_depth); at != m_removals[start].end())
                for (size_t i : at->second) {
                    const kroPlayObj& p = list[i];
                    if (p.m_bRemove && p.m_character && p.m_character->m_key &&
                        SameInstanceAt(p.m_character->m_key, key)) {
                        index = i;
                        break;
                    }
                }
            if (index == list.size()) {
                list.emplace_back().m_bPlace = true;
            } else {
                // A removal left by the previous span of the same instance becomes a move, so the
                // object stays at its depth. For example, a shape keyed at 0 and again at 5 gives
                // place at 0 and move at 5, instead of remove and place at 5.
                list[index].m_bRemove = false;
                list[index].m_bMove = true;
                list[index].m_bPlace = false;
            }
            kroPlayObj& entry = list[index];
            entry.m_character = first;
            entry.m_bClip = layer->m_bMask;

            kroObj* obj = key->m_obj;
            const bool morph = obj->m_objType == kroTypeMorphShape;
            const bool video = obj->m_objType == kroTypeVideo;
            // step spreads the morph ratio range evenly over the span. k*step stays below 65536
            // because k < length: length 4 gives step 16384 and ratios 16384, 32768 and 49152. A
            // one-frame span gives step 65536, but no loop then uses it.
            const uint32_t step = 65536u / length;
            if (morph || video) {
                entry.m_bRatio = true;
                // A video with a stream sound gets stream start and end entries at the span's
                // first and last frames, as a frame clip's stream sound does.
                if (video) {
                    const auto* v = dynamic_cast<const kroVideo*>(obj);
                    if (v && v->GetStreamSound() && v->m_soundInstance) {
                        if (kroPlayObj* p = At(start)) {
                            p->m_sound = v->m_soundInstance.get();
                            p->m_bStreamStart = true;
                        }
                        if (kroPlayObj* p = At(start + length - 1)) {
                            p->m_sound = v->m_soundInstance.get();
                            p->m_bStreamEnd = true;
                        }
                    }
                }
                // A static morph or video still changes every frame. The key switches to one
                // character per frame, and each later frame gets a move carrying that character's
                // ratio: the morph share for a morph, or the frame offset for a video.
                if (!tween) {
                    key->ChangeToMultiCharacters();
                    for (uint32_t k = 1; k < length; ++k) {
                        kroCharacter* ch = key->GetCharacter(k);
                        if (!ch) break;
                        ch->m_ratio = morph ? static_cast<uint16_t>(k * step) : static_cast<uint16_t>(k);
                        if (kroPlayObj* p = At(start + k)) {
                            p->m_character = ch;
                            p->m_bMove = true;
                            p->m_bRatio = true;
                        }
                    }
                }
            } else if (obj->IsGObjInstanceOf(kroFamilySprite) || obj->m_objType == kroTypeButton) {
                // A sprite or button newly placed after frame 0 carries its start frame as ratio,
                // so a placement at frame 7 gives ratio 7. A move sets no ratio.
                if (m_frames[start][index].m_bPlace && start != 0) {
                    m_frames[start][index].m_bRatio = true;
                    first->m_ratio = static_cast<uint16_t>(start);
                }
            }
            kroCharacter* const placed = first;
            // A span ending before the last frame gets a removal at the frame after it. Its index
            // is recorded under the key's depth so that a later span starting there can find it.
            // The index is size - 1 because At has just appended the entry.
            if (start + length < m_maxTime)
                if (kroPlayObj* p = At(start + length)) {
                    p->m_character = placed;
                    p->m_bRemove = true;
                    m_removals[start + length][key->m_depth].push_back(m_frames[start + length].size() - 1);
                }
            // A tween moves on every later frame of its span using the key's per-frame characters,
            // and stops at the first missing character or frame. Morphs get k*step as ratio and
            // videos get k.
            if (tween) {
                for (uint32_t k = 1; k < length; ++k) {
                    kroCharacter* ch = key->GetCharacter(k);
                    if (!ch) break;
                    kroPlayObj* p = At(start + k);
                    if (!p) break;
                    p->m_character = ch;
                    p->m_bMove = true;
                    if (morph) {
                        p->m_bRatio = true;
                        ch->m_ratio = static_cast<uint16_t>(k * step);
                    } else if (video) {
                        p->m_bRatio = true;
                        ch->m_ratio = static_cast<uint16_t>(k);
                    }
                }
            }
        }
        // reached keeps the furthest depth any frame clip got to, so depth ends past the widest
        // one.
        reached = std::max(reached, d);
    }
    depth = reached;
}

bool kroButtonPlayList::Create(kroMovieClip& clip)
{
    m_entries.clear();
    // Maps frames 0 to 3 onto their state flag; any other frame sets nothing.
    auto setState = [](kroBtnPlayObj& e, uint32_t frame) {
        switch (frame) {
        case 0: e.m_bUp = true; break;
        case 1: e.m_bOver = true; break;
        case 2: e.m_bDown = true; break;
        case 3: e.m_bHit = true; break;
        default: break;
        }
    };
    for (const auto& layer : clip.m_layerList) {
        for (const auto& fc : layer->m_frameClips) {
            // Only frames 0 to 3 are button states. The loop stops at the first clip starting at 4
            // or later, without looking at clips after it.
            if (fc->m_start >= 4) break;
            const kroSoundInstance* sound = fc->m_sound.get();
            // An event sound gets its own entry with no character, flagged only for its span's
            // first frame. It does not count toward lastFrame.
            if (sound && sound->m_soundType == kroSoundInstance::soundEvent) {
                kroBtnPlayObj& e = m_entries.emplace_back();
                e.m_sound = fc->m_sound.get();
                setState(e, fc->m_start);
            }
        }
    }
    // lastFrame ends as the highest state that got a character entry.
    int depth = 1;
    int lastFrame = 0;
    for (auto it = clip.m_layerList.rbegin(); it != clip.m_layerList.rend(); ++it)
        AddLayer(it->get(), depth, lastFrame);
    // When the states with characters stop before hit, entries whose state equals lastFrame are
    // stretched to every later state. The state read is over if set, else down, else up. An
    // up-only entry with lastFrame 0 becomes up, over, down and hit. A static span over up to down
    // reads as over, not down, so it is not stretched.
    if (lastFrame != 3) {
        for (kroBtnPlayObj& e : m_entries) {
            if (!e.m_character) continue;
            const int state = e.m_bOver ? 1 : e.m_bDown ? 2 : 0;
            if (state != lastFrame) continue;
            for (int f = lastFrame + 1; f <= 3; ++f) setState(e, static_cast<uint32_t>(f));
        }
    }
    return depth - 1 <= kMaxDepth;
}

void kroButtonPlayList::AddLayer(kroLayer* layer, int& depth, int& lastFrame)
{
    // Unlike the lambda in Create, this one raises lastFrame for each state it sets.
    auto setState = [&lastFrame](kroBtnPlayObj& e, uint32_t frame) {
        switch (frame) {
        case 0: e.m_bUp = true; break;
        case 1: e.m_bOver = true; break;
        case 2: e.m_bDown = true; break;
        case 3: e.m_bHit = true; break;
        default: return;
        }
        lastFrame = std::max(lastFrame, static_cast<int>(frame));
    };
    const int d0 = depth;
    int reached = d0;
    for (const auto& fcPtr : layer->m_frameClips) {
        const kroFrameClip& fc = *fcPtr;
        if (fc.m_start >= 4) break;
        const bool tween = IsTween(fc);
        const bool still = IsStatic(fc);
        int d = d0;
        for (const auto& keyPtr : fc.m_keys) {
            kroCharacterKey* key = keyPtr.get();
            // Keys take depths by their position in the frame clip, as for sprites; a key without
            // an object still uses up a depth.
            key->m_depth = static_cast<uint16_t>(d++);
            if (!key->m_obj) continue;
            // end is clamped to 4, so a span reaching past the hit frame sets only the four
            // states.
            const uint32_t end = std::min<uint32_t>(fc.End(), 4);
            // A tween gets one entry per state frame, each holding the key's character for that
            // offset. A static span gets a single entry flagged for every state frame it covers.
            if (tween) {
                for (uint32_t f = fc.m_start; f < end; ++f) {
                    kroCharacter* ch = key->GetCharacter(f - fc.m_start);
                    if (!ch) break;
                    kroBtnPlayObj& e = m_entries.emplace_back();
                    e.m_character = ch;
                    setState(e, f);
                }
            } else if (still && fc.m_start < end) {
                kroCharacter* ch = key->GetCharacter(0);
                if (!ch) continue;
                kroBtnPlayObj& e = m_entries.emplace_back();
                e.m_character = ch;
                for (uint32_t f = fc.m_start; f < end; ++f) setState(e, f);
            }
        }
        reached = std::max(reached, d);
    }
    depth = reached;
}
