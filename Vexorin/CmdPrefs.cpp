// vexorin prefs [get KEY | set KEY VALUE... | reset]: shows and changes the
// preferences the application keeps in the user's defaults.
#include <cctype>
#include <filesystem>
#include <ostream>
#include <string>
#include <system_error>
#include <vector>

#include "KMCommon/common/UTF8.h"
#include "Vexorin/CmdSupport.h"
#include "Vexorin/PreferenceData.h"

namespace vex::app {

namespace {

using vex::platform::UserDefaults;

// Takes an optional minus, then one to 18 digits. Eighteen digits stay below the int64 limit, so
// the conversion cannot overflow. "-", "+5" and "" are rejected before the range check.
bool IsInteger(const std::string& s, int64_t low, int64_t high, int64_t& out)
{
    if (s.empty())
        return false;
    size_t i = s[0] == '-' ? 1 : 0;
    if (i >= s.size() || s.size() - i > 18)
        return false;
    for (size_t j = i; j < s.size(); ++j) {
        if (s[j] < '0' || s[j] > '9')
            return false;
    }
    out = PreferenceIntegerValue(s);
    return out >= low && out <= high;
}

bool IsColour(const std::string& s)
{
    // Exactly "#" plus six hex digits, in either case: "#ff6600" passes, "ff6600" fails.
    if (s.size() != 7 || s[0] != '#')
        return false;
    for (size_t i = 1; i < s.size(); ++i) {
        if (!std::isxdigit(static_cast<unsigned char>(s[i])))
            return false;
    }
    return true;
}

std::string AbsolutePath(const std::string& path)
{
    std::error_code ec;
    // On error the input path is returned unchanged. Otherwise trailing slashes are stripped, so
    // "dir/./x/" becomes the current directory joined with "dir/x", while "/" stays "/".
    std::string abs = std::filesystem::absolute(path, ec).lexically_normal().string();
    if (ec)
        return path;
    while (abs.size() > 1 && abs.back() == '/')
        abs.pop_back();
    return abs;
}

// The value the words give for the key, or nothing with `error` set.
std::optional<PreferenceValue> ParseValue(const PreferenceKeyInfo& info,
                                          const std::vector<std::string>& words, std::string& error)
{
    // The store is JSON text: bytes that are not UTF-8 would not come back as given.
    for (const std::string& w : words)
        if (ValidUtf8(w) != w) {
            error = "the value is not valid UTF-8";
            return std::nullopt;
        }
    // A path list accepts any number of words, zero included, which stores an empty list; each
    // entry is made absolute.
    if (info.kind == PreferenceKind::kPathList) {
        std::vector<std::string> list;
        for (const std::string& w : words) {
            if (w.empty()) {
                error = "empty path in the list";
                return std::nullopt;
            }
            list.push_back(AbsolutePath(w));
        }
        return list;
    }
    // Every other kind takes exactly one word.
    if (words.size() != 1) {
        error = std::string(info.key) + " takes one value";
        return std::nullopt;
    }
    const std::string& w = words[0];
    int64_t n = 0;
    switch (info.kind) {
    case PreferenceKind::kSwitch:
        if (w == "true" || w == "false")
            return w;
        error = "expected true or false";
        break;
    case PreferenceKind::kColour:
        if (IsColour(w))
            return w;
        error = "expected a colour #RRGGBB";
        break;
    case PreferenceKind::kDigit:
        // Must be a single character, so a maxValue above 9 still allows only 0 to 9.
        if (w.size() == 1 && IsInteger(w, 0, info.maxValue, n))
            return w;
        error = "expected a digit from 0 to " + std::to_string(info.maxValue);
        break;
    case PreferenceKind::kNumber:
        // Unlike the other kinds, a number is stored as an integer rather than as text.
        if (IsInteger(w, 0, info.maxValue, n))
            return n;
        error = "expected a number from 0 to " + std::to_string(info.maxValue);
        break;
    case PreferenceKind::kInteger:
        if (IsInteger(w, INT32_MIN, INT32_MAX, n))
            return std::to_string(n);
        error = "expected an integer";
        break;
    case PreferenceKind::kPath:
        // An empty path is stored empty rather than made absolute.
        return w.empty() ? w : AbsolutePath(w);
    case PreferenceKind::kPathList:
        break;
    }
    return std::nullopt;
}

void PrintValueLines(std::ostream& out, const PreferenceValue& value)
{
    // A list prints one item per line, and a date prints its seconds.
    if (const auto* s = std::get_if<std::string>(&value))
        out << *s << '\n';
    else if (const auto* n = std::get_if<int64_t>(&value))
        out << *n << '\n';
    else if (const auto* list = std::get_if<std::vector<std::string>>(&value))
        for (const std::string& item : *list)
            out << item << '\n';
    else if (const auto* date = std::get_if<vex::platform::DefaultsDate>(&value))
        out << date->seconds << '\n';
}

int Save(CommandContext& ctx, PreferenceData& prefs, UserDefaults* defaults)
{
    // The command says why in its own line.
    prefs.SetConsole([](const std::string&) {});
    if (prefs.SaveUserPreference())
        return kExitOk;
    // A null defaults pointer means there was no standard path, so the reason is given here
    // instead of asked of the store.
    ctx.err << "vexorin prefs: cannot save the preferences: "
            << (defaults ? defaults->LastError() : std::string("no home folder to keep them in"))
            << '\n';
    return kExitFailed;
}

}  // namespace

int RunPrefs(CommandContext& ctx)
{
    const CommandInfo& self = CommandNamed("prefs");
    const std::vector<std::string>& words = ctx.args.positional;
    const std::string action = words.empty() ? std::string() : words[0];
    // The accepted forms are: no words, "get KEY", "set KEY" with any values, and "reset" alone.
    if (!(action.empty() || (action == "get" && words.size() == 2) ||
          (action == "set" && words.size() >= 2) || (action == "reset" && words.size() == 1)))
        return FailUsage(ctx, self, "unknown form of the command");
    const PreferenceKeyInfo* info = nullptr;
    // For get and set, the key is checked before any preference file is opened.
    if (words.size() >= 2) {
        info = PreferenceData::FindKey(words[1]);
        if (!info)
            return FailUsage(ctx, self, "unknown key " + words[1]);
    }
    std::optional<PreferenceValue> value;
    if (action == "set") {
        std::string error;
        // The value is checked before the store is opened, so a bad value never touches the file.
        value = ParseValue(*info, {words.begin() + 2, words.end()}, error);
        if (!value)
            return FailUsage(ctx, self, words[1] + ": " + error);
    }

    // An empty standard path leaves no store, and PreferenceData then works with a null pointer.
    const std::string path = UserDefaults::StandardPath();
    std::optional<UserDefaults> store;
    if (!path.empty())
        store.emplace(path);
    UserDefaults* defaults = store ? &*store : nullptr;
    // A store that cannot be read only warns; the command goes on with the default values.
    if (defaults && defaults->FileIsBroken())
        ctx.err << "vexorin prefs: warning: " << path
                << " cannot be read as preferences; using the defaults\n";
    PreferenceData prefs(defaults);

    if (action.empty()) {
        for (const PreferenceKeyInfo& key : PreferenceData::KeyTable()) {
            std::optional<PreferenceValue> v = prefs.GetPreferenceItem(key.key, kPrefTypeValue);
            // Each key is printed as key, tab, JSON value, with "null" where the key has no value.
            ctx.out << key.key << '\t' << (v ? vex::platform::DefaultsValueToJson(*v) : "null")
                    << '\n';
        }
        return kExitOk;
    }
    if (action == "get") {
        // A key with no value prints nothing and still succeeds.
        if (std::optional<PreferenceValue> v = prefs.GetPreferenceItem(info->key, kPrefTypeValue))
            PrintValueLines(ctx.out, *v);
        return kExitOk;
    }
    if (action == "set") {
        prefs.SetPreferenceItem(value, info->key);
        return Save(ctx, prefs, defaults);
    }
    // Reset rebuilds the preferences with CreateUserPreference and then saves them like set does.
    prefs.CreateUserPreference();
    return Save(ctx, prefs, defaults);
}

}  // namespace vex::app
