// Turns the selected item of the resource tree into something to show: a
// small temporary movie for a resource or a frame, or a code page for a
// script item. One instance per thread; it owns the two temporary files.
#pragma once

#include <memory>
#include <string>

#include "SWFBase/SWFSDK/SWFTypes.h"

struct TREENAMES;
struct ScriptCodeStyle;
class CCocoaSWFParser;

class CSWFDataProcess {
public:
    static CSWFDataProcess* Instance();

    // The temporary movie and page are made now, or on first use when
    // makeTempFiles is false (the command line writes where it is told).
    explicit CSWFDataProcess(bool makeTempFiles = true);
    ~CSWFDataProcess();
    CSWFDataProcess(const CSWFDataProcess&) = delete;
    CSWFDataProcess& operator=(const CSWFDataProcess&) = delete;

    // Path of the file to show, or "" when the item has nothing to show or
    // the file could not be written.
    std::string ProcessSelectedItem(TREENAMES* node);
    std::string ProcessTags(TREENAMES* node);
    std::string ProcessFrame(TREENAMES* node);
    // Code text of a script item (an HTML page while colouring is on); "" for
    // other items.
    std::string ProcessActionItem(TREENAMES* node);
    // Writes the text after a UTF-8 byte-order mark to the code page; answers
    // its path, or "" when it could not be written.
    std::string SaveActionScript(const std::string& text);
    // Shows MXML text (escaped) in a read-only text area.
    std::string SaveMXMLScript(const std::string& text);

    // Writes a one-resource movie of a tag or frame node to `path`. Answers
    // false, with a reason, when the node has no movie or writing failed.
    bool SaveItemMovie(TREENAMES* node, const std::string& path, std::string& reason);
    // Why the node makes no one-resource movie; empty when it makes one.
    std::string ItemMovieRefusal(const TREENAMES* node) const;

    // Code style, written by the callers before they ask for code.
    int m_nCodeType = 0;  // 0 source, 1 P-code, 2 raw data
    bool m_bGenComment = true;
    int m_nBraces = 0;
    int m_nIdent = 4;

    std::string m_strSwfFile;
    std::string m_strHtmlFile;
    SRECT m_rcMovie;

    // The parsed movie that owns the items; the open movie when null.
    CCocoaSWFParser* m_pMovie = nullptr;

private:
    CCocoaSWFParser* Movie() const;
    ScriptCodeStyle Style() const;
};

// Escapes &, <, >, " and ' for text placed in a page.
std::string EscapeHTML(const std::string& text);
// A page that shows plain text as it is.
std::string PlainTextPage(const std::string& text);
