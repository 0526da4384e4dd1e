// Two fixed-shape blocks of the Contents stream: the publish settings (stage,
// frame rate, named publish properties) and the colour definitions (the
// swatch palette of 252 solid colours and 7 gradients).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class oFLABinStream;

class CFLAPublishSetting {
public:
    CFLAPublishSetting();
    void SetVersionInfo(int version, int second);
    void SetLinkageName(std::string name);
    // The document class is copied here, so SetLinkageName comes first.
    void SetPublishASVersion(int asVersion);
    void SetPublishPlayerVersion(int version);
    void WriteToStream(oFLABinStream& s) const;

    int m_version = 0;
    int m_secondVersion = 0;
    std::string m_linkageName;
    uint8_t m_publishByte = 5;
    uint32_t m_wordA = 0;
    uint16_t m_shortA = 0;
    uint32_t m_stageWidth = 0;  // twips
    uint32_t m_wordB = 0;
    uint32_t m_stageHeight = 0;  // twips
    uint32_t m_stageColor = 0;   // 0xAABBGGRR
    uint32_t m_secondColor = 0xFFC0C0C0;
    uint16_t m_shortB = 0;
    uint32_t m_frameRate = 0;
    uint8_t m_byteB = 3;
    uint32_t m_wordC = 180;
    std::vector<std::string> m_propertyNames;
    std::vector<std::string> m_propertyValues;
    uint32_t m_endWord = 0xFFFFFFFF;

private:
    void AddProperty(std::string name, std::string value);
};

class CFLAColorDef {
public:
    // Marks the places of the class reference inside the swatch block.
    static constexpr uint16_t kPlaceholderRef = 0x8003;

    CFLAColorDef() = default;
    CFLAColorDef(int version, unsigned short reference) : m_version(version), m_reference(reference) {}
    void SetColorRefParam(int version, unsigned short reference);
    // Class header, then the swatch block with every class reference set.
    void WriteToStream(oFLABinStream& s) const;

    // The swatch block of a version with the placeholder references (empty
    // for a version without one). It stops nine bytes short of the end of its
    // last record: the library head that follows completes it.
    static std::vector<unsigned char> SwatchTemplate(int version);
    // Replaces every adjacent pair 03 80 by `reference`; answers the count.
    static int PatchReferences(std::vector<unsigned char>& block, uint16_t reference);

    int m_version = 0;
    uint16_t m_reference = 0;
};
