/*
 * Keeps the document's library objects in an owning list. Each added object gets a fresh libId
 * from a counter and can be found by m_id, by user-data pointer or by uniId. Objects can be merged
 * into another library, or moved there together with every object they use. SortObjList reorders
 * the list so used objects stand before their users and renumbers m_id to match. Writing emits the
 * three counters, the object count, and then each object's type code and record; reading builds
 * objects from that code through hooks or a type table and reports each one to optional callbacks.
 * Guide lines have their own serialiser, and RefreshFontCharacters marks the glyphs that texts
 * need.
 */
#include "VAVIza/CSWFLib/kroLibrary.h"
#include "VAVIza/CSWFLib/kroSWFImporter.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <vector>

#include "KMCommon/common/Subject.h"
#include "VAVIza/CSWFLib/kroBinStream.h"
#include "VAVIza/CSWFLib/kroButton.h"
#include "VAVIza/CSWFLib/kroDataKeeper.h"
#include "VAVIza/CSWFLib/kroFont.h"
#include "VAVIza/CSWFLib/kroMovieClip.h"
#include "VAVIza/CSWFLib/kroObj.h"
#include "VAVIza/CSWFLib/kroImage.h"
#include "VAVIza/CSWFLib/kroResNames.h"
#include "VAVIza/CSWFLib/kroMorphShape.h"
#include "VAVIza/CSWFLib/kroShape.h"
#include "VAVIza/CSWFLib/kroSound.h"
#include "VAVIza/CSWFLib/kroText.h"
#include "VAVIza/CSWFLib/kroVideo.h"

namespace {

// Library classes the stream reader makes by type code. Text (514) and the
// extended sprite (1537) go through the library's slots first.
struct TypeRow {
    uint16_t code;
    kroObj* (*make)();
};

// Searched linearly by CreateObjByType. Two codes both make a kroSprite.
const TypeRow kTypeRows[] = {
    {kroTypeImage, [] { return static_cast<kroObj*>(new kroImage()); }},
    {kroTypeSound, [] { return static_cast<kroObj*>(new kroSound()); }},
    {kroTypeFont, [] { return static_cast<kroObj*>(new kroFont()); }},
    {kroTypeShape, [] { return static_cast<kroObj*>(new kroShape()); }},
    {kroTypeText, [] { return static_cast<kroObj*>(new kroText()); }},
    {kroTypeMorphShape, [] { return static_cast<kroObj*>(new kroMorphShape()); }},
    {kroTypeSprite, [] { return static_cast<kroObj*>(new kroSprite()); }},
    {kroTypeSpriteExt, [] { return static_cast<kroObj*>(new kroSprite()); }},
    {kroTypeAction, [] { return static_cast<kroObj*>(new kroAction()); }},
    {kroTypeButton, [] { return static_cast<kroObj*>(new kroButton()); }},
    {kroTypeVideo, [] { return static_cast<kroObj*>(new kroVideo()); }},
};

}  // namespace

// Each object is offered to the release callback, when one is set, before it is destroyed. Class
// entries are only cleared.
kroLibrary::~kroLibrary()
{
    for (auto& obj : m_objList) {
        if (m_pfnReleaseObj) m_pfnReleaseObj(obj.get());
        obj.reset();
    }
    m_objList.clear();
    m_classList.clear();
}

void kroLibrary::AddObj(kroObj* obj, bool assignId) { AddObj(std::unique_ptr<kroObj>(obj), assignId); }

// Null is ignored. Without assignId, the object keeps whatever libId it already has.
void kroLibrary::AddObj(std::unique_ptr<kroObj> obj, bool assignId)
{
    if (!obj) return;
    if (assignId) obj->m_uniId.libId = ++m_libIdCounter;
    m_objList.push_back(std::move(obj));
}

// Numbers the same way as AddObj: the counter goes up first, so after a counter of 0 the first
// libId is 1.
void kroLibrary::UpdateLibId(kroObj* obj)
{
    if (obj) obj->m_uniId.libId = ++m_libIdCounter;
}

void kroLibrary::AddClass(kroObj* obj)
{
    if (obj) m_classList.emplace_back(obj);
}

void kroLibrary::RemoveAllClass() { m_classList.clear(); }

kroObj* kroLibrary::FindObjByID(int id) const
{
    // Zero is never a valid id. While an import is in progress, lookups go to the importer instead
    // of this list.
    if (id == 0) return nullptr;
    if (m_importing) return m_importing->LibraryObj(id);
    for (const auto& obj : m_objList)
        if (obj->m_id == id) return obj.get();
    return nullptr;
}

