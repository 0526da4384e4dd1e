/*
 * Keeps the application's preferences as one dictionary built from a fixed table of keys, kinds
 * and default texts, and moves that dictionary to and from the user defaults under a single name.
 * Construction loads the stored dictionary, keeping a stored value only when it has its kind's
 * form and dropping keys not in the table. When nothing is stored, it builds a dictionary of
 * defaults instead. Every read and write of the dictionary or the console takes the one mutex, and
 * saves go through SaveLocked, which expects that mutex to be held already. Integer-like values
 * are read through PreferenceIntegerValue, which accepts either a decimal text or a stored number.
 */
#include "Vexorin/PreferenceData.h"

#include <cctype>
#include <iostream>
#include <limits>

#include "Platform/Base/UserFolders.h"

namespace {

using vex::platform::UserDefaults;
using K = PreferenceKind;

// The single user-defaults key under which the whole dictionary is stored and read back.
constexpr const char* kUserPreferences = "User Preferences";
constexpr const char* kFlexExportPathArray = "FlexExportPathArray";
constexpr const char* kExportPathArray = "ExportPathArray";
constexpr const char* kSnapPath = "SnapPath";
// SavePathForType inserts a new folder at the front, then cuts the list to this many entries, so
// the oldest ones fall off.
constexpr size_t kExportPathsKept = 3;

// The key names are shared with the windows and exports, misspellings and all.
constexpr PreferenceKeyInfo kKeys[] = {
    {"BrwFileNoParse", K::kSwitch, "false", 0},
    {"BackColor", K::kColour, "#000000", 0},
    {"PromptWhenSaving", K::kSwitch, "true", 0},
    {"MaxSavedRecentFiles", K::kInteger, "16", 0},
    {"OpenLastType", K::kDigit, "0", 2},
    {"CustomFolderForOpen", K::kPath, "", 0},
    {"RecentFilesArray", K::kPathList, "", 0},
    {"Ident", K::kInteger, "4", 0},
    {"GenComment", K::kSwitch, "false", 0},
    {"Braces", K::kDigit, "1", 1},
    {"SnapToFile", K::kDigit, "0", 1},
    {"UseSWFasSubDir", K::kSwitch, "true", 0},
    {"ExportFramesOfSprite", K::kSwitch, "false", 0},
    {"UseFlexasSubDir", K::kSwitch, "false", 0},
    {"CreateForlderForSymbol", K::kSwitch, "true", 0},
    {"ConvertSTToShape", K::kSwitch, "false", 0},
    {"ExportAllToFla", K::kSwitch, "false", 0},
    {"GenGuideLine", K::kSwitch, "true", 0},
    {"WhetherOpenInFlash", K::kSwitch, "false", 0},
    {"WriteUserInformation", K::kSwitch, "false", 0},
    {"Motion", K::kInteger, "2", 0},
    {"EportResPath", K::kPath, "", 0},
    {"EportFlexComboxPath", K::kPath, "", 0},
    {"MultiExportOutput", K::kPath, "", 0},
    {"HowToSelFlaVersion", K::kNumber, "0", 2},
    {kSnapPath, K::kPath, "", 0},
    {"pathForAppLaunch", K::kPath, "", 0},
    {kExportPathArray, K::kPathList, "", 0},
    {kFlexExportPathArray, K::kPathList, "", 0},
};
// The header's comments and the tests also count 29 keys, so adding or removing a key must change
// them too.
static_assert(std::size(kKeys) == 29);

// Whether a stored value has a form the key's readers can take; others are
// replaced by the default rather than handed to code that expects the form.
bool FitsKind(const PreferenceValue& v, PreferenceKind kind)
{
    // A path list must be a vector; integer and number kinds take text or an int64_t because
    // windows store numbers; every other kind must be text, so a date fits no kind.
    switch (kind) {
    case K::kPathList:
        return std::holds_alternative<std::vector<std::string>>(v);
    case K::kInteger:
    case K::kNumber:
        return std::holds_alternative<std::string>(v) || std::holds_alternative<int64_t>(v);
    default:
        return std::holds_alternative<std::string>(v);
    }
}

char FoldAscii(char c)
{
    // Only ASCII capitals are folded, so bytes of other encodings compare exactly.
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualIgnoringCase(const std::string& a, const std::string& b)
{
    // Folding never changes the byte count, so unequal lengths can be rejected first; "/Out/New"
    // and "/OUT/NEW" compare equal.
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (FoldAscii(a[i]) != FoldAscii(b[i]))
            return false;
    }
    return true;
}

}  // namespace

