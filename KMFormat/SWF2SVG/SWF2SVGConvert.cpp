// A movie file to one SVG document: its shapes, or for a movie without
// shapes its texts, through the movie model.
#include <cmath>
#include <memory>

#include "KMCommon/MacCommon/FileUtil.h"
#include "KMFormat/SWF2SVG/MorphShapeCreater.h"
#include "KMFormat/SWF2SVG/SWF2SVG.h"
#include "SWFBase/SWFParse/SWFParse.h"
#include "SWFBase/SWFParse/SWFTag.h"
#include "VAVIza/CSWFLib/kroDataKeeper.h"
#include "VAVIza/CSWFLib/kroLibrary.h"
#include "VAVIza/CSWFLib/kroMorphShape.h"
#include "VAVIza/CSWFLib/kroMovieClip.h"
#include "VAVIza/CSWFLib/kroSWFImporter.h"
#include "VAVIza/CSWFLib/kroShape.h"
#include "VAVIza/CSWFLib/kroShapeParser.h"
#include "VAVIza/CSWFLib/kroText.h"

namespace {

// The tag codes that has_shape and GetAllShapeTags count as shapes, so ShapeConvert only ever
// visits tags with one of these codes.
bool IsShapeCode(unsigned code) { return code == 2 || code == 22 || code == 32 || code == 83; }

// Divides the span by 20 and rounds up, with 0 for an empty or reversed span; for example min -10
// and max 11000 give ceil(11010 / 20) = ceil(550.5) = 551.
uint32_t StageSize(int32_t min, int32_t max)
{
    const double v = std::ceil((static_cast<double>(max) - min) / 20.0);
    return v > 0 ? static_cast<uint32_t>(v) : 0;
}

// The library's shape builder: a shape parses its stored record once; a
// morph shape has its records paired.
void swf2svg_CreateShape(CSWFParse*, kroObj* obj)
{
    // InstallLibrary sets this as the library's m_pfnCreateShape; a shape with no stored data, and
    // any type other than shape or morph shape, is left untouched.
    if (!obj)
        return;
    if (obj->m_objType == kroTypeShape && obj->m_pData && obj->m_nDataLen > 0) {
        kroShapeParser parser;
        parser.Parse(obj->m_pData, obj->m_nDataLen, static_cast<kroShape*>(obj));
        obj->FreeData();
    } else if (obj->m_objType == kroTypeMorphShape) {
        CMorphShapeCreater().trans_shape(static_cast<kroMorphShape*>(obj));
    }
}

// InstallLibrary sets this as the library's m_pfnCreateText; each call returns a new heap object.
kroObj* swf2svg_CreateText() { return new kroText(); }

}  // namespace

// Gives the shared keeper a fresh library that carries this file's shape and text builders.
// Because ownership moves into the keeper, the pointer returned is the one the keeper now holds.
// Returns null when there is no keeper instance.
kroLibrary* CSWF2SVG::InstallLibrary()
{
    kroDataKeeper* keeper = kroDataKeeper::Instance();
    if (!keeper)
        return nullptr;
    auto library = std::make_unique<kroLibrary>();
    library->m_pfnCreateShape = swf2svg_CreateShape;
    library->m_pfnCreateText = swf2svg_CreateText;
    keeper->SetLibrary(std::move(library));
    return keeper->GetLibrary();
}

// These are static members of kroSWFImporter, so they hold for every importer until set again.
// Both import paths call this after building their importer and before importing, and only the
// text path passes true.
void CSWF2SVG::SetImporterOptions(bool staticTextToShape)
{
    kroSWFImporter::m_motionAnalyzePrecision = 1;
    kroSWFImporter::m_genGuidline = false;
    kroSWFImporter::m_convertMorphShapeToShapes = false;
    kroSWFImporter::m_usingSymbolName = false;
    kroSWFImporter::m_convertStaticTextToShape = staticTextToShape;
}

