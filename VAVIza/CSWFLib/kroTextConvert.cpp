// Conversions of a text between its SWF form (glyph records, edit-field
// settings, HTML initial text) and its lines.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cwchar>
#include <deque>

#include "KMCommon/common/CodePage.h"
#include "VAVIza/CSWFLib/kroDataKeeper.h"
#include "VAVIza/CSWFLib/kroFont.h"
#include "VAVIza/CSWFLib/kroLibrary.h"
#include "VAVIza/CSWFLib/kroText.h"
#include "VAVIza/CSWFLib/kroTextHTML.h"

namespace {

// Face of the default format used before any record or tag supplies one. It is also the base HTML
// font's face when the text has no font.
const wchar_t* const kDefaultFace = L"Times New Roman";

// Packs a colour with red in the low byte, then green and blue, and alpha in the top byte. For
// example, red 255 with alpha 0 gives 0x000000FF. BuildRecord unpacks m_clrFont in the same order.
uint32_t ColorBytes(const kroColor& c)
{
    return static_cast<uint32_t>(c.red) | (static_cast<uint32_t>(c.green) << 8) |
           (static_cast<uint32_t>(c.blue) << 16) | (static_cast<uint32_t>(c.alpha) << 24);
}

// A format with only face, size, colour, bold and italic set. Position is normal, and link and
// target are empty, in the same places where the HTML path passes href and target.
CTextFormat PlainFormat(const std::wstring& face, int size, uint32_t color, bool bold, bool italic)
{
    return CTextFormat(face.c_str(), size, color, bold ? 1 : 0, italic ? 1 : 0, 0, CTextFormat::locNormal, L"", L"");
}

// SWF alignment (0 left, 1 right, 2 center) and line alignment (0 left, 1
// centre, 2 right) swap 1 and 2.
uint32_t LineAlign(uint32_t swfAlign)
{
    // Any value above 2 maps to 0, so an unknown alignment reads as left. The map is its own
    // inverse, which lets BuildRecord reuse it to go back to SWF values.
    return swfAlign == 1 ? 2 : swfAlign == 2 ? 1 : 0;
}

// Looks the face up in the library by its narrow name. With no library the result is null.
kroFont* LibraryFont(const std::wstring& face, signed char bold, signed char italic)
{
    kroLibrary* lib = kroDataKeeper::Instance()->GetLibrary();
    return lib ? lib->GetFont(_MY_W2A_V2(face).c_str(), bold == 1, italic == 1) : nullptr;
}

int ClampInt(long long v) { return kroClampLength(v); }

// The quote entities a movie's HTML text holds, as the characters they stand
// for, outside tags (the markup reader decodes only &lt; &gt; &nbsp; &amp;).
std::wstring QuotesDecoded(const std::wstring& html)
{
    std::wstring out;
    out.reserve(html.size());
    // A '<' or '>' updates the state before the '&' check, so an entity inside a tag, such as in
    // an attribute value, is copied unchanged.
    bool inTag = false;
    for (size_t i = 0; i < html.size(); ++i) {
        const wchar_t c = html[i];
        if (c == L'<') inTag = true;
        if (c == L'>') inTag = false;
        if (!inTag && c == L'&') {
            // With fewer than six characters left, compare finds no match, so a trailing '&' is
            // copied as it is. After a match, skipping five plus the loop's step passes all six
            // characters: "a&quot;b" becomes a"b.
            if (html.compare(i, 6, L"&quot;") == 0) {
                out += L'"';
                i += 5;
                continue;
            }
            if (html.compare(i, 6, L"&apos;") == 0) {
                out += L'\'';
                i += 5;
                continue;
            }
        }
        out += c;
    }
    return out;
}

}  // namespace

std::wstring kroText::WideFace(const kroFont* font) const
{
    // A null font stands for Arial. The face goes through ReplaceFontFace before it is widened.
    return _MY_A2W_V2(ReplaceFontFace(font ? font->m_fontName : std::string("Arial")));
}

