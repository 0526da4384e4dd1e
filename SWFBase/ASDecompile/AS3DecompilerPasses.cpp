// Structuring passes of the method-body decompiler: loops, for-in, switch,
// try/finally, break/continue, if/else and else-if, over the flat statement list.
#include <algorithm>
#include <cstring>

#include "SWFBase/ASDecompile/AS3Decompiler.h"
#include "SWFBase/ASDecompile/AS3DecompilerLimits.h"
#include "SWFBase/ASDecompile/HTMLTag.h"
#include "SWFBase/ASDecompile/SWFStatement.h"

namespace {

CHTMLTag* Html() { return CHTMLTag::Instance(); }

// Every keyword these passes print goes through Keyword and every generated comment through
// Comment, so each kind gets its own colour tag; ProcBranch strips the tags again with
// RemoveHTMLTags when it reads an end comment back.
std::string Keyword(const char* k) { return Html()->AddColorTag(k, 0); }
std::string Comment(const char* c) { return Html()->AddColorTag(c, 1); }

// Hidden statements stay in the list, so the offsets and indexes of the others do not change; the
// passes here skip them when they look for code or targets.
void Hide(CSWFStatement* st) { st->m_type = kStHidden; }

// Only the setlocal form with a register operand counts, not setlocal0 to setlocal3. Both the
// switch temp and the for-in registers are matched through it.
bool IsRegisterStore(const CSWFStatement* st) { return st->m_code == kAS3_setlocal; }

bool IsTryClose(const CSWFStatement* st) { return st->m_type == kStTryEnd || st->m_type == kStCatchEnd; }

// Replaces the first operand of a statement by what a consuming rewrite answers.
template <typename F>
void Rewrite(CSWFStatement* st, F f) {
    // An empty operand list or a null first operand leaves the statement untouched; otherwise
    // whatever f returns becomes operand 0.
    if (!st->m_operands.empty() && st->m_operands[0] != nullptr) st->m_operands[0] = f(st->m_operands[0]);
}

}  // namespace

// The statement list stays in ascending offsets, so lookups by offset search.
size_t CAS3Decompiler::FindFrom(size_t from, uint32_t offset) const {
    // Binary search for the first index at or after from whose offset is not below offset; size()
    // means none was found. E.g. offsets 0, 4, 9 and offset 5 give index 2. Clamping from keeps a
    // stale index from going past end().
    from = std::min(from, m_statements.size());
    auto it = std::lower_bound(m_statements.begin() + static_cast<std::ptrdiff_t>(from), m_statements.end(), offset,
                               [](const CSWFStatement* st, uint32_t off) { return st->m_offset < off; });
    return static_cast<size_t>(it - m_statements.begin());
}

// Looks up a backward target. It returns n unless the statement at from is at or past offset, that
// is, unless the target lies at or before from. Index 0 is answered directly, so the search starts
// at 1. Callers test the result against size().
size_t CAS3Decompiler::FindBack(size_t from, uint32_t offset) const {
    const size_t n = m_statements.size();
    if (n == 0) return n;
    if (m_statements[0]->m_offset >= offset) return 0;
    if (from >= n || from == 0 || m_statements[from]->m_offset < offset) return n;
    return FindFrom(1, offset);
}

// Linear search that finds a statement again after insertions have shifted indexes; returns size()
// when the statement is not in the list.
size_t CAS3Decompiler::IndexOf(const CSWFStatement* st) const {
    auto it = std::find(m_statements.begin(), m_statements.end(), st);
    return static_cast<size_t>(it - m_statements.begin());
}

// ---------------------------------------------------------------- loops

