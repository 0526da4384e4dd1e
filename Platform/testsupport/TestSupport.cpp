/*
 * Locates the fixture movies and the source tree, picks the share of fixture movies a default run
 * walks, reads files, and makes scratch folders. A fixtures path that is not empty ends in '/',
 * and InFixtureShare's relative-path cut relies on that. ScratchDir owns a temp folder for its
 * lifetime, and ScratchHome points HOME and XDG_CONFIG_HOME into one for the same span.
 */
#include "Platform/testsupport/TestSupport.h"

#include "Platform/testsupport/FixtureShare_test.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <stdexcept>

namespace fs = std::filesystem;

namespace vex::test {

std::string FixturesDir()
{
    const char* env = std::getenv("VEX_FIXTURES_DIR");
    // A non-empty environment value wins over the build-time VEX_FIXTURES_DIR. A folder that is
    // not there gives empty, which callers take to mean no fixtures.
    std::string dir = (env && *env) ? env : VEX_FIXTURES_DIR;
    std::error_code ec;
    if (dir.empty() || !fs::is_directory(dir, ec))
        return {};
    if (dir.back() != '/')
        dir += '/';
    return dir;
}

std::string SourceDir()
{
    return std::string(VEX_SOURCE_DIR) + "/";
}

std::string Fixture(const std::string& relative)
{
    std::string dir = FixturesDir();
    return dir.empty() ? std::string() : dir + relative;
}

std::vector<std::string> FixtureFiles(const std::string& extension)
{
    std::vector<std::string> paths;
    const std::string dir = FixturesDir();
    if (dir.empty())
        return paths;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file() && e.path().extension() == extension)
            paths.push_back(e.path().string());
    // Sorted so tests meet files in the same order on every run.
    std::sort(paths.begin(), paths.end());
    return paths;
}

unsigned FixtureShare()
{
    const char* env = std::getenv("VEX_FIXTURE_SHARE");
    const long n = env && *env ? std::strtol(env, nullptr, 10) : 4;
    // Text that does not parse gives 0, so like any value outside 1 to 1000 it falls back to 4.
    return n >= 1 && n <= 1000 ? static_cast<unsigned>(n) : 4;
}

bool InFixtureShare(const std::string& path)
{
    const unsigned n = FixtureShare();
    const std::string dir = FixturesDir();
    // A share of 1, or no fixtures folder, takes every path.
    if (n == 1 || dir.empty())
        return true;
    // Built once on the first call from that moment's share and folder; later changes to either
    // variable do not rebuild it.
    static const std::set<std::string> chosen = [&] {
        // Every movie below the folder by its relative path, in byte order.
        std::vector<std::string> all;
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
             it.increment(ec)) {
            std::string ext = it->path().extension().string();
            std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
            if (ext == ".swf" && it->is_regular_file())
                all.push_back(it->path().string().substr(dir.size()));
        }
        std::sort(all.begin(), all.end());
        std::vector<std::string> kinds;
        std::map<std::string, std::vector<std::string>> byKind;
        for (const std::string& p : all) {
            const size_t first = p.find('/');
            const size_t second = first == std::string::npos ? first : p.find('/', first + 1);
            // The kind is the first two folders, or the only folder, or '.' at top level:
            // a/b/c.swf is kind a/b and a/c.swf is kind a.
            const std::string kind = second != std::string::npos ? p.substr(0, second)
                                     : first != std::string::npos ? p.substr(0, first)
                                                                  : ".";
            if (!byKind.count(kind))
                kinds.push_back(kind);
            byKind[kind].push_back(p);
        }
        std::set<std::string> out;
        for (size_t g = 0; g < kinds.size(); ++g) {
            const std::vector<std::string>& movies = byKind[kinds[g]];
            // The start is the kind's index modulo the smaller of its size and n, so it always
            // falls inside the kind, and each kind, never empty, gives at least one movie. With n
            // = 4, kind 5 of 10 movies takes 1, 5 and 9; of 3 movies it takes only 2.
            for (size_t i = g % std::min<size_t>(movies.size(), n); i < movies.size(); i += n)
                out.insert(dir + movies[i]);
        }
        return out;
    }();
    return chosen.count(path) != 0;
}

std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return {};
    // An empty file and one that cannot be opened both give empty.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

ScratchDir::ScratchDir()
{
    std::string tmpl = (fs::temp_directory_path() / "vextest-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place with a unique name and creates that folder.
    if (!::mkdtemp(tmpl.data()))
        throw std::runtime_error("cannot create scratch folder");
    m_path = tmpl + "/";
}

ScratchDir::~ScratchDir()
{
    std::error_code ec;
    // The error_code form keeps removal failures from throwing out of the destructor.
    fs::remove_all(m_path, ec);
}

// Members initialise in declaration order, so the folder exists and m_home and m_config are set
// before the ScopedEnv members take their c_str().
ScratchHome::ScratchHome(bool withPlaceFolders)
    : m_home(m_dir.path() + "home"),
      m_config(m_dir.path() + "config"),
      m_envHome("HOME", m_home.c_str()),
      m_envConfig("XDG_CONFIG_HOME", m_config.c_str())
{
    // Only home is created here; the config folder is left for the code under test.
    fs::create_directory(m_home);
    if (withPlaceFolders) {
        for (const char* sub : {"Desktop", "Documents", "Downloads"})
            fs::create_directory(m_home + "/" + sub);
    }
}

}  // namespace vex::test
