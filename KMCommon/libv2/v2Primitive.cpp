/*
 * Keeps the appended primitives in a doubly linked list that it owns and deletes in order. Execute
 * walks the list forward from m_first and Unexecute walks it backward from m_last. Each then sets
 * the memo's own flag through the base class.
 */
#include "KMCommon/libv2/v2Primitive.h"

namespace v2 {

PvMemo::PvMemo(bool executed)
{
    // Only sets the flag, because there are no children yet to run.
    if (executed)
        Primitive::Execute();
}

PvMemo::~PvMemo()
{
    for (Primitive* p = m_first; p;) {
        // The next link is read before p is deleted.
        Primitive* n = p->m_next;
        delete p;
        p = n;
    }
}

void PvMemo::Append(Primitive* p)
{
    p->m_next = nullptr;
    if (!m_last) {
        p->m_prev = nullptr;
        m_first = m_last = p;
        return;
    }
    m_last->m_next = p;
    p->m_prev = m_last;
    m_last = p;
}

void PvMemo::Execute()
{
    for (Primitive* p = m_first; p; p = p->m_next)
        p->Execute();
    Primitive::Execute();
}

void PvMemo::Unexecute()
{
    for (Primitive* p = m_last; p; p = p->m_prev)
        p->Unexecute();
    Primitive::Unexecute();
}

}  // namespace v2
