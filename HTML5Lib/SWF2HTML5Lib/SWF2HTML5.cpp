// The movie JSON of the HTML5 page: stage, definitions and timelines, and the
// page around it.
#include "HTML5Lib/SWF2HTML5Lib/SWF2HTML5.h"

#include <json/writer.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <memory>
#include <unordered_map>

#include "HTML5Lib/SWF2HTML5Lib/JsonText.h"
#include "KMCommon/MacCommon/FileUtil.h"
#include "KMFormat/SWF2SVG/MorphShapeCreater.h"
#include "SWFBase/SWFParse/SWFParse.h"
#include "SWFBase/SWFParse/SWFTag.h"
#include "SWFBase/SWFSDK/SWFTagCodes.h"
#include "VAVIza/CSWFLib/kroDataKeeper.h"
#include "VAVIza/CSWFLib/kroLibrary.h"
#include "VAVIza/CSWFLib/kroMorphShape.h"
#include "VAVIza/CSWFLib/kroMovieClip.h"
#include "VAVIza/CSWFLib/kroSWFImporter.h"
#include "VAVIza/CSWFLib/kroShape.h"

namespace {


// Flags of PlaceObject2 and PlaceObject3.
enum : uint16_t {
    // Bits of m_nFlags tested in get_json_PlaceObject. The first PlaceObject has no flags, so for
    // it the matrix is always written and the colour transform is judged by its values.
    kHasCharacter = 0x02, kHasMatrix = 0x04, kHasCxform = 0x08, kHasRatio = 0x10, kHasName = 0x20,
    kHasClipDepth = 0x40,
};

// Sprites inside sprites deeper than this are not looked into for clip masks.
constexpr int kMaxClipDepth = 32;
// Path data of interpolated morph shapes past which placements at a morph
// and ratio already written share that entry (a tween of many frames of a
// big morph shape could otherwise ask for gigabytes).
constexpr size_t kMorphBudget = 64u << 20;

// Twips to whole pixels, rounded up, with the difference taken in double so that max - min cannot
// overflow. Example: min 0, max 11010 gives 550.5, so 551. A zero or negative extent gives 0.
uint32_t StageSize(int32_t min, int32_t max)
{
    const double v = std::ceil((static_cast<double>(max) - min) / 20.0);
    return v > 0 ? static_cast<uint32_t>(v) : 0;
}

// Only the four DefineShape versions. This separates them from the morph codes that share their
// case in json_output_tag.
bool IsShape(unsigned code)
{
    return code == kTagDefineShape || code == kTagDefineShape2 || code == kTagDefineShape3 || code == kTagDefineShape4;
}

// The last display-list entry at each depth of a frame, made at the first
// lookup: a frame may place tens of thousands of depths.
class FrameEntries {
public:
    // Keeps only a reference, so the frame must outlive this object; FrameEntries is used within
    // one get_json_PlaceObject call.
    explicit FrameEntries(const CSWFFrame& frame) : m_frame(frame) {}
    // Null when the frame has no entry at that depth.
    const CSWFCharacterVal* At(unsigned depth)
    {
        // The map is built once, on the first lookup. A later display-list entry at the same depth
        // overwrites an earlier one, so the last entry wins.
        if (!m_made) {
            m_made = true;
            for (const CSWFCharacter* c : m_frame.m_displayList)
                if (c && c->m_pVal)
                    m_byDepth[c->m_pVal->m_nDepth] = c->m_pVal;
        }
        const auto it = m_byDepth.find(depth);
        return it == m_byDepth.end() ? nullptr : it->second;
    }

private:
    // Referenced, not copied.
    const CSWFFrame& m_frame;
    // Depth to entry; the pointers belong to the frame's display list.
    std::unordered_map<unsigned, const CSWFCharacterVal*> m_byDepth;
    bool m_made = false;
};

// Id text of an interpolated morph entry: morph id, a dash, new id. Example: 7 and 121 give
// "7-121". Two signed ints, a dash and the terminator fit in 32 bytes.
std::string Twice(int a, int b)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%d-%d", a, b);
    return buf;
}

}  // namespace

