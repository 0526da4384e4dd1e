// A closed ring of a shape's edges: the boundary of one region of the planar
// map, with an oriented private copy of its edges, the ring flattened into
// points and a polygon, containment and nesting.
#pragma once

#include <list>
#include <vector>

#include "KMCommon/libv2/v2Path.h"

namespace v2 {

class Shape;

// The three points share their x, or share their y.
bool Point3OnLine(const PointT<int>& a, const PointT<int>& b, const PointT<int>& c);
// The same edge regardless of direction.
bool EdgeEquals(const Edge* a, const Edge* b);

// The listed edges belong to the shape and are never deleted here.
// Direction: 1 clockwise on screen (y downward), 2 counter-clockwise, 0
// undetermined.
class Loop : public std::list<Edge*> {
public:
    // Runs Init at once when shape is not null (nothing with no edges).
    explicit Loop(Shape* shape = nullptr);
    // Copies the edge list and the shape only: the copy is uninitialised
    // and owns nothing, so both can be destroyed independently. Faces copy
    // their loops this way.
    Loop(const Loop& other);
    Loop& operator=(const Loop&) = delete;
    virtual ~Loop();

    void SetShape(Shape* shape) { m_shape = shape; }
    Shape* GetShape() const { return m_shape; }
    // Builds the private path, the edge sequence, points, polygon and
    // direction from the edge list; a repeated call replaces them. Sets the
    // removed flag of every listed edge.
    void Init();

    int GetLoopDirection() const { return m_direction; }
    const std::vector<Edge*>& GetEdgeSequence() const { return m_sequence; }
    const std::vector<PointT<int>>& GetPoints() const { return m_points; }
    const std::vector<Edge*>& GetPolygon() const { return m_polygon; }
    const std::list<Loop*>& GetSubLoops() const { return m_subLoops; }
    Rect GetBoundsRect() const;

    // From the first edge of the convex hull; 0 when no turn decides.
    int CalcLoopDirection();
    // From the order in which the ring meets its extreme points.
    int CalcLoopDirection2() const;
    // 1 for a clockwise turn on screen, 2 counter-clockwise, 0 straight.
    static int CalcTriangleDirection(const PointT<int>& a, const PointT<int>& b, const PointT<int>& c);

    // Reverses the private path and the sequence; the list, points and
    // polygon keep their order.
    void ReverseLoop();
    // Every edge of the sequence has the same inside fill.
    bool IsLoop() const;
    // IsLoop, reversing the loop once when it fails.
    bool GetLoopFlag();
    // The inside fill, or 0.
    int GetFillStyle();
    // Some edge comes from a path with a line style; needs the sweep pieces.
    bool HasLineStyle() const;

    // p is a vertex of the ring.
    bool PointOnLoop(const PointT<int>& p) const;
    // 1 inside, -1 outside, 0 on a vertex; half-open, so a point on a top
    // side is inside and one on a bottom side outside.
    static int PointInPolygon(const PointT<int>& p, const std::vector<Edge*>& edges);
    static bool PointInPolygon(const PointT<int>& p, const std::vector<SweepEdge*>& edges);
    int PointInLoop(const PointT<int>& p) const { return PointInPolygon(p, m_polygon); }
    // No point of other's polygon lies outside this loop.
    bool LoopInLoop(const Loop& other) const;
    // The same ring, from any start and in either direction.
    bool Equals(const Loop& other) const;
    bool operator==(const Loop& other) const { return Equals(other); }

    // This loop owns l from now on.
    void AddSubLoop(const Loop& l) { m_subLoops.push_back(const_cast<Loop*>(&l)); }
    // Arranges loops into a nesting tree: the list keeps the outermost
    // loops and each loop owns those directly inside it. Iterative, so deep
    // nesting cannot exhaust the stack.
    static void SortLoops(std::list<Loop*>* loops);
    // Each level below the top gets the opposite direction of its parent.
    static void SortLoopsByDirection(std::list<Loop*>* loops);
    static void SortLoopByDirection(Loop* loop);

    // On the listed edges: fill 1 becomes newId when it held oldId,
    // otherwise fill 0 becomes newId.
    void ReplaceFaceId(int oldId, int newId);

    // Appends head-to-tail copies of the listed edges to path, filled with
    // id 1 on the right-hand side of the walk.
    void ToPath(Path& path) const;
    // The same into new paths of shape, one per run of equal line style.
    void ToShape(Shape& shape) const;
    void ToShape(Shape* shape) const
    {
        if (shape)
            ToShape(*shape);
    }

private:
    void FreeOwned();
    void BuildPrivatePath();
    void LinearizePoints();
    void BuildPolygon();
    // Inside fill of an edge of the sequence.
    int InsideFill(const Edge* e) const { return e->GetF(m_direction == 1 ? 1 : 0); }

    Shape* m_shape = nullptr;
    std::list<Loop*> m_subLoops;
    std::vector<Edge*> m_sequence;
    std::vector<Edge*> m_polygon;
    std::vector<PointT<int>> m_points;
    int m_direction = 0;
    Path* m_path = nullptr;
};

}  // namespace v2
