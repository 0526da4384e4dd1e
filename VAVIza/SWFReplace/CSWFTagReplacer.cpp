/*
 * Turns one parsed movie, plus the caller's replacement functions, into replacement records, each
 * pairing a record with its new body. SetStringReplaceFun must come first: it stores the functions
 * and reads the configuration table, which supplies the work folder and the dump switch.
 * SetFontFile loads the font for redrawn static texts. GetTextASTagList picks the ActionScript 1/2
 * or 3 path from the movie's script type and then adds the text records. CSWFTagFinder only
 * locates records and blocks, and the modifiers build the new bodies. Every public entry takes
 * kroConversionGuard because the table and the modifiers' function are process-wide.
 */
#include "VAVIza/SWFReplace/CSWFTagReplacer.h"

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <fstream>
#include <memory>

#include "KMCommon/MacCommon/FileUtil.h"
#include "Platform/Base/UserFolders.h"
#include "SWFBase/ASDecompile/AS3abcCodeSegment.h"
#include "SWFBase/SWFParse/SWFParse.h"
#include "SWFBase/SWFParse/SWFTag.h"
#include "SWFBase/SWFSDK/SWFTagCodes.h"
#include "VAVIza/CSWFLib/kroDataKeeper.h"
#include "VAVIza/SWFReplace/ABCSegmentModifier.h"
#include "VAVIza/SWFReplace/ActionTagModifiers.h"
#include "VAVIza/SWFReplace/CSWFTagFinder.h"
#include "VAVIza/SWFReplace/DefineEditTextModifier.h"
#include "VAVIza/SWFReplace/DefineFontTagModifier.h"
#include "VAVIza/SWFReplace/DefineTextModifier.h"

// Shared by all replacers; it is written by SetStringReplaceFun and read by ConfValue, both under
// the conversion lock.
StringTable CSWFTagReplacer::m_confTable;

CSWFTagReplacer::CSWFTagReplacer(CSWFParse* movie) : m_SWFParser(movie) {}
CSWFTagReplacer::~CSWFTagReplacer() = default;

std::string CSWFTagReplacer::ConfigFolder()
{
    const std::string config = vex::platform::ConfigHome();
    // With no configuration home the folder is empty, so the table paths become bare names such as
    // "conftable.txt".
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
    // Example: in `"k" "a "quoted" value" tail`, q1=0, q2=2 and q3=4, while last is the quote
    // after "value". That gives key "k" and value `a "quoted" value`, and the tail is dropped.
    const size_t q1 = line.find('"');
    const size_t q2 = q1 == std::string::npos ? q1 : line.find('"', q1 + 1);
    const size_t q3 = q2 == std::string::npos ? q2 : line.find('"', q2 + 1);
    // Fewer than three quotes is malformed, as in `"k" v`.
    if (q3 == std::string::npos)
        return false;
    const size_t last = line.rfind('"');
    key = line.substr(q1 + 1, q2 - q1 - 1);
    // When the third quote is also the last, as in `"k" "the rest`, the value runs to the end of
    // the line.
    value = last == q3 ? line.substr(q3 + 1) : line.substr(q3 + 1, last - q3 - 1);
    return true;
}

