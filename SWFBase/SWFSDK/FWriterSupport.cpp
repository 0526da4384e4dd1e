#include "SWFBase/SWFSDK/FWriterSupport.h"

#include <cstdint>

#include "KMCommon/MacCommon/FileUtil.h"
#include "SWFBase/SWFParse/Subject.h"

namespace vex::swfsdk {

bool WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    return WriteFileAtomic(path, bytes.data(), bytes.size());
}

void ReportCreateMovieProgress(int percent) {
    CSubject* subject = CSubjectManager::Instance()->GetSubject("CreateMovie");
    if (subject == nullptr)
        return;
    // The progress value travels in the data word itself.
    subject->Notify(reinterpret_cast<void*>(static_cast<intptr_t>(percent)));
}

}  // namespace vex::swfsdk
