/*
 * Builds the Flex Builder project files for a CFlexProject and writes them to disk. The setters
 * fill three pairs of parallel name and value lists, and SetProjectVersion refills them from the
 * default tables below plus the version's own pairs. Each Create*File method passes a lambda to
 * WriteDocument, which builds the whole XML text in memory with FlexXMLWriter and calls
 * UA_WriteFile only if no FlexXMLError was thrown. CreateProjectFrame needs m_szOutputPath and
 * m_szProjectName set first, and it writes only .flexProperties and .project;
 * .actionScriptProperties needs its own CreateASPropertiesFile call.
 */
#include "FLAConvert/FlexLib/FlexProject.h"

#include <sstream>

#include "FLAConvert/FlexLib/FlexXMLWriter.h"
#include "KMCommon/MacCommon/FileUtil.h"

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// These become the attributes of the single flexProperties element, in this order, with the
// version pair after them.
const Pairs kFlexDefaults = {
    {"flexServerType", "0"}, {"toolCompile", "true"}, {"useServerFlexSDK", "false"},
};

// These become the attributes of the compiler element in .actionScriptProperties, in this order,
// and the version's htmlPlayerVersion pair follows them.
const Pairs kCompilerDefaults = {
    {"additionalCompilerArguments",
     "-default-size 500 375 -default-frame-rate 24 -default-background-color #A79C86 -locale en_US"},
    {"copyDependentFiles", "true"},     {"enableModuleDebug", "true"},  {"generateAccessible", "false"},
    {"htmlExpressInstall", "false"},    {"htmlGenerate", "false"},      {"htmlHistoryManagement", "false"},
    {"htmlPlayerVersionCheck", "false"}, {"outputFolderPath", "bin-debug"}, {"sourceFolderPath", "src"},
    {"strict", "true"},                 {"useApolloConfig", "false"},   {"verifyDigests", "true"},
    {"warn", "true"},
};

// Pairs the two lists index by index. When their lengths differ, pairing stops at the shorter list
// and the extra names or values are dropped.
FlexXMLWriter::Attributes Attributes(const std::vector<std::string>& names, const std::vector<std::string>& values)
{
    FlexXMLWriter::Attributes a;
    for (size_t i = 0; i < names.size() && i < values.size(); ++i)
        a.emplace_back(names[i], values[i]);
    return a;
}

// A document in memory, declaration first.
class Doc {
public:
    // m_out is declared before m_writer, so the stream is constructed before the writer takes its
    // reference. Swapping the two fields would hand the writer a stream that does not exist yet.
    // The XML declaration is written at once.
    Doc() : m_writer(m_out) { m_writer.StartDocument(); }
    void Start(const std::string& name, const FlexXMLWriter::Attributes& a = {}) { m_writer.StartElement(name, a); }
    void End() { m_writer.EndElement(); }
    void Data(const std::string& name, const std::string& text, const FlexXMLWriter::Attributes& a = {})
    {
        m_writer.DataElement(name, text, a);
    }
    std::string Finish()
    {
        m_writer.EndDocument();
        return m_out.str();
    }

private:
    std::ostringstream m_out;
    FlexXMLWriter m_writer;
};

// Writes what `build` puts in a document: UA_WriteFile's result, 0 when the
// writer refuses a name or text of it (nothing is written then).
template <class Build>
int WriteDocument(const std::string& path, bool byteOrderMark, Build build)
{
    // The text is finished before any file is touched, so a refused name or value leaves no
    // partial file behind.
    std::string text;
    try {
        Doc d;
        build(d);
        text = d.Finish();
    } catch (const FlexXMLError&) {
        return 0;
    }
    return UA_WriteFile(path, text, byteOrderMark);
}

}  // namespace

// Clearing all six lists also drops pairs added earlier through AddItemProject. A version other
// than 3 or 4 gets only the defaults.
void CFlexProject::SetProjectVersion(int version)
{
    m_nVersion = version;
    for (auto* list : {&m_flexPropNames, &m_flexPropValues, &m_projectItemNames, &m_projectItemValues, &m_asPropNames,
                       &m_asPropValues})
        list->clear();
    InitProjectProperties();
    if (version == 3) {
        AddItemPropertyFlex("version", "1");
        AddItemASFile("htmlPlayerVersion", "9.0.28");
    } else if (version == 4) {
        AddItemPropertyFlex("version", "2");
        AddItemASFile("htmlPlayerVersion", "0.0.0");
    }
}