CParagraph* kroText::AddLine(uint32_t align, int left, int right, int indent, const CTextFormat* run)
{
    // At the line cap no line is added and the last line is returned, so further text joins that
    // line. Callers see no failure.
    if (m_lines.size() >= kMaxLines) return m_lines.back().get();
    // Every line made here is a paragraph head (the 1) with the given alignment, margins and
    // indent.
    m_lines.push_back(std::make_unique<CParagraph>(&m_edit, 1, align, 0, left, right, indent));
    CParagraph* line = m_lines.back().get();
    // The empty run gives a line with no text a format of its own.
    if (run) AppendRun(line, *run, L"");
    return line;
}

void kroText::AppendRun(CParagraph* line, const CTextFormat& fmt, const std::wstring& text)
{
    CTextBlock* last = line->m_TextBlockList.empty() ? nullptr : line->GetLastTextBlock();
    // Text joins the last run when its format matches. It also joins once the run cap is reached,
    // and then the last run's format is kept even if fmt differs. Appending "a" then "b" in one
    // format gives one run "ab".
    if (last && (static_cast<const CTextFormat&>(*last) == fmt || m_nRunsBuilt >= kMaxRuns)) {
        // Empty text with a matching last run changes nothing, so a CR right after a line start
        // adds no second empty run.
        if (text.empty()) return;
        std::wstring joined = std::move(last->m_strText);
        joined += text;
        last->SetText(std::move(joined));
        return;
    }
    // Otherwise a new run is added, even for empty text, and counted toward kMaxRuns.
    line->Append(new CTextBlock(fmt, text));
    ++m_nRunsBuilt;
}

void kroText::BuildEditInfo()
{
    // Existing lines are kept, so a second call does no work. The run counter restarts only for a
    // fresh build.
    if (!m_lines.empty()) return;
    m_nRunsBuilt = 0;
    if (m_textType == gtextStatic)
        ConvertFromStatic();
    else if (m_dynaInfo.IsHTML())
        ConvertFromHTML();
    else
        ConvertFromSimpleDynamic();
    // Measuring waits until conversion is done, since AppendRun may still grow a run's text until
    // then.
    for (const auto& line : m_lines) {
        for (const auto& run : line->m_TextBlockList) {
            run->CalcWidth();
            run->CalcHeight();
        }
        line->Optimiz();
    }
}

void kroText::ConvertFromStatic()
{
    const CTextFormat def = PlainFormat(kDefaultFace, 12, 0, false, false);
    // The default run is given only when there are no records, so an empty static text still has
    // one line with a run. Otherwise the first line starts with no runs.
    CParagraph* line = AddLine(0, 0, 0, 0, m_glyphRecords.empty() ? &def : nullptr);
    int counter = 0;
    int32_t lastY = 0;
    for (const auto& r : m_glyphRecords) {
        const kroFont* font = r->m_pFont;
        const CTextFormat fmt = PlainFormat(WideFace(font), r->m_nHeight, ColorBytes(r->m_color),
                                            font && font->m_bBold, font && font->m_bItalic);
        // lastY starts at 0, so records at y 0 never break. The first change of y breaks only if
        // the line already holds text. Records at y 100, 100, 200, 100 give three lines, starting
        // at the first, third and fourth record: a return to an earlier y also breaks.
        if (r->m_y != lastY) {
            // New lines start with the default run. The glyph's own format then opens a second run
            // unless the two formats match.
            if (counter >= 1 || line->GetLength() != 0) line = AddLine(0, 0, 0, 0, &def);
            ++counter;
            lastY = r->m_y;
        }
        // One character per record. AppendRun merges consecutive characters of one format into one
        // run.
        AppendRun(line, fmt, std::wstring(1, static_cast<wchar_t>(r->m_nCode)));
    }
}

void kroText::ConvertFromSimpleDynamic()
{
    const kroDynaTextInfo& d = m_dynaInfo;
    const CTextFormat fmt = PlainFormat(WideFace(d.m_font), d.m_nFontHeight, ColorBytes(d.m_color),
                                        d.m_font && d.m_font->m_bBold, d.m_font && d.m_font->m_bItalic);
    // Every line takes the field's margins and indent, and its alignment mapped to line values.
    const uint32_t align = LineAlign(d.m_nAlign);
    auto newLine = [&] { return AddLine(align, d.m_nLeftMargin, d.m_nRightMargin, d.m_nIndent, &fmt); };
    CParagraph* line = newLine();
    std::wstring pending;
    for (wchar_t c : d.m_strInitialText) {
        // Only CR (13) ends a line. LF stays in the text, so "A\r\rB\nC" gives "A", "" and "B\nC".
        if (c != 13) {
            pending += c;
            continue;
        }
        AppendRun(line, fmt, pending);
        pending.clear();
        line = newLine();
    }
    // After a trailing CR the last line keeps just its format run.
    if (!pending.empty()) AppendRun(line, fmt, pending);
}

