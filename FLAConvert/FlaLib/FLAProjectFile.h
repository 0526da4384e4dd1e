// The authoring-tool project file written beside an exported document: a
// ".flp" list for document versions 7 to 9, a ".flashProjectProperties"
// description for versions 10 and 11. Lists the document and its class files.
#pragma once

#include <string>
#include <vector>

class CProjectFile {
public:
    CProjectFile() = default;
    CProjectFile(std::string name, int version, std::string folder);

    void SetParam(std::string name, int version, std::string folder);
    // A document name without folder and extension.
    void AddFLAFile(const char* name);
    // A class file relative to the folder: "./" + path, without ".as".
    void AddASFile(const char* path);
    int GetFLAFileCount() const { return static_cast<int>(m_flaFiles.size()); }
    int GetASFileCount() const { return static_cast<int>(m_asFiles.size()); }

    static void ReverseAllSlash(std::string& path);
    static std::string GetFileNameFromPathName(const std::string& path);
    // "file:///C|/dir/a.fla" for a drive path; a POSIX path becomes
    // "file://" + the path, percent-encoded.
    static std::string ConvertToURLPath(const std::string& path);

    // Each builds one format's text, answers it and sets the file path.
    std::string CreateFlpFileContent();
    std::string CreateF10ProFileContent();
    // Writes the built text (byte-order mark in front) to the file path.
    bool WriteProjectFile();
    // Builds the text for the version and writes it; false for an empty name
    // or folder, a version outside 7 to 11, or a file that cannot be written.
    bool CreateProjectFile();

    const std::string& FilePath() const { return m_filePath; }
    const std::string& Content() const { return m_content; }

private:
    int m_version = 0;
    std::vector<std::string> m_asFiles;
    std::vector<std::string> m_flaFiles;
    std::string m_content;
    std::string m_folder;
    std::string m_name;
    std::string m_filePath;
};
