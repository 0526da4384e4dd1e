/*
 * Sets up the converter's output and its access to the model library. Number streams use the
 * classic locale. InitSVGFileHead empties the document and writes the XML declaration and the svg
 * opening with the stage size, and InitSVGFileEnd closes it. add_obj and get_obj_by_id go through
 * the current keeper's library; without one they do nothing or answer null.
 */
#include "KMFormat/SWF2SVG/SWF2SVG.h"

#include <atomic>
#include <cmath>
#include <locale>

#include "VAVIza/CSWFLib/kroDataKeeper.h"
#include "VAVIza/CSWFLib/kroLibrary.h"

namespace {

std::atomic<int> s_groupCounter{0};

// The author namespace of the document head.
const char kAuthorNamespace[] = "urn:vexorin:svg:author";

}  // namespace

std::ostringstream SvgStream()
{
    std::ostringstream s;
    // The classic locale keeps the decimal point a '.' whatever the global locale is; default
    // precision gives six significant digits.
    s.imbue(std::locale::classic());
    return s;
}

double SvgNum(double v) { return std::isfinite(v) ? v : 0.0; }

CSWF2SVG::CSWF2SVG() { m_doc.imbue(std::locale::classic()); }

CSWF2SVG::~CSWF2SVG() = default;

// Post-increment: the first call answers 0.
int CSWF2SVG::GroupCounter() { return s_groupCounter++; }

void CSWF2SVG::InitSVGFileHead()
{
    m_doc.str(std::string());
    // str("") empties the text and clear() resets the stream's error flags, so a reused converter
    // starts afresh.
    m_doc.clear();
    m_doc << "<?xml version=\"1.0\" encoding=\"utf-8\"?>" << '\n'
          << "<svg version=\"1.1\" id=\"Layer_1\"" << '\n'
          << "xmlns=\"" << "http://www.w3.org/2000/svg" << "\"" << '\n'
          << "xmlns:xlink=\"" << "http://www.w3.org/1999/xlink" << "\"" << '\n'
          << "xmlns:author=\"" << kAuthorNamespace << "\"" << '\n'
          << "width=\"" << m_stageWidth << "px\" " << "height=\"" << m_stageHeight << "px\"" << '\n'
          << "xml:space=\"preserve\">" << '\n';
}

void CSWF2SVG::InitSVGFileEnd() { m_doc << "</svg>" << '\n'; }

void CSWF2SVG::add_obj(kroObj* obj)
{
    kroDataKeeper* keeper = kroDataKeeper::Current();
    kroLibrary* library = keeper ? keeper->GetLibrary() : nullptr;
    if (library && obj)
        library->AddObj(obj, true);
}

kroObj* CSWF2SVG::get_obj_by_id(int id)
{
    kroDataKeeper* keeper = kroDataKeeper::Current();
    kroLibrary* library = keeper ? keeper->GetLibrary() : nullptr;
    return library ? library->FindObjByID(id) : nullptr;
}