// The converter's constructor does all the work on this text.
void kroText::ConvertFromHTML() { CConvertFromHTML convert(this); }

void kroText::ConvertFromKroText()
{
    // Builds the lines only when there are none yet.
    BuildEditInfo();
    // Lines are stacked from y 40 down. The sum is kept in long long and clamped, so many tall
    // lines cannot overflow an int.
    long long drawY = 40;
    for (const auto& line : m_lines) {
        line->m_nDrawY = ClampInt(drawY);
        drawY += line->m_nHeight;
    }
    // Only a first layout of a static text with records places the bounds, so that the first
    // glyph's baseline lands where its record put it.
    if (m_textType == gtextStatic && m_bFirstLayout && !m_lines.empty() && !m_glyphRecords.empty()) {
        const kroTextGlyphRecord& first = *m_glyphRecords.front();
        // Record coordinates are read as signed 16-bit values and mapped by the text matrix.
        const auto x = static_cast<float>(static_cast<int16_t>(first.m_x));
        const auto y = static_cast<float>(static_cast<int16_t>(first.m_y));
        const kroMatrix& m = m_textMatrix;
        const float tx = x * m.m_e11 + y * m.m_e21 + static_cast<float>(m.m_x);
        const float ty = x * m.m_e12 + y * m.m_e22 + static_cast<float>(m.m_y);
        // A non-finite result becomes 0, and other results are clamped to ±2e9 before conversion,
        // which keeps the cast to long long defined.
        const auto px = static_cast<long long>(std::isfinite(tx) ? std::clamp(tx, -2e9f, 2e9f) : 0.0f);
        const auto py = static_cast<long long>(std::isfinite(ty) ? std::clamp(ty, -2e9f, 2e9f) : 0.0f);
        // Subtracting the line's draw x, and then the 40 inset plus the ascent, shifts the box so
        // the first line starts at the glyph. A glyph at x 500 with draw x 40 gives left 460.
        m_bounds.left = ClampInt(px - m_lines.front()->GetDrawX());
        m_bounds.top = ClampInt(py - 40 - m_lines.front()->m_nAscent);
    }
    if (m_bFirstLayout) {
        long long width = 0, height = 0;
        for (const auto& line : m_lines) {
            width = std::max<long long>(width, line->GetWidth());
            height += line->m_nHeight;
        }
        // Static text gets a region just big enough for its widest line and all its lines, plus
        // 80, which is twice the 40 inset.
        if (m_textType == gtextStatic) {
            m_rcRegion = tagRECT{m_bounds.left, m_bounds.top, ClampInt(m_bounds.left + width + 80),
                                 ClampInt(m_bounds.top + height + 80)};
        } else {
            m_rcRegion = tagRECT{m_bounds.left, m_bounds.top, m_bounds.right, m_bounds.bottom};
            // Dynamic text keeps its bounds but grows downward when they are shorter than the
            // lines plus 81. Bounds 100 tall around three lines end at top plus their height plus
            // 81.
            if (m_bounds.Height() < height + 81) m_rcRegion.bottom = ClampInt(m_rcRegion.top + height + 81);
        }
        m_bFirstLayout = false;
    } else {
        // Later layouts take the bounds as they are, even if the lines no longer fit.
        m_rcRegion = tagRECT{m_bounds.left, m_bounds.top, m_bounds.right, m_bounds.bottom};
    }
    // By index: line breaking inserts lines, which are visited too.
    for (size_t i = 0; i < m_lines.size(); ++i) {
        m_lines[i]->CalcHeight();
        m_lines[i]->Arrange(nullptr);
    }
}

