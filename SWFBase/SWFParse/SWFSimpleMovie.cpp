// One-resource movies: a resource, a frame or a sprite frame of a parsed movie
// copied into a small movie of its own, placed on the stage.
#include "SWFBase/SWFParse/SWFSimpleMovie.h"

#include <algorithm>
#include <cmath>
#include <list>
#include <memory>
#include <set>
#include <unordered_map>
#include <vector>

#include "KMCommon/MacCommon/FileUtil.h"
#include "SWFBase/SWFParse/JPEGInfo.h"
#include "SWFBase/SWFParse/PNGInfo.h"
#include "SWFBase/SWFParse/SWFParse.h"
#include "SWFBase/SWFParse/SWFTag.h"
#include "SWFBase/SWFSDK/FCT.h"
#include "SWFBase/SWFSDK/FDTFonts.h"
#include "SWFBase/SWFSDK/FDTShapes.h"
#include "SWFBase/SWFSDK/FDTSounds.h"
#include "SWFBase/SWFSDK/FObj.h"
#include "SWFBase/SWFSDK/FSWFStream.h"
#include "SWFBase/SWFSDK/SWFTagCodes.h"

namespace {

// One tag record inside the movie data.
struct Record {
    unsigned short code = 0;
    unsigned long start = 0;  // of the header
    unsigned long body = 0;   // of the body
    unsigned long end = 0;    // of the body, inside the data
};

uint16_t Word(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// Reads the record header at `offset`; false unless the whole record lies
// before `limit` (and inside the data).
bool ReadRecord(const CSWFParse& movie, unsigned long offset, unsigned long limit, Record& out)
{
    limit = std::min<unsigned long>(limit, movie.m_nDataLength);
    if (offset + 2 > limit)
        return false;
    const unsigned char* p = movie.m_pData + offset;
    unsigned long code = Word(p) >> 6;
    unsigned long length = Word(p) & 0x3F;
    unsigned long body = offset + 2;
    if (length == 0x3F) {
        if (offset + 6 > limit)
            return false;
        length = static_cast<unsigned long>(p[2]) | (static_cast<unsigned long>(p[3]) << 8) |
                 (static_cast<unsigned long>(p[4]) << 16) | (static_cast<unsigned long>(p[5]) << 24);
        body = offset + 6;
    }
    if (length > limit - body)
        return false;
    out = {static_cast<unsigned short>(code), offset, body, body + length};
    return true;
}

// MSB-first bit reader over a bounded byte range; past the end it reads zeros.
class Bits {
public:
    Bits(const unsigned char* p, unsigned long n) : m_p(p), m_n(n) {}
    uint32_t Get(int count)
    {
        uint32_t v = 0;
        for (int i = 0; i < count; ++i) {
            unsigned long byte = m_bit >> 3;
            int bit = byte < m_n ? (m_p[byte] >> (7 - (m_bit & 7))) & 1 : 0;
            v = (v << 1) | static_cast<uint32_t>(bit);
            ++m_bit;
        }
        return v;
    }
    int32_t GetSigned(int count)
    {
        uint32_t v = Get(count);
        if (count > 0 && count < 32 && (v & (1u << (count - 1))))
            v |= ~((1u << count) - 1);
        return static_cast<int32_t>(v);
    }

private:
    const unsigned char* m_p;
    unsigned long m_n;
    unsigned long m_bit = 0;
};

SRECT ReadRect(const unsigned char* p, unsigned long n)
{
    Bits bits(p, n);
    int w = static_cast<int>(bits.Get(5));
    SRECT r;
    r.xmin = bits.GetSigned(w);
    r.xmax = bits.GetSigned(w);
    r.ymin = bits.GetSigned(w);
    r.ymax = bits.GetSigned(w);
    return r;
}

FColor* Colour(uint32_t rgb)
{
    return new FColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

// A placement of `id` at depth 1: new, or moving the character there.
FCTPlaceObject2* Place(unsigned short id, bool move, bool hasRatio, unsigned short ratio,
                       FMatrix* matrix)
{
    return new FCTPlaceObject2(0, hasRatio ? 1 : 0, move ? 0 : 1, move ? 1 : 0, 1, move ? 0 : id,
                               matrix, nullptr, ratio, nullptr, 0);
}

bool IsStreamTag(unsigned short code)
{
    return code == kTagSoundStreamHead || code == kTagSoundStreamBlock ||
           code == kTagSoundStreamHead2 || code == kTagVideoFrame;
}

CSWFTag* TopLevelTag(CSWFParse& movie, unsigned short code)
{
    if (movie.m_pRootTag)
        for (CSWFTag* tag : movie.m_pRootTag->m_childList)
            if (tag && tag->m_tagPair.type == code)
                return tag;
    return nullptr;
}

// The character a placement or removal record names; false for other
// records and for placements that name none.
bool NamedCharacter(unsigned short code, const unsigned char* body, unsigned long length,
                    unsigned short& id)
{
    switch (code) {
    case kTagPlaceObject:
    case kTagRemoveObject:
        if (length < 2)
            return false;
        id = Word(body);
        return true;
    case kTagPlaceObject2:
        if (length < 5 || !(body[0] & 0x02))
            return false;
        id = Word(body + 3);
        return true;
    case kTagPlaceObject3: {
        if (length < 4 || !(body[0] & 0x02))
            return false;
        unsigned long at = 4;
        if ((body[1] & 0x08) || (body[1] & 0x10)) {  // a class name comes first
            while (at < length && body[at] != 0)
                ++at;
            ++at;
        }
        if (at + 2 > length)
            return false;
        id = Word(body + at);
        return true;
    }
    default:
        return false;
    }
}

// Tags that describe a character defined by another tag (font information
// and names, text settings, button sounds and colours, scaling grids): they
// must follow it.
bool DescribesCharacter(unsigned short code)
{
    switch (code) {
    case kTagDefineFontInfo:
    case kTagDefineButtonSound:
    case kTagDefineButtonCxform:
    case kTagDefineFontInfo2:
    case kTagDefineFontAlignZones:
    case kTagCSMTextSettings:
    case kTagDefineScalingGrid:
    case kTagDefineFontName:
        return true;
    default:
        return false;
    }
}

// Width and height in pixels of JPEG, PNG or GIF data; false when unknown.
bool PictureSize(unsigned char* data, unsigned long size, long& width, long& height)
{
    static const unsigned char kPNG[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (!data)
        return false;
    if (size >= sizeof kPNG && std::equal(kPNG, kPNG + sizeof kPNG, data)) {
        unsigned short w = 0, h = 0;
        unsigned char bits = 0;
        if (!PNGInfo::GetPNGParams(data, size, &w, &h, &bits))
            return false;
        width = w;
        height = h;
        return true;
    }
    if (size >= 10 && data[0] == 'G' && data[1] == 'I' && data[2] == 'F' && data[3] == '8') {
        width = Word(data + 6);
        height = Word(data + 8);
        return true;
    }
    unsigned long w = 0, h = 0;
    JPEGInfo::GetJPEGRect(data, size, &w, &h);
    width = static_cast<long>(std::min(w, 0xFFFFul));
    height = static_cast<long>(std::min(h, 0xFFFFul));
    return w != 0 || h != 0;
}

}  // namespace

bool isIllegalMatrix(MATRIX& m)
{
    const float k = 1.0f / 65536.0f;
    float a = static_cast<float>(m.scaleX) * k;
    float d = static_cast<float>(m.scaleY) * k;
    float b = static_cast<float>(m.rotateSkew0) * k;
    float c = static_cast<float>(m.rotateSkew1) * k;
    float ad = a * d;
    float bc = b * c;
    return std::fabs(static_cast<double>(ad) - static_cast<double>(bc)) < 1e-8;
}

bool CSWFParse::HasTagId(unsigned short code)
{
    return SWFTagInfoOf(code).hasId;
}

FDTDefineBlockTag* CSWFParse::CreateBlockTag(CSWFTag* tag, bool keepID)
{
    if (!tag || !m_pData)
        return nullptr;
    Record rec;
    if (!ReadRecord(*this, tag->m_tagPair.offset, m_nDataLength, rec))
        return nullptr;
    unsigned long length = rec.end - rec.body;
    if (HasTagId(rec.code)) {
        if (length < 2)
            return nullptr;  // too short to hold its own ID
        unsigned short id = keepID ? Word(m_pData + rec.body) : 0;
        // The writer takes ID 0 as "number anew"; a kept 0 is copied with the
        // body, so the placements and video frames that name it stay right.
        if (keepID && id == 0)
            return new FDTDefineBlockTag(rec.code, length, m_pData + rec.body, false, 0, true);
        return new FDTDefineBlockTag(rec.code, length - 2, m_pData + rec.body + 2, true, id,
                                     true);
    }
    return new FDTDefineBlockTag(rec.code, length, m_pData + rec.body, false, 0, true);
}

bool CSWFParse::ExportBinaryData(const char* path, CSWFTag* tag)
{
    if (!path || !tag || tag->m_tagPair.type != kTagDefineBinaryData || !m_pData)
        return false;
    Record rec;
    if (!ReadRecord(*this, tag->m_tagPair.offset, m_nDataLength, rec))
        return false;
    // The character ID and the reserved word come before the data.
    if (rec.end - rec.body < 6)
        return false;
    return UA_WriteFile(path, m_pData + rec.body + 6, rec.end - rec.body - 6) != 0;
}

bool CSWFParse::IsFlex(bool useGuess) const
{
    if (m_bFlexFlagSet)
        return m_bFlexFlag;
    return useGuess && m_bProductInfo != 0;
}

void CSWFParse::SetFlexFlag(bool flex)
{
    m_bFlexFlagSet = true;
    m_bFlexFlag = flex;
}

namespace {

// Builds one small movie: the file attributes (version 8 and later) and the
// background first, copies and built tags after. Each tag is copied once and
// each character defined once, after the characters it needs; tags that
// describe a character wait until the definitions before the next placement
// or frame are written.
class SmallMovie {
public:
    explicit SmallMovie(CSWFParse& movie) : m_movie(movie)
    {
        if (movie.m_nSWFVersion >= 8)
            AddFileAttributes();
        m_objects.AddFObj(new FCTSetBackgroundColor(Colour(movie.m_nBackColor)));
    }
    ~SmallMovie()
    {
        for (FObj* obj : m_waiting)
            delete obj;
    }
    SmallMovie(const SmallMovie&) = delete;
    SmallMovie& operator=(const SmallMovie&) = delete;

    // A definition built by the writer.
    void Add(FObj* obj)
    {
        if (obj)
            m_objects.AddFObj(obj);
    }
    // A placement or other timeline tag: the waiting tags go first.
    void Show(FObj* obj)
    {
        Flush();
        Add(obj);
    }

    // The node of the movie's own definition of character `id` (the first,
    // when a broken movie has several), or null.
    CSWFTag* Definition(unsigned short id)
    {
        if (!m_indexed) {
            m_indexed = true;
            if (m_movie.m_pRootTag)
                for (CSWFTag* tag : m_movie.m_pRootTag->m_childList) {
                    Record rec;
                    if (tag && CSWFParse::HasTagId(tag->m_tagPair.type) &&
                        ReadRecord(m_movie, tag->m_tagPair.offset, m_movie.m_nDataLength, rec) &&
                        Genuine(tag, rec))
                        m_definitions.emplace(tag->m_tagPair.id, tag);
                }
        }
        auto it = m_definitions.find(id);
        return it == m_definitions.end() ? nullptr : it->second;
    }

    // A definition after the characters it uses.
    void Define(CSWFTag* node, int depth = 0)
    {
        if (!node || m_copied.count(node) || depth > kMaxNeedsDepth)
            return;
        std::list<CSWFTag*> used;
        node->GetUsedTagList(used);
        for (CSWFTag* t : used)
            if (t && !IsStreamTag(t->m_tagPair.type))
                Copy(t, true, depth + 1);
        Copy(node, true, depth + 1);
    }

    void Copy(CSWFTag* tag, bool keepID, int depth = 0)
    {
        if (!tag || !m_copied.insert(tag).second)
            return;
        Record rec;
        if (!ReadRecord(m_movie, tag->m_tagPair.offset, m_movie.m_nDataLength, rec))
            return;
        const unsigned short code = tag->m_tagPair.type;
        if (!Genuine(tag, rec)) {
            // The reader stands such a node in for a character that is
            // defined later: that definition is copied.
            if (tag->m_tagPair.id != 0)
                Define(Definition(tag->m_tagPair.id), depth + 1);
            return;
        }
        if (CSWFParse::HasTagId(code) && keepID && !m_defined.insert(tag->m_tagPair.id).second)
            return;  // another node of the same character
        if (code == kTagDefineSprite && keepID) {
            CopySprite(rec, depth);
        } else {
            FDTDefineBlockTag* copy = m_movie.CreateBlockTag(tag, keepID);
            if (!copy)
                return;
            if (DescribesCharacter(code)) {
                m_waiting.push_back(copy);
                return;
            }
            Add(copy);
        }
        if (tag->HasGrid() &&
            (code == kTagDefineSprite || code == kTagDefineButton || code == kTagDefineButton2))
            m_waiting.push_back(ScalingGrid(tag->m_tagPair.id, tag->Grid()));
    }

    // The records of a sprite's timeline up to its End tag, in order; the
    // placements and removals of characters the movie does not define are
    // left out (they show nothing, and a copy must not name them).
    template <typename Visit>
    void SpriteRecords(const Record& sprite, Visit visit)
    {
        unsigned long pos = sprite.body + 4;  // ID and frame count
        Record inner;
        while (pos < sprite.end && ReadRecord(m_movie, pos, sprite.end, inner)) {
            pos = inner.end;
            if (inner.code == kTagEnd)
                break;
            unsigned short id = 0;
            if (NamedCharacter(inner.code, m_movie.m_pData + inner.body, inner.end - inner.body, id) &&
                !Definition(id))
                continue;
            visit(inner);
        }
    }

    // The characters a sprite's timeline places, each after what it needs.
    void DefinePlaced(const Record& sprite, int depth = 0)
    {
        SpriteRecords(sprite, [&](const Record& inner) {
            unsigned short id = 0;
            if (NamedCharacter(inner.code, m_movie.m_pData + inner.body, inner.end - inner.body, id))
                Define(Definition(id), depth + 1);
        });
    }

    // A tag record of a replayed timeline, as it stands.
    void Raw(unsigned short code, unsigned long length, unsigned char* body)
    {
        if (CSWFParse::HasTagId(code) && length >= 2 && !m_defined.insert(Word(body)).second)
            return;
        FObj* copy = new FDTDefineBlockTag(code, length, body, false, 0, true);
        if (CSWFParse::HasTagId(code))
            Add(copy);
        else
            Show(copy);
    }
    void CopyJPEGTables()
    {
        if (m_movie.m_pJPEGTables)
            Copy(m_movie.m_pJPEGTables, true);
    }
    void ShowFrame() { Show(new FCTShowFrame()); }

    bool Write(const char* path, const SRECT& frame, float rate)
    {
        Flush();
        return m_objects.CreateMovie(path, frame, rate,
                                     static_cast<unsigned char>(m_movie.m_nSWFVersion), false);
    }

private:
    // Sprites inside sprites inside ...: deeper needs are not followed.
    static constexpr int kMaxNeedsDepth = 64;

    // True when the record at the node's offset is the node's own tag.
    static bool Genuine(const CSWFTag* tag, const Record& rec)
    {
        const unsigned short type = tag->m_tagPair.type;
        if (rec.code == type)
            return true;
        // A lossless node may carry the other lossless code.
        return (rec.code == kTagDefineBitsLossless || rec.code == kTagDefineBitsLossless2) &&
               (type == kTagDefineBitsLossless || type == kTagDefineBitsLossless2);
    }

    // A sprite's definition with its End once at its end, after the
    // characters its timeline places.
    void CopySprite(const Record& rec, int depth)
    {
        if (rec.end - rec.body < 4)
            return;
        DefinePlaced(rec, depth);
        std::vector<unsigned char> body(m_movie.m_pData + rec.body, m_movie.m_pData + rec.body + 4);
        SpriteRecords(rec, [&](const Record& inner) {
            body.insert(body.end(), m_movie.m_pData + inner.start, m_movie.m_pData + inner.end);
        });
        body.push_back(0);
        body.push_back(0);
        auto* bytes = new unsigned char[body.size()];
        std::copy(body.begin(), body.end(), bytes);
        Add(new FDTDefineBlockTag(kTagDefineSprite, body.size(), bytes, false, 0, false));
    }

    void Flush()
    {
        for (FObj* obj : m_waiting)
            m_objects.AddFObj(obj);
        m_waiting.clear();
    }

    // The original's flags; its metadata is not copied, so that flag is cleared.
    void AddFileAttributes()
    {
        uint32_t flags = 0;
        Record rec;
        if (CSWFTag* attributes = TopLevelTag(m_movie, 69))
            if (ReadRecord(m_movie, attributes->m_tagPair.offset, m_movie.m_nDataLength, rec) &&
                rec.end - rec.body >= 4)
                flags = m_movie.m_pData[rec.body] | (m_movie.m_pData[rec.body + 1] << 8) |
                        (m_movie.m_pData[rec.body + 2] << 16) |
                        (static_cast<uint32_t>(m_movie.m_pData[rec.body + 3]) << 24);
        flags &= ~0x10u;
        auto* body = new unsigned char[4];
        for (int i = 0; i < 4; ++i)
            body[i] = static_cast<unsigned char>(flags >> (8 * i));
        m_objects.AddFObj(new FDTDefineBlockTag(kTagFileAttributes, 4, body, false, 0, false));
    }

    static FObj* ScalingGrid(unsigned short id, const SRECT& grid)
    {
        FSWFStream stream;
        stream.WriteWord(id);
        FRect(grid.xmin, grid.ymin, grid.xmax, grid.ymax).WriteToSWFStream(&stream);
        stream.FlushBits();
        auto* body = new unsigned char[stream.Size()];
        stream.WriteToMemory(body);
        return new FDTDefineBlockTag(kTagDefineScalingGrid, stream.Size(), body, false, 0, false);
    }

    CSWFParse& m_movie;
    FObjCollection m_objects;
    std::set<const CSWFTag*> m_copied;
    std::set<unsigned short> m_defined;
    std::vector<FObj*> m_waiting;  // owned until flushed
    bool m_indexed = false;
    std::unordered_map<unsigned short, CSWFTag*> m_definitions;
};

// Glyph sheet of a font: every glyph on a grid, 400 a page, one page a frame.
bool AddGlyphSheet(CSWFParse& movie, CSWFTag* tag, SmallMovie& out, SRECT& frame)
{
    const unsigned short code = tag->m_tagPair.type;
    Record rec;
    if (!ReadRecord(movie, tag->m_tagPair.offset, movie.m_nDataLength, rec))
        return false;
    const unsigned char* body = movie.m_pData + rec.body;
    const unsigned long size = rec.end - rec.body;

    unsigned int fontId = 0;
    unsigned long glyphs = 0;
    if (code == kTagDefineFont) {
        out.Copy(tag, true);
        if (size >= 2)
            fontId = Word(body);
        auto info = tag->IdMap().find(static_cast<unsigned short>(fontId));
        if (info != tag->IdMap().end() && info->second &&
            info->second->m_tagPair.type == kTagDefineFontInfo)
            out.Copy(info->second, true);
        auto count = movie.m_fontGlyphCounts.find(static_cast<int>(fontId));
        if (count != movie.m_fontGlyphCounts.end() && count->second > 0)
            glyphs = static_cast<unsigned long>(count->second);
    } else if (code == kTagDefineFont2 || code == kTagDefineFont3) {
        out.Copy(tag, true);
        if (size >= 5) {
            fontId = Word(body);
            unsigned long nameEnd = 5ul + body[4];
            if (nameEnd + 2 <= size)
                glyphs = Word(body + nameEnd);
        }
    }
    const unsigned long pages = glyphs / kGlyphsPerSheetPage;
    // The sheet's texts take the IDs after the font's; they must not wrap.
    if (fontId + pages + 1 > 0xFFFF)
        return false;
    do {
        FObjCollection::Increment();
    } while (FObjCollection::characterID < fontId);

    const uint32_t ink = movie.m_nBackColor ^ 0xFFFFFF;
    unsigned long side = 1;
    for (unsigned long p = 0; p <= pages; ++p) {
        unsigned long m = p < pages ? kGlyphsPerSheetPage : glyphs - kGlyphsPerSheetPage * pages;
        auto s = static_cast<unsigned long>(std::ceil(std::sqrt(static_cast<float>(m))));
        side = std::max(side, s);
        auto* text = new FDTDefineText2(new FRect(0, 0, 960 * s, 960 * s + 960),
                                        new FMatrix(0, 0, 0, 0, 0, 0, 0, 720), 0);
        for (unsigned long r = 0; r < s; ++r) {
            auto* run = new FTextGlyphRecord();
            unsigned long entries = 0;
            for (unsigned long c = 0; c < s; ++c) {
                unsigned long index = kGlyphsPerSheetPage * p + s * r + c;
                if (index < glyphs) {
                    run->AddGlyphEntry(static_cast<unsigned short>(index), 960);
                    ++entries;
                }
            }
            // An empty run would read as the end of the text records.
            if (entries == 0) {
                delete run;
                break;
            }
            // Each line starts with a style record; none may follow the last
            // line, or readers take the end mark for that record's glyph count.
            if (r == 0)
                text->AddTextRecord(new FTextChangeRecord(
                    1, 1, 1, 1, static_cast<unsigned short>(fontId), 720,
                    new FColor((ink >> 16) & 0xFF, (ink >> 8) & 0xFF, ink & 0xFF, 0xFF), 0, 36,
                    true));
            else
                text->AddTextRecord(new FTextChangeRecord(0, 0, 1, 1, 0, 0, nullptr, 0,
                                                          static_cast<short>(960 * r), true));
            text->AddTextRecord(run);
        }
        unsigned short textId = text->ID();
        out.Add(text);
        if (p > 0)
            out.Show(new FCTRemoveObject2(1));
        out.Show(Place(textId, false, false, 0, new FMatrix(0, 0, 0, 0, 0, 0, 200, 200)));
        out.ShowFrame();
    }
    frame.xmin = movie.m_rcFrame.xmin;
    frame.ymin = movie.m_rcFrame.ymin;
    frame.xmax = static_cast<int32_t>(960 * side + 400);
    frame.ymax = static_cast<int32_t>(960 * side + 1360);
    return true;
}

// The sprite's own timeline at the top level, tag by tag up to the sprite's
// End tag (the writer ends the movie with its own).
void ReplaySprite(CSWFParse& movie, CSWFTag* sprite, SmallMovie& out, bool keepActions)
{
    Record rec;
    if (!ReadRecord(movie, sprite->m_tagPair.offset, movie.m_nDataLength, rec) ||
        rec.end - rec.body < 4)
        return;
    out.DefinePlaced(rec);
    out.SpriteRecords(rec, [&](const Record& inner) {
        const unsigned short code = inner.code;
        if (code == kTagShowFrame)
            out.ShowFrame();
        else if (keepActions || (code != kTagDoAction && code != kTagDoInitAction &&
                                 code != kTagDoABCDefine && code != kTagDoABC))
            out.Raw(code, inner.end - inner.body, movie.m_pData + inner.body);
    });
}

// The definitions a display list needs, then its placements, the video
// frames its streams show and its event sounds.
bool SaveFrameMovie(CSWFParse& movie, const char* path, CSWFFrame* frame, const SRECT& rect,
                    bool keepActions)
{
    if (!path || !frame || !movie.m_pData)
        return false;
    FObjCollection::ResetCharacterID();
    SmallMovie out(movie);
    out.CopyJPEGTables();
    // Entries whose character is not in the movie are left out: a placement
    // must name a character the movie defines.
    std::vector<std::pair<CSWFCharacterVal*, CSWFTag*>> shown;
    for (CSWFCharacter* entry : frame->m_displayList) {
        if (!entry || !entry->m_pVal)
            continue;
        CSWFTag* node = out.Definition(entry->m_pVal->m_nID);
        if (!node)
            continue;
        shown.emplace_back(entry->m_pVal, node);
    }
    for (auto& entry : shown)
        out.Define(entry.second);
    // A video frame may depend on the ones before it: all up to the one shown.
    for (auto& [value, node] : shown)
        if (node->m_tagPair.type == kTagDefineVideoStream)
            for (CSWFTag* videoFrame : node->m_childList)
                if (videoFrame && videoFrame->m_tagPair.type == kTagVideoFrame &&
                    videoFrame->m_tagPair.num <= value->m_nRatio)
                    out.Copy(videoFrame, true);
    for (CSWFTag* control : frame->m_controlTags) {
        if (!control)
            continue;
        Record rec;
        if (control->m_tagPair.type == kTagStartSound &&
            ReadRecord(movie, control->m_tagPair.offset, movie.m_nDataLength, rec) &&
            rec.end - rec.body >= 2) {
            CSWFTag* sound = out.Definition(Word(movie.m_pData + rec.body));
            if (!sound || sound->m_tagPair.type != kTagDefineSound)
                continue;
            out.Define(sound);
            out.Copy(control, true);
        } else if (control->m_tagPair.type == kTagStartSound2) {
            out.Copy(control, true);
        }
    }
    for (auto& entry : shown)
        out.Show(entry.first->GetPlaceObject2(keepActions));
    out.ShowFrame();
    return out.Write(path, rect, movie.m_fFrameRate);
}

}  // namespace

bool CSWFParse::SaveTagRecordMovie(const char* path, CSWFTag* tag)
{
    if (!path || !tag)
        return false;
    const unsigned long headerEnd = m_nTagsStart;
    if (headerEnd < 8 + 1 + 4 + 2 || tag->m_tagPair.length < 2)
        return false;
    const unsigned char* header = DataAt(8, headerEnd - 8 - 2);  // frame rect and rate
    const unsigned char* record = DataAt(tag->m_tagPair.offset, tag->m_tagPair.length);
    if (!header || !record)
        return false;
    std::vector<uint8_t> out = {'F', 'W', 'S', m_nVersion, 0, 0, 0, 0};
    out.insert(out.end(), header, header + (headerEnd - 8 - 2));
    out.insert(out.end(), {1, 0});  // one frame
    out.insert(out.end(), record, record + tag->m_tagPair.length);
    out.insert(out.end(), {0x40, 0x00, 0x00, 0x00});  // ShowFrame, End
    const auto size = static_cast<uint32_t>(out.size());
    for (int i = 0; i < 4; ++i)
        out[4 + i] = static_cast<uint8_t>(size >> (8 * i));
    return WriteFileAtomic(path, out.data(), out.size());
}

bool CSWFParse::SaveSimpleFrame(const char* path, CSWFFrame* frame, SRECT& rect, bool keepActions)
{
    rect = m_rcFrame;
    return SaveFrameMovie(*this, path, frame, rect, keepActions);
}

bool CSWFParse::SaveSpriteFrame(const char* path, CSWFSpriteTag* sprite, CSWFFrame* frame,
                                SRECT& rect, bool keepActions)
{
    if (!sprite)
        return false;
    rect = sprite->m_tagPair.rect;
    return SaveFrameMovie(*this, path, frame, rect, keepActions);
}

bool CSWFParse::SaveSimpleMovie(const char* path, CSWFTag* tag, SRECT& frame, bool keepActions)
{
    if (!path || !tag || !m_pData)
        return false;
    // The writer numbers new definitions of each movie from 1.
    FObjCollection::ResetCharacterID();
    SmallMovie out(*this);
    frame = m_rcFrame;
    float rate = m_fFrameRate;
    const unsigned short code = tag->m_tagPair.type;
    const unsigned short id = tag->m_tagPair.id;

    switch (code) {
    case kTagDefineShape: case kTagDefineShape2: case kTagDefineShape3: case kTagDefineShape4:
        for (CSWFTag* child : tag->m_childList) {
            if (!child)
                continue;
            if (child->m_tagPair.type == kTagDefineBits)
                out.CopyJPEGTables();
            out.Copy(child, true);
        }
        out.Copy(tag, true);
        frame = tag->m_tagPair.rect;
        out.Show(Place(id, false, false, 0, new FMatrix()));
        out.ShowFrame();
        break;

    case kTagDefineMorphShape: case kTagDefineMorphShape2:
        out.Copy(tag, true);
        frame = tag->m_tagPair.rect;
        out.Show(Place(id, false, true, 0, new FMatrix()));
        out.ShowFrame();
        for (int i = 1; i <= 24; ++i) {
            out.Show(Place(id, true, true, static_cast<unsigned short>(2621 * i), nullptr));
            out.ShowFrame();
        }
        break;

    case kTagDefineBits:
    case kTagDefineBitsLossless:
    case kTagDefineBitsJPEG2:
    case kTagDefineBitsJPEG3:
    case kTagDefineBitsLossless2:
    case kTagDefineBitsJPEG4: {
        if (code == kTagDefineBits)
            out.CopyJPEGTables();
        FDTDefineBlockTag* copy = CreateBlockTag(tag, false);
        if (!copy)
            return false;
        unsigned short bitmapId = copy->ID();
        out.Add(copy);
        long w = 0, h = 0;
        Record rec;
        if (code == kTagDefineBitsLossless || code == kTagDefineBitsLossless2) {
            // Width and height follow the ID and the format byte.
            if (ReadRecord(*this, tag->m_tagPair.offset, m_nDataLength, rec) &&
                rec.end - rec.body >= 7) {
                w = Word(m_pData + rec.body + 3);
                h = Word(m_pData + rec.body + 5);
            }
        } else {
            // JPEG, or PNG and GIF inside the JPEG forms: the decoded picture's size.
            unsigned char* data = nullptr;
            unsigned long size = 0;
            if (ExportImageData(&data, &size, tag) && data)
                PictureSize(data, size, w, h);
            delete[] data;
        }
        w *= 20;
        h *= 20;
        auto* shape = new FDTDefineShape(new FRect(0, 0, w, h));
        shape->AddFillStyle(
            new FFillStyleBitmap(1, bitmapId, new FMatrix(1, 20 << 16, 20 << 16, 0, 0, 0, 0, 0)));
        shape->FinishStyleArrays();
        shape->AddShapeRec(
            new FShapeRecChange(0, 0, 1, 0, 0, 0, 0, 0, 1, 0, nullptr, nullptr));
        shape->AddShapeRec(new FShapeRecEdgeStraight(w, 0));
        shape->AddShapeRec(new FShapeRecEdgeStraight(0, h));
        shape->AddShapeRec(new FShapeRecEdgeStraight(-w, 0));
        shape->AddShapeRec(new FShapeRecEdgeStraight(0, -h));
        shape->AddShapeRec(new FShapeRecEnd());
        unsigned short shapeId = shape->ID();
        out.Add(shape);
        out.Show(Place(shapeId, false, false, 0, new FMatrix()));
        out.ShowFrame();
        frame = SRECT{0, static_cast<int32_t>(w), 0, static_cast<int32_t>(h)};
        break;
    }

    case kTagDefineSound: {
        FDTDefineBlockTag* copy = CreateBlockTag(tag, false);
        if (!copy)
            return false;
        unsigned short soundId = copy->ID();
        out.Add(copy);
        out.Show(new FCTStartSound(soundId, new FSoundInfo(1, 0, 0, 0, 0, 0, 0, 0, 0, nullptr)));
        out.ShowFrame();
        break;
    }

    case kTagSoundStreamHead: case kTagSoundStreamHead2:
        out.Copy(tag, true);
        for (CSWFTag* block : tag->m_childList) {
            if (!block)
                continue;
            out.Copy(block, true);
            out.ShowFrame();
        }
        break;

    case kTagDefineFont: case kTagDefineFontInfo: case kTagDefineFont2: case kTagDefineFont3:
        if (!AddGlyphSheet(*this, tag, out, frame))
            return false;
        rate = 1.0f;
        break;

    case kTagDefineText: case kTagDefineText2: case kTagDefineEditText: {
        for (CSWFTag* child : tag->m_childList) {
            if (!child)
                continue;
            out.Copy(child, true);
            for (CSWFTag* grandchild : child->m_childList)
                if (grandchild)
                    out.Copy(grandchild, true);
        }
        out.Copy(tag, true);
        Record rec;
        if (ReadRecord(*this, tag->m_tagPair.offset, m_nDataLength, rec) && rec.end - rec.body > 2)
            frame = ReadRect(m_pData + rec.body + 2, rec.end - rec.body - 2);
        out.Show(Place(id, false, false, 0, new FMatrix()));
        out.ShowFrame();
        break;
    }

    case kTagDefineSprite:
        out.CopyJPEGTables();
        frame = tag->m_tagPair.rect;
        {
            std::list<CSWFTag*> used;
            tag->GetUsedTagList(used);
            for (CSWFTag* t : used)
                if (t && !IsStreamTag(t->m_tagPair.type))
                    out.Copy(t, true);
        }
        ReplaySprite(*this, tag, out, keepActions);
        break;

    case kTagDefineButton: case kTagDefineButton2: {
        out.CopyJPEGTables();
        frame = tag->m_tagPair.rect;
        CSWFTag* sound = nullptr;
        if (m_pRootTag)
            for (CSWFTag* t : m_pRootTag->m_childList)
                if (t && t->m_tagPair.type == kTagDefineButtonSound && t->m_tagPair.num == id) {
                    sound = t;
                    break;
                }
        std::list<CSWFTag*> used;
        tag->GetUsedTagList(used);
        if (sound) {
            std::list<CSWFTag*> soundUsed;
            sound->GetUsedTagList(soundUsed);
            for (CSWFTag* t : soundUsed)
                if (std::find(used.begin(), used.end(), t) == used.end())
                    used.push_back(t);
        }
        for (CSWFTag* t : used)
            if (t)
                out.Copy(t, true);
        out.Copy(tag, true);
        if (sound)
            out.Copy(sound, true);
        out.Show(Place(id, false, false, 0, new FMatrix()));
        out.ShowFrame();
        break;
    }

    case kTagDefineVideoStream:
        frame = tag->m_tagPair.rect;
        out.Copy(tag, true);
        out.Show(Place(id, false, false, 0, new FMatrix()));
        for (CSWFTag* videoFrame : tag->m_childList) {
            if (!videoFrame)
                continue;
            out.Copy(videoFrame, true);
            out.Show(Place(id, true, true, videoFrame->m_tagPair.num, nullptr));
            out.ShowFrame();
        }
        break;

    default:
        return false;  // no picture or sound: no movie
    }
    return out.Write(path, frame, rate);
}
