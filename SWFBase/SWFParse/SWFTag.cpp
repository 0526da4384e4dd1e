/*
 * Implements the nodes of a parsed movie's tag tree, the sprite timelines built from them, their
 * frames and their display-list entries. Each tag keeps a small head record and child links, and
 * puts its rarely used data (description, properties, grid, ID links and the ID map) in a block
 * that is allocated on first write. Lookups and dependency walks follow child links and the ID
 * map, using visited sets and a depth cap because links made from file IDs can form cycles.
 * Sprites own their frames and action segments, and frames own their control tags, entries and
 * actions. An entry owns its placement value only when it is a new or modified placement;
 * otherwise it shares the value of an earlier frame.
 */
#include "SWFBase/SWFParse/SWFTag.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "SWFBase/SWFParse/SWFFilter.h"
#include "SWFBase/SWFParse/SWFScriptSegments.h"
#include "SWFBase/SWFSDK/SWFTagCodes.h"

namespace {

// GetUsedTagList follows links made from IDs in the file; keep it shallow.
constexpr int kMaxUsedDepth = 256;

// Formats any streamable value with the stream defaults, so 7 becomes "7" and 0.5f becomes "0.5".
template <typename T>
std::string ToText(const T& value)
{
    std::ostringstream s;
    s << value;
    return s.str();
}

// A null string becomes an empty string instead of being streamed.
std::string ToText(const char* value) { return value ? std::string(value) : std::string(); }
// Non-const char* would otherwise pick the template; this overload sends it through the null
// check.
std::string ToText(char* value) { return ToText(static_cast<const char*>(value)); }

}  // namespace

// ---------------------------------------------------------------- CSWFTag

CSWFTag::CSWFTag(unsigned short id, unsigned short type, unsigned short num,
                 unsigned long offset, unsigned long length)
{
    m_tagPair.id = id;
    m_tagPair.type = type;
    m_tagPair.num = num;
    m_tagPair.offset = offset;
    m_tagPair.length = length;
}

CSWFTag::~CSWFTag() = default;

// Allocates the extras block on first write access, so tags that never get extras stay small.
CSWFTag::Extras& CSWFTag::Extra()
{
    if (!m_extra)
        m_extra = std::make_unique<Extras>();
    return *m_extra;
}

// What a tag without extras answers.
const CSWFTag::Extras& CSWFTag::Extra() const
{
    // Reads on a tag without extras get this shared empty block and never allocate.
    static const Extras kNone;
    return m_extra ? *m_extra : kNone;
}

const std::string& CSWFTag::Desc() const { return Extra().desc; }
const std::vector<std::string>& CSWFTag::PropertyNames() const { return Extra().propertyNames; }
const std::vector<std::string>& CSWFTag::PropertyValues() const { return Extra().propertyValues; }
const std::set<unsigned short>& CSWFTag::UsedIDs() const { return Extra().usedIDs; }
const std::set<int>& CSWFTag::UserIDs() const { return Extra().userIDs; }
const std::map<unsigned short, CSWFTag*>& CSWFTag::IdMap() const { return Extra().idMap; }

// Extra() has just allocated the block if it was missing, so m_extra is valid on the next line.
void CSWFTag::SetGrid(const SRECT& grid)
{
    Extra().hasGrid = true;
    m_extra->grid = grid;
}

void CSWFTag::ClearIdMap()
{
    if (m_extra)
        m_extra->idMap.clear();
}

// A null child is ignored. emplace keeps the first child of each non-zero ID, so a later child
// with the same ID is reachable only through m_childList. ID 0 never enters the map.
void CSWFTag::AddTag(CSWFTag* child)
{
    if (!child)
        return;
    m_childList.push_back(child);
    if (child->m_tagPair.id != 0)
        Extra().idMap.emplace(child->m_tagPair.id, child);
}

// The recursive searches follow links made from IDs in the file, which can
// form cycles (a sprite that uses a sprite that uses it): each node is
// searched once.
CSWFTag* CSWFTag::FindTag(unsigned short id, bool recursive)
{
    // The order is: this node, then its own ID map, then either a linear scan of direct children
    // (which finds children pushed without AddTag, or with ID 0) or a recursive search.
    if (m_tagPair.id == id)
        return this;
    auto it = IdMap().find(id);
    if (it != IdMap().end())
        return it->second;
    if (!recursive) {
        for (CSWFTag* c : m_childList)
            if (c->m_tagPair.id == id)
                return c;
        return nullptr;
    }
    // Seeding the set with this node stops a link back to it from being searched again.
    std::set<const CSWFTag*> seen{this};
    return FindIn(id, -1, seen, 0);
}