void kroText::BuildRecord()
{
    ClearGlyphRecords();
    const long long x0 = m_rcRegion.left;
    // Glyphs are placed from the region, not the bounds, with the same 40 inset that
    // ConvertFromKroText gives drawY.
    long long y = static_cast<long long>(m_rcRegion.top) + 40;
    for (const auto& line : m_lines) {
        long long x = line->GetDrawX() + x0;
        for (const auto& run : line->m_TextBlockList) {
            // m_clrFont holds red in its low byte, the order ColorBytes packs. Alpha is written as
            // 255 here.
            const kroColor color(static_cast<uint8_t>(run->m_clrFont), static_cast<uint8_t>(run->m_clrFont >> 8),
                                 static_cast<uint8_t>(run->m_clrFont >> 16), 255);
            kroFont* font = LibraryFont(run->m_strFontFace, run->m_bBold, run->m_bItalic);
            // Super- and subscript glyphs are half the font size, and superscript is also raised
            // by half. At size 240, superscript is height 120 at the baseline minus 120, and
            // subscript is height 120 on the baseline.
            const bool small = run->m_eCharLocate != CTextFormat::locNormal;
            const int raise = run->m_eCharLocate == CTextFormat::locSuperscript ? run->m_nFontSize / 2 : 0;
            const int height = small ? run->m_nFontSize / 2 : run->m_nFontSize;
            for (int i = 0; i < run->GetLength(); ++i) {
                const wchar_t c = run->m_strText[static_cast<size_t>(i)];
                // A glyph record holds a 16-bit code: tabs and characters
                // above U+FFFF take their room without a record.
                if (c != 9 && static_cast<uint32_t>(c) <= 0xFFFF && m_glyphRecords.size() < kMaxGlyphRecords)
                    AppendChar(static_cast<uint16_t>(c), font, color, ClampInt(x),
                               ClampInt(y + line->m_nAscent - raise), height, 0);
                // x advances for every character, with or without a record, so a skipped tab still
                // leaves its width.
                x += run->GetCharWidth(i);
            }
        }
        y += line->m_nHeight;
    }
    // Edit-field settings are written back only for dynamic text with lines.
    if (m_textType != gtextDynamic || m_lines.empty()) return;

    kroDynaTextInfo& d = m_dynaInfo;
    const CParagraph& first = *m_lines.front();
    // Values are cast to 16 bits without a check, so an indent of -1 is stored as 0xFFFF.
    d.m_nIndent = static_cast<uint16_t>(first.m_nIndent);
    d.m_nLeftMargin = static_cast<uint16_t>(first.m_nMarginLeft);
    d.m_nRightMargin = static_cast<uint16_t>(first.m_nMarginRight);
    d.m_nLeading = static_cast<uint16_t>(first.m_nLineSpacing);
    const CTextBlock* run = first.m_TextBlockList.empty() ? nullptr : first.GetFirstTextBlock();
    // The font comes from the first run of the first line. With no runs, the old font stays.
    if (run) d.m_font = LibraryFont(run->m_strFontFace, run->m_bBold, run->m_bItalic);
    if (!d.IsHTML()) {
        if (run) {
            d.m_nFontHeight = static_cast<uint16_t>(run->m_nFontSize);
            d.m_color = kroColor(static_cast<uint8_t>(run->m_clrFont), static_cast<uint8_t>(run->m_clrFont >> 8),
                                 static_cast<uint8_t>(run->m_clrFont >> 16), 255);
        }
        // Line alignment goes back to SWF values through the same swap.
        d.m_nAlign = static_cast<uint8_t>(LineAlign(first.m_nAlignType));
        std::wstring text;
        for (size_t i = 0; i < m_lines.size(); ++i) {
            // A CR goes only before a paragraph head, and continuation lines join with no
            // separator. Heads 1, 0, 1, 0 over "ab", "cd", "ef", "gh" give "abcd\refgh".
            if (i > 0 && m_lines[i]->m_bParaHead) text += wchar_t(13);
            text += m_lines[i]->GetText();
        }
        d.m_strInitialText = text;
        d.SetHasFontFlag(true);
        d.SetHasTextColorFlag(true);
        d.SetIsHTMLFlag(false);
    } else {
        // The converter rewrites m_strInitialText. Colours then live in FONT tags, so the field
        // colour flag is cleared.
        CConvertToHTML convert(this);
        d.SetHasFontFlag(true);
        d.SetIsHTMLFlag(true);
        d.SetHasTextColorFlag(false);
    }
    // The max-length flag follows the value: set for any nonzero length, cleared for zero.
    d.SetHasMaxLengthFlag(d.m_nMaxLength != 0);
    d.SetHasTextFlag(true);
    d.SetHasLayoutFlag(true);
}

