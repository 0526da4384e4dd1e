#include "VAVIza/SWFReplace/CSWFTagFinder.h"

#include <cassert>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <sstream>

#include "KMCommon/common/CodePage.h"
#include "KMCommon/common/UTF8.h"
#include "KMCommon/MacCommon/FileUtil.h"
#include "SWFBase/ASDecompile/HTMLTag.h"
#include "SWFBase/ASDecompile/AS3Opcodes.h"
#include "SWFBase/ASDecompile/AS3abcCodeSegment.h"
#include "SWFBase/ASDecompile/SWFActionSegment.h"
#include "SWFBase/SWFParse/SWFParse.h"
#include "SWFBase/SWFParse/SWFTag.h"
#include "SWFBase/SWFSDK/SWFTagCodes.h"
#include "VAVIza/SWFReplace/CSWFTagReplacer.h"
#include "VAVIza/SWFReplace/OutsideCompiler.h"

namespace {

namespace oc = outside_compiler;

// Offers `text` to the contained-replace function: its answer (when it gave
// one) in `edited`; the function's own verdict is returned.
int EditSource(ContainedReplaceFunc func, const std::string& text, std::string& edited, bool& answered)
{
    // The callback is given a writable char*, so it gets a copy and `text` stays untouched.
    std::string copy = text;
    char* answer = nullptr;
    // The callback allocates its answer with new[], and it is freed here. A null answer means no
    // edit, which is apart from the verdict the callback returns.
    const int verdict = func(g_CTX, copy.data(), &answer);
    answered = answer != nullptr;
    if (answer)
        edited = answer;
    delete[] answer;
    return verdict;
}

bool WriteSource(const std::string& path, const std::string& text)
{
    // An empty path fails, and so does a failure to prepare the path or write the file; each is
    // reported on stderr.
    if (path.empty() || !CheckPathAndCreate(path) || !WriteFileAtomic(path, text.data(), text.size())) {
        fprintf(stderr, "Output File to ASTempPath %s failed.\n", path.c_str());
        return false;
    }
    return true;
}


bool IsUTF8(const std::string& text)
{
    // UTF2WSTR gives null for text it cannot decode as UTF-8; the unique_ptr frees the array it
    // returns.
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

// String-table entries the block uses as string values: pushed by code, or
// the initial value of a slot or an optional parameter. Read from a copy of
// the block, as the movie's own may hold its table alone.
std::set<uint32_t> StringLiterals(const AS3abcCodeSegment& block)
{
    unsigned long size = 0, code = 0, offset = 0;
    const unsigned char* bytes = block.GetBufInfo(size, code, offset);
    std::set<uint32_t> out;
    if (!bytes)
        return out;
    // The copy is parsed afresh from the raw bytes GetBufInfo returns, with code cast to the
    // record code.
    AS3abcCodeSegment whole(bytes, size, static_cast<unsigned char>(code), nullptr);
    whole.ParseStructure(false);
    // Kind 0x01 is the ABC constant kind for a UTF-8 string. A value index of 0 means no value, so
    // it is skipped.
    constexpr uint8_t kUtf8Value = 0x01;
    const auto traits = [&out](const std::vector<AS3Trait>& list) {
        for (const AS3Trait& t : list)
            if (t.IsVariable() && t.m_valueKind == kUtf8Value && t.m_valueIndex)
                out.insert(t.m_valueIndex);
    };
    for (const AS3Method& m : whole.GetMethods())
        for (const AS3ValueKind& v : m.m_info.m_options)
            if (v.m_kind == kUtf8Value)
                out.insert(v.m_value);
    for (const AS3Class& c : whole.GetClasses()) {
        traits(c.m_instance.m_traits);
        traits(c.m_class.m_traits);
    }
    for (const AS3ScriptInfo& script : whole.GetScripts())
        traits(script.m_traits);
    for (const AS3MethodBody& body : whole.GetMethodBodies()) {
        traits(body.m_traits);
        const uint8_t* c = body.m_code.data();
        const size_t n = body.m_code.size();
        // Walks the instructions one by one using AS3InstructionEnd. The u30 operand of pushstring
        // starts right after the opcode; if it cannot be read, nothing is added.
        for (size_t pos = 0; pos < n; pos = AS3InstructionEnd(c, n, pos)) {
            size_t operand = pos + 1;
            uint32_t index = 0;
            if (c[pos] == kAS3_pushstring && AS3ReadU30(c, n, operand, index))
                out.insert(index);
        }
    }
    return out;
}

}  // namespace

CSWFTagFinder::CSWFTagFinder(std::string tempPath) : m_tempPath(std::move(tempPath)) {}
CSWFTagFinder::~CSWFTagFinder() = default;

void CSWFTagFinder::FindAllTextTag(CSWFParse* movie, std::vector<CSWFTag*>& out) const
{
    if (!movie || !movie->m_pRootTag)
        return;
    for (CSWFTag* tag : movie->m_pRootTag->m_childList) {
        // A null child counts as code 0 and is never collected.
        const unsigned short code = tag ? tag->Code() : 0;
        if (code == kTagDefineText || code == kTagDefineText2 || code == kTagDefineEditText)
            out.push_back(tag);
    }
}

bool CSWFTagFinder::GetTagData(CSWFParse* movie, CSWFTag* tag, std::vector<uint8_t>& out, bool skipId)
{
    // out is cleared first, so any false return leaves it empty.
    out.clear();
    if (!movie || !tag)
        return false;
    const unsigned long offset = tag->m_tagPair.offset, length = tag->m_tagPair.length;
    const unsigned char* record = movie->DataAt(offset, length);
    if (!record || length < 2)
        return false;
    const uint32_t header = (record[0] & 0x3F) == 0x3F ? 6 : 2;
    // Example: a long header with skipId skips 6 + 2 = 8 bytes, the second part being the record's
    // 16-bit id.
    const uint32_t skip = header + (skipId ? 2 : 0);
    if (length < skip)
        return false;
    out.assign(record + skip, record + length);
    return true;
}

int CSWFTagFinder::SplitPackage(const std::string& name, std::vector<std::string>& out)
{
    // Pushes each part that ends at a dot and returns the number of dots; the part after the last
    // dot is never pushed. "a.b.C" pushes "a" and "b" and returns 2, and a name without a dot
    // pushes nothing and returns 0.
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
        // The first property's value is the result; a later SymbolClass record overwrites it, and
        // the result stays 0 when no record qualifies.
        result = std::atoi(values[0].c_str());
        for (size_t i = 1; i < names.size(); ++i) {
            // From the second entry on, a value of 0 names the main class, and every other entry
            // is added to classes.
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
    // Collects the root's frame blocks and its own list first, then each child sprite's blocks.
    // Buttons give only their own action list, and only when HasAction is set. Each owner's list
    // keeps this order, and null or ownerless blocks are dropped.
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
        // Names of namespaces (packages, "http://adobe.com/AS3/2006/builtin")
        // are not offered: renaming one breaks every name in it. An entry
        // that is a string value as well is, and the rewrite keeps the old
        // text for the namespaces.
        std::set<uint32_t> namespaceNames;
        for (size_t n = 0; n < pool.GetNamespaceCount(); ++n)
            namespaceNames.insert(pool.GetNamespace(static_cast<uint32_t>(n)).m_name);
        // StringLiterals only re-admits namespace names, so it is skipped when the pool has no
        // namespaces.
        const std::set<uint32_t> literals = namespaceNames.empty() ? std::set<uint32_t>() : StringLiterals(*block);
        for (size_t i = 0; i < pool.GetStringCount(); ++i) {
            const bool namesNamespace = namespaceNames.count(static_cast<uint32_t>(i)) != 0;
            if (namesNamespace && !literals.count(static_cast<uint32_t>(i)))
                continue;
            std::string text = pool.GetString(static_cast<uint32_t>(i));
            // Empty strings are never offered to the callback.
            if (text.empty())
                continue;
            const char* answer = func(g_CTX, static_cast<int>(i), text.data());
            if (!answer)
                continue;
            // An answer in UTF-8 is taken as it is; other text is legacy code-page text.
            std::string newText(answer);
            if (!IsUTF8(newText))
                newText = GetUTF8FromANSI(newText);
            // The old text is read again from the pool. The flag that the entry names a namespace
            // goes with the replacement, and count adds one for each answered string across all
            // blocks.
            list.push_back({pool.GetString(static_cast<uint32_t>(i)), std::move(newText), static_cast<int>(i), namesNamespace});
            ++count;
        }
        // A block whose strings got no answer gets no entry in out.
        if (!list.empty())
            out[block] = std::move(list);
    }
    return count;
}

uint8_t CSWFTagFinder::GetByte(const uint8_t* data, size_t length, size_t& pos)
{
    // Past the end, or with no data, the read returns 0 and pins pos at length. Later reads keep
    // returning 0, and a cut-off read shows as pos == length.
    if (!data || pos >= length) {
        pos = length;
        return 0;
    }
    return data[pos++];
}

uint16_t CSWFTagFinder::GetWord(const uint8_t* data, size_t length, size_t& pos)
{
    // Little-endian: the bytes 0x34 0x12 give 0x1234.
    const uint16_t lo = GetByte(data, length, pos);
    return static_cast<uint16_t>(lo | (GetByte(data, length, pos) << 8));
}

std::string CSWFTagFinder::GetString(const uint8_t* data, size_t length, size_t& pos)
{
    if (!data || pos >= length) {
        pos = length;
        return std::string();
    }
    // Reads up to the next NUL and moves pos past it. Example: "ab\0c" read from 0 gives "ab" with
    // pos 3. Without a NUL, the rest of the data is taken and pos becomes length.
    const void* nul = std::memchr(data + pos, 0, length - pos);
    const size_t n = nul ? static_cast<const uint8_t*>(nul) - (data + pos) : length - pos;
    std::string s(reinterpret_cast<const char*>(data + pos), n);
    pos = nul ? pos + n + 1 : length;
    return s;
}

std::string GetFileName(const std::string& path)
{
    // Gives the name without folder and extension: "/x/movie.swf" gives "movie", and "/a.b/c"
    // gives "c" because its dot comes before the last separator. A path with no separator or no
    // dot comes back whole, so "movie.swf" stays "movie.swf".
    const size_t sep = path.find_last_of("/\\");
    const size_t dot = path.rfind('.');
    if (sep == std::string::npos || dot == std::string::npos)
        return path;
    if (dot < sep)
        return path.substr(sep + 1);
    return path.substr(sep + 1, dot - sep - 1);
}

void CSWFTagFinder::FindExportRepAS12Tag(CSWFParse* movie, const ASSegIndex& index, ContainedReplaceFunc func,
                                         std::vector<ASSEG_COMPILE_INFO>& out) const
{
    out.clear();
    if (!movie || !func)
        return;
    const std::string work = oc::WorkFolder(m_tempPath, movie->m_strPath);
    const std::string compilerFolder = CSWFTagReplacer::ConfValue("AS12CompilePath");
    const std::string classPath = CSWFTagReplacer::ConfValue("AS12ClassesPath");
    // number grows only for answered blocks, so the files are named sprite_0, sprite_1 and so on
    // in the index's order.
    unsigned number = 0;
    for (const auto& entry : index) {
        for (CSWFActionSegment* block : entry.second) {
            if (!block)
                continue;
            const char* code = block->GetCodeString(false, 0, 4);
            std::string source;
            bool answered = false;
            // A block the callback refuses, or answers with nothing, gets no entry in out, and its
            // record keeps its code.
            if (!EditSource(func, code ? code : "", source, answered) || !answered)
                continue;
            if (work.empty()) {
                fprintf(stderr, "ASTempPath is not an absolute folder: no script is recompiled.\n");
                return;
            }
            const std::string base = work + "sprite_" + std::to_string(number++);
            // The entry is added before writing and compiling. A failed write or compile leaves no
            // compiled file, and a missing file leaves the record as it was.
            out.push_back({block, base + ".as", base + ".bytecode"});
            // A compiled file of an earlier run must not stand in for this one.
            std::remove(out.back().byteCodeFile.c_str());
            if (!WriteSource(out.back().sourceFile, source))
                continue;
            const std::vector<std::string> args = oc::AS12Arguments(
                compilerFolder, oc::AS12KindCode(block->m_blockType), out.back().sourceFile, out.back().byteCodeFile,
                classPath);
            if (oc::Run(args, false) != 0)
                fprintf(stderr, "  Compile error!\n");
        }
    }
}

int CSWFTagFinder::FindExportRepAS3Tag(CSWFParse* movie, ContainedReplaceFunc func, std::string& compiledMovie,
                                       CSWFTag*& replaced) const
{
    std::string mainClass;
    std::vector<std::string> classes;
    // Returns 0 when no SymbolClass record gives a first value of at least 1. It returns -1 when
    // the work folder or a class file path cannot be made or nothing was written; otherwise it
    // returns the compiler's exit status.
    if (!movie || !func || GetBuildClasses(movie, mainClass, classes) < 1)
        return 0;
    compiledMovie.clear();
    const std::string work = oc::WorkFolder(m_tempPath, movie->m_strPath);
    if (work.empty())
        return -1;
    CHTMLScope plain(false);
    bool written = false;
    for (AS3abcCodeSegment* block : movie->m_abcSegments) {
        if (!block)
            continue;
        block->ParseStructure(false);
        for (AS3Class& cls : block->GetClasses()) {
            const std::string& package = cls.GetClassPackageName();
            const std::string name = package.empty() ? cls.GetClassQName() : package + "." + cls.GetClassQName();
            // The main class is looked for before private classes are skipped, so `replaced` is
            // set to the record of the block that holds it even when that class is private.
            if (name == mainClass)
                replaced = block->GetTag();
            if (cls.IsPrivate())
                continue;
            std::ostringstream text;
            cls.Dump(text, 1, 1, true, 0, 4);
            std::string source = text.str(), edited;
            bool answered = false;
            EditSource(func, source, edited, answered);
            const std::string path = oc::ClassSourceFile(work, name);
            if (path.empty())
                return -1;  // a name that cannot be a file inside the work folder
            WriteSource(path, answered ? edited : source);
            written = true;
        }
    }
    const std::string mainSource = oc::ClassSourceFile(work, mainClass);
    if (!written || mainSource.empty())
        return -1;
    // Drops the last three characters of the main source path, its extension: ".../Main.as"
    // becomes ".../Main.swf".
    compiledMovie = mainSource.substr(0, mainSource.size() - 3) + ".swf";
    std::remove(compiledMovie.c_str());  // the compiler's output, not an earlier run's
    return oc::Run(oc::MxmlcArguments(CSWFTagReplacer::ConfValue("AS3ClassesPath"), work, classes, mainSource), true);
}