// The report line goes to standard output by default. The morph budget starts at 64 MiB, and a
// caller may change it through the public field before converting.
CSWF2HTML5::CSWF2HTML5() : m_console(&std::cout), m_morphBudget(kMorphBudget) {}

// Frees whatever model a conversion left. After Convert everything is already empty, so the keeper
// is not released a second time.
CSWF2HTML5::~CSWF2HTML5() { ReleaseModel(); }

// Twips to pixels by integer division, which truncates toward zero. Example: xmax 11010 gives 550,
// while StageSize gives 551 for the same extent.
Json::Value CSWF2HTML5::get_json_rect(const SRECT& r)
{
    Json::Value v(Json::objectValue);
    v["xi"] = r.xmin / 20;
    v["xm"] = r.xmax / 20;
    v["yi"] = r.ymin / 20;
    v["ym"] = r.ymax / 20;
    return v;
}

bool CSWF2HTML5::ConvertToJson(const std::string& swf, const std::string& html, const std::string& scriptSrc,
                               Html5ProgressHook progress)
{
    // The error is set before any step can fail, so each early return carries a reason. A root
    // that is not a sprite tag keeps this message.
    m_jsonError = "not a readable SWF movie";
    auto parse = std::make_unique<CSWFParse>();
    if (!parse->ParseFileStructure(swf.c_str(), false)) {
        if (!parse->GetLastError().empty())
            m_jsonError = parse->GetLastError();
        return false;
    }
    auto* root = dynamic_cast<CSWFSpriteTag*>(parse->m_pRootTag);
    if (!root)
        return false;
    m_jsonError.clear();
    // The frame rectangle is kept in twips; get_json_PlaceObject adds xmin and ymin to
    // main-timeline translations.
    const SRECT r = parse->m_rcFrame;
    m_stageWidth = StageSize(r.xmin, r.xmax);
    m_stageHeight = StageSize(r.ymin, r.ymax);
    m_stageRect[0] = r.xmin;
    m_stageRect[1] = r.xmax;
    m_stageRect[2] = r.ymin;
    m_stageRect[3] = r.ymax;
    Json::Value json(Json::objectValue);
    json["Ft"] = get_json_rect(r);
    // Main timeline: every tag is written, the frame rectangle is passed to the filters, and
    // progress is forwarded.
    if (!Convert(*parse, root, json, true, &r, progress)) {
        m_jsonError = "cannot be converted (no movie model)";
        return false;
    }
    return write_json_file(json, html, scriptSrc);
}

bool CSWF2HTML5::ConvertTagToJson(CSWFParse* parse, CSWFTag* tag, const std::string& html,
                                  const std::string& scriptSrc)
{
    auto* sprite = tag && tag->Code() == kTagDefineSprite ? dynamic_cast<CSWFSpriteTag*>(tag) : nullptr;
    m_jsonError = "is not a sprite";
    if (!parse || !sprite)
        return false;
    m_jsonError.clear();
    const SRECT& r = sprite->m_tagPair.rect;
    // Taken in int64 so that xmax - xmin cannot overflow. A negative extent is clamped to 0, and
    // the division truncates as in get_json_rect.
    const int64_t w = (static_cast<int64_t>(r.xmax) - r.xmin) / 20, h = (static_cast<int64_t>(r.ymax) - r.ymin) / 20;
    m_stageWidth = static_cast<uint32_t>(std::max<int64_t>(w, 0));
    m_stageHeight = static_cast<uint32_t>(std::max<int64_t>(h, 0));
    // The movie's frame is recorded, but with mainTimeline false get_json_PlaceObject never adds
    // it to translations.
    m_stageRect[0] = parse->m_rcFrame.xmin;
    m_stageRect[1] = parse->m_rcFrame.xmax;
    m_stageRect[2] = parse->m_rcFrame.ymin;
    m_stageRect[3] = parse->m_rcFrame.ymax;
    Json::Value json(Json::objectValue);
    json["Ft"] = get_json_rect(r);
    // No frame rectangle and no progress hook for a single sprite.
    if (!Convert(*parse, sprite, json, false, nullptr, nullptr)) {
        m_jsonError = "cannot be converted (no movie model)";
        return false;
    }
    return write_json_file(json, html, scriptSrc);
}