kroObj* kroLibrary::FindObjByPtr(void* p) const
{
    for (const auto& obj : m_objList)
        if (obj->m_pUserData == p) return obj.get();
    return nullptr;
}

// Matches by uniId rather than by pointer, so a copy sharing an object's uniId finds the library's
// own object.
kroObj* kroLibrary::FindObj(const kroObj* obj) const
{
    if (!obj) return nullptr;
    for (const auto& o : m_objList)
        if (o->m_uniId == obj->m_uniId) return o.get();
    return nullptr;
}

bool kroLibrary::Contains(const kroObj* obj) const
{
    return std::any_of(m_objList.begin(), m_objList.end(), [obj](const auto& o) { return o.get() == obj; });
}

// Matches by uniId. Ownership of the found object passes to the caller.
kroObj* kroLibrary::RemoveObj(const kroObj* obj)
{
    if (!obj) return nullptr;
    for (auto it = m_objList.begin(); it != m_objList.end(); ++it) {
        if ((*it)->m_uniId == obj->m_uniId) {
            kroObj* found = it->release();
            m_objList.erase(it);
            return found;
        }
    }
    return nullptr;
}

// Class entries are zeroed along with the library objects.
void kroLibrary::ClearAllObjID()
{
    for (auto& obj : m_classList) obj->m_id = 0;
    for (auto& obj : m_objList) obj->m_id = 0;
}

// Moves every object over and renumbers each libId from this library's counter, so the new ids do
// not clash with those already here. The symbol counter takes the larger of the two values.
void kroLibrary::MergeLib(kroLibrary& other)
{
    if (&other == this) return;
    for (auto& obj : other.m_objList) {
        obj->m_uniId.libId = ++m_libIdCounter;
        m_objList.push_back(std::move(obj));
    }
    other.m_objList.clear();
    m_symbolCounter = std::max(m_symbolCounter, other.m_symbolCounter);
}

void kroLibrary::MoveObj(kroLibrary* dest, kroObj* obj)
{
    // Objects already moved, or not in this library, are skipped, and the objects they use are
    // then not followed; an object reached by two paths moves once.
    if (!dest || dest == this || !obj) return;
    // Iterative walk with a visited set: sprites may place each other.
    std::set<const kroObj*> seen;
    std::vector<kroObj*> pending{obj};
    while (!pending.empty()) {
        kroObj* cur = pending.back();
        pending.pop_back();
        if (!seen.insert(cur).second) continue;
        auto it = std::find_if(m_objList.begin(), m_objList.end(), [cur](const auto& o) { return o.get() == cur; });
        if (it == m_objList.end()) continue;
        // The libId comes from the destination's counter.
        cur->m_uniId.libId = ++dest->m_libIdCounter;
        dest->m_objList.push_back(std::move(*it));
        m_objList.erase(it);
        std::list<kroObj*> used;
        cur->GetUsedObjs(used);
        // Reverse so the used objects move in the order they are listed.
        for (auto u = used.rbegin(); u != used.rend(); ++u) pending.push_back(*u);
    }
}

// Ids are first set to positions 1 to n. At each position, the object there is swapped with the
// furthest-back object it uses, and the check repeats with the newcomer, so used objects end up
// ahead of their users. m_id travels with the swap, so ids keep matching positions. Example: if A
// at 0 uses C at 2, C moves to 0 with id 1 and A to 2 with id 3, then C's own uses are checked.
// Class entries stay at id 0.
void kroLibrary::SortObjList()
{
    ClearAllObjID();
    std::vector<std::unique_ptr<kroObj>> objs;
    objs.reserve(m_objList.size());
    for (auto& obj : m_objList) objs.push_back(std::move(obj));
    m_objList.clear();
    std::map<const kroObj*, size_t> index;  // object -> its place in objs
    for (size_t i = 0; i < objs.size(); ++i) {
        objs[i]->m_id = static_cast<uint16_t>(i + 1);
        index[objs[i].get()] = i;
    }
    for (size_t pos = 0; pos < objs.size();) {
        // Objects that have stood at this position: meeting one again means a cycle.
        std::set<const kroObj*> here{objs[pos].get()};
        bool swapped = true;
        while (swapped) {
            swapped = false;
            std::list<kroObj*> used;
            objs[pos]->GetUsedObjs(used);
            size_t best = pos;
            for (kroObj* u : used) {
                auto it = index.find(u);
                if (it != index.end() && it->second > best) best = it->second;
            }
            // Stops when nothing used stands later, or when the candidate has already stood here;
            // without that check, a cycle would swap forever.
            if (best == pos || here.count(objs[best].get())) break;
            std::swap(objs[pos]->m_id, objs[best]->m_id);
            std::swap(objs[pos], objs[best]);
            index[objs[pos].get()] = pos;
            index[objs[best].get()] = best;
            here.insert(objs[pos].get());
            swapped = true;
        }
        ++pos;
    }
    for (auto& obj : objs) m_objList.push_back(std::move(obj));
}

