// A whole movie file through the reader: loading (plain, zlib, projector
// offsets), the header and the tag loop, then the dependency walk of every
// top-level node.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <list>
#include <string>

#include "SWFBase/Fuzz/FuzzInput.h"
#include "SWFBase/SWFParse/SWFHeaderCheck.h"
#include "SWFBase/SWFParse/SWFParse.h"
#include "SWFBase/SWFParse/SWFTag.h"

namespace {

// The reader opens files by path: hand it an in-memory file instead of disk.
class MemoryFile {
public:
    MemoryFile(const uint8_t* data, size_t size)
    {
        m_fd = memfd_create("swfparse_fuzz", MFD_CLOEXEC);
        if (m_fd < 0) return;
        size_t done = 0;
        while (done < size) {
            ssize_t n = write(m_fd, data + done, size - done);
            if (n <= 0) {
                close(m_fd);
                m_fd = -1;
                return;
            }
            done += static_cast<size_t>(n);
        }
        m_path = "/proc/self/fd/" + std::to_string(m_fd);
    }
    ~MemoryFile()
    {
        if (m_fd >= 0) close(m_fd);
    }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;
    bool ok() const { return m_fd >= 0; }
    const char* path() const { return m_path.c_str(); }

private:
    int m_fd = -1;
    std::string m_path;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MemoryFile file(data, size);
    if (!file.ok()) return 0;
    // A file that looks like an executable goes the projector way.
    const bool exe = size >= 2 && data[0] == 'M' && data[1] == 'Z';
    {
        CSWFParse header;
        header.m_strFileName = exe ? "input.exe" : "input.swf";
        header.ParseFileStructure(file.path(), true);
    }
    {
        CSWFHeaderCheck check;
        int width = 0, height = 0;
        check.GetSWFFrameSize(file.path(), width, height);
    }
    // The application's way: the buffer stays for the handlers and exports.
    CSWFParse parser;
    parser.m_strFileName = exe ? "input.exe" : "input.swf";
    const bool ok = parser.ParseFileStructure(file.path(), false);
    // A failed load always says why.
    if (!ok && parser.GetLastError().empty()) __builtin_trap();
    if (parser.m_pRootTag) {
        for (CSWFTag* tag : parser.m_pRootTag->m_childList) {
            std::list<CSWFTag*> used;
            tag->GetUsedTagList(used);
            (void)tag->GetName(true, true);
        }
    }
    (void)parser.GetMaxUsedID();
    (void)parser.GetMinAvailableID();
    return 0;
}
