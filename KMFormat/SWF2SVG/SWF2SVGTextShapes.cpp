// Texts broken into glyph shapes, and the other text helpers the application
// does not call.
#include <memory>
#include <set>

#include "KMCommon/MacCommon/FileUtil.h"
#include "KMCommon/common/UTF8.h"
#include "KMCommon/common/XmlText.h"
#include "KMFormat/SWF2SVG/SWF2SVG.h"
#include "SWFBase/SWFParse/SWFParse.h"
#include "SWFBase/SWFParse/SWFTag.h"
#include "VAVIza/CSWFLib/kroDataKeeper.h"
#include "VAVIza/CSWFLib/kroFont.h"
#include "VAVIza/CSWFLib/kroFrameClip.h"
#include "VAVIza/CSWFLib/kroLibrary.h"
#include "VAVIza/CSWFLib/kroMovieClip.h"
#include "VAVIza/CSWFLib/kroParagraph.h"
#include "VAVIza/CSWFLib/kroSWFImporter.h"
#include "VAVIza/CSWFLib/kroShape.h"
#include "VAVIza/CSWFLib/kroStyles.h"
#include "VAVIza/CSWFLib/kroText.h"

namespace {

// Sprites inside sprites: deeper timelines are not walked.
constexpr int kMaxTimelineDepth = 32;

// Gives the caller its own copy of the outline: each record is cloned, so the outline passed in is
// left as it is. The copy gets exactly one solid fill style in the given colour and no line
// styles.
std::unique_ptr<kroShape> SolidCopy(const kroShape& outline, const kroColor& color)
{
    auto shape = std::make_unique<kroShape>();
    for (const auto& r : outline.m_records)
        shape->m_records.emplace_back(r->Clone());
    auto fill = std::make_unique<kroFillStyle>(fillSolid);
    fill->m_color = color;
    shape->m_fillStyles.push_back(std::move(fill));
    return shape;
}

// Walks depth first over every layer, frame clip and key of the clip. A sprite is never handed to
// visit; its own timeline is walked in its place. Every other placed object is visited together
// with the character of its key.
template <class Visit>
void WalkKeys(kroMovieClip* clip, int depth, std::set<kroMovieClip*>& seen, const Visit& visit)
{
    // The seen set makes a clip that is reached twice, including a sprite that places itself, be
    // walked once. The depth limit stops long chains of nested sprites.
    if (!clip || depth > kMaxTimelineDepth || !seen.insert(clip).second)
        return;
    for (const auto& layer : clip->m_layerList) {
        if (!layer)
            continue;
        for (const auto& fc : layer->m_frameClips) {
            if (!fc)
                continue;
            for (const auto& key : fc->m_keys) {
                if (!key || !key->m_obj)
                    continue;
                kroObj* obj = key->m_obj;
                if (obj->IsGObjInstanceOf(kroFamilySprite))
                    WalkKeys(static_cast<kroSprite*>(obj)->m_pMovieClip.get(), depth + 1, seen, visit);
                else
                    visit(obj, key->GetCharacter(0));
            }
        }
    }
}

}  // namespace

// Appends one filled shape and its matrix for each drawable glyph record, in record order; entries
// already in out are kept.
void CSWF2SVG::BreakApartTextToShapes(kroText* text, kroMatrix* matrix, ShapeList* out)
{
    if (!text || !out)
        return;
    // A dynamic text with content rebuilds its glyph records first, so the loop below sees the
    // current text.
    if (text->m_textType == gtextDynamic && text->m_dynaInfo.HasText()) {
        text->ConvertFromKroText();
        text->BuildRecord();
    }
    // Without a caller matrix, the text's own matrix alone places the glyphs.
    const kroMatrix outer = matrix ? text->m_matrix * *matrix : text->m_matrix;
    for (const auto& rec : text->m_glyphRecords) {
        // Codes up to 0x20 (space and control codes), glyphs left of the origin and records
        // without a font give no shape.
        if (!rec || rec->m_nCode <= 0x20 || rec->m_x < 0 || !rec->m_pFont)
            continue;
        // Starts at 1, so the height is used whole unless GlyphOutline changes it.
        int divisor = 1;
        kroShape* outline = GlyphOutline(*rec->m_pFont, rec->m_nCode, divisor);
        if (!outline)
            continue;
        // A record height of 20 * 1020 with a divisor of 1 gives a scale of 20.
        const float scale = static_cast<float>((rec->m_nHeight / divisor) / 1020.0);
        // The glyph is scaled and moved to the record's position, then placed by the outer matrix.
        // In the test, x 300 with a text x of 1000 and a caller x of 7 ends at 1307.
        out->emplace_back(SolidCopy(*outline, rec->m_color),
                          kroMatrix(scale, scale, 0, 0, rec->m_x, rec->m_y) * outer);
    }
}

