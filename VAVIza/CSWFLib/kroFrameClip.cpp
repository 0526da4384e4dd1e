/*
 * Holds the timeline data for one span of frames. A frame clip owns character keys, and each key
 * keeps one kroCharacter pointer per frame of the span. In single mode every slot points at one
 * shared instance; in multi mode each slot owns its own. Every list edit (reset, resize, mode
 * switch, split, clone, clear) keeps that rule, so ClearCList can free each distinct pointer once.
 * Keys register with their object through SetObj and unregister when destroyed. Spans and keys
 * read and write binary streams; reads check counts against minimum byte sizes before allocating,
 * and 1.0 documents hand init code blocks to the owning movie clip.
 */
#include "VAVIza/CSWFLib/kroFrameClip.h"

#include <algorithm>
#include <set>

#include "SWFBase/SWFParse/SWFFilter.h"
#include "VAVIza/CSWFLib/kroAction.h"
#include "VAVIza/CSWFLib/kroVideo.h"
#include "VAVIza/CSWFLib/kroBinStream.h"
#include "VAVIza/CSWFLib/kroDataKeeper.h"
#include "VAVIza/CSWFLib/kroLibrary.h"
#include "VAVIza/CSWFLib/kroMovieClip.h"
#include "VAVIza/CSWFLib/kroObj.h"
#include "VAVIza/CSWFLib/kroSound.h"
#include "VAVIza/CSWFLib/kroSoundInfo.h"
#include "VAVIza/CSWFLib/kroTransAdaptor.h"

namespace {

// Smallest stream forms, for checking counts before allocating.
constexpr uint32_t kMinInstanceBytes = 24 + 32 + 2;
// Used with CheckCount in ReadFromBinStream_cur, as kMinInstanceBytes is in ReadInstances, so a
// count that claims more entries than the remaining bytes could hold fails before any allocation.
constexpr uint32_t kMinKeyBytes = 2 + 2 + 4 + 2 + 1 + 4 + 4 + 4 + 4 + 4;

// A null action stays null; otherwise the deep copy from Clone is cast back to kroAction and owned
// by the result.
std::unique_ptr<kroAction> CloneAction(const std::unique_ptr<kroAction>& a)
{
    return a ? std::unique_ptr<kroAction>(static_cast<kroAction*>(a->Clone())) : nullptr;
}

// The action stream of a key or span: a new container that reads itself.
std::unique_ptr<kroAction> ReadAction(iBinStream& s)
{
    // Returns null both when the nested section cannot be opened and when the action fails to
    // read; callers treat null as a failed read.
    iBinStream::Nest nest(s);
    if (!nest.ok()) return nullptr;
    auto action = std::make_unique<kroAction>();
    if (!action->ReadFromBinStream(s)) return nullptr;
    return action;
}

}  // namespace

// --- kroMotionTweenParam ---

void kroMotionTweenParam::WriteToBinStream(oBinStream& s) const
{
    // The field order here must match ReadFromBinStream exactly, since nothing in the stream marks
    // the fields.
    s << m_bTweenPos << m_bTweenScale << m_rotateMode << m_bTweenColor;
    s << m_rotateTimes << m_posEase << m_scaleEase << m_rotateEase << m_colorEase;
    s << m_bOrientToPath << m_bSnapToPath;
}

bool kroMotionTweenParam::ReadFromBinStream(iBinStream& s)
{
    s >> m_bTweenPos >> m_bTweenScale >> m_rotateMode >> m_bTweenColor;
    s >> m_rotateTimes >> m_posEase >> m_scaleEase >> m_rotateEase >> m_colorEase;
    s >> m_bOrientToPath >> m_bSnapToPath;
    // Only the final stream state is checked, so one failed field fails the whole read.
    return s.Good();
}

// --- kroCharacter ---

kroCharacter::kroCharacter() = default;
kroCharacter::~kroCharacter() = default;