bool CSWF2HTML5::Convert(CSWFParse& parse, CSWFSpriteTag* sprite, Json::Value& root, bool mainTimeline,
                         const SRECT* rect, Html5ProgressHook progress)
{
    // The model keeper, the importer's options and the id counters are shared.
    kroConversionGuard guard;
    // Order matters. output_file_info imports the model and sets m_rootJson and m_lastId.
    // Definitions are written next, filling m_outputIds. Frames come last, because they skip
    // characters not in m_outputIds.
    m_jsonParse = &parse;
    bool ok = output_file_info(&parse, sprite, root);
    if (ok) {
        m_clipIds.clear();
        json_get_clip_shape_id(sprite);
        // The definitions: the whole tag list, or what the sprite uses (each
        // after what it uses in turn).
        std::vector<CSWFTag*> tags;
        // The main timeline takes every child tag in file order. A sprite takes only what it uses,
        // from GetUsedTagList.
        if (mainTimeline) {
            tags = sprite->m_childList;
        } else {
            std::list<CSWFTag*> used;
            sprite->GetUsedTagList(used);
            tags.assign(used.begin(), used.end());
        }
        // Interpolated morph shapes get ids above every character id.
        for (const CSWFTag* t : tags)
            if (t)
                m_lastId = std::max(m_lastId, static_cast<int>(t->ID()));
        root["tg"] = Json::Value(Json::arrayValue);
        const size_t n = tags.size();
        for (size_t k = 0; k < n; ++k) {
            // Percent of definitions done; n is at least 1 inside the loop. Example: k 50 of n 200
            // reports 25.
            if (progress)
                progress(static_cast<ExportProgressFlags>(1), static_cast<int>(100 * k / n));
            if (tags[k])
                json_output_tag(&parse, tags[k], root);
        }
        Json::Value mf(Json::objectValue);
        get_json_frame(mf, sprite, &parse, rect, mainTimeline);
        root["Mf"] = std::move(mf);
    }
    // Runs on failure too, so the model keeper and morph creators never outlive one conversion.
    ReleaseModel();
    m_jsonParse = nullptr;
    return ok;
}

void CSWF2HTML5::ReleaseModel()
{
    // The creators are raw pointers owned by this map, made in json_add_morphshape.
    for (auto& [id, creator] : m_morphCreators)
        delete creator;
    m_morphCreators.clear();
    m_morphShapes.clear();
    m_morphMade.clear();
    m_morphBytes = 0;
    m_textImporter.reset();
    // The keeper is released only when this object imported something, and under the conversion
    // lock.
    if (!m_imported.empty() || m_rootJson) {
        m_imported.clear();
        kroConversionGuard guard;
        kroDataKeeper::ReleaseInstance();
    }
    m_rootJson = nullptr;
}

bool CSWF2HTML5::output_file_info(CSWFParse* parse, CSWFSpriteTag* sprite, Json::Value& root)
{
    if (!parse || !sprite)
        return false;
    // Set before InstallLibrary and SetImporterOptions, whose code may read it.
    m_swfVersion = parse->m_nVersion;
    kroConversionGuard guard;
    kroLibrary* library = InstallLibrary();
    if (!library)
        return false;
    SetImporterOptions(true);
    kroSWFImporter importer(parse, library);
    auto local = std::make_unique<kroSprite>();
    // The imported sprite is kept in m_imported until ReleaseModel, as the model objects looked up
    // later by id come from this import.
    importer.ImportSWFMovie(sprite, local.get(), false);
    m_imported.push_back(std::move(local));
    m_rootJson = &root;
    // Reset here and raised past every tag id in Convert, so interpolated morph ids do not collide
    // with character ids.
    m_lastId = 1;
    char bg[16];
    // Only the low 24 bits are kept. Example: 0xFF336699 gives "#336699".
    std::snprintf(bg, sizeof bg, "#%06X", parse->m_nBackColor & 0xFFFFFFu);
    root["Bg"] = bg;
    // The root uses the header's frame count, with a negative count taken as 0. Any other sprite
    // uses the length of its parsed frame list.
    const size_t frames = sprite == parse->m_pRootTag ? static_cast<size_t>(std::max(parse->m_nFrameCount, 0))
                                                      : sprite->m_frameList.size();
    root["Fc"] = std::to_string(frames);
    // NaN or infinite rates become 0. Fc, FV, Fw and Fh are written as strings, while Fr is a
    // number.
    root["Fr"] = std::isfinite(parse->m_fFrameRate) ? parse->m_fFrameRate : 0.0;
    root["FV"] = std::to_string(parse->m_nVersion);
    root["Fw"] = std::to_string(m_stageWidth);
    root["Fh"] = std::to_string(m_stageHeight);
    return true;
}