void kroText::ConvertToKroText()
{
    // Once records are written the text is past its first layout, so a later ConvertFromKroText
    // keeps the bounds.
    BuildRecord();
    m_bFirstLayout = false;
}

// --- HTML ---

kroText::CConvertFromHTML::CConvertFromHTML(kroText* text)
{
    if (!text) return;
    const kroDynaTextInfo& d = text->m_dynaInfo;
    // Size 256 and the default face serve only the lines made before the first text segment. Each
    // text segment rebuilds def from the font stack.
    CTextFormat def = PlainFormat(kDefaultFace, 256, 0, false, false);
    FONT_TAG base{kDefaultFace, 12, 0};
    if (d.HasFont() && d.m_font) {
        def.m_strFontFace = text->WideFace(d.m_font);
        def.m_bBold = d.m_font->m_bBold ? 1 : 0;
        def.m_bItalic = d.m_font->m_bItalic ? 1 : 0;
        def.m_nFontSize = d.m_nFontHeight;
        // The base HTML face is the font's own name, not passed through ReplaceFontFace, cut to
        // kHTMLAttributeMax. Its size is in points, twips over 20, so 200 gives 10.
        base.face = _MY_A2W_V2(d.m_font->m_fontName);
        if (base.face.size() > kHTMLAttributeMax) base.face.resize(kHTMLAttributeMax);
        base.size = d.m_nFontHeight / 20;
    }
    // The mask drops alpha, leaving only the colour bytes.
    if (d.HasTextColor()) def.m_clrFont = base.color = ColorBytes(d.m_color) & 0xFFFFFF;
    // Each stack starts with a base entry that closing tags never pop, so an extra </FONT> or </A>
    // leaves the base in place.
    std::deque<FONT_TAG> fonts{base};
    std::deque<ANCHOR_TAG> links{ANCHOR_TAG()};

    // Alignment of the last line, or left when there is none. It serves paragraphs and breaks that
    // name no alignment.
    auto lastAlign = [&] { return text->m_lines.empty() ? 0u : text->m_lines.back()->m_nAlignType; };
    auto newLine = [&](uint32_t align) {
        return text->AddLine(align, d.m_nLeftMargin, d.m_nRightMargin, d.m_nIndent, &def);
    };
    static const std::pair<const wchar_t*, uint32_t> kAligns[] = {{L"LEFT", 0}, {L"CENTER", 1}, {L"RIGHT", 2}};

    const std::wstring source = QuotesDecoded(d.m_strInitialText);
    CPasteHTML html(source.c_str());
    CPasteHTML::SEG seg;
    while (html.GetSeg(seg)) {
        if (seg.m_nSegType == CPasteHTML::SEG::segText) {
            // Text before any paragraph tag starts a left-aligned line.
            if (text->m_lines.empty()) newLine(0);
            const FONT_TAG& font = fonts.back();
            const ANCHOR_TAG& link = links.back();
            // The format comes from the top font, the bold and italic counts and the top link. The
            // field font's own bold and italic do not carry over. The size is points times 20.
            def = CTextFormat(_MY_A2W_V2(text->ReplaceFontFace(_MY_W2A_V2(font.face))).c_str(), font.size * 20,
                              font.color, m_nBold > 0 ? 1 : 0, m_nItalic > 0 ? 1 : 0, 0, CTextFormat::locNormal,
                              link.href.c_str(), link.target.c_str());
            text->AppendRun(text->m_lines.back().get(), def, seg.m_strSeg);
            continue;
        }
        const std::wstring& tag = seg.m_strSeg;
        if (tag == L"FONT") {
            FONT_TAG font = fonts.back();
            if (std::wstring v = seg.GetAttribute(L"FACE"); !v.empty())
                font.face = v.substr(0, kHTMLAttributeMax);
            if (std::wstring v = seg.GetAttribute(L"SIZE"); !v.empty()) {
                // Points; bounded so that twips stay within an int.
                const long size = std::wcstol(v.c_str(), nullptr, 0);
                font.size = static_cast<int>(std::clamp<long>(size, -kroTextMaxLength / 20, kroTextMaxLength / 20));
            }
            if (std::wstring v = seg.GetAttribute(L"COLOR"); !v.empty()) font.color = CPasteHTML::StringToColor(v);
            fonts.push_back(std::move(font));
        } else if (tag == L"/FONT") {
            if (fonts.size() > 1) fonts.pop_back();
        } else if (tag == L"B" || tag == L"/B") {
            // Counts nest, so <B><B>x</B>y keeps y bold. An unmatched closing tag drives the count
            // below zero and keeps bold off until the count rises again.
            m_nBold += tag[0] == L'/' ? -1 : 1;
        } else if (tag == L"I" || tag == L"/I") {
            m_nItalic += tag[0] == L'/' ? -1 : 1;
        } else if (tag == L"U" || tag == L"/U") {
            m_nUnderline += tag[0] == L'/' ? -1 : 1;
        } else if (tag == L"A") {
            links.push_back(ANCHOR_TAG{seg.GetAttribute(L"HREF").substr(0, kHTMLAttributeMax),
                                       seg.GetAttribute(L"TARGET").substr(0, kHTMLAttributeMax)});
        } else if (tag == L"/A") {
            if (links.size() > 1) links.pop_back();
        } else if (tag == L"P") {
            const std::wstring align = seg.GetAttribute(L"ALIGN");
            // No ALIGN attribute repeats the last line's alignment. An ALIGN naming none of LEFT,
            // CENTER or RIGHT gives left.
            uint32_t a = align.empty() ? lastAlign() : 0;
            for (const auto& [name, value] : kAligns)
                if (align == name) a = value;
            // Every P opens a new line, the first one too. The closing /P needs no handling.
            newLine(a);
        } else if (tag == L"SBR" || tag == L"SBR/") {
            // Only SBR breaks a line; other tags such as BR are ignored.
            newLine(lastAlign());
        }
    }
    // A text with no segments still gets one line with a default run.
    if (text->m_lines.empty()) newLine(0);
}

