// Texts of movies without shapes: glyph outlines, SVG fonts and text elements.
#include <algorithm>
#include <atomic>
#include <cstdio>

#include "KMFormat/SWF2SVG/SWF2SVG.h"
#include "KMCommon/common/XmlText.h"
#include "VAVIza/CSWFLib/kroFont.h"
#include "VAVIza/CSWFLib/kroFrameClip.h"
#include "VAVIza/CSWFLib/kroLibrary.h"
#include "VAVIza/CSWFLib/kroMovieClip.h"
#include "VAVIza/CSWFLib/kroShape.h"
#include "VAVIza/CSWFLib/kroText.h"
#include "SWFBase/SWFParse/SWFParse.h"
#include "SWFBase/SWFParse/SWFTag.h"

namespace {

// Process-wide source of the numbers in PathID_ group ids.
std::atomic<int> s_textPathCounter{0};

// Sprites inside sprites: deeper timelines are not written.
constexpr int kMaxTimelineDepth = 32;

// Clamps to 0..255: -5 gives 0, 300 gives 255.
uint8_t Byte(int32_t v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }

std::string Hex(uint8_t r, uint8_t g, uint8_t b)
{
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02X%02X%02X", r, g, b);
    return buf;
}

}  // namespace

// Pre-increments, so the first id is 1.
int CSWF2SVG::TextPathCounter() { return ++s_textPathCounter; }

// Writes the shape as relative path data and returns its vertical extent in whole pixels. Unless
// append is set the document is emptied first; output_font passes true to add glyphs inside its
// font element. ySign multiplies every y, -1 flipping it. A null shape writes nothing more and
// returns 0.
int CSWF2SVG::json_get_kroShape(kroShape* shape, int ySign, bool append)
{
    if (!append) {
        m_doc.str(std::string());
        // str empties the buffer and clear resets the stream's error flags.
        m_doc.clear();
    }
    if (!shape)
        return 0;
    // Both bounds start at 0, so the range always includes 0: values -400 and 600 give (600 + 400)
    // / 20 = 50.
    int64_t low = 0, high = 0;
    auto mark = [&](int64_t v) {
        low = std::min(low, v);
        high = std::max(high, v);
    };
    for (const auto& r : shape->m_records) {
        switch (r->m_type) {
        case kroRecordChange: {
            const auto& c = static_cast<const kroShapeRecordChange&>(*r);
            m_doc << "M" << c.m_moveX / 20.0 << " " << c.m_moveY / 20.0 * ySign;
            mark(c.m_moveY);
            break;
        }
        case kroRecordStraight: {
            const auto& e = static_cast<const kroShapeRecordEdgeStraight&>(*r);
            m_doc << "l" << e.m_dx / 20.0 << " " << e.m_dy / 20.0 * ySign;
            mark(e.m_dy);
            break;
        }
        case kroRecordCurved: {
            const auto& e = static_cast<const kroShapeRecordEdgeCurved&>(*r);
            // A relative q measures both points from the pen, so the end is control plus anchor:
            // control (20,0) and anchor (0,20) write q1 0 1 1.
            const int64_t ax = static_cast<int64_t>(e.m_controlDX) + e.m_anchorDX;
            const int64_t ay = static_cast<int64_t>(e.m_controlDY) + e.m_anchorDY;
            m_doc << "q" << e.m_controlDX / 20.0 << " " << e.m_controlDY / 20.0 * ySign << " " << ax / 20.0 << " "
                  << ay / 20.0 * ySign;
            mark(ay);
            break;
        }
        default:
            break;
        }
    }
    return static_cast<int>((high - low) / 20);
}