// Filters are deep-copied, skipping null entries and failed clones. m_key is copied as is, so a
// caller putting the copy under another key must reset it.
kroCharacter* kroCharacter::Clone() const
{
    auto* c = new kroCharacter();
    c->m_matrix = m_matrix;
    c->m_cxform = m_cxform;
    c->m_ratio = m_ratio;
    c->m_key = m_key;
    for (const auto& f : m_filters)
        if (f)
            if (CSWFFilter* copy = f->Clone()) c->m_filters.emplace_back(copy);
    return c;
}

// Filters and m_key are not written; only matrix, colour transform and ratio round-trip.
void kroCharacter::WriteToBinStream(oBinStream& s) const
{
    m_matrix.WriteToBinStream(s);
    m_cxform.WriteToBinStream(s);
    s << m_ratio;
}

bool kroCharacter::ReadFromBinStream(iBinStream& s)
{
    m_matrix.ReadFromBinStream(s);
    m_cxform.ReadFromBinStream(s);
    s >> m_ratio;
    return s.Good();
}

// --- kroCharacterKey ---

kroCharacterKey::kroCharacterKey() = default;

// Unregisters from the object first, then frees each distinct instance.
kroCharacterKey::~kroCharacterKey()
{
    if (m_obj) m_obj->RemoveCharacter(this);
    ClearCList();
}

// Keeps the object's character registration in step: the old object drops this key and the new one
// adds it. Passing the current object removes and re-adds it.
void kroCharacterKey::SetObj(kroObj* obj)
{
    if (m_obj) m_obj->RemoveCharacter(this);
    m_obj = obj;
    if (m_obj) m_obj->AddCharacter(this);
}

// Out-of-range indexes give null, which GetShowList passes on unchanged.
kroCharacter* kroCharacterKey::GetCharacter(unsigned long i) const
{
    return i < m_cList.size() ? m_cList[i] : nullptr;
}

// Order matters: the identity test runs first because identity also meets the tint test with
// amount 0, which would otherwise land on Advanced. Example: aa=1, ra=ga=ba=0.5, rb=100, gb=50,
// bb=0 gives amount 0.5, a=127, r=200, g=100, b=0, so the tint is 0x7F0064C8.
void kroCharacterKey::SetCxStyle(const kroCxform& c)
{
    const bool noAdd = c.ab == 0 && c.rb == 0 && c.gb == 0 && c.bb == 0;
    if (c.aa == 1.0f && c.ra == 1.0f && c.ga == 1.0f && c.ba == 1.0f && noAdd) {
        m_cxStyle = kroCxStyleNone;
        return;
    }
    if (c.aa == 1.0f && c.ab == 0 && c.ra == c.ga && c.ga == c.ba) {
        const float amount = 1.0f - c.ra;
        if (amount == 0.0f) {
            // A plain offset of the colours: no tint amount can express it.
            m_cxStyle = kroCxStyleAdvanced;
            return;
        }
        m_cxStyle = kroCxStyleTint;
        const uint32_t a = static_cast<uint32_t>(kroTruncate(amount * 255.0f));
        const uint32_t b = static_cast<uint32_t>(kroTruncate(static_cast<float>(c.bb) / amount)) & 0xFF;
        const uint32_t g = static_cast<uint32_t>(kroTruncate(static_cast<float>(c.gb) / amount)) & 0xFF;
        const uint32_t r = static_cast<uint32_t>(kroTruncate(static_cast<float>(c.rb) / amount)) & 0xFF;
        // The alpha byte holds the tint amount, then blue, green and red. Dividing each offset by
        // the amount recovers the tint colour, and the 0xFF mask wraps any component past 255.
        m_tintColor = (a << 24) + (b << 16) + (g << 8) + r;
        return;
    }
    if (c.ra == 1.0f && c.ga == 1.0f && c.ba == 1.0f && noAdd) {
        m_cxStyle = kroCxStyleAlpha;
        return;
    }
    m_cxStyle = kroCxStyleAdvanced;
}

// In single mode one pointer fills every slot, so the set keeps it from being deleted more than
// once.
void kroCharacterKey::ClearCList()
{
    // Each distinct instance once, whatever the mode says.
    std::set<kroCharacter*> owned(m_cList.begin(), m_cList.end());
    for (kroCharacter* c : owned) delete c;
    m_cList.clear();
}