void CAS3Decompiler::ProcLoop() {
    // A backward jump or conditional branch s closes a loop when its target is a label that
    // directly follows a plain jump j. j becomes the loop head, and j's target marks where the
    // condition code starts.
    for (size_t i = 0; i < m_statements.size(); ++i) {
        CSWFStatement* s = m_statements[i];
        if (!(IsAS3ConditionalBranch(s->m_code) || s->m_code == kAS3_jump) || !s->IsJumpBack()) continue;
        const size_t l = FindBack(i, s->m_target);
        // l == 0 is rejected because j is read at l - 1.
        if (l >= m_statements.size() || l == 0 || m_statements[l]->m_code != kAS3_label) continue;
        CSWFStatement* j = m_statements[l - 1];
        if (j->m_code != kAS3_jump) continue;
        // An unconditional jump back has no operand, so a computed true is made up and the loop
        // prints with a true condition.
        if (s->m_operands.empty()) {
            auto* yes = new CSWFOperand();
            yes->m_text = "true";
            yes->m_valueType = kValComputed;
            yes->m_value.i = 1;
            s->m_operands.push_back(yes);
        }
        // c is the first statement at j's target, skipping hidden statements before s. If that is
        // s itself, the test sits at the head and a while prints; otherwise the condition code
        // runs after the body and a do ... while prints.
        size_t c = FindFrom(l, j->m_target);
        while (c < m_statements.size() && m_statements[c]->m_type == kStHidden &&
               m_statements[c]->m_offset < s->m_offset)
            ++c;
        // Clearing the opcode stops later passes from treating j as a jump. m_endOffset, set to
        // s's offset, gives ProcJump the loop's extent and gives ProcForIn the offset of the
        // loop's end statement.
        j->m_code = 0;
        j->m_endOffset = s->m_offset;
        if (c == i) {
            j->m_type = kStWhile;
            // The head gets its own copy of the condition, and s keeps its original operand.
            CSWFOperand* cond = AS3CloneBounded(s->m_operands[0])->GetBeautyExp();
            j->m_operands.push_back(cond);
            j->m_text = Keyword("while") + " (" + cond->m_text + ")";
            s->m_type = kStWhileEnd;
            s->m_code = 0;
            s->m_text = Comment("// end while");
        } else {
            j->m_type = kStDo;
            j->m_text = Keyword("do");
            s->m_type = kStDoEnd;
            s->m_code = 0;
            Rewrite(s, [](CSWFOperand* op) { return op->GetBeautyExp(); });
            s->m_text = Keyword("while") + " (" + s->m_operands[0]->m_text + ")";
        }
    }
}

void CAS3Decompiler::ProcForIn() {
    // The size is read once because this pass neither inserts nor removes statements.
    const size_t n = m_statements.size();
    for (size_t w = 0; w < n; ++w) {
        CSWFStatement* ws = m_statements[w];
        if (ws->m_type != kStWhile || ws->m_operands.empty()) continue;
        CSWFOperand* c = ws->m_operands[0];
        if (c->m_operator != kOpIn || c->m_child1 == nullptr || c->m_child2 == nullptr ||
            !c->m_child1->IsLocalVar() || !c->m_child2->IsLocalVar())
            continue;
        // The first body statement, after an optional label, must be a store with at least two
        // operands. Its operand 0 becomes the loop variable.
        size_t bi = w + 1;
        if (bi < n && m_statements[bi]->m_code == kAS3_label) ++bi;
        if (bi >= n) continue;
        CSWFStatement* b = m_statements[bi];
        const bool store = b->m_code == kAS3_setproperty || b->m_code == kAS3_setlocal || b->m_code == kAS3_setslot ||
                           (b->m_code >= kAS3_setlocal0 && b->m_code <= kAS3_setlocal3);
        if (!store || b->m_operands.size() < 2) continue;
        // When the two statements before the loop are setlocal stores to the registers that the
        // condition names, they are hidden. The collection register is then replaced by the value
        // stored into it, so the head names that value instead of a register.
        if (w >= 2) {
            CSWFStatement* p2 = m_statements[w - 2];
            CSWFStatement* p1 = m_statements[w - 1];
            if (IsRegisterStore(p2) && IsRegisterStore(p1) && p2->m_operands.size() >= 2 &&
                p1->m_operands.size() >= 2 && c->m_child1->m_text == p2->m_operands[0]->m_text &&
                c->m_child2->m_text == p1->m_operands[0]->m_text) {
                Hide(p2);
                Hide(p1);
                delete c->m_child2;
                c->m_child2 = AS3CloneBounded(p1->m_operands[1]);
            }
        }
        Hide(b);
        // A stored value of expression kind selects for each; otherwise a plain for ... in prints.
        const bool each = b->m_operands[1]->m_kind == kKindExp;
        const size_t e = FindFrom(w, ws->m_endOffset);
        if (e < n) {
            m_statements[e]->m_type = kStForEnd;
            m_statements[e]->m_text = Comment(each ? "// end of for each ... in" : "// end of for ... in");
        }
        delete c->m_child1;
        c->m_child1 = AS3CloneBounded(b->m_operands[0]);
        c->m_child1->m_kind = kKindVar;
        c->UpdateDepth();
        const std::string head = c->m_child1->StringToVal() + " " + Keyword("in") + " " + c->m_child2->StringToVal();
        ws->m_text = each ? Keyword("for") + " " + Keyword("each") + " (" + head + ")" : Keyword("for") + " (" + head + ")";
        ws->m_type = kStForIn;
        ws->m_code = 0;
    }
}

