/*
 * Holds the value types a text layout is built from: character format (CTextFormat) with a bit
 * mask per field for copying and comparing, paragraph format, the run (CTextBlock) and the caret.
 * A run measures each character through the edit container of the line it belongs to, and keeps
 * the widths in m_vWidths with their sum in m_nWidth. Cutting, joining or moving a run keeps the
 * widths it already has and sets a carried flag, so the next CalcWidth, run by SetParent, MoveTo
 * or Join, measures only the characters at its ends again, where kerning toward a neighbouring run
 * may have changed. CTECursor stores the caret and passes each move to its edit container.
 */
#include "VAVIza/CSWFLib/kroTextFormat.h"

#include <algorithm>

#include "VAVIza/CSWFLib/kroBinStream.h"
#include "VAVIza/CSWFLib/kroParagraph.h"
#include "VAVIza/CSWFLib/kroTextEdit.h"

// For example, 3,000,000,000 becomes 1,073,741,824, and -5,000,000,000 becomes -1,073,741,824.
int kroClampLength(long long v)
{
    return static_cast<int>(std::clamp<long long>(v, -kroTextMaxLength, kroTextMaxLength));
}

// --- CTextFormat ---

CTextFormat::CTextFormat(const wchar_t* face, int size, uint32_t color, signed char bold, signed char italic,
                         int spacing, emCharLocate locate, const wchar_t* link, const wchar_t* target)
    : m_strFontFace(face ? face : L""), m_nFontSize(size), m_clrFont(color), m_bBold(bold), m_bItalic(italic),
      m_nCharSpacing(spacing), m_eCharLocate(locate), m_strLink(link ? link : L""), m_strTarget(target ? target : L"")
{
}

bool CTextFormat::IsSame(const CTextFormat& o) const
{
    // Colour, spacing, link and target are left out.
    return m_bBold == o.m_bBold && m_bItalic == o.m_bItalic && m_nFontSize == o.m_nFontSize &&
           m_strFontFace == o.m_strFontFace && m_eCharLocate == o.m_eCharLocate;
}

bool CTextFormat::operator==(const CTextFormat& o) const
{
    // Every field must match.
    return IsSame(o) && m_clrFont == o.m_clrFont && m_nCharSpacing == o.m_nCharSpacing && m_strLink == o.m_strLink &&
           m_strTarget == o.m_strTarget;
}

// Each set bit copies one field from src; maskAll copies all nine.
void CTextFormat::ChangeFormat(const CTextFormat& src, unsigned mask)
{
    if (mask & maskFace) m_strFontFace = src.m_strFontFace;
    if (mask & maskSize) m_nFontSize = src.m_nFontSize;
    if (mask & maskColor) m_clrFont = src.m_clrFont;
    if (mask & maskBold) m_bBold = src.m_bBold;
    if (mask & maskItalic) m_bItalic = src.m_bItalic;
    if (mask & maskSpacing) m_nCharSpacing = src.m_nCharSpacing;
    if (mask & maskLocate) m_eCharLocate = src.m_eCharLocate;
    if (mask & maskLink) m_strLink = src.m_strLink;
    if (mask & maskTarget) m_strTarget = src.m_strTarget;
}

unsigned CTextFormat::Compare(const CTextFormat& o, unsigned mask) const
{
    const struct {
        unsigned bit;
        bool differs;
    } fields[] = {
        {maskFace, m_strFontFace != o.m_strFontFace}, {maskSize, m_nFontSize != o.m_nFontSize},
        {maskColor, m_clrFont != o.m_clrFont},         {maskBold, m_bBold != o.m_bBold},
        {maskItalic, m_bItalic != o.m_bItalic},        {maskSpacing, m_nCharSpacing != o.m_nCharSpacing},
        {maskLocate, m_eCharLocate != o.m_eCharLocate}, {maskLink, m_strLink != o.m_strLink},
        {maskTarget, m_strTarget != o.m_strTarget},
    };
    // Starts from mask and clears the bit of each masked field that differs; bits outside the nine
    // fields pass through. Example: with maskSize|maskBold and different sizes, the result is
    // maskBold.
    for (const auto& f : fields)
        if ((mask & f.bit) && f.differs) mask &= ~f.bit;
    return mask;
}

unsigned CTextFormat::Compare(const CTextFormat& o, unsigned valid, unsigned mask) const
{
    // Fields not marked valid are cleared after the comparison, along with any other bit not in
    // valid.
    return Compare(o, mask) & valid;
}

