#include "Platform/Base/Resources.h"

#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <utility>
#include <vector>

#include <json/json.h>

#include "KMCommon/common/AppHooks.h"

#ifndef VEX_RESOURCES_INSTALLED
// Empty when the build defines no folder; IsFolder rejects an empty path, so this candidate is
// skipped.
#define VEX_RESOURCES_INSTALLED ""
#endif
#ifndef VEX_RESOURCES_BUILD_TREE
#define VEX_RESOURCES_BUILD_TREE ""
#endif

namespace vex::platform {

namespace {

bool IsFolder(const std::string& path)
{
    struct stat st {};
    // stat follows symbolic links, so a link to a folder counts as a folder.
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string WithoutTrailingSlash(std::string path)
{
    // Keeps a lone "/" intact; e.g. "/opt/res//" becomes "/opt/res".
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// String tables are small; anything larger is not one of ours.
constexpr std::streamsize kMaxTableBytes = 1 << 20;

}  // namespace

std::string ResourceFolder()
{
    if (const char* env = std::getenv("VEXORIN_RESOURCES"); env && *env)
        return IsFolder(env) ? WithoutTrailingSlash(env) : std::string();
    for (const char* candidate : {VEX_RESOURCES_INSTALLED, VEX_RESOURCES_BUILD_TREE})
        if (IsFolder(candidate))
            return WithoutTrailingSlash(candidate);
    return {};
}

std::string PathForResource(const std::string& name, const std::string& type)
{
    const std::string folder = ResourceFolder();
    // A name with '/' could reach outside the folder, so only single components are accepted.
    if (folder.empty() || name.empty() || name.find('/') != std::string::npos)
        return {};
    // Example: ("Logo", "png") gives FOLDER/Logo.png; an empty type adds no dot.
    std::string path = folder + "/" + name + (type.empty() ? "" : "." + type);
    struct stat st {};
    // Only a regular file counts, so a folder of that name gives empty.
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? path : std::string();
}

int LoadStringTables()
{
    const std::string folder = ResourceFolder();
    if (folder.empty())
        return 0;
    const std::string strings = folder + "/strings";
    DIR* dir = opendir(strings.c_str());
    if (!dir)
        return 0;
    std::vector<std::string> names;
    // Names are gathered and the directory closed before any file is read; readdir order decides
    // the load order.
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        // Skips hidden files and a bare ".json", which has nothing before the extension.
        if (name.size() > 5 && name[0] != '.' && name.compare(name.size() - 5, 5, ".json") == 0)
            names.push_back(name);
    }
    closedir(dir);
    int loaded = 0;
    for (const std::string& name : names) {
        std::ifstream in(strings + "/" + name, std::ios::binary);
        // Reading one byte past the limit tells a file of exactly kMaxTableBytes from a larger
        // one, which is skipped.
        std::string text(kMaxTableBytes + 1, '\0');
        in.read(text.data(), kMaxTableBytes + 1);
        if (in.gcount() > kMaxTableBytes)
            continue;
        text.resize(static_cast<size_t>(in.gcount()));
        Json::Value root;
        Json::CharReaderBuilder builder;
        std::string errors;
        std::istringstream stream(text);
        // A file that cannot be opened reads zero bytes and then fails to parse, so it is skipped
        // like a broken one.
        if (!Json::parseFromStream(builder, stream, &root, &errors) || !root.isObject())
            continue;
        std::vector<std::pair<std::string, std::string>> entries;
        // Values that are not text are dropped, not converted.
        for (const std::string& key : root.getMemberNames())
            if (root[key].isString())
                entries.emplace_back(key, root[key].asString());
        // The table is named by the file name without ".json".
        RegisterStringTable(name.substr(0, name.size() - 5), entries);
        ++loaded;
    }
    return loaded;
}

}  // namespace vex::platform
