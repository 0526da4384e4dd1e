// The working parts of the uncross sweep: the queue of exact crossing
// events, and snap rounding one integer row at a time.
#pragma once

#include <set>
#include <utility>
#include <vector>

#include "KMCommon/libv2/v2Sweep.h"

namespace v2 {

class SweepStatus;

// One crossing point and the bundle of status edges through it, from the
// right-most to the left-most (in status order before the crossing).
class Intersection {
public:
    Intersection() = default;
    Intersection(const PointT<Fraction>& point, SweepEdge* right, SweepEdge* left)
        : m_point(point), m_right(right), m_left(left)
    {
    }

    bool operator<(const Intersection& o) const { return m_point < o.m_point; }

    SweepEdge* GetRightMost() const { return m_right ? m_right->GetHead() : nullptr; }
    SweepEdge* GetLeftMost() const { return m_left ? m_left->GetHead() : nullptr; }
    // Reverses the bundle in the status; false, changing nothing, when the
    // left-most edge is not left of the right-most one.
    bool SwapEdges() const;
    // Widens the bundle by another crossing pair through the point.
    void InsertIntersectionPair(SweepEdge* right, SweepEdge* left) const;

    PointT<Fraction> m_point;
    // Not part of the order, so the set may widen them in place.
    mutable SweepEdge* m_right = nullptr;
    mutable SweepEdge* m_left = nullptr;
};

class IntersectionSequence : public std::set<Intersection> {
public:
    // Queues the crossing of two status neighbours, right first, when it
    // lies after the point given; records split points of curve pieces.
    void DoIntersect(SweepEdge* right, SweepEdge* left, const PointT<Fraction>& after);
    // Adds an event, or widens the one stored at the point; returns it.
    const Intersection& InsertIntersection(const PointT<Fraction>& point, SweepEdge* right, SweepEdge* left);

    // Events queued since the last call whose point rounds into this row;
    // the sweep makes them hot pixels.
    int m_pendingRow = 0;
    bool m_pendingOn = false;
    std::vector<PointT<int>> m_pending;
};

// Snap rounding of one row: hot pixels are unit squares centred on the
// row's nodes and on the crossings that round into it; every edge through
// one is rerouted through its centre, recorded as a split point.
class HotPixelLine {
public:
    HotPixelLine(SweepStatus* status, int row) : m_status(status), m_row(row) {}

    void Insert(const PointT<int>& p);
    void RecordHorzEdge(SweepEdge* e) { m_horzs.push_back(e); }
    // Keeps a non-horizontal edge that ends on the row, after it left the
    // status, for snapping when the row is complete.
    void Mark(SweepEdge* e) { m_ended.push_back(e); }
    // Records where status edges cross the row's horizontal edges and makes
    // those points hot pixels. The sweep calls it as it leaves the row's y,
    // while the status is ordered by x on the row; once per row.
    void CrossHorizontals();
    // Snaps every status edge through a hot pixel, every edge that ended on
    // the row and the horizontal edges, then empties the row. Snapping waits
    // until here so that every hot pixel of the row is known.
    void Submit();

    // Pixels first <= i < last are those e passes: a point belongs to the
    // pixel its rounded coordinates name (halves away from zero), so the
    // pixels part the plane and an edge through a corner passes one pixel.
    // The hint becomes the first of them.
    std::pair<int, int> GetStride(int* hint, const SweepEdge* e) const;
    // Where e crosses the band's upper (top) or lower (bottom) line, as a
    // pair of pixel indices: (i, i) inside pixel i, (i, i + 1) between.
    std::pair<int, int> GetTopPos(int hint, const SweepEdge* e) const;
    std::pair<int, int> GetBottomPos(int hint, const SweepEdge* e) const;

    int GetRow() const { return m_row; }
    void SetRow(int row) { m_row = row; }
    const std::vector<PointT<int>>& GetHotPixels() const { return m_pixels; }

private:
    std::pair<int, int> GetPos(int hint, const SweepEdge* e, int h) const;

    std::vector<PointT<int>> m_pixels;
    SweepStatus* m_status;
    int m_row;
    std::vector<SweepEdge*> m_horzs;
    std::vector<SweepEdge*> m_ended;
    bool m_crossed = false;
};

}  // namespace v2
