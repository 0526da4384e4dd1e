/*
 * Turns class names from a movie into .as files below an output folder and writes them.
 * FLAClassPathSegments makes the name UTF-8, splits it at dots, folds packages deeper than
 * kMaxPackageDepth and makes each segment a safe path component. FLANameClassFile then builds the
 * path, the project listing and the content with a byte-order mark, numbering a file whose
 * relative name is already in `taken`. FLAWriteNamedClassFile creates the package folders one at a
 * time after an lstat check of each, refuses a path that is not a regular file, writes it and
 * lists it. FLANameAS3ClassFiles only names the files, with the HTML switch off, while
 * FLAWriteAS3ClassFiles names and writes them.
 */
#include "FLAConvert/FlaLib/FLAClassFile.h"

#include <sys/stat.h>

#include <cerrno>
#include <sstream>

#include "FLAConvert/FlaLib/FLAProjectFile.h"
#include "KMCommon/MacCommon/FileUtil.h"
#include "KMCommon/common/CodePage.h"
#include "SWFBase/ASDecompile/AS3Class.h"
#include "SWFBase/ASDecompile/AS3abcCodeSegment.h"
#include "SWFBase/ASDecompile/HTMLTag.h"
#include "SWFBase/SWFParse/SWFParse.h"

namespace {

// Package folders deeper than this are not made; the rest of the package
// joins the last folder's name.
constexpr size_t kMaxPackageDepth = 32;

// Strict: no overlong forms, surrogates or values above U+10FFFF.
bool IsUtf8(const std::string& text)
{
    // Lead bytes C0, C1 and F5 or above give n = 0 and fail. C2 to DF, E0 to EF and F0 to F4 start
    // two-, three- and four-byte sequences, and every following byte must have the form 10xxxxxx.
    for (size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        const size_t n = b < 0x80 ? 1 : b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3 : b >= 0xF0 && b <= 0xF4 ? 4 : 0;
        if (n == 0 || i + n > text.size()) return false;
        for (size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
        const auto b1 = n > 1 ? static_cast<unsigned char>(text[i + 1]) : 0;
        // These second-byte limits catch what the lead alone cannot show: E0 below A0 and F0 below
        // 90 are overlong, ED from A0 encodes a surrogate, and F4 from 90 exceeds U+10FFFF.
        if ((b == 0xE0 && b1 < 0xA0) || (b == 0xED && b1 >= 0xA0) || (b == 0xF0 && b1 < 0x90) || (b == 0xF4 && b1 >= 0x90))
            return false;
        i += n;
    }
    return true;
}

// UTF-8 text stays; anything else is taken as legacy code-page text.
std::string AsUtf8(const std::string& text) { return IsUtf8(text) ? text : GetUTF8FromANSI(text); }

// Puts the HTML switch of this thread back as it was.
class PlainCode {
public:
    // The current switch is saved before it is cleared. The destructor puts it back on every exit
    // from the scope holding a PlainCode, including exceptions.
    PlainCode() : m_was(CHTMLTag::UseHTML()) { CHTMLTag::Instance()->SetUseHTML(0); }
    ~PlainCode() { CHTMLTag::Instance()->SetUseHTML(m_was ? 1 : 0); }
    PlainCode(const PlainCode&) = delete;
    PlainCode& operator=(const PlainCode&) = delete;

private:
    bool m_was;
};

}  // namespace

std::vector<std::string> FLAClassPathSegments(const std::string& className)
{
    const std::string name = AsUtf8(className);
    std::vector<std::string> parts;
    size_t from = 0;
    // A name with no dot, even an empty one, still yields one segment. Each dot adds one more, so
    // leading, trailing or doubled dots give empty segments.
    while (true) {
        const size_t dot = name.find('.', from);
        parts.push_back(name.substr(from, dot == std::string::npos ? std::string::npos : dot - from));
        if (dot == std::string::npos) break;
        from = dot + 1;
    }
    // Too deep a package: the excess folders fold into the last one kept.
    if (parts.size() > kMaxPackageDepth + 1) {
        std::string rest;
        for (size_t i = kMaxPackageDepth - 1; i + 1 < parts.size(); ++i) rest += (rest.empty() ? "" : ".") + parts[i];
        const std::string leaf = parts.back();
        parts.resize(kMaxPackageDepth - 1);
        parts.push_back(rest);
        parts.push_back(leaf);
    }
    for (std::string& part : parts) part = SafePathComponent(part);
    return parts;
}

FLAClassFile FLANameClassFile(const std::string& folder, const std::string& className, const std::string& text,
                              std::ostream* console, FLAClassFileNames* taken)
{
    FLAClassFile result;
    result.className = className;
    const std::vector<std::string> parts = FLAClassPathSegments(className);
    std::string relative;
    for (size_t i = 0; i < parts.size(); ++i) {
        result.written += (i ? "." : "") + parts[i];
        if (i + 1 < parts.size()) relative += parts[i] + "/";
    }
    std::string leaf = parts.back();
    // The first free name wins: a_b.as, then a_b#2.as, then a_b#3.as. The number goes on the file
    // only, not on `written`.
    if (taken)
        for (int n = 2; !taken->insert(relative + leaf + ".as").second; ++n)
            leaf = parts.back() + "#" + std::to_string(n);
    result.path = folder + "/" + relative + leaf + ".as";
    result.listed = "./" + relative + leaf;
    if (result.written != className && console)
        *console << "class " << AsUtf8(className) << " written as " << result.written << "\n";
    if (leaf != parts.back() && console)
        *console << "class " << AsUtf8(className) << " written to " << relative << leaf << ".as"
                 << ": another class has that file name\n";
    result.content = "\xEF\xBB\xBF" + AsUtf8(text);
    return result;
}

void FLAWriteNamedClassFile(const std::string& folder, FLAClassFile& file, CProjectFile* project)
{
    // With an empty folder the file stays unwritten, with ok false and no error.
    if (folder.empty()) return;
    // Each package folder is checked before it is made: a link or a file on the
    // way would lead the class elsewhere.
    size_t from = folder.size() + 1;
    for (size_t slash = file.path.find('/', from); slash != std::string::npos; slash = file.path.find('/', from)) {
        const std::string dir = file.path.substr(0, slash);
        from = slash + 1;
        struct stat st;
        // lstat does not follow links, so a link to a directory is not S_ISDIR and stops the
        // write.
        if (::lstat(dir.c_str(), &st) == 0) {
            if (S_ISDIR(st.st_mode)) continue;
            file.error = dir + " is in the way of its package folder";
            return;
        }
        // EEXIST is accepted as a folder already in place.
        if (::mkdir(dir.c_str(), 0777) != 0 && errno != EEXIST) {
            file.error = "its package folder " + dir + " cannot be made";
            return;
        }
    }
    struct stat st;
    // A missing file is fine, but an existing one is replaced only if it is a regular file. A link
    // or a folder at the path stops here.
    if (::lstat(file.path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        file.error = file.path + " is not a regular file";
        return;
    }
    file.ok = WriteFileAtomic(file.path, file.content.data(), file.content.size());
    if (!file.ok) {
        file.error = file.path + " cannot be written";
        return;
    }
    // The content is dropped once it is on disk, and only a written file is listed in the project.
    file.content.clear();
    if (project) project->AddASFile(file.listed.c_str());
}

FLAClassFile FLAWriteClassFile(const std::string& folder, const std::string& className, const std::string& text,
                               CProjectFile* project, std::ostream* console, FLAClassFileNames* taken)
{
    FLAClassFile result = FLANameClassFile(folder, className, text, console, taken);
    FLAWriteNamedClassFile(folder, result, project);
    return result;
}

std::string FLAAS2ClassText(const std::string& source)
{
    static const std::string kOpen = "#initclip";
    static const std::string kClose = "#endinitclip\r\n";
    std::string text = source;
    // The opening line is cut through its first CRLF. If there is none, the whole text was that
    // line and nothing is left.
    if (text.compare(0, kOpen.size(), kOpen) == 0) {
        const size_t end = text.find("\r\n");
        text = end == std::string::npos ? std::string() : text.substr(end + 2);
    }
    if (text.size() >= kClose.size() && text.compare(text.size() - kClose.size(), kClose.size(), kClose) == 0)
        text.resize(text.size() - kClose.size());
    return text;
}

std::vector<FLAClassFile> FLANameAS3ClassFiles(CSWFParse& movie, const std::string& folder, std::ostream* console,
                                               FLAClassFileNames* taken)
{
    PlainCode plain;
    std::vector<FLAClassFile> files;
    for (AS3abcCodeSegment* block : movie.m_abcSegments) {
        if (!block) continue;
        block->ParseStructure(false);
        for (AS3Class& cls : block->GetClasses()) {
            // Private classes get no file.
            if (cls.IsPrivate()) continue;
            const std::string& package = cls.GetClassPackageName();
            const std::string full = package.empty() ? cls.GetClassQName() : package + "." + cls.GetClassQName();
            std::ostringstream text;
            cls.Dump(text, 1, 1, true, 0, 4);
            files.push_back(FLANameClassFile(folder, full, text.str(), console, taken));
        }
    }
    return files;
}

std::vector<FLAClassFile> FLAWriteAS3ClassFiles(CSWFParse& movie, const std::string& folder, CProjectFile* project,
                                                std::ostream* console, FLAClassFileNames* taken)
{
    std::vector<FLAClassFile> files = FLANameAS3ClassFiles(movie, folder, console, taken);
    for (FLAClassFile& f : files) FLAWriteNamedClassFile(folder, f, project);
    return files;
}
