/*
 * Turns an ordered ring of shape edges into a self-contained loop. Each edge is copied into a
 * private path, chained head to tail. Curves are flattened into a point ring and a closed polygon,
 * and the winding is stored as 1 or 2. Loops are nested by containment, and sub-loops are reversed
 * so their direction differs from their parent's. A loop can be written back into a path or a
 * shape. Init must run after the edges are in the list, because the direction, fill and
 * containment queries read the sequence, points and polygon it builds.
 */
#include "KMCommon/libv2/v2Loop.h"

#include <utility>

#include "KMCommon/libv2/v2Shape.h"
#include "KMCommon/libv2/v2Sweep.h"

namespace v2 {

namespace {

// Where the copy of e goes against prev: forward or backward, in front of
// before (at the end when before is null). Keeps a ring head to tail
// whichever way its edges were stored.
struct Placement {
    bool forward;
    Edge* before;
};

// Example: with prev (0,0)->(5,0), an edge stored (5,5)->(5,0) matches on end points, so it is
// copied backward after prev. The last case assumes the two edges share start points. A null
// Next() means the copy goes at the end.
Placement Place(const Edge* prev, const Edge* e)
{
    if (!prev)
        return {true, nullptr};
    if (prev->m_end == e->m_start)
        return {true, prev->Next()};
    if (prev->m_start == e->m_end)
        return {true, const_cast<Edge*>(prev)};
    if (prev->m_end == e->m_end)
        return {false, prev->Next()};
    return {false, const_cast<Edge*>(prev)};
}

Edge* CopyEdge(const Edge* e, bool forward, int f1, int f0)
{
    // A backward copy swaps the ends; a quadratic keeps the same control point when it is
    // reversed.
    const PointT<int>& a = forward ? e->m_start : e->m_end;
    const PointT<int>& b = forward ? e->m_end : e->m_start;
    if (e->IsLine())
        return new Edge(a, b, f1, f0);
    return new Edge(a, e->m_control, b, f1, f0);
}

// A detached edge, with no path, gets line style 0.
int PathLineStyle(const Edge* e) { return e->GetPath() ? e->GetPath()->GetId() : 0; }

// a < b < c < d up to rotation.
bool Cyclic4(int a, int b, int c, int d)
{
    // True when the four indices increase starting from one of them, that is, they occur in this
    // cyclic order around the ring; for example (2, 3, 0, 1) is true through c < d < a < b.
    return (a < b && b < c && c < d) || (b < c && c < d && d < a) || (c < d && d < a && a < b) ||
           (d < a && a < b && b < c);
}

bool Cyclic3(int a, int b, int c) { return (a < b && b < c) || (b < c && c < a) || (c < a && a < b); }

long long Cross(const PointT<int>& a, const PointT<int>& b, const PointT<int>& p)
{
    // Cross product of b - a and p - a in 64 bits, so int coordinates cannot overflow. Its sign
    // gives the side of line ab that p lies on; its size grows with the distance from that line.
    return ((long long)b.x - a.x) * ((long long)p.y - a.y) - ((long long)b.y - a.y) * ((long long)p.x - a.x);
}

}  // namespace

bool Point3OnLine(const PointT<int>& a, const PointT<int>& b, const PointT<int>& c)
{
    // Catches only triples that share an x or share a y; three points collinear on a slant return
    // false.
    return (a.x == b.x && b.x == c.x) || (a.y == b.y && b.y == c.y);
}

bool EdgeEquals(const Edge* a, const Edge* b)
{
    // Lines match with their ends in either order; curves must also share the control point.
    if (a->IsLine() != b->IsLine())
        return false;
    if (a->IsLine())
        return (a->m_start == b->m_start && a->m_end == b->m_end) ||
               (a->m_start == b->m_end && a->m_end == b->m_start);
    if (a->m_control != b->m_control)
        return false;
    return (a->m_start == b->m_start && a->m_end == b->m_end) || (a->m_end == b->m_start && a->m_start == b->m_end);
}

Loop::Loop(Shape* shape) : m_shape(shape)
{
    // The base list is still empty here, so Init returns at once; the caller runs Init once the
    // edges are pushed.
    if (shape)
        Init();
}

// Copies only the edge list and the shape pointer; the derived data is not copied.
Loop::Loop(const Loop& other) : std::list<Edge*>(other), m_shape(other.m_shape) {}

Loop::~Loop()
{
    FreeOwned();
    // Sub-loops are freed through an explicit stack: nesting depth comes
    // from the drawing.
    std::vector<Loop*> stack(m_subLoops.begin(), m_subLoops.end());
    m_subLoops.clear();
    while (!stack.empty()) {
        Loop* l = stack.back();
        stack.pop_back();
        stack.insert(stack.end(), l->m_subLoops.begin(), l->m_subLoops.end());
        l->m_subLoops.clear();
        delete l;
    }
}

void Loop::FreeOwned()
{
    // Releases what Init built and sets direction back to 0, so Init can rebuild from scratch.
    delete m_path;
    m_path = nullptr;
    for (Edge* e : m_polygon)
        delete e;
    m_polygon.clear();
    m_sequence.clear();
    m_points.clear();
    m_direction = 0;
}

void Loop::Init()
{
    if (empty())
        return;
    // Order matters: the private path fixes the edge sequence, the points come from that sequence,
    // and the polygon and direction come from the points.
    FreeOwned();
    BuildPrivatePath();
    for (Edge* e = m_path->GetFirstEdge(); e; e = e->Next())
        m_sequence.push_back(e);
    LinearizePoints();
    BuildPolygon();
    CalcLoopDirection();
    // The fallback yields 1 or else 2, so a non-empty loop always ends Init with a nonzero
    // direction.
    if (m_direction == 0)
        m_direction = CalcLoopDirection2() == 1 ? 1 : 2;
}

void Loop::BuildPrivatePath()
{
    // Not linked to the shape, so building it leaves the shape's sweep
    // tree (and the pieces the copies point at) valid.
    m_path = new Path(0, 0);
    Edge* prev = nullptr;
    for (Edge* e : *this) {
        Placement at = Place(prev, e);
        // Fill 1 of a copy is the fill on the walk's right-hand side.
        Edge* copy = at.forward ? CopyEdge(e, true, e->GetF(0), e->GetF(1)) : CopyEdge(e, false, e->GetF(1), e->GetF(0));
        // The copy keeps the source's sweep piece; HasLineStyle reads line styles through it.
        copy->m_sweep = e->m_sweep;
        // Marks the source edge as taken by this loop.
        e->SetRemovedFlag(true);
        m_path->InsertEdge(copy, at.before);
        prev = copy;
    }
}

void Loop::LinearizePoints()
{
    for (const Edge* e : m_sequence) {
        if (e->IsLine()) {
            // Each edge adds only its end point, since its start is the previous edge's end; the
            // ring does not repeat its first point.
            m_points.push_back(e->m_end);
            continue;
        }
        std::vector<PointT<int>> tmp;
        Bezier2(e->m_start, e->m_control, e->m_end).Linearize(tmp, 400.0);
        for (size_t i = 1; i < tmp.size(); ++i)
            if (tmp[i] != tmp[i - 1])
                m_points.push_back(tmp[i]);
    }
}

void Loop::BuildPolygon()
{
    if (m_points.empty())
        return;
    // Starting from the last point makes the closing edge first; points A, B, C give edges C->A,
    // A->B, B->C.
    PointT<int> q = m_points.back();
    for (const PointT<int>& p : m_points) {
        m_polygon.push_back(new Edge(q, p, 0, 0));
        q = p;
    }
}

Rect Loop::GetBoundsRect() const
{
    if (m_points.empty())
        return Rect(0, 0, 0, 0);
    // top is the smallest y and bottom the largest.
    Rect r(m_points[0], m_points[0]);
    for (const PointT<int>& p : m_points) {
        r.left = std::min(r.left, p.x);
        r.right = std::max(r.right, p.x);
        r.top = std::min(r.top, p.y);
        r.bottom = std::max(r.bottom, p.y);
    }
    return r;
}

int Loop::CalcTriangleDirection(const PointT<int>& a, const PointT<int>& b, const PointT<int>& c)
{
    // Turn at b: cross product of b - a and c - b. For (0,0), (1,0), (1,1) it is 1*1 - 0*0 = 1,
    // giving 1; negative gives 2 and collinear gives 0.
    long long v = ((long long)b.x - a.x) * ((long long)c.y - b.y) - ((long long)b.y - a.y) * ((long long)c.x - b.x);
    return v > 0 ? 1 : (v < 0 ? 2 : 0);
}

int Loop::CalcLoopDirection()
{
    m_direction = 0;
    size_t n = m_points.size();
    if (n < 3)
        return 0;
    for (size_t i = 0; i < n; ++i) {
        // Takes the first ring edge whose PointsOnSide result is 0 or 1, then the turn of the
        // first triple from there that is not axis-collinear.
        int side = Segment(m_points[i], m_points[(i + 1) % n]).PointsOnSide(m_points);
        if (side != 0 && side != 1)
            continue;
        for (size_t j = i; j < n; ++j) {
            const PointT<int>& a = m_points[j];
            const PointT<int>& b = m_points[(j + 1) % n];
            const PointT<int>& c = m_points[(j + 2) % n];
            if (Point3OnLine(a, b, c))
                continue;
            m_direction = CalcTriangleDirection(a, b, c);
            return m_direction;
        }
    }
    return 0;
}

int Loop::CalcLoopDirection2() const
{
    size_t n = m_points.size();
    // An empty ring counts as direction 2.
    if (n == 0)
        return 2;
    Rect r = GetBoundsRect();
    int L = 0, R = 0, T = 0, B = 0;
    bool fl = false, fr = false, ft = false, fb = false;
    // Records the first index at which each extreme is reached and stops once all four are found.
    for (size_t i = 0; i < n && !(fl && fr && ft && fb); ++i) {
        const PointT<int>& p = m_points[i];
        if (!fl && p.x == r.left)
            L = int(i), fl = true;
        if (!fr && p.x == r.right)
            R = int(i), fr = true;
        if (!ft && p.y == r.top)
            T = int(i), ft = true;
        if (!fb && p.y == r.bottom)
            B = int(i), fb = true;
    }
    // The four extremes on two vertices (left with top and right with
    // bottom, or left with bottom and top with right): the side of the
    // chord on which the ring runs from the first vertex to the second
    // decides, taken at the point of that chain farthest from the chord,
    // or else at the farthest point of the chain back.
    if ((L == T && R == B && L != R) || (L == B && T == R && L != T)) {
        // i and j are the two vertices holding the extremes. farthest gives -1 when no point
        // between them lies off the chord.
        int i = L, j = (L == T) ? R : T;
        auto farthest = [&](int from, int to) {
            long long best = 0;
            int at = -1;
            for (int k = (from + 1) % int(n); k != to; k = (k + 1) % int(n)) {
                long long c = Cross(m_points[from], m_points[to], m_points[k]);
                long long d = c < 0 ? -c : c;
                if (d > best)
                    best = d, at = k;
            }
            return at;
        };
        int x = farthest(i, j);
        if (x >= 0)
            return CalcTriangleDirection(m_points[i], m_points[x], m_points[j]) == 1 ? 1 : 2;
        int y = farthest(j, i);
        if (y >= 0)
            return CalcTriangleDirection(m_points[j], m_points[y], m_points[i]) == 1 ? 1 : 2;
        return 2;
    }
    // Diamond (5,0), (10,5), (5,10), (0,5): T = 0, R = 1, B = 2, L = 3, and Cyclic4(0, 1, 2, 3)
    // gives 1, matching the positive turn at (10, 5).
    if (L != R && L != T && L != B && R != T && R != B && T != B)
        return Cyclic4(T, R, B, L) ? 1 : 2;
    if (B == L)
        return Cyclic3(L, T, R) ? 1 : 2;
    // Square (0,0), (10,0), (10,10), (0,10): L = T = 0, R = 1, B = 2, and Cyclic3(2, 0, 1) holds
    // through 0 < 1 < 2, giving 1.
    if (L == T)
        return Cyclic3(B, L, R) ? 1 : 2;
    if (R == T)
        return Cyclic3(B, L, R) ? 1 : 2;
    if (B == R)
        return Cyclic3(R, L, T) ? 1 : 2;
    return 2;
}

void Loop::ReverseLoop()
{
    // Only the direction and the edge sequence change; m_points and m_polygon keep the order they
    // were built in.
    if (m_direction != 0)
        m_direction = m_direction == 1 ? 2 : 1;
    if (!m_path)
        return;
    m_path->Reverse();
    m_sequence.clear();
    for (Edge* e = m_path->GetFirstEdge(); e; e = e->Next())
        m_sequence.push_back(e);
}

bool Loop::IsLoop() const
{
    // True when every edge gives the same InsideFill as the first; with direction 0, any non-empty
    // sequence counts.
    if (m_sequence.empty())
        return false;
    if (m_direction == 0)
        return true;
    int fill = InsideFill(m_sequence[0]);
    for (const Edge* e : m_sequence)
        if (InsideFill(e) != fill)
            return false;
    return true;
}

bool Loop::GetLoopFlag()
{
    if (IsLoop())
        return true;
    // If neither way round passes, the loop is left reversed.
    ReverseLoop();
    return IsLoop();
}

int Loop::GetFillStyle()
{
    // 0 means no single inside fill.
    if (!GetLoopFlag() || m_direction == 0)
        return 0;
    return InsideFill(m_sequence[0]);
}

bool Loop::HasLineStyle() const
{
    // Only copies that still link a sweep piece with a source are asked for a style.
    for (const Edge* e : m_sequence)
        if (e->m_sweep && e->m_sweep->m_source && e->m_sweep->GetLineStyleOrZero() != 0)
            return true;
    return false;
}

bool Loop::PointOnLoop(const PointT<int>& p) const
{
    // Only edge start points are checked, so points inside a curve or along an edge do not count.
    for (const Edge* e : m_sequence)
        if (e->m_start == p)
            return true;
    return false;
}

int Loop::PointInPolygon(const PointT<int>& p, const std::vector<Edge*>& edges)
{
    // Counts edges that cross the horizontal line through p to the left of p. The half-open y
    // range counts a vertex at p's height once. Returns 1 inside, -1 outside and 0 when p is a
    // polygon vertex.
    int count = 0;
    for (const Edge* e : edges) {
        const PointT<int>& a = e->m_start;
        const PointT<int>& b = e->m_end;
        long long dx = (long long)b.x - a.x, dy = (long long)b.y - a.y;
        long long c = dx * ((long long)p.y - a.y) - dy * ((long long)p.x - a.x);
        if (c == 0 && (p == a || p == b))
            return 0;
        if (dy > 0 && a.y <= p.y && p.y < b.y && c < 0)
            ++count;
        else if (dy < 0 && b.y <= p.y && p.y < a.y && c > 0)
            ++count;
    }
    return (count & 1) ? 1 : -1;
}

bool Loop::PointInPolygon(const PointT<int>& p, const std::vector<SweepEdge*>& edges)
{
    int count = 0;
    for (const SweepEdge* e : edges) {
        const PointT<int>& a = e->A();
        const PointT<int>& b = e->B();
        long long dx = (long long)b.x - a.x, dy = (long long)b.y - a.y;
        // The same signed test as the Edge overload, rearranged. This overload returns only odd or
        // even, with no vertex case.
        long long c = ((long long)a.x - p.x) * dy + dx * ((long long)p.y - a.y);
        if (dy > 0 && a.y <= p.y && p.y < b.y && c < 0)
            ++count;
        else if (dy < 0 && b.y <= p.y && p.y < a.y && c > 0)
            ++count;
    }
    return count & 1;
}

bool Loop::LoopInLoop(const Loop& other) const
{
    // Fails as soon as one vertex of other's polygon gets -1 from PointInLoop.
    for (const Edge* e : other.m_polygon)
        if (PointInLoop(e->m_start) == -1)
            return false;
    return true;
}

bool Loop::Equals(const Loop& other) const
{
    size_t n = m_sequence.size();
    if (n == 0 || n != other.m_sequence.size())
        return false;
    size_t k = 0;
    // k is the rotation at which this loop's sequence meets other's first edge.
    while (k < n && !EdgeEquals(m_sequence[k], other.m_sequence[0]))
        ++k;
    if (k == n)
        return false;
    bool same = m_direction == other.m_direction;
    for (size_t i = 1; i < n; ++i) {
        // Walks forward when the directions match, backward otherwise. With n = 4 and k = 2,
        // backward, other's edge 1 is compared with mine (2 + 4 - 1) % 4 = 1.
        const Edge* mine = m_sequence[same ? (k + i) % n : (k + n - i) % n];
        if (!EdgeEquals(mine, other.m_sequence[i]))
            return false;
    }
    return true;
}

void Loop::SortLoops(std::list<Loop*>* loops)
{
    // A work list of the lists still to sort stands in for recursion.
    std::vector<std::list<Loop*>*> work;
    if (loops)
        work.push_back(loops);
    while (!work.empty()) {
        std::list<Loop*>* list = work.back();
        work.pop_back();
        for (auto a = list->begin(); a != list->end(); ++a) {
            for (auto b = list->begin(); b != list->end();) {
                // Any loop that a contains moves into a's sub-loops and leaves this list; erasing
                // only b, never a, keeps the outer iterator valid.
                if (b != a && (*a)->LoopInLoop(**b)) {
                    (*a)->AddSubLoop(**b);
                    b = list->erase(b);
                } else {
                    ++b;
                }
            }
        }
        // Each filled sub-list is sorted again, so nesting deeper than one level is resolved.
        for (Loop* l : *list)
            if (!l->m_subLoops.empty())
                work.push_back(&l->m_subLoops);
    }
}

void Loop::SortLoopsByDirection(std::list<Loop*>* loops)
{
    if (!loops)
        return;
    for (Loop* l : *loops)
        SortLoopByDirection(l);
}

void Loop::SortLoopByDirection(Loop* loop)
{
    if (!loop)
        return;
    std::vector<Loop*> work{loop};
    while (!work.empty()) {
        Loop* l = work.back();
        work.pop_back();
        for (Loop* s : l->m_subLoops) {
            // A parent's own reversal happens before its children are compared with it, so
            // directions alternate by nesting depth.
            if (s->m_direction == l->m_direction)
                s->ReverseLoop();
            work.push_back(s);
        }
    }
}

void Loop::ReplaceFaceId(int oldId, int newId)
{
    for (Edge* e : *this) {
        // An edge whose fill 1 is oldId gets newId there; every other edge gets newId on fill 0,
        // whatever that held.
        if (e->GetF(1) != oldId)
            e->SetF(0, newId);
        else
            e->SetF(1, newId);
    }
}

void Loop::ToPath(Path& path) const
{
    // Chains from the path's current last edge, so the loop continues whatever the path already
    // holds.
    Edge* prev = path.GetLastEdge();
    for (const Edge* e : *this) {
        Placement at = Place(prev, e);
        Edge* copy = CopyEdge(e, at.forward, 0, 1);
        path.InsertEdge(copy, at.before);
        prev = copy;
    }
}

void Loop::ToShape(Shape& shape) const
{
    Edge* prev = nullptr;
    Path* current = nullptr;
    for (const Edge* e : *this) {
        Placement at = Place(prev, e);
        Edge* copy = CopyEdge(e, at.forward, 0, 1);
        int id = PathLineStyle(e);
        // A new path starts each time the source edge's path id changes; a new path's first edge
        // goes at its end.
        if (!current || current->GetId() != id) {
            current = new Path(id, 0);
            shape.InsertPath(current, nullptr);
            at.before = nullptr;
        }
        current->InsertEdge(copy, at.before);
        prev = copy;
    }
}

}  // namespace v2

namespace v2 {

void SweepLoop::ToLoop(Loop& loop) const
{
    // Consecutive pieces of one source edge collapse into a single entry; the result is appended
    // to whatever the loop already holds.
    for (const SweepEdge* e : *this)
        if (loop.empty() || loop.back() != e->m_source)
            loop.push_back(e->m_source);
    // A ring that starts partway along an edge repeats that edge at both ends, so the last entry
    // is dropped.
    if (loop.size() > 1 && loop.back() == loop.front())
        loop.pop_back();
}

}  // namespace v2
