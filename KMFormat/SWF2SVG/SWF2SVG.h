// The SVG converter: one movie becomes one SVG document holding every shape
// as a group with its transform, or, for a movie without shapes, its texts as
// glyph outlines or as SVG text with an SVG font. Paths come from the shape
// edges regrouped by style (SVGPath.h); gradient and bitmap fills are written
// as definitions just before the path that uses them.
//
// Group, definition, filter and glyph path ids come from process-wide
// counters, so the ids of one process run never repeat. A conversion uses
// the model keeper and the importer's options: it holds the conversion lock.
// Numbers are written with the classic locale and six significant digits.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <utility>
#include <string>
#include <vector>

#include "KMFormat/SWF2SVG/SVGPath.h"
#include "SWFBase/SWFSDK/SWFTypes.h"

class CSWFParse;
class CSWFTag;
class CSWFSpriteTag;
class CSWFFilter;
class kroObj;
class kroLibrary;
class kroShape;
class kroText;
class kroMorphShape;
class kroMovieClip;
class kroMatrix;
class kroCxform;
class kroColor;
class kroFont;
class kroCharacter;
class kroFillStyle;
class kroLineStyle;
class CMorphShapeCreater;
class CPasteHTML;

class CSWF2SVG {
public:
    CSWF2SVG();
    ~CSWF2SVG();
    CSWF2SVG(const CSWF2SVG&) = delete;
    CSWF2SVG& operator=(const CSWF2SVG&) = delete;

    // Writes the SVG document of the movie at swfPath to svgPath (through a
    // temporary file renamed into place). False when the movie cannot be read
    // or the document cannot be written.
    bool ConvertToSVG(const std::string& swfPath, const std::string& svgPath);
    bool StartConvert();
    // The reason of the last failure of ConvertToSVG.
    const std::string& Error() const { return m_error; }

    void InitSVGFileHead();
    void InitSVGFileEnd();
    // The document written so far.
    std::string Document() const { return m_doc.str(); }

    static bool has_shape(CSWFParse* parse);
    bool get_all_shape(CSWFParse& parse);
    void GetAllShapeTags(CSWFSpriteTag* sprite, std::map<CSWFTag*, MATRIX>* out);
    void ShapeConvert(CSWFParse* parse, std::map<CSWFTag*, MATRIX>* shapes);
    bool ShapeConvert(CSWFParse* parse, CSWFTag* tag, const std::string& path);
    bool ShapeConvert(CSWFParse* parse, CSWFTag* tag, const MATRIX& matrix, const std::string& path);
    // Installs a fresh model library with the converter's callbacks in the
    // keeper; null without a keeper. Callers hold the conversion lock.
    static kroLibrary* InstallLibrary();
    static void SetImporterOptions(bool staticTextToShape);
    void add_obj(kroObj* obj);
    kroObj* get_obj_by_id(int id);
    bool isContainedImage(const char*) { return false; }
    void remove_obj_by_id(int) {}
    void TransShape(std::vector<kroObj*>&, kroObj*) {}

    // --- shapes to paths
    // Appends the shape's style groups.
    void convert_shape(kroShape* shape, std::vector<std::unique_ptr<_SVG_>>& groups);
    // One shape as a group; the MATRIX is used when no kroMatrix is given.
    void svg_draw_shape(kroShape* shape, const MATRIX& matrix, kroMatrix* kmatrix);
    void svg_draw_shape(_SVG_* group);
    // The opening of a path element; false (nothing written) when the
    // path's style index lies outside the group's table.
    bool draw_style(_path_* path, std::vector<kroFillStyle*>& fills, std::vector<kroLineStyle*>& lines);
    // The path data of every chain.
    void draw_path(const _path_* path);
    static void WriteMatrix(const kroMatrix& m, std::ostream& out);

    // --- styles and definitions
    void get_fill_style(kroFillStyle* fill, std::string* out);
    void get_line_style(kroLineStyle* line, std::string* out);
    void DefineFillStyle(kroFillStyle* fill, std::string& id);
    static void DefineSolidFill(const kroColor& color, std::ostream& out);
    void DefineSolidFill(kroFillStyle* fill);
    void DefineLinearGradient(kroFillStyle* fill, const std::string& id);
    void DefineRadialGradient(kroFillStyle* fill, const std::string& id);
    void DefineBitmapFill(kroFillStyle* fill, const std::string& id);
    // A complete style attribute of a plain-coloured line.
    void GetLineStyle(kroLineStyle* line, std::string* out);
    // The shape's line style at a 1-based index; unchanged for 0 or past the table.
    static void GetLineStyle(kroShape* shape, const int& index, kroLineStyle*& out);