void CSWF2HTML5::json_output_tag(CSWFParse* parse, CSWFTag* tag, Json::Value& root)
{
    if (!tag)
        return;
    const int id = tag->ID();
    // The id is recorded before writing and removed at the end if nothing was written, so
    // placements only refer to definitions the page has.
    m_outputIds.insert(id);
    m_lastId = std::max(m_lastId, id);
    bool written = true;
    switch (tag->Code()) {
    case kTagDefineShape:
    case kTagDefineShape2:
    case kTagDefineShape3:
    case kTagDefineShape4:
    case kTagDefineMorphShape:
    case kTagDefineMorphShape2: {
        // Reset so that the check below reflects only this shape.
        m_shapeHasBitmap = false;
        Json::Value entry(Json::objectValue);
        entry["tp"] = 2;
        entry["id"] = id;
        kroObj* obj = get_obj_by_id(id);
        // A shape the import could not read is left out, with its placements.
        if (IsShape(tag->Code())) {
            // Written only when the imported model object for the id is a kroShape.
            written = dynamic_cast<kroShape*>(obj) != nullptr;
            json_output_svgshape(dynamic_cast<kroShape*>(obj), entry, 0);
        } else {
            json_get_morphshape(entry, parse, tag);
            // A morph counts as written when json_get_morphshape recorded it in m_morphShapes,
            // which json_add_morphshape also needs.
            written = m_morphShapes.count(id) != 0;
        }
        if (written) {
            root["tg"].append(std::move(entry));
            if (m_shapeHasBitmap)
                m_bitmapShapeIds.insert(id);
        }
        break;
    }
    case kTagDefineSprite: {
        auto* sprite = dynamic_cast<CSWFSpriteTag*>(tag);
        written = sprite != nullptr;
        if (!sprite)
            break;
        Json::Value entry(Json::objectValue);
        entry["tp"] = 39;
        entry["id"] = id;
        // Here Fc is a number, unlike the string Fc of the root.
        entry["Fc"] = static_cast<Json::UInt64>(sprite->m_frameList.size());
        // Placements of morphs inside this sprite append their interpolated entries to the root
        // before this sprite's own entry.
        get_json_frame(entry, sprite, parse, &sprite->m_tagPair.rect, false);
        root["tg"].append(std::move(entry));
        break;
    }
    case kTagDefineFont:
    case kTagDefineFont2:
    case kTagDefineFont3:
        json_output_font(root, tag);
        break;
    case kTagDefineText:
    case kTagDefineText2:
    case kTagDefineEditText: {
        // Texts and buttons append their own entries to root["tg"], so success is judged by
        // whether the array grew.
        const Json::ArrayIndex before = root["tg"].size();
        Json::Value entry(Json::objectValue);
        json_output_text(entry, tag, parse);
        written = root["tg"].size() > before;
        break;
    }
    case kTagDefineButton:
    case kTagDefineButton2: {
        const Json::ArrayIndex before = root["tg"].size();
        json_output_button(tag, parse);
        written = root["tg"].size() > before;
        break;
    }
    // Nothing is appended, yet the id stays in m_outputIds because written remains true.
    case kTagCSMTextSettings:
        break;
    // Unknown codes are noted for the report and the id is dropped.
    default:
        print_do_not_support(tag->Code());
        written = false;
        break;
    }
    if (!written)
        m_outputIds.erase(id);
}

void CSWF2HTML5::json_get_clip_shape_id(CSWFSpriteTag* sprite)
{
    std::set<const CSWFTag*> visited;
    ClipIds(sprite, visited, 0);
}

