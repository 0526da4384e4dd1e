// Morph shapes at a ratio: the records of the start and end shapes are first
// paired one to one (edges of the same kind side by side), then a copy of the
// start shape is moved towards the end shape.
#pragma once

class kroShape;
class kroShapeRecord;
class kroFillStyle;
class kroMorphShape;

class CMorphShapeCreater {
public:
    // Rewrites both record lists so that their edges pair up.
    void trans_shape(kroMorphShape* morph);
    // A new shape (the caller owns it) at ratio t from 0 (start) to 1 (end);
    // null without a start shape.
    kroShape* CreateShape(kroShape* start, kroShape* end, double t);

    kroShape* trans_shape_edges(kroShape* start, kroShape* end, double t);
    void trans_fill(kroShape* result, kroShape* end, double t);
    void trans_line(kroShape* result, kroShape* end, double t);
    static void trans_fill_style(kroFillStyle* a, kroFillStyle* b, double t);
    // (x1, y1) towards (x2, y2): each a - trunc((a - b) * t).
    static void trans_coord(long x1, long y1, long x2, long y2, long& x, long& y, double t);
    // A new curve ending where the straight edge ended; the pen (x, y)
    // advances by the edge. The straight record is not freed here.
    static kroShapeRecord* straight_to_curved(long& x, long& y, const kroShapeRecord* edge);
};