// Plain jumps left inside loops and switches become break or continue, judged against the
// innermost open block. Blocks come only from m_endOffset, so this pass finds loops and switches
// only after the passes above have structured them.
void CAS3Decompiler::ProcJump() {
    // A block is tracked by a flag of its own: a block may start at offset 0.
    // Loops keep where their condition starts (where continue goes), switches
    // where they end (where break goes).
    struct Block { uint32_t start, end; bool loop, isSwitch; uint32_t target; };
    std::vector<Block> blocks;
    // Only the innermost loop counts. Switches stacked inside it are looked through, but an outer
    // loop is never reached.
    auto continuesLoop = [&blocks](uint32_t target) {
        for (auto b = blocks.rbegin(); b != blocks.rend(); ++b)
            if (b->loop) return b->target == target;
        return false;
    };
    // A jump from a loop body to the loop's last statements before its
    // condition (the step of a for loop) is a continue: those statements print
    // before it, so the step still runs.
    auto continuesThroughStep = [&](size_t i, const Block& inner) {
        CSWFStatement* x = m_statements[i];
        const Block* loop = nullptr;
        for (auto b = blocks.rbegin(); b != blocks.rend() && loop == nullptr; ++b)
            if (b->loop) loop = &*b;
        // The target must lie strictly after the jump and before the innermost loop's condition
        // start.
        if (loop == nullptr || x->m_target >= loop->target || x->m_target <= x->m_offset) return false;
        // A target at or before the switch's end, or at the offset just past its lookupswitch, is
        // a switch break and is left to the code below.
        if (inner.isSwitch && (x->m_target <= inner.end || x->m_target == inner.target)) return false;
        // The jump that ends the if part of an if-else goes past the else part.
        const uint32_t after = x->m_offset + 4;
        for (size_t k = 0; k < i; ++k)
            if (IsAS3ConditionalBranch(m_statements[k]->m_code) && m_statements[k]->m_target == after) return false;
        std::vector<const CSWFStatement*> step;
        for (size_t k = FindFrom(i, x->m_target); k < m_statements.size() && m_statements[k]->m_offset < loop->target;
             ++k) {
            const CSWFStatement* st = m_statements[k];
            if (st->m_type == kStHidden || (st->m_type == kStPlain && st->m_code == 0)) continue;
            // At most four plain statements can form the step. Any control flow, a function marker
            // or a non-plain statement means this is not a step.
            if (st->m_type != kStPlain || st->m_code == kAS3_label || st->m_code == kAS3_jump ||
                IsAS3ConditionalBranch(st->m_code) || st->m_code == kAS3_lookupswitch ||
                st->m_text.find(kFuncMark) != std::string::npos || step.size() >= 4)
                return false;
            step.push_back(st);
        }
        if (step.empty()) return false;
        x->m_type = kStContinue;
        x->m_code = 0;
        x->m_text = Keyword("continue") + ";";
        // Copies of the step go before x and carry x's offset, so offsets stay ordered; x moves
        // down by step.size() places.
        for (size_t k = 0; k < step.size(); ++k)
            InsertBefore(i + k, new CSWFStatement(kStPlain, step[k]->m_code, x->m_offset, step[k]->m_text,
                                                  step[k]->m_target));
        return true;
    };
    for (size_t i = 0; i < m_statements.size(); ++i) {
        CSWFStatement* x = m_statements[i];
        while (!blocks.empty() && blocks.back().end < x->m_offset) blocks.pop_back();
        // Loops and switches open blocks here; ifs do not, even though ProcBranch sets their
        // m_endOffset.
        if (x->m_endOffset != 0 && x->m_type != kStIf) {
            const bool loop = x->m_type == kStWhile || x->m_type == kStDo || x->m_type == kStForIn;
            blocks.push_back({x->m_offset, x->m_endOffset, loop, x->m_type == kStSwitch, x->m_target});
        }
        if (x->m_code != kAS3_jump || blocks.empty()) continue;
        const Block& b = blocks.back();
        if (x->IsJumpForward() && continuesThroughStep(i, b)) {
            // x is found again after continuesThroughStep inserted copies before it, so the walk
            // resumes past x.
            i = IndexOf(x);
            continue;
        }
        if (x->IsJumpForward()) {
            // In a switch, a jump to the condition of the loop around it is a
            // continue (unless it is also where the switch ends).
            if (b.isSwitch && x->m_target > b.end && x->m_target != b.target && continuesLoop(x->m_target)) {
                x->m_type = kStContinue;
                x->m_code = 0;
                x->m_text = Keyword("continue") + ";";
                continue;
            }
            // A target past the innermost block's end (a loop's closing branch, or a switch's
            // lookupswitch) leaves the block.
            if (x->m_target > b.end) {
                x->m_type = kStBreak;
                x->m_code = 0;
                x->m_text = Keyword("break") + ";";
                continue;
            }
            // A forward jump that lands, past hidden statements, exactly on the block's end
            // statement goes to the loop test, so it is a continue.
            size_t p = FindFrom(i, x->m_target);
            while (p < m_statements.size() && m_statements[p]->m_type == kStHidden) ++p;
            if (p < m_statements.size() && m_statements[p]->m_offset == b.end) {
                x->m_type = kStContinue;
                x->m_code = 0;
                x->m_text = Keyword("continue") + ";";
            }
        } else if (x->m_target <= b.start) {
            x->m_type = kStContinue;
            x->m_code = 0;
            x->m_text = Keyword("continue") + ";";
        }
    }
}