// Depth first: child sprites before this sprite's own frames. An id placed with a clip depth is
// added and an id placed without one is removed, so the last placement in walk order decides.
void CSWF2HTML5::ClipIds(CSWFSpriteTag* sprite, std::set<const CSWFTag*>& visited, int depth)
{
    // A sprite may list itself, or a sprite that lists it, among what it uses.
    if (!sprite || depth > kMaxClipDepth || !visited.insert(sprite).second)
        return;
    for (CSWFTag* t : sprite->m_childList)
        if (t && t->Code() == kTagDefineSprite)
            ClipIds(dynamic_cast<CSWFSpriteTag*>(t), visited, depth + 1);
    for (const CSWFFrame* frame : sprite->m_frameList) {
        if (!frame)
            continue;
        for (const CSWFCharacter* c : frame->m_displayList) {
            if (!c || !c->m_pVal)
                continue;
            if (c->m_pVal->m_bHasClipDepth || c->m_pVal->m_nClipDepth != 0)
                m_clipIds.insert(c->m_pVal->m_nID);
            else
                m_clipIds.erase(c->m_pVal->m_nID);
        }
    }
}

void CSWF2HTML5::get_json_frame(Json::Value& out, CSWFSpriteTag* sprite, CSWFParse* parse, const SRECT* rect,
                                bool mainTimeline)
{
    // Created only when absent, so steps already in the entry are kept.
    if (!out.isMember("Sf"))
        out["Sf"] = Json::Value(Json::arrayValue);
    if (sprite && !sprite->m_frameList.empty()) {
        // Only depths whose character id was written count.
        auto depths = [this](const CSWFFrame* frame) {
            std::set<unsigned> out;
            if (frame)
                for (const CSWFCharacter* c : frame->m_displayList)
                    if (c && c->m_pVal && m_outputIds.count(c->m_pVal->m_nID))
                        out.insert(c->m_pVal->m_nDepth);
            return out;
        };
        // What the last frame shows and the first does not goes when the
        // timeline starts again.
        const std::set<unsigned> last = depths(sprite->m_frameList.back());
        const std::set<unsigned> first = depths(sprite->m_frameList.front());
        for (unsigned d : last) {
            if (first.count(d))
                continue;
            Json::Value step(Json::objectValue);
            step["d"] = d;
            step["tp"] = 5;
            step["remove"] = true;
            out["Sf"].append(std::move(step));
        }
    }
    if (sprite) {
        // For each frame: its removes and placements, then its labels and sounds, then an end step
        // of type 1 carrying the frame's actions.
        for (CSWFFrame* frame : sprite->m_frameList) {
            if (!frame)
                continue;
            get_json_PlaceObject(frame, out, mainTimeline, rect);
            json_add_frame_label(out, frame, parse);
            Json::Value end(Json::objectValue);
            end["tp"] = 1;
            if (!frame->m_actions.empty())
                json_add_fame_action(end, frame);
            out["Sf"].append(std::move(end));
        }
    }
    out["tp"] = 39;
}

// Alpha is ignored here. 256 is 1.0 in the 8.8 multipliers, so a change in any colour channel
// counts.
bool CSWF2HTML5::isColorTrans(const CXFORM& cx)
{
    return cx.redMult != 256 || cx.greenMult != 256 || cx.blueMult != 256 || cx.redAdd != 0 || cx.greenAdd != 0 ||
           cx.blueAdd != 0;
}

