// Services the libraries ask of the deliverable that hosts them: its folders,
// localized texts, installed fonts, and calls the application may absorb.
// Each deliverable registers its own answers at start-up (RegisterLibHooks);
// unset answers use the Linux defaults below.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

struct LibHooks {
    std::function<std::string()> getTempPath;             // ForLib_GetTempPath
    std::function<std::string()> getLogPath;              // ForLib_GetLogPath
    std::function<std::string()> getUsrLocalAppDataPath;  // GetUsrLocalAppDataPath
    std::function<void()> updateWnd;                      // DoUpdateWnd
    std::function<void(const std::string&)> hideProfile;  // GF_HideProfile
    std::function<std::string()> getEmbedMetaInfo;        // GetEmbedMetaInfo
    // GF_GetFontPathByScriptName: answers instead of the installed-font scan
    // (tests pin one font file this way); the flags arrive cleared.
    std::function<std::string(const char* name, bool bold, bool italic, bool* boldFound, bool* italicFound)>
        fontPathByName;
};

// Replaces the registered answers; members left empty fall back to the
// defaults. Meant for start-up, but safe beside running calls.
void RegisterLibHooks(LibHooks hooks);
// The registered answers as they stand; a call through them runs under no lock.
std::shared_ptr<const LibHooks> LibHooksSnapshot();

// The application's folders (XDG): Caches is $XDG_CACHE_HOME (~/.cache) and
// Application Support is $XDG_DATA_HOME (~/.local/share), each + "/vexorin".
// Empty when neither the variable nor HOME is set. No trailing '/'.
std::string GetAppCachesFolder();
std::string GetAppSupportFolder();

// Temporary folder: Caches + "/Library/" by default.
std::string ForLib_GetTempPath();
// Log folder: Application Support + "/Logs/" by default.
std::string ForLib_GetLogPath();
// The user's Application Support folder ($XDG_DATA_HOME or ~/.local/share);
// Linux has no volume name to put before it.
std::string GetUsrLocalAppDataPath();

// Localized texts, tables "AlertLocal", "ControlsLocal", "MainInterfaceLocal"
// and "URLLocal". Registered texts live until the process ends.
void RegisterStringTable(const std::string& table,
                         const std::vector<std::pair<std::string, std::string>>& entries);
// The text of `key` in `table`; `key` itself when there is none. The pointer
// stays valid for the process (or as long as `key` when that is returned).
const char* GetLocalString(const char* table, const char* key);
// The text of `key` in "ControlsLocal".
const char* my_GetLocalString(const char* key);
const char* my_GetLocalString(const std::string& key);

// Scans the installed fonts once per process (also from several threads);
// the map argument is ignored.
void GF_GetAllFontName(std::map<std::string, std::string>& ignored);
void GF_GetAllFontName();
// Path of the installed font file that best serves `name`; the flags say which
// of the requested styles that file already carries. Falls back to DejaVu Sans.
std::string GF_GetFontPathByScriptName(const char* name, bool bold, bool italic,
                                       bool* boldFound, bool* italicFound);
// Path of the fallback font.
std::string GF_GetFallbackFontPath();

void DoUpdateWnd();
void GF_HideProfile(const std::string& path);
std::string GetEmbedMetaInfo();
