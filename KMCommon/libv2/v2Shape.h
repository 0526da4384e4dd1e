// The planar map: an ordered list of paths that it owns, the flag that
// tells it to rebuild what it derives from its edges before the next query,
// and the memo that records its undoable edits.
#pragma once

#include <memory>

#include "KMCommon/libv2/v2Point.h"

namespace v2 {

class CtrlPoint;
class Edge;
class Face;
class Loop;
class Path;
class Primitive;
class PvMemo;
class SweepTree;

class Shape {
public:
    Shape();
    virtual ~Shape();
    Shape(const Shape&) = delete;
    Shape& operator=(const Shape&) = delete;

    // Links the path in front of before, or at the end when before is null;
    // the shape owns it from then on.
    void InsertPath(Path* path, Path* before);
    // Unlinks the path (the caller owns it again) and returns the one that
    // followed it.
    Path* RemovePath(Path* path);
    Path* GetFirstPath() const { return m_first; }
    Path* GetLastPath() const { return m_last; }
    // Both delete every path; Clear also marks the shape changed.
    void Clear();
    void ClearPath();
    int GetPathCount() const;
    int GetEdgeCount() const;
    void SetSId(int sid);
    void ClearRemoveFlags();

    // A path holding exactly first..last, edges of one path with first not
    // after last. The path they are in keeps or gives up the rest; new paths
    // take its ids and are appended.
    Path* GetPathFromEdge(Edge* first, Edge* last);
    // Unlinks e, which is not deleted. At an end of its path: returns the
    // edge that followed it. In the middle: e and the edges after it move to
    // a new path appended to the shape, e is unlinked from it, and the
    // result is null.
    Edge* RemoveEdge(Edge* e);
    // Removes and deletes every edge with the removed flag; paths left empty
    // stay in the list.
    void RemoveFlagEdges();

    void SetUpdate(bool update) { m_update = update; }
    bool GetUpdate() const { return m_update; }
    // Rebuilds the sweep tree from the paths when they changed, or always
    // with force, and clears the update flag.
    void Update(bool force);
    // The shape's own sweep tree, rebuilt first when out of date; it has no
    // components. Its edge pointers last until the next rebuild.
    SweepTree* GetSweepTree();
    // A new tree of this shape with its components; the caller owns it.
    SweepTree* CreateSweepTree();

    // Cuts every edge where another crosses or touches it, at the
    // snap-rounded points, so that edges meet only at shared ends.
    void Uncross();
    // Re-derives every edge's fills from the regions on its sides (the
    // largest id crossed an odd number of times), then deletes duplicates,
    // edges with one fill on both sides and no line style, zero edges and
    // empty paths.
    void Clean();
    // The result replaces this shape; other is unchanged. Union shifts
    // other's fill and line-style ids by this shape's counts. Zero edges
    // and empty paths are left for Clean.
    void Subtract(const Shape& other);
    void Intersect(const Shape& other);
    void Union(const Shape& other);
    // Deletes the edges with non-zero winding on both sides.
    void Unwind();

    // The fill just below p's row at p; 0 outside every fill.
    int GetFillIdFromPoint(const PointT<int>& p);
    // The region around p: the nearest closed walk on p's right that
    // contains p, the closed walks inside it as holes and the other edges
    // inside as loose edges. False when no closed walk contains p.
    bool GetFaceFromPoint(const PointT<int>& p, Face& face);
    // The first start, control or end point within tolerance of p on both
    // axes (strictly), in path order.
    bool GetControlPoint(const PointT<int>& p, CtrlPoint& out, double tolerance) const;
    Edge* GetEdgeFromPoint(const PointT<int>& p, double tolerance);
    // The outer boundary walk of the first node's component.
    bool FindMaxLoop(Loop& loop);
    // Bounds of the sweep graph's nodes; curves count by their pieces.
    Rect GetBoundsRect();

    // Fill ids and line-style ids in use; the deriving shape keeps them
    // equal to the sizes of its style tables.
    int GetFillIdCount() const { return m_fillIds; }
    void SetFillIdCount(int n) { m_fillIds = n; }
    int GetLineIdCount() const { return m_lineIds; }
    void SetLineIdCount(int n) { m_lineIds = n; }

    // Where Do keeps executed edits; not owned, null by default.
    void SetMemo(PvMemo* memo) { m_memo = memo; }
    PvMemo* GetMemo() const { return m_memo; }
    // Executes p, then hands it to the memo, or deletes it without one.
    void Do(Primitive* p);
    void Execute(PvMemo* memo);
    void Restore(PvMemo* memo);

private:
    // A new path with the ids of like, appended.
    Path* NewPathLike(const Path& like);
    // Moves from..the last edge of from's path into a new path appended to
    // the shape, and returns it.
    Path* SplitOff(Edge* from);

    std::unique_ptr<SweepTree> m_tree;
    Path* m_first = nullptr;
    Path* m_last = nullptr;
    PvMemo* m_memo = nullptr;
    bool m_update = false;
    int m_fillIds = 0;
    int m_lineIds = 0;
};

}  // namespace v2
