// Shapes made in the tests: records from a compact list of steps.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "VAVIza/CSWFLib/kroShape.h"
#include "VAVIza/CSWFLib/kroStyles.h"

namespace svgtest {

// One record: a style change (fills and line of -1 are left unset, the
// move applies when `move`), a straight edge or a curve; deltas in twips.
struct Step {
    char kind;  // 'c' change, 'l' straight, 'q' curve
    int a = 0, b = 0, c = 0, d = 0;
    int fill0 = -1, fill1 = -1, line = -1;
    bool move = false;
};

inline Step Move(int x, int y, int fill0 = -1, int fill1 = -1, int line = -1)
{
    return {'c', x, y, 0, 0, fill0, fill1, line, true};
}
inline Step Styles(int fill0, int fill1, int line) { return {'c', 0, 0, 0, 0, fill0, fill1, line, false}; }
inline Step Line(int dx, int dy) { return {'l', dx, dy}; }
inline Step Curve(int cx, int cy, int ax, int ay) { return {'q', cx, cy, ax, ay}; }

inline std::unique_ptr<kroShapeRecord> Record(const Step& s)
{
    switch (s.kind) {
    case 'l':
        return std::make_unique<kroShapeRecordEdgeStraight>(s.a, s.b);
    case 'q':
        return std::make_unique<kroShapeRecordEdgeCurved>(s.a, s.b, s.c, s.d);
    default: {
        auto r = std::make_unique<kroShapeRecordChange>();
        r->m_hasMove = s.move;
        r->m_moveX = s.a;
        r->m_moveY = s.b;
        if (s.fill0 >= 0) {
            r->m_hasFillStyle0 = 1;
            r->m_fillStyle0 = static_cast<uint32_t>(s.fill0);
        }
        if (s.fill1 >= 0) {
            r->m_hasFillStyle1 = 1;
            r->m_fillStyle1 = static_cast<uint32_t>(s.fill1);
        }
        if (s.line >= 0) {
            r->m_hasLineStyle = 1;
            r->m_lineStyle = static_cast<uint32_t>(s.line);
        }
        return r;
    }
    }
}

inline std::unique_ptr<kroFillStyle> Solid(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255)
{
    auto f = std::make_unique<kroFillStyle>(fillSolid);
    f->m_color = kroColor(r, g, b, a);
    return f;
}

inline std::unique_ptr<kroLineStyle> Stroke(uint32_t width, kroColor color, uint8_t cap = 0, uint8_t join = 0)
{
    auto l = std::make_unique<kroLineStyle>();
    l->m_width = width;
    l->m_color = color;
    l->m_cap = cap;
    l->m_join = join;
    return l;
}

// A shape with `fills` solid fills (red, green, blue, ...) and `lines` black lines.
inline std::unique_ptr<kroShape> MakeShape(const std::vector<Step>& steps, int fills = 2, int lines = 1)
{
    static const kroColor kColors[] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}};
    auto shape = std::make_unique<kroShape>();
    for (int i = 0; i < fills; ++i) {
        const kroColor& c = kColors[i % 4];
        shape->m_fillStyles.push_back(Solid(c.red, c.green, c.blue));
    }
    for (int i = 0; i < lines; ++i)
        shape->m_lineStyles.push_back(Stroke(20, kroColor(0, 0, 0)));
    for (const Step& s : steps)
        shape->m_records.push_back(Record(s));
    return shape;
}

}  // namespace svgtest