bool CTextFormat::Read(iBinStream& s)
{
    int bold = 0, italic = 0, locate = 0;
    unsigned int color = 0;
    // The order must match Write; bold, italic and location are read as ints and narrowed. When
    // the stream fails, the fields read so far stay assigned.
    s >> m_strFontFace >> m_nFontSize >> color >> bold >> italic >> m_nCharSpacing >> locate >> m_strLink >> m_strTarget;
    m_clrFont = color;
    m_bBold = static_cast<signed char>(bold);
    m_bItalic = static_cast<signed char>(italic);
    // A location outside 0..2, such as 7, is read as locNormal.
    m_eCharLocate = locate >= locNormal && locate <= locSubscript ? static_cast<emCharLocate>(locate) : locNormal;
    return !s.Failed();
}

void CTextFormat::Write(oBinStream& s) const
{
    // Same order and widths as Read.
    s << m_strFontFace << m_nFontSize << static_cast<unsigned int>(m_clrFont) << static_cast<int>(m_bBold)
      << static_cast<int>(m_bItalic) << m_nCharSpacing << static_cast<int>(m_eCharLocate) << m_strLink << m_strTarget;
}

// --- CParaFormat ---

unsigned CParaFormat::Compare(const CParaFormat& o, unsigned valid, unsigned mask) const
{
    const struct {
        unsigned bit;
        bool differs;
    } fields[] = {
        {maskAlign, m_nAlignType != o.m_nAlignType},     {maskLineSpacing, m_nLineSpacing != o.m_nLineSpacing},
        {maskMarginLeft, m_nMarginLeft != o.m_nMarginLeft}, {maskMarginRight, m_nMarginRight != o.m_nMarginRight},
        {maskIndent, m_nIndent != o.m_nIndent},
    };
    // A field not marked valid counts as differing here. Example: mask maskAlign with valid 0
    // gives 0. Bits outside the five fields are kept whatever valid holds.
    for (const auto& f : fields)
        if ((mask & f.bit) && (!(valid & f.bit) || f.differs)) mask &= ~f.bit;
    return mask;
}

// --- CTextBlock ---

CTextBlock::CTextBlock(const CTextFormat& format, const wchar_t* text)
    : CTextFormat(format), m_strText(text ? text : L"")
{
}

CTextBlock::CTextBlock(const CTextFormat& format, std::wstring text) : CTextFormat(format), m_strText(std::move(text)) {}

// Null while the run is in no line, or its line has no container, which is what makes CalcWidth
// and CalcHeight do nothing.
CTextEditBase* CTextBlock::Edit() const { return m_pParagraph ? m_pParagraph->m_pEdit : nullptr; }

int CTextBlock::GetCharWidth(int i) const
{
    // 0 for an index out of range, and for every index while the widths have not been measured.
    return i >= 0 && static_cast<size_t>(i) < m_vWidths.size() ? m_vWidths[static_cast<size_t>(i)] : 0;
}

void CTextBlock::SetText(std::wstring text)
{
    // The old widths no longer fit the text, so they are dropped along with the carried flag, and
    // the next CalcWidth measures every character.
    m_strText = std::move(text);
    m_vWidths.clear();
    m_bCarriedWidths = false;
}

void CTextBlock::KeepFront(int at)
{
    // Example: "abcd" with widths [10,12,11,9] and KeepFront(2) leaves "ab" with [10,12] and width
    // 22. The width of 'b' was measured toward 'c', which the carried flag lets CalcWidth measure
    // again.
    at = std::clamp(at, 0, GetLength());
    // Widths are kept only if they matched the text before the cut; they are carried only while
    // the run is in a line.
    const bool valid = m_vWidths.size() == m_strText.size();
    m_strText.resize(static_cast<size_t>(at));
    if (valid) {
        m_vWidths.resize(static_cast<size_t>(at));
        m_bCarriedWidths = m_pParagraph != nullptr;
    } else {
        m_vWidths.clear();
    }
    CalcWidth2();
}

