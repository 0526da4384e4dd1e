/*
 * Runs every print path over one bytecode block and returns the total count of characters printed.
 * The block is parsed once, and each class in all three modes and each script are dumped in both
 * plain and HTML views. Two fresh segments then give the P-code listing and its raw form, and
 * their statement texts are summed.
 */
#include "SWFBase/ASDecompile/AS3DecompileAll.h"

#include <sstream>

#include "SWFBase/ASDecompile/AS3abcCodeSegment.h"
#include "SWFBase/ASDecompile/HTMLTag.h"
#include "SWFBase/ASDecompile/SWFStatement.h"

size_t AS3DecompileAll(const uint8_t* data, size_t size, unsigned char tagCode) {
    size_t produced = 0;
    AS3abcCodeSegment seg(data, size, tagCode, nullptr);
    seg.ParseStructure(false);
    for (const bool html : {false, true}) {
        CHTMLScope scope(html);
        for (uint8_t mode : {AS3SourceMode, AS3PCodeMode, AS3RawMode}) {
            for (AS3Class& c : seg.GetClasses()) {
                std::ostringstream out;
                c.Dump(out, 1, mode, true, 0, 4);
                produced += out.str().size();
            }
        }
        for (size_t i = 0; i < seg.GetScripts().size(); ++i) {
            std::ostringstream out;
            seg.GetScripts()[i].Dump(out, 0, static_cast<unsigned long>(i));
            produced += out.str().size();
        }
    }
    for (const bool raw : {false, true}) {
        AS3abcCodeSegment listing(data, size, tagCode, nullptr);
        listing.DumpPCode(raw);
        for (const auto& st : listing.GetStatements()) produced += st->m_text.size();
    }
    return produced;
}