    // --- filters
    // The number of the filter element written, 0 when none; width and
    // height are the object's size in whole pixels.
    int output_filter(const std::vector<CSWFFilter*>* filters, long width, long height);
    // Matrix and filter of the first display-list entry that shows the id
    // (width and height in twips).
    void get_character_matrix_by_id(CSWFSpriteTag* sprite, int id, kroMatrix* matrix, int& filter, long width,
                                    long height);
    static void filter_feComponentTransfer_slope(std::ostream& out, int in);
    static void filter_feGaussianBlur(std::ostream& out, long bx, long by, unsigned char passes);
    static void filter_offset(std::ostream& out, long distance, long angle, int sign, int result);
    static void filter_fecomposite(std::ostream& out, const char* in, const char* in2, const char* op, int k2, int k3,
                                   int result);
    static void filter_fecompositeex(std::ostream& out, int in, int in2, const char* op, int k2, int k3, int result);
    static void filter_feComponentTransfer_intercept(std::ostream& out, const unsigned char* rgb,
                                                     const unsigned short& strength, int result);

    // --- texts
    // The text path: every text of the root tag list.
    void get_all_font(CSWFParse* parse);
    // Every glyph shape of a timeline, last layer first.
    void output_text(kroMovieClip* clip);
    // One glyph as a group with one path.
    void WriteTextByShape(kroShape* shape, kroMatrix* matrix, kroCxform* cxform);
    void output_dynamic_text(CSWFParse* parse, kroText* text);
    // The SVG font of a font character.
    void output_font(int id);
    // A glyph outline as relative path data (y times ySign) into the
    // document, emptied first unless appending; answers its extent in pixels.
    int json_get_kroShape(kroShape* shape, int ySign, bool append);

    // The outline of a code: the movie's own glyph (divisor 20, twips) or the
    // installed face's (divisor 1); null when neither has one.
    static kroShape* GlyphOutline(kroFont& font, uint16_t code, int& divisor);

    // --- helpers without a caller in the application
    // A whole document for one text object (an edit text, or the sprite of a
    // static text) written to path.
    bool TextConvert(CSWFParse* parse, kroObj* obj, const std::string& path);
    // The UTF-8 text of every text segment, each followed by ";".
    static void ConvertFromHTML(CPasteHTML& html, std::string& out);
    // The text from position up to the separator; the position moves past it.
    static bool FindSubStr(const std::string& text, const std::string& separator, int& position, std::string& out);
    // A key up to ":" and a value up to ";" from the position on.
    static bool GetKeyValuePair(const std::string& text, int& position, std::string& key, std::string& value);

    using ShapeList = std::vector<std::pair<std::unique_ptr<kroShape>, kroMatrix>>;
    using ObjList = std::vector<std::pair<kroObj*, kroMatrix>>;
    // The glyphs of a text as shapes of one solid fill in the record's colour,
    // each with the glyph's matrix followed by the text's (and `matrix`'s).
    // A dynamic text with text is laid out first.
    static void BreakApartTextToShapes(kroText* text, kroMatrix* matrix, ShapeList* out);
    // A document of one group per glyph of the text, written to path.
    bool TextConvert(kroText* text, const std::string& path, kroMatrix* matrix, bool withHead);
    // The glyph groups of every text of the list into the document; the
    // number of glyphs written.
    int TextConvert(const ObjList& texts);
    // Texts and shapes of a timeline (sprites included) with their matrices.
    static void GetAllKroTexts(kroMovieClip* clip, ObjList* out);
    // The same walk keyed by object id; glyph shapes are written as
    // output_text writes them.
    void GetAllKroTexts2(kroMovieClip* clip, std::map<int, kroObj*>* objects, std::map<int, kroCharacter*>* keys);
    // An HTML text as one text element per run.
    void output_html_text(CSWFParse* parse, kroText* text);
    // Parses and imports a movie and looks up the model objects of its image,
    // shape and text tags; writes nothing. The number found, -1 when the
    // movie cannot be read.
    static int SWF2KRS(const std::string& swfPath, const std::string& unused);

    // Process-wide counters (their next values are one more).
    static int GroupCounter();
    static int DefinitionCounter();
    static int FilterCounter();
    static int TextPathCounter();

    std::map<int, kroMorphShape*> m_morphShapes;
    std::map<int, CMorphShapeCreater*> m_morphCreators;
    int m_lastId = 0;
    std::string m_srcPath;
    std::string m_dstPath;
    std::ostringstream m_doc;
    uint32_t m_stageWidth = 550;
    uint32_t m_stageHeight = 400;
    int32_t m_stageRect[4] = {0, 550, 0, 400};  // xmin, xmax, ymin, ymax
    std::set<int> m_clipIds;
    std::set<int> m_outputIds;
    int m_swfVersion = 0;
    std::map<int, int> m_aliasIds;
    std::set<int> m_notSupported;
    bool m_shapeHasBitmap = false;
    std::set<int> m_bitmapShapeIds;

private:
    void output_text(kroMovieClip* clip, int depth);
    // A glyph shape at its key's place (stage positions) in its key's colours.
    void WriteGlyphKey(kroShape* shape, kroCharacter* ch);

    std::string m_error;
    CSWFParse* m_parse = nullptr;  // the movie being converted
};

// A fresh text stream for SVG numbers: classic locale, six significant digits.
std::ostringstream SvgStream();
// Non-finite values are written as 0.
double SvgNum(double v);
