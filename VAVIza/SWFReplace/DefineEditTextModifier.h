// DefineEditText records rewritten: HTML fields field by field with a new
// text and new edit flags; plain fields with a new text in a new font, whose
// record joins the composite font list; without settings only the initial
// text is exchanged.
#pragma once

#include <cstdint>
#include <string>

#include "VAVIza/SWFReplace/SWFBufferModifier.h"

class CSWFParse;
class CSWFTag;

class DefineEditTextModifier : public CSWFBufferModifier {
public:
    DefineEditTextModifier() = default;
    DefineEditTextModifier(CSWFTag* tag, CSWFParse* movie, const FONT_SETTINGS* settings, ContainedReplaceFunc func)
        : m_textTag(tag), m_SzContainedRepFunc(func), m_settings(settings), m_movie(movie) {}
    ~DefineEditTextModifier() override;

    void Modify() override { ProcessDefineEditText(); }
    void ProcessDefineEditText();
    // Writes `fontId` after the id, bounds and flag word of the record (with
    // `hasHeader`, after its header); the bounds' byte length, or 0 when the
    // record is too short.
    static int ModifedDynamicTextUesdFontID(uint8_t* record, uint32_t length, uint16_t fontId, bool hasHeader);

    // No character id was left for the new font.
    bool NoIdLeft() const { return m_noIdLeft; }

    CSWFTag* m_textTag = nullptr;  // not owned
    ContainedReplaceFunc m_SzContainedRepFunc = nullptr;
    const FONT_SETTINGS* m_settings = nullptr;  // not owned
    CSWFParse* m_movie = nullptr;               // not owned

private:
    bool m_noIdLeft = false;
};