void CSWF2HTML5::get_json_PlaceObject(CSWFFrame* frame, Json::Value& out, bool mainTimeline, const SRECT* rect)
{
    if (!frame)
        return;
    // Built per frame and filled only at the first placement that needs it.
    FrameEntries entries(*frame);
    for (CSWFTag* tag : frame->m_controlTags) {
        if (!tag)
            continue;
        const unsigned code = tag->Code();
        if (code == kTagRemoveObject || code == kTagRemoveObject2) {
            auto* remove = dynamic_cast<CRemovePlaceObject*>(tag);
            if (!remove)
                continue;
            Json::Value step(Json::objectValue);
            step["d"] = remove->m_nDepth;
            step["tp"] = 5;
            step["remove"] = true;
            out["Sf"].append(std::move(step));
            continue;
        }
        if (code != kTagPlaceObject && code != kTagPlaceObject2 && code != kTagPlaceObject3)
            continue;
        auto* place = dynamic_cast<CSWFPlaceObjTag*>(tag);
        if (!place)
            continue;
        // The character and filters come from the display-list entry at the tag's depth, not from
        // the tag. A tag whose depth has no entry is skipped.
        const CSWFCharacterVal* entry = entries.At(place->m_nDepth);
        if (!entry)
            continue;
        const bool old = code == kTagPlaceObject;
        const uint16_t flags = place->m_nFlags;
        int charId = entry->m_nID;
        // m_aliasIds is filled by sprite_to_shape; the morph lookup below still uses the entry's
        // own id.
        if (auto alias = m_aliasIds.find(charId); alias != m_aliasIds.end())
            charId = alias->second;
        std::string idText = std::to_string(charId);
        bool morph = false;
        // Only PlaceObject2 and later carry a ratio. A morph that yields no interpolated entry
        // falls back to its plain id.
        if (!old && (flags & kHasRatio) && json_add_morphshape(entry->m_nID, place->m_nRatio)) {
            idText = m_lastMorphId;
            morph = true;
        }
        // Placements of characters that were never written are dropped.
        if (!morph && !m_outputIds.count(charId))
            continue;
        Json::Value step(Json::objectValue);
        step["id"] = idText;
        if (morph || old || (flags & kHasCharacter))
            step["rp"] = true;
        // The first PlaceObject has no flags, so its transform counts as present when any channel
        // differs from identity.
        const bool hasCx = old ? place->m_cxform.alphaMult != 256 || place->m_cxform.alphaAdd != 0 ||
                                     isColorTrans(place->m_cxform)
                               : (flags & kHasCxform) != 0;
        const CXFORM& cx = place->m_cxform;
        // The colour part is written only when a colour channel changes. On a shape with bitmap
        // fills it also adds code 4 to the report.
        if (hasCx && isColorTrans(cx)) {
            Json::Value c(Json::objectValue);
            c["Rm"] = cx.redMult;
            c["Gm"] = cx.greenMult;
            c["Bm"] = cx.blueMult;
            c["Ra"] = cx.redAdd;
            c["Ga"] = cx.greenAdd;
            c["Ba"] = cx.blueAdd;
            step["cx"] = std::move(c);
            if (m_bitmapShapeIds.count(entry->m_nID))
                m_notSupported.insert(4);
        }
        // Example: alphaMult 128 and alphaAdd 0 give 0.5.
        if (hasCx)
            step["opacity"] = cx.alphaMult / 256.0 + cx.alphaAdd / 255.0;
        if (!old && (flags & kHasClipDepth))
            step["cD"] = place->m_nClipDepth;
        if (!old && (flags & kHasName))
            step["na"] = html5::ValidUtf8(place->m_strName);
        step["d"] = place->m_nDepth;
        if (old || (flags & kHasMatrix)) {
            MATRIX m = place->m_matrix;
            // Main-timeline translations are shifted by the stage's xmin and ymin in twips and
            // clamped to int32. Example: xmin -200 and translateX 1000 give 800.
            if (mainTimeline) {
                m.translateX = static_cast<int32_t>(
                    std::clamp<int64_t>(static_cast<int64_t>(m.translateX) + m_stageRect[0], INT32_MIN, INT32_MAX));
                m.translateY = static_cast<int32_t>(
                    std::clamp<int64_t>(static_cast<int64_t>(m.translateY) + m_stageRect[2], INT32_MIN, INT32_MAX));
            }
            step["ma"] = get_json_matrix(m);
        }
        step["tp"] = 26;
        // Filters only for PlaceObject3, taken from the display-list entry.
        if (code == kTagPlaceObject3 && !entry->m_filters.empty())
            json_add_filter(&entry->m_filters, step, rect);
        out["Sf"].append(std::move(step));
    }
}

