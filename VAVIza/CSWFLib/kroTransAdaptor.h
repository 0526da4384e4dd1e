// Conversions between the model's value types and the SWF reader's and
// writer's fixed-point records, and references to library objects inside
// the object stream.
#pragma once

#include "SWFBase/SWFSDK/SWFTypes.h"
#include "VAVIza/CSWFLib/kroValues.h"

class kroObj;
class kroFont;
class oBinStream;
class iBinStream;

class kroTransAdaptor {
public:
    static void FMX2GMX(const MATRIX& m, kroMatrix& g);
    static void GMX2FMX(const kroMatrix& g, MATRIX& m);
    static void FCX2GCX(const CXFORM& f, kroCxform& g);
    static void GCX2FCX(const kroCxform& g, CXFORM& f);
    // An object reference: its SWF character id as u16 (0 for null).
    static void WriteGObj(oBinStream& s, const kroObj* obj);
    // The current library's object of the id read; null for 0 or an unknown id.
    static kroObj* ReadGObj(iBinStream& s);
    // A font reference: face name, bold, italic and wide-codes flag (a null
    // font is written as the default font).
    static void WriteGFont(oBinStream& s, const kroFont* font);
    // The current library's font of the name and style read (added when
    // missing); null when the stream fails or there is no library.
    static kroFont* ReadGFont(iBinStream& s);
};