// The ID map is skipped because it holds only the first child of an ID, which may have another
// type. For example, ID 3 can map to a type-2 tag while a type-32 tag with ID 3 is the one wanted.
CSWFTag* CSWFTag::FindTag(unsigned short id, unsigned char type, bool recursive)
{
    if (m_tagPair.id == id && m_tagPair.type == type)
        return this;
    if (!recursive) {
        for (CSWFTag* c : m_childList)
            if (c->m_tagPair.id == id && c->m_tagPair.type == type)
                return c;
        return nullptr;
    }
    std::set<const CSWFTag*> seen{this};
    return FindIn(id, type, seen, 0);
}

// Depth-first in child order; type -1 means any type. A child is tested for a match before the
// seen check, so a node reached twice can still match, but its subtree is searched only once. Past
// kMaxUsedDepth levels the branch gives up and returns null.
CSWFTag* CSWFTag::FindIn(unsigned short id, int type, std::set<const CSWFTag*>& seen, int depth)
{
    if (depth > kMaxUsedDepth)
        return nullptr;
    for (CSWFTag* c : m_childList) {
        if (c->m_tagPair.id == id && (type < 0 || c->m_tagPair.type == type))
            return c;
        if (!seen.insert(c).second)
            continue;
        // In an untyped search, a child's ID map answers before the child's own links are walked.
        if (type < 0) {
            auto it = c->IdMap().find(id);
            if (it != c->IdMap().end())
                return it->second;
        }
        if (CSWFTag* found = c->FindIn(id, type, seen, depth + 1))
            return found;
    }
    return nullptr;
}

// Produces a post-order list. For sprite→a→b plus sprite→b the result is b, a, and each node
// appears once.
void CSWFTag::GetUsedTagList(std::list<CSWFTag*>& out)
{
    std::set<const CSWFTag*> onWalk{this};
    CollectUsed(out, onWalk, 0);
}

// onWalk holds only the nodes on the current path and is restored after each child, so a node that
// closes a cycle is skipped. Each membership test against out scans the list linearly.
void CSWFTag::CollectUsed(std::list<CSWFTag*>& out, std::set<const CSWFTag*>& onWalk, int depth)
{
    if (depth > kMaxUsedDepth)
        return;
    for (CSWFTag* c : m_childList) {
        // A node already listed or still on the walk (a cycle) is not entered again.
        if (onWalk.count(c) || std::find(out.begin(), out.end(), c) != out.end())
            continue;
        onWalk.insert(c);
        c->CollectUsed(out, onWalk, depth + 1);
        onWalk.erase(c);
        if (std::find(out.begin(), out.end(), c) == out.end())
            out.push_back(c);
    }
}

// Walks the ID map in ascending ID order, so the text follows IDs, not insertion order. Font-info
// and button-sound tags are left out.
std::string CSWFTag::GetDependentStr()
{
    std::string s;
    for (auto& [id, tag] : IdMap()) {
        if (tag->m_tagPair.type == kTagDefineFontInfo || tag->m_tagPair.type == kTagDefineButtonSound)
            continue;
        s += tag->GetName(false, false) + ", ";
    }
    // Drops the trailing ", ". An empty result stays empty.
    if (s.size() > 2)
        s.resize(s.size() - 2);
    return s;
}

// The text is the kind name, an optional space, a number and an optional " (desc)". For example, a
// shape with ID 3 and desc "hero" gives "shape 3 (hero)".
std::string CSWFTag::GetName(bool space, bool withName)
{
    std::string s = GetKroTypeString();
    if (space)
        s += ' ';
    unsigned long n;
    switch (m_tagPair.type) {
    // ShowFrame counts from 1, so num 0 prints as frame1. Sound stream heads and export/import
    // tags print their ordinal; every other tag prints its character ID.
    case kTagShowFrame: n = m_tagPair.num + 1UL; break;
    case kTagSoundStreamHead: case kTagSoundStreamHead2: case kTagExportAssets: case kTagImportAssets: case kTagImportAssets2: n = m_tagPair.num; break;
    default: n = m_tagPair.id; break;
    }
    s += std::to_string(n);
    if (withName && !Desc().empty())
        s += " (" + Desc() + ")";
    return s;
}

// The kind, kind name and type name come from the SWFTagCodes tables keyed by tag code.
int CSWFTag::GetKroType(unsigned short code)
{
    return SWFTagInfoOf(code).kind;
}

