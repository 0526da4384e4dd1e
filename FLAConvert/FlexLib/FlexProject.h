// One Flex Builder project: its description and the writers of its three
// project files (.project, .actionScriptProperties, .flexProperties).
#pragma once

#include <string>
#include <vector>

class CFlexProject {
public:
    CFlexProject() = default;

    // 3 or 4; rebuilds every list from the defaults and the version's pairs.
    void SetProjectVersion(int version);
    void InitProjectProperties();
    void AddItemPropertyFlex(std::string name, std::string value);
    void AddItemProject(std::string name, std::string value);
    void AddItemASFile(std::string name, std::string value);

    // Checks the names, creates <output>/<project>/src/ and writes
    // .flexProperties and .project.
    bool CreateProjectFrame();
    int CreateASPropertiesFile();
    int CreateProjectFile();
    int CreateFlexPropertiesFile();

    static std::string TransferWrapline(const std::string& text) { return text; }
    static std::string ReplaceAllTranferSymbol(std::string text, const std::string& from, const std::string& to);

    std::vector<std::string> m_flexPropNames;
    std::vector<std::string> m_flexPropValues;
    std::vector<std::string> m_projectItemNames;
    std::vector<std::string> m_projectItemValues;
    std::vector<std::string> m_asPropNames;
    std::vector<std::string> m_asPropValues;
    int m_nVersion = 3;
    std::string m_szOutputPath;
    std::string m_szProjectName;
    std::string m_szAppName;

protected:
    // <output>/<project>/<file>
    std::string ProjectPath(const std::string& file) const;
};
