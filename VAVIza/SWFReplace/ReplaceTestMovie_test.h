// A movie read by the movie reader for the replacement tests, with lookups of
// its top-level records.
#pragma once

#include <string>
#include <vector>

#include "SWFBase/SWFParse/SWFParse.h"
#include "SWFBase/SWFParse/SWFTag.h"
#include "VAVIza/SWFReplace/SWFRecordSpan.h"

namespace vex::test {

struct ReplaceTestMovie {
    CSWFParse parse;
    bool ok = false;

    explicit ReplaceTestMovie(const std::string& path)
    {
        ok = parse.ParseFileStructure(path.c_str(), false);
        parse.m_strPath = path;
    }
    std::vector<CSWFTag*> All(bool (*wanted)(unsigned short)) const
    {
        std::vector<CSWFTag*> out;
        for (CSWFTag* t : parse.m_pRootTag->m_childList)
            if (wanted(t->m_tagPair.type))
                out.push_back(t);
        return out;
    }
    CSWFTag* First(bool (*wanted)(unsigned short)) const
    {
        const std::vector<CSWFTag*> all = All(wanted);
        return all.empty() ? nullptr : all.front();
    }
    CSWFTag* ById(int id, bool (*wanted)(unsigned short)) const
    {
        for (CSWFTag* t : All(wanted))
            if (t->ID() == id)
                return t;
        return nullptr;
    }
    // The body of a record, empty when it lies outside the data.
    std::vector<uint8_t> Body(const CSWFTag* tag) const
    {
        const uint8_t* p = parse.DataAt(tag->m_tagPair.offset, tag->m_tagPair.length);
        SWFRecordSpan span;
        if (!p || !ReadRecordSpan(p, tag->m_tagPair.length, 0, span))
            return {};
        return std::vector<uint8_t>(p + span.body, p + span.end);
    }
};

}  // namespace vex::test
