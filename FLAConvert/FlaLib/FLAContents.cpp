/*
 * Serialises the Contents stream of a document into an oFLABinStream. CFLAContents::WriteToStream
 * drives the write in a fixed order: choose the library folders, then write the version head, the
 * pages, the media records, the publish settings, the swatch block, the folders, the fonts and the
 * version-dependent tail. A class-reference counter starting at 0x8001 passes through the page and
 * media writers and then to the swatch block, so these writers must run in that order. The static
 * m_flaVersion selects schemas and optional fields in the records.
 */
#include "FLAConvert/FlaLib/FLAContents.h"

#include "FLAConvert/FlaLib/FLABinStream.h"
#include "KMCommon/MacCommon/FileUtil.h"

// Page schemas are read from this at construction, so it must be set before records are built, not
// only before the write.
int CFLAContents::m_flaVersion = 6;

uint32_t FLAClock() { return static_cast<uint32_t>(GetSysTimeSince1970()); }

void WriteFLAClassHeader(oFLABinStream& s, const char* className, uint16_t schema)
{
    s.U16(0xFFFF);
    s.U16(schema);
    s.WriteLongString(std::string(className));
}

// --- CFLALibFolder ---

CFLALibFolder::CFLALibFolder(std::string name, unsigned long id)
    : m_name(std::move(name)), m_creationTime(FLAClock()), m_id(static_cast<uint32_t>(id))
{
}

void CFLALibFolder::WriteToStream(oFLABinStream& s) const
{
    s.U32(m_schema);
    s.WriteShortString(m_name);
    const uint32_t header[13] = {5, 1, m_parentFolderTime, m_parentFolderId, 1, m_creationTime, m_id, 0, 3, 0, 1, 0, 0};
    for (uint32_t w : header) s.U32(w);
    s.U16(m_flags);
    for (uint32_t w : {1u, 0u, 0xFFFFFFFFu}) s.U32(w);
}

// --- CFLATail ---

void CFLATail::WriteToStream(oFLABinStream& s) const
{
    // The version blocks below are cumulative: a version-9 tail also writes the version-7 and
    // version-8 extras.
    const int v = m_version;
    const std::string empty;
    const auto words = [&s](std::initializer_list<uint32_t> ws) {
        for (uint32_t w : ws) s.U32(w);
    };
    s.WriteShortString(empty);
    s.U16(256);
    words({1, 1});
    s.U16(0);
    s.U16(360);
    s.WriteShortString(empty);
    s.WriteShortString(empty);
    words({0, 0, 0, 0, 0});
    if (v > 6) {
        words({1, 0, 0, 18});
        s.U16(1);
        words({1, 0, 1, 0xFFFFFFFF});
        s.WriteShortString(empty);
        s.U32(1);
        s.WriteShortString(empty);
        words({0, 0});
    }
    if (v > 7) {
        s.WriteShortString(empty);
        s.WriteShortString(empty);
        words({0, 0, 0xFFFFFFFF, 0xFFFFFFFF});
    }
    if (v > 8) {
        s.U8(0);
        words({0, 9, 494});
        s.WriteShortString(empty);
    }
    if (v >= 10) {
        static const unsigned char kMark[5] = {0x80, 0x4B, 0x40, 0x7C, 0x15};
        static const unsigned char kMark2[2] = {0xA0, 0x0F};
        s.U8(0);
        s.U32(0);
        s.WriteArrayData(kMark, 5);
        s.U16(0);
        s.WriteArrayData(kMark2, 2);
        s.U16(0);
        s.U32(1);
    }
}

// --- CFLAContents ---

namespace {

struct VersionHead {
    uint16_t word;
    size_t zeros;
};

VersionHead HeadOf(int version)
{
    static const VersionHead kHeads[] = {{0x0129, 13}, {0x0138, 17}, {0x013F, 21}, {0x0143, 25}, {0x0147, 29}};
    // Versions outside 6 to 10 clamp to the nearest end. Version 8 gives index 2, the word 0x013F
    // and 21 zeros.
    const int i = version < 6 ? 0 : version > 10 ? 4 : version - 6;
    return kHeads[i];
}

const unsigned char kLibraryHead[58] = {
    0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00};

const unsigned char kSceneEnd[8] = {0x00, 0x00, 0x02, 0x00, 0x01, 0x00, 0x02, 0x00};

template <class Record>
void SetParent(Record& r, const CFLALibFolder& folder)
{
    r.m_parentFolderTime = folder.m_creationTime;
    r.m_parentFolderId = folder.m_id;
}

}  // namespace

