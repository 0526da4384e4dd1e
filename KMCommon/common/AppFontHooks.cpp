// The installed-font answers of the library hooks, apart from the others so
// that a program that never looks a font up links no font library.
#include <mutex>

#include "KMCommon/common/AppHooks.h"
#include "KMCommon/common/FontCatalog.h"

namespace {

constexpr const char* kFallbackFontFamily = "DejaVu Sans";
constexpr const char* kFallbackFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Installed fonts, filled once by whichever thread asks first.
std::once_flag g_fontsOnce;
CFontCatalog& Fonts()
{
    static CFontCatalog catalog;
    std::call_once(g_fontsOnce, [] { catalog.Scan(CFontCatalog::StandardFolders()); });
    return catalog;
}

}  // namespace

void GF_GetAllFontName(std::map<std::string, std::string>&)
{
    Fonts();
}

void GF_GetAllFontName()
{
    Fonts();
}

std::string GF_GetFallbackFontPath()
{
    const auto& full = Fonts().FullNames();
    for (const char* style : {" Book", " Regular"}) {
        auto it = full.find(std::string(kFallbackFontFamily) + style);
        if (it != full.end())
            return it->second;
    }
    return kFallbackFontPath;
}

std::string GF_GetFontPathByScriptName(const char* name, bool bold, bool italic, bool* boldFound,
                                       bool* italicFound)
{
    auto h = LibHooksSnapshot();
    if (h->fontPathByName) {
        if (boldFound) *boldFound = false;
        if (italicFound) *italicFound = false;
        return h->fontPathByName(name ? name : "", bold, italic, boldFound, italicFound);
    }
    std::string path = Fonts().Find(name ? name : "", bold, italic, boldFound, italicFound);
    return path.empty() ? GF_GetFallbackFontPath() : path;
}
