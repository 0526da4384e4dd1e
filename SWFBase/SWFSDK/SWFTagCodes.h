// Tag codes of the SWF format and what the reader, the writer and the
// application know of each: one row per code, filled at compile time.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

// Each value is the code stored in a tag header. Codes 16, 27, 30, 44, 53 to 55, 67, 68, 79 to 81
// and 85 have no enumerator, yet kRows still gives them rows. MainMovie at 255 takes the last slot
// of the 256-entry table.
enum SWFTagCode : uint16_t {
    kTagEnd = 0,
    kTagShowFrame = 1,
    kTagDefineShape = 2,
    kTagFreeCharacter = 3,
    kTagPlaceObject = 4,
    kTagRemoveObject = 5,
    kTagDefineBits = 6,
    kTagDefineButton = 7,
    kTagJPEGTables = 8,
    kTagSetBackgroundColor = 9,
    kTagDefineFont = 10,
    kTagDefineText = 11,
    kTagDoAction = 12,
    kTagDefineFontInfo = 13,
    kTagDefineSound = 14,
    kTagStartSound = 15,
    kTagDefineButtonSound = 17,
    kTagSoundStreamHead = 18,
    kTagSoundStreamBlock = 19,
    kTagDefineBitsLossless = 20,
    kTagDefineBitsJPEG2 = 21,
    kTagDefineShape2 = 22,
    kTagDefineButtonCxform = 23,
    kTagProtect = 24,
    kTagPathsArePostScript = 25,
    kTagPlaceObject2 = 26,
    kTagRemoveObject2 = 28,
    kTagSyncFrame = 29,
    kTagFreeAll = 31,
    kTagDefineShape3 = 32,
    kTagDefineText2 = 33,
    kTagDefineButton2 = 34,
    kTagDefineBitsJPEG3 = 35,
    kTagDefineBitsLossless2 = 36,
    kTagDefineEditText = 37,
    kTagDefineVideo = 38,
    kTagDefineSprite = 39,
    kTagNameCharacter = 40,
    kTagSerialNumber = 41,
    kTagDefineTextFormat = 42,
    kTagFrameLabel = 43,
    kTagSoundStreamHead2 = 45,
    kTagDefineMorphShape = 46,
    kTagFrameTag = 47,
    kTagDefineFont2 = 48,
    kTagGenCommand = 49,
    kTagDefineCommandObject = 50,
    kTagCharacterSet = 51,
    kTagExternalFont = 52,
    kTagExportAssets = 56,
    kTagImportAssets = 57,
    kTagEnableDebugger = 58,
    kTagDoInitAction = 59,
    kTagDefineVideoStream = 60,
    kTagVideoFrame = 61,
    kTagDefineFontInfo2 = 62,
    kTagDebugID = 63,
    kTagEnableDebugger2 = 64,
    kTagScriptLimits = 65,
    kTagSetTabIndex = 66,
    kTagFileAttributes = 69,
    kTagPlaceObject3 = 70,
    kTagImportAssets2 = 71,
    kTagDoABCDefine = 72,
    kTagDefineFontAlignZones = 73,
    kTagCSMTextSettings = 74,
    kTagDefineFont3 = 75,
    kTagSymbolClass = 76,
    kTagMetadata = 77,
    kTagDefineScalingGrid = 78,
    kTagDoABC = 82,
    kTagDefineShape4 = 83,
    kTagDefineMorphShape2 = 84,
    kTagDefineSceneAndFrameLabelData = 86,
    kTagDefineBinaryData = 87,
    kTagDefineFontName = 88,
    kTagStartSound2 = 89,
    kTagDefineBitsJPEG4 = 90,
    kTagDefineFont4 = 91,
    kTagMainMovie = 255,  // the root node of a parsed movie, never in a file
};

// Resource kinds of the application's tree, by tag code.
enum SWFTagKind : uint8_t {
    // Zero is the shape kind, not the fallback. Unlisted codes get kKindOther through the member
    // default of SWFTagInfo, because BuildTable value-initialises its slots.
    kKindShape = 0,
    kKindMorphShape = 1,
    kKindJPEGTables = 2,
    kKindImage = 3,
    kKindSound = 4,
    kKindStreamSound = 5,
    kKindStreamSoundBlock = 6,
    kKindButtonSound = 7,
    kKindFont = 8,
    kKindText = 9,
    kKindCSMTextSettings = 10,
    kKindSprite = 11,
    kKindButton = 12,
    kKindFrame = 13,
    kKindButtonCxform = 14,
    kKindTextFormat = 15,
    kKindCommand = 16,
    kKindVideo = 17,
    kKindVideoStream = 18,
    kKindVideoFrame = 19,
    kKindBinaryData = 20,
    kKindOther = 21,
};

