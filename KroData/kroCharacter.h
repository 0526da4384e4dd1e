// A placement of a component (which one, under which matrix and colour
// transform, with an origin for transformations) and the list containers
// keep them in: a doubly linked list with sentinels whose iterators survive
// insertions, removals and exchanges of other items, so z-order changes swap
// items in place.
#pragma once

#include <cstdint>

#include "KroData/kroComponent.h"
#include "KroData/kroValues.h"

namespace kroData {

// Where a placement's origin lies on its bounds (the component's bounds
// mapped through the matrix, normalised); 9 is a free point.
enum OriginPosFlag : int32_t {
    kOriginCenter = 0,
    kOriginTopLeft = 1,
    kOriginTop = 2,
    kOriginTopRight = 3,
    kOriginLeft = 4,
    kOriginRight = 5,
    kOriginBottomLeft = 6,
    kOriginBottom = 7,
    kOriginBottomRight = 8,
    kOriginFree = 9,
};

class kroCharacter : public kroObj {
public:
    kroCharacter() = default;
    kroCharacter(kroMatrix m, kroCxform cx, kroComponent* c);
    kroCharacter(const kroCharacter&) = default;
    // Every field, flags and origin included.
    kroCharacter& operator=(const kroCharacter&) = default;
    // Same matrix, colour transform and component; flags and origin ignored.
    bool operator==(const kroCharacter& o) const;

    // u8 has-component, the component's identity when 1, the matrix and
    // colour-transform bodies, i32 x and y of the origin. Flags and origin
    // mode are not stored.
    void WriteToBinStream(oBinStream& out) override;
    // Resolves the component in the stream's read map (none when unknown);
    // flags come back clear and the origin mode 0.
    void ReadFromBinStream(iBinStream& in) override;
    // Component, colour transform, matrix and origin point; not the flags
    // or the origin mode.
    int Copy(kroObj* source) override;
    kroObj* Clone() override;
    uint32_t GetGObjType() override { return kroTypeCharacter; }
    // Maps p through the inverse matrix and asks the component.
    virtual bool PtOnIt(const CPoint& p);

    // The origin becomes the centre of c's own bounds, mode 0.
    void SetComponent(kroComponent* c);
    // The component's bounds mapped through the matrix; empty without one.
    CRect GetBoundsRect();
    // In container coordinates; an unknown mode is reset to 0.
    CPoint GetOriginPosition();
    void SetOriginPosition(CPoint p, OriginPosFlag mode);

    kroComponent* m_component = nullptr;  // not owned
    bool m_bSelected = false;
    bool m_bDeleted = false;
    OriginPosFlag m_originFlag = kOriginCenter;
    CPoint m_originPos;
    kroMatrix m_matrix;
    kroCxform m_cxform;

private:
    CPoint BoundsPoint(const CRect& bounds, OriginPosFlag mode) const;
};

struct kroCharacterList_Item {
    kroCharacterList_Item* prev = nullptr;
    kroCharacterList_Item* next = nullptr;
    kroCharacter ch;
};

// One item pointer; null for a default iterator. Steps past a sentinel give
// a null iterator, and a null iterator stays null.
class kroCharacterList_Item_It {
public:
    kroCharacterList_Item_It() = default;
    explicit kroCharacterList_Item_It(kroCharacterList_Item* item) : m_item(item) {}

    // The item's character; null for a null iterator.
    kroCharacter* operator*() const { return m_item ? &m_item->ch : nullptr; }
    kroCharacter* operator->() const { return m_item ? &m_item->ch : nullptr; }
    // Move, then answer the moved iterator itself.
    kroCharacterList_Item_It& operator++(int);
    kroCharacterList_Item_It& operator--(int);
    kroCharacterList_Item_It& operator++() { return (*this)++; }
    kroCharacterList_Item_It& operator--() { return (*this)--; }
    kroCharacterList_Item_It& operator+=(int n);
    kroCharacterList_Item_It& operator-=(int n);
    bool operator==(const kroCharacterList_Item_It& o) const { return m_item == o.m_item; }
    bool operator!=(const kroCharacterList_Item_It& o) const { return m_item != o.m_item; }
    bool IsNull() const { return !m_item; }

    kroCharacterList_Item* m_item = nullptr;
};

// Exchanges the places of a's and b's items; the items, and iterators on
// them, stay.
void krolist_iter_swap(kroCharacterList_Item_It a, kroCharacterList_Item_It b);

class kroCharacterList {
public:
    using iterator = kroCharacterList_Item_It;

    kroCharacterList();
    kroCharacterList(const kroCharacterList& o);
    kroCharacterList& operator=(const kroCharacterList& o);
    ~kroCharacterList();

    iterator begin() const { return iterator(_head->next); }
    iterator end() const { return iterator(_end); }
    iterator rbegin() const { return iterator(_end->prev); }
    iterator rend() const { return iterator(_head); }

    int size() const { return _size; }
    bool empty() const { return _size == 0; }
    kroCharacter* front() const { return _size ? &_head->next->ch : nullptr; }
    kroCharacter* back() const { return _size ? &_end->prev->ch : nullptr; }
    // n places after the first (n <= 0: the first); null at or past the end.
    kroCharacter* at(int n) const;
    // begin() advanced n times: end() for n = size, null beyond.
    iterator get_it(long n) const;
    // The item holding c (by address); end() when none.
    iterator get_it(const kroCharacter* c) const;
    void advance(iterator& it, int n) const;

    iterator push_front(const kroCharacter& c);
    iterator push_back(const kroCharacter& c);
    // A copy of c before pos.
    iterator insert(iterator pos, const kroCharacter& c);
    // Before the item n places after the first; at the end when n >= size.
    iterator insert(int n, const kroCharacter& c);
    // A null iterator or a sentinel is left alone.
    void erase(iterator it);
    void pop_front();
    void pop_back();
    void clear();

private:
    iterator LinkBefore(kroCharacterList_Item* at, const kroCharacter& c);

    kroCharacterList_Item* _head;
    kroCharacterList_Item* _end;
    int _size = 0;
};

}  // namespace kroData
