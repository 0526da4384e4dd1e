// A DoABC tag body through the ActionScript 3 block reader, then every class
// printed as source, P-code and raw listing, plain and coloured as HTML, and
// the whole-block listings.
#include <sstream>
#include <vector>

#include "SWFBase/ASDecompile/AS3abcCodeSegment.h"
#include "SWFBase/ASDecompile/HTMLTag.h"
#include "SWFBase/Fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using vex::fuzz::kAbcHeaderSize;
    if (size < kAbcHeaderSize) return 0;
    const unsigned char tagCode = (data[0] & 1) ? 82 : 72;
    std::vector<unsigned char> body(data + kAbcHeaderSize, data + size);

    for (bool html : {false, true}) {
        CHTMLScope scope(html);
        AS3abcCodeSegment seg(body.empty() ? nullptr : body.data(), body.size(), tagCode, nullptr);
        seg.ParseStructure(false);
        for (uint8_t mode : {AS3SourceMode, AS3PCodeMode, AS3RawMode}) {
            for (AS3Class& cls : seg.GetClasses()) {
                std::ostringstream out;
                cls.Dump(out, 1, mode, html, html ? 1 : 0, 4);
            }
        }
        for (size_t i = 0; i < seg.GetScripts().size(); ++i) {
            std::ostringstream out;
            seg.GetScripts()[i].Dump(out, 0, static_cast<unsigned long>(i));
        }
    }

    // The whole-block texts start from a fresh read of their own.
    for (int listing = 0; listing < 3; ++listing) {
        AS3abcCodeSegment seg(body.empty() ? nullptr : body.data(), body.size(), tagCode, nullptr);
        if (listing == 0)
            seg.DumpASCode();
        else
            seg.DumpPCode(listing == 2);
        size_t total = 0;
        for (const auto& st : seg.GetStatements()) total += st ? 1 : 0;
        (void)total;
    }
    return 0;
}