// A default-constructed row describes an unknown code: no name, kind Other, no version, no ID,
// short form. Both the empty slots of BuildTable and kSWFUnknownTag rely on these defaults.
struct SWFTagInfo {
    // For every code up to 255 this equals the row's index in kSWFTagTable.
    uint16_t code = 0;
    // The rows for codes 16, 27 and DoABCDefine leave it null, and the lookups turn that into
    // "unknown".
    const char* name = nullptr;      // null: "unknown"
    // Several codes share one kind: DefineBits, DefineBitsLossless, DefineBitsJPEG2,
    // DefineBitsJPEG3, DefineBitsLossless2 and DefineBitsJPEG4 are all image.
    SWFTagKind kind = kKindOther;
    const char* kindName = nullptr;  // word of display names; null: the tag name
    // The unnamed codes 67 and 68 still carry 6 and 8, while codes 92 to 254, which are not in
    // kRows, keep 0.
    uint8_t minVersion = 0;          // version the reader infers from the code; 0: none
    bool hasId = false;              // the body starts with the tag's character ID
    // Only three rows set it: SoundStreamBlock, DefineBitsLossless2 and SymbolClass.
    bool longForm = false;           // always written with a 32-bit length
};

namespace swftag_detail {

constexpr bool I = true;   // carries an ID
constexpr bool L = true;   // long form
constexpr bool _ = false;

// Codes up to 56 imply no version beyond the reader's floor; 57-67 imply 6,
// 68-86 imply 8, 87-89 imply 9, 90 and 91 imply 10; SymbolClass and DoABC 9.
constexpr SWFTagInfo kRows[] = {
    {kTagEnd, "end", kKindOther, nullptr, 0, _, _},
    {kTagShowFrame, "ShowFrame", kKindFrame, "frame", 0, _, _},
    {kTagDefineShape, "DefineShape", kKindShape, "shape", 0, I, _},
    {kTagFreeCharacter, "FreeCharacter", kKindOther, nullptr, 0, _, _},
    {kTagPlaceObject, "PlaceObject", kKindOther, nullptr, 0, _, _},
    {kTagRemoveObject, "RemoveObject", kKindOther, nullptr, 0, _, _},
    {kTagDefineBits, "DefineBits", kKindImage, "image", 0, I, _},
    {kTagDefineButton, "DefineButton", kKindButton, "button", 0, I, _},
    {kTagJPEGTables, "JPEGTable", kKindJPEGTables, "jtable", 0, _, _},
    {kTagSetBackgroundColor, "SetBackgroundColor", kKindOther, nullptr, 0, _, _},
    {kTagDefineFont, "DefineFont", kKindFont, "font", 0, I, _},
    {kTagDefineText, "DefineText", kKindText, "text", 0, I, _},
    {kTagDoAction, "DoAction", kKindOther, nullptr, 0, _, _},
    {kTagDefineFontInfo, "DefineFontInfo", kKindFont, "font", 0, _, _},
    {kTagDefineSound, "DefineSound", kKindSound, "sound", 0, I, _},
    {kTagStartSound, "StartSound", kKindOther, nullptr, 0, _, _},
    {16, nullptr, kKindOther, nullptr, 0, _, _},
    {kTagDefineButtonSound, "DefineButtonSound", kKindButtonSound, "bsound", 0, _, _},
    {kTagSoundStreamHead, "SoundStreamHead", kKindStreamSound, "streamsound", 0, _, _},
    {kTagSoundStreamBlock, "SoundStreamBlock", kKindStreamSoundBlock, "streamsound_block", 0, _, L},
    {kTagDefineBitsLossless, "DefineBitsLossless", kKindImage, "image", 0, I, _},
    {kTagDefineBitsJPEG2, "DefineBitsJPEG2", kKindImage, "image", 0, I, _},
    {kTagDefineShape2, "DefineShape2", kKindShape, "shape", 0, I, _},
    {kTagDefineButtonCxform, "DefineButtonCxform", kKindButtonCxform, "bcxform", 0, _, _},
    {kTagProtect, "Protect", kKindOther, nullptr, 0, _, _},
    {kTagPathsArePostScript, "PathsArePostScript", kKindOther, nullptr, 0, _, _},
    {kTagPlaceObject2, "PlaceObject2", kKindOther, nullptr, 0, _, _},
    {27, nullptr, kKindOther, nullptr, 0, _, _},
    {kTagRemoveObject2, "RemoveObject2", kKindOther, nullptr, 0, _, _},
    {kTagSyncFrame, "SyncFrame", kKindOther, nullptr, 0, _, _},
    {30, nullptr, kKindOther, nullptr, 0, _, _},
    {kTagFreeAll, "FreeAll", kKindOther, nullptr, 0, _, _},
    {kTagDefineShape3, "DefineShape3", kKindShape, "shape", 0, I, _},
    {kTagDefineText2, "DefineText2", kKindText, "text", 0, I, _},
    {kTagDefineButton2, "DefineButton2", kKindButton, "button", 0, I, _},
    {kTagDefineBitsJPEG3, "DefineBitsJPEG3", kKindImage, "image", 0, I, _},
    {kTagDefineBitsLossless2, "DefineBitsLossless2", kKindImage, "image", 0, I, L},
    {kTagDefineEditText, "DefineEditText", kKindText, "text", 0, I, _},
    {kTagDefineVideo, "DefineVideo", kKindVideo, "video", 0, I, _},
    {kTagDefineSprite, "DefineSprite", kKindSprite, "sprite", 0, I, _},
    {kTagNameCharacter, "NameCharacter", kKindOther, nullptr, 0, _, _},
    {kTagSerialNumber, "SerialNumber", kKindOther, nullptr, 0, _, _},
    {kTagDefineTextFormat, "DefineTextFormat", kKindTextFormat, "tformat", 0, _, _},
    {kTagFrameLabel, "FrameLabel", kKindOther, nullptr, 0, _, _},
    {44, nullptr, kKindOther, nullptr, 0, _, _},
    {kTagSoundStreamHead2, "SoundStreamHead2", kKindStreamSound, "streamsound", 0, _, _},
    {kTagDefineMorphShape, "DefineMorphShape", kKindMorphShape, "mshape", 0, I, _},
    {kTagFrameTag, "FrameTag", kKindOther, nullptr, 0, _, _},
    {kTagDefineFont2, "DefineFont2", kKindFont, "font", 0, I, _},
    {kTagGenCommand, "GenCommand", kKindOther, nullptr, 0, _, _},
    {kTagDefineCommandObject, "DefineCommandObj", kKindCommand, "command", 0, _, _},
    {kTagCharacterSet, "CharacterSet", kKindOther, nullptr, 0, _, _},
    {kTagExternalFont, "FontRef", kKindOther, nullptr, 0, _, _},
    {53, nullptr, kKindOther, nullptr, 0, _, _},
    {54, nullptr, kKindOther, nullptr, 0, _, _},
    {55, nullptr, kKindOther, nullptr, 0, _, _},
    {kTagExportAssets, "ExportAssets", kKindOther, "Export Assets", 0, _, _},
    {kTagImportAssets, "ImportAssets", kKindOther, "import assets", 6, _, _},
    {kTagEnableDebugger, "EnableDebugger", kKindOther, nullptr, 6, _, _},
    {kTagDoInitAction, "DoInitAction", kKindOther, nullptr, 6, _, _},
    {kTagDefineVideoStream, "VideoStreamHead", kKindVideoStream, "streamvideo", 6, I, _},
    {kTagVideoFrame, "VideoStreamBlock", kKindVideoFrame, "streamvideo", 6, _, _},
    // Named like the other font codes but of no kind: DefineFontInfo2 gets no
    // tree item of its own, as given.
    {kTagDefineFontInfo2, "DefineFontInfo2", kKindOther, "font", 6, _, _},
    {kTagDebugID, "DebugID", kKindOther, nullptr, 6, _, _},
    {kTagEnableDebugger2, "EnableDebugger2", kKindOther, nullptr, 6, _, _},
    {kTagScriptLimits, "ScriptLimits", kKindOther, nullptr, 6, _, _},
    {kTagSetTabIndex, "SetTabIndex", kKindOther, nullptr, 6, _, _},
    {67, nullptr, kKindOther, nullptr, 6, _, _},
    {68, nullptr, kKindOther, nullptr, 8, _, _},
    {kTagFileAttributes, "stagFileAttributes", kKindOther, "File Attributes", 8, _, _},
    {kTagPlaceObject3, "PlaceObject3", kKindOther, nullptr, 8, _, _},
    {kTagImportAssets2, "ImportAssets2", kKindOther, "import assets", 8, _, _},
    {kTagDoABCDefine, nullptr, kKindOther, nullptr, 8, _, _},
    {kTagDefineFontAlignZones, "DefineFontAlignZones", kKindOther, "font align zones", 8, _, _},
    {kTagCSMTextSettings, "CSMTextSettings", kKindCSMTextSettings, "CSM text settings", 8, _, _},
    {kTagDefineFont3, "DefineFont3", kKindFont, "font", 8, I, _},
    {kTagSymbolClass, "SymbolClass", kKindOther, nullptr, 9, _, L},
    {kTagMetadata, "MetaData", kKindOther, "Meta Data", 8, _, _},
    {kTagDefineScalingGrid, "ScalingGrid", kKindOther, "9 slice scaling grid", 8, _, _},
    {79, nullptr, kKindOther, nullptr, 8, _, _},
    {80, nullptr, kKindOther, nullptr, 8, _, _},
    {81, nullptr, kKindOther, nullptr, 8, _, _},
    {kTagDoABC, "DoABC", kKindOther, nullptr, 9, _, _},
    {kTagDefineShape4, "DefineShape4", kKindShape, "shape", 8, I, _},
    {kTagDefineMorphShape2, "DefineMorphShape2", kKindMorphShape, "mshape", 8, I, _},
    {85, nullptr, kKindOther, nullptr, 8, _, _},
    {kTagDefineSceneAndFrameLabelData, "DefineScene", kKindOther, nullptr, 8, _, _},
    {kTagDefineBinaryData, "DefineBinaryData", kKindBinaryData, nullptr, 9, I, _},
    {kTagDefineFontName, "DefineFontName", kKindOther, nullptr, 9, _, _},
    {kTagStartSound2, "StartSound2", kKindOther, nullptr, 9, _, _},
    {kTagDefineBitsJPEG4, "DefineBitsJPEG4", kKindImage, "image", 10, I, _},
    {kTagDefineFont4, "DefineFont4", kKindOther, nullptr, 10, I, _},
    {kTagMainMovie, "MainMovie", kKindOther, "unknown", 0, _, _},
};

// Every slot first gets its own index as its code, so an unlisted code such as 200 reports 200
// with the default fields. Each kRows row is then copied whole onto the slot of its code, and a
// second row for the same code would replace the first.
constexpr std::array<SWFTagInfo, 256> BuildTable()
{
    std::array<SWFTagInfo, 256> table{};
    for (unsigned code = 0; code < table.size(); ++code)
        table[code].code = static_cast<uint16_t>(code);
    // Rows need not be in order or complete. The explicit gap rows matter only where they set a
    // minVersion, as 67 and 68 do.
    for (const SWFTagInfo& row : kRows)
        table[row.code] = row;
    return table;
}

// A null name maps to "unknown", so every entry is a usable view. For example, kTagDoABCDefine
// (72) has an enumerator but a null name, so it reads "unknown".
constexpr std::array<std::string_view, 256> BuildNames(const std::array<SWFTagInfo, 256>& t)
{
    std::array<std::string_view, 256> names{};
    for (unsigned code = 0; code < t.size(); ++code)
        names[code] = t[code].name ? t[code].name : "unknown";
    return names;
}

}  // namespace swftag_detail