// The number is the counter plus one, so with consume false the same name comes back on the next
// call. A counter of 4 gives the symbol name, a space and 5.
void kroLibrary::GenerateNextSymbolName(std::string& name, bool consume)
{
    const uint32_t n = m_symbolCounter + 1;
    if (consume) m_symbolCounter = n;
    name = std::string(ext_res_symbolName) + " " + std::to_string(n);
}

// Unlike symbol names, every call advances the counter.
void kroLibrary::GenerateNextEffectName(std::string& name)
{
    ++m_effectCounter;
    name = std::string(ext_res_effectName) + " " + std::to_string(m_effectCounter);
}

void kroLibrary::WriteToBinStream(oBinStream& s) const
{
    s << m_symbolCounter << m_effectCounter << m_libIdCounter;
    s << static_cast<uint32_t>(m_objList.size());
    for (const auto& obj : m_objList) {
        // Only the low 16 bits of the type are written. ReadFromBinStream reads them back as the
        // key for CreateObjByType.
        s << static_cast<unsigned short>(obj->m_objType & 0xFFFF);
        obj->WriteToBinStream(s);
    }
}

kroObj* kroLibrary::CreateObjByType(uint16_t code) const
{
    // Optional hooks take precedence for these two codes. Every other code, or these two when no
    // hook is set, goes through the table, and an unknown code gives null.
    if (code == kroTypeText && m_pfnCreateText) return m_pfnCreateText();
    if (code == kroTypeSpriteExt && m_pfnCreateSprite) return m_pfnCreateSprite();
    for (const TypeRow& row : kTypeRows)
        if (row.code == code) return row.make();
    return nullptr;
}

bool kroLibrary::ReadFromBinStream(iBinStream& s)
{
    uint32_t count = 0;
    // The stored counters replace the current ones, and AddObj then advances m_libIdCounter once
    // per object read, starting from the stored value.
    s >> m_symbolCounter >> m_effectCounter >> m_libIdCounter >> count;
    // Each object takes at least its type code.
    if (!s.CheckCount(count, 2)) return false;
    iBinStream::Nest nest(s);
    if (!nest.ok()) return false;
    for (uint32_t i = 0; i < count; ++i) {
        unsigned short code = 0;
        s >> code;
        if (s.Failed()) return false;
        std::unique_ptr<kroObj> obj(CreateObjByType(code));
        if (!obj) {
            // Without a length per object the rest cannot be found.
            s.SetError();
            return false;
        }
        // A failure partway through leaves the objects read so far in the list.
        if (!obj->ReadFromBinStream(s)) return false;
        kroObj* added = obj.get();
        AddObj(std::move(obj), true);
        // Callbacks run only after the object is in the list; the shape hook gets a null first
        // argument.
        if (m_pfnCreateShape) m_pfnCreateShape(nullptr, added);
        if (m_pfnObjRead) m_pfnObjRead(added);
    }
    return s.Good();
}

// --- guide lines ---

void kroGuidLineDeleter::operator()(tGuidLine* line) const
{
    if (!line) return;
    tGuidLineDestroy(*line);
    delete line;
}

void kroGuidLineSerializer::WriteToBinStream(const tGuidLine* line, oBinStream& s)
{
    // A null line, or one without a head, writes a zero count.
    if (!line || !line->head) {
        s << 0;
        return;
    }
    s << static_cast<int>(line->count);
    int written = 0;
    // The list is circular with head as a sentinel, so the walk starts at head->next and ends on
    // returning to head or after count points.
    for (const tGuidPoint* p = line->head->next; p != line->head && written < line->count; p = p->next, ++written)
        s << static_cast<int>(p->type) << static_cast<int>(p->x) << static_cast<int>(p->y);
    // A count that disagrees with the list would put the stream out of step.
    for (; written < line->count; ++written) s << 0 << 0 << 0;
}