// Returns false for a null text or an empty path; otherwise it returns the result of the atomic
// write.
bool CSWF2SVG::TextConvert(kroText* text, const std::string& path, kroMatrix* matrix, bool withHead)
{
    if (!text || path.empty())
        return false;
    // With withHead, the glyphs are wrapped in the document head and a closing svg tag.
    if (withHead)
        InitSVGFileHead();
    ShapeList glyphs;
    BreakApartTextToShapes(text, matrix, &glyphs);
    // Each glyph carries its full placement in its own kroMatrix, so the MATRIX argument stays the
    // identity.
    for (auto& [shape, m] : glyphs)
        svg_draw_shape(shape.get(), MATRIX(), &m);
    if (withHead)
        m_doc << "</svg>" << '\n';
    // The whole document so far is written, including anything drawn before this call.
    const std::string doc = m_doc.str();
    return WriteFileAtomic(path, doc.data(), doc.size());
}

// Draws the glyphs of every text entry into the document and returns how many glyph shapes were
// drawn. Shapes and null entries in the list are passed over.
int CSWF2SVG::TextConvert(const ObjList& texts)
{
    int written = 0;
    for (const auto& [obj, m] : texts) {
        if (!obj || obj->m_objType != kroTypeText)
            continue;
        // Copied because BreakApartTextToShapes takes a non-const matrix pointer.
        kroMatrix matrix = m;
        ShapeList glyphs;
        BreakApartTextToShapes(static_cast<kroText*>(obj), &matrix, &glyphs);
        for (auto& [shape, gm] : glyphs) {
            svg_draw_shape(shape.get(), MATRIX(), &gm);
            ++written;
        }
    }
    return written;
}

// Appends, without clearing out, every text and shape placed in the clip and its sprites, in walk
// order. Each comes with the matrix of its key, or the identity when the key has no character.
void CSWF2SVG::GetAllKroTexts(kroMovieClip* clip, ObjList* out)
{
    if (!out)
        return;
    std::set<kroMovieClip*> seen;
    WalkKeys(clip, 0, seen, [&](kroObj* obj, kroCharacter* ch) {
        if (obj->m_objType == kroTypeText || obj->m_objType == kroTypeShape)
            out->emplace_back(obj, ch ? ch->m_matrix : kroMatrix());
    });
}

// Fills the maps keyed by object id; emplace keeps the first object and key seen for an id. Either
// map may be null.
void CSWF2SVG::GetAllKroTexts2(kroMovieClip* clip, std::map<int, kroObj*>* objects,
                               std::map<int, kroCharacter*>* keys)
{
    std::set<kroMovieClip*> seen;
    WalkKeys(clip, 0, seen, [&](kroObj* obj, kroCharacter* ch) {
        if (obj->m_objType != kroTypeText && obj->m_objType != kroTypeShape)
            return;
        if (objects)
            objects->emplace(obj->m_id, obj);
        if (keys && ch)
            keys->emplace(obj->m_id, ch);
        // Each shape also goes into the document through WriteGlyphKey, even when both maps are
        // null.
        if (obj->m_objType == kroTypeShape)
            WriteGlyphKey(static_cast<kroShape*>(obj), ch);
    });
}

