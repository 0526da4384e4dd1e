// Object references inside the object stream, resolved through the current library.
#include "VAVIza/CSWFLib/kroTransAdaptor.h"

#include "VAVIza/CSWFLib/kroBinStream.h"
#include "VAVIza/CSWFLib/kroDataKeeper.h"
#include "VAVIza/CSWFLib/kroFont.h"
#include "VAVIza/CSWFLib/kroLibrary.h"
#include "VAVIza/CSWFLib/kroObj.h"

void kroTransAdaptor::WriteGObj(oBinStream& s, const kroObj* obj)
{
    // A null object is written as id 0, which ReadGObj turns back into null.
    const unsigned short id = obj ? obj->m_id : 0;
    s << id;
}

kroObj* kroTransAdaptor::ReadGObj(iBinStream& s)
{
    unsigned short id = 0;
    s >> id;
    // The id is consumed before the check, so the stream stays aligned even when null is returned.
    if (id == 0 || s.Failed()) return nullptr;
    kroLibrary* lib = kroDataKeeper::Instance()->GetLibrary();
    return lib ? lib->FindObjByID(id) : nullptr;
}

void kroTransAdaptor::WriteGFont(oBinStream& s, const kroFont* font)
{
    // A null font is written as regular "Arial" with all flags false, so it reads back as the
    // library's regular Arial.
    const std::string name = font ? font->m_fontName : std::string("Arial");
    s << name << (font && font->m_bBold) << (font && font->m_bItalic) << (font && font->m_bWideCodes);
}

kroFont* kroTransAdaptor::ReadGFont(iBinStream& s)
{
    std::string name;
    bool bold = false, italic = false, wide = false;
    // The wide-codes flag is read to keep the stream aligned, but only name, bold and italic reach
    // GetFont.
    s >> name >> bold >> italic >> wide;
    if (s.Failed()) return nullptr;
    kroLibrary* lib = kroDataKeeper::Instance()->GetLibrary();
    return lib ? lib->GetFont(name.c_str(), bold, italic) : nullptr;
}
