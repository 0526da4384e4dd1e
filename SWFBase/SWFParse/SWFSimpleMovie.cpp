// One-resource movies: a resource, a frame or a sprite frame of a parsed movie
// copied into a small movie of its own, placed on the stage.
#include "SWFBase/SWFParse/SWFSimpleMovie.h"

#include <algorithm>
#include <cmath>
#include <list>
#include <memory>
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

namespace {

// Tag codes whose body starts with the character ID.
constexpr unsigned short kIdCodes[] = {2,  6,  7,  10, 11, 14, 20, 21, 22, 32, 33, 34, 35, 36, 37,
                                       38, 39, 46, 48, 60, 75, 83, 84, 87, 90, 91};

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
    return code == 18 || code == 19 || code == 45 || code == 61;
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
    return std::find(std::begin(kIdCodes), std::end(kIdCodes), code) != std::end(kIdCodes);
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
        return new FDTDefineBlockTag(rec.code, length - 2, m_pData + rec.body + 2, true, id,
                                     true);
    }
    return new FDTDefineBlockTag(rec.code, length, m_pData + rec.body, false, 0, true);
}

bool CSWFParse::ExportBinaryData(const char* path, CSWFTag* tag)
{
    if (!path || !tag || tag->m_tagPair.type != 87 || !m_pData)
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

// Builds one small movie: the background first, copies and built tags after.
class SmallMovie {
public:
    explicit SmallMovie(CSWFParse& movie) : m_movie(movie)
    {
        m_objects.AddFObj(new FCTSetBackgroundColor(Colour(movie.m_nBackColor)));
    }

    void Add(FObj* obj)
    {
        if (obj)
            m_objects.AddFObj(obj);
    }
    void Copy(CSWFTag* tag, bool keepID) { Add(m_movie.CreateBlockTag(tag, keepID)); }
    void CopyJPEGTables()
    {
        if (m_movie.m_pJPEGTables)
            Copy(m_movie.m_pJPEGTables, true);
    }
    void ShowFrame() { Add(new FCTShowFrame()); }

    bool Write(const char* path, const SRECT& frame, float rate)
    {
        return m_objects.CreateMovie(path, frame, rate,
                                     static_cast<unsigned char>(m_movie.m_nSWFVersion), false);
    }

private:
    CSWFParse& m_movie;
    FObjCollection m_objects;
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
    if (code == 10) {
        out.Copy(tag, true);
        if (size >= 2)
            fontId = Word(body);
        auto info = tag->m_idMap.find(static_cast<unsigned short>(fontId));
        if (info != tag->m_idMap.end() && info->second && info->second->m_tagPair.type == 13)
            out.Copy(info->second, true);
        auto count = movie.m_fontGlyphCounts.find(static_cast<int>(fontId));
        if (count != movie.m_fontGlyphCounts.end() && count->second > 0)
            glyphs = static_cast<unsigned long>(count->second);
    } else if (code == 48 || code == 75) {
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
        text->AddTextRecord(new FTextChangeRecord(1, 1, 1, 1, static_cast<unsigned short>(fontId),
                                                  720, new FColor((ink >> 16) & 0xFF,
                                                                  (ink >> 8) & 0xFF, ink & 0xFF,
                                                                  0xFF),
                                                  0, 36, true));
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
            text->AddTextRecord(run);
            text->AddTextRecord(new FTextChangeRecord(0, 0, 1, 1, 0, 0, nullptr, 0,
                                                      static_cast<short>(960 * (r + 1)), true));
        }
        unsigned short textId = text->ID();
        out.Add(text);
        if (p > 0)
            out.Add(new FCTRemoveObject2(1));
        out.Add(Place(textId, false, false, 0, new FMatrix(0, 0, 0, 0, 0, 0, 200, 200)));
        out.ShowFrame();
    }
    frame.xmin = movie.m_rcFrame.xmin;
    frame.ymin = movie.m_rcFrame.ymin;
    frame.xmax = static_cast<int32_t>(960 * side + 400);
    frame.ymax = static_cast<int32_t>(960 * side + 1360);
    return true;
}

// The sprite's own timeline at the top level, tag by tag up to the sprite's
// end (its End tag included).
void ReplaySprite(CSWFParse& movie, CSWFTag* sprite, SmallMovie& out, bool keepActions)
{
    Record rec;
    if (!ReadRecord(movie, sprite->m_tagPair.offset, movie.m_nDataLength, rec))
        return;
    unsigned long pos = rec.body + 4;  // ID and frame count
    Record inner;
    while (pos < rec.end && ReadRecord(movie, pos, rec.end, inner)) {
        pos = inner.end;
        const unsigned short code = inner.code;
        if (code == 1) {
            out.ShowFrame();
            continue;
        }
        if (!keepActions && (code == 12 || code == 59 || code == 72 || code == 82))
            continue;
        out.Add(new FDTDefineBlockTag(code, inner.end - inner.body, movie.m_pData + inner.body,
                                      false, 0, true));
        if (code == 0)
            break;
    }
}

