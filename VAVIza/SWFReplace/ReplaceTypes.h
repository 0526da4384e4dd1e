// The records the replacement engine exchanges: queued requests, their text
// settings, prepared replacement records, and the caller-supplied functions
// that decide string replacements.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CSWFTag;
class CSWFActionSegment;

// Decides one candidate string: null keeps it, else the new text (still the
// function's; copied at once).
using StringReplaceFunc = char* (*)(void** context, int index, char* text);
// Replaces inside a whole text: non-zero with a new[] text stored through
// `newText` (the caller frees it), 0 leaving it untouched.
using ContainedReplaceFunc = int (*)(void** context, char* text, char** newText);

// Handed to every replacement function; set by whoever starts a run. Guarded
// by the process-wide conversion lock.
extern void** g_CTX;

enum TextLine_Type : int { kTextSingleLine = 0, kTextMultiline = 1, kTextWordWrap = 2, kTextPassword = 3 };
enum TextAlign_Type : int { kTextAlignLeft = 0, kTextAlignRight = 1, kTextAlignCenter = 2 };

struct FONT_SETTINGS {
    bool editable = false;
    bool selectable = false;
    bool border = false;
    TextLine_Type lineType = kTextSingleLine;
    std::string text;      // UTF-8
    std::string fontName;
    int height = -1;       // pixels
    int color = -1;        // 0xAARRGGBB
    bool bold = false;
    bool italic = false;
    TextAlign_Type align = kTextAlignLeft;
    // 0 nothing, 1 static text, 2 edit text with a new font, 3 HTML edit text.
    int kind = 0;

    void InitDynamicSetting(const std::string& newText, const std::string& font, int newHeight, int newColor,
                            bool newBold, bool newItalic, bool newEditable, bool newSelectable, bool newBorder,
                            TextLine_Type newLineType, TextAlign_Type newAlign);
};

enum CompositeRepKind : int { kRepImage = 0, kRepShape = 1, kRepSound = 2, kRepText = 3, kRepNone = 4 };

// One queued request against a record of the open movie.
struct CompositeRep {
    CSWFTag* tag = nullptr;  // not owned
    std::string file;        // replacement file; empty for texts
    int kind = kRepNone;
    FONT_SETTINGS fontSettings;
};

// One prepared record. `data` is the body without the record header; for
// codes that start with a character id its first two bytes are a placeholder
// the rewriter fills with the replaced record's id. A null `tag` is a new
// record; code -1 keeps the replaced record's code.
struct REP_TAG {
    CSWFTag* tag = nullptr;  // not owned; matched by its file offset
    std::vector<uint8_t> data;
    int code = -1;

    uint32_t length() const { return static_cast<uint32_t>(data.size()); }
};

// One string of an ActionScript 3 string table.
struct Replacement {
    std::string oldString;
    std::string newString;  // UTF-8
    int index = 0;
    // The entry also names namespaces: they keep the old text in an entry of
    // their own, appended to the table.
    bool namesNamespace = false;
};

// One action block written out as source for an outside compiler.
struct ASSEG_COMPILE_INFO {
    CSWFActionSegment* segment = nullptr;  // not owned
    std::string sourceFile;
    std::string byteCodeFile;
};
