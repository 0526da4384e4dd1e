#include "VAVIza/SWFReplace/CSWFTagReplacer.h"

#include <cassert>
#include <cstdio>
#include <fstream>
#include <memory>

#include "KMCommon/MacCommon/FileUtil.h"
#include "Platform/Base/UserFolders.h"
#include "SWFBase/ASDecompile/AS3abcCodeSegment.h"
#include "SWFBase/SWFParse/SWFParse.h"
#include "SWFBase/SWFParse/SWFTag.h"
#include "VAVIza/CSWFLib/kroDataKeeper.h"
#include "VAVIza/SWFReplace/ABCSegmentModifier.h"
#include "VAVIza/SWFReplace/ActionTagModifiers.h"
#include "VAVIza/SWFReplace/CSWFTagFinder.h"

StringTable CSWFTagReplacer::m_confTable;

CSWFTagReplacer::CSWFTagReplacer(CSWFParse* movie) : m_SWFParser(movie) {}
CSWFTagReplacer::~CSWFTagReplacer() = default;

std::string CSWFTagReplacer::ConfigFolder()
{
    const std::string config = vex::platform::ConfigHome();
    return config.empty() ? std::string() : config + "/vexorin/";
}

std::string CSWFTagReplacer::ConfValue(const std::string& key)
{
    kroConversionGuard lock;
    auto it = m_confTable.find(key);
    return it == m_confTable.end() ? std::string() : it->second;
}

bool CSWFTagReplacer::ParseTableLine(const std::string& line, std::string& key, std::string& value)
{
    const size_t q1 = line.find('"');
    const size_t q2 = q1 == std::string::npos ? q1 : line.find('"', q1 + 1);
    const size_t q3 = q2 == std::string::npos ? q2 : line.find('"', q2 + 1);
    if (q3 == std::string::npos)
        return false;
    const size_t last = line.rfind('"');
    key = line.substr(q1 + 1, q2 - q1 - 1);
    value = last == q3 ? line.substr(q3 + 1) : line.substr(q3 + 1, last - q3 - 1);
    return true;
}

bool CSWFTagReplacer::LoadTable(const std::string& path, StringTable& table)
{
    table.clear();
    std::ifstream in(path, std::ios::binary);
    if (path.empty() || !in)
        return false;
    bool ok = true;
    std::string line, key, value;
    while (std::getline(in, line)) {  // a long line is read whole
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            continue;
        ok = ok && ParseTableLine(line, key, value);
        if (ok)
            table[key] = value;
    }
    return ok;
}

void CSWFTagReplacer::SetStringReplaceFun(StringReplaceFunc func, ContainedReplaceFunc containedFunc)
{
    kroConversionGuard lock;
    m_stringRepFunc = func;
    m_stringContainedRepFunc = containedFunc;
    CSWFBufferModifier::m_stringRepFunc = func;
    const std::string path = ConfTablePath();
    if (!LoadTable(path, m_confTable)) {
        // A missing table is the usual case; one that is there but unusable is reported.
        if (PathFileExists(path))
            fprintf(stderr, "LoadTable conftable.txt Failed : %s\n", path.c_str());
        return;
    }
    m_tempPath = ConfValue("ASTempPath");
    m_outputMemoryPath = ConfValue("OutputMemoryPath");
    m_outputModifyMemory = ConfValue("OutputModifyMemory") == "1" && !m_outputMemoryPath.empty();
}

void CSWFTagReplacer::GetAS12RepTag(std::vector<REP_TAG>& out, bool stringMode)
{
    kroConversionGuard lock;
    assert(m_SWFParser != nullptr && "m_SWFParser != NULL");
    assert(m_stringRepFunc != nullptr && "m_stringRepFunc != NULL");
    if (!m_SWFParser || !stringMode)
        return;
    ASSegIndex index;
    CSWFTagFinder(m_tempPath).IndexAllASSegByPTag(m_SWFParser, index);
    const uint32_t version = static_cast<uint32_t>(m_SWFParser->m_nSWFVersion);
    for (const auto& [owner, blocks] : index) {
        const char* folder = nullptr;
        std::unique_ptr<ActionTagModifier> m = CreateActionTagModifier(owner, blocks, version, &folder);
        const unsigned char* record = m_SWFParser->DataAt(owner->m_tagPair.offset, owner->m_tagPair.length);
        if (!m || !record || blocks.empty())
            continue;
        m->SetBuffer(record, static_cast<uint32_t>(owner->m_tagPair.length), true);
        m->Modify();
        if (!m->IsModified())
            continue;
        if (m_outputModifyMemory)
            m->DumpMBufAndSBuf(m_outputMemoryPath + "/ConstantPool/" + folder + "/" +
                               GetFileName(m_SWFParser->m_strPath) + "_" + std::to_string(owner->m_tagPair.offset));
        REP_TAG rep;
        rep.tag = owner;
        rep.data = m->Output();
        out.push_back(std::move(rep));
    }
}

void CSWFTagReplacer::GetAS3RepTag(std::vector<REP_TAG>& out, bool stringMode)
{
    kroConversionGuard lock;
    assert(m_SWFParser != nullptr && "m_SWFParser != NULL");
    assert(m_stringRepFunc != nullptr && "m_stringRepFunc != NULL");
    if (!m_SWFParser || !m_stringRepFunc || !stringMode)
        return;
    AbcReplacements found;
    CSWFTagFinder(m_tempPath).FindInAbcodeSegCP(m_SWFParser, m_stringRepFunc, found);
    for (auto& [block, replacements] : found) {
        unsigned long length = 0, code = 0, offset = 0;
        const unsigned char* bytes = block->GetBufInfo(length, code, offset);
        if (!bytes || !block->GetTag())
            continue;
        ABCSegmentModifier m;
        m.SetMovieVersion(static_cast<uint32_t>(m_SWFParser->m_nSWFVersion));
        m.SetBuffer(bytes, static_cast<uint32_t>(length), false);
        m.m_tagCode = static_cast<uint32_t>(code);
        m.Modify(replacements);
        std::vector<uint8_t> body = m.TakeOutput();
        if (body.empty())
            continue;  // a block whose pools cannot be read keeps its record
        REP_TAG rep;
        rep.tag = block->GetTag();
        rep.data = std::move(body);
        out.push_back(std::move(rep));
    }
}

void CSWFTagReplacer::GetTextASTagList(std::vector<REP_TAG>& out, bool stringMode, TextReplaceMode mode)
{
    kroConversionGuard lock;
    if (!m_SWFParser || !m_stringRepFunc)
        return;
    if (m_SWFParser->m_nScriptType < 2)
        GetAS12RepTag(out, stringMode);
    else
        GetAS3RepTag(out, stringMode);
}
