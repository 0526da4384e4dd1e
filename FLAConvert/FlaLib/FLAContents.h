// The Contents stream of an authoring document: the version head, one page
// record per scene and library symbol, the image, sound and video records,
// the publish settings, the swatch block, the library folders, the fonts and
// the closing block, bound together by class tags.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "FLAConvert/FlaLib/FLADocumentPage.h"
#include "FLAConvert/FlaLib/FLALibRecords.h"
#include "FLAConvert/FlaLib/FLAPublishSetting.h"

class oFLABinStream;

// The clock every library stamp is read from, in whole seconds since 1970.
uint32_t FLAClock();

class CFLALibFolder {
public:
    CFLALibFolder(std::string name, unsigned long id);
    void WriteToStream(oFLABinStream& s) const;

    uint32_t m_schema = 3;
    std::string m_name;
    uint32_t m_parentFolderTime = 0;
    uint32_t m_parentFolderId = 0;
    uint32_t m_creationTime;
    uint32_t m_id;
    uint16_t m_flags = 0;
};

// The closing block; its length follows the version (37 bytes for 6, 100 for
// 7, 124 for 8, 141 for 9, 161 for 10).
class CFLATail {
public:
    CFLATail() = default;
    explicit CFLATail(int version) : m_version(version) {}
    void SetTailParam(int version) { m_version = version; }
    void WriteToStream(oFLABinStream& s) const;

    int m_version = 0;
};

class CFLAContents {
public:
    // The document version every record constructor and writer reads (6 to
    // 10). One value for the process: exports are serialised by the caller.
    static int m_flaVersion;

    // Default folders, in order, with their ids.
    enum DefaultFolder { kGraphic, kButton, kMovieClip, kImage, kSound, kVideo, kFont, kDefaultFolderCount };

    CFLAContents();
    CFLAContents(const CFLAContents&) = delete;
    CFLAContents& operator=(const CFLAContents&) = delete;

    // `final` is the real write: it shifts the folder ids by m_maxId, sets the
    // parents of the added folders and pads to a multiple of 512.
    void WriteToStream(oFLABinStream& s, bool final);
    // Bytes of the unpadded write (a measuring pass).
    uint64_t Size();

    std::vector<std::unique_ptr<CFLALibFolder>> m_folders;
    std::vector<std::unique_ptr<CFLADocumentPage>> m_scenePages;
    std::vector<std::unique_ptr<CFLADocumentPage>> m_symbolPages;
    std::vector<std::unique_ptr<CFLAMediaBits>> m_bits;
    std::vector<std::unique_ptr<CFLAMediaSound>> m_sounds;
    std::vector<std::unique_ptr<CFLAMediaVideo>> m_videos;
    std::vector<CFLALibFolder*> m_writtenFolders;  // chosen by each write
    std::vector<std::unique_ptr<CFLALibFont>> m_fonts;
    uint32_t m_width = 0;
    uint32_t m_height = 0;
    uint32_t m_backColor = 0;  // 0x00RRGGBB
    uint32_t m_frameRate = 0;
    uint32_t m_graphicCount = 0;
    uint32_t m_buttonCount = 0;
    uint32_t m_movieClipCount = 0;
    uint16_t m_maxId = 1;
    bool m_useFolders = false;
    CFLATail m_tail;
    CFLAColorDef m_colorDef;
    CFLAPublishSetting m_publishSetting;

    // The folder a symbol page goes into: the added folder whose name is the
    // longest one the item name starts with, followed by "_"; else the
    // default folder of its kind.
    const CFLALibFolder* ParentFolderOf(const CFLADocumentPage& page) const;

private:
    void ChooseWrittenFolders(bool final);
    void WritePages(oFLABinStream& s, uint16_t& counter);
    template <class Record>
    void WriteMedia(oFLABinStream& s, uint16_t& counter, const char* className,
                    const std::vector<std::unique_ptr<Record>>& records, DefaultFolder folder);
};

// The u16 0xFFFF, the schema and the class name in the long form.
void WriteFLAClassHeader(oFLABinStream& s, const char* className, uint16_t schema = 1);
