// Texts, fonts, buttons, actions, sounds and filters as JSON.
#include <algorithm>
#include <cmath>
#include <memory>

#include "HTML5Lib/SWF2HTML5Lib/JsonText.h"
#include "HTML5Lib/SWF2HTML5Lib/SWF2HTML5.h"
#include "KMFormat/SWF2SVG/Base64.h"
#include "SWFBase/ASDecompile/SWFActionDecompiler.h"
#include "SWFBase/ASDecompile/SWFActionSegment.h"
#include "SWFBase/SWFParse/SWFFilter.h"
#include "SWFBase/SWFParse/SWFParse.h"
#include "SWFBase/SWFParse/SWFTag.h"
#include "SWFBase/SWFSDK/SWFTagCodes.h"
#include "VAVIza/CSWFLib/kroAction.h"
#include "VAVIza/CSWFLib/kroButton.h"
#include "VAVIza/CSWFLib/kroDataKeeper.h"
#include "VAVIza/CSWFLib/kroFont.h"
#include "VAVIza/CSWFLib/kroFrameClip.h"
#include "VAVIza/CSWFLib/kroMovieClip.h"
#include "VAVIza/CSWFLib/kroParagraph.h"
#include "VAVIza/CSWFLib/kroSWFImporter.h"
#include "VAVIza/CSWFLib/kroSound.h"
#include "VAVIza/CSWFLib/kroText.h"
#include "VAVIza/CSWFLib/kroTextFormat.h"

namespace {

// The SVG writer's matrix text, kept as a copy local to this file.
std::string MatrixText(const kroMatrix& m)
{
    std::ostringstream s = SvgStream();
    CSWF2SVG::WriteMatrix(m, s);
    return s.str();
}

// A colour word with red in the lowest byte.
std::string RgbWord(uint32_t word)
{
    // Alpha is not printed: 0x0000FF gives rgb(255,0,0).
    return CSWF2HTML5::get_json_kroColor(kroColor(word & 0xFF, (word >> 8) & 0xFF, (word >> 16) & 0xFF), false);
}

// Only a word with exactly one known bit set has a name; any combination gives nullptr, and the
// caller then writes no "cd".
const char* ConditionName(uint32_t word)
{
    switch (word) {
    case 1: return "IdleToOverUp";
    case 2: return "OverUpToIdle";
    case 4: return "OverUpToOverDown";
    case 8: return "OverDownToOverUp";
    case 16: return "OverDownToOutDown";
    case 32: return "OutDownToOverDown";
    case 64: return "OutDownToIdle";
    case 128: return "IdleToOverDown";
    default: return nullptr;
    }
}

// Indexed by a frame clip's position within a button layer, up to four states.
const char* const kStateNames[] = {"up", "over", "down", "hit"};

// Reads the word as signed 16.16 fixed point, so 0xFFFF0000 is -1.0 and 4 << 16 is 4.0.
double Fixed16(uint32_t v) { return static_cast<int32_t>(v) / 65536.0; }

// A finite number, 0 otherwise.
double Finite(double v) { return std::isfinite(v) ? v : 0.0; }

}  // namespace

void CSWF2HTML5::json_output_text(Json::Value& entry, CSWFTag* tag, CSWFParse* parse)
{
    kroDataKeeper* keeper = kroDataKeeper::Current();
    kroLibrary* library = keeper ? keeper->GetLibrary() : nullptr;
    // Needs the current data keeper's library as well as the tag and parse; otherwise nothing is
    // written.
    if (!tag || !parse || !library)
        return;
    // The importer is kept between calls and rebuilt only when the parse or library differs from
    // the ones it was made with.
    if (!m_textImporter || m_textImporter->m_pParse != parse || m_textImporter->m_pLibrary != library)
        m_textImporter = std::make_unique<kroSWFImporter>(parse, library);
    SetImporterOptions(false);
    // The imported object is owned here and passed to add_obj only when it is a text; any other
    // result is deleted on return.
    std::unique_ptr<kroObj> obj(m_textImporter->ImportSWFTag(tag));
    // A text tag the import cannot turn into a text is left out.
    auto* text = dynamic_cast<kroText*>(obj.get());
    if (!text)
        return;
    add_obj(obj.release());
    entry["tp"] = 11;
    entry["id"] = tag->ID();
    // Edit texts are placed by the text's matrix, static texts by their text matrix.
    entry["tf"] = MatrixText(tag->Code() == kTagDefineEditText ? text->m_matrix : text->m_textMatrix);
    Json::Value runs(Json::arrayValue);
    if (tag->Code() == kTagDefineEditText)
        json_output_dynamic_text(entry, runs, text);
    else
        json_output_static_text(entry, runs, text);
    entry["rs"] = std::move(runs);
    // The finished entry is also copied into the root's "tg" list when a root is set; the caller's
    // entry keeps its contents.
    if (m_rootJson)
        (*m_rootJson)["tg"].append(entry);
}