std::string CSWFTag::GetKroTypeString(unsigned short code)
{
    return std::string(SWFTagKindName(code));
}

std::string CSWFTag::GetTypeString(unsigned short code)
{
    return std::string(SWFTagName(code));
}

// Names and values are kept in parallel vectors at the same index. Extra() allocates the block, so
// m_extra is valid for the value push.
template <typename T>
void CSWFTag::AddProperty(std::string name, T value)
{
    Extra().propertyNames.push_back(std::move(name));
    m_extra->propertyValues.push_back(ToText(value));
}

// Replaces the value of the first property with that name. When the name is absent, it appends a
// new property, so it never creates duplicates. A match implies the extras block exists, which
// makes m_extra safe to use.
template <typename T>
void CSWFTag::ModifyProperty(std::string name, T value)
{
    const auto& names = PropertyNames();
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == name) {
            m_extra->propertyValues[i] = ToText(value);
            return;
        }
    AddProperty(name, value);
}

// Explicit instantiations are needed because the template bodies live only in this file; using any
// other T from outside fails to link.
#define VEX_PROPERTY_TYPE(T)                                       \
    template void CSWFTag::AddProperty<T>(std::string, T);         \
    template void CSWFTag::ModifyProperty<T>(std::string, T);
VEX_PROPERTY_TYPE(unsigned short)
VEX_PROPERTY_TYPE(short)
VEX_PROPERTY_TYPE(int)
VEX_PROPERTY_TYPE(unsigned int)
VEX_PROPERTY_TYPE(long)
VEX_PROPERTY_TYPE(unsigned long)
VEX_PROPERTY_TYPE(float)
VEX_PROPERTY_TYPE(double)
VEX_PROPERTY_TYPE(std::string)
VEX_PROPERTY_TYPE(char*)
VEX_PROPERTY_TYPE(const char*)
#undef VEX_PROPERTY_TYPE

std::string CSWFTag::GetProperty(std::string name) const
{
    // Returns the first match. A tag without extras reads the shared empty list and returns "".
    const auto& names = PropertyNames();
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == name)
            return m_extra->propertyValues[i];
    return std::string();
}

// Searches direct children only, and returns the first head of either stream-sound kind.
CSWFTag* CSWFTag::FindStreamSoundTag()
{
    for (CSWFTag* c : m_childList)
        if (c->m_tagPair.type == kTagSoundStreamHead || c->m_tagPair.type == kTagSoundStreamHead2)
            return c;
    return nullptr;
}

// Needs both the video-stream code and the given ID to match, among direct children only.
CSWFTag* CSWFTag::FindStreamVideoTag(unsigned short id)
{
    for (CSWFTag* c : m_childList)
        if (c->m_tagPair.type == kTagDefineVideoStream && c->m_tagPair.id == id)
            return c;
    return nullptr;
}

unsigned short CSWFTag::GetStreamSoundTagNumber() const
{
    return static_cast<unsigned short>(std::count_if(m_childList.begin(), m_childList.end(),
        [](const CSWFTag* c) { return c->m_tagPair.type == kTagSoundStreamHead || c->m_tagPair.type == kTagSoundStreamHead2; }));
}

unsigned short CSWFTag::GetStreamVideoTagNumber() const
{
    return static_cast<unsigned short>(std::count_if(m_childList.begin(), m_childList.end(),
        [](const CSWFTag* c) { return c->m_tagPair.type == kTagDefineVideoStream; }));
}

// ---------------------------------------------------------- CSWFSpriteTag

CSWFSpriteTag::CSWFSpriteTag(unsigned short id, unsigned short type, unsigned short num,
                             unsigned long offset, unsigned long length)
    : CSWFTag(id, type, num, offset, length)
{
}

// Frames and action segments are owned and freed here. m_childList entries are never deleted by a
// tag.
CSWFSpriteTag::~CSWFSpriteTag()
{
    for (CSWFFrame* f : m_frameList)
        delete f;
    for (CSWFActionSegment* s : m_actionList)
        DeleteActionSegment(s);
}

// Sets the frame's owner back-pointer. The sprite's action flag only ever turns on.
void CSWFSpriteTag::AddFrame(CSWFFrame* frame)
{
    if (!frame)
        return;
    m_frameList.push_back(frame);
    frame->m_pOwner = this;
    if (frame->m_bHasAction)
        m_bHasAction = true;
}

