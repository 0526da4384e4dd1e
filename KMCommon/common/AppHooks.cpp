/*
 * Keeps the replaceable answers that the library asks the application for, as one immutable
 * LibHooks behind a mutex-guarded shared pointer. RegisterLibHooks swaps in a whole new set, and
 * each reader takes a snapshot, then calls the hook or falls back to a folder named by XDG
 * variables or HOME. Separately, it keeps localized string tables whose returned pointers stay
 * valid, because stored texts are never freed.
 */
#include "KMCommon/common/AppHooks.h"

#include <cstdlib>
#include <deque>
#include <memory>
#include <mutex>

namespace {

constexpr const char* kAppFolderName = "/vexorin";

// The registered answers; readers take a snapshot so a call never runs under
// the lock.
std::mutex g_hooksMutex;
// Starts as an empty set, so a snapshot is never null even before any registration.
std::shared_ptr<const LibHooks> g_hooks = std::make_shared<LibHooks>();

std::shared_ptr<const LibHooks> Hooks() { return LibHooksSnapshot(); }

// $VAR when it is an absolute path, else HOME + fallback; empty when neither.
std::string XdgFolder(const char* var, const char* homeRelative)
{
    const char* v = std::getenv(var);
    if (v && *v == '/')
        return v;
    const char* home = std::getenv("HOME");
    if (home && *home)
        return std::string(home) + homeRelative;
    return std::string();
}

std::string Under(const std::string& base, const char* rest)
{
    // An empty base stays empty, so a missing HOME does not turn into a path at the file-system
    // root.
    return base.empty() ? std::string() : base + rest;
}

// Localized texts. Values are never freed so the pointers handed out stay
// valid; a re-registered key adds a new value.
struct StringTables {
    std::mutex mutex;
    std::deque<std::string> values;
    std::map<std::string, std::map<std::string, const char*>> tables;
};

StringTables& Tables()
{
    static StringTables t;
    return t;
}

}  // namespace

std::shared_ptr<const LibHooks> LibHooksSnapshot()
{
    std::lock_guard<std::mutex> lock(g_hooksMutex);
    return g_hooks;
}

void RegisterLibHooks(LibHooks hooks)
{
    // The new set is built outside the lock. Callers still holding the old snapshot keep it alive
    // until they drop it.
    auto fresh = std::make_shared<const LibHooks>(std::move(hooks));
    std::lock_guard<std::mutex> lock(g_hooksMutex);
    g_hooks = std::move(fresh);
}

std::string GetAppCachesFolder()
{
    return Under(XdgFolder("XDG_CACHE_HOME", "/.cache"), kAppFolderName);
}

std::string GetAppSupportFolder()
{
    return Under(XdgFolder("XDG_DATA_HOME", "/.local/share"), kAppFolderName);
}

std::string ForLib_GetTempPath()
{
    auto h = Hooks();
    if (h->getTempPath)
        return h->getTempPath();
    return Under(GetAppCachesFolder(), "/Library/");
}

std::string ForLib_GetLogPath()
{
    auto h = Hooks();
    if (h->getLogPath)
        return h->getLogPath();
    return Under(GetAppSupportFolder(), "/Logs/");
}

std::string GetUsrLocalAppDataPath()
{
    auto h = Hooks();
    if (h->getUsrLocalAppDataPath)
        return h->getUsrLocalAppDataPath();
    return XdgFolder("XDG_DATA_HOME", "/.local/share");
}

void RegisterStringTable(const std::string& table,
                         const std::vector<std::pair<std::string, std::string>>& entries)
{
    StringTables& t = Tables();
    std::lock_guard<std::mutex> lock(t.mutex);
    auto& map = t.tables[table];
    for (const auto& [key, text] : entries) {
        // A deque never moves its elements on push_back, so pointers handed out earlier stay
        // valid. A re-registered key leaves its old text stored and points the map at the new one.
        t.values.push_back(text);
        map[key] = t.values.back().c_str();
    }
}

const char* GetLocalString(const char* table, const char* key)
{
    // A null table gives back the key itself, and a null key gives "".
    if (!table || !key)
        return key ? key : "";
    StringTables& t = Tables();
    std::lock_guard<std::mutex> lock(t.mutex);
    auto tit = t.tables.find(table);
    if (tit == t.tables.end())
        return key;
    auto kit = tit->second.find(key);
    // When nothing matches, the caller's own key pointer comes back, so its lifetime is the
    // caller's.
    return kit == tit->second.end() ? key : kit->second;
}

const char* my_GetLocalString(const char* key)
{
    return GetLocalString("ControlsLocal", key);
}

const char* my_GetLocalString(const std::string& key)
{
    return my_GetLocalString(key.c_str());
}

void DoUpdateWnd()
{
    auto h = Hooks();
    if (h->updateWnd)
        h->updateWnd();
}

void GF_HideProfile(const std::string& path)
{
    auto h = Hooks();
    if (h->hideProfile)
        h->hideProfile(path);
}

std::string GetEmbedMetaInfo()
{
    auto h = Hooks();
    return h->getEmbedMetaInfo ? h->getEmbedMetaInfo() : std::string();
}
