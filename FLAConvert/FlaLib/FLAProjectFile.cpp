/*
 * Builds the project file that lists a movie's FLA and ActionScript files and writes it into the
 * output folder. CreateProjectFile picks the format by version: an flp flash_project document for
 * 7 to 9, or a projectDescription document for 10 and 11. Each content builder also sets
 * m_filePath, which WriteProjectFile needs before it writes anything. ProjectXml wraps a
 * pretty-printing Poco XMLWriter and passes every attribute value and text through XmlSanitize.
 * Callers set name, version and folder, add files, then call CreateProjectFile.
 */
#include "FLAConvert/FlaLib/FLAProjectFile.h"

#include <Poco/SAX/AttributesImpl.h>
#include <Poco/XML/XMLWriter.h>

#include <sstream>
#include <utility>

#include "KMCommon/MacCommon/FileUtil.h"
#include "KMCommon/common/AppHooks.h"
#include "KMCommon/common/XmlText.h"

namespace {

// Appended to the path from GetUsrLocalAppDataPath to find the class templates.
const char kTemplateFolder[] = "/Adobe/Flash CS4/en/Configuration/Project/templates/";

// Names come from the command line and the movie: only text XML allows.
class ProjectXml {
public:
    // m_out is declared before m_writer, so the stream exists before the writer is built on it;
    // swapping the two members would give the writer an unbuilt stream.
    ProjectXml() : m_writer(m_out, Poco::XML::XMLWriter::PRETTY_PRINT) { m_writer.startDocument(); }

    void Start(const std::string& name, const std::vector<std::pair<std::string, std::string>>& attributes = {})
    {
        Poco::XML::AttributesImpl attrs;
        // Values are sanitized, but element and attribute names go in as given.
        for (const auto& [key, value] : attributes) attrs.addAttribute("", "", key, "CDATA", XmlSanitize(value));
        m_writer.startElement("", "", name, attrs);
    }
    void End(const std::string& name) { m_writer.endElement("", "", name); }
    // An element holding only text; one without text is written empty.
    void Text(const std::string& name, const std::string& text,
              const std::vector<std::pair<std::string, std::string>>& attributes = {})
    {
        Start(name, attributes);
        const std::string clean = XmlSanitize(text);
        // When sanitizing leaves nothing, no text node is written, so the element comes out empty.
        if (!clean.empty()) m_writer.characters(clean);
        End(name);
    }
    // Call once, after every Start has its End; it closes the document and returns the whole text.
    std::string Finish()
    {
        m_writer.endDocument();
        return m_out.str();
    }

private:
    std::ostringstream m_out;
    Poco::XML::XMLWriter m_writer;
};

std::string Slashed(std::string path)
{
    CProjectFile::ReverseAllSlash(path);
    return path;
}

}  // namespace

CProjectFile::CProjectFile(std::string name, int version, std::string folder)
{
    SetParam(std::move(name), version, std::move(folder));
}

void CProjectFile::SetParam(std::string name, int version, std::string folder)
{
    m_name = std::move(name);
    m_version = version;
    m_folder = std::move(folder);
}

// A null name is kept as an empty entry, so the count of files stays the same.
void CProjectFile::AddFLAFile(const char* name) { m_flaFiles.emplace_back(name ? name : ""); }
void CProjectFile::AddASFile(const char* path) { m_asFiles.emplace_back(path ? path : ""); }

void CProjectFile::ReverseAllSlash(std::string& path)
{
    for (char& c : path)
        if (c == '\\') c = '/';
}

std::string CProjectFile::GetFileNameFromPathName(const std::string& path)
{
    const size_t slash = path.rfind('/');
    // Without a slash the whole path is the name; a path ending in a slash gives an empty name.
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string CProjectFile::ConvertToURLPath(const std::string& path)
{
    const size_t colon = path.find(':');
    if (colon != std::string::npos) {
        std::string p = path;
        p[colon] = '|';
        ReverseAllSlash(p);
        return "file:///" + p;
    }
    // Any other path that is not absolute has no URL and gives an empty string.
    if (path.empty() || path[0] != '/') return "";
    // A POSIX path: everything but unreserved characters and '/' escaped.
    static const char kHex[] = "0123456789ABCDEF";
    std::string url = "file://";
    for (unsigned char c : path) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '.' || c == '_' || c == '~' || c == '/';
        if (plain) {
            url += static_cast<char>(c);
        } else {
            url += '%';
            // High nibble first, then low nibble, as two upper-case hex digits.
            url += kHex[c >> 4];
            url += kHex[c & 15];
        }
    }
    return url;
}