tGuidLine* kroGuidLineSerializer::ReadFromBinStream(iBinStream& s)
{
    int count = 0;
    s >> count;
    // Each point takes three ints, 12 bytes, so the count is checked against the remaining stream
    // before anything is allocated. A negative count is refused.
    if (count < 0 || !s.CheckCount(static_cast<uint32_t>(count), 12)) {
        s.SetError();
        return nullptr;
    }
    // The deleter holds the line until the end, so any early return destroys the points read so
    // far.
    kroGuidLinePtr line(new tGuidLine);
    tGuidLineCreate(*line);
    for (int i = 0; i < count; ++i) {
        int type = 0, x = 0, y = 0;
        s >> type >> x >> y;
        if (s.Failed()) return nullptr;
        auto* p = static_cast<tGuidPoint*>(std::calloc(1, sizeof(tGuidPoint)));
        if (!p) {
            s.SetError();
            return nullptr;
        }
        p->type = type;
        p->x = x;
        p->y = y;
        // Inserting before the sentinel appends, which keeps the stream order.
        tGuidLineInsertPointBefore(*line, p, line->head);
    }
    return line.release();
}

kroFont* kroLibrary::FindFont(const char* name, bool bold, bool italic) const
{
    for (const auto& obj : m_objList) {
        if (obj->m_objType != kroTypeFont) continue;
        auto* font = static_cast<kroFont*>(obj.get());
        if (font->IsSameFont(name, bold, italic)) return font;
    }
    return nullptr;
}

kroFont* kroLibrary::GetFont(const char* name, bool bold, bool italic)
{
    // A null or empty name falls back to "Arial".
    if (!name || !*name) name = "Arial";
    if (kroFont* font = FindFont(name, bold, italic)) return font;
    // A font not yet in the library is made and added with a new libId, and the library owns it.
    auto* font = new kroFont(name, bold, italic);
    AddObj(font, true);
    return font;
}

namespace {

// The fonts whose glyphs a text needs, or none for a text that embeds none.
std::set<kroFont*> GlyphFonts(const kroText& text)
{
    std::set<kroFont*> fonts;
    // A dynamic text counts only when it uses outlines, and then gives every used font plus its
    // dynamic font. A static text counts unless glyphs are excluded, and gives each glyph record's
    // font. A null font is dropped.
    if (text.m_textType == gtextDynamic && text.m_dynaInfo.UseOutline()) {
        text.GetUsedFonts(fonts);
        fonts.insert(text.m_dynaInfo.m_font);
    } else if (text.m_textType == gtextStatic && !text.m_bExcludeGlyphs) {
        for (const auto& r : text.m_glyphRecords) fonts.insert(r->m_pFont);
    }
    fonts.erase(nullptr);
    return fonts;
}

void MarkUsed(kroFont* font, uint16_t code)
{
    font->GetCharShape(code, false);  // makes the entry when missing
    auto it = font->m_glyphCache.find(code);
    if (it != font->m_glyphCache.end()) it->second->m_bUsed = true;
}

}  // namespace

void kroLibrary::RefreshFontCharacters()
{
    CSubject* subject = CSubjectManager::Instance()->GetSubject("CreateMovie");
    // The first pass clears the used flag on every library font and on every font a text needs,
    // even one outside the library, so the second pass starts with no glyph marked.
    auto clear = [](kroFont* font) {
        for (auto& [code, glyph] : font->m_glyphCache) glyph->m_bUsed = false;
    };
    for (const auto& obj : m_objList) {
        if (obj->m_objType == kroTypeFont) clear(static_cast<kroFont*>(obj.get()));
        if (obj->m_objType == kroTypeText)
            for (kroFont* font : GlyphFonts(static_cast<const kroText&>(*obj))) clear(font);
    }
    const size_t n = m_objList.size();
    size_t i = 0;
    for (const auto& obj : m_objList) {
        ++i;
        if (obj->m_objType == kroTypeText) {
            const auto& text = static_cast<const kroText&>(*obj);
            const std::set<kroFont*> fonts = GlyphFonts(text);
            // A dynamic text marks each of its embedded characters in each of its fonts. A static
            // text marks only each record's own code in that record's font.
            if (text.m_textType == gtextDynamic) {
                const std::set<uint16_t> chars = text.m_pEmbedChars->GetAllCharacters();
                for (kroFont* font : fonts)
                    for (uint16_t c : chars) MarkUsed(font, c);
            } else if (!fonts.empty()) {
                for (const auto& r : text.m_glyphRecords)
                    if (r->m_pFont) MarkUsed(r->m_pFont, r->m_nCode);
            }
        }
        if (subject) {
            // Progress grows to 30 in proportion to the objects visited, so 5 of 10 objects sends
            // 15, passed as the pointer value.
            const auto progress = static_cast<intptr_t>(static_cast<double>(i) / static_cast<double>(n) * 30.0);
            subject->Notify(reinterpret_cast<void*>(progress));
        }
    }
}