void CSWFSpriteTag::AddAction(CSWFActionSegment* segment)
{
    if (!segment)
        return;
    m_actionList.push_back(segment);
    m_bHasAction = true;
}

CSWFPlaceObjTag::CSWFPlaceObjTag(unsigned short id, unsigned short type, unsigned short num,
                                 unsigned long offset, unsigned long length)
    : CSWFTag(id, type, num, offset, length)
{
}

CSWFPlaceObjTag::~CSWFPlaceObjTag() = default;

CRemovePlaceObject::CRemovePlaceObject(unsigned short id, unsigned short type,
                                       unsigned short num, unsigned long offset,
                                       unsigned long length)
    : CSWFTag(id, type, num, offset, length)
{
}

CRemovePlaceObject::~CRemovePlaceObject() = default;

// ------------------------------------------------------- CSWFCharacterVal

CSWFCharacterVal::CSWFCharacterVal(unsigned short depth, unsigned short id,
                                   unsigned short ratio, unsigned short clipDepth)
    : m_bHasRatio(ratio != 0),
      m_bHasClipDepth(clipDepth != 0),
      m_nDepth(depth),
      m_nID(id),
      m_nRatio(ratio),
      m_nClipDepth(clipDepth)
{
}

// The filters are owned, so they are freed with the value.
CSWFCharacterVal::~CSWFCharacterVal()
{
    ClearFilterList();
}

// A null matrix or colour transform leaves the current one in place.
void CSWFCharacterVal::SetMatrix(const MATRIX* m)
{
    if (m)
        m_matrix = *m;
}

void CSWFCharacterVal::SetCxform(const CXFORM* cx)
{
    if (cx)
        m_cxform = *cx;
}

void CSWFCharacterVal::SetName(const char* name)
{
    m_strName = name ? name : "";
}

// Stores the pointer and length only; the bytes are neither copied nor freed.
void CSWFCharacterVal::SetAction(unsigned long length, unsigned char* bytes)
{
    m_nActionLength = length;
    m_pActions = bytes;
}

void CSWFCharacterVal::ClearFilterList()
{
    for (CSWFFilter* f : m_filters)
        delete f;
    m_filters.clear();
}

// Filters are deep-copied (null entries skipped) and the action pointer is shared. The has-flags
// are recomputed from ratio and clip depth. The caller owns the result.
CSWFCharacterVal* CSWFCharacterVal::Clone() const
{
    auto* v = new CSWFCharacterVal(m_nDepth, m_nID, m_nRatio, m_nClipDepth);
    v->m_strName = m_strName;
    v->m_matrix = m_matrix;
    v->m_cxform = m_cxform;
    v->m_nActionLength = m_nActionLength;
    v->m_pActions = m_pActions;
    v->m_nBlendMode = m_nBlendMode;
    v->m_nCacheAsBitmap = m_nCacheAsBitmap;
    for (CSWFFilter* f : m_filters)
        if (f)
            v->m_filters.push_back(f->Clone());
    return v;
}

// Multipliers are in 1/256 units, so 256 (100%) is omitted and 128 prints as "R:50%" (truncated
// integer percent). Add terms print signed, for example "+5" or "-20", with no letter when the
// multiplier is 256. Each part ends with a space.
std::string CSWFCharacterVal::GetColorEffectStr() const
{
    std::string s;
    auto channel = [&s](const char* letter, int mult, int add) {
        if (mult != 256)
            s += std::string(letter) + ":" + std::to_string(mult * 100 / 256) + "% ";
        if (add != 0)
            s += (add > 0 ? "+" : "") + std::to_string(add) + " ";
    };
    channel("R", m_cxform.redMult, m_cxform.redAdd);
    channel("G", m_cxform.greenMult, m_cxform.greenAdd);
    channel("B", m_cxform.blueMult, m_cxform.blueAdd);
    channel("A", m_cxform.alphaMult, m_cxform.alphaAdd);
    return s;
}

// Translations are in twips, 20 per pixel, so 250 and -60 give "12.5, -3.0".
std::string CSWFCharacterVal::GetPosStr() const
{
    char buf[96];
    snprintf(buf, sizeof buf, "%.1f, %.1f", m_matrix.translateX / 20.0,
             m_matrix.translateY / 20.0);
    return buf;
}