// Stores both paths, which StartConvert reads, and returns its result; when the result is false,
// m_error holds the reason.
bool CSWF2SVG::ConvertToSVG(const std::string& swfPath, const std::string& svgPath)
{
    m_srcPath = swfPath;
    m_dstPath = svgPath;
    return StartConvert();
}

bool CSWF2SVG::StartConvert()
{
    // Cleared first so that a successful run keeps no message from an earlier failure.
    m_error.clear();
    auto parse = std::make_unique<CSWFParse>();
    if (!parse->ParseFileStructure(m_srcPath.c_str(), false)) {
        m_error = parse->GetLastError();
        if (m_error.empty())
            m_error = "not a readable SWF movie";
        return false;
    }
    const SRECT& r = parse->m_rcFrame;
    m_stageWidth = StageSize(r.xmin, r.xmax);
    m_stageHeight = StageSize(r.ymin, r.ymax);
    // Kept in the order xmin, xmax, ymin, ymax, not as a position and a size.
    m_stageRect[0] = r.xmin;
    m_stageRect[1] = r.xmax;
    m_stageRect[2] = r.ymin;
    m_stageRect[3] = r.ymax;
    m_swfVersion = parse->m_nVersion;
    {
        // The model keeper, the importer's options and the id counters are shared.
        kroConversionGuard guard;
        InitSVGFileHead();
        // A movie with any top-level shape tag is written as its shapes alone; only a movie with
        // none goes through the text path.
        if (has_shape(parse.get()))
            get_all_shape(*parse);
        else
            get_all_font(parse.get());
        // The closing tag is written inside the guard, after the chosen path has appended its
        // groups to m_doc.
        m_doc << "</svg>" << '\n';
    }
    // The file is written after the guard's scope ends, so the shared state is released before the
    // write.
    const std::string text = m_doc.str();
    // Only this failure and a parse failure return false; a movie whose shapes or texts could not
    // be imported still writes a document.
    if (!WriteFileAtomic(m_dstPath, text.data(), text.size())) {
        m_error = "cannot be written";
        return false;
    }
    return true;
}

bool CSWF2SVG::has_shape(CSWFParse* parse)
{
    // Looks only at direct children of the root tag, not into nested sprites.
    if (!parse || !parse->m_pRootTag)
        return false;
    for (const CSWFTag* tag : parse->m_pRootTag->m_childList)
        if (tag && IsShapeCode(tag->Code()))
            return true;
    return false;
}

bool CSWF2SVG::get_all_shape(CSWFParse& parse)
{
    kroConversionGuard guard;
    kroLibrary* library = InstallLibrary();
    if (!library)
        return false;
    // A root that is not a sprite imports and draws nothing, yet the method still releases the
    // keeper and returns true.
    auto* root = dynamic_cast<CSWFSpriteTag*>(parse.m_pRootTag);
    if (root) {
        // The imported movie lives only to the end of this block, while its shapes are looked up
        // by id and drawn; m_parse is set just for the drawing.
        kroSWFImporter importer(&parse, library);
        SetImporterOptions(false);
        auto movie = std::make_unique<kroSprite>();
        importer.ImportSWFMovie(root, movie.get(), true);
        std::map<CSWFTag*, MATRIX> shapes;
        GetAllShapeTags(root, &shapes);
        m_parse = &parse;
        ShapeConvert(&parse, &shapes);
        m_parse = nullptr;
    }
    kroDataKeeper::ReleaseInstance();
    return true;
}

void CSWF2SVG::GetAllShapeTags(CSWFSpriteTag* sprite, std::map<CSWFTag*, MATRIX>* out)
{
    if (!sprite || !out)
        return;
    // Every shape tag gets the same matrix: that of the first character on the first frame's
    // display list, or a default MATRIX when there is no frame or that list is empty. Keys are tag
    // pointers, so each tag is stored once.
    MATRIX m;
    if (!sprite->m_frameList.empty() && sprite->m_frameList.front() &&
        !sprite->m_frameList.front()->m_displayList.empty()) {
        const CSWFCharacter* first = sprite->m_frameList.front()->m_displayList.front();
        if (first && first->m_pVal)
            m = first->m_pVal->m_matrix;
    }
    for (CSWFTag* tag : sprite->m_childList)
        if (tag && IsShapeCode(tag->Code()))
            out->emplace(tag, m);
}