// ---------------------------------------------------------------- switch

void CAS3Decompiler::ProcSwitch() {
    // For each lookupswitch the dispatch is found before it. Case 0's body lies before the
    // instruction, right after a plain jump j to a setlocal t that stores the switch value. The
    // comparisons between t and the lookupswitch supply the case values.
    for (size_t wi = 0; wi < m_statements.size(); ++wi) {
        CSWFStatement* w = m_statements[wi];
        if (w->m_code != kAS3_lookupswitch || w->m_type == kStFinallyEnd || w->m_type == kStSwitchEnd) continue;
        // Read the instruction again; counts from the file fit the code that is there.
        m_pos = w->m_offset + 1;
        const int32_t def = GetS24();
        uint32_t n = GetU30();
        // Each offset takes 3 bytes, so n is capped to what fits before m_length. E.g. with 10
        // bytes left, fit = 3, n becomes at most 2, and the 3 offsets read take 9 bytes.
        const uint32_t fit = m_pos < m_length ? (m_length - m_pos) / 3 : 0;
        if (fit == 0) continue;
        if (n >= fit) n = fit - 1;
        // Each case walks the list: very wide switches stay flat.
        if (n > kAS3MaxSwitchCases) continue;
        std::vector<int32_t> offsets(n + 1);
        for (auto& o : offsets) o = GetS24();
        const uint32_t end = m_pos;
        const uint32_t base = w->m_offset;
        const size_t first = FindBack(wi, base + static_cast<uint32_t>(offsets[0]));
        if (first >= m_statements.size() || first == 0 || first > wi) continue;
        CSWFStatement* j = m_statements[first - 1];
        if (j->m_code != kAS3_jump) continue;
        const size_t ti = FindFrom(first - 1, j->m_target);
        if (ti >= m_statements.size() || ti > wi) continue;
        CSWFStatement* t = m_statements[ti];
        // t stores the switch value into a register, and its operand 1, the value, becomes the
        // switch head.
        if (!IsRegisterStore(t) || t->m_operands.size() < 2) continue;
        j->m_type = kStSwitch;
        j->m_code = 0;
        j->m_text = Keyword("switch") + "(" + t->m_operands[1]->m_text + ")";
        // end, the offset just past the instruction, becomes the switch's target. The lookupswitch
        // offset in m_endOffset is what ProcJump reads as the switch's end.
        j->m_target = end;
        j->m_endOffset = w->m_offset;
        w->m_type = kStSwitchEnd;
        w->m_text = Comment("// end switch");
        Hide(t);
        std::vector<std::string> values(n + 1);
        // Each comparison of the dispatch pushes the index of its case (ifstrictne; push K;
        // jump): the index, not the order of the comparisons, says which target a value has.
        // Indexes that no value pushes are the default's.
        std::vector<std::string> byIndex(n + 1);
        std::vector<bool> valued(n + 1, false);
        bool indexed = true;
        uint32_t found = 0;
        for (size_t k = ti; k <= wi; ++k) {
            const CSWFStatement* st = m_statements[k];
            // The comparisons may have been read as a conditional expression already: ask the code.
            const bool branch = st->m_offset < m_length && IsAS3ConditionalBranch(m_codeBytes[st->m_offset]);
            if (!branch || st->m_operands.empty() || st->m_operands[0] == nullptr) continue;
            const CSWFOperand* op = st->m_operands[0];
            // A negated comparison is unwrapped, and child2 is taken as the compared case value.
            if (op->m_operator == kOpNot && op->m_child1 != nullptr) op = op->m_child1;
            if (op->m_child2 == nullptr) continue;
            // values keeps comparison order as a fallback, while byIndex follows the index each
            // comparison pushes.
            if (found < n) values[found] = op->m_child2->m_text;
            ++found;
            const int32_t index = CaseIndexAfter(st->m_offset + 4);
            // An index that is out of range or pushed twice makes the mapping unreliable, so
            // comparison order is used for every case.
            if (index < 0 || static_cast<uint32_t>(index) > n || valued[static_cast<uint32_t>(index)]) {
                indexed = false;
                continue;
            }
            byIndex[static_cast<uint32_t>(index)] = op->m_child2->m_text;
            valued[static_cast<uint32_t>(index)] = true;
        }
        if (found == 0) indexed = false;
        if (indexed) values.swap(byIndex);
        for (uint32_t k = 0; k <= n; ++k) {
            // w is found again on each pass because insertions move it.
            wi = IndexOf(w);
            const size_t si = FindBack(wi, base + static_cast<uint32_t>(offsets[k]));
            // A case whose target is not before the dispatch has no statement to mark.
            if (si >= wi) continue;
            CSWFStatement* s = m_statements[si];
            size_t insertAt = si;
            // Equal consecutive offsets are cases that share one body. Each case but the last gets
            // a label statement inserted before s, and k moves on to the last case, whose header s
            // itself takes. E.g. offsets 8, 8, 20 insert one case label for k = 0 and mark s for k
            // = 1.
            while (k < n && offsets[k + 1] == offsets[k]) {
                const std::string head = indexed && !valued[k] ? Keyword("default") + ":"
                                                                : Keyword("case") + " " + values[k] + ":";
                InsertBefore(insertAt++, new CSWFStatement(kStPlain, kAS3_label, s->m_offset, head, s->m_target));
                ++k;
            }
            wi = IndexOf(w);
            // A case body runs up to the next case's body or, for the last case, up to t, where
            // the dispatch starts.
            size_t next = IndexOf(t);
            if (k < n) {
                const size_t nx = FindBack(wi, base + static_cast<uint32_t>(offsets[k + 1]));
                if (nx < wi) next = nx;
            }
            if (next == 0 || next > m_statements.size()) continue;
            CSWFStatement* e = m_statements[next - 1];
            // The jump that closes a case body loses its text, and the end statement is inserted
            // right after it.
            if (e->m_code == kAS3_jump) e->m_text.clear();
            // Without index data, the default is the case whose offset equals the default offset
            // read above.
            const bool isDefault = indexed ? !valued[k] : offsets[k] == def;
            InsertBefore(next, new CSWFStatement(isDefault ? kStDefaultEnd : kStCaseEnd, 0, e->m_offset,
                                                 Comment(isDefault ? "// end default" : "// end case"), end));
            if (isDefault) {
                s->m_type = kStDefault;
                s->m_text = Keyword("default") + ":";
            } else {
                s->m_type = kStCase;
                s->m_text = Keyword("case") + " " + values[k] + ":";
            }
        }
        wi = IndexOf(w);
        // The dispatch statements lose their opcodes, so later passes do not read them as branches
        // or jumps.
        for (size_t k = IndexOf(t); k < wi; ++k) m_statements[k]->m_code = 0;
    }
}

