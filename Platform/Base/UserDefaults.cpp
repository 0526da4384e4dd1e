/*
 * Stores settings as one JSON object file, read on the first access under the object's mutex and
 * written back only by Synchronize. Values cross between JSON and DefaultsValue through FromJson
 * and ToJson, which cover text, 64-bit integers, lists of text and dates kept as {"date":
 * seconds}. A file that cannot be read or parsed leaves the settings empty, and the next
 * Synchronize moves it to PATH.broken before writing the new file. Command-line "-key value" pairs
 * form a separate process-wide domain read through ArgumentForKey.
 */
#include "Platform/Base/UserDefaults.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <sstream>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <json/json.h>

#include "KMCommon/MacCommon/FileUtil.h"
#include "Platform/Base/UserFolders.h"

namespace vex::platform {

namespace {

// Settings files are small; a bigger one is not read into memory.
constexpr size_t kMaxFileBytes = 16u << 20;
constexpr const char* kDateMember = "date";

// Answers nothing for what it cannot represent: booleans, reals, null, integers beyond int64,
// lists with any non-text item and objects other than a lone integer "date". Example: {"date":
// 86400} becomes DefaultsDate{86400}, but {"date": 86400, "x": 1} is rejected.
std::optional<DefaultsValue> FromJson(const Json::Value& v)
{
    switch (v.type()) {
    case Json::stringValue:
        return DefaultsValue(v.asString());
    case Json::intValue:
    case Json::uintValue:
        if (v.isInt64())
            return std::make_optional<DefaultsValue>(static_cast<int64_t>(v.asInt64()));
        return std::nullopt;
    case Json::arrayValue: {
        std::vector<std::string> list;
        for (const Json::Value& item : v) {
            if (!item.isString())
                return std::nullopt;
            list.push_back(item.asString());
        }
        return DefaultsValue(std::move(list));
    }
    case Json::objectValue: {
        // On a const object a missing member reads as null, which fails the type test below.
        const Json::Value& date = v[kDateMember];
        if (v.size() == 1 && (date.type() == Json::intValue || date.type() == Json::uintValue) &&
            date.isInt64())
            return std::make_optional<DefaultsValue>(DefaultsDate{date.asInt64()});
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

Json::Value ToJson(const DefaultsValue& value)
{
    struct Convert {
        Json::Value operator()(const std::string& s) const { return Json::Value(s); }
        Json::Value operator()(int64_t n) const { return Json::Value(static_cast<Json::Int64>(n)); }
        Json::Value operator()(const std::vector<std::string>& list) const
        {
            Json::Value a(Json::arrayValue);
            for (const std::string& s : list)
                a.append(Json::Value(s));
            return a;
        }
        Json::Value operator()(const DefaultsDate& d) const
        {
            Json::Value o(Json::objectValue);
            o[kDateMember] = Json::Value(static_cast<Json::Int64>(d.seconds));
            return o;
        }
    };
    // Each alternative maps to the form FromJson reads back.
    return std::visit(Convert{}, value);
}

std::string WriteJson(const Json::Value& v, const char* indentation)
{
    Json::StreamWriterBuilder builder;
    // An empty indentation writes everything on one line.
    builder["indentation"] = indentation;
    builder["emitUTF8"] = true;  // paths come back byte for byte
    return Json::writeString(builder, v);
}

// Reads at most kMaxFileBytes; nothing when the file is missing (errno
// ENOENT) or cannot be read whole.
std::optional<std::string> ReadSmallFile(const std::string& path)
{
    // Only a regular file: a FIFO would keep the read waiting forever.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    // errno is left as open set it, so a missing file reports ENOENT to LoadLocked.
    if (fd < 0)
        return std::nullopt;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        // EINVAL rather than ENOENT, so the caller treats a non-regular file as broken, not as a
        // first run.
        errno = EINVAL;
        return std::nullopt;
    }
    // From here the FILE owns the descriptor, and fclose closes it.
    FILE* f = ::fdopen(fd, "rb");
    if (!f) {
        ::close(fd);
        return std::nullopt;
    }
    std::string text;
    char buf[65536];
    size_t n;
    bool ok = true;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
        // Stops before growing past the limit; a larger file fails with EIO.
        if (text.size() + n > kMaxFileBytes) {
            ok = false;
            break;
        }
        text.append(buf, n);
    }
    ok = ok && !std::ferror(f);
    std::fclose(f);
    if (!ok) {
        errno = EIO;
        return std::nullopt;
    }
    return text;
}

std::mutex g_argumentsMutex;
// Replaced whole by SetArguments and read by ArgumentForKey, both under g_argumentsMutex.
std::map<std::string, std::string> g_arguments;

}  // namespace

std::string DefaultsValueToJson(const DefaultsValue& value)
{
    return WriteJson(ToJson(value), "");
}

// m_root starts as an empty object and stays an object, since a load only replaces it with a
// parsed object; the file is not read here.
UserDefaults::UserDefaults(std::string path)
    : m_path(std::move(path)), m_root(std::make_unique<Json::Value>(Json::objectValue))
{
}

UserDefaults::~UserDefaults() = default;

std::string UserDefaults::StandardPath()
{
    const std::string config = ConfigHome();
    // Empty when there is no config home, which StandardUserDefaults turns into null.
    return config.empty() ? config : config + "/vexorin/defaults.json";
}

UserDefaults* UserDefaults::StandardUserDefaults()
{
    // Built once on the first call and never deleted; null when no path can be formed.
    static UserDefaults* standard = [] {
        const std::string path = StandardPath();
        return path.empty() ? nullptr : new UserDefaults(path);
    }();
    return standard;
}

void UserDefaults::SetArguments(const std::vector<std::string>& args)
{
    std::map<std::string, std::string> domain;
    // Takes "-key value" pairs and skips other words. Example: prog -Foo 1 --x -Bar 2 -Baz gives
    // Foo=1 and Bar=2; "--x" is skipped and the final -Baz has no value. A value that starts with
    // '-' is still taken as a value.
    for (size_t i = 0; i + 1 < args.size(); ++i) {
        const std::string& w = args[i];
        if (w.size() < 2 || w[0] != '-' || w[1] == '-')
            continue;
        domain[w.substr(1)] = args[i + 1];
        ++i;
    }
    std::lock_guard<std::mutex> lock(g_argumentsMutex);
    // Replaces any earlier domain entirely.
    g_arguments = std::move(domain);
}

std::optional<std::string> UserDefaults::ArgumentForKey(const std::string& key)
{
    std::lock_guard<std::mutex> lock(g_argumentsMutex);
    auto it = g_arguments.find(key);
    if (it == g_arguments.end())
        return std::nullopt;
    return it->second;
}

void UserDefaults::LoadLocked()
{
    if (m_loaded)
        return;
    // Set before reading, so a failed load is never retried; later calls then work on the empty
    // root.
    m_loaded = true;
    // Cleared so the test below sees only what the read set.
    errno = 0;
    std::optional<std::string> text = ReadSmallFile(m_path);
    if (!text) {
        // A missing file is a first run; one we cannot read is kept aside
        // like one that does not parse.
        m_broken = errno != ENOENT;
        return;
    }
    Json::CharReaderBuilder builder;
    // Trailing text after the object and duplicate keys both make the file broken.
    builder["failIfExtra"] = true;
    builder["rejectDupKeys"] = true;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value root;
    std::string errors;
    bool parsed = false;
    try {
        parsed = reader->parse(text->data(), text->data() + text->size(), &root, &errors);
    } catch (const std::exception&) {
        // Nesting past the reader's stack limit throws; such a file is broken too.
    }
    // A valid file whose top level is not an object is broken too, since m_root must stay an
    // object.
    if (!parsed || !root.isObject()) {
        m_broken = true;
        return;
    }
    *m_root = std::move(root);
}

bool UserDefaults::FileIsBroken()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    LoadLocked();
    return m_broken;
}

std::optional<DefaultsValue> UserDefaults::ObjectForKey(const std::string& key)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    LoadLocked();
    const Json::Value* v = m_root->find(key.data(), key.data() + key.size());
    // A stored value that FromJson cannot represent answers nothing, as a missing key does.
    return v ? FromJson(*v) : std::nullopt;
}

