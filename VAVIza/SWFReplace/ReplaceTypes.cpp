/*
 * Fills a FONT_SETTINGS from a complete set of edit-text settings in one call, overwriting every
 * field it has.
 */
#include "VAVIza/SWFReplace/ReplaceTypes.h"

void FONT_SETTINGS::InitDynamicSetting(const std::string& newText, const std::string& font, int newHeight,
                                       int newColor, bool newBold, bool newItalic, bool newEditable,
                                       bool newSelectable, bool newBorder, TextLine_Type newLineType,
                                       TextAlign_Type newAlign)
{
    text = newText;
    fontName = font;
    height = newHeight;
    color = newColor;
    bold = newBold;
    italic = newItalic;
    editable = newEditable;
    selectable = newSelectable;
    border = newBorder;
    lineType = newLineType;
    align = newAlign;
    // Any earlier kind is replaced by 2, so a setting that held static text or HTML edit text
    // becomes edit text with a new font.
    kind = 2;
}