void CFlexProject::InitProjectProperties()
{
    for (const auto& [n, v] : kFlexDefaults)
        AddItemPropertyFlex(n, v);
    for (const auto& [n, v] : kCompilerDefaults)
        AddItemASFile(n, v);
}

void CFlexProject::AddItemPropertyFlex(std::string name, std::string value)
{
    m_flexPropNames.push_back(std::move(name));
    m_flexPropValues.push_back(std::move(value));
}

void CFlexProject::AddItemProject(std::string name, std::string value)
{
    m_projectItemNames.push_back(std::move(name));
    m_projectItemValues.push_back(std::move(value));
}

void CFlexProject::AddItemASFile(std::string name, std::string value)
{
    m_asPropNames.push_back(std::move(name));
    m_asPropValues.push_back(std::move(value));
}

std::string CFlexProject::ProjectPath(const std::string& file) const
{
    return m_szOutputPath + "/" + m_szProjectName + "/" + file;
}

bool CFlexProject::CreateProjectFrame()
{
    if (m_szProjectName.empty() || m_szOutputPath.empty())
        return false;
    // This changes the stored path itself, so later calls also see the trailing slash.
    if (m_szOutputPath.back() != '/')
        m_szOutputPath += '/';
    if (!CheckPathAndCreate(m_szOutputPath + m_szProjectName + "/src/"))
        return false;
    // Each result is taken before the &&, so both files are attempted even when the first fails.
    // Only a result of exactly 1 counts as success.
    const bool flex = CreateFlexPropertiesFile() == 1;
    const bool project = CreateProjectFile() == 1;
    return flex && project;
}

int CFlexProject::CreateFlexPropertiesFile()
{
    return WriteDocument(ProjectPath(".flexProperties"), false, [&](Doc& d) {
        d.Data("flexProperties", "", Attributes(m_flexPropNames, m_flexPropValues));
    });
}

int CFlexProject::CreateProjectFile()
{
    return WriteDocument(ProjectPath(".project"), true, [&](Doc& d) {
        d.Start("projectDescription");
        d.Data("name", m_szProjectName);
        d.Data("projects", "");
        d.Start("buildSpec");
        d.Start("buildCommand");
        d.Data("name", "com.adobe.flexbuilder.project.flexbuilder");
        d.Data("arguments", "");
        d.End();
        d.End();
        d.Start("natures");
        d.Data("nature", "com.adobe.flexbuilder.project.flexnature");
        d.Data("nature", "com.adobe.flexbuilder.project.actionscriptnature");
        d.End();
        d.End();
    });
}

int CFlexProject::CreateASPropertiesFile()
{
    return WriteDocument(ProjectPath(".actionScriptProperties"), false, [&](Doc& d) {
        // version is written as "3" whatever m_nVersion holds. The main application path and the
        // application entry both come from m_szAppName with ".mxml" appended.
        d.Start("actionScriptProperties", Attributes({"mainApplicationPath", "version"}, {m_szAppName + ".mxml", "3"}));
        d.Start("compiler", Attributes(m_asPropNames, m_asPropValues));
        d.Data("compilerSourcePath", "");
        d.Start("libraryPath", Attributes({"defaultLinkType"}, {"1"}));
        d.Data("libraryPathEntry", "", Attributes({"kind", "path"}, {"4", ""}));
        d.End();
        d.Data("sourceAttachmentPath", "");
        d.End();
        d.Start("applications");
        d.Data("application", "", Attributes({"path"}, {m_szAppName + ".mxml"}));
        d.End();
        d.Data("modules", "");
        d.Data("buildCSSFiles", "");
        d.End();
    });
}

std::string CFlexProject::ReplaceAllTranferSymbol(std::string text, const std::string& from, const std::string& to)
{
    // An empty pattern would match at every position without end, so the text comes back
    // unchanged.
    if (from.empty())
        return text;
    size_t at = text.find(from);
    while (at != std::string::npos) {
        text.replace(at, from.size(), to);
        // The search resumes after the inserted text, so a replacement that contains the pattern
        // is not replaced again. For example, "aa" with "a" replaced by "aa" gives "aaaa".
        at = text.find(from, at + to.size());
    }
    return text;
}
