// The tag dispatch table: one row per tag code the reader handles. Codes
// without a row become generic nodes under the root (ParseUnknown).
// ShowFrame (1) and DefineSprite (39) are handled by the tag loop itself.
#include <array>

#include "SWFBase/SWFParse/SWFParse.h"

namespace {

using P = CSWFParse;
using C = CSWFParse::TagCall;

// The table rows: {code, counter or null, handler}.
const CSWFParse::TagDispatch kDispatch[] = {
    // control and information
    {3, nullptr, [](P& p, C& c) { p.ParseFreeCharacter(c.indent); return true; }},
    {9, nullptr, [](P& p, C& c) { p.ParseSetBackgroundColor(c.indent); return true; }},
    {24, nullptr, [](P& p, C& c) { p.ParseProtect(c.indent); return true; }},
    {40, nullptr, [](P& p, C& c) { p.ParseNameCharacter(c.indent); return true; }},
    {41, nullptr, [](P& p, C& c) { p.ParseSerialNumber(c.indent); return true; }},
    {43, nullptr, [](P& p, C& c) { p.ParseFrameLabel(c.indent); return true; }},
    {56, nullptr, [](P& p, C& c) { p.ParseExportAssets(c.indent, c.frame == 0 && c.mainTimeline); return true; }},
    {57, nullptr, [](P& p, C& c) { p.ParseImportAssets(c.indent, 1); return true; }},
    {58, nullptr, [](P& p, C& c) { p.ParseEnableDebugger(c.indent); return true; }},
    {63, nullptr, [](P& p, C& c) { p.ParseDebugID(c.indent); return true; }},
    {64, nullptr, [](P& p, C& c) { p.ParseEnableDebugger2(c.indent); return true; }},
    {65, nullptr, [](P& p, C& c) { p.ParseScriptLimits(c.indent); return true; }},
    {66, nullptr, [](P& p, C& c) { p.ParseSetTabIndex(c.indent); return true; }},
    {69, nullptr, [](P& p, C& c) { p.ParseFileAttributes(c.indent); return true; }},
    {71, nullptr, [](P& p, C& c) { p.ParseImportAssets(c.indent, 2); return true; }},
    {73, nullptr, [](P&, C&) { return true; }},  // DefineFontAlignZones: no node
    {76, nullptr, [](P& p, C& c) { p.ParseSymbolClass(c.indent); return true; }},
    {77, nullptr, [](P& p, C& c) { p.ParseMetaData(c.indent); return true; }},
    {86, nullptr, [](P& p, C& c) { p.ParseDefineScene(c.indent); return true; }},
    {87, nullptr, [](P& p, C& c) { p.ParseDefineBinaryData(c.indent); return true; }},

    // ====== media tags (images, sounds, video) ======
    // ====== end of media tags ======

    // ====== button tags ======
    // ====== end of button tags ======
};

}  // namespace

const CSWFParse::TagDispatch* CSWFParse::FindDispatch(unsigned short code)
{
    static const std::array<const TagDispatch*, 1024> byCode = [] {
        std::array<const TagDispatch*, 1024> a{};
        for (const TagDispatch& d : kDispatch)
            if (d.code < a.size() && !a[d.code])
                a[d.code] = &d;
        return a;
    }();
    return code < byCode.size() ? byCode[code] : nullptr;
}