// Digits are read only up to the first non-digit, so "  -3px" gives -3, while "abc" or "-" give 0.
int64_t PreferenceIntegerValue(const PreferenceValue& value)
{
    if (const int64_t* n = std::get_if<int64_t>(&value))
        return *n;
    const std::string* s = std::get_if<std::string>(&value);
    if (!s)
        return 0;
    size_t i = 0;
    while (i < s->size() && std::isspace(static_cast<unsigned char>((*s)[i])))
        ++i;
    bool negative = false;
    if (i < s->size() && ((*s)[i] == '-' || (*s)[i] == '+'))
        negative = (*s)[i++] == '-';
    // Accumulate negatively so the most negative value fits; saturate.
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    int64_t n = 0;
    for (; i < s->size() && (*s)[i] >= '0' && (*s)[i] <= '9'; ++i) {
        const int digit = (*s)[i] - '0';
        // The integer bound is the smallest n for which n * 10 - digit stays at or above kMin,
        // since division truncates toward zero; a twenty-digit text falls below it and saturates
        // at kMin.
        if (n < (kMin + digit) / 10) {
            n = kMin;
            break;
        }
        n = n * 10 - digit;
    }
    if (negative)
        return n;
    // kMin cannot be negated, so a positive overflow answers the int64 maximum;
    // "-9223372036854775808" reaches kMin exactly and is returned through the negative branch.
    return n == kMin ? std::numeric_limits<int64_t>::max() : -n;
}

PreferenceData& PreferenceData::sharedPreferenceData()
{
    // Never destroyed: worker threads may still read it while the process ends.
    static PreferenceData* shared = new PreferenceData(UserDefaults::StandardUserDefaults());
    return *shared;
}

PreferenceData::PreferenceData(UserDefaults* defaults)
    : m_UserDefaults(defaults),
      m_console([](const std::string& line) { std::cerr << line << '\n'; })
{
    // With no stored dictionary, or no user defaults at all, defaults are built, so the dictionary
    // holds every table key after construction.
    if (!LoadUserPreference())
        CreateUserPreference();
}

std::span<const PreferenceKeyInfo> PreferenceData::KeyTable()
{
    return kKeys;
}

// A linear search over the table that compares case exactly; an unknown key answers null.
const PreferenceKeyInfo* PreferenceData::FindKey(const std::string& key)
{
    for (const PreferenceKeyInfo& info : kKeys) {
        if (key == info.key)
            return &info;
    }
    return nullptr;
}

PreferenceValue PreferenceData::DefaultValue(const PreferenceKeyInfo& info)
{
    const std::string key = info.key;
    // The two export lists and the snapshot path get folders from the platform, not their table
    // text; a kNumber default is parsed, so "HowToSelFlaVersion" starts as the number 0.
    if (key == kExportPathArray || key == kFlexExportPathArray)
        return vex::platform::PlacePaths();
    if (key == kSnapPath)
        return vex::platform::UserFolderPath(vex::platform::UserFolder::kDesktop);
    switch (info.kind) {
    case K::kPathList:
        return std::vector<std::string>();
    case K::kNumber:
        return PreferenceIntegerValue(std::string(info.defaultText));
    default:
        return std::string(info.defaultText);
    }
}