// Matrix entries are 16.16 fixed-point. Each scale is the length of a column: |a / cos(atan(b/a))|
// equals sqrt(a²+b²), with |b| used when a is about 0. Each angle is atan adjusted to the full
// circle when the first component is negative. For example, a=-1 and b=1 give -45°+180° = 135°,
// and a=0 with b>0 gives 90°. The identity matrix prints "Scale[1.000, 1.000] Rotate[0.0, 0.0]".
std::string CSWFCharacterVal::GetScaleStr() const
{
    const float pi = 3.1415927f;
    float a = m_matrix.scaleX / 65536.0f;
    float b = m_matrix.rotateSkew0 / 65536.0f;
    float c = m_matrix.rotateSkew1 / 65536.0f;
    float d = m_matrix.scaleY / 65536.0f;
    float sx = std::fabs(a) < 1e-6f ? std::fabs(b) : std::fabs(a / std::cos(std::atan(b / a)));
    float sy = std::fabs(d) < 1e-6f ? std::fabs(c) : std::fabs(d / std::cos(std::atan(-c / d)));
    float rx;
    if (std::fabs(a) < 1e-6f) {
        rx = b > 0 ? pi / 2 : -pi / 2;
    } else {
        rx = std::atan(b / a);
        if (b > 0 && a < 0)
            rx += pi;
        else if (b < 0 && a < 0)
            rx -= pi;
    }
    float cc = -c;
    float ry;
    if (std::fabs(d) < 1e-6f) {
        ry = c > 0 ? -pi / 2 : pi / 2;
    } else {
        ry = std::atan(cc / d);
        if (cc > 0 && d < 0)
            ry += pi;
        else if (cc < 0 && d < 0)
            ry -= pi;
    }
    // No negative zero in the text.
    if (rx == 0)
        rx = 0;
    if (ry == 0)
        ry = 0;
    char buf[160];
    snprintf(buf, sizeof buf, "Scale[%.3f, %.3f] Rotate[%.1f, %.1f]", sx, sy,
             rx * 180 / 3.1416, ry * 180 / 3.1416);
    return buf;
}

// ---------------------------------------------------------- CSWFCharacter

CSWFCharacter::CSWFCharacter(CSWFCharacterVal* value, bool newPlacement, bool modified)
    : m_bNewPlacement(newPlacement), m_bModified(modified), m_pVal(value),
      m_bOwner(newPlacement || modified)
{
}

CSWFCharacter::~CSWFCharacter()
{
    if (m_bOwner)
        delete m_pVal;
}

// The decision is based on the two flags, not on m_bOwner. An owning kind gets a deep copy, which
// the clone then owns; a linking kind shares the pointer.
CSWFCharacter* CSWFCharacter::Clone() const
{
    bool owns = m_bNewPlacement || m_bModified;
    CSWFCharacterVal* v = (owns && m_pVal) ? m_pVal->Clone() : m_pVal;
    return new CSWFCharacter(v, m_bNewPlacement, m_bModified);
}

// After this the destructor leaves the value alone, while m_pVal still points at it.
CSWFCharacterVal* CSWFCharacter::ReleaseValue()
{
    m_bOwner = false;
    return m_pVal;
}

// -------------------------------------------------------------- CSWFFrame

CSWFFrame::CSWFFrame() = default;

// Control tags, entries and action segments are owned. m_pOwner and m_pStreamHead are not freed.
CSWFFrame::~CSWFFrame()
{
    for (CSWFTag* t : m_controlTags)
        delete t;
    for (CSWFCharacter* c : m_displayList)
        delete c;
    for (CSWFActionSegment* s : m_actions)
        DeleteActionSegment(s);
}

void CSWFFrame::AddCharacter(CSWFCharacter* entry)
{
    if (!entry)
        return;
    m_displayList.push_back(entry);
    // Only new placements with a non-empty name mark the frame as having a named instance.
    if (entry->m_bNewPlacement && entry->m_pVal && !entry->m_pVal->m_strName.empty())
        m_bHasNamedInstance = true;
}

void CSWFFrame::AddControlTag(CSWFTag* tag)
{
    if (tag)
        m_controlTags.push_back(tag);
}

void CSWFFrame::AddAction(CSWFActionSegment* segment)
{
    if (!segment)
        return;
    m_actions.push_back(segment);
    m_bHasAction = true;
}

// The returned pointer refers into the label tag's desc string, so it is valid only while that tag
// (owned by this frame) lives and its desc is unchanged.
const char* CSWFFrame::GetLabelName() const
{
    for (CSWFTag* t : m_controlTags)
        if (t->m_tagPair.type == kTagFrameLabel)
            return t->Desc().c_str();
    return nullptr;
}
