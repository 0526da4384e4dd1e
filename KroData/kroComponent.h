// A component is a thing that exists once in a document and may be placed
// many times (a shape, a text, an image, a group, a clip, a library). Every
// component carries the identity by which the object stream refers to it.
#pragma once

#include <cstdint>
#include <list>
#include <string>

#include "KroData/kroObj.h"
#include "KroData/kroRect.h"

namespace kroData {

class kroComponent;

// Components in insertion order; owns nothing but its nodes. Filled so that
// a component comes after the components it uses, each listed once.
class kroComponentList : public std::list<kroComponent*> {
public:
    kroComponentList() = default;
    virtual ~kroComponentList();
    bool Contains(const kroComponent* c) const;
    // Appends c unless it is listed already.
    void AddOnce(kroComponent* c);
};

class kroComponent : public kroObj {
public:
    // Takes the next identity {n, n} of the process-wide counter.
    kroComponent();
    ~kroComponent() override;
    // A copy would share the identity.
    kroComponent(const kroComponent&) = delete;
    kroComponent& operator=(const kroComponent&) = delete;

    // The record header: u16 type code, identity, name; enters the component
    // in the stream's written map. Subclasses write the components they
    // refer to first, then call this, then write their body.
    void WriteToBinStream(oBinStream& out) override;
    // Identity and name (the type code is already read); enters the
    // component in the stream's read map.
    void ReadFromBinStream(iBinStream& in) override;

    // Adds the components this one uses.
    virtual void GetUsedComponents(kroComponentList& list);
    // Bounds in the component's own coordinates (twips).
    virtual CRect GetBoundsRect();
    virtual bool PtOnIt(const CPoint& p);
    // Whether c is this component or one it uses, at any depth.
    virtual bool HasComponent(kroComponent* c);

    // The next identity the counter will give (for tests and importers).
    static uint32_t PeekIdentityCounter();

    uint16_t m_tagID = 0;
    UniId m_id;
    std::string m_name;
    kroObj* m_parent = nullptr;  // not owned
};

}  // namespace kroData