// In single mode with entries already present, the passed instance is dropped (deleted unless it
// is the shared one) and the shared instance is repeated. Otherwise a null argument adds a fresh
// default instance.
void kroCharacterKey::IncreaseCList(kroCharacter* ch)
{
    if (!m_bMulti && !m_cList.empty()) {
        if (ch != m_cList.front()) delete ch;
        m_cList.push_back(m_cList.front());
        return;
    }
    if (!ch) ch = new kroCharacter();
    ch->m_key = this;
    m_cList.push_back(ch);
}

// Takes ownership of ch: with count 0 or a null ch the list stays empty and ch is deleted. m_key
// is set before cloning, so the multi-mode clones in slots 1 and up inherit it.
void kroCharacterKey::ResetCList(kroCharacter* ch, unsigned long count, bool multi)
{
    ClearCList();
    m_bMulti = multi;
    if (count == 0 || !ch) {
        delete ch;
        return;
    }
    ch->m_key = this;
    m_cList.assign(count, ch);
    if (multi)
        for (unsigned long i = 1; i < count; ++i) m_cList[i] = ch->Clone();
}

// Keeps the first instance for every slot and deletes each other instance that differs from it.
void kroCharacterKey::ChangeToSingleCharacter()
{
    if (!m_bMulti) return;
    m_bMulti = false;
    if (m_cList.empty()) return;
    kroCharacter* first = m_cList.front();
    for (size_t i = 1; i < m_cList.size(); ++i) {
        if (m_cList[i] != first) delete m_cList[i];
        m_cList[i] = first;
    }
}

// Slot 0 keeps the original; every later slot gets its own clone of it, pointing back to this key.
void kroCharacterKey::ChangeToMultiCharacters()
{
    if (m_bMulti) return;
    m_bMulti = true;
    if (m_cList.empty()) return;
    kroCharacter* first = m_cList.front();
    for (size_t i = 1; i < m_cList.size(); ++i) {
        m_cList[i] = first->Clone();
        m_cList[i]->m_key = this;
    }
}

// Shrinking in multi mode deletes the dropped tail; in single mode the dropped slots are only
// repeats. Growing in single mode repeats the first instance (3 slots to 5 adds two more copies of
// slot 0's pointer). In multi mode new instances copy only the first instance's matrix and colour
// transform.
void kroCharacterKey::ChangeCListSize(unsigned long n)
{
    const size_t have = m_cList.size();
    if (n == have) return;
    if (n == 0) {
        ClearCList();
        return;
    }
    if (n < have) {
        if (m_bMulti)
            for (size_t i = n; i < have; ++i) delete m_cList[i];
        m_cList.resize(n);
        return;
    }
    if (m_cList.empty()) {
        auto* c = new kroCharacter();
        c->m_key = this;
        m_cList.push_back(c);
    }
    kroCharacter* first = m_cList.front();
    while (m_cList.size() < n) {
        if (!m_bMulti) {
            m_cList.push_back(first);
            continue;
        }
        auto* c = new kroCharacter();
        c->m_matrix = first->m_matrix;
        c->m_cxform = first->m_cxform;
        c->m_key = first->m_key;
        m_cList.push_back(c);
    }
}

