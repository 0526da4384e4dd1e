// Installed font files by family and by family + style, read with FreeType.
#pragma once

#include <map>
#include <string>
#include <vector>

class CFontCatalog {
public:
    // Scans the folders recursively in order (a later file wins over an
    // earlier one of the same name); accepts .ttf, .otf and .ttc in any case
    // and skips files FreeType cannot read or whose face has no 'a'.
    void Scan(const std::vector<std::string>& folders);

    // Style lookup as GF_GetFontPathByScriptName does it; empty when no file
    // serves the name.
    std::string Find(const std::string& name, bool bold, bool italic, bool* boldFound,
                     bool* italicFound) const;

    const std::map<std::string, std::string>& Families() const { return m_nameToPath; }
    const std::map<std::string, std::string>& FullNames() const { return m_fullNameToPath; }

    // The standard system and user font folders of Linux.
    static std::vector<std::string> StandardFolders();

private:
    std::map<std::string, std::string> m_nameToPath;
    std::map<std::string, std::string> m_fullNameToPath;
};
