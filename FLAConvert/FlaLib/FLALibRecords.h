// Library records of the Contents stream: the linkage block, component
// parameters, the image, sound and video records (one shared layout) and the
// font record. Each constructor takes its defaults from the document version
// in force and reads the clock for the item's stamps; each writer writes the
// record without class header or reference (the Contents stream puts those
// between records).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class oFLABinStream;

// The 16 fixed bytes every linkage block carries.
extern const unsigned char kFLALinkageBytes[16];

// Linkage block embedded in font records; schema and word are fixed by the version at
// construction.
struct LinkagePart {
    LinkagePart();
    void WriteToStream(oFLABinStream& s) const;

    // 3 before version 7, 5 in version 7, 7 after.
    uint8_t m_schema;
    uint32_t m_linkageKind = 0;
    std::string m_identifier;
    std::string m_url;
    std::string m_className;
    uint8_t m_options = 0;
    // 1 before version 7, 2 from version 7.
    uint32_t m_linkageWord;
    std::string m_firstName;
    std::string m_secondName;
    uint32_t m_endWord = 0xFFFFFFFF;
    uint8_t m_lateByte = 0;
    std::string m_lateName;
};

// A component parameter; the defaults describe one value of type 1.
struct ComponentParam {
    ComponentParam();
    void WriteToStream(oFLABinStream& s) const;

    uint8_t m_schema;
    std::string m_name;
    uint8_t m_secondSchema;
    uint16_t m_valueType = 1;
    // Written as is and never checked against m_values.size().
    uint32_t m_valueCount = 1;
    uint32_t m_words[2] = {0, 0};
    std::vector<std::string> m_values;
    std::string m_firstText;
    uint8_t m_flag = 0;
    unsigned char m_sixteen[16] = {};
    std::string m_secondText;
    uint32_t m_lastWord = 0;
};

// Layout shared by the three media records.
class CFLAMediaRecord {
public:
    // The first and fifth arguments are unused; the schema comes from the version instead.
    CFLAMediaRecord(unsigned char, std::string streamName, std::string itemName, unsigned short id,
                    unsigned long, unsigned long itemId, unsigned long linkageKind, std::string identifier,
                    std::string url, unsigned char linkageOptions);
    virtual ~CFLAMediaRecord() = default;
    // Not virtual; derived records change only the part that WriteTail writes.
    void WriteToStream(oFLABinStream& s) const;

    uint8_t m_schema;
    std::string m_streamName;
    std::string m_itemName;
    uint16_t m_id;
    std::string m_spareName;
    // Declared before m_creationTime, so the constructor reads the clock for it first; reordering
    // these fields swaps the two stamps.
    uint32_t m_clock;
    uint32_t m_parentFolderTime = 0;
    uint32_t m_parentFolderId = 0;
    uint32_t m_creationTime;
    uint32_t m_itemId;
    uint32_t m_linkageKind;
    std::string m_identifier;
    std::string m_url;
    std::string m_className;
    uint8_t m_linkageOptions;

protected:
    // The empty default is the whole tail of a video record.
    virtual void WriteTail(oFLABinStream&) const {}
};

class CFLAMediaBits : public CFLAMediaRecord {
public:
    using CFLAMediaRecord::CFLAMediaRecord;
    uint8_t m_imageKind = 0;
    uint32_t m_jpegSize = 0;

protected:
    void WriteTail(oFLABinStream& s) const override;
};

class CFLAMediaSound : public CFLAMediaRecord {
public:
    CFLAMediaSound(unsigned char, std::string streamName, std::string itemName, unsigned short id,
                   unsigned long, unsigned long itemId, unsigned long linkageKind, std::string identifier,
                   std::string url, unsigned char linkageOptions);
    // 8 before version 7, 9 after.
    uint8_t m_soundSchema;
    uint16_t m_soundFormat = 38;
    uint32_t m_soundWord1 = 0;
    uint16_t m_exportFormat = 0xFFFF;
    uint16_t m_exportQuality = 0xFFFF;
    uint32_t m_soundWord2 = 0;
    uint8_t m_exportFlag = 1;
    uint16_t m_shortWord = 0;
    uint32_t m_soundWord3 = 0;
    std::string m_soundName;

protected:
    void WriteTail(oFLABinStream& s) const override;
};

class CFLAMediaVideo : public CFLAMediaRecord {
public:
    using CFLAMediaRecord::CFLAMediaRecord;
};

// Not a media record: it has its own layout and carries a LinkagePart.
class CFLALibFont {
public:
    CFLALibFont(unsigned char, std::string name, unsigned short id, std::string faceName,
                unsigned char fontWord, unsigned char bold, unsigned char italic, unsigned char fontByte,
                unsigned long itemId, unsigned long linkageKind, std::string identifier, std::string url,
                unsigned char linkageOptions);
    void WriteToStream(oFLABinStream& s) const;

    uint8_t m_schema;
    std::string m_itemName;
    uint16_t m_id;
    uint32_t m_clock;
    // 7, 10 or 12 by version, the same values as the text run format tag.
    uint8_t m_fontSchema;
    uint16_t m_fontWord;
    std::string m_faceName;
    uint8_t m_bold;
    uint8_t m_italic;
    uint8_t m_fontByte;
    uint32_t m_parentFolderTime = 0;
    uint32_t m_parentFolderId = 0;
    uint32_t m_creationTime;
    uint32_t m_itemId;
    LinkagePart m_linkage;
};