// Writes one SVG text element per non-empty text block of a dynamic HTML text, placed in pixels
// from its bounds and line metrics. Any other text writes nothing.
void CSWF2SVG::output_html_text(CSWFParse* parse, kroText* text)
{
    if (!text || text->m_textType != gtextDynamic || !text->m_dynaInfo.IsHTML())
        return;
    text->ConvertFromKroText();
    kroMatrix placement;
    int filter = 0;
    auto* root = parse ? dynamic_cast<CSWFSpriteTag*>(parse->m_pRootTag) : nullptr;
    // Looks up the filter number by text id under the root sprite tag; a null parse gives a null
    // root.
    get_character_matrix_by_id(root, text->m_id, &placement, filter, text->m_bounds.Width(), text->m_bounds.Height());
    // A non-zero filter wraps all the blocks in one group that refers to that filter.
    if (filter)
        m_doc << "<g style=\"filter:url(#filter" << filter << ");\">" << '\n';
    for (const auto& line : text->m_lines) {
        if (!line)
            continue;
        // The baseline goes from twips to pixels: a bounds top of 40, a draw y of 0 and an ascent
        // of 200 give (40 + 0 + 200) / 20 = 12.
        const double y = (static_cast<double>(text->m_bounds.top) + line->m_nDrawY + line->m_nAscent) / 20.0;
        for (const auto& block : line->m_TextBlockList) {
            if (!block || block->m_strText.empty())
                continue;
            const double x = (static_cast<double>(text->m_bounds.left) + line->GetDrawX(block.get())) / 20.0;
            // Red sits in the low byte, so 0x0000FF00 is written as rgb(0,255,0).
            const uint32_t c = block->m_clrFont;  // 0x00BBGGRR
            // The font face and the text go through XmlEscape; white-space:pre keeps runs of
            // spaces as written.
            m_doc << "<text " << "font-size=\"" << SvgNum(block->m_nFontSize / 20.0) << "\" " << "fill=\"rgb("
                  << (c & 0xFF) << "," << ((c >> 8) & 0xFF) << "," << ((c >> 16) & 0xFF) << ")\" "
                  << "font-family=\"" << XmlEscape(CUTF8::WSTR2UTF(block->m_strFontFace)) << "\" " << "x=\""
                  << SvgNum(x) << "\" y=\"" << SvgNum(y) << "\" "
                  << "fill-rule=\"nonzero\" style=\"white-space:pre\" " << ">"
                  << XmlEscape(CUTF8::WSTR2UTF(block->m_strText)) << "</text>" << '\n';
        }
    }
    if (filter)
        m_doc << "</g>" << '\n';
}

// Parses the movie, imports it into a fresh library and returns how many top-level tags of the
// listed kinds were imported as library objects. Returns -1 when the file does not parse, the root
// is not a sprite tag or no data keeper exists.
int CSWF2SVG::SWF2KRS(const std::string& swfPath, const std::string&)
{
    CSWFParse parse;
    if (!parse.ParseFileStructure(swfPath.c_str(), false))
        return -1;
    auto* root = dynamic_cast<CSWFSpriteTag*>(parse.m_pRootTag);
    if (!root)
        return -1;
    kroConversionGuard guard;
    kroDataKeeper* keeper = kroDataKeeper::Instance();
    if (!keeper)
        return -1;
    // Replaces the keeper's library with an empty one, so only this movie's objects can be found.
    keeper->SetLibrary(std::make_unique<kroLibrary>());
    kroLibrary* library = keeper->GetLibrary();
    kroSWFImporter::InstallLibraryHooks(library);
    // The block closes before ReleaseInstance, so the importer and the imported movie are
    // destroyed while the keeper and its library still exist.
    int found = 0;
    {
        kroSWFImporter importer(&parse, library);
        auto movie = std::make_unique<kroSprite>();
        importer.ImportSWFMovie(root, movie.get(), true);
        // A tag counts only when its code is in this set and the library holds an object with the
        // tag's id.
        static const std::set<unsigned> kinds = {6, 21, 35, 36, 20, 90, 2, 22, 32, 83, 11, 33, 37};
        for (CSWFTag* tag : root->m_childList)
            if (tag && kinds.count(tag->Code()) && library->FindObjByID(tag->ID()))
                ++found;
    }
    kroDataKeeper::ReleaseInstance();
    return found;
}