// Splits at frame index at: this key keeps slots [0, at) and the new key takes [at, n), so n=10,
// at=4 gives it 6 slots. Returns null when at is past the end. The new key has no frame clip; the
// caller must attach it, for example with AppendKey. In single mode it gets one fresh clone shared
// by all its slots, and at=0 empties this key.
kroCharacterKey* kroCharacterKey::BreakApart(unsigned long at)
{
    const size_t n = m_cList.size();
    if (at >= n) return nullptr;
    kroCharacterKey* key = kroDataKeeper::GetFactory()->CreateCharacterKey();
    key->SetObj(m_obj);
    key->m_depth = m_depth;
    key->m_bMulti = m_bMulti;
    key->m_frameClip = nullptr;
    if (m_cList[at]) key->SetCxStyle(m_cList[at]->m_cxform);
    if (m_bMulti) {
        key->m_cList.assign(m_cList.begin() + static_cast<std::ptrdiff_t>(at), m_cList.end());
        for (kroCharacter* c : key->m_cList)
            if (c) c->m_key = key;
        m_cList.resize(at);
    } else {
        kroCharacter* shared = m_cList[at] ? m_cList[at]->Clone() : new kroCharacter();
        shared->m_key = key;
        key->m_cList.assign(n - at, shared);
        if (at == 0) ClearCList();
        else m_cList.resize(at);
    }
    key->m_clipDepth = m_clipDepth;
    key->m_sourceDepth = m_sourceDepth;
    key->m_name = m_name;
    key->m_tintColor = m_tintColor;
    key->m_ptAnchor = m_ptAnchor;
    key->m_bCacheAsBitmap = m_bCacheAsBitmap;
    key->m_blendMode = m_blendMode;
    key->m_nReserved = m_nReserved;
    key->m_action = CloneAction(m_action);
    return key;
}

// The copy shares the object registration and action content but has no frame clip and a zero
// m_nReserved. A single-mode list becomes one clone repeated, so the copy keeps the single-mode
// layout.
kroCharacterKey* kroCharacterKey::Clone() const
{
    kroCharacterKey* key = kroDataKeeper::GetFactory()->CreateCharacterKey();
    key->SetObj(m_obj);
    key->m_depth = m_depth;
    key->m_name = m_name;
    key->m_clipDepth = m_clipDepth;
    key->m_sourceDepth = m_sourceDepth;
    key->m_ptAnchor = m_ptAnchor;
    key->m_cxStyle = m_cxStyle;
    key->m_tintColor = m_tintColor;
    key->m_bMulti = m_bMulti;
    key->m_blendMode = m_blendMode;
    key->m_bCacheAsBitmap = m_bCacheAsBitmap;
    key->m_action = CloneAction(m_action);
    key->m_frameClip = nullptr;
    key->m_nReserved = 0;
    if (m_cList.empty()) return key;
    if (m_bMulti) {
        for (const kroCharacter* c : m_cList) {
            kroCharacter* copy = c ? c->Clone() : new kroCharacter();
            copy->m_key = key;
            key->m_cList.push_back(copy);
        }
    } else {
        kroCharacter* shared = m_cList.front() ? m_cList.front()->Clone() : new kroCharacter();
        shared->m_key = key;
        key->m_cList.assign(m_cList.size(), shared);
    }
    return key;
}

void kroCharacterKey::WriteToBinStream(oBinStream& s) const
{
    WriteToBinStream(s, 0, static_cast<int>(m_cList.size()));
}

// Writes count slots starting at first, clamping negative arguments to 0. Slots past the end are
// written as a default instance. Single mode writes the count but only one instance, which is what
// ReadInstances expects.
void kroCharacterKey::WriteToBinStream(oBinStream& s, int first, int count) const
{
    if (first < 0) first = 0;
    if (count < 0) count = 0;
    kroTransAdaptor::WriteGObj(s, m_obj);
    s << m_depth << m_name << m_clipDepth;
    s << static_cast<bool>(m_action);
    if (m_action) m_action->WriteToBinStream(s);
    s << m_ptAnchor.x << m_ptAnchor.y << m_cxStyle << m_tintColor;
    s << m_bMulti << static_cast<uint32_t>(count);
    static const kroCharacter kDefault;
    auto at = [&](int i) -> const kroCharacter& {
        const kroCharacter* c = GetCharacter(static_cast<unsigned long>(i));
        return c ? *c : kDefault;
    };
    if (m_bMulti) {
        for (int i = 0; i < count; ++i) at(first + i).WriteToBinStream(s);
    } else {
        at(first).WriteToBinStream(s);
    }
}