// Writes one group with id PathID_n and the given transform, holding a single path for the whole
// shape; a null matrix uses a default kroMatrix.
void CSWF2SVG::WriteTextByShape(kroShape* shape, kroMatrix* matrix, kroCxform* cxform)
{
    if (!shape)
        return;
    const int n = TextPathCounter();
    m_doc << "<g " << "id=\"" << "PathID_" << n << "\"" << " transform=\"";
    WriteMatrix(matrix ? *matrix : kroMatrix(), m_doc);
    m_doc << "\"" << ">" << '\n';

    std::ostringstream style = SvgStream();
    kroFillStyle* first = shape->GetFillStyle(0);
    // A non-solid first fill is written as a definition and referenced; otherwise the colour comes
    // from the transform's additive terms, clamped to bytes, and only without a transform from the
    // first fill's colour.
    if (first && first->m_type != fillSolid) {
        std::string id;
        DefineFillStyle(first, id);
        style << "style=\"" << "fill:url(#" << id << ")\" ";
    } else {
        style << "style=\"";
        if (cxform)
            style << "fill:#" << Hex(Byte(cxform->rb), Byte(cxform->gb), Byte(cxform->bb)) << ";"
                  << "fill-opacity:" << Byte(cxform->ab) / 255.0;
        else
            // A glyph with neither a fill nor a colour transform is drawn black.
            DefineSolidFill(first ? first->m_color : kroColor(0, 0, 0), style);
        style << "\" ";
    }
    m_doc << "<path " << style.str() << "d=\"";
    // The same relative form as json_get_kroShape, with y not flipped.
    for (const auto& r : shape->m_records) {
        switch (r->m_type) {
        case kroRecordChange: {
            const auto& c = static_cast<const kroShapeRecordChange&>(*r);
            m_doc << "M" << c.m_moveX / 20.0 << " " << c.m_moveY / 20.0;
            break;
        }
        case kroRecordStraight: {
            const auto& e = static_cast<const kroShapeRecordEdgeStraight&>(*r);
            m_doc << "l" << e.m_dx / 20.0 << " " << e.m_dy / 20.0;
            break;
        }
        case kroRecordCurved: {
            const auto& e = static_cast<const kroShapeRecordEdgeCurved&>(*r);
            m_doc << "q" << e.m_controlDX / 20.0 << " " << e.m_controlDY / 20.0 << " "
                  << (static_cast<int64_t>(e.m_controlDX) + e.m_anchorDX) / 20.0 << " "
                  << (static_cast<int64_t>(e.m_controlDY) + e.m_anchorDY) / 20.0;
            break;
        }
        default:
            break;
        }
    }
    m_doc << "\" />" << '\n' << "</g>" << '\n';
}

void CSWF2SVG::WriteGlyphKey(kroShape* shape, kroCharacter* ch)
{
    // With no character the default matrix is used and no colour transform is passed.
    kroMatrix m = ch ? ch->m_matrix : kroMatrix();
    // Glyph positions are stage positions.
    m.m_x = static_cast<int32_t>(static_cast<int64_t>(m.m_x) - m_stageRect[0]);
    m.m_y = static_cast<int32_t>(static_cast<int64_t>(m.m_y) - m_stageRect[2]);
    kroCxform cx = ch ? ch->m_cxform : kroCxform();
    WriteTextByShape(shape, &m, ch ? &cx : nullptr);
}

void CSWF2SVG::output_text(kroMovieClip* clip) { output_text(clip, 0); }

void CSWF2SVG::output_text(kroMovieClip* clip, int depth)
{
    // Depth counts nested sprite timelines from 0; anything deeper than kMaxTimelineDepth returns
    // at once.
    if (!clip || depth > kMaxTimelineDepth)
        return;
    // Layers run from last to first, and a layer with max time 0 is skipped.
    for (auto layer = clip->m_layerList.rbegin(); layer != clip->m_layerList.rend(); ++layer) {
        if (!*layer || (*layer)->GetMaxTime() == 0)
            continue;
        for (const auto& fc : (*layer)->m_frameClips) {
            if (!fc)
                continue;
            for (const auto& key : fc->m_keys) {
                if (!key || !key->m_obj)
                    continue;
                // Character 0 of the key supplies the matrix and colour transform of a shape.
                kroCharacter* ch = key->GetCharacter(0);
                kroObj* obj = key->m_obj;
                if (obj->m_objType == kroTypeShape) {
                    WriteGlyphKey(static_cast<kroShape*>(obj), ch);
                } else if (obj->IsGObjInstanceOf(kroFamilySprite)) {
                    // A sprite's own clip is walked one level deeper; other object types are
                    // ignored.
                    output_text(static_cast<kroSprite*>(obj)->m_pMovieClip.get(), depth + 1);
                }
            }
        }
    }
}

void CSWF2SVG::output_font(int id)
{
    // An id that is not a font, or a font with no codes, writes nothing.
    auto* font = dynamic_cast<kroFont*>(get_obj_by_id(id));
    if (!font || font->m_swfCodes.empty())
        return;
    m_doc << "<font id=\"f" << id << "\" horiz-adv-x=\"1024\" >" << '\n';
    m_doc << "<font-face font-family=\"f" << id
          << "\" line-height=\"1.15\" units-per-em=\"1024\" font-weight=\"bold\"></font-face>" << '\n';
    // Codes and glyphs are paired by index up to the shorter list.
    const size_t n = std::min(font->m_swfCodes.size(), font->m_swfGlyphs.size());
    for (size_t i = 0; i < n; ++i) {
        const uint16_t code = font->m_swfCodes[i];
        // A character XML does not allow cannot name a glyph.
        if (!XmlAllowed(code))
            continue;
        const FontShape* glyph = font->m_swfGlyphs[i].get();
        m_doc << "<glyph d=\"";
        // y is flipped and the data appended to the open glyph tag; the returned extent is unused,
        // and a null glyph gives empty path data.
        json_get_kroShape(glyph ? glyph->m_pShape.get() : nullptr, -1, true);
        m_doc << "\" ";
        switch (code) {
        // The quote, ampersand, less-than and greater-than signs, and code 8482, are written as
        // numeric character references.
        case 34:
        case 38:
        case 60:
        case 62:
        case 8482:
            m_doc << "unicode=\"&#" << code << ";\" ";
            break;
        default:
            m_doc << "unicode=\"" << XmlChar(code) << "\" ";
            break;
        }
        m_doc << "></glyph>" << '\n';
    }
    m_doc << "</font>" << '\n';
}