// The case index a switch dispatch pushes at `at` before it jumps to the
// lookupswitch (push K; jump), past debug lines; -1 when the code is otherwise.
int32_t CAS3Decompiler::CaseIndexAfter(uint32_t at) const {
    size_t pos = at;
    while (pos < m_length && m_codeBytes[pos] == kAS3_debugline) pos = AS3InstructionEnd(m_codeBytes, m_length, pos);
    // At least the push's operand byte must lie inside the code.
    if (pos + 1 >= m_length) return -1;
    int32_t index = -1;
    const uint8_t op = m_codeBytes[pos];
    if (op == kAS3_pushbyte) {
        // pushbyte's operand is a signed byte, so values above 127 come back negative, and the
        // caller rejects them.
        index = static_cast<int8_t>(m_codeBytes[pos + 1]);
    } else if (op == kAS3_pushshort) {
        size_t p = pos + 1;
        uint32_t v = 0;
        // Values that do not fit an int32 are refused rather than wrapped.
        if (!AS3ReadU30(m_codeBytes, m_length, p, v) || v > 0x7FFFFFFF) return -1;
        index = static_cast<int32_t>(v);
    } else {
        return -1;
    }
    pos = AS3InstructionEnd(m_codeBytes, m_length, pos);
    while (pos < m_length && m_codeBytes[pos] == kAS3_debugline) pos = AS3InstructionEnd(m_codeBytes, m_length, pos);
    return pos < m_length && m_codeBytes[pos] == kAS3_jump ? index : -1;
}