// Reads in the same order WriteToBinStream writes. The action is read only while the stream is
// still good. Whether a multi flag follows depends on CheckDocVersion against kroDocVer_2_02.
bool kroCharacterKey::ReadFromBinStream(iBinStream& s)
{
    SetObj(kroTransAdaptor::ReadGObj(s));
    s >> m_depth >> m_name >> m_clipDepth;
    bool hasAction = false;
    s >> hasAction;
    m_action.reset();
    if (hasAction && s.Good()) {
        m_action = ReadAction(s);
        if (!m_action) return false;
    }
    s >> m_ptAnchor.x >> m_ptAnchor.y >> m_cxStyle >> m_tintColor;
    m_nReserved = 0;
    if (s.Failed()) return false;
    return ReadInstances(s, kroDataKeeper::Instance()->CheckDocVersion(kroDocVer_2_02) > 0);
}

// Without the flag the list is taken as multi. Single mode caps count at 0xFFFF and reads one
// instance even for count 0, so the stream stays aligned, then drops it. Multi instances are
// appended before reading, so a failed read leaves them owned and freed later by ClearCList.
bool kroCharacterKey::ReadInstances(iBinStream& s, bool withMultiFlag)
{
    bool multi = true;
    if (withMultiFlag) s >> multi;
    uint32_t count = 0;
    s >> count;
    ClearCList();
    m_bMulti = multi;
    if (s.Failed()) return false;
    if (!multi) {
        // One instance shared by the span's frames.
        if (count > 0xFFFF) {
            s.SetError();
            return false;
        }
        auto c = std::make_unique<kroCharacter>();
        if (!c->ReadFromBinStream(s)) return false;
        if (count == 0) return true;
        c->m_key = this;
        m_cList.assign(count, c.release());
        return true;
    }
    if (!s.CheckCount(count, kMinInstanceBytes)) return false;
    m_cList.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        auto* c = new kroCharacter();
        c->m_key = this;
        m_cList.push_back(c);
        if (!c->ReadFromBinStream(s)) return false;
    }
    return true;
}

// --- kroFrameClip ---

kroFrameClip::kroFrameClip(unsigned short start, unsigned short length)
    : m_start(start), m_length(length), m_sound(std::make_unique<kroSoundInstance>())
{
}

// Keys are destroyed first, unregistering from their objects. Then an object carrying user data
// goes to the current library's release callback, if one is set.
kroFrameClip::~kroFrameClip()
{
    m_keys.clear();
    if (m_pObj && m_pObj->m_pUserData) {
        const kroDataKeeper* keeper = kroDataKeeper::Current();
        kroLibrary* lib = keeper ? keeper->GetLibrary() : nullptr;
        if (lib && lib->m_pfnReleaseObj) lib->m_pfnReleaseObj(m_pObj.get());
    }
}

// The new key gets one instance shared by all m_length frames (single mode) and goes at the back
// of m_keys. Filters are deep-copied, so the caller keeps its own.
kroCharacterKey* kroFrameClip::AddCharacter(kroObj* obj, const kroMatrix& m, const kroCxform& c,
                                            unsigned short ratio, const std::vector<CSWFFilter*>* filters)
{
    m_flags |= kroFrameHasCharacter;
    kroCharacterKey* key = kroDataKeeper::GetFactory()->CreateCharacterKey();
    key->SetObj(obj);
    key->SetCxStyle(c);
    auto* ch = new kroCharacter();
    ch->m_matrix = m;
    ch->m_cxform = c;
    ch->m_ratio = ratio;
    if (filters)
        for (CSWFFilter* f : *filters)
            if (f)
                if (CSWFFilter* copy = f->Clone()) ch->m_filters.emplace_back(copy);
    key->ResetCList(ch, m_length, false);
    key->m_frameClip = this;
    m_keys.emplace_back(key);
    return key;
}

kroCharacterKey* kroFrameClip::InsertCharacter(kroObj* obj, const kroMatrix& m, const kroCxform& c,
                                               unsigned short ratio)
{
    kroCharacterKey* key = AddCharacter(obj, m, c, ratio, nullptr);
    // Moves the key just added by AddCharacter to the front; GetMaxDepth reads the back key, so
    // list order matters.
    m_keys.splice(m_keys.begin(), m_keys, std::prev(m_keys.end()));
    return key;
}

