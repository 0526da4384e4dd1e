/*
 * Serialises the library records of the Contents stream: linkage blocks, component parameters,
 * media records and font records. The document version is read twice, once when a record is built
 * (schema bytes and stored defaults) and again when it is written (which optional fields appear).
 * A record built under one version and written under another therefore mixes the two layouts.
 * Media records share one writer that ends by calling the virtual WriteTail for the image or sound
 * part.
 */
#include "FLAConvert/FlaLib/FLALibRecords.h"

#include "FLAConvert/FlaLib/FLABinStream.h"
#include "FLAConvert/FlaLib/FLAContents.h"
#include "KMCommon/MacCommon/FileUtil.h"

namespace {

int Version() { return CFLAContents::m_flaVersion; }

// Seconds since 1970 truncated to 32 bits; each stamp is a separate read, so two stamps in one
// record can differ.
uint32_t Clock() { return static_cast<uint32_t>(GetSysTimeSince1970()); }

}  // namespace

const unsigned char kFLALinkageBytes[16] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0};

// --- LinkagePart ---

LinkagePart::LinkagePart()
    : m_schema(Version() < 7 ? 3 : Version() == 7 ? 5 : 7), m_linkageWord(Version() < 7 ? 1 : 2)
{
}

// The class name is added from version 7 and the late byte and name from version 8, giving 34, 50
// and 55 bytes for a default block.
void LinkagePart::WriteToStream(oFLABinStream& s) const
{
    s.U8(m_schema);
    s.U32(m_linkageKind);
    s.WriteShortString(m_identifier);
    s.WriteShortString(m_url);
    if (Version() >= 7) s.WriteShortString(m_className);
    s.U8(m_options);
    s.U32(m_linkageWord);
    s.WriteShortString(m_firstName);
    s.WriteShortString(m_secondName);
    s.WriteArrayData(kFLALinkageBytes, 16);
    s.U32(m_endWord);
    if (Version() >= 8) {
        s.U8(m_lateByte);
        s.WriteShortString(m_lateName);
    }
}

// --- ComponentParam ---

ComponentParam::ComponentParam() : m_schema(Version() < 7 ? 1 : 3), m_secondSchema(Version() < 7 ? 1 : 5) {}

// The value count is written as stored, not taken from m_values, so the two must be kept in step
// by whoever fills the record.
void ComponentParam::WriteToStream(oFLABinStream& s) const
{
    s.U8(m_schema);
    s.WriteShortString(m_name);
    s.U8(m_secondSchema);
    s.U16(m_valueType);
    s.U32(m_valueCount);
    s.U32(m_words[0]);
    s.U32(m_words[1]);
    for (const std::string& v : m_values) s.WriteShortString(v);
    s.WriteShortString(m_firstText);
    s.U8(m_flag);
    s.WriteArrayData(m_sixteen, 16);
    if (Version() >= 7) {
        s.WriteShortString(m_secondText);
        s.U32(m_lastWord);
    }
}

// --- media records ---

CFLAMediaRecord::CFLAMediaRecord(unsigned char, std::string streamName, std::string itemName, unsigned short id,
                                 unsigned long, unsigned long itemId, unsigned long linkageKind,
                                 std::string identifier, std::string url, unsigned char linkageOptions)
    : m_schema(Version() < 7 ? 5 : 6),
      m_streamName(std::move(streamName)),
      m_itemName(std::move(itemName)),
      m_id(id),
      m_clock(Clock()),
      m_creationTime(Clock()),
      m_itemId(static_cast<uint32_t>(itemId)),
      m_linkageKind(static_cast<uint32_t>(linkageKind)),
      m_identifier(std::move(identifier)),
      m_url(std::move(url)),
      m_linkageOptions(linkageOptions)
{
}

// Names, id, nine header words, an inline linkage block with fixed names and words, then the
// subclass tail; header word two and the linkage schema and word switch between version 6 and 7.
void CFLAMediaRecord::WriteToStream(oFLABinStream& s) const
{
    const bool wide = Version() >= 7;
    s.U8(m_schema);
    s.WriteShortStringWithoutHead(m_streamName);
    s.WriteShortString(m_itemName);
    s.U16(m_id);
    s.WriteShortString(m_spareName);
    // Both clock readings land here, m_clock as the first word and m_creationTime as the seventh.
    const uint32_t header[9] = {m_clock, wide ? 6u : 5u, 1, m_parentFolderTime, m_parentFolderId, 1,
                                m_creationTime, m_itemId, 0};
    for (uint32_t w : header) s.U32(w);
    s.U8(wide ? 5 : 3);
    s.U32(m_linkageKind);
    s.WriteShortString(m_identifier);
    s.WriteShortString(m_url);
    if (wide) s.WriteShortString(m_className);
    s.U8(m_linkageOptions);
    s.U32(wide ? 2 : 1);
    s.WriteShortString(std::string());
    s.WriteShortString(std::string());
    s.WriteArrayData(kFLALinkageBytes, 16);
    s.U32(0xFFFFFFFF);
    if (wide) s.U8(0);
    s.U32(1);
    // Virtual, so images add four bytes and a size, sounds their sound fields, and videos nothing.
    WriteTail(s);
}

