// The HTML5 export entry: page path, player script beside the page, progress.
#include <algorithm>
#include <cctype>
#include <iostream>
#include <vector>

#include "HTML5Lib/SWF2HTML5Lib/SWF2HTML5.h"
#include "KMCommon/MacCommon/FileUtil.h"

namespace {

// Biggest player script copied beside a page.
constexpr size_t kMaxScriptBytes = 64u << 20;

// The progress pointer is reinterpreted as the hook function; null means no progress calls are
// made.
Html5ProgressHook Hook(void* progress) { return reinterpret_cast<Html5ProgressHook>(progress); }

std::string ScriptSource(const std::string& htmlPath, bool* copied)
{
    // A configured script source is used as it is, no copy is tried, and *copied is left
    // untouched.
    if (!CExportHtml5::m_sHtmlJsConfig.empty())
        return CExportHtml5::m_sHtmlJsConfig;
    const bool done = CExportHtml5::copy_js_file(htmlPath);
    if (copied)
        *copied = done;
    // The page then refers to the script by its bare file name, which is expected to sit beside
    // the page.
    return CExportHtml5::m_sJSFileName;
}

}  // namespace

std::string CExportHtml5::m_sJSFilePath;
std::string CExportHtml5::m_sJSFileName = "sprite.js";
std::string CExportHtml5::m_sHtmlJsConfig;

std::string CExportHtml5::DefaultPagePath(const std::string& swfPath)
{
    // A case-insensitive ".swf" ending is replaced, so "Movie.SWF" gives "Movie.html". Any other
    // path, including one shorter than four characters, gets ".html" appended, so "a.fla" gives
    // "a.fla.html".
    const size_t n = swfPath.size();
    if (n >= 4) {
        std::string tail = swfPath.substr(n - 4);
        std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char c) { return std::tolower(c); });
        if (tail == ".swf")
            return swfPath.substr(0, n - 4) + ".html";
    }
    return swfPath + ".html";
}

bool CExportHtml5::copy_js_file(const std::string& htmlPath)
{
    if (m_sJSFilePath.empty())
        return false;
    // The copy goes into the page's folder. A page path with no slash yields just the file name,
    // which is relative to the working directory.
    const size_t slash = htmlPath.rfind('/');
    const std::string target =
        (slash == std::string::npos ? std::string() : htmlPath.substr(0, slash + 1)) + m_sJSFileName;
    std::vector<uint8_t> bytes;
    // The read is bounded by kMaxScriptBytes, and a failed read or an empty file counts as not
    // copied.
    if (!ReadFileBounded(m_sJSFilePath + "/" + m_sJSFileName, kMaxScriptBytes, bytes) || bytes.empty())
        return false;
    return WriteFileAtomic(target, bytes.data(), bytes.size());
}

bool CExportHtml5::ExportSwfFile(const std::string& swfPath, std::string htmlPath, void* progress)
{
    return Export(swfPath, std::move(htmlPath), progress, std::cout, nullptr);
}

bool CExportHtml5::Export(const std::string& swfPath, std::string htmlPath, void* progress, std::ostream& console,
                          Html5Result* result)
{
    Html5ProgressHook hook = Hook(progress);
    // Progress starts with flag 0 and value 100; only on success does it end with flag 2 and value
    // 0.
    if (hook)
        hook(static_cast<ExportProgressFlags>(0), 100);
    if (htmlPath.empty())
        htmlPath = DefaultPagePath(swfPath);
    bool copied = false;
    const std::string source = ScriptSource(htmlPath, &copied);
    CSWF2HTML5 converter;
    converter.m_console = &console;
    const bool ok = converter.ConvertToJson(swfPath, htmlPath, source, hook);
    // The result is filled before the success check, so a caller also gets the page path and error
    // text when the conversion fails.
    if (result) {
        result->page = htmlPath;
        result->scriptCopied = copied;
        result->error = converter.JsonError();
    }
    if (!ok) {
        // Failure is reported as "0" on the console, and the end-of-progress call is skipped.
        console << "0";
        return false;
    }
    if (hook)
        hook(static_cast<ExportProgressFlags>(2), 0);
    return true;
}

bool CExportHtml5::ExportTag(CSWFParse* parse, CSWFTag* tag, const std::string& htmlPath)
{
    return ExportTag(parse, tag, htmlPath, std::cout, nullptr);
}

bool CExportHtml5::ExportTag(CSWFParse* parse, CSWFTag* tag, const std::string& htmlPath, std::ostream& console,
                             Html5Result* result)
{
    // An empty page path fails at once, with no script copy, console output or result.
    if (htmlPath.empty())
        return false;
    bool copied = false;
    const std::string source = ScriptSource(htmlPath, &copied);
    CSWF2HTML5 converter;
    converter.m_console = &console;
    const bool ok = converter.ConvertTagToJson(parse, tag, htmlPath, source);
    if (result) {
        result->page = htmlPath;
        result->scriptCopied = copied;
        result->error = converter.JsonError();
    }
    if (!ok)
        console << "0";
    return ok;
}