bool PreferenceData::LoadUserPreference()
{
    if (!m_UserDefaults)
        return false;
    // The stored dictionary is read outside the lock; only the final swap into m_PreferenceItemDic
    // is guarded.
    std::optional<PreferenceDictionary> stored = m_UserDefaults->DictionaryForKey(kUserPreferences);
    if (!stored)
        return false;
    PreferenceDictionary dict;
    for (const PreferenceKeyInfo& info : kKeys) {
        auto it = stored->find(info.key);
        // A missing or malformed "FlexExportPathArray" gets an empty list here, not the place
        // folders that a new dictionary gets.
        if (it != stored->end() && FitsKind(it->second, info.kind))
            dict[info.key] = it->second;
        else if (std::string(info.key) == kFlexExportPathArray)
            dict[info.key] = std::vector<std::string>();
        else
            dict[info.key] = DefaultValue(info);
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_PreferenceItemDic = std::move(dict);
    return true;
}

bool PreferenceData::CreateUserPreference()
{
    PreferenceDictionary dict;
    for (const PreferenceKeyInfo& info : kKeys)
        dict[info.key] = DefaultValue(info);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_PreferenceItemDic = std::move(dict);
    if (m_UserDefaults)
        m_UserDefaults->SetDictionary(kUserPreferences, m_PreferenceItemDic);
    return true;
}

bool PreferenceData::SaveUserPreference()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // SaveLocked runs under the lock so the dictionary cannot change between removing the stored
    // entry and setting it again.
    return SaveLocked();
}

bool PreferenceData::SaveLocked()
{
    bool ok = false;
    if (m_UserDefaults) {
        m_UserDefaults->RemoveObjectForKey(kUserPreferences);
        m_UserDefaults->SetDictionary(kUserPreferences, m_PreferenceItemDic);
        // Synchronize decides the answer; with no user defaults ok stays false and the error line
        // is still written.
        ok = m_UserDefaults->Synchronize();
    }
    if (!ok)
        m_console("Save User Preference data error!");
    return ok;
}

void PreferenceData::SetPreferenceItem(const std::optional<PreferenceValue>& value,
                                       const std::string& key)
{
    // Any other key is accepted, even one outside the table, and the value's form is not checked
    // against the key's kind.
    if (!value || key.empty())
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_PreferenceItemDic[key] = *value;
}

void PreferenceData::SetPreferenceItemAndSave(const std::optional<PreferenceValue>& value,
                                              const std::string& key)
{
    SetPreferenceItem(value, key);
    // The set and the save take the lock separately, so another thread's change can land in
    // between and be saved too.
    SaveUserPreference();
}

std::optional<PreferenceValue> PreferenceData::GetPreferenceItem(const std::string& key,
                                                                 int type) const
{
    // The type only gates the call: each accepted type answers whatever form is stored, so type 2
    // on "Ident" gives its text.
    if (type != kPrefTypeValue && type != kPrefTypeList && type != kPrefTypeDate)
        return std::nullopt;
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_PreferenceItemDic.find(key);
    if (it == m_PreferenceItemDic.end())
        return std::nullopt;
    return it->second;
}

int64_t PreferenceData::GetPreferenceInteger(const std::string& key) const
{
    std::optional<PreferenceValue> v = GetPreferenceItem(key, kPrefTypeValue);
    return v ? PreferenceIntegerValue(*v) : 0;
}

bool PreferenceData::SavePathForType(const std::string& path, const std::string& key)
{
    // The read, insert, trim and save all run under one lock, so concurrent calls cannot drop each
    // other's folders.
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<std::string> list;
    auto it = m_PreferenceItemDic.find(key);
    if (it != m_PreferenceItemDic.end()) {
        // A value that is not a list, such as the text under "BackColor", counts as an empty list
        // and is then replaced.
        if (const auto* stored = std::get_if<std::vector<std::string>>(&it->second))
            list = *stored;
    }
    for (const std::string& entry : list) {
        if (EqualIgnoringCase(entry, path))
            return false;
    }
    // For example, with four place folders stored, "/out/new" makes five entries, which are cut to
    // "/out/new" followed by the first two place folders.
    list.insert(list.begin(), path);
    if (list.size() > kExportPathsKept)
        list.resize(kExportPathsKept);
    m_PreferenceItemDic[key] = std::move(list);
    // The save's result is ignored: the answer is true whenever the folder was new, even if
    // writing failed.
    SaveLocked();
    return true;
}

void PreferenceData::SetConsole(std::function<void(const std::string&)> console)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_console = std::move(console);
}

bool GF_savePathForType(const std::string& path, const std::string& key)
{
    return PreferenceData::sharedPreferenceData().SavePathForType(path, key);
}
