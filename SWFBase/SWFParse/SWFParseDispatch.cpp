// The tag dispatch table: one row per tag code the reader handles. Codes
// without a row become generic nodes under the root (ParseUnknown).
// ShowFrame (1) and DefineSprite (39) are handled by the tag loop itself.
#include <array>

#include "SWFBase/SWFParse/SWFParse.h"
#include "SWFBase/SWFSDK/SWFTagCodes.h"

namespace {

using P = CSWFParse;
using C = CSWFParse::TagCall;

// The table rows: {code, counter or null, handler}.
const CSWFParse::TagDispatch kDispatch[] = {
    // control and information
    {kTagFreeCharacter, nullptr, [](P& p, C& c) { p.ParseFreeCharacter(c.indent); return true; }},
    {kTagSetBackgroundColor, nullptr, [](P& p, C& c) { p.ParseSetBackgroundColor(c.indent); return true; }},
    {kTagProtect, nullptr, [](P& p, C& c) { p.ParseProtect(c.indent); return true; }},
    {kTagNameCharacter, nullptr, [](P& p, C& c) { p.ParseNameCharacter(c.indent); return true; }},
    {kTagSerialNumber, nullptr, [](P& p, C& c) { p.ParseSerialNumber(c.indent); return true; }},
    {kTagFrameLabel, nullptr, [](P& p, C& c) { p.ParseFrameLabel(c.indent); return true; }},
    {kTagExportAssets, nullptr, [](P& p, C& c) { p.ParseExportAssets(c.indent, c.frame == 0 && c.mainTimeline); return true; }},
    {kTagImportAssets, nullptr, [](P& p, C& c) { p.ParseImportAssets(c.indent, 1); return true; }},
    {kTagEnableDebugger, nullptr, [](P& p, C& c) { p.ParseEnableDebugger(c.indent); return true; }},
    {kTagDebugID, nullptr, [](P& p, C& c) { p.ParseDebugID(c.indent); return true; }},
    {kTagEnableDebugger2, nullptr, [](P& p, C& c) { p.ParseEnableDebugger2(c.indent); return true; }},
    {kTagScriptLimits, nullptr, [](P& p, C& c) { p.ParseScriptLimits(c.indent); return true; }},
    {kTagSetTabIndex, nullptr, [](P& p, C& c) { p.ParseSetTabIndex(c.indent); return true; }},
    {kTagFileAttributes, nullptr, [](P& p, C& c) { p.ParseFileAttributes(c.indent); return true; }},
    {kTagImportAssets2, nullptr, [](P& p, C& c) { p.ParseImportAssets(c.indent, 2); return true; }},
    {kTagDefineFontAlignZones, nullptr, [](P&, C&) { return true; }},  // DefineFontAlignZones: no node
    {kTagSymbolClass, nullptr, [](P& p, C& c) { p.ParseSymbolClass(c.indent); return true; }},
    {kTagMetadata, nullptr, [](P& p, C& c) { p.ParseMetaData(c.indent); return true; }},
    {kTagDefineSceneAndFrameLabelData, nullptr, [](P& p, C& c) { p.ParseDefineScene(c.indent); return true; }},
    {kTagDefineBinaryData, nullptr, [](P& p, C& c) { p.ParseDefineBinaryData(c.indent); return true; }},

    // display list and scripts
    {kTagPlaceObject, nullptr, [](P& p, C& c) { p.ParsePlaceObject(c.indent); return true; }},
    {kTagRemoveObject, nullptr, [](P& p, C& c) { p.ParseRemoveObject(c.indent); return true; }},
    {kTagDoAction, nullptr, [](P& p, C& c) { p.ParseDoAction(c.indent, c.remaining, p.m_pCurFrame); return true; }},
    {kTagPlaceObject2, nullptr, [](P& p, C& c) { p.ProcessPlaceObject(c.indent, c.frame, 2); return true; }},
    {kTagRemoveObject2, nullptr, [](P& p, C& c) { p.ParseRemoveObject2(c.indent); return true; }},
    {kTagDoInitAction, nullptr, [](P& p, C& c) { p.ParseDoInitAction(c.indent, c.initOrdinal); return true; }},
    {kTagPlaceObject3, nullptr, [](P& p, C& c) { p.ProcessPlaceObject(c.indent, c.frame, 3); return true; }},
    {kTagDoABCDefine, nullptr, [](P& p, C& c) { p.ParseDoABC(c.indent, c.remaining, c.code); return true; }},
    {kTagDoABC, nullptr, [](P& p, C& c) { p.ParseDoABC(c.indent, c.remaining, c.code); return true; }},

    // shapes
    {kTagDefineShape, &P::m_nShapeCount, [](P& p, C& c) { p.ParseDefineShape(c.indent, 1); return true; }},
    {kTagDefineShape2, &P::m_nShapeCount, [](P& p, C& c) { p.ParseDefineShape(c.indent, 2); return true; }},
    {kTagDefineShape3, &P::m_nShapeCount, [](P& p, C& c) { p.ParseDefineShape(c.indent, 3); return true; }},
    {kTagDefineShape4, &P::m_nShapeCount, [](P& p, C& c) { p.ParseDefineShape(c.indent, 4); return true; }},
    {kTagDefineMorphShape, &P::m_nMorphShapeCount, [](P& p, C& c) { p.ParseDefineMorphShape(c.indent, 1); return true; }},
    {kTagDefineMorphShape2, &P::m_nMorphShapeCount, [](P& p, C& c) { p.ParseDefineMorphShape(c.indent, 2); return true; }},
    {kTagDefineScalingGrid, nullptr, [](P& p, C& c) { p.ParseScalingGrid(c.indent); return true; }},

    // fonts and texts
    {kTagDefineFont, &P::m_nFontCount, [](P& p, C& c) { p.ParseDefineFont(c.indent); return true; }},
    {kTagDefineFontInfo, nullptr, [](P& p, C& c) { p.ParseDefineFontInfo(c.indent, false); return true; }},
    {kTagDefineFont2, &P::m_nFontCount, [](P& p, C& c) { p.ParseDefineFont2(c.indent, 2); return true; }},
    {kTagDefineFontInfo2, nullptr, [](P& p, C& c) { p.ParseDefineFontInfo(c.indent, true); return true; }},
    {kTagCSMTextSettings, nullptr, [](P& p, C& c) { p.ParseCSMTextSettings(c.indent); return true; }},
    {kTagDefineFont3, &P::m_nFontCount, [](P& p, C& c) { p.ParseDefineFont2(c.indent, 3); return true; }},
    {kTagDefineFontName, nullptr, [](P& p, C& c) { p.ParseDefineFontName(c.indent); return true; }},
    {kTagDefineFont4, nullptr, [](P& p, C& c) { p.ParseDefineFont4(c.indent); return true; }},
    {kTagDefineText, &P::m_nTextCount, [](P& p, C& c) { p.ParseDefineText(c.indent); return true; }},
    {kTagDefineText2, &P::m_nTextCount, [](P& p, C& c) { p.ParseDefineText2(c.indent); return true; }},
    {kTagDefineEditText, &P::m_nTextCount, [](P& p, C& c) { p.ParseDefineEditText(c.indent); return true; }},

    // ====== media tags (images, sounds, video) ======
    {kTagDefineBits, &P::m_nImageCount, [](P& p, C& c) { p.ParseDefineBits(c.indent); return true; }},
    {kTagJPEGTables, &P::m_nJPEGTableCount, [](P& p, C& c) { p.ParseJPEGTables(c.indent); return true; }},
    {kTagDefineBitsLossless, &P::m_nImageCount, [](P& p, C& c) { p.ParseDefineBitsLossless(c.indent, false); return true; }},
    {kTagDefineBitsJPEG2, &P::m_nImageCount, [](P& p, C& c) { p.ParseDefineBitsJPEG2(c.indent); return true; }},
    {kTagDefineBitsJPEG3, &P::m_nImageCount, [](P& p, C& c) { p.ParseDefineBitsJPEG3(c.indent); return true; }},
    {kTagDefineBitsLossless2, &P::m_nImageCount, [](P& p, C& c) { p.ParseDefineBitsLossless(c.indent, true); return true; }},
    {kTagDefineBitsJPEG4, &P::m_nImageCount, [](P& p, C& c) { p.ParseDefineBitsJPEG4(c.indent); return true; }},
    {kTagDefineSound, &P::m_nSoundCount, [](P& p, C& c) { p.ParseDefineSound(c.indent); return true; }},
    {kTagStartSound, nullptr, [](P& p, C& c) { p.ParseStartSound(c.indent, 1); return true; }},
    {kTagStartSound2, nullptr, [](P& p, C& c) { p.ParseStartSound(c.indent, 2); return true; }},
    {kTagDefineButtonSound, &P::m_nButtonSoundCount, [](P& p, C& c) { p.ParseDefineButtonSound(c.indent); return true; }},
    {kTagSoundStreamHead, &P::m_nStreamSoundCount, [](P& p, C& c) { p.ParseSoundStreamHead2(c.indent, false); return true; }},
    {kTagSoundStreamHead2, &P::m_nStreamSoundCount, [](P& p, C& c) { p.ParseSoundStreamHead2(c.indent, true); return true; }},
    {kTagSoundStreamBlock, nullptr, [](P& p, C& c) { p.ParseSoundStreamBlock(c.indent, c.frame); return true; }},
    {kTagDefineVideoStream, nullptr, [](P& p, C& c) { p.ParseVideoStreamHead(c.indent); return true; }},
    {kTagVideoFrame, nullptr, [](P& p, C& c) { p.ParseVideoStreamBlock(c.indent); return true; }},
    // ====== end of media tags ======

    // ====== button tags ======
    {kTagDefineButton, &P::m_nButtonCount, [](P& p, C& c) { p.ParseDefineButton(c.indent); return true; }},
    {kTagDefineButton2, &P::m_nButtonCount, [](P& p, C& c) { p.ParseDefineButton2(c.indent); return true; }},
    {kTagDefineButtonCxform, nullptr, [](P& p, C& c) { p.ParseDefineButtonCxform(c.indent); return true; }},
    // ====== end of button tags ======
};

}  // namespace