void kroFrameClip::AppendKey(kroCharacterKey* key)
{
    if (!key) return;
    key->m_frameClip = this;
    m_keys.emplace_back(key);
}

// Zero is refused and the current length accepted as is. The layer sum swaps in the new length for
// this span. Example: start 100, new length 50 gives 150, raised to the layer total if that is
// larger. On refusal nothing changes. Keys are resized before m_length is set, then start times
// and tweens are updated.
bool kroFrameClip::ChangeLength(unsigned short length)
{
    if (length == m_length) return true;
    if (length == 0) return false;
    // The whole layer must stay within 16-bit frame numbers.
    uint32_t layerEnd = static_cast<uint32_t>(m_start) + length;
    if (m_pLayer) {
        uint32_t total = 0;
        for (const auto& fc : m_pLayer->m_frameClips) total += fc.get() == this ? length : fc->m_length;
        layerEnd = std::max(layerEnd, total);
    }
    if (layerEnd > kroMaxFrames) return false;
    for (auto& key : m_keys) key->ChangeCListSize(length);
    m_length = length;
    if (m_pLayer) m_pLayer->UpdateStartTime(this);
    UpdateCharacters();
    return true;
}

void kroFrameClip::UpdateCharacters()
{
    // Static spans have nothing to rebuild.
    if ((m_flags & kroFrameMotion) && !(m_flags & kroFrameStatic)) CreateMotionTween();
}

void kroFrameClip::SetClipDepth(int depth)
{
    for (auto& key : m_keys) key->m_clipDepth = static_cast<uint16_t>(depth);
}

// Depth of the back key, or 0 with no keys.
int kroFrameClip::GetMaxDepth() const { return m_keys.empty() ? 0 : m_keys.back()->m_depth; }

// Returns the stream sound of the first key, in list order, whose object is a kroVideo that has
// one.
kroSound* kroFrameClip::GetFirstVideoStreamSound() const
{
    for (const auto& key : m_keys) {
        const auto* video = dynamic_cast<const kroVideo*>(key->m_obj);
        if (kroSound* sound = video ? video->GetStreamSound() : nullptr) return sound;
    }
    return nullptr;
}

// The constructor always creates a sound instance, so this is true only after m_sound has been
// reset to null.
bool kroFrameClip::IsNull() const { return m_keys.empty() && !m_action && !m_sound && m_label.empty(); }

// frame is absolute; slots are indexed from m_start. One entry is pushed per key, null included.
void kroFrameClip::GetShowList(std::vector<kroCharacter*>& out, unsigned short frame) const
{
    if (frame < m_start || frame >= End()) return;
    for (const auto& key : m_keys) out.push_back(key->GetCharacter(frame - m_start));
}

// Removes duplicates while keeping first-seen order.
void kroFrameClip::GetUsedObjs(std::list<kroObj*>& used) const
{
    auto add = [&used](kroObj* obj) {
        if (obj && std::find(used.begin(), used.end(), obj) == used.end()) used.push_back(obj);
    };
    for (const auto& key : m_keys) add(key->m_obj);
    if (m_sound) add(m_sound->m_soundObj);
}

// Keys go through AppendKey so they point at the new clip; m_pLayer is left unset.
kroFrameClip* kroFrameClip::Clone() const
{
    auto* fc = new kroFrameClip(m_start, m_length);
    fc->m_flags = m_flags;
    for (const auto& key : m_keys) fc->AppendKey(key->Clone());
    fc->m_label = m_label;
    fc->m_action = CloneAction(m_action);
    fc->m_sound.reset(m_sound ? m_sound->Clone() : nullptr);
    fc->m_motionParam = m_motionParam;
    if (m_pObj) fc->m_pObj.reset(m_pObj->Clone());
    return fc;
}

void kroFrameClip::WriteToBinStream(oBinStream& s) const { WriteToBinStream(s, m_start, m_length); }

