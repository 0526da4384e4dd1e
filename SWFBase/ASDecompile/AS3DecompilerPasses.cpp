// Structuring passes of the method-body decompiler. The flat statement list
// keeps its if/goto and jump statements until the passes below rewrite them.
#include "SWFBase/ASDecompile/AS3Decompiler.h"

void CAS3Decompiler::ProcLoop() {}
void CAS3Decompiler::ProcForIn() {}
void CAS3Decompiler::ProcSwitch() {}
void CAS3Decompiler::ProcTryCatch() {}
void CAS3Decompiler::ProcJump() {}
void CAS3Decompiler::ProcBranch() {}
void CAS3Decompiler::ProcElse() {}
