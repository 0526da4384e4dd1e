// Shapes as SVG groups: records regrouped by style into paths, written as path data.
#include <algorithm>
#include <cmath>
#include <limits>

#include "KMFormat/SWF2SVG/SWF2SVG.h"
#include "VAVIza/CSWFLib/kroShape.h"
#include "VAVIza/CSWFLib/kroTransAdaptor.h"

namespace {

// Positions stay within 32 bits whatever the deltas of the file.
int32_t Add(int32_t a, int64_t b)
{
    // The sum is taken in 64 bits and then clamped, so a delta past the int32 range pins the
    // position at that edge: a = 2147483647 with b = 1 gives 2147483648, returned as 2147483647.
    const int64_t v = static_cast<int64_t>(a) + b;
    return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                     std::numeric_limits<int32_t>::max()));
}

// Copies the raw pointers of a table that keeps ownership of its entries, so the result must not
// outlive the table; null entries are copied as null.
template <class T>
std::vector<T*> Borrow(const std::vector<std::unique_ptr<T>>& table)
{
    std::vector<T*> out;
    out.reserve(table.size());
    for (const auto& p : table)
        out.push_back(p.get());
    return out;
}

// Twips to pixels at 20 per pixel: 30 becomes 1.5.
double Px(int32_t twips) { return twips / 20.0; }

}  // namespace

// Walks the records once, keeping the pen position and the three active style indices, and files
// each edge into the current group by index. A null shape leaves groups untouched. All groups made
// here share one budget object and borrow style tables from the shape, so they must be discarded
// before the shape.
void CSWF2SVG::convert_shape(kroShape* shape, std::vector<std::unique_ptr<_SVG_>>& groups)
{
    if (!shape)
        return;
    auto budget = std::make_shared<ChainBudget>();
    auto first = std::make_unique<_SVG_>(budget);
    first->fill_styles = Borrow(shape->m_fillStyles);
    first->line_styles = Borrow(shape->m_lineStyles);
    _SVG_* group = first.get();
    groups.push_back(std::move(first));

    // Indices and pen start at 0 and carry over from record to record, also across a change that
    // brings new style tables.
    int fill0 = 0, fill1 = 0, line = 0;
    int32_t x = 0, y = 0;
    for (const auto& rec : shape->m_records) {
        switch (rec->m_type) {
        case kroRecordChange: {
            const auto& c = static_cast<const kroShapeRecordChange&>(*rec);
            // New tables open a fresh group that receives every later edge, and the indices set in
            // this same record then apply to it.
            if (c.m_newStyles) {
                auto next = std::make_unique<_SVG_>(budget);
                next->fill_styles = Borrow(c.m_fillStyles);
                next->line_styles = Borrow(c.m_lineStyles);
                group = next.get();
                groups.push_back(std::move(next));
            }
            if (c.m_hasFillStyle0)
                fill0 = static_cast<int>(c.m_fillStyle0);
            if (c.m_hasFillStyle1)
                fill1 = static_cast<int>(c.m_fillStyle1);
            if (c.m_hasLineStyle)
                line = static_cast<int>(c.m_lineStyle);
            if (c.m_hasMove) {
                x = c.m_moveX;
                y = c.m_moveY;
            }
            break;
        }
        case kroRecordStraight: {
            const auto& e = static_cast<const kroShapeRecordEdgeStraight&>(*rec);
            const int32_t ex = Add(x, e.m_dx), ey = Add(y, e.m_dy);
            // Only an edge with different fills on its two sides bounds an area; fill0 receives it
            // from end back to start, fill1 in drawing order.
            if (fill0 != fill1) {
                group->add_edge(fill0, ex, ey, x, y, 0, 0, false);
                group->add_edge(fill1, x, y, ex, ey, 0, 0, false);
            }
            // Every edge is offered to the current line index, 0 included.
            group->add_line_point(line, x, y, ex, ey, 0, 0, false);
            x = ex;
            y = ey;
            break;
        }
        case kroRecordCurved: {
            const auto& e = static_cast<const kroShapeRecordEdgeCurved&>(*rec);
            // The control point is relative to the pen and the anchor relative to the control
            // point: pen (0,0), control delta (10,0) and anchor delta (0,10) give c = (10,0) and a
            // = (10,10).
            const int32_t cx = Add(x, e.m_controlDX), cy = Add(y, e.m_controlDY);
            const int32_t ax = Add(cx, e.m_anchorDX), ay = Add(cy, e.m_anchorDY);
            if (fill0 != fill1) {
                group->add_edge(fill0, ax, ay, x, y, cx, cy, true);
                group->add_edge(fill1, x, y, ax, ay, cx, cy, true);
            }
            group->add_line_point(line, x, y, ax, ay, cx, cy, true);
            x = ax;
            y = ay;
            break;
        }
        default:
            break;
        }
    }
}