// The defaults are pushed in DefaultFolder order, so m_folders[kGraphic] to m_folders[kFont] index
// them. Added folders sit at kDefaultFolderCount or above.
CFLAContents::CFLAContents()
{
    static const struct {
        const char* name;
        unsigned long id;
    } kDefaults[kDefaultFolderCount] = {{"Graphic", 3}, {"Button", 5}, {"MovieClip", 7}, {"Image", 9},
                                        {"Sound", 11},  {"Video", 13}, {"Font", 15}};
    for (const auto& d : kDefaults) m_folders.push_back(std::make_unique<CFLALibFolder>(d.name, d.id));
}

const CFLALibFolder* CFLAContents::ParentFolderOf(const CFLADocumentPage& page) const
{
    const size_t kind = page.m_symbolKind <= kMovieClip ? size_t(page.m_symbolKind) : size_t(kMovieClip);
    const CFLALibFolder* choice = m_folders[kind].get();
    size_t best = 0;
    const std::string& item = page.m_itemName;
    for (size_t i = kDefaultFolderCount; i < m_folders.size(); ++i) {
        const std::string& name = m_folders[i]->m_name;
        // Skips empty names, names no longer than the best match so far, and names at least as
        // long as the item, which leaves no room for the '_'. With folders Arial and Arial_Bold,
        // the item Arial_Bold skips Arial_Bold because its length is equal, so it matches Arial.
        if (name.empty() || name.size() <= best || item.size() <= name.size()) continue;
        if (item.compare(0, name.size(), name) == 0 && item[name.size()] == '_') {
            choice = m_folders[i].get();
            best = name.size();
        }
    }
    return choice;
}

// On a final write every folder id is raised by m_maxId before any parent is stamped. With m_maxId
// 4, Graphic's 3 becomes 7, and children copy 7. The shift repeats on every final call.
void CFLAContents::ChooseWrittenFolders(bool final)
{
    m_writtenFolders.clear();
    if (final)
        for (auto& f : m_folders) f->m_id += m_maxId;
    if (!m_useFolders) return;
    // One flag per default folder, in enum order. A default folder is written only if its kind has
    // a symbol or record.
    const bool used[kDefaultFolderCount] = {m_graphicCount != 0, m_buttonCount != 0, m_movieClipCount != 0,
                                            !m_bits.empty(),     !m_sounds.empty(),  !m_videos.empty(),
                                            !m_fonts.empty()};
    for (size_t i = 0; i < kDefaultFolderCount; ++i)
        if (used[i]) m_writtenFolders.push_back(m_folders[i].get());
    for (size_t i = kDefaultFolderCount; i < m_folders.size(); ++i) {
        if (final) SetParent(*m_folders[i], *m_folders[kGraphic]);
        m_writtenFolders.push_back(m_folders[i].get());
    }
}

// Scenes and then symbols share one CDocumentPage class header. Each record after the first is
// preceded by the counter's current, unadvanced value as a back-reference.
void CFLAContents::WritePages(oFLABinStream& s, uint16_t& counter)
{
    const size_t pages = m_scenePages.size() + m_symbolPages.size();
    if (pages == 0) return;
    WriteFLAClassHeader(s, "CDocumentPage");
    for (size_t i = 0; i < m_scenePages.size(); ++i) {
        if (i > 0) s.U16(counter);
        m_scenePages[i]->WriteToStream(s);
    }
    // After the scene terminator the first symbol page is no longer first after the header, so it
    // needs a reference too.
    if (!m_scenePages.empty()) {
        s.WriteArrayData(kSceneEnd, sizeof kSceneEnd);
        if (!m_symbolPages.empty()) s.U16(counter);
    }
    for (size_t i = 0; i < m_symbolPages.size(); ++i) {
        if (i > 0) s.U16(counter);
        CFLADocumentPage& page = *m_symbolPages[i];
        if (m_useFolders) SetParent(page, *ParentFolderOf(page));
        page.WriteToStream(s);
    }
    // Adds one for the header plus one per record. Two scenes and three symbols take 0x8001 to
    // 0x8007.
    counter = static_cast<uint16_t>(counter + pages + 1);
}

