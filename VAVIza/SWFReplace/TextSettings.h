// The text settings a text record starts from in the text pane: read from
// the record's properties.
#pragma once

#include "VAVIza/SWFReplace/ReplaceTypes.h"

class CSWFTag;

// Kind 1 for static texts, 3 for HTML edit texts, 2 for other edit texts.
void InitFontSettingsFromTag(FONT_SETTINGS& settings, const CSWFTag* tag);
// "ARGB(aarrggbb)" as 0xFFrrggbb; 0 for anything else.
int FontSettingsColor(const std::string& property);
