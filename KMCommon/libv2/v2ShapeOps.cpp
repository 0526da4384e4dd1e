// Uncross, Clean, winding and the boolean operations of a shape: each is
// one sweep over the shape's graph after the uncross sweep.
#include <algorithm>
#include <utility>
#include <vector>

#include "KMCommon/libv2/v2Path.h"
#include "KMCommon/libv2/v2Shape.h"
#include "KMCommon/libv2/v2SweepLine.h"
#include "KMCommon/libv2/v2SweepTree.h"

namespace v2 {

namespace {

// The split points of piece s in the direction of s; cleared afterwards.
void AppendSplits(SweepEdge* s, std::vector<PointT<int>>& out)
{
    // Split points live on the positive twin. s may run either way, and both twins' lists are
    // cleared so that a second call finds none.
    SweepEdge* pos = s->IsPositive() ? s : s->m_twin;
    std::vector<PointT<int>> pts(pos->m_splits.begin(), pos->m_splits.end());
    pos->m_splits.clear();
    if (pos->m_twin)
        pos->m_twin->m_splits.clear();
    // Point order runs along a positive edge except within a row when the
    // edge runs down toward smaller x.
    if (pos->GetDY() != 0 && pos->GetDX() < 0)
        for (size_t i = 0; i < pts.size();) {
            // Reverses each run of equal y in place. Example: (4,2),(6,2),(3,3) becomes
            // (6,2),(4,2),(3,3).
            size_t j = i;
            while (j < pts.size() && pts[j].y == pts[i].y)
                ++j;
            std::reverse(pts.begin() + long(i), pts.begin() + long(j));
            i = j;
        }
    // For a negative piece the whole list is flipped, so the points follow s.
    if (pos != s)
        std::reverse(pts.begin(), pts.end());
    out.insert(out.end(), pts.begin(), pts.end());
}

// e's start, the cut points of its pieces in e's direction, its end.
std::vector<PointT<int>> IntersectionSequence(Edge* e)
{
    // The result always starts and ends with e's own ends, so a size of 2 means nothing cuts e.
    std::vector<PointT<int>> pts{e->m_start};
    if (e->IsLine()) {
        if (e->m_sweep)
            AppendSplits(e->m_sweep, pts);
    } else {
        for (SweepEdge* s = e->m_sweep; s; s = s->m_nextPiece) {
            // A curve's piece boundaries count as cuts only where another edge passes through that
            // node; other piece ends are just subdivision points.
            if (s->A() != e->m_start && s->m_start->ThroughOtherEdge(e))
                pts.push_back(s->A());
            AppendSplits(s, pts);
            if (s->B() != e->m_end && s->m_end->ThroughOtherEdge(e))
                pts.push_back(s->B());
        }
    }
    pts.push_back(e->m_end);
    return pts;
}

// Any line style id of 1 or more counts as a line.
bool HasLine(const SweepEdge* e) { return e->GetLineStyleOrZero() >= 1; }

void Remove(SweepEdge* e)
{
    // Only marks the source edge for RemoveFlagEdges; a null piece, or one with no source, is
    // ignored.
    if (e && e->m_source)
        e->m_source->SetRemovedFlag(true);
}

void Set(SweepEdge* e, int f1, int f0)
{
    e->SetF(1, f1);
    e->SetF(0, f0);
}

// Heads of the status from the right end (smallest x).
template <class F>
void ForEachHead(SweepStatus& status, F f)
{
    // Heads are linked leftward from the status sentinel back round to it. next is taken before f
    // runs.
    for (SweepEdge* h = status.m_left; h && h != &status;) {
        SweepEdge* next = h->m_left;
        f(h);
        h = next;
    }
}

enum class Op { Subtract, Intersect, Union };

}  // namespace

void Shape::Uncross()
{
    // The tree's sweep records split points on its pieces; this loop then rebuilds each cut edge
    // from them.
    GetSweepTree()->Uncross();
    for (Path* path = m_first; path; path = path->Next()) {
        for (Edge* e = path->GetFirstEdge(); e;) {
            Edge* next = e->Next();
            if (e->IsZero()) {
                e = next;
                continue;
            }
            std::vector<PointT<int>> pts = IntersectionSequence(e);
            // Two points are just start and end, so e stays whole.
            if (pts.size() < 3) {
                e = next;
                continue;
            }
            // The fills are read now because e is deleted below.
            const int f1 = e->GetF(1), f0 = e->GetF(0);
            if (e->IsLine()) {
                // One new edge per distinct consecutive pair, each inserted before e so the path
                // order is kept. Example: (0,0),(5,5),(5,5),(10,10) gives two edges.
                for (size_t i = 1; i < pts.size(); ++i)
                    if (pts[i] != pts[i - 1])
                        path->InsertEdge(new Edge(pts[i - 1], pts[i], f1, f0), e);
            } else {
                // Divide splits b at each interior cut. The front part is emitted and b carries on
                // as the back part, so the last edge ends at e's end.
                Bezier2 b(e->m_start, e->m_control, e->m_end);
                for (size_t i = 1; i + 1 < pts.size(); ++i) {
                    if (pts[i] == pts[i - 1])
                        continue;
                    PointT<int> c[2];
                    b.Divide(pts[i], c);
                    path->InsertEdge(new Edge(b.P0, c[0], pts[i], f1, f0), e);
                    b = Bezier2(pts[i], c[1], b.P2);
                }
                path->InsertEdge(new Edge(b.P0, b.P1, b.P2, f1, f0), e);
            }
            // e goes only after all its replacements sit in front of it.
            path->RemoveEdge(e);
            delete e;
            e = next;
        }
    }
}

void Shape::Clean()
{
    // Each row is swept twice, once before the row's edges are swapped and once after. A
    // ColorQueue collects the fills crossed from the right end of the status. In the first pass a
    // horizontal edge parks the fill at its place in side 1; the second pass reads it back.
    SweepTree* tree = GetSweepTree();
    SweepLine line(tree);
    ColorQueue queue;
    auto pushGroup = [&](SweepEdge* h) {
        // Every member of a colinear group enters the queue. Crossing a doubled square pushes fill
        // 4 twice, so by the rule of odd crossings the fill goes back to 0.
        for (SweepEdge* m = h; m; m = m->m_colinearNext)
            queue.Push(m);
    };
    while (!line.IsDone()) {
        line.ActiveHorzs();
        queue.Reset();
        ForEachHead(line.m_status, [&](SweepEdge* h) {
            if (h->IsHorz())
                h->SetF(1, queue.GetLeft());
            else
                pushGroup(h);
        });
        line.Unactive();
        line.Active();
        queue.Reset();
        ForEachHead(line.m_status, [&](SweepEdge* h) {
            int before, after;
            if (h->IsHorz()) {
                after = h->GetF(1);
                before = queue.GetLeft();
            } else {
                before = queue.GetLeft();
                pushGroup(h);
                after = queue.GetLeft();
            }
            // Only the head of a group can survive; every other member is flagged.
            for (SweepEdge* m = h->m_colinearNext; m; m = m->m_colinearNext)
                Remove(m);
            // Equal fills and no line style: the edge separates nothing.
            if (after == before && h->GetLineStyleOrZero() == 0)
                Remove(h);
            else
                Set(h, after, before);
        });
        line.UnactiveHorzs();
        line.Step();
    }
    // Flagged edges go first. Then zero edges are dropped, and each survivor copies its piece's
    // fills, swapping sides when the piece runs against the edge.
    RemoveFlagEdges();
    for (Path* path = m_first; path;) {
        for (Edge* e = path->GetFirstEdge(); e;) {
            Edge* next = e->Next();
            if (e->IsZero()) {
                path->RemoveEdge(e);
                delete e;
            } else if (SweepEdge* s = e->m_sweep) {
                e->SetF(1, s->GetF(s->m_reversed ? 0 : 1));
                e->SetF(0, s->GetF(s->m_reversed ? 1 : 0));
            }
            e = next;
        }
        Path* next = path->Next();
        // RemoveFlagEdges leaves empty paths in the list; they are deleted here.
        if (path->IsEmpty())
        {
            RemovePath(path);
            delete path;
        }
        path = next;
    }
    // Edges changed, so the next query rebuilds the tree.
    m_update = true;
}

void Shape::Unwind()
{
    // The tree only flags edges; RemoveFlagEdges deletes them.
    GetSweepTree()->Unwind();
    RemoveFlagEdges();
}

namespace {

void Boolean(Shape& self, const Shape& other, Op op)
{
    // sid 0 marks this shape's paths and 1 the copies of the other's, which lets pushGroup and hs
    // tell the operands apart.
    self.SetSId(0);
    for (Path* p = other.GetFirstPath(); p; p = p->Next()) {
        if (p->IsEmpty())
            continue;
        // Copies keep the other path's id and every edge; other itself is only read.
        auto* copy = new Path(p->GetId(), 1);
        for (Edge* e = p->GetFirstEdge(); e; e = e->Next())
            copy->InsertEdge(new Edge(*e), nullptr);
        self.InsertPath(copy, nullptr);
    }
    // A forced rebuild makes the tree hold the copied paths before the uncross sweep.
    self.Update(true);
    self.Uncross();
    SweepTree* tree = self.GetSweepTree();
    // F and L are the id shifts that Union adds to the other operand's fill and line ids.
    const int F = self.GetFillIdCount();
    const int L = self.GetLineIdCount();

    SweepLine line(tree);
    ColorQueue queue[2];
    // For each horizontal head, in status order, the two operands' fills from the first pass; the
    // second pass reads them back in the same order through k.
    std::vector<std::pair<int, int>> above;
    auto pushGroup = [&](SweepEdge* h) {
        for (SweepEdge* m = h; m; m = m->m_colinearNext)
            queue[m->GetSId() ? 1 : 0].Push(m);
    };
    while (!line.IsDone()) {
        line.ActiveHorzs();
        queue[0].Reset();
        queue[1].Reset();
        above.clear();
        ForEachHead(line.m_status, [&](SweepEdge* h) {
            if (h->IsHorz())
                above.emplace_back(queue[0].GetLeft(), queue[1].GetLeft());
            else
                pushGroup(h);
        });
        line.Unactive();
        line.Active();
        queue[0].Reset();
        queue[1].Reset();
        size_t k = 0;
        ForEachHead(line.m_status, [&](SweepEdge* h) {
            int S1[2], S0[2], T[2];
            if (h->IsHorz()) {
                // A horizontal with no recorded entry gets (0,0).
                std::pair<int, int> a = k < above.size() ? above[k] : std::make_pair(0, 0);
                ++k;
                T[0] = queue[0].GetLeft();
                T[1] = queue[1].GetLeft();
                S1[0] = a.first;
                S1[1] = a.second;
                S0[0] = T[0];
                S0[1] = T[1];
            } else {
                // The fills before the whole group: a group may cross one
                // shape more than once (a doubled edge), and the fill before
                // only its last member would leave a cancelled pair filled.
                for (int q = 0; q < 2; ++q)
                    S0[q] = queue[q].GetLeft();
                pushGroup(h);
                for (int q = 0; q < 2; ++q) {
                    T[q] = queue[q].GetLeft();
                    S1[q] = T[q];
                }
            }
            // Index 0 is this shape and 1 the other. S1 and S0 give each operand's fill on sides 1
            // and 0 of h; T is the fill after the whole group.
            const int hs = h->GetSId() ? 1 : 0;
            SweepEdge* o = nullptr;
            // o becomes the first group member from the other operand. Members of h's operand, and
            // any member after o, are flagged, so at most h and o go on.
            for (SweepEdge* m = h->m_colinearNext; m; m = m->m_colinearNext) {
                if (o)
                    Remove(m);
                else if ((m->GetSId() ? 1 : 0) == hs)
                    Remove(m);
                else
                    o = m;
            }
            // True when h borders the other operand's fill on exactly one side.
            const bool exactlyOne1 = (S1[1] != 0) != (S0[1] != 0);
            switch (op) {
            case Op::Subtract:
                if (hs == 1) {
                    // The other's edge stays only on its own boundary where this shape is filled.
                    // Its inside side gets 0 and its outside side T[0]. Example: this fill 1,
                    // other filled on side 1, gives Set(h, 0, 1).
                    if (!exactlyOne1 || T[0] < 1)
                        Remove(h);
                    else
                        Set(h, S1[1] == 0 ? T[0] : 0, S0[1] == 0 ? T[0] : 0);
                } else if (!o) {
                    // This shape's edge stays only outside the other operand.
                    if (T[1] < 1)
                        Set(h, S1[0], S0[0]);
                    else
                        Remove(h);
                } else if (S1[1] != 0 && S0[1] != 0) {
                    Remove(o);
                    Remove(h);
                } else {
                    // Each side keeps this shape's fill unless the other operand covers it; the
                    // copy with a line style is kept.
                    const int a = S1[1] == 0 ? S1[0] : 0, b = S0[1] == 0 ? S0[0] : 0;
                    if (HasLine(o)) {
                        Remove(h);
                        Set(o, a, b);
                        if (a == 0 && b == 0)
                            Remove(o);
                    } else {
                        Remove(o);
                        Set(h, a, b);
                        if (a == 0 && b == 0 && !HasLine(h))
                            Remove(h);
                    }
                }
                break;
            case Op::Intersect:
                // The other's edge keeps this shape's fill on its inside side, and only where this
                // shape is filled.
                if (hs == 1) {
                    if (T[0] < 1 || !exactlyOne1)
                        Remove(h);
                    else
                        Set(h, S1[1] != 0 ? T[0] : 0, S0[1] != 0 ? T[0] : 0);
                } else if (!o) {
                    if (T[1] < 1)
                        Remove(h);
                    else
                        Set(h, S1[0], S0[0]);
                } else if (S1[1] != 0 && S0[1] != 0) {
                    Remove(o);
                } else if (HasLine(o)) {
                    Remove(o);
                    Set(h, S1[0], S0[0]);
                } else {
                    Remove(h);
                    Set(o, S1[0], S0[0]);
                }
                break;
            case Op::Union:
                if (hs == 1) {
                    // The other operand's fill wins wherever it is non-zero, shifted by F.
                    // Example: F 2 and fill 1 give 3.
                    if (S1[1] != 0 && S0[1] != 0)
                        Set(h, F + S1[1], F + S0[1]);
                    else
                        Set(h, S1[1] != 0 ? F + S1[1] : T[0], S0[1] != 0 ? F + S0[1] : T[0]);
                } else if (!o) {
                    // Inside the other operand its fill wins, so this shape's edge goes.
                    if (T[1] < 1)
                        Set(h, S1[0], S0[0]);
                    else
                        Remove(h);
                } else if (S1[1] != 0 && S0[1] != 0) {
                    Remove(h);
                    Set(o, F + S1[1], F + S0[1]);
                } else {
                    const int a = S1[1] != 0 ? F + S1[1] : S1[0], b = S0[1] != 0 ? F + S0[1] : S0[0];
                    if (HasLine(o)) {
                        Remove(h);
                        Set(o, a, b);
                    } else {
                        Remove(o);
                        Set(h, a, b);
                    }
                }
                break;
            }
        });
        line.UnactiveHorzs();
        line.Step();
    }

    for (Path* p = self.GetFirstPath(); p; p = p->Next()) {
        // Subtract drops the line style of the other's paths, and Union shifts a non-zero one by
        // L; every sid goes back to 0.
        if (p->GetSId() >= 1) {
            if (op == Op::Subtract)
                p->SetId(0);
            else if (op == Op::Union && p->GetId() >= 1)
                p->SetId(p->GetId() + L);
        }
        p->SetSId(0);
        for (Edge* e = p->GetFirstEdge(); e; e = e->Next()) {
            SweepEdge* s = e->m_sweep;
            // Flagged edges are deleted just below, so their fills are left as they are.
            if (e->IsZero() || e->GetRemovedFlag() || !s)
                continue;
            e->SetF(1, s->GetF(s->m_reversed ? 0 : 1));
            e->SetF(0, s->GetF(s->m_reversed ? 1 : 0));
        }
    }
    self.RemoveFlagEdges();
}

}  // namespace

void Shape::Subtract(const Shape& other) { Boolean(*this, other, Op::Subtract); }
void Shape::Intersect(const Shape& other) { Boolean(*this, other, Op::Intersect); }
void Shape::Union(const Shape& other) { Boolean(*this, other, Op::Union); }

}  // namespace v2