void CSWF2SVG::ShapeConvert(CSWFParse* parse, std::map<CSWFTag*, MATRIX>* shapes)
{
    if (!shapes || !parse || !parse->m_pRootTag)
        return;
    // In tag order, whatever order the map keeps.
    for (CSWFTag* tag : parse->m_pRootTag->m_childList) {
        // Tags with no entry in the map, such as non-shape tags, are skipped.
        auto it = shapes->find(tag);
        if (it == shapes->end())
            continue;
        // A shape tag whose import failed writes no group.
        auto* shape = dynamic_cast<kroShape*>(get_obj_by_id(tag->ID()));
        if (shape)
            svg_draw_shape(shape, it->second, nullptr);
    }
}

bool CSWF2SVG::ShapeConvert(CSWFParse* parse, CSWFTag* tag, const std::string& path)
{
    // Rejects a null parse or tag and an empty path, then draws with a default MATRIX.
    if (!parse || !tag || path.empty())
        return false;
    return ShapeConvert(parse, tag, MATRIX(), path);
}

// Neither the parse nor the path is used. The shape is appended to m_doc, no file is written, and
// the result is true even when no shape has the tag's id.
bool CSWF2SVG::ShapeConvert(CSWFParse* parse, CSWFTag* tag, const MATRIX& matrix, const std::string&)
{
    if (!tag)
        return false;
    if (auto* shape = dynamic_cast<kroShape*>(get_obj_by_id(tag->ID())))
        svg_draw_shape(shape, matrix, nullptr);
    return true;
}

void CSWF2SVG::get_all_font(CSWFParse* parse)
{
    if (!parse)
        return;
    kroConversionGuard guard;
    kroLibrary* library = InstallLibrary();
    auto* root = dynamic_cast<CSWFSpriteTag*>(parse->m_pRootTag);
    if (library && root) {
        kroSWFImporter importer(parse, library);
        // Static text becomes shapes on this path, unlike the shape path.
        SetImporterOptions(true);
        m_parse = parse;
        for (CSWFTag* tag : root->m_childList) {
            // Only tags with these three codes are imported, each one alone rather than as one
            // movie; the unique_ptr deletes each object after its output.
            if (!tag || (tag->Code() != 11 && tag->Code() != 33 && tag->Code() != 37))
                continue;
            std::unique_ptr<kroObj> obj(importer.ImportSWFTag(tag));
            if (!obj)
                continue;
            if (obj->m_objType == kroTypeText) {
                output_dynamic_text(parse, static_cast<kroText*>(obj.get()));
            } else if (obj->IsGObjInstanceOf(kroFamilySprite)) {
                // xmax is widened to 64 bits before the subtraction, so the span cannot overflow
                // int32; get_character_matrix_by_id later divides it by 20.
                const SRECT& r = tag->m_tagPair.rect;
                kroMatrix matrix;
                int filter = 0;
                get_character_matrix_by_id(root, tag->ID(), &matrix, filter,
                                           static_cast<long>(static_cast<int64_t>(r.xmax) - r.xmin),
                                           static_cast<long>(static_cast<int64_t>(r.ymax) - r.ymin));
                // A nonzero number names the <filter> that output_filter has already appended to
                // m_doc, so the group refers back to it; with 0 the text is written without a
                // group.
                if (filter)
                    m_doc << "<g style=\"filter:url(#filter" << filter << ");\">" << '\n';
                output_text(static_cast<kroSprite*>(obj.get())->m_pMovieClip.get());
                if (filter)
                    m_doc << "</g>" << '\n';
            }
        }
        m_parse = nullptr;
    }
    kroDataKeeper::ReleaseInstance();
}
