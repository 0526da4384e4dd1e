/*
 * Keeps the edges a horizontal sweep line cuts, ordered by where they meet the row, and moves that
 * line row by row over a sweep tree's nodes. Group heads sit in a circular list through
 * m_left/m_right, with the status itself as sentinel. A treap mirrors the list so that insert
 * finds its place by descending instead of walking. Colinear edges hang below their head through
 * m_colinearNext/m_colinearPrev. Each tree node and its head point at each other through e and
 * m_statusNode, and every routine that moves heads updates both sides together. SweepLine feeds
 * the status from the node clusters of each row in the order ActiveHorzs, Unactive, Active,
 * UnactiveHorzs, Step.
 */
#include "KMCommon/libv2/v2SweepLine.h"

#include <algorithm>
#include <cassert>

#include "KMCommon/libv2/v2SweepTree.h"

namespace v2 {

// A node of the status's tree: a treap over the heads, ordered by list
// position only, so reversing a bundle swaps payloads and keeps the shape.
struct SweepStatusNode {
    // The head this node stands for. It changes when a head is replaced, promoted, reversed or
    // sorted, while l, r and parent keep the tree's shape.
    SweepEdge* e = nullptr;
    SweepStatusNode* parent = nullptr;
    SweepStatusNode* l = nullptr;
    SweepStatusNode* r = nullptr;
    // Max-heap key: a parent's prio is never below its children's. InsertNodeBefore and EraseNode
    // keep this rule.
    unsigned prio = 0;
};

namespace {

// The abscissa on the row, times dy; below 2^61 for coordinates under 2^29.
Int128 RowX(const SweepEdge* e, int row)
{
    // Comparisons against another edge cross-multiply by its dy instead of dividing. Example:
    // (0,0)-(10,10) on row 2 gives 0*10 + 2*10 = 20, which is 2 times dy 10.
    return Int128(e->AX()) * e->GetDY() + (Int128(row) - e->AY()) * e->GetDX();
}

// Sign of a's abscissa minus b's on the row, slopes breaking ties.
int CompareSloped(const SweepEdge* a, const SweepEdge* b, int row)
{
    // d is dy_a times dy_b times the difference of abscissas. Example: a (0,0)-(-1,2) and b
    // (0,0)-(2,2) on row 0 give d = 0. The tie-break then gives -1*2 - 2*2 = -6, so a is right:
    // the smaller dx/dy lies right just below the row.
    Int128 d = RowX(a, row) * b->GetDY() - RowX(b, row) * a->GetDY();
    if (d == 0)
        d = Int128(a->GetDX()) * b->GetDY() - Int128(b->GetDX()) * a->GetDY();
    return d < 0 ? -1 : (d > 0 ? 1 : 0);
}

// Group order: shape id ascending, then line style descending.
bool GoesBefore(const SweepEdge* e, const SweepEdge* m)
{
    // Equal shape id and equal line style count as going before, so a new edge equal to a member
    // lands in front of it.
    if (e->GetSId() != m->GetSId())
        return e->GetSId() < m->GetSId();
    return e->GetLineStyleOrZero() >= m->GetLineStyleOrZero();
}

// Leaves an erased edge with no pointer into the list, its group or the tree, so a later insert
// starts from a blank edge.
void ClearLinks(SweepEdge* e)
{
    e->m_left = e->m_right = e->m_colinearNext = e->m_colinearPrev = nullptr;
    e->m_statusNode = nullptr;
}

}  // namespace

// Two sloped edges compare on the row, then by slope. Two horizontals compare by start x. A
// horizontal a is right only when its start x is strictly below b's abscissa. A sloped a is right
// of a horizontal b also when it meets the row exactly at b's start x.
bool SweepEdgeRight::operator()(const SweepEdge* a, const SweepEdge* b) const
{
    bool ha = a->IsHorz(), hb = b->IsHorz();
    if (!ha && !hb)
        return CompareSloped(a, b, m_row) < 0;
    if (ha && hb)
        return a->AX() < b->AX();
    if (ha)
        return Int128(a->AX()) * b->GetDY() - RowX(b, m_row) < 0;
    // The <= gives a tie to the sloped edge. Example: vertical (4,0)-(4,9) against horizontal
    // (4,3)-(8,3) on row 3 gives 36 - 36 = 0, so the vertical is right.
    return RowX(a, m_row) - Int128(b->AX()) * a->GetDY() <= 0;
}

// The same cases with each comparison reversed and strict, so the horizontal-start tie is left of
// neither.
bool SweepEdgeLeft::operator()(const SweepEdge* a, const SweepEdge* b) const
{
    bool ha = a->IsHorz(), hb = b->IsHorz();
    if (!ha && !hb)
        return CompareSloped(a, b, m_row) > 0;
    if (ha && hb)
        return a->AX() > b->AX();
    if (ha)
        return Int128(a->AX()) * b->GetDY() - RowX(b, m_row) > 0;
    return RowX(a, m_row) - Int128(b->AX()) * a->GetDY() > 0;
}

SweepStatus::iterator& SweepStatus::iterator::operator++()
{
    // Members follow their head before the next head, so a full pass visits every edge once.
    if (m_e->m_colinearNext) {
        m_e = m_e->m_colinearNext;
        return *this;
    }
    // Past the left-most head this reaches the sentinel, which is what end() wraps.
    m_e = m_e->GetHead()->m_left;
    return *this;
}

// An empty status is its own left and right neighbour, and empty() tests exactly this.
SweepStatus::SweepStatus() { m_left = m_right = this; }

SweepStatus::~SweepStatus() { clear(); }

void SweepStatus::clear()
{
    // Each erase removes one edge, because a head with members hands its place to the next member.
    // The loop therefore ends once every group is gone.
    while (!empty())
        erase(m_left);
}

// Puts e between before and before's right neighbour, so e lies just right of before. With the
// sentinel as before, e becomes the new left-most head.
void SweepStatus::LinkBefore(SweepEdge* e, SweepEdge* before)
{
    e->m_left = before;
    e->m_right = before->m_right;
    before->m_right->m_left = e;
    before->m_right = e;
}

void SweepStatus::Unlink(SweepEdge* e)
{
    e->m_right->m_left = e->m_left;
    e->m_left->m_right = e->m_right;
}

SweepStatusNode* SweepStatus::NewNode(SweepEdge* e)
{
    auto* n = new SweepStatusNode;
    n->e = e;
    // A xorshift step draws the node's priority. The priority affects only the tree's balance,
    // never the order of heads.
    m_seed ^= m_seed << 13;
    m_seed ^= m_seed >> 17;
    m_seed ^= m_seed << 5;
    n->prio = m_seed;
    e->m_statusNode = n;
    // Only heads get nodes, so m_heads counts heads, not edges.
    ++m_heads;
    return n;
}

// Lifts n over its parent p without changing in-order positions, then hangs n where p was under g,
// or makes it the root.
void SweepStatus::RotateUp(SweepStatusNode* n)
{
    SweepStatusNode* p = n->parent;
    SweepStatusNode* g = p->parent;
    if (n == p->l) {
        p->l = n->r;
        if (n->r)
            n->r->parent = p;
        n->r = p;
    } else {
        p->r = n->l;
        if (n->l)
            n->l->parent = p;
        n->l = p;
    }
    p->parent = n;
    n->parent = g;
    if (!g)
        m_root = n;
    else if (g->l == p)
        g->l = n;
    else
        g->r = n;
}

// Puts n in the in-order slot just before before, or at the larger-x end when before is null. That
// slot is before's left child if it is free, else the right-most node of before's left subtree.
// Rotations then lift n while its prio beats its parent's.
void SweepStatus::InsertNodeBefore(SweepStatusNode* n, SweepStatusNode* before)
{
    if (!m_root) {
        m_root = n;
        return;
    }
    SweepStatusNode* p;
    if (!before) {
        for (p = m_root; p->r; p = p->r) {
        }
        p->r = n;
    } else if (!before->l) {
        p = before;
        p->l = n;
    } else {
        for (p = before->l; p->r; p = p->r) {
        }
        p->r = n;
    }
    n->parent = p;
    while (n->parent && n->parent->prio < n->prio)
        RotateUp(n);
}

void SweepStatus::EraseNode(SweepStatusNode* n)
{
    // Rotating up the child with the larger prio keeps the heap order while n sinks, until n is a
    // leaf that can be cut off.
    while (n->l || n->r) {
        SweepStatusNode* c = !n->l ? n->r : (!n->r ? n->l : (n->l->prio > n->r->prio ? n->l : n->r));
        RotateUp(c);
    }
    SweepStatusNode* p = n->parent;
    if (!p)
        m_root = nullptr;
    else if (p->l == n)
        p->l = nullptr;
    else
        p->r = nullptr;
    delete n;
    --m_heads;
}

bool SweepStatus::insert(SweepEdge* e)
{
    // Refused so that an edge never appears twice in the list or the tree.
    if (e == this || e->InStatus()) {
        assert(!"edge inserted twice");
        return false;
    }
    SweepEdgeRight right(m_row);
    // The first head that does not lie right of e.
    SweepStatusNode* at = nullptr;
    // A head right of e sends the search toward larger x. Any other head is remembered as at, and
    // the search moves toward smaller x. at ends as the first head, from the right end, that does
    // not lie right of e.
    for (SweepStatusNode* n = m_root; n;) {
        if (right(n->e, e)) {
            n = n->r;
        } else {
            at = n;
            n = n->l;
        }
    }
    // When e is strictly right of at, or no such head exists, e starts a group of its own.
    // Otherwise e ties with at's head on the row and joins that group.
    if (!at || right(e, at->e)) {
        LinkBefore(e, at ? at->e : this);
        InsertNodeBefore(NewNode(e), at);
        return true;
    }
    SweepEdge* h = at->e;
    // e takes over the head's list slot and tree node, so neighbours and the head count stay the
    // same and false is returned.
    if (GoesBefore(e, h)) {
        // e takes the head's place in the list and the tree.
        e->m_left = h->m_left;
        e->m_right = h->m_right;
        e->m_left->m_right = e;
        e->m_right->m_left = e;
        h->m_left = h->m_right = nullptr;
        e->m_colinearNext = h;
        h->m_colinearPrev = e;
        at->e = e;
        e->m_statusNode = at;
        h->m_statusNode = nullptr;
        return false;
    }
    SweepEdge* m = h;
    // Stops at the last member that e does not go before, so the group order holds whatever the
    // insertion order.
    while (m->m_colinearNext && !GoesBefore(e, m->m_colinearNext))
        m = m->m_colinearNext;
    e->m_colinearNext = m->m_colinearNext;
    if (e->m_colinearNext)
        e->m_colinearNext->m_colinearPrev = e;
    m->m_colinearNext = e;
    e->m_colinearPrev = m;
    return false;
}

bool SweepStatus::erase(SweepEdge* e)
{
    // A member below a head is only spliced out of its group; the head and its neighbours stay.
    if (e->m_colinearPrev) {
        SweepEdge* p = e->m_colinearPrev;
        p->m_colinearNext = e->m_colinearNext;
        if (e->m_colinearNext)
            e->m_colinearNext->m_colinearPrev = p;
        ClearLinks(e);
        return false;
    }
    SweepStatusNode* node = e->m_statusNode;
    // The sentinel, or a head without a tree node, is not held by the status.
    if (e == this || !node) {
        assert(!"edge erased that is not in the status");
        return false;
    }
    // The next member inherits the list slot and the tree node, so no neighbours change.
    if (SweepEdge* n = e->m_colinearNext) {
        n->m_colinearPrev = nullptr;
        n->m_left = e->m_left;
        n->m_right = e->m_right;
        n->m_left->m_right = n;
        n->m_right->m_left = n;
        node->e = n;
        n->m_statusNode = node;
        ClearLinks(e);
        return false;
    }
    // A lone head leaves both the list and the tree, and its former neighbours now touch, hence
    // true.
    Unlink(e);
    EraseNode(node);
    ClearLinks(e);
    return true;
}

void SweepStatus::RemoveColinearEdges(SweepEdge* e)
{
    // Groups run by ascending shape id, so members after e never have a smaller id. The <= test
    // therefore passes only for members that share e's shape id.
    for (SweepEdge* m = e->m_colinearNext; m; m = m->m_colinearNext)
        if (m->m_source && m->m_source != e->m_source && m->GetSId() <= e->GetSId())
            m->m_source->SetRemovedFlag(true);
}

bool SweepStatus::ReverseRange(SweepEdge* right, SweepEdge* left)
{
    // Works on group heads, so each whole group moves with its head.
    SweepEdge* r = right->GetHead();
    SweepEdge* l = left->GetHead();
    if (!r->m_statusNode || !l->m_statusNode)
        return false;
    std::vector<SweepEdge*> heads{r};
    // Walks toward larger x through m_left. If the sentinel comes before left's head, the method
    // returns before changing anything.
    for (SweepEdge* cur = r; cur != l;) {
        cur = cur->m_left;
        // The sentinel has no tree node: l is not left of r.
        if (!cur || !cur->m_statusNode)
            return false;
        heads.push_back(cur);
    }
    size_t k = heads.size();
    if (k < 2)
        return true;
    std::vector<SweepStatusNode*> nodes;
    nodes.reserve(k);
    for (SweepEdge* h : heads)
        nodes.push_back(h->m_statusNode);
    // Read before relinking, because the loops below overwrite these pointers.
    SweepEdge* before = r->m_right;
    SweepEdge* after = l->m_left;
    // The tree orders by position only, so nodes stay in place and take the heads in reverse.
    // Example: X, A, B, C, Y with r = A and l = C become X, C, B, A, Y.
    for (size_t i = 0; i < k; ++i) {
        nodes[i]->e = heads[k - 1 - i];
        heads[k - 1 - i]->m_statusNode = nodes[i];
    }
    before->m_left = heads[k - 1];
    heads[k - 1]->m_right = before;
    for (size_t i = k - 1; i > 0; --i) {
        heads[i]->m_left = heads[i - 1];
        heads[i - 1]->m_right = heads[i];
    }
    heads[0]->m_left = after;
    after->m_right = heads[0];
    return true;
}

// SweepStatusNode is complete only in this file, so the header's FirstHeadNotBefore reads nodes
// through NodeEdge and Child.
SweepEdge* SweepStatus::NodeEdge(const SweepStatusNode* n) { return n->e; }

// The tree's in-order runs from the right end of the list, so r holds the heads toward larger x.
SweepStatusNode* SweepStatus::Child(const SweepStatusNode* n, bool left) { return left ? n->r : n->l; }

std::vector<SweepEdge*> SweepStatus::HeadsThrough(int x) const
{
    // Meets the row toward smaller x than x.
    SweepEdge* at = FirstHeadNotBefore([&](const SweepEdge* h) {
        // The predicate holds for a prefix of the heads, so at is the first head meeting the row
        // at x or beyond. Both sides are scaled by dy instead of divided.
        if (h->IsHorz())
            return h->AX() < x;
        return RowX(h, m_row) < Int128(x) * h->GetDY();
    });
    std::vector<SweepEdge*> run;
    // Collects the tied heads toward larger x. It stops at a horizontal, at a head off x, or at
    // the sentinel, so a horizontal first at x gives an empty run.
    for (SweepEdge* h = at; h && h != this; h = h->m_left) {
        if (h->IsHorz() || RowX(h, m_row) != Int128(x) * h->GetDY())
            break;
        run.push_back(h);
    }
    return run;
}

bool SweepStatus::SortRun(const std::vector<SweepEdge*>& run)
{
    size_t k = run.size();
    if (k < 2)
        return false;
    // A stable sort of a copy keeps tied heads in their given order, and lets a run that is
    // already sorted return false untouched.
    std::vector<SweepEdge*> sorted = run;
    std::stable_sort(sorted.begin(), sorted.end(), SweepEdgeRight(m_row));
    if (sorted == run)
        return false;
    // run must be contiguous: its outside neighbours come from its ends, and the node at each
    // position takes the sorted head for that position.
    SweepEdge* before = run.front()->m_right;
    SweepEdge* after = run.back()->m_left;
    std::vector<SweepStatusNode*> nodes;
    nodes.reserve(k);
    for (SweepEdge* h : run)
        nodes.push_back(h->m_statusNode);
    for (size_t i = 0; i < k; ++i) {
        nodes[i]->e = sorted[i];
        sorted[i]->m_statusNode = nodes[i];
    }
    before->m_left = sorted[0];
    sorted[0]->m_right = before;
    for (size_t i = 1; i < k; ++i) {
        sorted[i - 1]->m_left = sorted[i];
        sorted[i]->m_right = sorted[i - 1];
    }
    sorted[k - 1]->m_left = after;
    after->m_right = sorted[k - 1];
    return true;
}

void SweepCluster::GetSweepLineRight(const PointT<int>& p, SweepStatus& status) const
{
    // Stops at the first edge that is not positive, so clusters must list their positive edges
    // first.
    for (SweepEdge* e : *this) {
        if (!e->IsPositive())
            break;
        if (e->IsHorz() || e->B().y <= p.y)
            continue;
        // c is dy times the edge's abscissa on the point's row minus p.x. Example: (2,5)-(2,9)
        // against (5,5) gives 4*(2-5) = -12, so it passes right of the point.
        Int128 c = Int128(e->GetDY()) * (Int128(e->AX()) - p.x) + Int128(e->GetDX()) * (Int128(p.y) - e->AY());
        if (c < 0)
            status.insert(e);
    }
}

SweepLine::SweepLine(SweepTree* tree)
{
    if (tree)
        Init(tree);
}

void SweepLine::Init(SweepTree* tree)
{
    // Without a tree both iterators are value-initialised and compare equal, so the line is done
    // at once.
    if (!tree) {
        Init(nullptr, NodeIter(), NodeIter());
        return;
    }
    Init(tree, tree->m_nodes.begin(), tree->m_nodes.end());
}

void SweepLine::Init(SweepTree* tree, NodeIter first, NodeIter last)
{
    m_tree = tree;
    // Drops edges left over from an earlier sweep; the status owns none of them.
    m_status.clear();
    m_horzs.clear();
    m_current = first;
    m_end = last;
}

bool SweepLine::StartRow()
{
    if (IsDone())
        return false;
    // Every later pass of this row, including Unactive, relies on the m_row set here.
    m_status.m_row = (*m_current)->m_pt.y;
    return true;
}

void SweepLine::Step()
{
    if (IsDone())
        return;
    int y = (*m_current)->m_pt.y;
    // Advances over the run of nodes that share the current node's y.
    while (m_current != m_end && (*m_current)->m_pt.y == y)
        ++m_current;
}

void SweepLine::ActiveHorzs()
{
    if (!StartRow())
        return;
    // Scans from m_current without moving it, so the later passes of the row visit the same nodes.
    for (NodeIter it = m_current; it != m_end && (*it)->m_pt.y == m_status.m_row; ++it) {
        for (SweepEdge* e : (*it)->m_cluster) {
            // Stops at the first edge that is not a positive horizontal, so clusters must list
            // these first.
            if (!e->IsPositive() || !e->IsHorz())
                break;
            if (!e->InStatus()) {
                m_status.insert(e);
                // Recorded so that UnactiveHorzs erases exactly the horizontals inserted here.
                m_horzs.push_back(e);
            }
        }
    }
}

void SweepLine::Active()
{
    if (!StartRow())
        return;
    for (NodeIter it = m_current; it != m_end && (*it)->m_pt.y == m_status.m_row; ++it) {
        for (SweepEdge* e : (*it)->m_cluster) {
            // Horizontals are skipped rather than ending the scan, since they may come before the
            // sloped positive edges.
            if (!e->IsPositive())
                break;
            if (!e->IsHorz() && !e->InStatus())
                m_status.insert(e);
        }
    }
}

void SweepLine::Unactive()
{
    // Unactive does not call StartRow, so it must follow ActiveHorzs or Active of the same row. A
    // stale m_row matches none of the current nodes.
    if (IsDone())
        return;
    // The entries ending on the row are the twins of the row's upward edges.
    for (NodeIter it = m_current; it != m_end && (*it)->m_pt.y == m_status.m_row; ++it) {
        const SweepCluster& c = (*it)->m_cluster;
        // Reads each cluster from its back and stops at the first positive or horizontal edge.
        for (auto e = c.rbegin(); e != c.rend(); ++e) {
            if ((*e)->IsPositive() || (*e)->IsHorz())
                break;
            // The status holds the twin, which entered the status while its own row was scanned.
            SweepEdge* t = (*e)->m_twin;
            if (t && t->InStatus())
                m_status.erase(t);
        }
    }
}

void SweepLine::UnactiveHorzs()
{
    // The InStatus check skips horizontals that have already left the status.
    for (SweepEdge* e : m_horzs)
        if (e->InStatus())
            m_status.erase(e);
    m_horzs.clear();
}

}  // namespace v2
