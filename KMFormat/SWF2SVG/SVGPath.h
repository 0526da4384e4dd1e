// Shape edges regrouped by style and chained end to end: a fill path per fill
// index and a line path per line index, each a list of chains of points.
// Segments attach to the first chain (in creation order) whose tail or head
// they meet; after each attach one pass joins chains that meet. Ends are
// indexed by point so that attaching and joining stay cheap, and the joining
// work of one shape has a budget past which chains are no longer joined.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

class kroFillStyle;
class kroLineStyle;

// One point of a chain; the segment that ends here (unused on the head).
struct _point_ {
    int32_t x = 0;
    int32_t y = 0;
    int32_t ctrl_x = 0;
    int32_t ctrl_y = 0;
    bool curved = false;
};

// Consecutive segments from head to tail.
class _edge_ {
public:
    // Takes the segment at the tail or the head; false when it meets neither.
    bool add_edge(int x1, int y1, int x2, int y2, int cx, int cy, bool curved);
    // b's head is at this tail / b's tail is at this head: b's points join this chain.
    void push_back(const _edge_& b);
    void push_front(const _edge_& b);

    const _point_& head() const { return points.front(); }
    const _point_& tail() const { return points.back(); }
    bool empty() const { return points.empty(); }

    std::deque<_point_> points;
    bool closed = false;

private:
    void UpdateClosed();
};

// Work allowed for joining the chains of one shape (chain visits and joins).
struct ChainBudget {
    int64_t left = 1'000'000;
};

// Every chain of one style within one style group.
class _path_ {
public:
    using Point = std::pair<int32_t, int32_t>;

    _path_(int fill, int line, std::shared_ptr<ChainBudget> budget);

    void add_edge(int x1, int y1, int x2, int y2, int cx, int cy, bool curved);
    // One pass over the open chains in creation order.
    void connect();
    // Appends a chain as it stands, without attaching or joining.
    void push_chain(std::unique_ptr<_edge_> chain);

    // Chains in creation order.
    std::vector<const _edge_*> chains() const;

    int fill_id = 0;
    int line_id = 0;

private:
    void Index(uint64_t seq, const _edge_& e);
    void Unindex(uint64_t seq, const _edge_& e);
    // The first open chain after `after` whose head is at p (or whose tail is at q).
    uint64_t FirstAfter(const std::map<Point, std::set<uint64_t>>& index, const Point& p, uint64_t after) const;

    std::map<uint64_t, std::unique_ptr<_edge_>> m_edges;
    uint64_t m_nextSeq = 1;
    // Ends of every chain, and of the open ones only.
    std::map<Point, std::set<uint64_t>> m_heads, m_tails, m_openHeads, m_openTails;
    std::set<uint64_t> m_open;
    std::shared_ptr<ChainBudget> m_budget;
};

// One style group of a shape: the shape's own style tables, or those a
// style-change record brings.
class _SVG_ {
public:
    explicit _SVG_(std::shared_ptr<ChainBudget> budget) : m_budget(std::move(budget)) {}

    // Created on first use.
    _path_* get_path(int fill);
    _path_* get_line(int line);
    // Index 0 adds nothing.
    void add_edge(int fill, int x1, int y1, int x2, int y2, int cx, int cy, bool curved);
    void add_line_point(int line, int x1, int y1, int x2, int y2, int cx, int cy, bool curved);

    std::map<int, std::unique_ptr<_path_>> fill_paths;
    std::map<int, std::unique_ptr<_path_>> line_paths;
    std::vector<kroFillStyle*> fill_styles;  // borrowed from the shape
    std::vector<kroLineStyle*> line_styles;

private:
    std::shared_ptr<ChainBudget> m_budget;
};
