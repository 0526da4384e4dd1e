// The user's defaults: one JSON object in $XDG_CONFIG_HOME/vexorin/defaults.json
// (~/.config without the variable), read at first use and written whole by
// Synchronize. Members this program does not know are kept. Values are text,
// integers, lists of text, dates ({"date": seconds since 1970, UTC}) and
// dictionaries of those. Safe to use from several threads.
//
// The argument domain holds "-NAME VALUE" pairs of the process arguments
// (e.g. "-fla PATH" under "fla"); it is never stored.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace Json {
class Value;
}

namespace vex::platform {

struct DefaultsDate {
    int64_t seconds = 0;  // since 1970-01-01 00:00 UTC
    bool operator==(const DefaultsDate&) const = default;
};

using DefaultsValue = std::variant<std::string, int64_t, std::vector<std::string>, DefaultsDate>;
using DefaultsDictionary = std::map<std::string, DefaultsValue>;

// The value as one line of JSON (UTF-8 written as it is).
std::string DefaultsValueToJson(const DefaultsValue& value);

class UserDefaults {
public:
    // Defaults kept in the file at `path`.
    explicit UserDefaults(std::string path);
    ~UserDefaults();
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    // The user's defaults (ConfigHome() + "/vexorin/defaults.json"); null when
    // there is no home to keep them in. Created on first use.
    static UserDefaults* StandardUserDefaults();
    // The file the standard defaults use; empty without a home.
    static std::string StandardPath();

    // The process arguments, for the argument domain (without the program name).
    static void SetArguments(const std::vector<std::string>& args);
    // The argument domain's value of `key`.
    static std::optional<std::string> ArgumentForKey(const std::string& key);

    const std::string& Path() const { return m_path; }

    // Nothing when the key is missing or its value is of no known kind.
    std::optional<DefaultsValue> ObjectForKey(const std::string& key);
    // Members of the dictionary under `key` of known kinds; nothing when the
    // key is missing or not a dictionary.
    std::optional<DefaultsDictionary> DictionaryForKey(const std::string& key);
    void SetObject(const std::string& key, const DefaultsValue& value);
    void SetDictionary(const std::string& key, const DefaultsDictionary& dictionary);
    void RemoveObjectForKey(const std::string& key);

    // Writes the whole object to a temporary file (mode 0600) in the folder
    // (created with mode 0700) and renames it into place. A file that did not
    // parse is first renamed to "<file>.broken". False on failure, with the
    // reason in LastError(); the old file is then left as it was.
    bool Synchronize();
    std::string LastError() const;

    // True when the file was there but did not parse (its values are then
    // ignored until a write moves it aside).
    bool FileIsBroken();

private:
    void LoadLocked();

    const std::string m_path;
    mutable std::mutex m_mutex;
    bool m_loaded = false;
    bool m_broken = false;
    std::unique_ptr<Json::Value> m_root;
    std::string m_lastError;
};

}  // namespace vex::platform