void CTextBlock::DropFront(int at)
{
    // Example: "abcd" with widths [10,12,11,9] and DropFront(1) leaves "bcd" with [12,11,9] and
    // width 32.
    at = std::clamp(at, 0, GetLength());
    const bool valid = m_vWidths.size() == m_strText.size();
    m_strText.erase(0, static_cast<size_t>(at));
    if (valid) {
        m_vWidths.erase(m_vWidths.begin(), m_vWidths.begin() + at);
        m_bCarriedWidths = m_pParagraph != nullptr;
    } else {
        m_vWidths.clear();
    }
    CalcWidth2();
}

void CTextBlock::Join(const CTextBlock& next)
{
    // Widths survive only when both runs have a width for each character.
    const bool valid = m_vWidths.size() == m_strText.size() && next.m_vWidths.size() == next.m_strText.size();
    m_strText += next.m_strText;
    if (valid) {
        m_vWidths.insert(m_vWidths.end(), next.m_vWidths.begin(), next.m_vWidths.end());
        m_bCarriedWidths = m_pParagraph != nullptr;
    } else {
        m_vWidths.clear();
    }
    // The sum must be redone before CalcWidth, because carried measuring starts from m_nWidth and
    // adjusts only the end characters.
    CalcWidth2();
    CalcWidth();
}

void CTextBlock::MoveTo(CParagraph* line)
{
    // Counts as carried when it already was or when the run sat in a line, but only with one width
    // per character; SetParent then measures.
    m_bCarriedWidths = (m_bCarriedWidths || m_pParagraph != nullptr) && m_vWidths.size() == m_strText.size();
    SetParent(line);
}

void CTextBlock::CalcWidth()
{
    CTextEditBase* edit = Edit();
    if (!edit) return;
    // Both neighbours found below are the nearest non-empty runs before and after this one in its
    // line.
    auto& list = m_pParagraph->m_TextBlockList;
    auto it = m_pParagraph->Find(this);
    // A run its line does not list is left unmeasured.
    if (it == list.end()) return;
    CTextBlock* next = nullptr;
    for (auto j = std::next(it); j != list.end(); ++j)
        if (!(*j)->m_strText.empty()) {
            next = j->get();
            break;
        }
    CTextBlock* prev = nullptr;
    for (auto j = it; j != list.begin();) {
        --j;
        if (!(*j)->m_strText.empty()) {
            prev = j->get();
            break;
        }
    }
    const int n = GetLength();
    const bool carried = m_bCarriedWidths && m_vWidths.size() == m_strText.size();
    m_bCarriedWidths = false;
    if (!carried) m_vWidths.assign(m_strText.size(), 0);
    // In carried mode m_nWidth must equal the sum of m_vWidths, since each slot measured again
    // swaps its old value out of that sum.
    long long sum = carried ? m_nWidth : 0;
    auto store = [&](int i, int w) {
        int& slot = m_vWidths[static_cast<size_t>(i)];
        if (carried) sum -= slot;
        // A negative measure, such as one with negative spacing, is stored as 0.
        slot = std::max(0, w);
        sum += slot;
    };
    auto measure = [&](int i) {
        const size_t u = static_cast<size_t>(i);
        // The first character also measures the previous run's last character again: kerned toward
        // this run's first character with this format and spacing when the formats are alike,
        // otherwise with no following character under the previous run's own format. It then falls
        // through and measures its own character.
        if (i == 0 && prev) {
            const wchar_t last = prev->m_strText.back();
            const int w = IsSame(*prev) ? edit->GetCharWidth(last, m_strText[0], *this) + m_nCharSpacing
                                        : edit->GetCharWidth(last, 0, *prev) + prev->m_nCharSpacing;
            if (prev->m_vWidths.size() == prev->m_strText.size()) {
                prev->m_vWidths.back() = std::max(0, w);
                prev->CalcWidth2();
            }
        } else if (i == n - 1 && next) {
            const int w = IsSame(*next) ? edit->GetCharWidth(m_strText[u], next->m_strText[0], *this)
                                        : edit->GetCharWidth(m_strText[u], 0, *this);
            store(i, w + m_nCharSpacing);
            return;
        }
        // 0 as the following character means no kerning, as for the last character when no run
        // follows.
        const wchar_t following = i + 1 < n ? m_strText[u + 1] : 0;
        store(i, edit->GetCharWidth(m_strText[u], following, *this) + m_nCharSpacing);
    };
    // At most two characters are measured here, and a run of one character is measured once.
    if (carried) {
        // Widths carried over depend only on characters of this run; the
        // ends may border other runs now.
        if (n > 0) measure(0);
        if (n > 1) measure(n - 1);
    } else {
        for (int i = 0; i < n; ++i) measure(i);
    }
    m_nWidth = kroClampLength(sum);
}

