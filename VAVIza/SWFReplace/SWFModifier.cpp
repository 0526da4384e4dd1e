/*
 * Rewrites a stored movie with replacement record bodies, matched to records by the file offset of
 * their header. ModifyMovie holds the conversion lock, keeps the caller's list in m_reps and reads
 * the source. ParseTags then walks each timeline and emits every record as stored, as its
 * replacement with the stored id copied in, or not at all. Emit sends records into the innermost
 * sprite being rebuilt (m_curSprite) or into m_output, which CreateNewMovie writes uncompressed.
 * Replacements without a tag are new records placed once near the start. Composite fonts go out
 * before the first replaced text, and that text's later CSMTextSettings are dropped.
 */
#include "VAVIza/SWFReplace/SWFModifier.h"

#include <cstdint>

#include "KMCommon/common/Subject.h"
#include "SWFBase/SWFParse/SWFTag.h"
#include "SWFBase/SWFSDK/FCT.h"
#include "SWFBase/SWFSDK/FSWFStream.h"
#include "SWFBase/SWFSDK/SWFTagCodes.h"
#include "VAVIza/CSWFLib/kroDataKeeper.h"
#include "VAVIza/SWFReplace/DefineFontTagModifier.h"

namespace {

// These codes are the ones whose replacement brings in the composite fonts and marks the text id.
bool IsTextCode(unsigned short code)
{
    return code == kTagDefineText || code == kTagDefineText2 || code == kTagDefineEditText;
}

// Reads a little-endian 16-bit value, so {5, 0} gives 5; callers check that two bytes are there.
uint16_t Word(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

// A ShowFrame that carries bytes: copied as it is, still counted as a frame.
class ShowFrameCopy : public FDTDefineBlockTag {
public:
    using FDTDefineBlockTag::FDTDefineBlockTag;
    bool IsShowFrame() override { return true; }
};

}  // namespace

// A sprite rebuilt from its records. Its id and frame count are written as
// read (scripts read the count, which need not match its ShowFrames).
class CSWFModifier::SpriteWriter : public FDT {
public:
    // ParseDefineSprite builds it from the first two words of the stored body, and Emit fills it
    // while the children are parsed.
    SpriteWriter(unsigned short id, unsigned short frames) : m_id(id), m_frames(frames) {}
    unsigned short ID() override { return m_id; }
    void Add(FObj* obj)
    {
        if (!obj)
            return;
        m_objects.emplace_back(obj);
    }
    // The body goes into a scratch stream first, so its size is known before AppendTag writes the
    // header. The children follow in the order they were added, and an End record always comes
    // last.
    void WriteToSWFStream(FSWFStream* out) override
    {
        FSWFStream body;
        body.WriteWord(m_id);
        body.WriteWord(m_frames);
        for (auto& o : m_objects)
            o->WriteToSWFStream(&body);
        FObjCollection::WriteEndTag(&body);
        out->AppendTag(kTagDefineSprite, body.Size(), &body);
    }

private:
    unsigned short m_id;
    unsigned short m_frames;
    std::vector<std::unique_ptr<FObj>> m_objects;
};

CSWFModifier::CSWFModifier()
{
    m_nVersion = 0;
    m_fFrameRate = 12.0f;
    m_nFrameCount = 1;
    m_nBackColor = 0xFFFFFF;
}

// The vector stays the caller's: it is emptied here, not freed.
CSWFModifier::~CSWFModifier()
{
    if (m_reps)
        m_reps->clear();
}

bool CSWFModifier::HasTagId(unsigned short code)
{
    // A listed code is answered at once; any other code falls back to the SWFTagInfoOf table.
    switch (code) {
    case 2: case 6: case 7: case 10: case 11: case 14: case 20: case 21: case 22: case 32: case 33: case 34:
    case 35: case 36: case 37: case 38: case 39: case 46: case 48: case 74: case 75: case 83:
        return true;
    default:
        // Later definition codes (video streams, DefineBitsJPEG4, ...) too.
        return SWFTagInfoOf(code).hasId;
    }
}

// This is a linear search where the first entry wins, so a later replacement for the same offset
// is ignored. Entries without a tag never match.
REP_TAG* CSWFModifier::GetReplaceTag(uint32_t offset) const
{
    if (!m_reps)
        return nullptr;
    for (REP_TAG& rep : *m_reps)
        if (rep.tag && rep.tag->m_tagPair.offset == offset)
            return &rep;
    return nullptr;
}

FDTDefineBlockTag* CSWFModifier::CreateBlockTag(unsigned short code, const uint8_t* bytes, uint32_t length,
                                                unsigned short id)
{
    auto* body = const_cast<uint8_t*>(bytes);
    // With a nonzero id, the first two bytes are dropped and the id is passed apart, so {0, 0,
    // ...} with id 40 is written as {40, 0, ...}. With id 0 and a stored id of 0, the bytes go
    // whole. With id 0 and a nonzero stored id, the result is null.
    if (HasTagId(code)) {
        if (length < 2)
            return nullptr;
        // An id of 0 would be numbered anew by the writer: it goes with the bytes.
        if (id == 0 && Word(bytes) == 0)
            return new FDTDefineBlockTag(code, length, body, false, 0, true);
        if (id != 0)
            return new FDTDefineBlockTag(code, length - 2, body + 2, true, id, true);
        return nullptr;
    }
    return new FDTDefineBlockTag(code, length, body, false, 0, true);
}

FObj* CSWFModifier::DumpOriginalTag(const SWFRecordSpan& record)
{
    // The body is a pointer into m_pData, which ModifyMovie frees only after CreateNewMovie has
    // written the output.
    uint8_t* body = m_pData + record.body;
    // Only ShowFrames with a body arrive here, because ParseTags turns empty ones into
    // FCTShowFrame.
    if (record.code == kTagShowFrame)
        return new ShowFrameCopy(record.code, record.BodyLength(), body, false, 0, true);
    return new FDTDefineBlockTag(record.code, record.BodyLength(), body, false, 0, true);
}

FObj* CSWFModifier::DumpOriginalTag(REP_TAG& rep)
{
    // A negative code, a code above 0x3FF (past the 10-bit code field of a header), or an
    // id-carrying code with fewer than two bytes all give null.
    if (rep.code < 0 || rep.code > 0x3FF || (HasTagId(rep.code) && rep.data.size() < 2))
        return nullptr;
    return new FDTDefineBlockTag(static_cast<unsigned short>(rep.code), rep.length(), rep.data.data(), false, 0,
                                 true);
}

FObj* CSWFModifier::DumpModifiedTag(const SWFRecordSpan& record, REP_TAG& rep)
{
    // A code outside 0 to 0x3FF, such as -1, keeps the record's own code.
    const unsigned short code =
        rep.code < 0 || rep.code > 0x3FF ? record.code : static_cast<unsigned short>(rep.code);
    // The id check uses the stored record's code, so a replacement under another code still gets
    // the old id.
    if (HasTagId(record.code)) {
        // On null, ParseTags copies the stored record instead.
        if (rep.data.size() < 2 || record.BodyLength() < 2)
            return nullptr;
        // The placeholder takes the replaced record's id.
        rep.data[0] = m_pData[record.body];
        rep.data[1] = m_pData[record.body + 1];
    }
    return new FDTDefineBlockTag(code, rep.length(), rep.data.data(), false, 0, true);
}

void CSWFModifier::Emit(FObj* obj)
{
    if (m_curSprite)
        m_curSprite->Add(obj);
    else
        m_output.AddFObj(obj);
}

void CSWFModifier::EmitNewRecords()
{
    // The flag is cleared first, so new records go out once per pass, and always to m_output.
    m_newRecordsPending = false;
    if (!m_reps)
        return;
    for (REP_TAG& rep : *m_reps)
        if (!rep.tag)
            m_output.AddFObj(DumpOriginalTag(rep));
}

void CSWFModifier::AddCompositeReplaceFontInList()
{
    const auto& fonts = DefineFontTagModifier::GetCompositeReplaceFontList();
    // This runs at most once per rewriter, and only if the shared list holds fonts. Each font goes
    // through CreateBlockTag with its m_fontId, straight to m_output even inside a sprite.
    if (m_compositeFontsAdded || fonts.empty())
        return;
    m_compositeFontsAdded = true;
    for (const auto& font : fonts)
        m_output.AddFObj(CreateBlockTag(font->m_tagCode, font->Input().data(),
                                        static_cast<uint32_t>(font->Input().size()), font->m_fontId));
}

void CSWFModifier::AddDefaultFont()
{
    const DefineFontTagModifier& font = DefineFontTagModifier::DefaultFont();
    if (m_defaultFontAdded || font.Input().empty())
        return;
    m_defaultFontAdded = true;
    m_output.AddFObj(CreateBlockTag(font.m_tagCode, font.Input().data(), static_cast<uint32_t>(font.Input().size()),
                                    font.m_fontId));
}

bool CSWFModifier::ParseTags(bool inSprite, unsigned long level, unsigned long end)
{
    // For the main timeline, the limit is the whole buffer, and the walk restarts at m_nTagsStart
    // with fresh sprite state. For a sprite, the caller has set m_nPos to its body, and the limit
    // is the sprite's end clipped to the buffer.
    uint32_t limit = m_nDataLength;
    if (inSprite) {
        limit = static_cast<uint32_t>(std::min<unsigned long>(end, m_nDataLength));
        m_nPos += 4;  // id and frame count, read by the caller
    } else {
        m_curSprite = nullptr;
        m_nSpriteIndex = -1;
        m_nPos = m_nTagsStart;
        m_newRecordsPending = true;
    }
    CSubject* progress = CSubjectManager::Instance()->GetSubject("ImportSWF");
    bool first = true;
    for (;;) {
        // Progress runs from 0 to 40 over the buffer, so halfway through it reports 20.
        if (progress && m_nDataLength)
            progress->Notify(reinterpret_cast<void*>(
                static_cast<intptr_t>(static_cast<double>(m_nPos) / m_nDataLength * 40.0)));
        // m_nAllTags is not reset here, so kMaxTags bounds the main timeline and all sprites
        // together.
        if (++m_nAllTags > kMaxTags)
            return Fail("the movie has too many tags");
        SWFRecordSpan rec;
        // A record that runs past its timeline's end ends the timeline.
        if (!ReadRecordSpan(m_pData, limit, m_nPos, rec) || rec.code == kTagEnd)
            break;
        m_nTagStart = rec.offset;
        m_nTagEnd = rec.end;
        m_nTagLength = rec.BodyLength();
        // New records go before the first record, or before the second when the first is
        // FileAttributes. With only FileAttributes or no records, the call after the loop places
        // them.
        if (!inSprite && m_newRecordsPending && !(first && rec.code == kTagFileAttributes))
            EmitNewRecords();
        first = false;

        if (rec.code == kTagDefineSprite) {
            if (!ParseDefineSprite(level, rec))
                return false;
        } else if (rec.code == kTagShowFrame && rec.BodyLength() == 0) {
            Emit(new FCTShowFrame());
        } else {
            // An id-carrying record shorter than two bytes gets no lookup and is copied as stored.
            const bool withId = HasTagId(rec.code) && rec.BodyLength() >= 2;
            const unsigned short id = withId ? Word(m_pData + rec.body) : 0;
            REP_TAG* rep = withId || !HasTagId(rec.code) ? GetReplaceTag(rec.offset) : nullptr;
            FObj* replaced = nullptr;
            if (rep) {
                // The fonts go in even when DumpModifiedTag then gives null.
                if (IsTextCode(rec.code))
                    AddCompositeReplaceFontInList();
                replaced = DumpModifiedTag(rec, *rep);
            }
            if (replaced) {
                Emit(replaced);
                // Only texts actually replaced are marked. A CSMTextSettings with that id later in
                // this rewrite is dropped; one placed before the text is kept.
                if (IsTextCode(rec.code))
                    m_replacedTextIds.insert(id);
            } else if (!(rec.code == kTagCSMTextSettings && withId && m_replacedTextIds.count(id))) {
                Emit(DumpOriginalTag(rec));
            }
        }
        m_nPos = rec.end;
        // When ReadRecordSpan fails inside a sprite, the sprite ends too; the caller resumes at
        // the sprite's stored end.
        if (inSprite && m_nPos >= limit)
            break;
    }
    if (!inSprite && m_newRecordsPending)
        EmitNewRecords();
    return true;
}

bool CSWFModifier::ParseDefineSprite(unsigned long level, const SWFRecordSpan& record)
{
    // The count includes sprites copied as stored.
    ++m_nSpriteCount;
    // Too deep to be real, or too short for its id and frame count: copied as it is.
    if (level + 1 > kMaxSpriteDepth || record.BodyLength() < 4) {
        Emit(DumpOriginalTag(record));
        return true;
    }
    // Saving and restoring the enclosing sprite makes Emit return to the parent afterwards. If
    // parsing fails, the unique_ptr frees the partial sprite.
    SpriteWriter* saved = m_curSprite;
    const int32_t savedIndex = m_nSpriteIndex;
    auto sprite = std::make_unique<SpriteWriter>(Word(m_pData + record.body), Word(m_pData + record.body + 2));
    m_curSprite = sprite.get();
    m_nSpriteIndex = m_nSpriteCount - 1;
    m_nPos = record.body;
    const bool ok = ParseTags(true, level + 1, record.end);
    m_curSprite = saved;
    m_nSpriteIndex = savedIndex;
    if (!ok)
        return false;
    Emit(sprite.release());
    return true;
}

SRECT CSWFModifier::StoredFrameRect()
{
    // Byte 8 follows the 8-byte file header. The rectangle holds a 5-bit field width, then four
    // signed fields.
    m_nPos = 8;
    InitBits();
    const long n = static_cast<long>(GetBits(5));
    SRECT r;
    r.xmin = GetSBits(n);
    r.xmax = GetSBits(n);
    r.ymin = GetSBits(n);
    r.ymax = GetSBits(n);
    InitBits();
    return r;
}

bool CSWFModifier::CreateNewMovie(const char* path, const SRECT& frame, float rate, unsigned char version,
                                  bool compress)
{
    return m_output.CreateMovie(path, frame, rate, version, compress);
}

bool CSWFModifier::ModifyMovie(const char* source, const char* output, std::vector<REP_TAG>* reps)
{
    // The composite font list and the writer's counters are shared.
    kroConversionGuard lock;
    m_reps = reps;
    m_curSprite = nullptr;
    const bool read = ParseFileStructure(source, false);
    bool ok = read && m_pData;
    if (ok) {
        // The output keeps the stored rectangle, rate and version. The false argument makes it
        // uncompressed, whatever the source was.
        const SRECT frame = StoredFrameRect();
        ok = CreateNewMovie(output, frame, m_fFrameRate, m_nVersion, false);
        if (!ok)
            m_strError = "the movie could not be written";
    }
    // The cleanup runs on success and failure alike.
    FObjCollection::ResetCharacterID();
    FreeBuffer();
    m_nPos = 0;
    InitBits();
    return ok;
}

bool WrittenRecordBody(FObj& obj, std::vector<uint8_t>& body)
{
    // Reading the header back handles both the short and the long length form. For example, a
    // 10-byte body in short form is bytes 2 to 11. Anything but exactly one record filling the
    // stream fails.
    FSWFStream stream;
    obj.WriteToSWFStream(&stream);
    const std::vector<uint8_t> bytes = stream.TakeBytes();
    SWFRecordSpan rec;
    if (!ReadRecordSpan(bytes.data(), static_cast<uint32_t>(bytes.size()), 0, rec) || rec.end != bytes.size())
        return false;
    body.assign(bytes.begin() + rec.body, bytes.end());
    return true;
}

int RewriteFromFile(CSWFParse* movie, CSWFTag* tag, const char* path, const char* output,
                    bool (*accepts)(unsigned short), RecordFromFile build)
{
    // The argument checks come before the lock; -2 is returned only when accepts refuses the tag's
    // code.
    if (!movie || !tag || !path || !output)
        return -1;
    if (!accepts(tag->m_tagPair.type))
        return -2;
    kroConversionGuard lock;
    std::vector<REP_TAG> reps(1);
    reps[0].tag = tag;
    if (!build(reps[0], path))
        return -1;
    CSWFModifier modifier;
    return modifier.ModifyMovie(movie->m_strPath.c_str(), output, &reps) ? 0 : -1;
}

int RewriteFromFiles(CSWFParse* movie, const std::map<CSWFTag*, std::string>& files, const char* output,
                     bool (*accepts)(unsigned short), RecordFromFile build)
{
    if (!movie || !output)
        return -1;
    kroConversionGuard lock;
    std::vector<REP_TAG> reps;
    for (const auto& [tag, path] : files) {
        // Null tags, refused tags and files that build rejects are skipped silently. The map is
        // ordered by pointer, which sets the order of reps.
        if (!tag || !accepts(tag->m_tagPair.type))
            continue;
        REP_TAG rep;
        rep.tag = tag;
        if (build(rep, path))
            reps.push_back(std::move(rep));
    }
    if (reps.size() < 2)
        return -1;
    CSWFModifier modifier;
    return modifier.ModifyMovie(movie->m_strPath.c_str(), output, &reps) ? 0 : -1;
}
