// Structuring passes: loops, switch, if/else, statement rewriting, block ends.
#include <algorithm>

#include "SWFBase/ASDecompile/HTMLTag.h"
#include "SWFBase/ASDecompile/SWFActionDecompiler.h"

void CSWFActionDecompiler::ProcDo() {}
void CSWFActionDecompiler::ProcWhile() {}
void CSWFActionDecompiler::ProcForIn() {}
void CSWFActionDecompiler::ProcFor() {}
void CSWFActionDecompiler::ProcSwitch() {}
void CSWFActionDecompiler::ProcJump() {}
void CSWFActionDecompiler::ProcBranch() {}
void CSWFActionDecompiler::ProcElse() {}
void CSWFActionDecompiler::ProcExpression() {}
void CSWFActionDecompiler::ProcGotoAndPlay() {}
void CSWFActionDecompiler::ProcTellTarget() {}
void CSWFActionDecompiler::ProcAS20() {}
void CSWFActionDecompiler::ArrangeBlockEnd() {}
void CSWFActionDecompiler::ChangeStatement(StatementIt, uint16_t) {}
