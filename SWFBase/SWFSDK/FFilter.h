// Base of the filter writers held by PlaceObject3 and button records. The
// holder writes the filter ID byte, then the filter's own record.
#pragma once

#include <cstdint>

class FSWFStream;

class FFilter {
public:
    explicit FFilter(unsigned char filterId) : m_filterId(filterId) {}
    virtual ~FFilter();
    // Writes the record without its ID byte.
    virtual void WriteToSWFStream(FSWFStream* out) = 0;
    unsigned char FilterId() const { return m_filterId; }

protected:
    unsigned char m_filterId;  // FILTERLIST ID, 0..7
};