template <class Record>
void CFLAContents::WriteMedia(oFLABinStream& s, uint16_t& counter, const char* className,
                              const std::vector<std::unique_ptr<Record>>& records, DefaultFolder folder)
{
    // Uses the same scheme as WritePages for one media class: no header when there are no records,
    // a back-reference before each record after the first, and one default folder for all the
    // records.
    if (records.empty()) return;
    WriteFLAClassHeader(s, className);
    for (size_t i = 0; i < records.size(); ++i) {
        if (i > 0) s.U16(counter);
        if (m_useFolders) SetParent(*records[i], *m_folders[folder]);
        records[i]->WriteToStream(s);
    }
    counter = static_cast<uint16_t>(counter + records.size() + 1);
}

void CFLAContents::WriteToStream(oFLABinStream& s, bool final)
{
    const int v = m_flaVersion;
    ChooseWrittenFolders(final);
    uint16_t counter = 0x8001;

    const VersionHead head = HeadOf(v);
    s.U16(head.word);
    for (size_t i = 0; i < head.zeros; ++i) s.U8(0);

    WritePages(s, counter);
    // A u16 0 and m_maxId + 1 close the page section. The same pair closes the media section, and
    // both are written even with no records.
    s.U16(0);
    s.U16(static_cast<uint16_t>(m_maxId + 1));

    WriteMedia(s, counter, "CMediaBits", m_bits, kImage);
    WriteMedia(s, counter, "CMediaSound", m_sounds, kSound);
    WriteMedia(s, counter, "CMediaVideoStream", m_videos, kVideo);
    s.U16(0);
    s.U16(static_cast<uint16_t>(m_maxId + 1));

    // The stage size is stored times 20, so 550 by 400 becomes 11000 by 8000.
    m_publishSetting.m_stageWidth = m_width * 20;
    m_publishSetting.m_stageHeight = m_height * 20;
    m_publishSetting.m_frameRate = m_frameRate;
    // Red moves to the low byte and the high byte is set to 0xFF. For example, 0x336699 becomes
    // 0xFF996633.
    const uint32_t red = (m_backColor >> 16) & 0xFF, green = (m_backColor >> 8) & 0xFF, blue = m_backColor & 0xFF;
    m_publishSetting.m_stageColor = 0xFF000000u | (blue << 16) | (green << 8) | red;
    m_publishSetting.WriteToStream(s);

    // This takes the counter after every page and media reference has been counted.
    m_colorDef.SetColorRefParam(v, counter);
    m_colorDef.WriteToStream(s);
    s.WriteArrayData(kLibraryHead, sizeof kLibraryHead);

    s.U32(static_cast<uint32_t>(m_writtenFolders.size()));
    for (const CFLALibFolder* f : m_writtenFolders) f->WriteToStream(s);
    s.U16(0);
    if (v >= 7) {
        s.U16(1);
        s.WriteShortString(std::string());
        WriteFLAClassHeader(s, "CQTAudioSettings");
        s.U32(0);
    }
    s.U8(1);
    s.U16(v >= 10 ? 0x5800 : 0x0000);
    s.U16(v >= 10 ? 0xFFFF : 0x00FF);
    s.U16(0x01FF);
    s.U16(0x0100);
    s.U32(0);

    s.U32(static_cast<uint32_t>(m_fonts.size()));
    for (auto& font : m_fonts) {
        if (m_useFolders) SetParent(*font, *m_folders[kFont]);
        font->WriteToStream(s);
    }
    m_tail.SetTailParam(v);
    m_tail.WriteToStream(s);
    // Only the final write pads, which is why Size measures with final false.
    if (final) s.WritePadding(0, 512);
}

// Measures with a full non-final write. That write still fills m_writtenFolders, so the list is
// cleared afterwards.
uint64_t CFLAContents::Size()
{
    oFLABinStream measure;
    WriteToStream(measure, false);
    m_writtenFolders.clear();
    return measure.Size();
}
