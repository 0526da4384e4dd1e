// Object references inside the object stream, resolved through the current library.
#include "VAVIza/CSWFLib/kroTransAdaptor.h"

#include "VAVIza/CSWFLib/kroBinStream.h"
#include "VAVIza/CSWFLib/kroDataKeeper.h"
#include "VAVIza/CSWFLib/kroLibrary.h"
#include "VAVIza/CSWFLib/kroObj.h"

void kroTransAdaptor::WriteGObj(oBinStream& s, const kroObj* obj)
{
    const unsigned short id = obj ? obj->m_id : 0;
    s << id;
}

kroObj* kroTransAdaptor::ReadGObj(iBinStream& s)
{
    unsigned short id = 0;
    s >> id;
    if (id == 0 || s.Failed()) return nullptr;
    kroLibrary* lib = kroDataKeeper::Instance()->GetLibrary();
    return lib ? lib->FindObjByID(id) : nullptr;
}
