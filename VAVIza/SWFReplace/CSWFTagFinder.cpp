#include "VAVIza/SWFReplace/CSWFTagFinder.h"

#include <cassert>
#include <cstring>
#include <memory>

#include "KMCommon/common/CodePage.h"
#include "KMCommon/common/UTF8.h"
#include "SWFBase/ASDecompile/AS3abcCodeSegment.h"
#include "SWFBase/ASDecompile/SWFActionSegment.h"
#include "SWFBase/SWFParse/SWFParse.h"
#include "SWFBase/SWFParse/SWFTag.h"
#include "SWFBase/SWFSDK/SWFTagCodes.h"

namespace {


bool IsUTF8(const std::string& text)
{
    std::unique_ptr<wchar_t[]> w(CUTF8::UTF2WSTR(text.data(), text.size()));
    return w != nullptr;
}

void AppendBlocks(const std::vector<CSWFActionSegment*>& from, std::vector<CSWFActionSegment*>& to)
{
    to.insert(to.end(), from.begin(), from.end());
}

// A sprite's frame blocks, then its own list (clip events, init actions).
void AppendSpriteBlocks(const CSWFSpriteTag& sprite, std::vector<CSWFActionSegment*>& to)
{
    for (const CSWFFrame* frame : sprite.m_frameList)
        if (frame)
            AppendBlocks(frame->m_actions, to);
    AppendBlocks(sprite.m_actionList, to);
}

}  // namespace

CSWFTagFinder::CSWFTagFinder(std::string tempPath) : m_tempPath(std::move(tempPath)) {}
CSWFTagFinder::~CSWFTagFinder() = default;

void CSWFTagFinder::FindAllTextTag(CSWFParse* movie, std::vector<CSWFTag*>& out) const
{
    if (!movie || !movie->m_pRootTag)
        return;
    for (CSWFTag* tag : movie->m_pRootTag->m_childList) {
        const unsigned short code = tag ? tag->Code() : 0;
        if (code == kTagDefineText || code == kTagDefineText2 || code == kTagDefineEditText)
            out.push_back(tag);
    }
}

bool CSWFTagFinder::GetTagData(CSWFParse* movie, CSWFTag* tag, std::vector<uint8_t>& out, bool skipId)
{
    out.clear();
    if (!movie || !tag)
        return false;
    const unsigned long offset = tag->m_tagPair.offset, length = tag->m_tagPair.length;
    const unsigned char* record = movie->DataAt(offset, length);
    if (!record || length < 2)
        return false;
    const uint32_t header = (record[0] & 0x3F) == 0x3F ? 6 : 2;
    const uint32_t skip = header + (skipId ? 2 : 0);
    if (length < skip)
        return false;
    out.assign(record + skip, record + length);
    return true;
}

int CSWFTagFinder::SplitPackage(const std::string& name, std::vector<std::string>& out)
{
    int count = 0;
    size_t start = 0;
    for (size_t dot = name.find('.'); dot != std::string::npos; dot = name.find('.', start)) {
        out.push_back(name.substr(start, dot - start));
        start = dot + 1;
        ++count;
    }
    return count;
}

int CSWFTagFinder::GetBuildClasses(CSWFParse* movie, std::string& mainClass, std::vector<std::string>& classes) const
{
    int result = 0;
    if (!movie || !movie->m_pRootTag)
        return 0;
    for (const CSWFTag* tag : movie->m_pRootTag->m_childList) {
        if (!tag || tag->Code() != kTagSymbolClass)
            continue;
        const std::vector<std::string>& names = tag->PropertyNames();
        const std::vector<std::string>& values = tag->PropertyValues();
        if (names.empty() || values.size() != names.size())
            continue;
        result = std::atoi(values[0].c_str());
        for (size_t i = 1; i < names.size(); ++i) {
            if (std::atoi(values[i].c_str()) == 0)
                mainClass = names[i];
            else
                classes.push_back(names[i]);
        }
    }
    return result;
}

void CSWFTagFinder::IndexAllASSegByPTag(CSWFParse* movie, ASSegIndex& index) const
{
    assert(movie != nullptr && "parser != NULL");
    auto* root = movie ? dynamic_cast<CSWFSpriteTag*>(movie->m_pRootTag) : nullptr;
    if (!root)
        return;
    std::vector<CSWFActionSegment*> blocks;
    AppendSpriteBlocks(*root, blocks);
    for (CSWFTag* tag : root->m_childList) {
        auto* sprite = dynamic_cast<CSWFSpriteTag*>(tag);
        if (!sprite)
            continue;
        if (sprite->GetKroType() == kKindSprite)
            AppendSpriteBlocks(*sprite, blocks);
        else if (sprite->GetKroType() == kKindButton && sprite->HasAction())
            AppendBlocks(sprite->m_actionList, blocks);
    }
    for (CSWFActionSegment* block : blocks)
        if (block && block->Owner())
            index[block->Owner()].push_back(block);
}

int CSWFTagFinder::FindInAbcodeSegCP(CSWFParse* movie, StringReplaceFunc func, AbcReplacements& out) const
{
    int count = 0;
    if (!movie || !func)
        return 0;
    for (AS3abcCodeSegment* block : movie->m_abcSegments) {
        if (!block)
            continue;
        block->ParseStructure(true);
        std::vector<Replacement> list;
        const AS3ConstantPool& pool = block->GetConstantPool();
        for (size_t i = 0; i < pool.GetStringCount(); ++i) {
            std::string text = pool.GetString(static_cast<uint32_t>(i));
            if (text.empty())
                continue;
            const char* answer = func(g_CTX, static_cast<int>(i), text.data());
            if (!answer)
                continue;
            // An answer in UTF-8 is taken as it is; other text is legacy code-page text.
            std::string newText(answer);
            if (!IsUTF8(newText))
                newText = GetUTF8FromANSI(newText);
            list.push_back({pool.GetString(static_cast<uint32_t>(i)), std::move(newText), static_cast<int>(i)});
            ++count;
        }
        if (!list.empty())
            out[block] = std::move(list);
    }
    return count;
}

uint8_t CSWFTagFinder::GetByte(const uint8_t* data, size_t length, size_t& pos)
{
    if (!data || pos >= length) {
        pos = length;
        return 0;
    }
    return data[pos++];
}

uint16_t CSWFTagFinder::GetWord(const uint8_t* data, size_t length, size_t& pos)
{
    const uint16_t lo = GetByte(data, length, pos);
    return static_cast<uint16_t>(lo | (GetByte(data, length, pos) << 8));
}

std::string CSWFTagFinder::GetString(const uint8_t* data, size_t length, size_t& pos)
{
    if (!data || pos >= length) {
        pos = length;
        return std::string();
    }
    const void* nul = std::memchr(data + pos, 0, length - pos);
    const size_t n = nul ? static_cast<const uint8_t*>(nul) - (data + pos) : length - pos;
    std::string s(reinterpret_cast<const char*>(data + pos), n);
    pos = nul ? pos + n + 1 : length;
    return s;
}

std::string GetFileName(const std::string& path)
{
    const size_t sep = path.find_last_of("/\\");
    const size_t dot = path.rfind('.');
    if (sep == std::string::npos || dot == std::string::npos)
        return path;
    if (dot < sep)
        return path.substr(sep + 1);
    return path.substr(sep + 1, dot - sep - 1);
}