void CTextBlock::CalcWidth2()
{
    // Only sums the stored widths; nothing is measured.
    long long sum = 0;
    for (int w : m_vWidths) sum += w;
    m_nWidth = kroClampLength(sum);
}

void CTextBlock::CalcHeight()
{
    // Without a container, height and ascent keep their values.
    if (CTextEditBase* edit = Edit()) edit->GetFontHeight(*this, m_nHeight, m_nAscent);
}

void CTextBlock::ChangeFormat(const CTextFormat& fmt, unsigned mask)
{
    CTextFormat::ChangeFormat(fmt, mask);
    // The new format invalidates every width, so all characters are measured again.
    m_vWidths.clear();
    m_bCarriedWidths = false;
    CalcWidth();
    CalcHeight();
}

int CTextBlock::TryChangeFormat(const CTextFormat& fmt, unsigned mask) const
{
    // Each character is measured alone under the changed format, with no kerning; 0 without a
    // container. The run itself does not change.
    if (m_strText.empty()) return -1;
    CTextFormat changed(*this);
    changed.ChangeFormat(fmt, mask);
    CTextEditBase* edit = Edit();
    int widest = 0;
    if (edit)
        for (wchar_t c : m_strText) widest = std::max(widest, edit->GetCharWidth(c, 0, changed));
    return widest;
}

void CTextBlock::SetParent(CParagraph* line)
{
    m_pParagraph = line;
    // With a null line, Edit is null, so the widths and height stay as they were.
    CalcWidth();
    CalcHeight();
}

CTextBlock* CTextBlock::GetSub(int from, int to) const
{
    // Example: "abcd" with widths [10,12,11,9] and GetSub(1,3) gives "bc" with [12,11] and width
    // 23. The caller owns the new run.
    const int len = GetLength();
    from = std::clamp(from, 0, len);
    to = std::clamp(to, 0, len);
    if (to <= from) return nullptr;
    auto* sub = new CTextBlock(*this, m_strText.substr(static_cast<size_t>(from), static_cast<size_t>(to - from)));
    // Widths are copied only from a run in a line with a width for each character; otherwise the
    // copy waits to be measured.
    if (m_pParagraph && m_vWidths.size() == m_strText.size()) {
        sub->m_vWidths.assign(m_vWidths.begin() + from, m_vWidths.begin() + to);
        sub->m_bCarriedWidths = true;
        sub->CalcWidth2();
    }
    return sub;
}

void CTextBlock::Break(int at, CTextBlock** left, CTextBlock** right) const
{
    *left = nullptr;
    *right = nullptr;
    // At 0, left stays null and right is a copy of the whole run; at the length, right stays null.
    at = std::clamp(at, 0, GetLength());
    if (at > 0) *left = GetSub(0, at);
    if (at < GetLength()) *right = GetSub(at, GetLength());
}

bool CTextBlock::Read(iBinStream& s)
{
    if (!CTextFormat::Read(s)) return false;
    std::wstring text;
    s >> text;
    // Through SetText, so widths read earlier cannot outlive the new text.
    SetText(std::move(text));
    return !s.Failed();
}

void CTextBlock::Write(oBinStream& s) const
{
    CTextFormat::Write(s);
    s << m_strText;
}

// --- CTECursor ---

void CTECursor::Install(CTextEditBase* edit, int x, int y, int width, int height)
{
    // Ignored while installed; Uninstall lets a later Install take new values.
    if (m_bInstalled) return;
    m_x = x;
    m_y = y;
    m_nWidth = width;
    m_nHeight = height;
    m_pEdit = edit;
    m_bInstalled = true;
    m_bShown = true;
}

void CTECursor::Move(int x, int y)
{
    m_x = x;
    m_y = y;
    // The four ints are scratch outputs of OnReposCursor, discarded here; Move and Move2 differ
    // only in the last argument.
    int a = 0, b = 0, c = 0, d = 0;
    if (m_pEdit) m_pEdit->OnReposCursor(x, y, a, b, c, d, true);
}

void CTECursor::Move2(int x, int y)
{
    m_x = x;
    m_y = y;
    int a = 0, b = 0, c = 0, d = 0;
    if (m_pEdit) m_pEdit->OnReposCursor(x, y, a, b, c, d, false);
}