// ---------------------------------------------------------------- if / else

// Where the end of an if (from blockStart to target) goes, given the first
// statement at target: an if inside a try or catch block that ends where the
// if does ends before that block.
size_t CAS3Decompiler::EndInsideTry(size_t p, size_t lowest, uint32_t target, uint32_t blockStart) const {
    // E.g. take an if at offset 30 with target 50 and a try close at offset 49 whose target is 20.
    // p steps back over the try close, so the if's end lands inside the try block. lowest keeps p
    // from moving back past the if.
    while (p > lowest && p <= m_statements.size() && IsTryClose(m_statements[p - 1]) &&
           m_statements[p - 1]->m_offset + 1 == target && m_statements[p - 1]->m_target <= blockStart)
        --p;
    return p;
}

// The first walk turns forward branches into ifs, and the second turns jumps at the end of an if
// part into else parts. ProcElse reads the else statements made here.
void CAS3Decompiler::ProcBranch() {
    // First walk: forward branches become ifs; their ends are inserted at once afterwards.
    std::vector<std::pair<size_t, CSWFStatement*>> ends;
    for (size_t i = 0; i < m_statements.size(); ++i) {
        CSWFStatement* s = m_statements[i];
        if (!IsAS3ConditionalBranch(s->m_code) || !s->IsJumpForward()) continue;
        size_t p = FindFrom(i, s->m_target);
        if (p >= m_statements.size()) continue;
        p = EndInsideTry(p, i + 1, s->m_target, s->m_offset);
        // The branch jumps past the body when its condition holds, so the body runs under the
        // negated condition.
        Rewrite(s, [](CSWFOperand* op) { return op->GetNotExp()->GetBeautyExp(); });
        const std::string cond = s->m_operands.empty() ? std::string() : s->m_operands[0]->m_text;
        s->m_type = kStIf;
        s->m_code = 0;
        s->m_text = Keyword("if") + " (" + cond + ")";
        // The end's offset of target - 1 sorts it before the statement at target.
        auto* end = new CSWFStatement(kStIfEnd, 0, s->m_target - 1, Comment("// end if"), s->m_target);
        s->m_endOffset = s->m_target;
        s->m_endStatement = end;
        // Ends are kept and inserted in one merge below, so every p refers to the list as it stood
        // during this walk.
        ends.emplace_back(p, end);
    }
    if (!ends.empty()) {
        // stable_sort keeps ends that share an index in the order in which their ifs were met.
        std::stable_sort(ends.begin(), ends.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<CSWFStatement*> merged;
        merged.reserve(m_statements.size() + ends.size());
        size_t e = 0;
        for (size_t i = 0; i < m_statements.size(); ++i) {
            while (e < ends.size() && ends[e].first == i) merged.push_back(ends[e++].second);
            merged.push_back(m_statements[i]);
        }
        m_statements.swap(merged);
    }

    // Second walk: the jump that ends an if part before its end opens the else part.
    std::vector<CSWFStatement*> ifs;
    std::vector<CSWFStatement*> ifEnds;
    for (size_t i = 0; i < m_statements.size(); ++i) {
        CSWFStatement* x = m_statements[i];
        // An if closes once the walk reaches its end's offset.
        while (!ifEnds.empty() && ifEnds.back()->m_offset <= x->m_offset) {
            ifs.pop_back();
            ifEnds.pop_back();
        }
        if (x->m_type == kStIf && x->m_endStatement != nullptr) {
            CSWFStatement* e = x->m_endStatement;
            // An if whose end lies past the enclosing if's end overlaps it instead of nesting, so
            // both the if and its end are hidden.
            if (!ifEnds.empty() && ifEnds.back()->m_offset < e->m_offset) {
                Hide(x);
                Hide(e);
            } else {
                ifs.push_back(x);
                ifEnds.push_back(e);
            }
            continue;
        }
        // Only plain jumps that go past the next instruction (4 bytes on) can end an if part.
        if (x->m_code != kAS3_jump || x->m_type == kStHidden || x->m_target <= x->m_offset + 4) continue;
        if (i + 1 >= m_statements.size() || ifEnds.empty()) continue;
        CSWFStatement* y = m_statements[i + 1];
        // x must sit directly before the innermost open if's end.
        if (y->m_type != kStIfEnd || ifEnds.back() != y) continue;
        CSWFStatement* start = ifs.back();
        ifs.pop_back();
        ifEnds.pop_back();
        // Decided on the plain text, so coloured and plain output agree.
        if (ifEnds.empty() && Html()->RemoveHTMLTags(y->m_text).rfind("// end else if", 0) == 0) {
            // y already ends an else part, set further below. With no enclosing if open, the jump
            // is hidden instead of opening another else.
            Hide(x);
            continue;
        }
        // An else that reached past the enclosing if's target would overlap that if, so the jump
        // is hidden instead.
        if (!ifEnds.empty() && ifEnds.back()->m_offset + 1 < x->m_target) {
            Hide(x);
            continue;
        }
        size_t p = EndInsideTry(FindFrom(i + 2, x->m_target), i + 2, x->m_target, start->m_offset);
        x->m_type = kStElse;
        x->m_code = 0;
        x->m_text = Keyword("else");
        // Erasing y at i + 1 shifts p down by one, because p was found at i + 2 or later.
        m_statements.erase(m_statements.begin() + static_cast<std::ptrdiff_t>(i + 1));
        --p;
        // y now closes the else at x->m_target - 1, which keeps offsets in order. start and y are
        // pushed back, so ifs nested in the else part are checked against the else's end.
        y->m_offset = x->m_target - 1;
        y->m_target = x->m_target;
        y->m_text = Comment("// end else if");
        InsertBefore(p, y);
        ifs.push_back(start);
        ifEnds.push_back(y);
        start->m_endOffset = x->m_target;
    }
}

// An else whose first visible statement is an if ending where the else ends becomes else if: the
// else line is hidden and the if is relabelled.
void CAS3Decompiler::ProcElse() {
    for (size_t i = 0; i < m_statements.size(); ++i) {
        CSWFStatement* x = m_statements[i];
        if (x->m_type != kStElse) continue;
        size_t fi = i + 1;
        while (fi < m_statements.size() && m_statements[fi]->m_type == kStHidden) ++fi;
        if (fi >= m_statements.size()) continue;
        CSWFStatement* f = m_statements[fi];
        if (f->m_type != kStIf || f->m_endOffset != x->m_target) continue;
        Hide(x);
        f->m_type = kStElseIf;
        f->m_code = 0;
        Rewrite(f, [](CSWFOperand* op) { return op->GetBeautyExp(); });
        const std::string cond = f->m_operands.empty() ? std::string() : f->m_operands[0]->m_text;
        f->m_text = Keyword("else") + " " + Keyword("if") + " (" + cond + ")";
        // Both the else's end and the inner if's end sit at x->m_target - 1. Hiding the first if
        // end found from there leaves one closing line for both.
        for (size_t k = FindFrom(i, x->m_target - 1); k < m_statements.size(); ++k) {
            if (m_statements[k]->m_type == kStIfEnd) {
                Hide(m_statements[k]);
                break;
            }
        }
    }
}

// ---------------------------------------------------------------- skipped code

// A forward jump no pass made part of a structure skips the code up to its
// target: that code prints inside if (false), so that it does not read as if
// it ran. Only where the skipped statements form whole blocks and no other
// jump lands among them; a jump to the next statement does nothing at all.
void CAS3Decompiler::ProcSkips() {
    for (size_t i = 0; i < m_statements.size(); ++i) {
        CSWFStatement* x = m_statements[i];
        // Only plain, still unstructured jumps that go forward to an offset inside the code are
        // considered.
        if (x->m_type != kStPlain || x->m_code != kAS3_jump || !x->IsJumpForward() || x->m_target >= m_length)
            continue;
        const size_t e = FindFrom(i + 1, x->m_target);
        bool skipsCode = false;
        bool whole = true;
        int depth = 0;
        for (size_t k = i + 1; k < e && whole; ++k) {
            const CSWFStatement* st = m_statements[k];
            // Hidden statements, plain statements without an opcode and labels print no code, so
            // they do not count as skipped code.
            if (st->m_type == kStHidden || (st->m_type == kStPlain && st->m_code == 0)) continue;
            if (st->m_type == kStPlain && st->m_code == kAS3_label) continue;
            skipsCode = true;
            // depth counts block starts (else and else if included) against block ends. An end
            // with no matching start among the skipped statements, or a start left open, means the
            // range is not whole.
            if (st->IsBlockEnd() && --depth < 0) whole = false;
            if (st->IsBlockStart() || st->m_type == kStElse || st->m_type == kStElseIf) ++depth;
        }
        if (!whole || depth != 0) continue;
        // Nothing printable lies in between, so the jump goes to the next printed statement and is
        // dropped.
        if (!skipsCode) {
            Hide(x);
            x->m_code = 0;
            continue;
        }
        bool entered = false;
        for (size_t k = 0; k < m_statements.size() && !entered; ++k) {
            const CSWFStatement* b = m_statements[k];
            if (k == i || !(b->m_code == kAS3_jump || IsAS3ConditionalBranch(b->m_code) ||
                            b->m_code == kAS3_lookupswitch))
                continue;
            // Any jump, branch or lookupswitch whose target lies strictly inside the skipped range
            // means that code can run, so it is left as it is.
            entered = b->m_target > x->m_offset && b->m_target < x->m_target;
        }
        if (entered) continue;
        x->m_type = kStIf;
        x->m_code = 0;
        x->m_text = Keyword("if") + " (" + Keyword("false") + ")";
        x->m_endOffset = x->m_target;
        // The end goes before the first statement at the target and takes offset target - 1, as
        // ProcBranch places if ends.
        InsertBefore(e, new CSWFStatement(kStIfEnd, 0, x->m_target - 1, Comment("// end if"), x->m_target));
    }
}