kroText::CConvertToHTML::CConvertToHTML(kroText* text)
{
    if (!text) return;
    static const wchar_t* const kAligns[] = {L"LEFT", L"CENTER", L"RIGHT"};
    CGenHTML html;
    const auto& lines = text->m_lines;
    // i advances inside the do loop: each P covers one head line and the continuation lines after
    // it.
    for (size_t i = 0; i < lines.size();) {
        const uint32_t align = lines[i]->m_nAlignType;
        // An out-of-range alignment gives an empty name.
        html.Para(align < 3 ? kAligns[align] : L"");
        do {
            for (const auto& run : lines[i]->m_TextBlockList) {
                const uint32_t c = run->m_clrFont;
                // The size is in points, so 300 twips gives 15. The colour's low and high bytes
                // swap, so 0x0000FF is written as 0xFF0000.
                html.Font(run->m_strFontFace.c_str(), run->m_nFontSize / 20,
                          ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF));
                const bool bold = run->m_bBold != 0, italic = run->m_bItalic != 0, link = !run->m_strLink.empty();
                // Tags open as bold, italic, anchor and close in reverse order, so each run's tags
                // nest.
                if (bold) html.Bold();
                if (italic) html.Italic();
                if (link) html.Anchor(run->m_strLink.c_str(), run->m_strTarget.c_str());
                html.Text(run->m_strText.c_str());
                if (link) html.AnchorEnd();
                if (italic) html.ItalicEnd();
                if (bold) html.BoldEnd();
            }
            while (!html.m_stackFontOpened.empty()) html.FontEnd();
            ++i;
        } while (i < lines.size() && !lines[i]->m_bParaHead);
        html.ParaEnd();
    }
    text->m_dynaInfo.m_strInitialText = html.m_strHTML;
}