// Each row pairs a tag code with an optional pointer to a counter member and a handler that takes
// the parser and the TagCall; every handler shown returns true. Lookup goes through an array
// indexed directly by code, so each call costs one bounds check and one load rather than a scan of
// the table.
const CSWFParse::TagDispatch* CSWFParse::FindDispatch(unsigned short code)
{
    // The function-local static is built once, on the first call, by the immediately invoked
    // lambda. C++ guarantees that this initialisation runs only once, even if several threads make
    // their first call at the same time.
    static const std::array<const TagDispatch*, 1024> byCode = [] {
        // The empty braces value-initialise every slot to nullptr, so any code without a row maps
        // to null, and the caller sees that as a code with no handler.
        std::array<const TagDispatch*, 1024> a{};
        // The size check skips any row whose code would fall outside the array. The test for an
        // empty slot keeps the first row for a code if two rows share it, so a later duplicate
        // never replaces an earlier one.
        for (const TagDispatch& d : kDispatch)
            if (d.code < a.size() && !a[d.code])
                a[d.code] = &d;
        // The filled array is returned by value and stored in the static. Its pointers refer to
        // rows of kDispatch, which lives for the whole program, so they never dangle.
        return a;
    }();
    // A SWF tag record header stores the code in 10 bits, so 1024 slots cover every code such a
    // header can carry. The bound check still returns null for any larger value instead of
    // indexing past the array.
    return code < byCode.size() ? byCode[code] : nullptr;
}
