// The application's one preference store: a dictionary of 29 keys kept in
// memory and stored whole in the user defaults under "User Preferences".
//
// Worker threads read and set keys while the main thread does, so one mutex
// guards the dictionary and GetPreferenceItem answers a copy. A caller that
// changes a list (recent files, export folders) sets it back with
// SetPreferenceItem; the change reaches the file at the next save. Two running
// programs each save their whole dictionary: the last save wins.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "Platform/Base/UserDefaults.h"

using PreferenceValue = vex::platform::DefaultsValue;
using PreferenceDictionary = vex::platform::DefaultsDictionary;

// What form a key's values take; the command line checks values by it.
enum class PreferenceKind {
    kSwitch,   // "true" / "false"
    kColour,   // "#RRGGBB"
    kDigit,    // one of the digits "0" .. maxValue
    kInteger,  // decimal text (windows may store a number)
    kNumber,   // an integer number 0 .. maxValue
    kPath,     // a full path, or empty text
    kPathList, // a list of full paths
};

struct PreferenceKeyInfo {
    const char* key;
    PreferenceKind kind;
    const char* defaultText;  // text kinds; the number's default for kNumber
    int maxValue;             // kDigit and kNumber
};

// Values of the requested type in GetPreferenceItem.
enum PreferenceType : int {
    kPrefTypeValue = 0,  // text and numbers
    kPrefTypeList = 1,
    kPrefTypeDate = 2,
};

class PreferenceData {
public:
    // The shared store on the standard user defaults, created on first use.
    static PreferenceData& sharedPreferenceData();

    // A store over `defaults` (not owned; null: nothing can be stored). Loads
    // the stored dictionary, or creates one with every default.
    explicit PreferenceData(vex::platform::UserDefaults* defaults);
    PreferenceData(const PreferenceData&) = delete;
    PreferenceData& operator=(const PreferenceData&) = delete;

    // The 29 keys in table order.
    static std::span<const PreferenceKeyInfo> KeyTable();
    static const PreferenceKeyInfo* FindKey(const std::string& key);
    // A key's default on a new dictionary (the place folders for the two
    // export folder lists).
    static PreferenceValue DefaultValue(const PreferenceKeyInfo& info);

    // Fills the dictionary from the user defaults' "User Preferences": stored
    // values for the table's keys, defaults for the missing ones (an empty
    // list for "FlexExportPathArray"); other stored keys are dropped. False,
    // leaving the dictionary alone, when nothing is stored.
    bool LoadUserPreference();
    // Every key to its default, handed to the user defaults (not written).
    bool CreateUserPreference();
    // Writes the dictionary to the user defaults and the file. On failure
    // writes "Save User Preference data error!" to the console and answers
    // false; the in-memory values stay.
    bool SaveUserPreference();

    // Puts the value under the key (not saved); an empty key is ignored.
    void SetPreferenceItem(const std::optional<PreferenceValue>& value, const std::string& key);
    void SetPreferenceItemAndSave(const std::optional<PreferenceValue>& value, const std::string& key);
    // A copy of the key's value for type 0, 1 or 2; nothing for another type
    // or a missing key.
    std::optional<PreferenceValue> GetPreferenceItem(const std::string& key, int type) const;
    // The key's integer value in either form (see PreferenceIntegerValue); 0
    // when missing.
    int64_t GetPreferenceInteger(const std::string& key) const;

    // Remembers an export folder at the front of the list under `key` unless
    // it is listed already (letters compared without case), keeps three, and
    // saves. False when it was listed.
    bool SavePathForType(const std::string& path, const std::string& key);

    // The console line of a failed save goes here (default: standard error).
    void SetConsole(std::function<void(const std::string&)> console);

private:
    bool SaveLocked();

    vex::platform::UserDefaults* const m_UserDefaults;
    mutable std::mutex m_mutex;
    PreferenceDictionary m_PreferenceItemDic;
    std::function<void(const std::string&)> m_console;
};

// The integer value of a text (its leading decimal number, after blanks and
// an optional sign; else 0) or of a number; 0 for lists and dates.
int64_t PreferenceIntegerValue(const PreferenceValue& value);

// SavePathForType on the shared store.
bool GF_savePathForType(const std::string& path, const std::string& key);
