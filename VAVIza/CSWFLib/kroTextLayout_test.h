// Texts for the layout and editing tests: a text with a region of a given
// width, lines built from (text, format) runs, and their texts.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "VAVIza/CSWFLib/kroFont_test.h"
#include "VAVIza/CSWFLib/kroText.h"

namespace kro_test {

// Every test format is Arial with no link or target. Only the size, in twips and 240 by default,
// and the colour vary.
inline CTextFormat Fmt(int size = 240, uint32_t color = 0)
{
    return CTextFormat(L"Arial", size, color, 0, 0, 0, CTextFormat::locNormal, L"", L"");
}

using Runs = std::vector<std::pair<std::wstring, CTextFormat>>;

class TextTest : public PinnedFontTest {
protected:
    void TearDown() override
    {
        // Texts are released before the pinned font's own teardown runs.
        m_texts.clear();
        PinnedFontTest::TearDown();
    }
    // A text whose region is width twips wide and 100000 high.
    kroText& NewText(int width)
    {
        // Each text is held through unique_ptr, so the returned reference stays valid as m_texts
        // grows, until TearDown clears it.
        m_texts.push_back(std::make_unique<kroText>());
        kroText& t = *m_texts.back();
        t.m_rcRegion = tagRECT{0, 0, width, 100000};
        return t;
    }
    static void SetRegionWidth(kroText& t, int width) { t.m_rcRegion.right = t.m_rcRegion.left + width; }
    static CParagraph* AddLine(kroText& t, bool head, const Runs& runs, const CParaFormat& pf = CParaFormat())
    {
        // A head line gets m_bParaHead 1 and a continuation gets 0. The paragraph values are
        // copied from pf, and the line is owned by t.m_lines.
        auto line = std::make_unique<CParagraph>(&t.m_edit, head ? 1 : 0, pf.m_nAlignType, pf.m_nLineSpacing,
                                                 pf.m_nMarginLeft, pf.m_nMarginRight, pf.m_nIndent);
        CParagraph* p = line.get();
        t.m_lines.push_back(std::move(line));
        for (const auto& [text, format] : runs) p->Append(new CTextBlock(format, text));
        // CalcDrawY runs after all runs are appended, so it sees the complete line.
        p->CalcDrawY();
        return p;
    }
    static std::vector<std::wstring> RunTexts(const CParagraph& line)
    {
        std::vector<std::wstring> out;
        for (const auto& b : line.m_TextBlockList) out.push_back(b->m_strText);
        return out;
    }
    static std::vector<std::wstring> LineTexts(const kroText& t)
    {
        std::vector<std::wstring> out;
        for (const auto& l : t.m_lines) out.push_back(l->GetText());
        return out;
    }

    std::vector<std::unique_ptr<kroText>> m_texts;
};

}  // namespace kro_test
