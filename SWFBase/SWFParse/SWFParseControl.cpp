// Control and information tags: labels, attributes, symbol classes, imports
// and exports, and the tags kept only as nodes.
#include <string>

#include "KMCommon/common/CodePage.h"
#include "SWFBase/SWFParse/SWFParse.h"
#include "SWFBase/SWFParse/SWFTag.h"
#include "SWFBase/SWFSDK/SWFTagCodes.h"

std::string CSWFParse::GetTrueString(const char* text)
{
    if (!text)
        return std::string();
    return MovieTextToUtf8(text, m_nSWFVersion);
}

// Records the label as a control-tag node on the current frame and pushes that frame onto
// m_labelFrames, so a frame with two labels appears there twice.
void CSWFParse::ParseFrameLabel(char*)
{
    auto* node = new CSWFTag(0, kTagFrameLabel, 0, m_nTagOffset, m_nTagSize);
    m_pCurFrame->AddControlTag(node);
    // The node is added to the frame before the label is read, and the label text goes through
    // GetTrueString so that a null string yields an empty description.
    node->SetDesc(GetTrueString(GetString()));
    m_labelFrames.push_back(m_pCurFrame);
}

// Only a node is kept; the id word and the name string are read only to move m_nPos past them, and
// their values are dropped.
void CSWFParse::ParseNameCharacter(char*)
{
    m_pCurFrame->AddControlTag(new CSWFTag(0, kTagNameCharacter, 0, m_nTagOffset, m_nTagSize));
    GetWord();
    GetString();
}

// The id word is read and dropped, and only a node marks the tag.
void CSWFParse::ParseFreeCharacter(char*)
{
    m_pCurFrame->AddControlTag(new CSWFTag(0, kTagFreeCharacter, 0, m_nTagOffset, m_nTagSize));
    GetWord();
}

// Packs the three colour bytes as 0xRRGGBB with a zero top byte, so bytes 0x12, 0x34, 0x56 give
// 0x123456; no node is made for this tag.
void CSWFParse::ParseSetBackgroundColor(char*)
{
    uint32_t r = GetByte(), g = GetByte(), b = GetByte();
    m_nBackColor = (r << 16) | (g << 8) | b;
}

// Only bits 0x01, 0x08 and 0x10 of the 32-bit flag word become properties, and every other bit is
// ignored; flags 0x19, for example, give "network only", "yes" and "yes".
void CSWFParse::ParseFileAttributes(char*)
{
    uint32_t flags = GetDWord();
    auto* node = new CSWFTag(0, kTagFileAttributes, 0, m_nTagOffset, m_nTagSize);
    m_pRootTag->AddTag(node);
    node->AddProperty<const char*>("Access", (flags & 0x01) ? "network only" : "local files only");
    node->AddProperty<const char*>("Has Metadata", (flags & 0x10) ? "yes" : "no");
    node->AddProperty<const char*>("Using Action Script 3.0", (flags & 0x08) ? "yes" : "no");
}

void CSWFParse::ParseSymbolClass(char*)
{
    auto* node = new CSWFTag(0, kTagSymbolClass, 0, m_nTagOffset, m_nTagSize);
    m_pRootTag->AddTag(node);
    unsigned short count = GetWord();
    node->AddProperty<unsigned short>("Symbols Count", count);
    // Stops at the stated count or at the tag end, whichever comes first, so a short tag gives
    // fewer pairs than "Symbols Count" says.
    for (unsigned i = 0; i < count && m_nPos < m_nTagEnd; ++i) {
        unsigned short id = GetWord();
        std::string name = GetTrueString(GetString());
        node->AddProperty<unsigned short>(name, id);
    }
}