std::optional<DefaultsDictionary> UserDefaults::DictionaryForKey(const std::string& key)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    LoadLocked();
    const Json::Value* v = m_root->find(key.data(), key.data() + key.size());
    if (!v || !v->isObject())
        return std::nullopt;
    DefaultsDictionary dict;
    for (auto it = v->begin(); it != v->end(); ++it) {
        // Members that do not convert are left out rather than failing the whole dictionary.
        if (std::optional<DefaultsValue> value = FromJson(*it))
            dict.emplace(it.name(), std::move(*value));
    }
    return dict;
}

void UserDefaults::SetObject(const std::string& key, const DefaultsValue& value)
{
    Json::Value v = ToJson(value);
    std::lock_guard<std::mutex> lock(m_mutex);
    // Loading before the write keeps the file's other settings; changes stay in memory until
    // Synchronize.
    LoadLocked();
    (*m_root)[key] = std::move(v);
}

void UserDefaults::SetDictionary(const std::string& key, const DefaultsDictionary& dictionary)
{
    Json::Value o(Json::objectValue);
    for (const auto& [name, value] : dictionary)
        o[name] = ToJson(value);
    std::lock_guard<std::mutex> lock(m_mutex);
    LoadLocked();
    (*m_root)[key] = std::move(o);
}