void CFLAMediaBits::WriteTail(oFLABinStream& s) const
{
    // Only the image kind varies; the size follows as a 32-bit word, e.g. 0x0102 as 02 01 00 00.
    const unsigned char bits[4] = {3, m_imageKind, 100, 1};
    s.WriteArrayData(bits, 4);
    s.U32(m_jpegSize);
}

CFLAMediaSound::CFLAMediaSound(unsigned char schema, std::string streamName, std::string itemName,
                               unsigned short id, unsigned long spare, unsigned long itemId,
                               unsigned long linkageKind, std::string identifier, std::string url,
                               unsigned char linkageOptions)
    : CFLAMediaRecord(schema, std::move(streamName), std::move(itemName), id, spare, itemId, linkageKind,
                      std::move(identifier), std::move(url), linkageOptions),
      m_soundSchema(Version() < 7 ? 8 : 9)
{
}

void CFLAMediaSound::WriteTail(oFLABinStream& s) const
{
    s.U8(m_soundSchema);
    s.U16(m_soundFormat);
    s.U32(m_soundWord1);
    s.U16(m_exportFormat);
    s.U16(m_exportQuality);
    s.U32(m_soundWord2);
    s.U8(m_exportFlag);
    s.U16(m_shortWord);
    s.U32(m_soundWord3);
    if (Version() >= 7) s.WriteShortString(m_soundName);
}

// --- CFLALibFont ---

CFLALibFont::CFLALibFont(unsigned char, std::string name, unsigned short id, std::string faceName,
                         unsigned char fontWord, unsigned char bold, unsigned char italic, unsigned char fontByte,
                         unsigned long itemId, unsigned long linkageKind, std::string identifier, std::string url,
                         unsigned char linkageOptions)
    : m_schema(Version() < 7 ? 1 : 2),
      m_itemName(std::move(name)),
      m_id(id),
      m_clock(Clock()),
      m_fontSchema(Version() < 7 ? 7 : Version() == 7 ? 10 : 12),
      m_fontWord(fontWord),
      m_faceName(std::move(faceName)),
      m_bold(bold),
      m_italic(italic),
      m_fontByte(fontByte),
      m_creationTime(Clock()),
      m_itemId(static_cast<uint32_t>(itemId))
{
    // The linkage schema and word were already set from the version when m_linkage was built; only
    // the caller's values go in here.
    m_linkage.m_linkageKind = static_cast<uint32_t>(linkageKind);
    m_linkage.m_identifier = std::move(identifier);
    m_linkage.m_url = std::move(url);
    m_linkage.m_options = linkageOptions;
}

// Item and face, style bytes, version extras, seven header words, a zero word, the linkage block,
// then one more byte from version 7. The first constructor argument is unused; the schema follows
// the version.
void CFLALibFont::WriteToStream(oFLABinStream& s) const
{
    const int v = Version();
    s.U8(m_schema);
    s.WriteShortString(m_itemName);
    s.U16(m_id);
    s.U32(m_clock);
    s.U8(m_fontSchema);
    // The constructor fills this from an unsigned char, though it goes out as 16 bits.
    s.U16(m_fontWord);
    s.WriteShortStringWithoutHead(m_faceName);
    s.U32(0xFF000000);
    s.U16(0);
    s.U8(m_bold);
    s.U8(m_italic);
    for (uint32_t w : {0u, 40u, 0u, 0u}) s.U32(w);
    s.U16(0);
    s.U8(m_fontByte);
    if (v >= 7) s.U8(0);
    if (v >= 8) {
        s.U8(2);
        s.U16(1);
        s.U32(0);
        s.U32(0);
    }
    const uint32_t header[7] = {v < 7 ? 5u : 6u, 1, m_parentFolderTime, m_parentFolderId, 1, m_creationTime,
                                m_itemId};
    for (uint32_t w : header) s.U32(w);
    s.U32(0);
    m_linkage.WriteToStream(s);
    if (v >= 7) s.U8(0);
}