void CSWFParse::ParseExportAssets(char*, bool firstFrame)
{
    unsigned short count = GetWord();
    // One node is made for the whole tag and numbered by the running m_nExportCount.
    auto* node = new CSWFTag(0, kTagExportAssets, static_cast<unsigned short>(m_nExportCount++), m_nTagOffset,
                             m_nTagSize);
    m_pRootTag->AddTag(node);
    for (unsigned i = 0; i < count && m_nPos < m_nTagEnd; ++i) {
        unsigned short id = GetWord();
        std::string name = GetTrueString(GetString());
        // num and the description are overwritten on each pass, so the node ends up holding the
        // last pair's id and name.
        node->m_tagPair.num = id;
        node->SetDesc(name);
        CSWFTag* character = m_pRootTag->FindTag(id, true);
        // A lookup that returns the root itself is treated as no match; such pairs add no
        // properties and rename nothing.
        if (!character || character == m_pRootTag)
            continue;
        node->AddProperty<const char*>("Export in first frame", firstFrame ? "true" : "false");
        character->SetDesc(name);
        node->AddProperty<std::string>("Export",
                                       character->GetName(false, false) + " as \"" + name + "\"");
    }
}

void CSWFParse::ParseImportAssets(char*, unsigned char kind)
{
    unsigned short code = kind == 2 ? kTagImportAssets2 : kTagImportAssets;
    std::string url = GetTrueString(GetString());
    // The second form has one extra 16-bit field after the URL, which is read and dropped.
    if (kind == 2)
        GetWord();
    unsigned short count = GetWord();
    for (unsigned i = 0; i < count && m_nPos < m_nTagEnd; ++i) {
        unsigned short id = GetWord();
        std::string name = GetTrueString(GetString());
        // Unlike exports, each imported symbol gets its own node, keyed by the symbol id and
        // numbered in sequence; with m_nImportCount at 5 and three symbols, the nodes are numbered
        // 5, 6 and 7.
        auto* node = new CSWFTag(id, code, static_cast<unsigned short>(m_nImportCount++),
                                 m_nTagOffset, m_nTagSize);
        m_pRootTag->AddTag(node);
        node->AddProperty<std::string>("From", url);
        node->SetDesc(name);
        node->AddProperty<std::string>("Import",
                                       "Symbol " + std::to_string(id) + " as \"" + name + "\"");
    }
}

void CSWFParse::ParseMetaData(char*)
{
    // Does not read the body; it only records a generic root node under this fixed code, as do the
    // three parsers that follow.
    ParseUnknown(nullptr, 77);
}

void CSWFParse::ParseDefineScene(char*)
{
    ParseUnknown(nullptr, 86);
}

void CSWFParse::ParseDebugID(char*)
{
    ParseUnknown(nullptr, 63);
}

void CSWFParse::ParseSerialNumber(char*)
{
    ParseUnknown(nullptr, 41);
    // The product-info flag is set only after the generic node is recorded.
    m_bProductInfo = 1;
}

void CSWFParse::ParseDefineBinaryData(char*)
{
    // Only the character id is read, so the node is keyed by that id; the data bytes are left
    // unread.
    unsigned short id = GetWord();
    m_pRootTag->AddTag(new CSWFTag(id, kTagDefineBinaryData, 0, m_nTagOffset, m_nTagSize));
}

void CSWFParse::ParseUnknown(char*, unsigned short code)
{
    // The node carries id 0 and the given code, and the char* argument is not used.
    m_pRootTag->AddTag(new CSWFTag(0, code, 0, m_nTagOffset, m_nTagSize));
}

void CSWFParse::ParseProtect(char*)
{
    // Only the flag is set: no node is made and no body bytes are read.
    m_bProtected = 1;
}

void CSWFParse::ParseEnableDebugger(char*)
{
    // The string is read only to advance m_nPos.
    GetString();
}

void CSWFParse::ParseEnableDebugger2(char*)
{
    // The leading 16-bit field and the string are read and dropped.
    GetWord();
    GetString();
}

void CSWFParse::ParseScriptLimits(char*)
{
    // Both 16-bit values are read and dropped, and no node is kept.
    GetWord();
    GetWord();
}

void CSWFParse::ParseSetTabIndex(char*)
{
    // Both words are read and dropped; no node is recorded for the tag.
    GetWord();
    GetWord();
}
