#include "SWFBase/SWFSDK/FWriterSupport.h"

#include <cstdint>

#include "KMCommon/common/Subject.h"

namespace vex::swfsdk {

void ReportCreateMovieProgress(int percent) {
    CSubject* subject = CSubjectManager::Instance()->GetSubject("CreateMovie");
    if (subject == nullptr)
        return;
    // The progress value travels in the data word itself.
    subject->Notify(reinterpret_cast<void*>(static_cast<intptr_t>(percent)));
}

}  // namespace vex::swfsdk
