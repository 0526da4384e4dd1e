/*
 * Tests Shape's path list: cutting a run of edges into its own path, removing single and flagged
 * edges, inserting and removing paths along with the update flag, and recording primitives in a
 * memo. Paths are built from unit edges along the x axis, each labelled by its start x, so a
 * shape's state compares as a list of label lists. AllLabels also checks each path's shape pointer
 * and ids and the prev/next links of its edges. Every shape is local to its test or case, so no
 * state passes between them.
 */
#include "KMCommon/libv2/v2Shape.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KMCommon/libv2/v2Path.h"
#include "KMCommon/libv2/v2Primitive.h"

namespace {

using v2::Edge;
using v2::Path;
using v2::Shape;
using P = v2::PointT<int>;
using Labels = std::vector<int>;

// A path of n straight edges labelled by their start x: (i, 0) -> (i + 1, 0),
// the last one back to (0, 0) when closed.
Path* AddPath(Shape& shape, int n, bool closed, int id = 4, int sid = 2)
{
    // Every path gets id 4 and shape id 2 by default, which AllLabels expects of every path in the
    // shape.
    auto* path = new Path(id, sid);
    for (int i = 0; i < n; ++i)
        path->InsertEdge(new Edge(P(i, 0), P(closed && i == n - 1 ? 0 : i + 1, 0), 1, 0), nullptr);
    shape.InsertPath(path, nullptr);
    return path;
}

Labels LabelsOf(const Path* path)
{
    Labels out;
    for (Edge* e = path->GetFirstEdge(); e; e = e->Next()) {
        EXPECT_EQ(e->GetPath(), path);
        // The last edge has no next, so its link is checked against the path's last edge instead.
        EXPECT_EQ(e->Next() ? e->Next()->Prev() : path->GetLastEdge(), e);
        out.push_back(e->GetPoint(0).x);
    }
    return out;
}

std::vector<Labels> AllLabels(const Shape& shape)
{
    std::vector<Labels> out;
    for (Path* p = shape.GetFirstPath(); p; p = p->Next()) {
        EXPECT_EQ(p->GetShape(), &shape);
        EXPECT_EQ(p->GetId(), 4);
        EXPECT_EQ(p->GetSId(), 2);
        out.push_back(LabelsOf(p));
    }
    return out;
}

// Null when no edge of path starts at x = label.
Edge* EdgeAt(Path* path, int label)
{
    for (Edge* e = path->GetFirstEdge(); e; e = e->Next())
        if (e->GetPoint(0).x == label)
            return e;
    return nullptr;
}

TEST(V2Shape, PathFromEdges)
{
    // For a closed path the run is cut out, and the remaining edges form one path that wraps round
    // the old start and is listed before the run: cutting 1..2 from 0..4 leaves {3, 4, 0}. For an
    // open path, a run in the middle splits it in three, and a run at the start keeps the original
    // path.
    struct Case {
        bool closed;
        int first, last;
        Labels result;
        std::vector<Labels> paths;  // in list order
        bool same;                  // the result is the original path
    } cases[] = {
        {true, 0, 4, {0, 1, 2, 3, 4}, {{0, 1, 2, 3, 4}}, true},
        {true, 1, 2, {1, 2}, {{3, 4, 0}, {1, 2}}, false},
        {true, 3, 4, {3, 4}, {{0, 1, 2}, {3, 4}}, false},
        {true, 0, 1, {0, 1}, {{2, 3, 4}, {0, 1}}, false},
        {false, 0, 4, {0, 1, 2, 3, 4}, {{0, 1, 2, 3, 4}}, true},
        {false, 0, 1, {0, 1}, {{0, 1}, {2, 3, 4}}, true},
        {false, 3, 4, {3, 4}, {{0, 1, 2}, {3, 4}}, false},
        {false, 1, 2, {1, 2}, {{0}, {1, 2}, {3, 4}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.closed) + " " + std::to_string(c.first) + ".." + std::to_string(c.last));
        Shape shape;
        Path* path = AddPath(shape, 5, c.closed);
        Path* run = shape.GetPathFromEdge(EdgeAt(path, c.first), EdgeAt(path, c.last));
        EXPECT_EQ(LabelsOf(run), c.result);
        // A run covering the whole path, or the start of an open one, returns the original path
        // object.
        EXPECT_EQ(run == path, c.same);
        EXPECT_EQ(AllLabels(shape), c.paths);
        // Cutting moves edges between paths and never creates or drops one.
        EXPECT_EQ(shape.GetEdgeCount(), 5);
    }
}

TEST(V2Shape, RemoveEdges)
{
    Shape shape;
    Path* path = AddPath(shape, 3, false);
    Edge* middle = EdgeAt(path, 1);
    // Removing a middle edge splits the path in two and returns null; the removed edge is the
    // caller's to delete.
    EXPECT_EQ(shape.RemoveEdge(middle), nullptr);
    EXPECT_EQ(AllLabels(shape), (std::vector<Labels>{{0}, {2}}));
    delete middle;
    Edge* first = path->GetFirstEdge();
    EXPECT_EQ(shape.RemoveEdge(first), nullptr);  // the only edge: nothing follows
    delete first;
    // The emptied path stays in the list as {}.
    EXPECT_EQ(AllLabels(shape), (std::vector<Labels>{{}, {2}}));

    // Flagged edges after a split are still reached through the new path.
    Shape flagged;
    Path* five = AddPath(flagged, 5, false);
    for (int label : {0, 2, 4})
        EdgeAt(five, label)->SetRemovedFlag(true);
    // Removing flagged labels 0, 2 and 4 from five edges leaves the separate runs {1} and {3}.
    flagged.RemoveFlagEdges();
    EXPECT_EQ(AllLabels(flagged), (std::vector<Labels>{{1}, {3}}));
    EdgeAt(five, 1)->SetRemovedFlag(true);
    flagged.ClearRemoveFlags();
    EXPECT_FALSE(EdgeAt(five, 1)->GetRemovedFlag());
}

TEST(V2Shape, PathList)
{
    Shape shape;
    EXPECT_EQ(shape.GetFirstPath(), nullptr);
    EXPECT_FALSE(shape.GetUpdate());
    Path* b = AddPath(shape, 2, false);
    EXPECT_TRUE(shape.GetUpdate());
    auto* a = new Path(4, 2);
    // The second argument is the path to insert before, so a goes ahead of b.
    shape.InsertPath(a, b);
    EXPECT_EQ(shape.GetFirstPath(), a);
    EXPECT_EQ(a->Next(), b);
    EXPECT_EQ(shape.GetPathCount(), 2);
    // The empty path a adds no edges.
    EXPECT_EQ(shape.GetEdgeCount(), 2);
    shape.SetSId(7);
    EXPECT_EQ(a->GetSId(), 7);
    EXPECT_EQ(b->GetSId(), 7);

    shape.SetUpdate(false);
    // RemovePath returns the path that followed and sets the update flag again.
    EXPECT_EQ(shape.RemovePath(a), b);
    EXPECT_TRUE(shape.GetUpdate());
    EXPECT_EQ(shape.GetFirstPath(), b);
    EXPECT_EQ(b->Prev(), nullptr);
    delete a;
    EXPECT_EQ(shape.RemovePath(b), nullptr);
    EXPECT_EQ(shape.GetLastPath(), nullptr);
    // b goes back into the shape before the clearing calls below.
    shape.InsertPath(b, nullptr);

    shape.SetUpdate(false);
    shape.ClearPath();
    // ClearPath empties the list without setting the update flag, while Clear, below, sets it.
    EXPECT_FALSE(shape.GetUpdate());
    EXPECT_EQ(shape.GetPathCount(), 0);
    AddPath(shape, 1, true);
    shape.SetUpdate(false);
    shape.Clear();
    EXPECT_TRUE(shape.GetUpdate());
    EXPECT_EQ(shape.GetFirstPath(), nullptr);
}

// Logs + on Execute, - on Unexecute and ~ on destruction, each forwarding to Primitive, so the log
// string records the order of calls.
class Counted : public v2::Primitive {
public:
    explicit Counted(std::string& log) : m_log(log) {}
    ~Counted() override { m_log += "~"; }
    void Execute() override
    {
        m_log += "+";
        Primitive::Execute();
    }
    void Unexecute() override
    {
        m_log += "-";
        Primitive::Unexecute();
    }

private:
    std::string& m_log;
};

TEST(V2Shape, DoRecordsInTheMemo)
{
    std::string log;
    Shape shape;
    shape.Do(new Counted(log));  // no memo: executed and deleted at once
    EXPECT_EQ(log, "+~");
    log.clear();
    {
        v2::PvMemo memo(false);
        shape.SetMemo(&memo);
        // With a memo, each Do executes at once and keeps the primitive. Restore undoes both and
        // Execute runs both again, giving ++--++.
        shape.Do(new Counted(log));
        shape.Do(new Counted(log));
        shape.Restore(&memo);
        shape.Execute(&memo);
        EXPECT_EQ(log, "++--++");
        log.clear();
        // Cleared so the shape keeps no pointer to the memo destroyed at the end of the block.
        shape.SetMemo(nullptr);
    }
    // The two kept primitives are destroyed only with the memo.
    EXPECT_EQ(log, "~~");
}

}  // namespace
