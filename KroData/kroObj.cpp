/*
 * Holds the table of type codes with their class names and record flags, answers lookups into it,
 * and defines the out-of-line destructor of the object root. FindGObjType binary-searches the
 * table, so its rows must stay in ascending code order; GObjTypeTable hands out the whole array
 * with its row count.
 */
#include "KroData/kroObj.h"

#include <algorithm>
#include <iterator>

namespace kroData {

namespace {

// Rows must stay sorted by code for the lower_bound in FindGObjType; a row out of order would make
// lookups miss codes that are present.
constexpr kroGObjTypeInfo kTypes[] = {
    {kroTypeImage, "kroImage", true},
    {kroTypeSound, "kroSound", true},
    {kroTypeFont, "kroFont", true},
    {kroTypeAction, "kroAction", true},
    {kroTypeVideo, "kroVideo", true},
    {kroTypeProject, "kroProject", true},
    {kroTypeLibrary, "kroLibrary", true},
    {kroTypeMovieClip, "kroMovieClip", true},
    {kroTypeLayer, "kroLayer", true},
    {kroTypeFrameClip, "kroFrameClip", true},
    {kroTypeGroup, "kroGroup", true},
    {kroTypeShape, "kroShape", true},
    {kroTypeText, "kroText", true},
    {kroTypeSoundInstance, "kroSoundInstance", false},
    {kroTypeCharacter, "kroCharacter", false},
    {kroTypeLineStyle, "kroLineStyle", false},
    {kroTypeFillStyle, "kroFillStyle", false},
    {kroTypeColor, "kroColor", false},
    {kroTypeMatrix, "kroMatrix", false},
    {kroTypeGradient, "kroGradient", false},
    {kroTypeCxform, "kroCxform", false},
};

}  // namespace

const kroGObjTypeInfo* FindGObjType(uint32_t code)
{
    const auto* it = std::lower_bound(std::begin(kTypes), std::end(kTypes), code,
                                      [](const kroGObjTypeInfo& row, uint32_t c) { return row.code < c; });
    return it != std::end(kTypes) && it->code == code ? it : nullptr;
}

const kroGObjTypeInfo* GObjTypeTable(int& count)
{
    count = static_cast<int>(std::size(kTypes));
    return kTypes;
}

kroObj::~kroObj() = default;

}  // namespace kroData
