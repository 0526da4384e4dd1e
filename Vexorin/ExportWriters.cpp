// The writers' process-wide instances (see ExportSingletons.h).
#include "Vexorin/ExportSingletons.h"
#include "Vexorin/ExportSlot.h"

// Each writer is made on its first Instance call and kept until ReleaseInstance, both under the
// conversion lock, through the shared slot templates.
CExportFlex* CExportFlex::Instance() { return vex::app::MakeSlot<CExportFlex>(); }
void CExportFlex::ReleaseInstance() { vex::app::ReleaseSlot<CExportFlex>(); }
CFLAExport* CFLAExport::Instance() { return vex::app::MakeSlot<CFLAExport>(); }
void CFLAExport::ReleaseInstance() { vex::app::ReleaseSlot<CFLAExport>(); }
