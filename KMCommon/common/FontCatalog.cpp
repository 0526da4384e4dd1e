/*
 * Catalogues font files under given folders into two maps: family name to file, and family plus
 * style name to file. ListFontFiles walks each folder with a depth and count limit and returns
 * sorted paths; Scan opens each with FreeType and records it, later entries overwriting earlier
 * ones, so the last folder and the last sorted path win a shared name. Find tries the
 * style-specific full names first and falls back to the family map.
 */
#include "KMCommon/common/FontCatalog.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include <ft2build.h>
#include FT_FREETYPE_H

namespace fs = std::filesystem;

namespace {

// Font folders are trusted, but a symlink farm or a huge tree must not stall
// start-up.
constexpr int kMaxDepth = 8;
// Once this many files are collected the walk of that folder stops; which files make it depends on
// the file system's listing order, since sorting happens afterwards.
constexpr size_t kMaxFilesPerFolder = 20000;

// Case-insensitive, so "UPPER.TTF" counts as ".ttf".
bool HasFontSuffix(const fs::path& p)
{
    std::string ext = p.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext == ".ttf" || ext == ".otf" || ext == ".ttc";
}

std::vector<std::string> ListFontFiles(const std::string& folder)
{
    std::vector<std::string> files;
    std::error_code ec;
    // The error_code forms never throw: a missing or unreadable folder sets `ec` and the loop body
    // never runs, and unreadable subfolders are skipped.
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        // Entries at depth 8 are still listed, but their subfolders are not entered.
        if (it.depth() >= kMaxDepth)
            it.disable_recursion_pending();
        std::error_code fe;
        // A failed status check counts as not a regular file.
        if (it->is_regular_file(fe) && HasFontSuffix(it->path()))
            files.push_back(it->path().string());
        if (files.size() >= kMaxFilesPerFolder)
            break;
    }
    // Listing order is the file system's; sort so the winner of a name is stable.
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace

std::vector<std::string> CFontCatalog::StandardFolders()
{
    // System folders come first and user folders last, so a user's file wins a shared name.
    // XDG_DATA_HOME is used only when absolute; otherwise HOME supplies the data folder, and
    // ~/.fonts is added whenever HOME is set.
    std::vector<std::string> folders = {"/usr/share/fonts", "/usr/local/share/fonts"};
    const char* home = std::getenv("HOME");
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data && *data == '/')
        folders.push_back(std::string(data) + "/fonts");
    else if (home && *home)
        folders.push_back(std::string(home) + "/.local/share/fonts");
    if (home && *home)
        folders.push_back(std::string(home) + "/.fonts");
    return folders;
}

void CFontCatalog::Scan(const std::vector<std::string>& folders)
{
    FT_Library lib = nullptr;
    // If FreeType cannot start, the maps stay as they were.
    if (FT_Init_FreeType(&lib) != 0)
        return;
    for (const std::string& folder : folders) {
        for (const std::string& path : ListFontFiles(folder)) {
            FT_Face face = nullptr;
            // Only face 0 is opened, so a .ttc collection contributes its first face only.
            if (FT_New_Face(lib, path.c_str(), 0, &face) != 0)
                continue;
            if (face->family_name && FT_Get_Char_Index(face, 'a') != 0) {
                const std::string family = face->family_name;
                const std::string style = face->style_name ? face->style_name : "";
                m_nameToPath[family] = path;
                // A missing style name gives the key family plus a trailing space; a "Bold" style
                // of "DejaVu Sans" gives "DejaVu Sans Bold".
                m_fullNameToPath[family + " " + style] = path;
            }
            FT_Done_Face(face);
        }
    }
    FT_Done_FreeType(lib);
}

std::string CFontCatalog::Find(const std::string& name, bool bold, bool italic, bool* boldFound,
                               bool* italicFound) const
{
    bool b = false, i = false;
    std::string found;
    // `found` is written only on a hit, so a miss leaves it empty for the family fallback below.
    auto lookup = [this, &name, &found](const char* style) {
        auto it = m_fullNameToPath.find(name + style);
        if (it == m_fullNameToPath.end())
            return false;
        found = it->second;
        return true;
    };
    // Bold plus italic falls back to the bold face alone, never to the italic face alone.
    if (bold && italic) {
        if (lookup(" Bold Italic"))
            b = i = true;
        else if (lookup(" Bold"))
            b = true;
    } else if (bold) {
        b = lookup(" Bold");
    } else if (italic) {
        i = lookup(" Italic");
    } else {
        // The plain lookup sets no flag even when " Regular" is found.
        lookup(" Regular");
    }
    // The family map gives whichever file of that family was scanned last, with neither flag set.
    if (found.empty()) {
        auto it = m_nameToPath.find(name);
        if (it != m_nameToPath.end())
            found = it->second;
    }
    // Either flag pointer may be null.
    if (boldFound)
        *boldFound = b;
    if (italicFound)
        *italicFound = i;
    return found;
}
