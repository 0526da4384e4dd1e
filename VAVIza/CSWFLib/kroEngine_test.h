// Test helpers for generated tags: record spans of a tag stream and a text
// form of a shape's styles and records for comparing two parses.
#pragma once

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "Platform/testsupport/SwfBytes.h"
#include "VAVIza/CSWFLib/kroBinStream.h"
#include "VAVIza/CSWFLib/kroShape.h"

namespace kro_test {

struct TagSpan {
    uint16_t code;
    size_t offset;  // of the header
    size_t length;  // header and body
};

// The records of a tag stream, up to the first that does not fit.
inline std::vector<TagSpan> SplitTags(const std::vector<uint8_t>& b)
{
    std::vector<TagSpan> out;
    for (const vex::test::TagRef& tag : vex::test::WalkTags(b, 0).tags)
        out.push_back({tag.code, tag.offset, tag.End() - tag.offset});
    return out;
}

template <class T>
std::string Streamed(const T& item)
{
    oBinStream s;
    item.WriteToBinStream(s);
    std::ostringstream text;
    for (uint8_t byte : s.ToBytes()) text << static_cast<int>(byte) << ',';
    return text.str();
}

inline std::string DescribeFill(const kroFillStyle& f)
{
    std::string d = Streamed(f);
    if (f.m_gradient) {
        d += " modes " + std::to_string(f.m_gradient->m_spreadMode) + "/" +
             std::to_string(f.m_gradient->m_interpolationMode) + "/" + std::to_string(f.m_gradient->m_focalPoint);
    }
    return d;
}

inline std::string DescribeLine(const kroLineStyle& l)
{
    std::ostringstream d;
    d << l.m_width << ' ' << int(l.m_cap) << ' ' << int(l.m_join) << ' ' << l.m_miterLimit << ' '
      << int(l.m_pixelHinting) << ' ' << int(l.m_scaleFlags) << ' ' << Streamed(l);
    if (l.m_fillStyle) d << " fill " << DescribeFill(*l.m_fillStyle);
    return d.str();
}

// Styles and records (new styles included), one per line.
inline std::string DescribeShape(const kroShape& s)
{
    std::string d;
    for (const auto& f : s.m_fillStyles) d += "fill " + DescribeFill(*f) + "\n";
    for (const auto& l : s.m_lineStyles) d += "line " + DescribeLine(*l) + "\n";
    for (const auto& r : s.m_records) {
        d += "record " + std::to_string(r->m_type) + " " + Streamed(*r) + "\n";
        if (r->m_type != kroRecordChange) continue;
        const auto& c = static_cast<const kroShapeRecordChange&>(*r);
        for (const auto& f : c.m_fillStyles) d += "  fill " + DescribeFill(*f) + "\n";
        for (const auto& l : c.m_lineStyles) d += "  line " + DescribeLine(*l) + "\n";
    }
    return d;
}

}  // namespace kro_test