void UserDefaults::RemoveObjectForKey(const std::string& key)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    LoadLocked();
    // A missing key changes nothing.
    m_root->removeMember(key);
}

bool UserDefaults::Synchronize()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    LoadLocked();
    m_lastError.clear();
    const size_t slash = m_path.rfind('/');
    // A path with no folder part, or a file directly under "/", is refused.
    if (slash == std::string::npos || slash == 0) {
        m_lastError = m_path + ": not a path in a folder";
        return false;
    }
    const std::string folder = m_path.substr(0, slash);
    // The folders above are the user's; ours holds private settings.
    const size_t up = folder.rfind('/');
    if (up != std::string::npos && up > 0)
        CheckPathAndCreate(folder.substr(0, up + 1));
    // An existing folder is accepted only if it really is a directory.
    if (::mkdir(folder.c_str(), 0700) != 0 && !(errno == EEXIST && PathIsDirectory(folder))) {
        m_lastError = "cannot create the folder " + folder + ": " + std::strerror(errno);
        return false;
    }
    if (m_broken) {
        const std::string aside = m_path + ".broken";
        // ENOENT means the file is already gone, so there is nothing to keep aside.
        if (std::rename(m_path.c_str(), aside.c_str()) != 0 && errno != ENOENT) {
            m_lastError = "cannot move " + m_path + " aside: " + std::strerror(errno);
            return false;
        }
        std::cerr << "vexorin: " << m_path << " did not parse; it was moved to " << aside << '\n';
        // Cleared so the file is moved aside only once; from here the settings in memory replace
        // it.
        m_broken = false;
    }
    const std::string text = WriteJson(*m_root, "  ") + "\n";
    // Mode 0600 keeps the written settings readable by the user alone.
    if (!WriteFileAtomic(m_path, text.data(), text.size(), 0600)) {
        m_lastError = "cannot write " + m_path;
        return false;
    }
    return true;
}

std::string UserDefaults::LastError() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Empty after a successful Synchronize, since each call clears it first.
    return m_lastError;
}

}  // namespace vex::platform