bool CSWF2HTML5::json_add_morphshape(int id, int ratio)
{
    auto it = m_morphShapes.find(id);
    // This needs a recorded morph and a root to append to, which exists only during Convert.
    if (it == m_morphShapes.end() || !it->second || !m_rootJson)
        return false;
    const auto key = std::make_pair(id, ratio);
    // Once the budget is spent, only an entry already made for the same morph and ratio is reused.
    // Otherwise the result is false and the plain id is used if it was written.
    if (m_morphBytes > m_morphBudget) {
        const auto made = m_morphMade.find(key);
        if (made == m_morphMade.end())
            return false;
        m_lastMorphId = made->second;
        return true;
    }
    // One creator per morph id, kept across ratios and deleted in ReleaseModel.
    CMorphShapeCreater*& creator = m_morphCreators[id];
    if (!creator)
        creator = new CMorphShapeCreater();
    std::unique_ptr<kroShape> shape(
        creator->CreateShape(it->second->m_startShape.get(), it->second->m_endShape.get(), ratio / 65535.0));
    if (!shape)
        return false;
    // The new id is above every character id because m_lastId was raised past all tag ids first.
    ++m_lastId;
    Json::Value entry(Json::objectValue);
    json_output_svgshape(shape.get(), entry, m_lastId);
    // The bytes are counted after the shape is written, so one shape may carry the total past the
    // budget.
    for (const Json::Value& path : entry["pt"])
        m_morphBytes += path["da"].asString().size();
    // Example: morph 7 with m_lastId 120 becomes 121, giving "7-121". The same text is reused for
    // that ratio.
    m_lastMorphId = Twice(id, m_lastId);
    m_morphMade[key] = m_lastMorphId;
    entry["id"] = m_lastMorphId;
    entry["tp"] = 2;
    (*m_rootJson)["tg"].append(std::move(entry));
    return true;
}

void CSWF2HTML5::json_add_frame_label(Json::Value& out, CSWFFrame* frame, CSWFParse* parse)
{
    if (!frame)
        return;
    // Labels and StartSound steps keep their control-tag order.
    for (CSWFTag* tag : frame->m_controlTags) {
        if (!tag)
            continue;
        if (tag->Code() == kTagFrameLabel) {
            Json::Value step(Json::objectValue);
            step["tp"] = 43;
            step["labelname"] = html5::ValidUtf8(tag->Desc());
            out["Sf"].append(std::move(step));
        } else if (tag->Code() == kTagStartSound) {
            json_add_fame_sound(out, tag, parse);
        }
    }
}

void CSWF2HTML5::json_add_fame_sound(Json::Value& out, CSWFTag* tag, CSWFParse* parse)
{
    if (!tag || !parse || tag->Code() != kTagStartSound || !parse->m_pData)
        return;
    // Kept in uint64 so that start + 2 and the later sums cannot overflow.
    const uint64_t start = tag->m_tagPair.offset, length = tag->m_tagPair.length, size = parse->m_nDataLength;
    if (start + 2 > size || length < 2)
        return;
    const uint8_t* p = parse->m_pData + start;
    // The low 6 bits of the little-endian header are the length, and 63 marks the long form with a
    // 32-bit length after it. Example: bytes 0x85 0x03 give 5, a 2-byte header.
    const unsigned head = (p[0] | (p[1] << 8)) & 0x3F;
    const uint64_t headLength = head == 63 ? 6 : 2;
    // The sound id and the flags byte, both inside the record and the movie.
    if (length < headLength + 3 || start + headLength + 3 > size)
        return;
    const uint8_t* body = p + headLength;
    Json::Value step(Json::objectValue);
    step["tp"] = 14;
    // Little-endian sound id.
    step["id"] = body[0] | (body[1] << 8);
    if (body[2] & 0x20)
        step["sp"] = true;
    out["Sf"].append(std::move(step));
}

void CSWF2HTML5::json_add_fame_action(Json::Value& entry, CSWFFrame* frame)
{
    if (!frame)
        return;
    for (CSWFActionSegment* segment : frame->m_actions) {
        Json::Value a(Json::objectValue);
        // A segment is added only when json_add_action wrote a statement; the "ac" array appears
        // with the first one.
        if (json_add_action(segment, a))
            entry["ac"].append(std::move(a));
    }
}

