// The string replacement driver of one parsed movie: from caller-supplied
// replacement functions it makes replacement records for the strings of
// ActionScript 1/2 action blocks, ActionScript 3 string tables and texts; the
// caller hands them to the movie rewriter.
//
// Two tables configure it, read from the application's configuration folder
// ($XDG_CONFIG_HOME/vexorin/): "conftable.txt" (work folders, the debug dump
// switch, the outside compilers) and "fonttable.txt" (font name -> font
// movie). Each line holds a key and a value in double quotes.
//
// The replacement functions, g_CTX and the configuration table are
// process-wide: every operation holds the process-wide conversion lock, and
// a caller that sets g_CTX holds it for the whole run.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "VAVIza/SWFReplace/ReplaceTypes.h"

class CSWFActionSegment;
class CSWFParse;
class CSWFTag;

using StringTable = std::map<std::string, std::string>;

// 0 redraws replaced static texts with the replacement font, any other value
// mixes the old font and the replacement font.
enum TextReplaceMode : int { kTextUseNewFont = 0, kTextUseMixedFont = 1 };

class CSWFTagReplacer {
public:
    explicit CSWFTagReplacer(CSWFParse* movie);
    ~CSWFTagReplacer();
    CSWFTagReplacer(const CSWFTagReplacer&) = delete;
    CSWFTagReplacer& operator=(const CSWFTagReplacer&) = delete;

    // Fills `table` from the file; false when it cannot be read or a
    // non-empty line is malformed (no later line is stored).
    static bool LoadTable(const std::string& path, StringTable& table);
    // One line: key between the first two quotes, value between the third
    // and the last (the rest of the line when the third is the last).
    static bool ParseTableLine(const std::string& line, std::string& key, std::string& value);

    // Stores both functions (the first also as the modifiers' function) and
    // loads the configuration table.
    void SetStringReplaceFun(StringReplaceFunc func, ContainedReplaceFunc containedFunc);
    // Loads the replacement font for redrawn static texts: the font table's
    // movie for `fontName`, else the configuration folder's fallback font;
    // it takes the movie's smallest free id. False when no font could be read.
    bool SetFontFile(const char* fontName);
    // Records for the static and edit texts whose strings the functions
    // change (edit texts only with the contained-replace function); when a static text is drawn with the replacement font, one more
    // record (without a record to replace) adds that font to the movie.
    void GetTextRepTag(std::vector<REP_TAG>& out, TextReplaceMode mode);
    // String mode replaces strings inside the bytecode; otherwise the sources
    // the contained-replace function edits are recompiled by the configured
    // outside compilers and the compiled bytes take the blocks' places.
    void GetAS12RepTag(std::vector<REP_TAG>& out, bool stringMode);
    void GetAS3RepTag(std::vector<REP_TAG>& out, bool stringMode);
    // Appends, block by block, the entries of `all` that belong to the block.
    static void PrepareASSegARCList(const std::vector<CSWFActionSegment*>& blocks,
                                    const std::vector<ASSEG_COMPILE_INFO>& all, std::vector<ASSEG_COMPILE_INFO>& out);
    void GetTextASTagList(std::vector<REP_TAG>& out, bool stringMode, TextReplaceMode mode);

    // The configuration folder (ending in '/') and the files in it.
    static std::string ConfigFolder();
    static std::string ConfTablePath() { return ConfigFolder() + "conftable.txt"; }
    static std::string FontTablePath() { return ConfigFolder() + "fonttable.txt"; }
    static std::string DefaultFontPath() { return ConfigFolder() + "defaultfont.swf"; }
    // A value of the configuration table; empty when missing.
    static std::string ConfValue(const std::string& key);

    static StringTable m_confTable;

    const std::string& TempPath() const { return m_tempPath; }
    const StringTable& FontTable() const { return m_fontTable; }
    bool DumpsOn() const { return m_outputModifyMemory; }

private:
    // The record rebuilt around its rewritten blocks (string mode) or the
    // compiled files (`compiled`); appended when it changed.
    void AppendActionRecord(std::vector<REP_TAG>& out, CSWFTag* owner, const std::vector<CSWFActionSegment*>& blocks,
                            std::vector<ASSEG_COMPILE_INFO>* compiled);
    void GetCompiledAS3RepTag(std::vector<REP_TAG>& out);

    CSWFParse* m_SWFParser;
    StringReplaceFunc m_stringRepFunc = nullptr;
    ContainedReplaceFunc m_stringContainedRepFunc = nullptr;
    StringTable m_fontTable;
    std::string m_tempPath;
    bool m_outputModifyMemory = false;
    std::string m_outputMemoryPath;
};