void CSWF2HTML5::json_output_static_text(Json::Value&, Json::Value& runs, kroText* text)
{
    if (!text)
        return;
    // Each glyph record becomes one run of one character, with positions and height turned from
    // twips to pixels; a record without a font gets font id 0 and bold false.
    for (const auto& r : text->m_glyphRecords) {
        if (!r)
            continue;
        Json::Value run(Json::objectValue);
        run["tx"] = html5::Utf8Char(r->m_nCode);
        run["fd"] = r->m_pFont ? r->m_pFont->m_id : 0;
        run["c"] = get_json_kroColor(r->m_color, false);
        run["b"] = r->m_pFont ? r->m_pFont->m_bBold : false;
        run["h"] = r->m_nHeight / 20.0;
        run["x"] = r->m_x / 20.0;
        run["y"] = r->m_y / 20.0;
        runs.append(std::move(run));
    }
}

void CSWF2HTML5::json_output_dynamic_text(Json::Value& entry, Json::Value& runs, kroText* text)
{
    if (!text)
        return;
    const kroDynaTextInfo& info = text->m_dynaInfo;
    const kroRect& b = text->m_bounds;
    // Plain edit text gives a single run placed at the bounds' left and bottom edge and returns
    // before any box or layout keys are written.
    if (!info.IsHTML()) {
        Json::Value run(Json::objectValue);
        run["b"] = false;
        run["h"] = info.m_nFontHeight / 20.0;
        run["c"] = get_json_kroColor(info.m_color, false);
        run["tx"] = html5::Utf8Of(info.m_strInitialText);
        run["x"] = b.left / 20.0;
        run["y"] = b.bottom / 20.0;
        run["fd"] = info.m_font ? info.m_font->m_id : 0;
        run["psd"] = info.IsPassword();
        runs.append(std::move(run));
        return;
    }
    Json::Value bd(Json::objectValue);
    bd["l"] = b.left / 20.0;
    bd["t"] = b.top / 20.0;
    bd["r"] = b.right / 20.0;
    bd["b"] = b.bottom / 20.0;
    entry["bd"] = std::move(bd);
    entry["align"] = info.m_nAlign;
    entry["leftmargin"] = info.m_nLeftMargin;
    entry["rightmargin"] = info.m_nRightMargin;
    entry["indent"] = info.m_nIndent;
    entry["lineheight"] = info.m_nLeading;
    entry["wordwarp"] = info.HasWordWarp();
    entry["password"] = info.IsPassword();
    entry["tt"] = "html";
    // The edit layout is built before m_lines is read below.
    text->BuildEditInfo();
    for (const auto& line : text->m_lines) {
        if (!line)
            continue;
        for (const auto& block : line->m_TextBlockList) {
            if (!block)
                continue;
            Json::Value run(Json::objectValue);
            // In HTML text "fd" holds the font face name, not a font id, and the colour word is
            // read with red in its lowest byte.
            run["fs"] = block->m_nFontSize / 20.0;
            run["c"] = RgbWord(block->m_clrFont);
            run["tx"] = html5::Utf8Of(block->m_strText);
            run["fd"] = html5::Utf8Of(block->m_strFontFace);
            runs.append(std::move(run));
        }
    }
}