// The table is built during compilation, and inline constexpr gives one table shared by every
// translation unit that includes this header.
inline constexpr std::array<SWFTagInfo, 256> kSWFTagTable = swftag_detail::BuildTable();

// Tag names by code; codes without a name read "unknown".
inline constexpr std::array<std::string_view, 256> kSWFTagNames =
    swftag_detail::BuildNames(kSWFTagTable);

// The row of `code`; codes above 255 answer the row of an unknown code
// (whose code field reads 0).
inline constexpr SWFTagInfo kSWFUnknownTag{};
// Any unsigned code may be passed. For 300 the answer is kSWFUnknownTag, whose code field equals
// kTagEnd's, so compare the argument rather than info.code to tell End apart from an out-of-range
// code.
constexpr const SWFTagInfo& SWFTagInfoOf(unsigned code)
{
    return code < kSWFTagTable.size() ? kSWFTagTable[code] : kSWFUnknownTag;
}

// The answer comes from the precomputed views: 2 gives "DefineShape", while 16 and 1000 give
// "unknown".
constexpr std::string_view SWFTagName(unsigned code)
{
    return code < kSWFTagNames.size() ? kSWFTagNames[code] : std::string_view("unknown");
}

// The word of display names: the kind's word, else the tag name.
constexpr std::string_view SWFTagKindName(unsigned code)
{
    // Examples: 32 gives "shape". DoAction (12) has no kindName, so it gives its tag name.
    // DefineFontInfo2 (62) gives "font" even though its kind is Other. MainMovie (255) gives
    // "unknown" from its kindName, not "MainMovie". Codes 16 and 300 fall through to "unknown".
    const SWFTagInfo& info = SWFTagInfoOf(code);
    return info.kindName ? std::string_view(info.kindName) : SWFTagName(code);
}
