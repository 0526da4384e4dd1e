// The Contents stream's record of one scene or library symbol: the name of
// its Page or Symbol stream, the name shown in the document, its kind, its
// library stamps, two linkage blocks, its component parameters and (from
// version 8) its scale-9 grid.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "FLAConvert/FlaLib/FLALibRecords.h"
#include "VAVIza/CSWFLib/kroValues.h"

class oFLABinStream;

using ComponentParamList = std::vector<std::unique_ptr<ComponentParam>>;

class CFLADocumentPage {
public:
    CFLADocumentPage(unsigned char, std::string streamName, std::string itemName, int id,
                     unsigned char symbolKind, unsigned long, unsigned long itemId, unsigned long linkageKind,
                     std::string identifier, std::string url, std::string className, unsigned char linkageOptions,
                     std::string secondName, std::string extraName1, std::string extraName2,
                     std::string extraName3, std::string extraName4, unsigned long extraWord1,
                     unsigned long extraWord2, std::string extraName5, ComponentParamList params);
    void WriteToStream(oFLABinStream& s) const;

    uint8_t m_schema;
    std::string m_streamName;
    std::string m_itemName;
    int32_t m_id;
    uint8_t m_symbolKind;
    std::string m_spareName;
    uint32_t m_parentFolderTime = 0;
    uint32_t m_parentFolderId = 0;
    uint32_t m_creationTime;
    uint32_t m_itemId;
    LinkagePart m_linkage;
    uint32_t m_modificationTime;
    std::string m_extraName1;
    std::string m_extraName2;
    ComponentParamList m_componentParams;
    LinkagePart m_secondLinkage;
    std::string m_extraName3;
    std::string m_extraName4;
    uint32_t m_extraWord1;
    uint32_t m_extraWord2;
    std::string m_extraName5;
    bool m_scale9 = false;
    kroRect m_scale9Rect;

private:
    void WriteParams(oFLABinStream& s) const;
};
