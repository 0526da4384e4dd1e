// One connected region of a shape's planar map: its fill id, the loop
// around it, the loops of its holes and the loose edges inside it. Lists
// the shape's edges without owning them; any change of the shape makes a
// face stale.
#pragma once

#include <list>

#include "KMCommon/libv2/v2Loop.h"

namespace v2 {

class Face {
public:
    explicit Face(Shape* shape = nullptr) : m_shape(shape) {}
    Face(const Face&) = delete;
    Face& operator=(const Face&) = delete;

    void Clear();
    // Rewrites the region's id on the outer loop and the holes; the face's
    // own id stays.
    void ChangeId(int newId);
    // The outline as paths of s: one per loop with line-style id 0 filled
    // with id 1 on the right-hand side, one per loose edge.
    void ToShape(Shape& s) const;
    // The same, keeping the source edges' line styles.
    void ToShape2(Shape& s) const;
    Rect GetBoundsRect() const;

    int m_id = 0;
    Loop m_outer;
    std::list<Loop> m_holes;
    std::list<Edge*> m_looseEdges;
    Shape* m_shape = nullptr;

private:
    void AddLooseEdges(Shape& s) const;
};

}  // namespace v2