void CSWF2HTML5::json_output_font(Json::Value& root, CSWFTag* tag)
{
    if (!tag)
        return;
    auto* font = dynamic_cast<kroFont*>(get_obj_by_id(tag->ID()));
    // Fonts without character codes are left out.
    if (!font || font->m_swfCodes.empty())
        return;
    Json::Value entry(Json::objectValue);
    entry["id"] = tag->ID();
    entry["tp"] = 10;
    entry["nm"] = html5::ValidUtf8(font->m_fontName);
    Json::Value glyphs(Json::arrayValue);
    int extent = 0;
    // Codes and glyphs are paired by index up to the shorter list.
    const size_t n = std::min(font->m_swfCodes.size(), font->m_swfGlyphs.size());
    for (size_t i = 0; i < n; ++i) {
        const FontShape* glyph = font->m_swfGlyphs[i].get();
        // The outline is read from m_doc right after each call, before the next glyph writes over
        // it; the largest returned value is kept as the extent, and glyphs with an empty outline
        // are skipped.
        extent = std::max(extent, json_get_kroShape(glyph ? glyph->m_pShape.get() : nullptr, -1, false));
        const std::string outline = m_doc.str();
        if (outline.empty())
            continue;
        // The model keeps no advances of movie fonts, so "ad" is not written.
        Json::Value g(Json::objectValue);
        g["co"] = html5::Utf8Char(font->m_swfCodes[i]);
        g["da"] = outline;
        glyphs.append(std::move(g));
    }
    entry["fo"] = std::move(glyphs);
    int units = 1024;
    // From version 8 the units are always 1024; before that the extent is used but clamped: 800
    // stays 800, 5000 becomes 1024 and 30000 becomes 20480.
    if (m_swfVersion < 8) {
        units = extent;
        if (units > 20480)
            units = 20480;
        else if (units > 1024)
            units = 1024;
    }
    entry["us"] = units;
    root["tg"].append(std::move(entry));
}

void CSWF2HTML5::json_output_button(CSWFTag* tag, CSWFParse* parse)
{
    if (!tag || !m_rootJson)
        return;
    // A button tag without a model object is left out.
    auto* button = dynamic_cast<kroButton*>(get_obj_by_id(tag->ID()));
    if (!button)
        return;
    Json::Value entry(Json::objectValue);
    entry["tp"] = 7;
    entry["id"] = tag->ID();
    Json::Value records(Json::arrayValue);
    if (button->m_pMovieClip) {
        for (const auto& layer : button->m_pMovieClip->m_layerList) {
            if (!layer)
                continue;
            // The state counter advances for every frame clip, null ones included, so positions
            // keep matching the state names; clips past the fourth get no "s".
            size_t state = 0;
            for (const auto& clip : layer->m_frameClips) {
                const size_t k = state++;
                if (!clip)
                    continue;
                for (const auto& key : clip->m_keys) {
                    if (!key || !key->m_obj)
                        continue;
                    Json::Value r(Json::objectValue);
                    r["d"] = key->m_depth;
                    r["id"] = key->m_obj->m_id;
                    if (k < 4)
                        r["s"] = kStateNames[k];
                    kroCharacter* ch = key->GetCharacter(0);
                    const kroMatrix m = ch ? ch->m_matrix : kroMatrix();
                    const kroCxform cx = ch ? ch->m_cxform : kroCxform();
                    if (ch && !ch->m_filters.empty()) {
                        std::vector<CSWFFilter*> filters;
                        for (const auto& f : ch->m_filters)
                            filters.push_back(f.get());
                        const kroRect& ob = key->m_obj->m_bounds;
                        // The object's bounds are passed in SRECT order: left, right, top, bottom.
                        const SRECT rect{ob.left, ob.right, ob.top, ob.bottom};
                        json_add_filter(&filters, r, &rect);
                    }
                    r["tf"] = MatrixText(m);
                    // Colour keys are written only when the transform is not neutral; multipliers
                    // are scaled by 256, so 0.5 gives 128.
                    if (cx.ra != 1.0f || cx.ga != 1.0f || cx.ba != 1.0f || cx.rb != 0 || cx.gb != 0 || cx.bb != 0) {
                        Json::Value c(Json::objectValue);
                        c["Rm"] = Finite(cx.ra * 256.0);
                        c["Gm"] = Finite(cx.ga * 256.0);
                        c["Bm"] = Finite(cx.ba * 256.0);
                        c["Ra"] = static_cast<Json::UInt>(cx.rb);
                        c["Ga"] = static_cast<Json::UInt>(cx.gb);
                        c["Ba"] = static_cast<Json::UInt>(cx.bb);
                        r["cx"] = std::move(c);
                    }
                    // Opacity is left out for the neutral alpha and for the case of multiplier 0
                    // with offset 255; otherwise it is offset / 255 plus the multiplier, so a
                    // multiplier of 0.5 with offset 0 gives 0.5.
                    const bool neutral = cx.aa == 1.0f && cx.ab == 0;
                    const bool hidden = cx.aa == 0.0f && cx.ab == 255;
                    if (!neutral && !hidden)
                        r["opacity"] = Finite(cx.ab / 255.0 + cx.aa);
                    records.append(std::move(r));
                }
            }
        }
    }
    entry["rc"] = std::move(records);
    Json::Value actions(Json::arrayValue);
    if (button->m_pAction) {
        // Without a parse object the converter's own version is used for decoding.
        const uint32_t version = parse ? parse->m_nVersion : m_swfVersion;
        for (const BinActionSeg& block : button->m_pAction->ActiveBlocks()) {
            Json::Value a(Json::objectValue);
            // Blocks that decode to no statements are dropped from "ac".
            if (!json_add_action(block.data.data(), block.Size(), version, a))
                continue;
            if (const char* name = ConditionName(block.flags))
                a["cd"] = name;
            actions.append(std::move(a));
        }
    }
    entry["ac"] = std::move(actions);
    (*m_rootJson)["tg"].append(std::move(entry));
}

