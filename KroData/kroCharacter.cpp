/*
 * Implements a placement of a component and the doubly linked list that holds placements. A
 * placement writes only its component's identity, and reading resolves that identity through the
 * stream's read map, so a component must be read before the placements that refer to it. The
 * origin is either one of nine anchors on the transformed bounds, recomputed on every query, or a
 * free point in component coordinates mapped through the matrix. The list keeps its items between
 * two sentinel items that erase and clear leave in place, so linking never needs end checks, and a
 * step past a sentinel yields a null iterator.
 */
#include "KroData/kroCharacter.h"

#include <utility>

#include "KroData/kroBinStream.h"

namespace kroData {

// --- kroCharacter ---

kroCharacter::kroCharacter(kroMatrix m, kroCxform cx, kroComponent* c) : m_matrix(m), m_cxform(cx)
{
    // With a non-null c this also sets centre mode and stores the centre of c's untransformed
    // bounds, e.g. (50, 20) for bounds 0,0,100,40; with null c it changes nothing, so the flags
    // are set explicitly below.
    SetComponent(c);
    m_bSelected = false;
    m_bDeleted = false;
    m_originFlag = kOriginCenter;
}

bool kroCharacter::operator==(const kroCharacter& o) const
{
    return m_matrix == o.m_matrix && m_cxform == o.m_cxform && m_component == o.m_component;
}

void kroCharacter::WriteToBinStream(oBinStream& out)
{
    // Reading treats any byte other than 1 as no component and then reads no identity.
    const unsigned char has = m_component ? 1 : 0;
    out << has;
    if (has) out << m_component->m_id;
    m_matrix.WriteToBinStream(out);
    m_cxform.WriteToBinStream(out);
    // This is the stored point (component coordinates in free mode, a bounds anchor otherwise),
    // not GetOriginPosition's result.
    out << static_cast<int>(m_originPos.x) << static_cast<int>(m_originPos.y);
}

void kroCharacter::ReadFromBinStream(iBinStream& in)
{
    unsigned char has = 0;
    in >> has;
    kroComponent* c = nullptr;
    if (has == 1) {
        UniId id;
        in >> id;
        // An identity missing from the read map leaves the placement without a component instead
        // of failing the read.
        c = in.FindRead(id);
    }
    kroMatrix m;
    kroCxform cx;
    m.ReadFromBinStream(in);
    cx.ReadFromBinStream(in);
    int x = 0, y = 0;
    in >> x >> y;
    // Everything is read into locals first, so a failed stream leaves this placement unchanged.
    if (in.Failed()) return;
    m_component = c;
    m_matrix = m;
    m_cxform = cx;
    m_originPos = CPoint(x, y);
    // Flags and origin mode are not streamed, so a read placement is unselected, live and in
    // centre mode even though its origin point came from the stream.
    m_bSelected = m_bDeleted = false;
    m_originFlag = kOriginCenter;
}

int kroCharacter::Copy(kroObj* source)
{
    auto* c = dynamic_cast<kroCharacter*>(source);
    // A null source or a non-placement returns 0 and changes nothing.
    if (!c || c->GetGObjType() != kroTypeCharacter) return 0;
    m_component = c->m_component;
    m_cxform = c->m_cxform;
    m_matrix = c->m_matrix;
    m_originPos = c->m_originPos;
    return 1;
}

kroObj* kroCharacter::Clone()
{
    // Copy skips flags and mode, so the clone starts unselected, live and in centre mode; the
    // caller owns it.
    auto* c = new kroCharacter();
    c->Copy(this);
    return c;
}

bool kroCharacter::PtOnIt(const CPoint& p)
{
    if (!m_component) return false;
    CPoint q = p;
    // The hit test runs in the component's own coordinates: a matrix that doubles and shifts right
    // by 100 maps (110, 10) back to (5, 5).
    m_matrix.invert().Transform(q);
    return m_component->PtOnIt(q);
}

void kroCharacter::SetComponent(kroComponent* c)
{
    m_component = c;
    if (!c) return;
    m_originFlag = kOriginCenter;
    // Stored in the component's untransformed coordinates; GetOriginPosition maps a stored point
    // through the matrix only in free mode.
    m_originPos = c->GetBoundsRect().CenterPoint();
}

CRect kroCharacter::GetBoundsRect()
{
    if (!m_component) return CRect();
    return m_matrix.Transform(m_component->GetBoundsRect());
}

CPoint kroCharacter::BoundsPoint(const CRect& b, OriginPosFlag mode) const
{
    // Middle anchors use the centre: bounds (100,50,200,90) give centre (150,70), so kOriginTop is
    // (150,50) and kOriginRight is (200,70).
    const CPoint c = b.CenterPoint();
    switch (mode) {
    case kOriginTopLeft: return CPoint(b.left, b.top);
    case kOriginTop: return CPoint(c.x, b.top);
    case kOriginTopRight: return CPoint(b.right, b.top);
    case kOriginLeft: return CPoint(b.left, c.y);
    case kOriginRight: return CPoint(b.right, c.y);
    case kOriginBottomLeft: return CPoint(b.left, b.bottom);
    case kOriginBottom: return CPoint(c.x, b.bottom);
    case kOriginBottomRight: return CPoint(b.right, b.bottom);
    // kOriginCenter and every value outside 1..8, kOriginFree included, fall to the centre.
    default: return c;
    }
}

CPoint kroCharacter::GetOriginPosition()
{
    CRect bounds = GetBoundsRect();
    // Normalising keeps left <= right and top <= bottom, so the named corners stay the visual ones
    // when the matrix flips an axis.
    bounds.NormalizeRect();
    if (m_originFlag >= kOriginCenter && m_originFlag <= kOriginBottomRight)
        return BoundsPoint(bounds, m_originFlag);
    if (m_originFlag == kOriginFree) {
        CPoint p = m_originPos;
        // Free mode maps the stored point: (10, 0) under a shift of (100, 50) gives (110, 50).
        m_matrix.Transform(p);
        return p;
    }
    // An unknown mode is repaired in place, so this getter can change the placement; the stored
    // origin becomes the transformed bounds' centre.
    m_originFlag = kOriginCenter;
    m_originPos = bounds.CenterPoint();
    return m_originPos;
}

void kroCharacter::SetOriginPosition(CPoint p, OriginPosFlag mode)
{
    // The point is stored as given, unmapped, and GetOriginPosition maps it through the matrix
    // later.
    if (mode == kOriginFree) {
        m_originFlag = mode;
        m_originPos = p;
        return;
    }
    if (mode < kOriginCenter || mode > kOriginBottomRight) mode = kOriginCenter;
    m_originFlag = mode;
    CRect bounds = GetBoundsRect();
    bounds.NormalizeRect();
    // For anchor modes p is ignored; GetOriginPosition recomputes anchors anyway, so this value
    // matters to direct readers of m_originPos and to the stream.
    m_originPos = BoundsPoint(bounds, mode);
}

// --- iterator ---

kroCharacterList_Item_It& kroCharacterList_Item_It::operator++(int)
{
    // From a sentinel or from null this yields null; the iterator itself is returned, not its
    // earlier value.
    if (m_item) m_item = m_item->next;
    return *this;
}

kroCharacterList_Item_It& kroCharacterList_Item_It::operator--(int)
{
    if (m_item) m_item = m_item->prev;
    return *this;
}

namespace {

// Steps forward (n > 0) or back (n < 0), null-safe.
kroCharacterList_Item* Step(kroCharacterList_Item* item, long long n)
{
    // Only the loop matching the sign runs; it stops at a null neighbour, so overshooting a
    // sentinel gives null.
    for (; n > 0 && item; --n) item = item->next;
    for (; n < 0 && item; ++n) item = item->prev;
    return item;
}

}  // namespace

kroCharacterList_Item_It& kroCharacterList_Item_It::operator+=(int n)
{
    m_item = Step(m_item, n);
    return *this;
}

kroCharacterList_Item_It& kroCharacterList_Item_It::operator-=(int n)
{
    // Negating in 64 bits lets the smallest int negate without overflow.
    m_item = Step(m_item, -static_cast<long long>(n));
    return *this;
}

void krolist_iter_swap(kroCharacterList_Item_It a, kroCharacterList_Item_It b)
{
    kroCharacterList_Item* x = a.m_item;
    kroCharacterList_Item* y = b.m_item;
    // Sentinels have a null neighbour and never move.
    if (!x || !y || x == y || !x->prev || !x->next || !y->prev || !y->next) return;
    // When y sits directly before x the names are exchanged, so an adjacent pair is always handled
    // as x then y, which the early return below relies on.
    if (y->next == x) std::swap(x, y);
    // Neighbours are saved first because the first splice rewrites y's links and x->prev.
    kroCharacterList_Item* xNext = x->next;
    kroCharacterList_Item* yPrev = y->prev;
    kroCharacterList_Item* yNext = y->next;
    // Y out of its place and in right before X.
    yPrev->next = yNext;
    yNext->prev = yPrev;
    y->prev = x->prev;
    y->next = x;
    x->prev->next = y;
    x->prev = y;
    // For an adjacent pair, moving y before x has already exchanged them: swapping 0 and 1 in
    // 0,1,2 gives 1,0,2.
    if (xNext == y) return;
    // X out, and in where Y was.
    x->prev->next = x->next;
    x->next->prev = x->prev;
    x->prev = yPrev;
    x->next = yNext;
    yPrev->next = x;
    yNext->prev = x;
}

// --- kroCharacterList ---

kroCharacterList::kroCharacterList() : _head(new kroCharacterList_Item), _end(new kroCharacterList_Item)
{
    // head->prev and end->next stay null; that null neighbour is how erase, insert and swap
    // recognise a sentinel.
    _head->next = _end;
    _end->prev = _head;
}

kroCharacterList::kroCharacterList(const kroCharacterList& o) : kroCharacterList()
{
    // Each character is copied by its default copy, flags and mode included; component pointers
    // are shared.
    for (auto* i = o._head->next; i != o._end; i = i->next) push_back(i->ch);
}

kroCharacterList& kroCharacterList::operator=(const kroCharacterList& o)
{
    if (this == &o) return *this;
    clear();
    for (auto* i = o._head->next; i != o._end; i = i->next) push_back(i->ch);
    return *this;
}

kroCharacterList::~kroCharacterList()
{
    clear();
    delete _head;
    delete _end;
}

kroCharacter* kroCharacterList::at(int n) const
{
    // Negative n clamps to the first item: on six items at(-3) is the first and at(6) is null.
    if (n < 0) n = 0;
    if (n >= _size) return nullptr;
    auto* i = _head->next;
    while (n-- > 0) i = i->next;
    return &i->ch;
}

kroCharacterList::iterator kroCharacterList::get_it(long n) const
{
    iterator it = begin();
    // Stepping past end() gives null and stops: on six items get_it(6) is end() and get_it(7) is
    // null.
    for (long i = 0; i < n && !it.IsNull(); ++i) it++;
    return it;
}

kroCharacterList::iterator kroCharacterList::get_it(const kroCharacter* c) const
{
    // Matches by address, so an equal character stored elsewhere is not found.
    for (auto* i = _head->next; i != _end; i = i->next)
        if (&i->ch == c) return iterator(i);
    return end();
}

void kroCharacterList::advance(iterator& it, int n) const
{
    // Forward only: n <= 0 leaves it unchanged.
    for (int i = 0; i < n && !it.IsNull(); ++i) it++;
}

kroCharacterList::iterator kroCharacterList::LinkBefore(kroCharacterList_Item* at, const kroCharacter& c)
{
    // The list owns the item and a copy of c; the returned iterator stays valid until that item is
    // erased or the list cleared.
    auto* item = new kroCharacterList_Item;
    item->ch = c;
    item->prev = at->prev;
    item->next = at;
    at->prev->next = item;
    at->prev = item;
    ++_size;
    return iterator(item);
}

kroCharacterList::iterator kroCharacterList::push_front(const kroCharacter& c) { return LinkBefore(_head->next, c); }

kroCharacterList::iterator kroCharacterList::push_back(const kroCharacter& c) { return LinkBefore(_end, c); }

kroCharacterList::iterator kroCharacterList::insert(iterator pos, const kroCharacter& c)
{
    // Nothing links before a null position or the head sentinel.
    if (!pos.m_item || !pos.m_item->prev) return iterator();
    return LinkBefore(pos.m_item, c);
}

kroCharacterList::iterator kroCharacterList::insert(int n, const kroCharacter& c)
{
    if (n < 0) n = 0;
    // A position at or past the size appends: insert(99, ...) on four items puts it last.
    if (n >= _size) return push_back(c);
    auto* at = _head->next;
    while (n-- > 0) at = at->next;
    return LinkBefore(at, c);
}

void kroCharacterList::erase(iterator it)
{
    kroCharacterList_Item* item = it.m_item;
    // Null iterators and both sentinels are ignored, so erase(end()), erase(rend()) and erase of a
    // default iterator keep _size accurate.
    if (!item || !item->prev || !item->next) return;
    item->prev->next = item->next;
    item->next->prev = item->prev;
    delete item;
    --_size;
}

void kroCharacterList::pop_front()
{
    if (_size) erase(begin());
}

void kroCharacterList::pop_back()
{
    if (_size) erase(rbegin());
}

void kroCharacterList::clear()
{
    // Deletes only the items between the sentinels, then relinks the sentinels; the destructor
    // deletes them after this.
    auto* i = _head->next;
    while (i != _end) {
        auto* next = i->next;
        delete i;
        i = next;
    }
    _head->next = _end;
    _end->prev = _head;
    _size = 0;
}

}  // namespace kroData
