/*
 * Builds and writes the record that CFLAContents emits for each scene and library symbol. The
 * constructor fixes the schema byte from the global document version and stamps creation and
 * modification times from FLAClock. The parent stamp words start at 0 and are set by CFLAContents
 * just before writing when folders are on. WriteToStream reads the global version again, so the
 * version must stay the same between building and writing a page. Version 6 has its own short
 * ending after the second linkage, while versions 7 to 10 share a longer layout that grows with
 * the version.
 */
#include "FLAConvert/FlaLib/FLADocumentPage.h"

#include "FLAConvert/FlaLib/FLABinStream.h"
#include "FLAConvert/FlaLib/FLAContents.h"

namespace {

uint8_t PageSchema(int version)
{
    // Versions outside 6 to 10 clamp to the ends. Version 8 gives 23.
    static const uint8_t kSchemas[] = {17, 22, 23, 24, 25};  // versions 6 to 10
    const int i = version < 6 ? 0 : version > 10 ? 4 : version - 6;
    return kSchemas[i];
}

}  // namespace

// The first and sixth parameters are unused. The linkage fields are set in the body because they
// belong to the nested LinkagePart.
CFLADocumentPage::CFLADocumentPage(unsigned char, std::string streamName, std::string itemName, int id,
                                   unsigned char symbolKind, unsigned long, unsigned long itemId,
                                   unsigned long linkageKind, std::string identifier, std::string url,
                                   std::string className, unsigned char linkageOptions, std::string secondName,
                                   std::string extraName1, std::string extraName2, std::string extraName3,
                                   std::string extraName4, unsigned long extraWord1, unsigned long extraWord2,
                                   std::string extraName5, ComponentParamList params)
    : m_schema(PageSchema(CFLAContents::m_flaVersion)),
      m_streamName(std::move(streamName)),
      m_itemName(std::move(itemName)),
      m_id(id),
      m_symbolKind(symbolKind),
      m_creationTime(FLAClock()),
      m_itemId(static_cast<uint32_t>(itemId)),
      m_modificationTime(FLAClock()),
      m_extraName1(std::move(extraName1)),
      m_extraName2(std::move(extraName2)),
      m_componentParams(std::move(params)),
      m_extraName3(std::move(extraName3)),
      m_extraName4(std::move(extraName4)),
      m_extraWord1(static_cast<uint32_t>(extraWord1)),
      m_extraWord2(static_cast<uint32_t>(extraWord2)),
      m_extraName5(std::move(extraName5))
{
    m_linkage.m_linkageKind = static_cast<uint32_t>(linkageKind);
    m_linkage.m_identifier = std::move(identifier);
    m_linkage.m_url = std::move(url);
    m_linkage.m_className = std::move(className);
    m_linkage.m_options = linkageOptions;
    m_linkage.m_secondName = std::move(secondName);
}

void CFLADocumentPage::WriteParams(oFLABinStream& s) const
{
    s.U32(static_cast<uint32_t>(m_componentParams.size()));
    for (const auto& p : m_componentParams) p->WriteToStream(s);
}

void CFLADocumentPage::WriteToStream(oFLABinStream& s) const
{
    const int v = CFLAContents::m_flaVersion;
    const std::string empty;
    s.U8(m_schema);
    s.WriteShortStringWithoutHead(m_streamName);
    s.WriteShortString(m_itemName);
    s.I32(m_id);
    s.U8(m_symbolKind);
    s.WriteShortString(m_spareName);
    // The second word is 5 before version 7 and 6 from then on. The parent stamp follows in the
    // order SetParent fills it: time, then id.
    const uint32_t header[9] = {1, v < 7 ? 5u : 6u, 1, m_parentFolderTime, m_parentFolderId, 1,
                                m_creationTime, m_itemId, 0};
    for (uint32_t w : header) s.U32(w);
    m_linkage.WriteToStream(s);
    if (v >= 7) s.U8(0);
    s.U32(m_modificationTime);
    s.WriteShortString(m_extraName1);
    s.WriteShortString(m_extraName2);
    s.U8(2);
    WriteParams(s);
    s.U32(v > 6 ? 1 : 0);
    s.U32(1);
    m_secondLinkage.WriteToStream(s);

    // The version-6 layout ends here. Extra names 3 and 4 come in that order, then the extra
    // words, name 5 and a closing 0.
    if (v < 7) {
        s.U8(0);
        s.U8(2);
        s.WriteShortString(m_extraName3);
        s.U32(0);
        s.U32(0);
        s.U8(2);
        s.WriteShortString(m_extraName4);
        for (uint32_t w : {0u, 0u, m_extraWord1, m_extraWord2}) s.U32(w);
        s.WriteShortString(m_extraName5);
        s.U32(0);
        return;
    }

    // Versions 7 and 8 write 5 and 6, while versions 9 and 10 share 7.
    s.U8(v == 7 ? 5 : v == 8 ? 6 : 7);
    s.U32(0);
    s.WriteShortString(m_extraName5);
    for (uint32_t w : {0u, 1u, 0u}) s.U32(w);

    s.WriteShortString(empty);
    s.U8(3);
    s.WriteShortString(empty);
    s.U32(0);
    s.U32(0);

    // From version 7 the names come in reverse order, 4 before 3.
    for (const std::string* name : {&m_extraName4, &m_extraName3}) {
        s.U8(3);
        s.WriteShortString(*name);
        s.U32(0);
        s.U32(0);
    }

    s.WriteShortString(m_extraName2);
    s.U8(2);
    // The component parameters are written a second time in this layout.
    WriteParams(s);

    s.U32(1);
    s.WriteShortString(empty);
    s.U32(0);
    s.U32(0);
    // The remaining version checks are cumulative, so each version adds fields on top of those of
    // the versions below it.
    if (v >= 8) s.U32(0);
    if (v >= 9) {
        s.U32(1);
        s.WriteShortString(empty);
        s.U32(0);
        s.U32(0);
    }
    s.WriteShortString(empty);
    s.WriteShortString(empty);
    s.U32(0);
    s.WriteShortString(empty);
    if (v >= 8) {
        s.U32(m_scale9 ? 1 : 0);
        // The edges are written right, left, bottom, top, after a flag that is 1 only when
        // m_scale9 is set. The rectangle is written even when the flag is 0.
        for (int32_t e : {m_scale9Rect.right, m_scale9Rect.left, m_scale9Rect.bottom, m_scale9Rect.top}) s.I32(e);
    }
    if (v >= 9) {
        s.U32(0);
        s.U32(0);
        s.U8(0);
    }
    if (v >= 10) {
        s.U8(0);
        s.U8(0);
    }
}