bool CSWF2HTML5::json_add_action(CSWFActionSegment* segment, Json::Value& out)
{
    // Forwards the segment's bytes, length and version; a segment without bytes gives false.
    if (!segment || !segment->m_bytes)
        return false;
    return json_add_action(segment->m_bytes, segment->m_length, segment->m_swfVersion, out);
}

bool CSWF2HTML5::json_add_action(const uint8_t* bytes, uint32_t length, uint32_t version, Json::Value& out)
{
    if (!bytes || length == 0)
        return false;
    CSWFActionDecompiler decompiler(bytes, length, version);
    decompiler.DumpActionStatement(true);
    // "tp" and "as" are written even when no statement is found, and the return value alone shows
    // that the list is empty.
    out["tp"] = 12;
    Json::Value statements(Json::arrayValue);
    for (const CSWFStatement* s : decompiler.m_statements) {
        // Statements with code 0 are skipped.
        if (!s || s->m_code == 0)
            continue;
        Json::Value st(Json::objectValue);
        st["code"] = s->m_code;
        // The first operand's text is repaired into valid UTF-8 before use; "first" stays empty
        // when there is no operand.
        const std::string first = s->m_operands.empty() || !s->m_operands[0]
                                      ? std::string()
                                      : html5::ValidUtf8(s->m_operands[0]->m_text);
        const bool hasOperand = !s->m_operands.empty() && s->m_operands[0];
        switch (s->m_code) {
        case 0x81: {
            // The decompiler counts frames from 1; the stored index counts from 0.
            const int frame = hasOperand ? s->m_operands[0]->m_value.i - 1 : 0;
            if (hasOperand)
                st["frame"] = frame;
            st["sm"] = "gotoAndStop(" + std::to_string(frame) + ")";
            break;
        }
        case 0x06: st["sm"] = "play()"; break;
        case 0x07: st["sm"] = "stop()"; break;
        // 0x20 shares the target key with 0x8B, and 0x9A the URL key with 0x83; every other code
        // gets only an empty "sm".
        case 0x20:
        case 0x8B:
            st["sm"] = "";
            if (hasOperand)
                st["targetname"] = first;
            break;
        case 0x83:
        case 0x9A:
            st["sm"] = "";
            if (hasOperand)
                st["u"] = first;
            break;
        case 0x8C:
            st["sm"] = "";
            if (hasOperand)
                st["labelname"] = first;
            break;
        default: st["sm"] = ""; break;
        }
        statements.append(std::move(st));
    }
    const bool any = !statements.empty();
    out["as"] = std::move(statements);
    return any;
}

void CSWF2HTML5::json_output_sound(Json::Value& root, CSWFTag* tag)
{
    if (!tag)
        return;
    auto* sound = dynamic_cast<kroSound*>(get_obj_by_id(tag->ID()));
    if (!sound)
        return;
    Json::Value entry(Json::objectValue);
    entry["tp"] = 14;
    entry["id"] = tag->ID();
    // Format 1 gives "mpeg", 2 gives "wav", any other an empty subtype; the whole raw sound data
    // is encoded.
    const char* kind = sound->m_soundFormat == 1 ? "mpeg" : sound->m_soundFormat == 2 ? "wav" : "";
    entry["da"] = std::string("data:audio/") + kind + ";base64," +
                  CBase64::Encode(reinterpret_cast<const char*>(sound->GetRawData()),
                                  static_cast<long>(sound->GetRawDataLen()));
    root["tg"].append(std::move(entry));
}