// Writes a window: n = min(End - first, count), clamped to 0..0xFFFF. Example: start 10, length
// 20, first 25, count 10 gives n=5, with keys written from slot 15.
void kroFrameClip::WriteToBinStream(oBinStream& s, unsigned short first, unsigned short count) const
{
    const int64_t left = static_cast<int64_t>(End()) - first;
    const auto n = static_cast<unsigned short>(std::clamp<int64_t>(std::min<int64_t>(left, count), 0, 0xFFFF));
    s << m_flags << first << n;
    s << static_cast<uint32_t>(m_keys.size());
    for (const auto& key : m_keys) key->WriteToBinStream(s, first - m_start, n);
    s << m_label;
    // Bit 1 marks an action and bit 2 a sound. The reader uses only bit 1 and always reads a
    // sound, so a default instance is written when there is none.
    const uint8_t content = (m_action ? 1 : 0) | (m_sound ? 2 : 0);
    s << content;
    if (m_action) m_action->WriteToBinStream(s);
    if (m_sound) {
        m_sound->WriteToBinStream(s);
    } else {
        kroSoundInstance().WriteToBinStream(s);
    }
    m_motionParam.WriteToBinStream(s);
}

// A CheckDocVersion result of 0 against kroDocVer_1_0 selects the legacy reader.
bool kroFrameClip::ReadFromBinStream(iBinStream& s)
{
    if (kroDataKeeper::Instance()->CheckDocVersion(kroDocVer_1_0) == 0) return ReadFromBinStream_1_0(s);
    return ReadFromBinStream_cur(s, true);
}

// Rejects a zero length or an end past kroMaxFrames before touching the keys. Each key is appended
// before it is read, so a failed read still leaves it owned by m_keys. Motion parameters are read
// only when withTween is set.
bool kroFrameClip::ReadFromBinStream_cur(iBinStream& s, bool withTween)
{
    uint32_t keyCount = 0;
    s >> m_flags >> m_start >> m_length >> keyCount;
    if (s.Failed()) return false;
    if (m_length == 0 || End() > kroMaxFrames) {
        s.SetError();
        return false;
    }
    if (!s.CheckCount(keyCount, kMinKeyBytes)) return false;
    m_keys.clear();
    for (uint32_t i = 0; i < keyCount; ++i) {
        kroCharacterKey* key = kroDataKeeper::GetFactory()->CreateCharacterKey();
        AppendKey(key);
        if (!key->ReadFromBinStream(s)) return false;
    }
    uint8_t content = 0;
    s >> m_label >> content;
    m_action.reset();
    if ((content & 1) && s.Good()) {
        m_action = ReadAction(s);
        if (!m_action) return false;
    }
    if (!m_sound) m_sound = std::make_unique<kroSoundInstance>();
    if (!m_sound->ReadFromBinStream(s)) return false;
    if (withTween) m_motionParam.ReadFromBinStream(s);
    return s.Good();
}

bool kroFrameClip::ReadFromBinStream_1_0(iBinStream& s)
{
    if (!ReadFromBinStream_cur(s, false)) return false;
    if (!m_action) return true;
    // Version 1.0 kept init blocks among the frame actions: they move to the
    // init actions of the timeline that owns this span.
    if (m_action->m_type == actionSegInit) m_action->m_type = actionSegFrame;
    kroMovieClip* clip = m_pLayer ? m_pLayer->m_pMovieClip : nullptr;
    if (!clip) return true;
    // next is taken before the splice, because splice moves it into the clip's list. Without a
    // layer or movie clip, init blocks stay in the span's action.
    for (auto it = m_action->m_codeBlocks.begin(); it != m_action->m_codeBlocks.end();) {
        if (!it->isInitAction) {
            ++it;
            continue;
        }
        if (!clip->m_pAction) {
            clip->m_pAction = std::make_unique<kroAction>();
            clip->m_pAction->m_type = actionSegInit;
        }
        auto next = std::next(it);
        clip->m_pAction->m_codeBlocks.splice(clip->m_pAction->m_codeBlocks.end(), m_action->m_codeBlocks, it);
        it = next;
    }
    // The texts were made before the init blocks moved.
    if (clip->m_pAction) {
        clip->m_pAction->DecompileImportAction();
        m_action->SetVer10ActionSourceCode();
    }
    return true;
}
