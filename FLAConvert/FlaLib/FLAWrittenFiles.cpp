/*
 * Keeps the names, relative to a base folder, that exports of one document wrote. The constructor
 * loads earlier names from a NUL-separated manifest and Add records this run's names. Known, used
 * by both lookups, accepts a path that either set holds. Save writes the sets back, so calls go:
 * construct, check, Add while writing, then Save.
 */
#include "FLAConvert/FlaLib/FLAWrittenFiles.h"

#include <sys/stat.h>

#include <filesystem>

#include "KMCommon/MacCommon/FileUtil.h"

namespace {

// More would not be a manifest of ours.
constexpr size_t kMaxManifestBytes = 16u << 20;

}  // namespace

FLAWrittenFiles::FLAWrittenFiles(std::string base, std::string manifest)
    : m_base(std::move(base)), m_manifest(std::move(manifest))
{
    struct stat st;
    std::vector<uint8_t> bytes;
    // A missing manifest, one that is not a regular file (lstat does not follow a link), or one
    // past the size bound leaves the earlier set empty.
    if (::lstat(m_manifest.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
        !ReadFileBounded(m_manifest, kMaxManifestBytes, bytes))
        return;
    // Names are separated by NUL bytes, which no file name holds.
    std::string name;
    // Runs of NULs give no empty names, and bytes after the last NUL are not inserted.
    for (uint8_t b : bytes) {
        if (b != 0) {
            name += static_cast<char>(b);
        } else if (!name.empty()) {
            m_earlier.insert(name);
            name.clear();
        }
    }
}

bool FLAWrittenFiles::Known(const std::string& path) const
{
    if (path == m_manifest) return true;
    // Only paths strictly below base count: with base "/out", "/out/a.png" maps to "a.png", while
    // "/out/" and "/outer/a" are unknown.
    if (path.size() <= m_base.size() + 1 || path.compare(0, m_base.size() + 1, m_base + "/") != 0) return false;
    const std::string relative = path.substr(m_base.size() + 1);
    return m_earlier.count(relative) != 0 || m_now.count(relative) != 0;
}

std::string FLAWrittenFiles::FirstInTheWay(const std::vector<std::string>& paths) const
{
    for (const std::string& path : paths) {
        struct stat st;
        // lstat makes even a dangling link count as in the way.
        if (::lstat(path.c_str(), &st) == 0 && !Known(path)) return path;
    }
    return {};
}

std::string FLAWrittenFiles::FirstUnknownBelow(const std::string& folder) const
{
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::recursive_directory_iterator it(folder, fs::directory_options::none, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        const fs::file_status st = it->symlink_status(ec);
        if (ec) break;
        if (fs::is_directory(st)) continue;
        const std::string path = it->path().string();
        if (!Known(path)) return path;
    }
    // An error opening or walking the folder reports the folder itself, so the caller sees
    // something unknown rather than nothing.
    return ec ? folder : std::string();
}

void FLAWrittenFiles::Add(const std::string& path)
{
    if (path.size() > m_base.size() + 1 && path.compare(0, m_base.size() + 1, m_base + "/") == 0)
        m_now.insert(path.substr(m_base.size() + 1));
}

bool FLAWrittenFiles::Save() const
{
    std::string text;
    for (const std::set<std::string>* names : {&m_earlier, &m_now})
        for (const std::string& name : *names) {
            struct stat st;
            // An earlier name is dropped when this run also wrote it, so it is listed once, or
            // when it no longer exists under base.
            if (names == &m_earlier && (m_now.count(name) || ::lstat((m_base + "/" + name).c_str(), &st) != 0))
                continue;
            text += name;
            text += '\0';
        }
    return WriteFileAtomic(m_manifest, text.data(), text.size());
}