void CSWF2HTML5::json_add_filter(const std::vector<CSWFFilter*>* filters, Json::Value& out, const SRECT* rect)
{
    // Writes nothing without filters or a rectangle.
    if (!filters || filters->empty() || !rect)
        return;
    // A zero-sized object counts as one pixel wide and high.
    double w = (static_cast<double>(rect->xmax) - rect->xmin) / 20.0;
    // Width and height in pixels; a zero side becomes 1 so the divisions below stay finite.
    double h = (static_cast<double>(rect->ymax) - rect->ymin) / 20.0;
    if (w == 0)
        w = 1;
    if (h == 0)
        h = 1;
    double maxBlurX = 0, maxBlurY = 0, maxDx = 0, maxDy = 0;
    // The blur written is the 16.16 value divided by 5, so 10 << 16 gives 2.0; for the region the
    // raw value is divided by 255 twice, about 10.08 for the same blur.
    auto blurs = [&](Json::Value& f, uint32_t bx, uint32_t by) {
        f["bx"] = bx / 65536.0 / 5;
        f["by"] = by / 65536.0 / 5;
        maxBlurX = std::max(maxBlurX, bx / 255.0 / 255.0);
        maxBlurY = std::max(maxBlurY, by / 255.0 / 255.0);
    };
    auto offsets = [&](Json::Value& f, uint32_t distance, uint32_t angle) {
        const double d = Fixed16(distance), a = Fixed16(angle);
        // The angle is in radians; the largest offsets start at 0, so only positive dx and dy grow
        // them.
        const double dx = d * std::cos(a), dy = d * std::sin(a);
        f["dx"] = dx;
        f["dy"] = dy;
        maxDx = std::max(maxDx, dx);
        maxDy = std::max(maxDy, dy);
    };
    Json::Value list(Json::arrayValue);
    for (CSWFFilter* base : *filters) {
        if (!base)
            continue;
        Json::Value f(Json::objectValue);
        // Unknown filter kinds keep only their "tp"; null entries are skipped.
        f["tp"] = base->m_nFilterID;
        if (auto* s = dynamic_cast<CSWFFilterShadow*>(base)) {
            f["c"] = get_json_kroColor2(s->m_color);
            blurs(f, s->m_blurX, s->m_blurY);
            offsets(f, s->m_distance, s->m_angle);
            f["st"] = s->m_strength / 256.0;
            f["op"] = s->m_flags;
        } else if (auto* b = dynamic_cast<CSWFFilterBlur*>(base)) {
            blurs(f, b->m_blurX, b->m_blurY);
            f["op"] = b->m_passes;
        } else if (auto* g = dynamic_cast<CSWFFilterGlow*>(base)) {
            f["c"] = get_json_kroColor2(g->m_color);
            blurs(f, g->m_blurX, g->m_blurY);
            f["st"] = g->m_strength / 256.0;
            f["op"] = g->m_flags;
        } else if (auto* v = dynamic_cast<CSWFFilterBevel*>(base)) {
            f["c"] = get_json_kroColor2(v->m_color1);
            f["highlightColor"] = get_json_kroColor2(v->m_color2);
            blurs(f, v->m_blurX, v->m_blurY);
            offsets(f, v->m_distance, v->m_angle);
            f["st"] = v->m_strength / 256.0;
            f["op"] = v->m_flags;
        }
        list.append(std::move(f));
    }
    Json::Value region(Json::objectValue);
    // With no negative largest offset and no blur, x = -0.01 - 0 - 0.5 = -0.51 and w = 2.2; a 4
    // pixel shadow at 135 degrees on a 50 pixel high box adds 2.83 / 50 to h.
    region["x"] = (maxDx < 0 ? maxDx / w : -0.01) - maxBlurX / 255.0 - 0.5;
    region["y"] = (maxDy < 0 ? maxDy / h : -0.01) - maxBlurY / 255.0 - 0.5;
    region["w"] = Finite(2 * std::fabs(maxBlurX / 255.0) + std::fabs(maxDx) / w + 2.2);
    region["h"] = Finite(2 * std::fabs(maxBlurY / 255.0) + std::fabs(maxDy) / h + 2.2);
    Json::Value fl(Json::objectValue);
    fl["rc"] = std::move(list);
    fl["rt"] = std::move(region);
    out["fl"] = std::move(fl);
}
