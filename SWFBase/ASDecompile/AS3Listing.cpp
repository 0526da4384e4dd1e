// Listings of method bodies and whole blocks.
#include <ostream>

#include "SWFBase/ASDecompile/AS3Decompiler.h"
#include "SWFBase/ASDecompile/AS3abcCodeSegment.h"
#include "SWFBase/ASDecompile/SWFStatement.h"

bool CAS3Decompiler::DumpPCode(bool raw) { return true; }

void AS3abcCodeSegment::GenPCode(std::ostream& out, CAS3Decompiler* d) {
    uint32_t n = 0;
    for (CSWFStatement* line : d->m_pcodeLines) {
        ++n;
        auto it = d->m_pcodeTargets.find(line->m_offset);
        if (it != d->m_pcodeTargets.end()) {
            out << "#" << n;
            it->second = n;
        }
        out << "\t\t\t" << line->m_text;
        if (line->m_target != 0) {
            auto t = d->m_pcodeTargets.find(line->m_target);
            out << "[#" << (t != d->m_pcodeTargets.end() ? t->second : 0) << "]";
        }
        out << "\r\n";
    }
}

void AS3abcCodeSegment::GenRawData(std::ostream& out, CAS3Decompiler* d) {
    for (CSWFStatement* line : d->m_pcodeLines) out << line->m_text << "\r\n";
}
