// Model objects for the page-stream tests, built directly.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "VAVIza/CSWFLib/kroShape.h"

namespace fla_test {

// Records of a shape, written compactly: M(x, y) moves, S styles, L/C edges.
struct Rec {
    // Which of a to d matter depends on the kind: Move uses a, b as x, y; Style uses a, b, c as
    // fill 0, fill 1 and line; Line uses a, b as deltas; Curve uses all four as control and anchor
    // deltas.
    enum Kind { Move, Style, Line, Curve } kind;
    int32_t a = 0, b = 0, c = 0, d = 0;
};
inline Rec M(int32_t x, int32_t y) { return {Rec::Move, x, y}; }
// fill 0, fill 1, line (a negative value leaves that style unset)
inline Rec S(int32_t f0, int32_t f1, int32_t line) { return {Rec::Style, f0, f1, line}; }
inline Rec L(int32_t dx, int32_t dy) { return {Rec::Line, dx, dy}; }
inline Rec C(int32_t cx, int32_t cy, int32_t ax, int32_t ay) { return {Rec::Curve, cx, cy, ax, ay}; }

// Consecutive M and S entries make one style-change record.
inline void AddRecords(kroShape& shape, const std::vector<Rec>& recs)
{
    kroShapeRecordChange* open = nullptr;
    for (const Rec& r : recs) {
        if (r.kind == Rec::Move || r.kind == Rec::Style) {
            if (!open) {
                shape.m_records.push_back(std::make_unique<kroShapeRecordChange>());
                open = static_cast<kroShapeRecordChange*>(shape.m_records.back().get());
            }
            if (r.kind == Rec::Move) {
                open->m_hasMove = 1;
                open->m_moveX = r.a;
                open->m_moveY = r.b;
            } else {
                // A negative value leaves its flag unset; a later S in the same run overwrites
                // what an earlier one set.
                if (r.a >= 0) open->m_hasFillStyle0 = 1, open->m_fillStyle0 = uint32_t(r.a);
                if (r.b >= 0) open->m_hasFillStyle1 = 1, open->m_fillStyle1 = uint32_t(r.b);
                if (r.c >= 0) open->m_hasLineStyle = 1, open->m_lineStyle = uint32_t(r.c);
            }
            continue;
        }
        open = nullptr;
        if (r.kind == Rec::Line)
            shape.m_records.push_back(std::make_unique<kroShapeRecordEdgeStraight>(r.a, r.b));
        else
            shape.m_records.push_back(std::make_unique<kroShapeRecordEdgeCurved>(r.a, r.b, r.c, r.d));
    }
}

// The records back as text: "M x y", "S f0 f1 l" (set styles only, '-' for
// unset), "L dx dy", "C cx cy ax ay", joined by "; ".
inline std::string Describe(const kroShape& shape)
{
    std::string out;
    auto add = [&](const std::string& s) { out += (out.empty() ? "" : "; ") + s; };
    auto n = [](bool set, uint32_t v) { return set ? std::to_string(v) : std::string("-"); };
    for (const auto& r : shape.m_records) {
        // Any record that is neither a change nor a straight edge is read as a curved edge.
        if (r->m_type == kroRecordChange) {
            const auto& c = static_cast<const kroShapeRecordChange&>(*r);
            // Styles print before the move of the same record whatever the input order, so M(1,
            // 2), S(1, -1, 0) describes as "S 1 - 0; M 1 2".
            if (c.m_hasFillStyle0 || c.m_hasFillStyle1 || c.m_hasLineStyle)
                add("S " + n(c.m_hasFillStyle0, c.m_fillStyle0) + " " + n(c.m_hasFillStyle1, c.m_fillStyle1) + " " +
                    n(c.m_hasLineStyle, c.m_lineStyle));
            if (c.m_hasMove) add("M " + std::to_string(c.m_moveX) + " " + std::to_string(c.m_moveY));
        } else if (r->m_type == kroRecordStraight) {
            const auto& s = static_cast<const kroShapeRecordEdgeStraight&>(*r);
            add("L " + std::to_string(s.m_dx) + " " + std::to_string(s.m_dy));
        } else {
            const auto& c = static_cast<const kroShapeRecordEdgeCurved&>(*r);
            add("C " + std::to_string(c.m_controlDX) + " " + std::to_string(c.m_controlDY) + " " +
                std::to_string(c.m_anchorDX) + " " + std::to_string(c.m_anchorDY));
        }
    }
    return out;
}

inline std::unique_ptr<kroShape> ShapeOf(const std::vector<Rec>& recs, int fills = 0, int lines = 0)
{
    auto shape = std::make_unique<kroShape>();
    // Fill i is solid with red i * 10 and line i has width 20 * (i + 1), so lines = 2 gives widths
    // 20 and 40; past i = 25 the red value wraps through the uint8_t cast.
    for (int i = 0; i < fills; ++i) {
        shape->m_fillStyles.push_back(std::make_unique<kroFillStyle>(fillSolid));
        shape->m_fillStyles.back()->m_color = kroColor(uint8_t(i * 10), 0, 0, 255);
    }
    for (int i = 0; i < lines; ++i) {
        shape->m_lineStyles.push_back(std::make_unique<kroLineStyle>());
        shape->m_lineStyles.back()->m_width = uint32_t(20 * (i + 1));
    }
    AddRecords(*shape, recs);
    return shape;
}

}  // namespace fla_test
