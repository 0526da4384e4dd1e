// The files the exports of one document wrote, kept in a small manifest in the
// document's folder, so that a later export replaces or removes only those and
// never a file of the user's.
#pragma once

#include <set>
#include <string>
#include <vector>

// The manifest's name in the folder the exports write into.
inline constexpr char kWrittenFilesName[] = ".vexorin-written";

class FLAWrittenFiles {
public:
    // `base` is the folder (no closing "/") the listed names are relative to;
    // the manifest at `manifest` is read when present.
    FLAWrittenFiles(std::string base, std::string manifest);

    // The first of `paths` (under base) that exists but no earlier export of
    // the document wrote; empty when none is in the way.
    std::string FirstInTheWay(const std::vector<std::string>& paths) const;
    // The first file below `folder` (recursively) that no earlier export wrote.
    std::string FirstUnknownBelow(const std::string& folder) const;

    void Add(const std::string& path);
    // Writes the manifest with every file added since it was read (and the
    // earlier ones still present).
    bool Save() const;

private:
    bool Known(const std::string& path) const;

    std::string m_base, m_manifest;
    std::set<std::string> m_earlier, m_now;
};
