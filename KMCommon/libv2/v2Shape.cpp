/*
 * Keeps a shape's paths in an owned chain, plus one sweep tree that is rebuilt only on demand.
 * InsertPath, RemovePath and Clear set m_update, and GetSweepTree calls Update, which rebuilds the
 * tree only when that flag or force is set. Edge surgery goes through SplitOff, which moves the
 * tail of a path, from a given edge on, into a fresh appended path carrying the source's ids.
 * GetPathFromEdge and RemoveEdge are built on it. Edits go through Do, which runs a primitive and
 * then either gives it to the memo or deletes it.
 */
#include "KMCommon/libv2/v2Shape.h"

#include "KMCommon/libv2/v2Chain.h"
#include "KMCommon/libv2/v2Path.h"
#include "KMCommon/libv2/v2Primitive.h"
#include "KMCommon/libv2/v2SweepTree.h"

namespace v2 {

// Unlike the trees CreateSweepTree hands out, this one is built with a null shape; Update fills it
// from the paths when first asked.
Shape::Shape() : m_tree(std::make_unique<SweepTree>(nullptr)) {}

Shape::~Shape()
{
    // The tree's pieces name the edges; it goes first.
    m_tree.reset();
    ClearPath();
}

void Shape::Update(bool force)
{
    // Nothing changed since the last rebuild and force is off, so the tree and the edge pointers
    // it holds stay as they were.
    if (!m_update && !force)
        return;
    m_tree->CreateSweepTreeFromShape(this);
    m_update = false;
}

SweepTree* Shape::GetSweepTree()
{
    // Every query that goes through the tree passes here, so edits made since the last call are
    // picked up before the pointer is returned.
    Update(false);
    return m_tree.get();
}

SweepTree* Shape::CreateSweepTree() { return new SweepTree(this); }

void Shape::InsertPath(Path* path, Path* before)
{
    // A null before appends at the end; NewPathLike and SplitOff rely on this.
    detail::Chain<Path>::InsertBefore(m_first, m_last, path, before);
    path->m_shape = this;
    m_update = true;
}

Path* Shape::RemovePath(Path* path)
{
    // The successor is returned so that a caller walking the chain can go on from it after
    // deleting path.
    Path* next = detail::Chain<Path>::Unlink(m_first, m_last, path);
    // A path the shape no longer owns must not mark it.
    path->m_shape = nullptr;
    m_update = true;
    return next;
}

// Unlike Clear, this leaves m_update alone; the destructor calls it where no rebuild follows.
void Shape::ClearPath() { detail::Chain<Path>::DeleteAll(m_first, m_last); }

void Shape::Clear()
{
    ClearPath();
    m_update = true;
}

int Shape::GetPathCount() const
{
    // Walks the whole chain on every call; an empty shape gives 0.
    int n = 0;
    for (Path* p = m_first; p; p = p->m_next)
        ++n;
    return n;
}

int Shape::GetEdgeCount() const
{
    // Zero-length edges count like any other.
    int n = 0;
    for (Path* p = m_first; p; p = p->m_next)
        for (Edge* e = p->GetFirstEdge(); e; e = e->Next())
            ++n;
    return n;
}

void Shape::SetSId(int sid)
{
    // Boolean uses 0 here to mark this shape's paths before it copies the other shape's paths in
    // with 1.
    for (Path* p = m_first; p; p = p->m_next)
        p->SetSId(sid);
}

void Shape::ClearRemoveFlags()
{
    for (Path* p = m_first; p; p = p->m_next)
        for (Edge* e = p->GetFirstEdge(); e; e = e->Next())
            e->SetRemovedFlag(false);
}

Path* Shape::NewPathLike(const Path& like)
{
    // Only the id and sid are copied; the new path starts with no edges.
    Path* path = new Path(like.GetId(), like.GetSId());
    InsertPath(path, nullptr);
    return path;
}

Path* Shape::SplitOff(Edge* from)
{
    Path* source = from->GetPath();
    Path* tail = NewPathLike(*source);
    // Cutting the link before from makes the loop below reach only from and the edges after it.
    source->Unconnect(from);
    for (Edge* e = from; e;) {
        // next is read before e is relinked into tail.
        Edge* next = e->Next();
        tail->InsertEdge(e, nullptr);
        e = next;
    }
    return tail;
}

Path* Shape::GetPathFromEdge(Edge* first, Edge* last)
{
    Path* path = first->GetPath();
    // In a loop the edge after last wraps to the first edge. If that is first itself, the range
    // covers the whole loop and the path is returned as it is.
    if (path->IsLoop()) {
        Edge* next = last->Next() ? last->Next() : path->GetFirstEdge();
        if (next == first)
            return path;
        // Turn the loop so that it starts after last; first..last then ends
        // it and splits off whole.
        if (next != path->GetFirstEdge()) {
            Path* head = SplitOff(next);
            head->Connect(path);
            RemovePath(head);
            path->Connect(head);
            delete head;
        }
        // After the turn, first..last runs to the end of the path, so one split takes it off
        // whole.
        return SplitOff(first);
    }
    // Open path starting at first: only the tail after last goes. Example: edges e1..e4, first e1,
    // last e2; SplitOff(e3) moves e3 and e4 to a new path and path keeps e1, e2.
    if (first == path->GetFirstEdge()) {
        if (last->Next())
            SplitOff(last->Next());
        return path;
    }
    // Otherwise first onward moves out, then the part after last moves out again, so the run sits
    // in the middle path and the source keeps the head.
    Path* run = SplitOff(first);
    if (last->Next())
        SplitOff(last->Next());
    return run;
}

Edge* Shape::RemoveEdge(Edge* e)
{
    Path* path = e->GetPath();
    // At an end, removal leaves one contiguous path, so the path's own RemoveEdge is enough.
    if (e == path->GetFirstEdge() || e == path->GetLastEdge())
        return path->RemoveEdge(e);
    // In the middle, the tail starting at e moves to a new path first, so removing e (now that
    // path's first edge) leaves two paths instead of a gap.
    SplitOff(e)->RemoveEdge(e);
    return nullptr;
}

void Shape::RemoveFlagEdges()
{
    for (Path* p = m_first; p; p = p->m_next) {
        for (Edge* e = p->GetFirstEdge(); e;) {
            if (!e->GetRemovedFlag()) {
                e = e->Next();
                continue;
            }
            // A null result means the rest of this path was moved to a new path appended to the
            // shape; the outer walk reaches those edges later.
            Edge* next = RemoveEdge(e);
            delete e;
            e = next;
        }
    }
}

void Shape::Do(Primitive* p)
{
    // The primitive runs before it is recorded, so the memo only ever holds edits that have run.
    p->Execute();
    if (m_memo)
        m_memo->Append(p);
    else
        delete p;
}

void Shape::Execute(PvMemo* memo) { memo->Execute(); }

void Shape::Restore(PvMemo* memo) { memo->Unexecute(); }

}  // namespace v2