std::string CProjectFile::CreateFlpFileContent()
{
    ProjectXml xml;
    xml.Start("flash_project", {{"name", m_name}, {"version", "1"}});
    for (size_t i = 0; i < m_flaFiles.size(); ++i) {
        std::vector<std::pair<std::string, std::string>> attrs = {
            {"path", Slashed("./" + m_flaFiles[i] + ".fla")}, {"filetype", "fla"}, {"profile", ""}};
        // Only the first FLA file is marked as the default file.
        if (i == 0) attrs.emplace_back("def_file", "true");
        xml.Text("project_file", "", attrs);
    }
    // AS paths get ".as" and forward slashes but no "./" prefix.
    for (const std::string& as : m_asFiles) xml.Text("project_file", "", {{"path", Slashed(as + ".as")}, {"filetype", "as"}});
    xml.End("flash_project");
    // The path is set here, so the file is written only after this content is built.
    m_filePath = m_folder + "/" + m_name + ".flp";
    return xml.Finish();
}

std::string CProjectFile::CreateF10ProFileContent()
{
    // Template paths are turned into URLs, and paths that are neither drive nor absolute come out
    // empty.
    const std::string templates = GetUsrLocalAppDataPath() + kTemplateFolder;
    const std::vector<std::pair<std::string, std::string>> fixed = {{"editable", "false"}};
    ProjectXml xml;
    xml.Start("projectDescription");
    xml.Text("id", "1238637846607");
    xml.Text("name", m_name);
    xml.Text("asVersion", "0");
    xml.Text("boundTemplate", ConvertToURLPath(templates + "boundClass_as3.as"));
    xml.Text("classTemplate", ConvertToURLPath(templates + "standardClass_as3.as"));
    xml.Text("classPath", ".");
    xml.Text("rootURI", m_folder);
    xml.Text("flexSDK", "");
    for (const char* name : {"sources", "libraries", "externalLibraries"}) xml.Text(name, "", fixed);
    xml.Start("compileList", fixed);
    for (const std::string& fla : m_flaFiles)
        xml.Text("uri", ConvertToURLPath(m_folder + "/" + fla + ".fla"), {{"label", fla + ".fla"}});
    xml.End("compileList");
    // With no FLA files the default app is written as an empty element.
    xml.Text("defaultApp", m_flaFiles.empty() ? "" : ConvertToURLPath(m_folder + "/" + m_flaFiles[0] + ".fla"));
    xml.Start("recentFiles", fixed);
    for (const std::string& as : m_asFiles) {
        // The first two characters of each AS path are dropped, so "./a/b" becomes folder/a/b.as
        // with label "b.as"; a name shorter than two characters leaves just folder/.as.
        const std::string full = m_folder + "/" + (as.size() >= 2 ? as.substr(2) : std::string()) + ".as";
        xml.Text("uri", ConvertToURLPath(full), {{"label", GetFileNameFromPathName(full)}});
    }
    xml.End("recentFiles");
    xml.Text("locations", "", fixed);
    xml.End("projectDescription");
    // The same folder always gets the same file name for this format.
    m_filePath = m_folder + "/.flashProjectProperties";
    return xml.Finish();
}

bool CProjectFile::WriteProjectFile()
{
    if (m_filePath.empty()) return false;
    // A UTF-8 byte order mark goes in front, and m_content itself keeps it afterwards.
    m_content = "\xEF\xBB\xBF" + m_content;
    // Written whole under a temporary name and renamed over an old file.
    if (!WriteFileAtomic(m_filePath, m_content.data(), m_content.size())) return false;
    // GF_HideProfile is called only from version 10 on, after the write succeeded.
    if (m_version >= 10) GF_HideProfile(m_filePath);
    return true;
}

bool CProjectFile::CreateProjectFile()
{
    // Without a name or a folder nothing is built or written.
    if (m_name.empty() || m_folder.empty()) return false;
    // Versions below 7 or above 11 return false without writing anything.
    if (m_version >= 7 && m_version <= 9)
        m_content = CreateFlpFileContent();
    else if (m_version == 10 || m_version == 11)
        m_content = CreateF10ProFileContent();
    else
        return false;
    if (m_content.empty()) return false;
    return WriteProjectFile();
}
