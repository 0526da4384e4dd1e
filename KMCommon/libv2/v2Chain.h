// The doubly linked chains of the library (edges in a path, paths in a
// shape) share their link surgery. Item types befriend Chain<Item> and keep
// their links in m_next and m_prev.
#pragma once

namespace v2::detail {

template <class T>
struct Chain {
    // Links item in front of before, or at the end when before is null.
    static void InsertBefore(T*& first, T*& last, T* item, T* before)
    {
        if (before) {
            item->m_prev = before->m_prev;
            item->m_next = before;
            if (before->m_prev)
                before->m_prev->m_next = item;
            before->m_prev = item;
            if (first == before)
                first = item;
            return;
        }
        item->m_next = nullptr;
        item->m_prev = last;
        if (last)
            last->m_next = item;
        else
            first = item;
        last = item;
    }

    // Unlinks item, which keeps its own stale links, and returns the item
    // that followed it.
    static T* Unlink(T*& first, T*& last, T* item)
    {
        T* next = item->m_next;
        if (next)
            next->m_prev = item->m_prev;
        if (item->m_prev)
            item->m_prev->m_next = next;
        if (first == item)
            first = next;
        if (last == item)
            last = item->m_prev;
        return next;
    }

    // Deletes every item of the chain and empties it.
    static void DeleteAll(T*& first, T*& last)
    {
        for (T* item = first; item;) {
            T* next = item->m_next;
            delete item;
            item = next;
        }
        first = last = nullptr;
    }
};

}  // namespace v2::detail
