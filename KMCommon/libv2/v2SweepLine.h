// The sweep status (the edges a horizontal line cuts, ordered by x) and the
// line that steps row by row over a sweep graph.
#pragma once

#include <set>
#include <vector>

#include "KMCommon/libv2/v2Sweep.h"

namespace v2 {

class SweepTree;

// a lies right of b (smaller x) on the row; for equal x, right just below
// it. A horizontal edge counts at its start x, left of a non-horizontal edge
// through the same x. Exact in 128 bits.
struct SweepEdgeRight {
    explicit SweepEdgeRight(int row) : m_row(row) {}
    bool operator()(const SweepEdge* a, const SweepEdge* b) const;
    int m_row;
};

// The mirror order, strict throughout.
struct SweepEdgeLeft {
    explicit SweepEdgeLeft(int row) : m_row(row) {}
    bool operator()(const SweepEdge* a, const SweepEdge* b) const;
    int m_row;
};

// The edges cut by the sweep line. The status is the sentinel of a circular
// list of group heads threaded through m_left/m_right, from the right end
// (smallest x, begin()) to the left end; the rest of a colinear group hangs
// below its head, ordered by shape id, then line style descending. A
// balanced tree over the heads, in list order, finds an insertion place in
// logarithmic time. The status owns none of its edges and must not outlive
// them.
class SweepStatus : public SweepEdge {
public:
    class iterator {
    public:
        iterator() = default;
        explicit iterator(SweepEdge* e) : m_e(e) {}
        SweepEdge* operator*() const { return m_e; }
        // Next member of the group, else the head left of the group.
        iterator& operator++();
        bool operator==(const iterator& o) const { return m_e == o.m_e; }
        bool operator!=(const iterator& o) const { return m_e != o.m_e; }

    private:
        SweepEdge* m_e = nullptr;
    };

    SweepStatus();
    ~SweepStatus() override;
    SweepStatus(const SweepStatus&) = delete;
    SweepStatus& operator=(const SweepStatus&) = delete;

    bool empty() const { return m_left == this; }
    iterator begin() { return iterator(m_left); }
    iterator end() { return iterator(this); }
    // The left-most head; only for a status that is not empty.
    SweepEdge* back() const { return m_right; }
    void pop_back() { erase(back()); }
    void clear();
    // Number of heads.
    int HeadCount() const { return m_heads; }

    // True when e became a head of its own, with new neighbours to test.
    bool insert(SweepEdge* e);
    // True when e was alone, so that its neighbours became adjacent.
    bool erase(SweepEdge* e);
    bool erase(iterator it) { return erase(*it); }

    iterator GetRight(SweepEdge* e) { return iterator(e->m_right ? e->m_right : this); }
    iterator GetLeft(SweepEdge* e) { return iterator(e->m_left ? e->m_left : this); }
    iterator GetLeft(iterator it) { return GetLeft(*it); }
    iterator GetNextColinear(SweepEdge* e) { return iterator(e->m_colinearNext ? e->m_colinearNext : this); }
    iterator GetNextColinear(iterator it) { return GetNextColinear(*it); }
    // Flags for removal the source edges of the members after e of other
    // source and no greater shape id.
    void RemoveColinearEdges(SweepEdge* e);

    // Reverses the heads from right's head to left's head, which lies left
    // of it; false, changing nothing, when left's head is not reached.
    static bool ReverseRange(SweepEdge* right, SweepEdge* left);
    // The first head, from the right end, for which before is false; null
    // when there is none. before must hold for a prefix of the heads.
    template <class Before>
    SweepEdge* FirstHeadNotBefore(Before before) const
    {
        SweepEdge* at = nullptr;
        for (SweepStatusNode* n = m_root; n;) {
            SweepEdge* h = NodeEdge(n);
            if (before(h)) {
                n = Child(n, true);
            } else {
                at = h;
                n = Child(n, false);
            }
        }
        return at;
    }
    // The non-horizontal heads that meet the row exactly at x, from right
    // to left.
    std::vector<SweepEdge*> HeadsThrough(int x) const;
    // Reorders contiguous heads (given right to left) by the order on the
    // row; true when that changed their order.
    bool SortRun(const std::vector<SweepEdge*>& run);

    int m_row = 0;

private:
    static SweepEdge* NodeEdge(const SweepStatusNode* n);
    // The child toward larger x (true) or smaller x.
    static SweepStatusNode* Child(const SweepStatusNode* n, bool left);
    void LinkBefore(SweepEdge* e, SweepEdge* before);
    void Unlink(SweepEdge* e);
    SweepStatusNode* NewNode(SweepEdge* e);
    void InsertNodeBefore(SweepStatusNode* n, SweepStatusNode* before);
    void EraseNode(SweepStatusNode* n);
    void RotateUp(SweepStatusNode* n);
    static void DeleteTree(SweepStatusNode* n);

    SweepStatusNode* m_root = nullptr;
    unsigned m_seed = 0x9e3779b9u;
    int m_heads = 0;
};

// Steps row by row over the nodes of a sweep tree. Each row is scanned as
// ActiveHorzs, pass 1, Unactive, Active, pass 2, UnactiveHorzs, Step.
class SweepLine {
public:
    using NodeIter = std::set<SweepNode*, SweepNodeBefore>::const_iterator;

    explicit SweepLine(SweepTree* tree = nullptr);
    SweepLine(const SweepLine&) = delete;
    SweepLine& operator=(const SweepLine&) = delete;

    void Init(SweepTree* tree);
    void Init(SweepTree* tree, NodeIter first, NodeIter last);
    bool IsDone() const { return m_current == m_end; }
    void Done() { m_current = m_end; }
    // Past every node of the current row.
    void Step();
    int GetRow() const { return m_status.m_row; }

    // Inserts the row's horizontal edges.
    void ActiveHorzs();
    // Inserts the edges leaving the row downward.
    void Active();
    // Erases the edges ending on the row.
    void Unactive();
    // Erases the row's horizontal edges.
    void UnactiveHorzs();

    SweepTree* m_tree = nullptr;
    SweepStatus m_status;
    NodeIter m_current;
    NodeIter m_end;

private:
    // Sets the row from the current node; false when done.
    bool StartRow();

    std::vector<SweepEdge*> m_horzs;
};

}  // namespace v2