void CSWF2SVG::WriteMatrix(const kroMatrix& m, std::ostream& out)
{
    // Writes the four linear terms and then the translation in pixels; m_x of 2000 twips becomes
    // 100.
    out << "matrix(" << SvgNum(m.m_e11) << ", " << SvgNum(m.m_e12) << ", " << SvgNum(m.m_e21) << ", "
        << SvgNum(m.m_e22) << ", " << m.m_x / 20.0 << ", " << m.m_y / 20.0 << ")";
}

void CSWF2SVG::svg_draw_shape(kroShape* shape, const MATRIX& matrix, kroMatrix* kmatrix)
{
    // Without a kroMatrix the MATRIX is converted into the local own, which lives until this
    // function returns.
    kroMatrix own;
    if (!kmatrix) {
        kroTransAdaptor::FMX2GMX(matrix, own);
        kmatrix = &own;
    }
    const int id = GroupCounter();
    m_doc << "<g " << "id=\"" << id << "\" transform=\"";
    WriteMatrix(*kmatrix, m_doc);
    m_doc << "\">" << '\n';
    std::vector<std::unique_ptr<_SVG_>> groups;
    convert_shape(shape, groups);
    // Groups are written in creation order and freed when this function returns.
    for (auto& g : groups)
        svg_draw_shape(g.get());
    m_doc << "</g>" << '\n';
}

void CSWF2SVG::svg_draw_shape(_SVG_* group)
{
    // Fills are written before strokes, so inside one group lines paint over fills; a path whose
    // style is rejected writes nothing at all.
    for (auto& [index, path] : group->fill_paths) {
        if (!draw_style(path.get(), group->fill_styles, group->line_styles))
            continue;
        draw_path(path.get());
        m_doc << "\" />" << '\n';
    }
    for (auto& [index, path] : group->line_paths) {
        if (!draw_style(path.get(), group->fill_styles, group->line_styles))
            continue;
        const auto chains = path->chains();
        // A line path counts as closed when the head of its first chain equals the tail of its
        // last; only then is z added after the data.
        const bool meets = !chains.empty() && chains.front()->head().x == chains.back()->tail().x &&
                           chains.front()->head().y == chains.back()->tail().y;
        draw_path(path.get());
        if (meets)
            m_doc << "z";
        m_doc << "\" />" << '\n';
    }
    // Written paths are dropped, so a second call on the same group writes nothing.
    group->fill_paths.clear();
    group->line_paths.clear();
}

bool CSWF2SVG::draw_style(_path_* path, std::vector<kroFillStyle*>& fills, std::vector<kroLineStyle*>& lines)
{
    // A path whose index lies outside its table is left out whole, so no
    // path data appears without its element.
    if (path->fill_id > 0) {
        // A positive fill_id wins over line_id. Indices are 1-based: fill_id 1 reads fills[0],
        // while fill_id 3 with two entries, or a null entry, is rejected.
        if (static_cast<size_t>(path->fill_id) > fills.size() || !fills[path->fill_id - 1])
            return false;
        std::string style;
        // This may first write a gradient or pattern definition into the document, so it has to
        // run before the path tag opens.
        get_fill_style(fills[path->fill_id - 1], &style);
        // The d attribute is left open; the caller writes the path data and closes the tag.
        m_doc << "<path style=\"" << style << "\" d=\"";
        return true;
    }
    if (path->line_id > 0) {
        if (static_cast<size_t>(path->line_id) > lines.size() || !lines[path->line_id - 1])
            return false;
        std::string style;
        get_line_style(lines[path->line_id - 1], &style);
        m_doc << "<path style=\"fill:none;" << style << "\" d=\"";
        return true;
    }
    return false;
}

// Each nonempty chain becomes a subpath: M to its head, then from the second point on Q with its
// control point when curved and L otherwise, all in pixels.
void CSWF2SVG::draw_path(const _path_* path)
{
    for (const _edge_* chain : path->chains()) {
        if (chain->empty())
            continue;
        const _point_& h = chain->head();
        m_doc << "M" << Px(h.x) << "," << Px(h.y);
        for (size_t i = 1; i < chain->points.size(); ++i) {
            const _point_& p = chain->points[i];
            if (p.curved)
                m_doc << "Q" << Px(p.ctrl_x) << " " << Px(p.ctrl_y) << " " << Px(p.x) << " " << Px(p.y);
            else
                m_doc << "L" << Px(p.x) << " " << Px(p.y);
        }
    }
}