bool CSWF2HTML5::sprite_to_shape(int id, CSWFSpriteTag* sprite)
{
    // Only a sprite of exactly one frame.
    if (!sprite || sprite->m_frameList.size() != 1 || !sprite->m_frameList[0])
        return false;
    const CSWFFrame& frame = *sprite->m_frameList[0];
    // That frame must have one display entry and no actions.
    if (frame.m_displayList.size() != 1 || !frame.m_displayList[0] || !frame.m_displayList[0]->m_pVal ||
        !frame.m_actions.empty())
        return false;
    const CSWFCharacterVal& v = *frame.m_displayList[0]->m_pVal;
    const CXFORM& c = v.m_cxform;
    const MATRIX& m = v.m_matrix;
    const bool neutral = c.alphaMult == 256 && c.redMult == 256 && c.greenMult == 256 && c.blueMult == 256 &&
                         c.alphaAdd == 0 && c.redAdd == 0 && c.greenAdd == 0 && c.blueAdd == 0;
    // Only a placement that leaves the character where it is.
    const MATRIX identity;
    // Compared against a default MATRIX for the scales, and against zero for the skews and
    // translation.
    const bool still = m.scaleX == identity.scaleX && m.scaleY == identity.scaleY && m.rotateSkew0 == 0 &&
                       m.rotateSkew1 == 0 && m.translateX == 0 && m.translateY == 0;
    if (v.m_bHasClipDepth || v.m_nClipDepth != 0 || !neutral || !still)
        return false;
    // From here on, get_json_PlaceObject writes placements of this sprite with the inner
    // character's id.
    m_aliasIds[id] = v.m_nID;
    return true;
}

void CSWF2HTML5::print_do_not_support(int code)
{
    // The codes are collected in a set and reported sorted by write_json_file.
    switch (code) {
    case kTagDefineButton:
    case kTagDefineButton2: m_notSupported.insert(1); break;
    case kTagSoundStreamHead:
    case kTagSoundStreamBlock:
    case kTagSoundStreamHead2: m_notSupported.insert(2); break;
    case kTagDefineVideoStream:
    case kTagVideoFrame: m_notSupported.insert(3); break;
    case kTagDoABC: m_notSupported.insert(7); break;
    default: break;
    }
}

std::string CSWF2HTML5::JsonText(const Json::Value& v)
{
    Json::StreamWriterBuilder b;
    b["indentation"] = "   ";
    b["commentStyle"] = "None";
    b["precision"] = 6;
    b["precisionType"] = "significant";
    b["emitUTF8"] = true;
    const std::string text = Json::writeString(b, v);
    // Inside a script element "</" could end it and "<!--" change how its end
    // is found; both appear only inside strings, where the escapes read back
    // the same.
    std::string out;
    out.reserve(text.size());
    // Example: a</b becomes a<\/b.
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '<' && i + 1 < text.size() && text[i + 1] == '/') {
            out += "<\\/";
            ++i;
        } else if (text.compare(i, 4, "<!--") == 0) {
            out += "\\u003c";
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string CSWF2HTML5::PageText(const std::string& json, const std::string& scriptSrc)
{
    // The JSON becomes the value of the variable data, and the player script loads after it.
    // scriptSrc is inserted as given.
    return "<!DOCTYPE HTML><html><head><style>*{margin:0;padding:0;}</style><meta charset=\"utf-8\" />"
           "<title></title></head><body style=\"overflow:hidden;\"><script>var data =" +
           json + "</script><script src=\"" + scriptSrc + "\"></script></body></html>";
}

bool CSWF2HTML5::write_json_file(Json::Value& root, const std::string& html, const std::string& scriptSrc)
{
    // An empty path fails before anything is written, and so does a failed write; both leave the
    // same error.
    if (html.empty() || !UA_WriteFile(html, PageText(JsonText(root), scriptSrc), true)) {
        m_jsonError = "cannot be written";
        return false;
    }
    std::string codes;
    // GCC 12 false positive (-Wrestrict) inside std::string: a literal put before a temporary string.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
    for (int c : m_notSupported)
        codes += (codes.empty() ? "" : ",") + std::to_string(c);
#pragma GCC diagnostic pop
    Json::Value report(Json::objectValue);
    // The width key is "width", but the height key is "h".
    report["width"] = m_stageWidth;
    report["h"] = m_stageHeight;
    report["notsupport"] = codes;
    m_report = JsonText(report);
    // The report is printed as one line, so newlines from the indented JSON become spaces.
    std::replace(m_report.begin(), m_report.end(), '\n', ' ');
    if (m_console)
        *m_console << m_report << '\n';
    return true;
}
