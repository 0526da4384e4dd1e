// A movie, or one sprite of a parsed movie, as one HTML page: the movie as a
// JSON object assigned to a script variable, then a script element that loads
// the player script, which lies outside this program.
//
// The JSON converter is the SVG converter with JSON writers: shapes reuse its
// style grouping and path data, so both documents draw the same outlines.
// A conversion holds the conversion lock (model keeper, importer options).
// Numbers carry at most six significant digits; text from the movie is made
// valid UTF-8, and "</" is written "<\/" so that no movie text can close the
// page's script element.
#pragma once

#include <json/value.h>

#include <iosfwd>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "KMFormat/SWF2SVG/SWF2SVG.h"

class CSWFFrame;
class CSWFActionSegment;
class kroButton;
class kroSprite;
class kroLibrary;
class kroSWFImporter;
struct CXFORM;
struct MATRIX;
struct SRECT;

enum ExportProgressFlags : int;
using Html5ProgressHook = long* (*)(ExportProgressFlags, int);

class CSWF2HTML5 : public CSWF2SVG {
public:
    CSWF2HTML5();
    ~CSWF2HTML5();

    // --- the page
    // The whole movie; false when it cannot be read or the page cannot be written.
    bool ConvertToJson(const std::string& swf, const std::string& html, const std::string& scriptSrc,
                       Html5ProgressHook progress);
    // One DefineSprite of a parsed movie (other tags answer false).
    bool ConvertTagToJson(CSWFParse* parse, CSWFTag* tag, const std::string& html, const std::string& scriptSrc);
    bool output_file_info(CSWFParse* parse, CSWFSpriteTag* sprite, Json::Value& root);
    void json_output_tag(CSWFParse* parse, CSWFTag* tag, Json::Value& root);
    void get_json_frame(Json::Value& out, CSWFSpriteTag* sprite, CSWFParse* parse, const SRECT* rect,
                        bool mainTimeline);
    void get_json_PlaceObject(CSWFFrame* frame, Json::Value& out, bool mainTimeline, const SRECT* rect);
    void json_add_frame_label(Json::Value& out, CSWFFrame* frame, CSWFParse* parse);
    void json_add_fame_sound(Json::Value& out, CSWFTag* tag, CSWFParse* parse);
    void json_add_fame_action(Json::Value& entry, CSWFFrame* frame);
    void json_get_clip_shape_id(CSWFSpriteTag* sprite);
    // The shape of a morph at a ratio as a definition of its own; its id
    // text is then in m_lastMorphId.
    bool json_add_morphshape(int id, int ratio);
    // Records that the sprite stands for its one placed character (no caller).
    bool sprite_to_shape(int id, CSWFSpriteTag* sprite);
    void print_do_not_support(int code);
    static bool isColorTrans(const CXFORM& cx);
    bool write_json_file(Json::Value& root, const std::string& html, const std::string& scriptSrc);
    static Json::Value get_json_rect(const SRECT& r);
    // The page text around the JSON text.
    static std::string PageText(const std::string& json, const std::string& scriptSrc);
    // Six significant digits, indented; "</" written "<\/".
    static std::string JsonText(const Json::Value& v);

    // --- shapes, styles, colours and matrices
    void json_output_svgshape(kroShape* shape, Json::Value& entry, int id, bool = false);
    void json_draw_shape(Json::Value& entry, bool clip, _SVG_* group);
    Json::Value get_json_fill_style(kroFillStyle* fill);
    Json::Value get_json_line_style(kroLineStyle* line);
    void get_json_radial_gradient(Json::Value& out, kroFillStyle* fill, int type);
    void get_json_bitmap_fill(Json::Value& out, kroFillStyle* fill);
    static std::string get_json_kroColor(const kroColor& c, bool hex);
    static std::string get_json_kroColor(unsigned long value);
    static Json::Value get_json_kroColor2(unsigned long value);
    static std::string get_json_matrix(const MATRIX& m);
    void json_get_morphshape(Json::Value& entry, CSWFParse* parse, CSWFTag* tag);
    bool get_json_path_from_morphshape(Json::Value& entry, int tp, int id);
    void get_json_path_from_shape(Json::Value& entry, CSWFParse* parse, CSWFTag* tag);

