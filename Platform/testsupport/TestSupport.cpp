#include "Platform/testsupport/TestSupport.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace fs = std::filesystem;

namespace vex::test {

std::string FixturesDir()
{
    const char* env = std::getenv("VEX_FIXTURES_DIR");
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
    std::sort(paths.begin(), paths.end());
    return paths;
}

std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return {};
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

ScratchDir::ScratchDir()
{
    std::string tmpl = (fs::temp_directory_path() / "vextest-XXXXXX").string();
    if (!::mkdtemp(tmpl.data()))
        throw std::runtime_error("cannot create scratch folder");
    m_path = tmpl + "/";
}

ScratchDir::~ScratchDir()
{
    std::error_code ec;
    fs::remove_all(m_path, ec);
}

ScratchHome::ScratchHome(bool withPlaceFolders)
    : m_home(m_dir.path() + "home"),
      m_config(m_dir.path() + "config"),
      m_envHome("HOME", m_home.c_str()),
      m_envConfig("XDG_CONFIG_HOME", m_config.c_str())
{
    fs::create_directory(m_home);
    if (withPlaceFolders) {
        for (const char* sub : {"Desktop", "Documents", "Downloads"})
            fs::create_directory(m_home + "/" + sub);
    }
}

}  // namespace vex::test