namespace {

std::string XmlWide(const std::wstring& text)
{
    std::string out;
    for (wchar_t c : text)
        out += XmlChar(static_cast<uint32_t>(c));
    return out;
}

}  // namespace

kroShape* CSWF2SVG::GlyphOutline(kroFont& font, uint16_t code, int& divisor)
{
    // Only the first entry with this code is checked; a glyph there with records comes back with
    // divisor 20.
    for (size_t i = 0; i < font.m_swfCodes.size() && i < font.m_swfGlyphs.size(); ++i) {
        if (font.m_swfCodes[i] != code)
            continue;
        const FontShape* g = font.m_swfGlyphs[i].get();
        if (g && g->m_pShape && !g->m_pShape->m_records.empty()) {
            divisor = 20;
            return g->m_pShape.get();
        }
        break;
    }
    // Otherwise the font's character shape is used with divisor 1, or null when it has no records.
    kroShape* shape = font.GetCharShape(code, false);
    divisor = 1;
    return shape && !shape->m_records.empty() ? shape : nullptr;
}

void CSWF2SVG::output_dynamic_text(CSWFParse* parse, kroText* text)
{
    // Non-HTML dynamic text becomes one text element; HTML text becomes one shape per glyph.
    if (!text || text->m_textType != gtextDynamic)
        return;
    const kroDynaTextInfo& info = text->m_dynaInfo;
    if (!info.IsHTML()) {
        // A text with no font uses id 0 for both the font element and font-family.
        const int fontId = info.m_font ? info.m_font->m_id : 0;
        m_doc << "<g>" << '\n' << "<defs>" << '\n';
        output_font(fontId);
        m_doc << "</defs>" << '\n';
        char rgb[40];
        std::snprintf(rgb, sizeof rgb, "rgb(%d,%d,%d)", info.m_color.red, info.m_color.green, info.m_color.blue);
        // The fill value is followed by a line break inside the tag.
        m_doc << "<text " << "font-size=\"" << info.m_nFontHeight / 20.0 << "\" " << "fill=" << "\"" << rgb << "\""
              << '\n'
              << " " << "font-family=\"f" << fontId << "\" " << "x=\"" << text->m_bounds.left / 20.0 << "\" "
              << "y=\"" << text->m_bounds.bottom / 20.0 << "\" "
              << "fill-rule=\"nonzero\" style=\"white-space:pre\" " << ">" << XmlWide(info.m_strInitialText)
              << "</text>" << "</g>" << '\n';
        return;
    }
    if (!info.HasText())
        return;
    // Glyph records are rebuilt from the text before being read below.
    text->ConvertFromKroText();
    text->BuildRecord();
    kroMatrix placement;
    int filter = 0;
    auto* root = parse ? dynamic_cast<CSWFSpriteTag*>(parse->m_pRootTag) : nullptr;
    kroRect bounds = text->m_bounds;
    // Finds this text's placement matrix and filter id under the root sprite tag, given its bounds
    // size.
    get_character_matrix_by_id(root, text->m_id, &placement, filter, bounds.Width(), bounds.Height());
    // A nonzero filter wraps every glyph in one group that refers to filter<id>, closed after the
    // loop.
    if (filter)
        m_doc << "<g style=\"filter:url(#filter" << filter << ");\">" << '\n';
    for (const auto& rec : text->m_glyphRecords) {
        // Codes up to 0x20, space included, and records with no font draw nothing.
        if (!rec || rec->m_nCode <= 0x20 || !rec->m_pFont)
            continue;
        int divisor = 1;
        kroShape* outline = GlyphOutline(*rec->m_pFont, rec->m_nCode, divisor);
        if (!outline)
            continue;
        kroCxform cx;
        cx.rb = rec->m_color.red;
        cx.gb = rec->m_color.green;
        cx.bb = rec->m_color.blue;
        cx.ab = rec->m_color.alpha;
        // The height is divided by the outline's divisor, 20 for the font's glyph table and 1 for
        // GetCharShape outlines, and then by 1020.
        const float scale = static_cast<float>((rec->m_nHeight / divisor) / 1020.0);
        // Glyph scale and position come first, then the placement, then the text's own matrix.
        kroMatrix m = kroMatrix(scale, scale, 0, 0, rec->m_x, rec->m_y) * placement * text->m_matrix;
        WriteTextByShape(outline, &m, &cx);
    }
    if (filter)
        m_doc << "</g>" << '\n';
}