    // --- texts, fonts, buttons, actions, sounds and filters
    void json_output_text(Json::Value& entry, CSWFTag* tag, CSWFParse* parse);
    void json_output_static_text(Json::Value& entry, Json::Value& runs, kroText* text);
    void json_output_dynamic_text(Json::Value& entry, Json::Value& runs, kroText* text);
    void json_output_font(Json::Value& root, CSWFTag* tag);
    void json_output_button(CSWFTag* tag, CSWFParse* parse);
    // Over raw action bytes; true when a statement was written.
    bool json_add_action(const uint8_t* bytes, uint32_t length, uint32_t version, Json::Value& out);
    bool json_add_action(CSWFActionSegment* segment, Json::Value& out);
    void json_output_sound(Json::Value& root, CSWFTag* tag);
    void json_add_filter(const std::vector<CSWFFilter*>* filters, Json::Value& out, const SRECT* rect);

    // Why the last conversion failed.
    const std::string& JsonError() const { return m_jsonError; }
    // The console line of the last page written.
    const std::string& ReportLine() const { return m_report; }
    // Where the console line goes (standard output unless changed).
    std::ostream* m_console;

    Json::Value* m_rootJson = nullptr;
    // Path-data bytes of interpolated shapes after which no new ones are made.
    size_t m_morphBudget;

private:
    bool Convert(CSWFParse& parse, CSWFSpriteTag* sprite, Json::Value& root, bool mainTimeline, const SRECT* rect,
                 Html5ProgressHook progress);
    void ReleaseModel();
    void ClipIds(CSWFSpriteTag* sprite, std::set<const CSWFTag*>& visited, int depth);

    CSWFParse* m_jsonParse = nullptr;  // the movie being converted
    std::string m_lastMorphId;
    // Path data written for interpolated shapes, and the entry made for each
    // morph and ratio (shared once the budget is spent).
    size_t m_morphBytes = 0;
    std::map<std::pair<int, int>, std::string> m_morphMade;
    std::vector<std::unique_ptr<kroSprite>> m_imported;
    // One importer for every text of the movie: each new one would index
    // the whole library again.
    std::unique_ptr<kroSWFImporter> m_textImporter;
    std::string m_report;
    std::string m_jsonError;
};

// What one export did, for callers that report it.
struct Html5Result {
    std::string page;
    bool scriptCopied = false;
    std::string error;  // why it failed
};

// The entry of the export windows and of the resource export.
class CExportHtml5 {
public:
    // Folder of the player script; empty (no copy) until the application
    // sets it to its resource folder.
    static std::string m_sJSFilePath;
    static std::string m_sJSFileName;
    // When set, the page's script source; the player script is then not copied.
    static std::string m_sHtmlJsConfig;

    // The page path for a movie path: a ".swf" suffix (any case) becomes
    // ".html", anything else gets ".html" appended.
    static std::string DefaultPagePath(const std::string& swfPath);
    // On failure "0" goes to standard output.
    static bool ExportSwfFile(const std::string& swfPath, std::string htmlPath, void* progress);
    static bool ExportTag(CSWFParse* parse, CSWFTag* tag, const std::string& htmlPath);
    // The same with the console lines sent to `console` and the outcome told.
    static bool Export(const std::string& swfPath, std::string htmlPath, void* progress, std::ostream& console,
                       Html5Result* result);
    static bool ExportTag(CSWFParse* parse, CSWFTag* tag, const std::string& htmlPath, std::ostream& console,
                          Html5Result* result);
    // True when the player script was copied beside the page.
    static bool copy_js_file(const std::string& htmlPath);
};