bool CSWFTagReplacer::LoadTable(const std::string& path, StringTable& table)
{
    // Cleared before opening, so a missing or unreadable file leaves the table empty rather than
    // stale.
    table.clear();
    std::ifstream in(path, std::ios::binary);
    if (path.empty() || !in)
        return false;
    bool ok = true;
    std::string line, key, value;
    while (std::getline(in, line)) {  // a long line is read whole
        // Drops the carriage return of CRLF files so that it does not end up inside values.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            continue;
        // After the first malformed line, ParseTableLine is no longer called and nothing more is
        // stored. Earlier entries stay, and a repeated key keeps its later value.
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
    // The modifiers read their function from this static member, so it is set for every modifier
    // in the process.
    CSWFBufferModifier::m_stringRepFunc = func;
    const std::string path = ConfTablePath();
    // On failure the temp path and dump settings keep whatever they held before.
    if (!LoadTable(path, m_confTable)) {
        // A missing table is the usual case; one that is there but unusable is reported.
        if (PathFileExists(path))
            fprintf(stderr, "LoadTable conftable.txt Failed : %s\n", path.c_str());
        return;
    }
    m_tempPath = ConfValue("ASTempPath");
    m_outputMemoryPath = ConfValue("OutputMemoryPath");
    // Dumps are on only when the switch is exactly "1" and a dump folder is named.
    m_outputModifyMemory = ConfValue("OutputModifyMemory") == "1" && !m_outputMemoryPath.empty();
}

bool CSWFTagReplacer::SetFontFile(const char* fontName)
{
    kroConversionGuard lock;
    const std::string tablePath = FontTablePath();
    std::string fontFile = DefaultFontPath();
    if (LoadTable(tablePath, m_fontTable)) {
        // A null font name is looked up as the empty key; a name missing from the table keeps the
        // fallback font.
        auto it = m_fontTable.find(fontName ? fontName : "");
        if (it != m_fontTable.end())
            fontFile = it->second;
    } else if (PathFileExists(tablePath)) {
        // As with the configuration table, only a table that is there but unusable is reported.
        fprintf(stderr, "LoadTable fonttable.txt Failed : %s\n", tablePath.c_str());
        fprintf(stderr, "\tNote : system will read font infomation from defaultfont.swf\n");
    }
    DefineFontTagModifier& font = DefineFontTagModifier::DefaultFont();
    if (!font.LoadFont(fontFile)) {
        fprintf(stderr, "Fatal Error : Cant't load a font file even defaultfont.swf file.\n"
                        "Please check all configure files and font swf file!\n");
        return false;
    }
    // The font takes the movie's smallest unused id so its record cannot collide with the movie's
    // own; without a movie a fixed id is used.
    font.m_fontId = m_SWFParser ? m_SWFParser->GetMinAvailableID() : 0xF000;
    return true;
}

void CSWFTagReplacer::GetTextRepTag(std::vector<REP_TAG>& out, TextReplaceMode mode)
{
    kroConversionGuard lock;
    assert(m_SWFParser != nullptr && "m_SWFParser != NULL");
    assert(m_stringRepFunc != nullptr && "m_stringRepFunc != NULL");
    if (!m_SWFParser)
        return;
    std::vector<CSWFTag*> texts;
    CSWFTagFinder(m_tempPath).FindAllTextTag(m_SWFParser, texts);
    bool replacementFontUsed = false;
    for (CSWFTag* tag : texts) {
        std::unique_ptr<CSWFBufferModifier> m;
        DefineTextModifier* staticText = nullptr;
        // Edit texts get the contained-replace function. Static texts get the replacement mode
        // instead.
        if (tag->m_tagPair.type == kTagDefineEditText) {
            m = std::make_unique<DefineEditTextModifier>(tag, m_SWFParser, nullptr, m_stringContainedRepFunc);
        } else {
            auto text = std::make_unique<DefineTextModifier>(tag, m_SWFParser);
            text->m_textMode = mode;
            staticText = text.get();
            m = std::move(text);
        }
        const unsigned char* record = m_SWFParser->DataAt(tag->m_tagPair.offset, tag->m_tagPair.length);
        // A record that does not lie inside the movie's data is skipped.
        if (!record)
            continue;
        m->SetMovieVersion(static_cast<uint32_t>(m_SWFParser->m_nSWFVersion));
        if (!m->SetBuffer(record, static_cast<uint32_t>(tag->m_tagPair.length), true))
            continue;
        m->Modify();
        if (!m->IsModified())
            continue;
        // Only changed static texts that were drawn with the replacement font make the font record
        // necessary.
        replacementFontUsed = replacementFontUsed || (staticText && staticText->m_replacementFont);
        REP_TAG rep;
        rep.tag = tag;
        rep.data = m->TakeOutput();
        out.push_back(std::move(rep));
    }
    // The texts name the replacement font by its id; without its record
    // they would point at nothing.
    const DefineFontTagModifier& font = DefineFontTagModifier::DefaultFont();
    // The font body starts with its 16-bit id, low byte first. The assigned id replaces it: id
    // 0x0123 gives bytes 0x23, 0x01. No record is set, so the record is added rather than
    // replacing one.
    if (replacementFontUsed && font.m_fontId != 0 && font.Input().size() >= 2) {
        REP_TAG rep;
        rep.data = font.Input();
        rep.data[0] = static_cast<uint8_t>(font.m_fontId);
        rep.data[1] = static_cast<uint8_t>(font.m_fontId >> 8);
        rep.code = font.m_tagCode;
        out.push_back(std::move(rep));
    }
}

void CSWFTagReplacer::PrepareASSegARCList(const std::vector<CSWFActionSegment*>& blocks,
                                          const std::vector<ASSEG_COMPILE_INFO>& all,
                                          std::vector<ASSEG_COMPILE_INFO>& out)
{
    // The output follows the block order, and a block with several entries contributes all of
    // them.
    for (const CSWFActionSegment* block : blocks)
        for (const ASSEG_COMPILE_INFO& info : all)
            if (info.segment == block)
                out.push_back(info);
}

void CSWFTagReplacer::AppendActionRecord(std::vector<REP_TAG>& out, CSWFTag* owner,
                                         const std::vector<CSWFActionSegment*>& blocks,
                                         std::vector<ASSEG_COMPILE_INFO>* compiled)
{
    const char* folder = nullptr;
    const uint32_t version = static_cast<uint32_t>(m_SWFParser->m_nSWFVersion);
    // CreateActionTagModifier also names the dump subfolder through `folder`.
    std::unique_ptr<ActionTagModifier> m = CreateActionTagModifier(owner, blocks, version, &folder);
    const unsigned char* record = m_SWFParser->DataAt(owner->m_tagPair.offset, owner->m_tagPair.length);
    // Nothing is appended when no modifier fits the owner, the owner lies outside the data, or
    // there are no blocks.
    if (!m || !record || blocks.empty())
        return;
    m->SetBuffer(record, static_cast<uint32_t>(owner->m_tagPair.length), true);
    if (compiled)
        m->ReplaceCompiledByteCode(*compiled);
    else
        m->Modify();
    // Compiled mode always answers a body: the record as it was when nothing could be placed.
    const bool changed = compiled ? !m->Output().empty() && m->Output() != m->Input() : m->IsModified();
    if (!changed)
        return;
    if (m_outputModifyMemory)
        m->DumpMBufAndSBuf(m_outputMemoryPath + (compiled ? "/ActionScript/" : "/ConstantPool/") + folder + "/" +
                           GetFileName(m_SWFParser->m_strPath) + "_" + std::to_string(owner->m_tagPair.offset));
    REP_TAG rep;
    rep.tag = owner;
    rep.data = m->Output();
    out.push_back(std::move(rep));
}

void CSWFTagReplacer::GetAS12RepTag(std::vector<REP_TAG>& out, bool stringMode)
{
    kroConversionGuard lock;
    assert(m_SWFParser != nullptr && "m_SWFParser != NULL");
    assert(m_stringRepFunc != nullptr && "m_stringRepFunc != NULL");
    if (!m_SWFParser)
        return;
    ASSegIndex index;
    CSWFTagFinder finder(m_tempPath);
    finder.IndexAllASSegByPTag(m_SWFParser, index);
    if (stringMode) {
        // String mode rewrites every owner record in place, with no compiler involved.
        for (const auto& [owner, blocks] : index)
            AppendActionRecord(out, owner, blocks, nullptr);
        return;
    }
    // Compiled mode needs the contained-replace function, because it decides which sources are
    // edited.
    if (!m_stringContainedRepFunc)
        return;
    std::vector<ASSEG_COMPILE_INFO> infos;
    finder.FindExportRepAS12Tag(m_SWFParser, index, m_stringContainedRepFunc, infos);
    // Only the records with a changed block take part, each with its blocks in offset order.
    std::map<const CSWFActionSegment*, CSWFTag*> ownerOf;
    for (const auto& [owner, blocks] : index)
        for (const CSWFActionSegment* b : blocks)
            ownerOf[b] = owner;
    ASSegIndex changed;
    for (const ASSEG_COMPILE_INFO& info : infos)
        changed[ownerOf[info.segment]].push_back(info.segment);
    for (auto& [owner, blocks] : changed) {
        if (!owner)
            continue;
        std::sort(blocks.begin(), blocks.end(), asSegListComp);
        std::vector<ASSEG_COMPILE_INFO> list;
        // The compile entries are gathered in the same sorted order as the blocks.
        PrepareASSegARCList(blocks, infos, list);
        AppendActionRecord(out, owner, blocks, &list);
    }
}

void CSWFTagReplacer::GetAS3RepTag(std::vector<REP_TAG>& out, bool stringMode)
{
    kroConversionGuard lock;
    assert(m_SWFParser != nullptr && "m_SWFParser != NULL");
    assert(m_stringRepFunc != nullptr && "m_stringRepFunc != NULL");
    if (!m_SWFParser || !m_stringRepFunc)
        return;
    if (!stringMode) {
        // Non-string mode goes through the ActionScript 3 compiler.
        GetCompiledAS3RepTag(out);
        return;
    }
    AbcReplacements found;
    CSWFTagFinder(m_tempPath).FindInAbcodeSegCP(m_SWFParser, m_stringRepFunc, found);
    for (auto& [block, replacements] : found) {
        unsigned long length = 0, code = 0, offset = 0;
        const unsigned char* bytes = block->GetBufInfo(length, code, offset);
        // A block without bytes or without an owning record cannot be written back.
        if (!bytes || !block->GetTag())
            continue;
        ABCSegmentModifier m;
        m.SetMovieVersion(static_cast<uint32_t>(m_SWFParser->m_nSWFVersion));
        m.SetBuffer(bytes, static_cast<uint32_t>(length), false);
        m.m_tagCode = static_cast<uint32_t>(code);
        // Every replacement gathered for this block is applied in one pass, so its record is
        // rebuilt only once.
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

void CSWFTagReplacer::GetCompiledAS3RepTag(std::vector<REP_TAG>& out)
{
    if (!m_stringContainedRepFunc)
        return;
    CSWFTag* replaced = nullptr;
    std::string compiled;
    const int result =
        CSWFTagFinder(m_tempPath).FindExportRepAS3Tag(m_SWFParser, m_stringContainedRepFunc, compiled, replaced);
    // Non-zero means no class could be written (-1) or the compiler's exit status. A movie without
    // symbol classes answers 0 and leaves `compiled` empty.
    if (result != 0) {
        fprintf(stderr, "Error Code : %d.\nNote:If compiled success, then can't find replaced CSWFTag.\n", result);
        return;
    }
    // Without the record of the document class there is nothing to stand in
    // for: a new DoABC ahead of the movie's own would define its classes twice.
    if (compiled.empty() || !replaced)
        return;
    CSWFParse movie;
    // The compiler's output is parsed as a separate movie; only its records are read.
    if (!movie.ParseFileStructure(compiled.c_str(), false) || !movie.m_pRootTag)
        return;
    // The first DoABC record of the compiled movie supplies the body; only one record is appended.
    for (CSWFTag* tag : movie.m_pRootTag->m_childList) {
        std::vector<uint8_t> body;
        if (!tag || tag->Code() != kTagDoABC || !CSWFTagFinder::GetTagData(&movie, tag, body, false))
            continue;
        if (replaced->Code() != kTagDoABC) {
            // The record to replace has no flags and name before its block.
            size_t pos = 4;
            // pos starts after the 4-byte flags, and GetString moves it past the name; everything
            // before pos is then dropped, capped at the body size. For example, a name field
            // taking 5 bytes leaves pos at 9.
            CSWFTagFinder::GetString(body.data(), body.size(), pos);
            body.erase(body.begin(), body.begin() + static_cast<std::ptrdiff_t>(std::min(pos, body.size())));
        }
        REP_TAG rep;
        rep.tag = replaced;
        rep.data = std::move(body);
        out.push_back(std::move(rep));
        return;
    }
}

void CSWFTagReplacer::GetTextASTagList(std::vector<REP_TAG>& out, bool stringMode, TextReplaceMode mode)
{
    kroConversionGuard lock;
    if (!m_SWFParser || !m_stringRepFunc)
        return;
    // Script types below 2 take the ActionScript 1/2 path. Text records are added after the script
    // records either way.
    if (m_SWFParser->m_nScriptType < 2)
        GetAS12RepTag(out, stringMode);
    else
        GetAS3RepTag(out, stringMode);
    GetTextRepTag(out, mode);
}
