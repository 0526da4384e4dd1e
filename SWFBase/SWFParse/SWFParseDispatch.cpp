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

    // display list and scripts
    {4, nullptr, [](P& p, C& c) { p.ParsePlaceObject(c.indent); return true; }},
    {5, nullptr, [](P& p, C& c) { p.ParseRemoveObject(c.indent); return true; }},
    {12, nullptr, [](P& p, C& c) { p.ParseDoAction(c.indent, c.remaining, p.m_pCurFrame); return true; }},
    {26, nullptr, [](P& p, C& c) { p.ProcessPlaceObject(c.indent, c.frame, 2); return true; }},
    {28, nullptr, [](P& p, C& c) { p.ParseRemoveObject2(c.indent); return true; }},
    {59, nullptr, [](P& p, C& c) { p.ParseDoInitAction(c.indent, c.initOrdinal); return true; }},
    {70, nullptr, [](P& p, C& c) { p.ProcessPlaceObject(c.indent, c.frame, 3); return true; }},
    {72, nullptr, [](P& p, C& c) { p.ParseDoABC(c.indent, c.remaining, 72); return true; }},
    {82, nullptr, [](P& p, C& c) { p.ParseDoABC(c.indent, c.remaining, 82); return true; }},

    // shapes
    {2, &P::m_nShapeCount, [](P& p, C& c) { p.ParseDefineShape(c.indent, 1); return true; }},
    {22, &P::m_nShapeCount, [](P& p, C& c) { p.ParseDefineShape(c.indent, 2); return true; }},
    {32, &P::m_nShapeCount, [](P& p, C& c) { p.ParseDefineShape(c.indent, 3); return true; }},
    {83, &P::m_nShapeCount, [](P& p, C& c) { p.ParseDefineShape(c.indent, 4); return true; }},
    {46, &P::m_nMorphShapeCount, [](P& p, C& c) { p.ParseDefineMorphShape(c.indent, 1); return true; }},
    {84, &P::m_nMorphShapeCount, [](P& p, C& c) { p.ParseDefineMorphShape(c.indent, 2); return true; }},
    {78, nullptr, [](P& p, C& c) { p.ParseScalingGrid(c.indent); return true; }},

    // fonts and texts
    {10, &P::m_nFontCount, [](P& p, C& c) { p.ParseDefineFont(c.indent); return true; }},
    {13, nullptr, [](P& p, C& c) { p.ParseDefineFontInfo(c.indent, false); return true; }},
    {48, &P::m_nFontCount, [](P& p, C& c) { p.ParseDefineFont2(c.indent, 2); return true; }},
    {62, nullptr, [](P& p, C& c) { p.ParseDefineFontInfo(c.indent, true); return true; }},
    {74, nullptr, [](P& p, C& c) { p.ParseCSMTextSettings(c.indent); return true; }},
    {75, &P::m_nFontCount, [](P& p, C& c) { p.ParseDefineFont2(c.indent, 3); return true; }},
    {88, nullptr, [](P& p, C& c) { p.ParseDefineFontName(c.indent); return true; }},
    {91, nullptr, [](P& p, C& c) { p.ParseDefineFont4(c.indent); return true; }},
    {11, &P::m_nTextCount, [](P& p, C& c) { p.ParseDefineText(c.indent); return true; }},
    {33, &P::m_nTextCount, [](P& p, C& c) { p.ParseDefineText2(c.indent); return true; }},
    {37, &P::m_nTextCount, [](P& p, C& c) { p.ParseDefineEditText(c.indent); return true; }},

    // ====== media tags (images, sounds, video) ======
    {6, &P::m_nImageCount, [](P& p, C& c) { p.ParseDefineBits(c.indent); return true; }},
    {8, &P::m_nJPEGTableCount, [](P& p, C& c) { p.ParseJPEGTables(c.indent); return true; }},
    {20, &P::m_nImageCount, [](P& p, C& c) { p.ParseDefineBitsLossless(c.indent, false); return true; }},
    {21, &P::m_nImageCount, [](P& p, C& c) { p.ParseDefineBitsJPEG2(c.indent); return true; }},
    {35, &P::m_nImageCount, [](P& p, C& c) { p.ParseDefineBitsJPEG3(c.indent); return true; }},
    {36, &P::m_nImageCount, [](P& p, C& c) { p.ParseDefineBitsLossless(c.indent, true); return true; }},
    {90, &P::m_nImageCount, [](P& p, C& c) { p.ParseDefineBitsJPEG4(c.indent); return true; }},
    {14, &P::m_nSoundCount, [](P& p, C& c) { p.ParseDefineSound(c.indent); return true; }},
    {15, nullptr, [](P& p, C& c) { p.ParseStartSound(c.indent, 1); return true; }},
    {89, nullptr, [](P& p, C& c) { p.ParseStartSound(c.indent, 2); return true; }},
    {17, &P::m_nButtonSoundCount, [](P& p, C& c) { p.ParseDefineButtonSound(c.indent); return true; }},
    {18, &P::m_nStreamSoundCount, [](P& p, C& c) { p.ParseSoundStreamHead2(c.indent, false); return true; }},
    {45, &P::m_nStreamSoundCount, [](P& p, C& c) { p.ParseSoundStreamHead2(c.indent, true); return true; }},
    {19, nullptr, [](P& p, C& c) { p.ParseSoundStreamBlock(c.indent, c.frame); return true; }},
    {60, nullptr, [](P& p, C& c) { p.ParseVideoStreamHead(c.indent); return true; }},
    {61, nullptr, [](P& p, C& c) { p.ParseVideoStreamBlock(c.indent); return true; }},
    // ====== end of media tags ======

    // ====== button tags ======
    {7, &P::m_nButtonCount, [](P& p, C& c) { p.ParseDefineButton(c.indent); return true; }},
    {34, &P::m_nButtonCount, [](P& p, C& c) { p.ParseDefineButton2(c.indent); return true; }},
    {23, nullptr, [](P& p, C& c) { p.ParseDefineButtonCxform(c.indent); return true; }},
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