// The definitions a display list needs, then its placements.
bool SaveFrameMovie(CSWFParse& movie, const char* path, CSWFFrame* frame, const SRECT& rect,
                    bool keepActions)
{
    if (!path || !frame || !movie.m_pData)
        return false;
    FObjCollection::ResetCharacterID();
    SmallMovie out(movie);
    out.CopyJPEGTables();
    std::list<CSWFTag*> used;
    for (CSWFCharacter* entry : frame->m_displayList) {
        if (!entry || !entry->m_pVal || entry->m_pVal->m_nID == 0 || !movie.m_pRootTag)
            continue;
        CSWFTag* node = movie.m_pRootTag->FindTag(entry->m_pVal->m_nID, false);
        if (!node || node == movie.m_pRootTag)
            continue;
        node->GetUsedTagList(used);
        used.push_back(node);
    }
    for (CSWFTag* t : used)
        if (t && !IsStreamTag(t->m_tagPair.type))
            out.Copy(t, true);
    for (CSWFCharacter* entry : frame->m_displayList)
        if (entry && entry->m_pVal)
            out.Add(entry->m_pVal->GetPlaceObject2(keepActions));
    out.ShowFrame();
    return out.Write(path, rect, movie.m_fFrameRate);
}

}  // namespace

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
    case 2: case 22: case 32: case 83:
        for (CSWFTag* child : tag->m_childList) {
            if (!child)
                continue;
            if (child->m_tagPair.type == 6)
                out.CopyJPEGTables();
            out.Copy(child, true);
        }
        out.Copy(tag, true);
        frame = tag->m_tagPair.rect;
        out.Add(Place(id, false, false, 0, new FMatrix()));
        out.ShowFrame();
        break;

    case 46: case 84:
        out.Copy(tag, true);
        frame = tag->m_tagPair.rect;
        out.Add(Place(id, false, true, 0, new FMatrix()));
        out.ShowFrame();
        for (int i = 1; i <= 24; ++i) {
            out.Add(Place(id, true, true, static_cast<unsigned short>(2621 * i), nullptr));
            out.ShowFrame();
        }
        break;

    case 6: case 20: case 21: case 35: case 36: case 90: {
        if (code == 6)
            out.CopyJPEGTables();
        FDTDefineBlockTag* copy = CreateBlockTag(tag, false);
        if (!copy)
            return false;
        unsigned short bitmapId = copy->ID();
        out.Add(copy);
        long w = 20000, h = 20000;
        Record rec;
        bool haveRecord = ReadRecord(*this, tag->m_tagPair.offset, m_nDataLength, rec);
        if (code == 6 || code == 21) {
            unsigned char* data = nullptr;
            unsigned long size = 0;
            if (ExportImageData(&data, &size, tag) && data) {
                unsigned long pw = 0, ph = 0;
                JPEGInfo::GetJPEGRect(data, size, &pw, &ph);
                w = static_cast<long>(std::min(pw, 0xFFFFul));
                h = static_cast<long>(std::min(ph, 0xFFFFul));
            }
            delete[] data;
            w *= 20;
            h *= 20;
        } else if (code == 20) {
            // Width and height follow the ID and the format byte.
            w = h = 0;
            if (haveRecord && rec.end - rec.body >= 7) {
                w = Word(m_pData + rec.body + 3) * 20L;
                h = Word(m_pData + rec.body + 5) * 20L;
            }
        } else if (code == 35 || code == 36) {
            w = h = 0;
            unsigned char* data = nullptr;
            unsigned long size = 0;
            if (ExportImageData(&data, &size, tag) && data) {
                unsigned short pw = 0, ph = 0;
                unsigned char bits = 0;
                if (PNGInfo::GetPNGParams(data, size, &pw, &ph, &bits)) {
                    w = pw * 20L;
                    h = ph * 20L;
                }
            }
            delete[] data;
        }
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
        out.Add(Place(shapeId, false, false, 0, new FMatrix()));
        out.ShowFrame();
        frame = SRECT{0, static_cast<int32_t>(w), 0, static_cast<int32_t>(h)};
        break;
    }

    case 14: {
        FDTDefineBlockTag* copy = CreateBlockTag(tag, false);
        if (!copy)
            return false;
        unsigned short soundId = copy->ID();
        out.Add(copy);
        out.Add(new FCTStartSound(soundId, new FSoundInfo(1, 0, 0, 0, 0, 0, 0, 0, 0, nullptr)));
        out.ShowFrame();
        break;
    }

    case 18: case 45:
        out.Copy(tag, true);
        for (CSWFTag* block : tag->m_childList) {
            if (!block)
                continue;
            out.Copy(block, true);
            out.ShowFrame();
        }
        break;

    case 10: case 13: case 48: case 75:
        if (!AddGlyphSheet(*this, tag, out, frame))
            return false;
        rate = 1.0f;
        break;

    case 11: case 33: case 37: {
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
        out.Add(Place(id, false, false, 0, new FMatrix()));
        out.ShowFrame();
        break;
    }

    case 39:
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

    case 7: case 34: {
        out.CopyJPEGTables();
        frame = tag->m_tagPair.rect;
        CSWFTag* sound = nullptr;
        if (m_pRootTag)
            for (CSWFTag* t : m_pRootTag->m_childList)
                if (t && t->m_tagPair.type == 17 && t->m_tagPair.num == id) {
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
        out.Add(Place(id, false, false, 0, new FMatrix()));
        out.ShowFrame();
        break;
    }

    case 60:
        frame = tag->m_tagPair.rect;
        out.Copy(tag, true);
        out.Add(Place(id, false, false, 0, new FMatrix()));
        for (CSWFTag* videoFrame : tag->m_childList) {
            if (!videoFrame)
                continue;
            out.Copy(videoFrame, true);
            out.Add(Place(id, true, true, videoFrame->m_tagPair.num, nullptr));
            out.ShowFrame();
        }
        break;

    default:
        break;  // no frames
    }
    return out.Write(path, frame, rate);
}
